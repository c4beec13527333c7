/* New boxes through the controller: "newobjects" and createobject, the
 * processing every way of adding boxes ends in (selecting, placing,
 * collision avoidance, automatic connection, load bangs, the record), and
 * the "newobjects" records that re-create boxes with their cords.
 *
 * A re-creation record holds each box as the patcher writes it plus the
 * id of the box that follows it in the drawing order, and is taken after
 * every move and connection of the processing, so redo makes the boxes
 * exactly where and how the edit left them. */
#include "kernel/appinterfaces.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

_jbox *box_at(const atom &a) { return (_jbox *)atom_getobj(&a); }

bool replaying(_jpatchercontroller *x) { return jpatchercontroller_isreplaying(x) != 0; }
bool loading(_jpatchercontroller *x) { return x->undomanager->loadinglog != 0; }

// The stored view may have been freed since it was set; the callers then go on without one.
void *live_view(_jpatchercontroller *x) { return x->view && object_valid(x->view) ? x->view : nullptr; }

/* A preference of the `vek` object, 0 without it. */
long preference(const char *name)
{
    void *vek = VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, gensym(name)) ? (long)object_attr_getlong(vek, gensym(name)) : 0;
}

// A null array or a count of zero or less gives an empty list.
std::vector<atom> as_atoms(long n, const atom *av) { return std::vector<atom>(av, av + (n > 0 && av ? n : 0)); }

/* The patcher's boxes in list order, walked once. */
std::vector<_jbox *> list_order(_jpatchercontroller *x)
{
    std::vector<_jbox *> order;
    for (void *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject((_jbox *)b))
        order.push_back((_jbox *)b);
    return order;
}

/* The boxes in the patcher's drawing order, front first. */
std::vector<atom> front_to_back(_jpatchercontroller *x, long count, atom *boxes)
{
    // Going through a set drops duplicates and atoms that name no box of this patcher. The list
    // runs back to front, so it is read in reverse: with A B C D in the list and B and D wanted,
    // the result is D, B.
    std::unordered_set<_jbox *> wanted;
    for (long i = 0; i < count; i++)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, boxes + i))
            wanted.insert(b);
    std::vector<_jbox *> order = list_order(x);
    std::vector<atom> out;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (wanted.count(*it)) {
            atom a;
            atom_setobj(&a, *it);
            out.push_back(a);
        }
    return out;
}

// Null when the atom is no dictionary or has no inner "box" dictionary with an id.
symbol *record_id(const atom &a)
{
    object *inner = nullptr;
    symbol *id = nullptr;
    if (atomisdictionary(&a) &&
        dictionary_getdictionary((_dictionary *)a.a_w.w_obj, VEK_SYM("box"), &inner) == VEK_ERR_NONE && inner)
        dictionary_getsym((_dictionary *)inner, VEK_SYM("id"), &id);
    return id;
}

/* [flags, {"box": ...}...] of the boxes, front to back, each with its place
 * in the drawing order; empty when none. The records are made in one pass
 * over the patcher, front to back as the patcher writes them. */
std::vector<atom> newobjects_args(_jpatchercontroller *x, t_atom_long flags, long count, atom *boxes)
{
    std::vector<atom> av(1);
    atom_setlong(&av[0], flags);
    std::vector<atom> ordered = front_to_back(x, count, boxes);
    std::vector<_jbox *> order = list_order(x);
    // Maps each box to the one just in front of it, null for the frontmost. As the records run
    // front to back, a neighbour that is also re-created comes earlier in the call: for B and C of
    // A B C, C is made first as the front box, then B with "orderbefore" naming C.
    std::unordered_map<_jbox *, _jbox *> next;
    for (size_t i = 0; i < order.size(); i++)
        next[order[i]] = i + 1 < order.size() ? order[i + 1] : nullptr;
    _dictionary *all = dictionary_new();
    if (!ordered.empty())
        jpatcher_appendboxestodictionary(x->patcher, all, (long)ordered.size(), ordered.data());
    long n = 0;
    atom *entries = nullptr;
    if (dictionary_getatoms(all, VEK_SYM("boxes"), &n, &entries) != VEK_ERR_NONE)
        n = 0;
    // The entries are in the same order as the boxes but may be fewer, so e moves on only when the
    // ids agree. With boxes D, B, A and entries D, A, box B is compared with A's entry and
    // skipped, then A matches it.
    long e = 0;
    for (const atom &a : ordered) {
        _jbox *b = box_at(a);
        /* a box that wrote no record has none here */
        if (e >= n || !atomisdictionary(entries + e) || record_id(entries[e]) != jbox_get_id(b))
            continue;
        // The clone belongs to the result: it is edited below, and the source goes when all is
        // freed.
        auto *record = (_dictionary *)object_clone(entries[e++].a_w.w_obj);
        object *inner = nullptr;
        if (!record || dictionary_getdictionary(record, VEK_SYM("box"), &inner) != VEK_ERR_NONE || !inner) {
            if (record)
                object_free(record);
            continue;
        }
        _dictionary *d = (_dictionary *)inner;
        // Both keys are cleared first so that a record holds just one of them, for the order as it
        // is now.
        dictionary_deleteentry(d, VEK_SYM("orderbefore"));
        dictionary_deleteentry(d, VEK_SYM("orderfront"));
        if (_jbox *after = next[b])
            dictionary_appendsym(d, VEK_SYM("orderbefore"), jbox_get_id(after));
        else
            dictionary_appendlong(d, VEK_SYM("orderfront"), 1);
        atom r;
        atom_setobj(&r, record);
        av.push_back(r);
    }
    object_free(all);
    // With the flags alone there is nothing to re-create; callers test for the empty list.
    if (av.size() == 1)
        av.clear();
    return av;
}

// Frees the cloned records of newobjects_args; element 0 holds the flags and is no object.
void free_args(std::vector<atom> &av)
{
    for (size_t i = 1; i < av.size(); i++)
        object_free(av[i].a_w.w_obj);
}


/* Two "newobjects" calls name the same boxes in the same places. */
bool same_boxes(_invocation *inv, const std::vector<atom> &av)
{
    if (inv->message != VEK_SYM("newobjects") || inv->argc != (long)av.size())
        return false;
    // Only positions where both sides hold a dictionary are compared, so the flags may differ:
    // calls with other flags but boxes A, B match, while A, B against B, A do not.
    for (size_t i = 0; i < av.size(); i++)
        if (atomisdictionary(inv->argv + i) && atomisdictionary(&av[i]) && record_id(inv->argv[i]) != record_id(av[i]))
            return false;
    return true;
}

_linklist *list_of(_undoable_command *c, long which) { return which == UNDOABLE_DO ? c->do_invocations : c->undo_invocations; }

/* Records into a command other than the open transaction. */
struct recording_into {
    _jpatchercontroller *x;
    _undoable_command *saved;
    // The members are set before the body runs, so saved holds the old transaction. The destructor
    // puts it back on every way out of the scope, and copying is barred because a copy would
    // restore it a second time.
    recording_into(_jpatchercontroller *c, _undoable_command *cmd) : x(c), saved(c->transaction) { x->transaction = cmd; }
    ~recording_into() { x->transaction = saved; }
    recording_into(const recording_into &) = delete;
    recording_into &operator=(const recording_into &) = delete;
};

/* ---- the processing steps ---- */

struct box_span {
    _rect r = {0, 0, 0, 0};
    // Tells an empty span from a real one of zero size at the origin.
    bool any = false;
};

// The smallest rectangle around the boxes that have a rectangle under attr. Boxes at (10, 20)
// sized 30 x 10 and at (50, 0) sized 20 x 40 give {10, 0, 60, 40}.
box_span span_of(const std::vector<atom> &boxes, symbol *attr)
{
    box_span s;
    double l = 1e10, t = 1e10, rt = -1e10, b = -1e10;
    for (const atom &a : boxes) {
        _rect r;
        if (jbox_get_rect_for_sym(box_at(a), attr, &r) != VEK_ERR_NONE)
            continue;
        l = std::fmin(l, r.x), t = std::fmin(t, r.y);
        rt = std::fmax(rt, r.x + r.width), b = std::fmax(b, r.y + r.height);
        s.any = true;
    }
    if (s.any)
        s.r = {l, t, rt - l, b - t};
    return s;
}

// The comparisons are strict, so rectangles that only share an edge do not intersect. The
// collision search relies on this: a probe set exactly at a box's right edge is clear of that box.
bool intersects(const _rect &a, const _rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void select_only(_jpatchercontroller *x, void *view, std::vector<atom> &boxes)
{
    object_attr_setvalueof(view, VEK_SYM("selectedlines"), 0, nullptr);
    object_attr_setvalueof(view, VEK_SYM("selectedboxes"), (long)boxes.size(), boxes.data());
    (void)x;
}

/* Moves the boxes so that they clear the others, into view or to the
 * paste offset or the placement origin, as the flags ask. */
void place(_jpatchercontroller *x, void *view, std::vector<atom> &boxes, t_atom_long flags, bool scroll)
{
    symbol *attr = jpatchercontroller_rectattr_of_view(view);
    box_span s = span_of(boxes, attr);
    // Without a measurable box there is nothing to move or scroll to.
    if (!s.any)
        return;
    if ((flags & NEWOBJ_INTOVIEW) && !loading(x) && zgetfn(view, VEK_SYM("getvisiblecanvasrect"))) {
        _rect v = {0, 0, 0, 0};
        object_method(view, VEK_SYM("getvisiblecanvasrect"), &v);
        if (x->pasteoffset[0] > v.x + v.width - 50 || x->pasteoffset[1] > v.y + v.height - 50)
            x->pasteoffset[0] = x->pasteoffset[1] = 15;
        // Boxes that are partly visible stay where they are. With the visible area at (100, 200),
        // a paste offset of 15 and a span at (900, 900) outside it, dx is -785 and dy is -685,
        // which puts the corner at (115, 215).
        if (!intersects(v, s.r)) {
            double dx = x->pasteoffset[0] + v.x - s.r.x, dy = x->pasteoffset[1] + v.y - s.r.y;
            jpatchercontroller_moveboxes(x, (long)boxes.size(), boxes.data(), attr, dx, dy);
            // The span is kept in step with each move by hand, because the next moves and the
            // scroll are worked out from it.
            s.r.x += dx, s.r.y += dy;
        }
    }
    // Runs after the move into view, so the patcher's offset decides the final corner when both
    // flags are set.
    if (flags & NEWOBJ_TOOFFSET) {
        _pt o = {0, 0};
        jpatcher_getoffset(x->patcher, &o);
        jpatchercontroller_moveboxes(x, (long)boxes.size(), boxes.data(), attr, o.x - s.r.x, o.y - s.r.y);
        s.r.x = o.x, s.r.y = o.y;
    }
    if (scroll && zgetfn(view, VEK_SYM("scrollviewtoshow")))
        object_method(view, VEK_SYM("scrollviewtoshow"), &s.r, (void *)1);
    // Sets the corner of each box by itself and not of the group, so several boxes would share one
    // origin; their sizes are kept.
    if (flags & NEWOBJ_PLACEMENT)
        for (const atom &a : boxes) {
            _rect r;
            jbox_get_rect_for_sym(box_at(a), attr, &r);
            r.x = x->placement[0], r.y = x->placement[1];
            jbox_set_rect_for_sym(box_at(a), attr, &r);
        }
}

bool connectable(_jbox *from, long outlet, _jbox *to, long inlet)
{
    // The check takes the receiving box first and the sending box second, the reverse of this
    // function's order.
    return from && to && from != to && jbox_outletcanconnecttoinlet(to, from, outlet, inlet);
}

_rect rect_in(_jbox *b, symbol *attr)
{
    // Stays all zero when the box has no rectangle under attr.
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(b, attr, &r);
    return r;
}

/* The new box goes into the one selected cord: two cords of its format,
 * the three boxes spaced evenly in height. */
void insert_into_cord(_jpatchercontroller *x, _jbox *n, _jpatchline *k)
{
    _jbox *a = (_jbox *)jpatchline_get_box1(k), *z = (_jbox *)jpatchline_get_box2(k);
    long outlet = (long)jpatchline_get_outletnum(k), inlet = (long)jpatchline_get_inletnum(k);
    // Both new connections are checked before anything changes, so a refusal leaves the old cord
    // and the box's place untouched.
    if (!connectable(a, outlet, n, 0) || !connectable(n, 0, z, inlet))
        return;
    // The format must be read before the cord is removed below. The dictionary belongs to this
    // function, which frees it after the second connection.
    _dictionary *format = jpatchline_getformatting(k);
    _rect rn = rect_in(n, VEK_SYM("patching_rect"));
    // Starts the box halfway between the tops of its neighbours: tops at 100 and 300 give 200. The
    // distribution at the end then evens out the spacing.
    rn.y = rect_in(a, VEK_SYM("patching_rect")).y +
           (rect_in(z, VEK_SYM("patching_rect")).y - rect_in(a, VEK_SYM("patching_rect")).y) * 0.5;
    jbox_set_rect_for_sym(n, VEK_SYM("patching_rect"), &rn);
    atom ka;
    atom_setobj(&ka, k);
    jpatchercontroller_removelines(x, 1, &ka);
    jpatcher_connectobj_withlineformat(x->patcher, a, outlet, n, 0, format);
    jpatcher_connectobj_withlineformat(x->patcher, n, 0, z, inlet, format);
    if (format)
        object_free(format);
    atom abz[3];
    atom_setobj(abz, a), atom_setobj(abz + 1, n), atom_setobj(abz + 2, z);
    // The count of 2 passes only the upper box and the new one, while the distribution below takes
    // all three.
    jpatchercontroller_alignconnections_imp(x, nullptr, 2, abz);
    atom av[5];
    atom_setsym(av, VEK_SYM("patching_rect"));
    atom_setsym(av + 1, VEK_SYM("distribute_vertically"));
    atom_copy(3, abz, av + 2);
    jpatchercontroller_distribute_imp(x, VEK_SYM("distribute"), 5, av);
}

/* The new box goes straight above or below the one selected box, by where
 * the mouse is over it, and is connected to it. */
void connect_by_mouse(_jpatchercontroller *x, void *view, _jbox *n, _jbox *r)
{
    symbol *attr = jpatchercontroller_rectattr_of_view(view);
    _pt m = {0, 0};
    object_method(view, VEK_SYM("getmouseposition"), &m);
    _rect rr = rect_in(r, attr), rn = rect_in(n, attr);
    double grid[2] = {0, 0};
    object_attr_getdouble_array(x->patcher, VEK_SYM("gridsize"), 2, grid);
    // The gap between the boxes is one grid step but at most 10: a grid of 15 gives 10, a grid of
    // 5 gives 5.
    double g = std::fmin(10, grid[1]);
    // y grows downward, so a mouse in the upper half puts the new box on top. For a box at y 100
    // with height 20 the border is 110.
    bool above = m.y < rr.y + rr.height * 0.5;
    atom ra;
    atom_setobj(&ra, r);
    _jbox *found = nullptr;
    long index = 0;
    if (above)
        jpatcher_nearestinlet(x->patcher, view, 1, &ra, &found, &index, m.x, m.y);
    else
        jpatcher_nearestoutlet(x->patcher, view, 1, &ra, &found, &index, m.x, m.y);
    // The upper box is the sender. The new box takes part with its outlet or inlet 0, the selected
    // one with the outlet or inlet nearest the mouse.
    _jbox *src = above ? n : r, *dst = above ? r : n;
    long outlet = above ? 0 : index, inlet = above ? index : 0;
    _rect orect = {0, 0, 0, 0}, irect = {0, 0, 0, 0};
    jbox_ioplacement(src, view, outlet, &orect, nullptr, 1);
    jbox_ioplacement(dst, view, inlet, &irect, nullptr, 0);
    if (above) {
        // Going above, the height decides the position, so a box with no height yet is taken as 25
        // high. Going below does not need it.
        if (rn.height == 0)
            rn.height = 25;
        rn.y = rr.y - rn.height - g;
        // Lines up the new box's outlet with the chosen inlet: with the selected box at 100, the
        // inlet at 30 and the outlet at 5, the box goes to 125, and both ends are at 130.
        rn.x = rr.x + irect.x - orect.x;
    } else {
        rn.y = rr.y + rr.height + g;
        rn.x = rr.x + orect.x - irect.x;
    }
    double G = grid[1];
    if (object_attr_getchar(view, VEK_SYM("gridsnap")) && G > 0) {
        // Rounds y to the nearest grid line: y 97 with a grid of 15 gives mid 104.5, less a
        // remainder of 14.5, so 90. Negative values subtract the half step because fmod keeps the
        // sign, so -97 gives -90. The G > 0 test keeps fmod from a zero divisor.
        double mid = rn.y > 0 ? rn.y + 0.5 * G : rn.y - 0.5 * G;
        rn.y = mid - std::fmod(mid, G);
    }
    jbox_set_rect_for_sym(n, attr, &rn);
    // The box keeps its new place even when the connection is refused.
    if (connectable(src, outlet, dst, inlet))
        jpatcher_connectobj(x->patcher, src, outlet, dst, inlet, 0, 0, 0);
}

void autoconnect(_jpatchercontroller *x, void *view, _jbox *n)
{
    long nb = (long)x->savedboxcount, nc = (long)x->savedlinecount;
    // Works from the selection saved before the boxes were made: one box, with or without cords,
    // or exactly one cord and no box.
    if (!n || !(nb == 1 || (nb == 0 && nc == 1)))
        return;
    if (nb == 1 && view && preference("autoconnectusesmouseposition") && zgetfn(view, VEK_SYM("getmouseposition"))) {
        if (_jbox *r = jpatcher_boxfromatom(x->patcher, x->savedboxes))
            connect_by_mouse(x, view, n, r);
        // The mouse way replaces the plain one altogether, also when it makes no connection.
        return;
    }
    for (long i = 0; i < nb; i++) {
        _jbox *b = jpatcher_boxfromatom(x->patcher, x->savedboxes + i);
        if (!b || b == n)
            continue;
        // The higher box sends from outlet 0 to inlet 0 of the lower one. At equal heights the
        // test is false and the selected box sends.
        bool nfirst = rect_in(n, VEK_SYM("patching_rect")).y < rect_in(b, VEK_SYM("patching_rect")).y;
        _jbox *src = nfirst ? n : b, *dst = nfirst ? b : n;
        if (connectable(src, 0, dst, 0))
            jpatcher_connectobj(x->patcher, src, 0, dst, 0, 0, 0, 0);
    }
    // The cord is used only when no box was selected, and may have gone since the selection was
    // saved, hence the checks before it is used as a cord.
    void *k = nb == 0 ? atom_getobj(x->savedlines) : nullptr;
    if (object_valid(k) && object_classname(k) == VEK_SYM("jpatchline"))
        insert_into_cord(x, n, (_jpatchline *)k);
}

void save_selection(_jpatchercontroller *x)
{
    // The arrays of an earlier save are released first, since their pointers are overwritten
    // below. Without a live view the selection stays empty and autoconnect does nothing.
    jpatchercontroller_dropsavedselection(x);
    void *view = live_view(x);
    if (!view)
        return;
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(view, VEK_SYM("selectedboxes"), &n, &av);
    // The controller keeps the returned arrays until jpatchercontroller_dropsavedselection frees
    // them. A null array counts as zero, whatever n says.
    x->savedboxes = av, x->savedboxcount = av ? n : 0;
    n = 0, av = nullptr;
    object_attr_getvalueof(view, VEK_SYM("selectedlines"), &n, &av);
    x->savedlines = av, x->savedlinecount = av ? n : 0;
}

bool edits_on_create(_jpatchercontroller *x, const std::vector<atom> &boxes)
{
    // Applies only when editing was asked for and the call made exactly one box.
    if (!x->autoeditnextbox || boxes.size() != 1)
        return false;
    symbol *cls = jbox_get_vekclass(box_at(boxes[0])); /* the class the document names */
    return cls == VEK_SYM("newobj") || cls == VEK_SYM("message") || cls == VEK_SYM("comment");
}

void queue_loadbangs(_jpatchercontroller *x, std::vector<atom> &boxes)
{
    void *vek = VEK_SYM("vek")->thing;
    bool restoring = object_valid(vek) && object_attr_get(vek, VEK_SYM("restoringworkspace")) &&
                     object_attr_getlong(vek, VEK_SYM("restoringworkspace"));
    if (!preference("loadbangonpaste") || restoring || boxes.empty())
        return;
    for (const atom &a : boxes) {
        symbol *ns = object_namespace(box_at(a));
        // Attaches the controller to the box, so notices from the box reach it while the box waits
        // in the queue.
        object_attach_byptr_register(x, box_at(a), ns ? ns : VEK_SYM("nobox"));
    }
    // The array is made on first use and added to afterwards, so boxes from several edits can wait
    // together.
    if (!x->pendingloadbang)
        x->pendingloadbang = atomarray_new(0, nullptr);
    atomarray_appendatoms(x->pendingloadbang, (long)boxes.size(), boxes.data());
}

} // namespace

VEK_BEGIN_C

symbol *jpatchercontroller_rectattr_of_view(void *view)
{
    return view && object_valid(view) && patcherview_get_presentation(view) ? VEK_SYM("presentation_rect")
                                                                           : VEK_SYM("patching_rect");
}

void jpatchercontroller_dropsavedselection(_jpatchercontroller *x)
{
    sysmem_freeptr(x->savedboxes);
    sysmem_freeptr(x->savedlines);
    // Clearing the pointers and counts keeps a later call from freeing the same arrays again and
    // autoconnect from reading them.
    x->savedboxes = x->savedlines = nullptr;
    x->savedboxcount = x->savedlinecount = 0;
}

long jpatchercontroller_saveboxes(_jpatchercontroller *x, long which, t_atom_long flags, long count, atom *boxes)
{
    if (!x || !x->transaction)
        return -1;
    std::vector<atom> av = newobjects_args(x, flags, count, boxes);
    // Nothing is recorded when no box gave a record, not even the cords.
    if (av.empty())
        return -1;
    long n = 0;
    atom *cords = nullptr;
    jpatcher_getsemiconnectedlines(x->patcher, count, boxes, &n, &cords);
    // Do calls go to the end of their list and undo calls to the front of theirs, so the two
    // branches record in opposite order. Either way the boxes are replayed before the cords that
    // need them.
    if (which == UNDOABLE_DO) {
        jpatchercontroller_record(x, which, VEK_SYM("newobjects"), (long)av.size(), av.data());
        jpatchercontroller_savelines(x, which, n, cords);
    } else {
        jpatchercontroller_savelines(x, which, n, cords);
        jpatchercontroller_record(x, which, VEK_SYM("newobjects"), (long)av.size(), av.data());
    }
    sysmem_freeptr(cords);
    free_args(av);
    return 0;
}

// Brings a command's record of these boxes up to date, whether or not that command is the open
// transaction. A do call is renewed in place, so its position among the other calls stays; an
// existing undo call is kept as it is, which preserves the first state.
long jpatchercontroller_refreshboxes(_jpatchercontroller *x, _undoable_command *c, long which, t_atom_long flags,
                                     long count, atom *boxes)
{
    if (!x || !c)
        return -1;
    std::vector<atom> av = newobjects_args(x, flags, count, boxes);
    if (av.empty())
        return -1;
    _linklist *list = list_of(c, which);
    _invocation *match = nullptr;
    for (long i = 0, n = (long)linklist_getsize(list); i < n && !match; i++) {
        _invocation *inv = (_invocation *)linklist_getindex(list, i);
        if (same_boxes(inv, av))
            match = inv;
    }
    if (match && which == UNDOABLE_DO) {
        /* the fresh call takes the new records; the old ones go with it */
        _invocation *fresh = invocation_new(x, VEK_SYM("newobjects"), (long)av.size(), av.data());
        // After the swap the new records belong to the matched call, so free_args must not run on
        // this path.
        std::swap(match->argc, fresh->argc);
        std::swap(match->argv, fresh->argv);
        object_free(fresh);
        return 0;
    }
    if (!match) {
        // The call has to land in c, so c stands in as the open transaction for this block only.
        recording_into into(x, c);
        jpatchercontroller_record(x, which, VEK_SYM("newobjects"), (long)av.size(), av.data());
    }
    free_args(av);
    return 0;
}

// Slides the boxes to the right as one group until they clear all other boxes, keeping their
// layout and height.
long jpatchercontroller_movetoavoidcollision(_jpatchercontroller *x, long count, atom *boxes, void *view)
{
    symbol *attr = jpatchercontroller_rectattr_of_view(view);
    std::vector<atom> mine = as_atoms(count, boxes);
    box_span s = span_of(mine, attr);
    if (!s.any)
        return 0;
    // The probe is the group's span with a margin of 3 on each side: {100, 50, 40, 20} becomes
    // {97, 47, 46, 26}.
    _rect p0 = {s.r.x - 3, s.r.y - 3, s.r.width + 6, s.r.height + 6}, probe = p0;
    std::vector<_jbox *> others;
    for (void *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject((_jbox *)b)) {
        bool isnew = false;
        for (const atom &a : mine)
            isnew |= box_at(a) == b;
        if (!isnew)
            others.push_back((_jbox *)b);
    }
    if (others.empty())
        return 0;
    // Each pass jumps to the furthest right edge among the boxes hit. A hit box's right edge lies
    // beyond the probe's left, so the probe moves right every time and the loop ends. With the
    // probe at 97 and a hit box ending at 160, it goes to 160 and the group moves by 63, leaving
    // the margin of 3.
    for (;;) {
        double right = -1e10;
        for (_jbox *b : others) {
            _rect r = rect_in(b, attr);
            if (intersects(probe, r))
                right = std::fmax(right, r.x + r.width);
        }
        // The start value is still there, so nothing was hit and the place is free.
        if (right == -1e10)
            break;
        probe.x = right;
        // A free place more than 500 away is given up, and the boxes stay where they were.
        if (probe.x - p0.x > 500) {
            probe.x = p0.x;
            break;
        }
    }
    if (probe.x != p0.x)
        jpatchercontroller_moveboxes(x, count, boxes, attr, probe.x - p0.x, 0);
    return 0;
}

// Works on the boxes in the patcher's log of new objects, so it must run between
// jpatcher_beginlognewobjects and jpatcher_endlognewobjects. The steps are ordered: size before
// place, place before collision and connection, and the record after them all. The -1 it returns
// is no error sign, and jpatchercontroller_newobjects_imp ignores it.
long jpatchercontroller_processnewobjects(_jpatchercontroller *x, void *view, t_atom_long flags)
{
    bool replay = replaying(x), load = loading(x);
    // Replay scrolls to the boxes whatever the flags say, so the user sees what undo or redo
    // brought back; applying a recovery log does not scroll.
    bool scroll = !load && ((flags & NEWOBJ_SCROLL) || replay);
    // Taken before the steps run, and made current again for the record at the end.
    _undoable_command *recording = flags & NEWOBJ_NORECORD ? nullptr : x->transaction;
    long n = 0;
    atom *av = nullptr;
    if (jpatcher_getnewobjects(x->patcher, &n, &av) != VEK_ERR_NONE) {
        x->autoeditnextbox = 0;
        return -1;
    }
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, n, av);
    sysmem_freeptr(av);
    bool editnow = edits_on_create(x, boxes);
    view = view && object_valid(view) ? view : nullptr;
    if (view && !boxes.empty()) {
        // In a presentation view the boxes get the "presentation" attribute. Replay skips this
        // because the record is taken later and already carries it.
        if (!replay && patcherview_get_presentation(view)) {
            std::vector<atom> sa(4);
            atom_setsym(&sa[0], VEK_SYM("presentation"));
            atom_setlong(&sa[1], -1), atom_setlong(&sa[2], 1), atom_setlong(&sa[3], 1);
            sa.insert(sa.end(), boxes.begin(), boxes.end());
            jpatchercontroller_setattr_imp(x, VEK_SYM("setattr"), (long)sa.size(), sa.data());
        }
        // A box about to be opened for editing is not selected first.
        if ((flags & NEWOBJ_SELECT) && !load && !patcherview_get_locked(view) && !editnow)
            select_only(x, view, boxes);
    }
    if ((flags & NEWOBJ_RECENT) && !replay && !load) {
        _jpatcher *p = (_jpatcher *)x->patcher;
        symbol *ns = p && p->p_classnamespace ? p->p_classnamespace : VEK_SYM("box");
        for (const atom &a : boxes)
            interface_objectcollection_addobject(ns, VEK_SYM("recent"), (object *)box_at(a));
    }
    if ((flags & NEWOBJ_TOFRONT) && !replay) { /* one by one, in the order they were made */
        std::vector<_jbox *> made;
        for (const atom &a : boxes)
            made.push_back(box_at(a));
        jbox_bringtofront_boxes((long)made.size(), made.data());
    }
    // Comes before placing, because the later steps measure the boxes.
    if (flags & NEWOBJ_FIXWIDTH)
        jpatchercontroller_fitwidths(x, (long)boxes.size(), boxes.data());
    if ((flags & NEWOBJ_PROTOTYPE) && x->prototypename && x->prototypename != VEK_SYM("")) {
        for (const atom &a : boxes)
            jbox_set_prototypename(box_at(a), x->prototypename);
        // The name serves one call only; clearing it keeps it from the next boxes made.
        x->prototypename = VEK_SYM("");
    }
    if (view && ((flags & (NEWOBJ_PLACEMENT | NEWOBJ_TOOFFSET)) || scroll || ((flags & NEWOBJ_INTOVIEW) && !load)))
        place(x, view, boxes, flags, scroll);
    if ((flags & NEWOBJ_AVOID) && !boxes.empty())
        jpatchercontroller_movetoavoidcollision(x, (long)boxes.size(), boxes.data(), view);
    // Only the first new box is connected, even when several were made.
    if ((flags & NEWOBJ_AUTOCONNECT) && !boxes.empty())
        autoconnect(x, view, box_at(boxes[0]));
    queue_loadbangs(x, boxes);
    if (recording && !replay && !boxes.empty()) {
        recording_into into(x, recording);
        // The recorded rectangles already hold the final places. Leaving NEWOBJ_TOOFFSET in the
        // flags would make redo move the boxes to whatever the patcher's offset is by then.
        jpatchercontroller_saveboxes(x, UNDOABLE_DO, flags & ~(t_atom_long)NEWOBJ_TOOFFSET, (long)boxes.size(),
                                     boxes.data());
        jpatchercontroller_record(x, UNDOABLE_UNDO, VEK_SYM("removeobjects"), (long)boxes.size(), boxes.data());
    }
    if (view && editnow && zgetfn(view, VEK_SYM("begineditbox"))) /* the view's message takes atoms */
        object_method(view, VEK_SYM("begineditbox"), (void *)(t_ptr_int)1, &boxes[0]);
    // The request is used up here even when the box was of a class that is not edited on creation.
    x->autoeditnextbox = 0;
    return -1;
}

long jpatchercontroller_newobjects_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return -1;
    t_atom_long flags = atom_getlong(argv);
    bool recording = !replaying(x);
    // Must come before the boxes are made, since processing may replace the selection that
    // autoconnect works from.
    if (flags & NEWOBJ_AUTOCONNECT)
        save_selection(x);
    // argc counts the flags too, so the plural name is used from two records on.
    if (recording)
        jpatchercontroller_begintransaction_localized(x, argc - 1 > 1 ? VEK_SYM("insertobjects")
                                                                       : VEK_SYM("insertobject"));
    jpatcher_beginlognewobjects(x->patcher);
    // Arguments that are no dictionary are passed over.
    for (long i = 1; i < argc; i++)
        if (atomisdictionary(argv + i)) {
            atom result;
            jpatcher_newobject(x->patcher, VEK_SYM("newobject"), 1, argv + i, &result);
        }
    jpatchercontroller_processnewobjects(x, live_view(x), flags);
    jpatchercontroller_dropsavedselection(x);
    long result = 0;
    // The log of new objects stays open so that the caller can still read it; that caller then has
    // to end it.
    if (x->keepnewobjects)
        result = -1;
    else
        jpatcher_endlognewobjects(x->patcher);
    // Outside replay the result of ending the transaction replaces the value set above.
    if (recording)
        result = jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_newobjects(_jpatchercontroller *x, t_atom_long flags, long count, atom *dictionaries)
{
    std::vector<atom> av(1);
    atom_setlong(&av[0], flags);
    // A null array or a count of zero or less sends the flags alone.
    av.insert(av.end(), dictionaries, dictionaries + (count > 0 && dictionaries ? count : 0));
    return jpatchercontroller_newobjects_imp(x, VEK_SYM("newobjects"), (long)av.size(), av.data());
}

_jbox *jpatchercontroller_createobject(_jpatchercontroller *x, _dictionary *box, t_atom_long flags)
{
    if (!x || !box)
        return nullptr;
    _dictionary *wrapper = dictionary_new();
    // The wrapper gets a clone, so the caller's dictionary is still the caller's after the wrapper
    // is freed.
    dictionary_appenddictionary(wrapper, VEK_SYM("box"), (object *)object_clone(box));
    // Must be set before the call, or the log would be ended there and the new box could not be
    // looked up below.
    x->keepnewobjects = 1;
    atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_newobjects(x, flags, 1, &a);
    long n = 0;
    atom *av = nullptr;
    _jbox *made = nullptr;
    // Stays null when nothing was made. The log and the wrapper are cleaned up in either case.
    if (jpatcher_getnewobjects(x->patcher, &n, &av) == VEK_ERR_NONE && n > 0)
        made = jpatcher_boxfromatom(x->patcher, av);
    sysmem_freeptr(av);
    x->keepnewobjects = 0;
    jpatcher_endlognewobjects(x->patcher);
    object_free(wrapper);
    return made;
}

// While the value is non-zero, newobjects leaves the log open, so whoever sets it must also end
// the log, as createobject does.
void jpatchercontroller_setkeepnewobjects(_jpatchercontroller *x, long value)
{
    if (x)
        x->keepnewobjects = value;
}

// Holds for the next processing of new boxes only, which clears it again.
void jpatchercontroller_setautoeditnextbox(_jpatchercontroller *x)
{
    if (x)
        x->autoeditnextbox = 1;
}

VEK_END_C
