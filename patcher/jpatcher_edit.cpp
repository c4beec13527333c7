/* Editing a patcher as a whole or a set of its boxes: moving, sizing,
 * stacking order and background membership, scaling, the abstraction
 * locks, the background colour, searching, and the small forwarding
 * messages the views, the controller and scripts send.
 *
 * Messages that act on named boxes resolve every atom first (an object or
 * a box id; atoms naming no box are skipped). The stacking and background
 * messages mark the named boxes with a fresh temporary bit and then walk
 * the box list once, taking each neighbour before acting and clearing a
 * box's mark once acted on, so the named boxes keep their relative order
 * however the list changes under the walk. */
#include "patcher/jboxgroup.h"
#include "patcher/accessors.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {


// Carries out edits on a patcher: on boxes named by atoms, on every box, or on the patchers nested
// inside it. Named boxes are resolved to a vector for moving and sizing, or marked with a
// temporary bit for stacking and background changes. Scaling keeps the last factor on the patcher,
// so each new factor is applied relative to it. Searching gathers hits through an iterator
// callback and hands out newly allocated atom arrays. Work that should not run inside the calling
// message is deferred or put on a queue element. The table at the end binds these functions to
// message names.
std::vector<_jbox *> boxes_of(_jpatcher *x) { return jpatcher_boxvector(x); }

// Keeps the order of the atoms. A null argv gives an empty result, whatever argc says.
std::vector<_jbox *> named_boxes(_jpatcher *x, long argc, atom *argv)
{
    std::vector<_jbox *> out;
    for (long i = 0; argv && i < argc; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, argv + i))
            out.push_back(b);
    return out;
}

/* fn on the patcher and every patcher nested in its boxes. */
void each_patcher(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *arg)
{
    long stopped = 0;
    jpatcher_traverse_flags(x, fn, arg, &stopped, 0);
}

// Only whether arg is null counts: setclass passes the patcher itself to mean 1, clearclass passes
// null to mean 0.
long set_abstraction(_jpatcher *p, void *arg)
{
    p->p_abstraction = arg ? 1 : 0;
    return 0;
}

long mark_edited(_jpatcher *p, void *)
{
    p->p_editedabstraction = 1;
    return 0;
}

/* ---- stacking order and background ---- */

enum walk_from { FROM_FIRST, FROM_LAST };

// The direction must suit the act, or several marked boxes would end up reversed. Take an act that
// moves a box to the end of the list, with A and C marked in A B C D: walking from the first gives
// B C D A, then B D A C, and A still precedes C.
void act_on_marked(_jpatcher *x, long argc, atom *argv, walk_from from, void (*act)(_jbox *))
{
    if (!patcher_is(x))
        return;
    // Push and pop must stay paired, so nothing may return between them. The pushed bit is cleared
    // on the boxes first, since it could hold marks from earlier use.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    jpatcher_box_marktemp(x, argc, argv);
    void *item = nullptr;
    if (from == FROM_FIRST)
        item = linklist_getindex(x->p_boxes, 0);
    else
        linklist_last(x->p_boxes, &item);
    while (item) {
        _jbox *b = (_jbox *)item;
        void *next = nullptr;
        if (from == FROM_FIRST)
            linklist_next(x->p_boxes, b, &next);
        else
            linklist_prev(x->p_boxes, b, &next);
        if (jpatcher_box_checktemp(x, b)) {
            // A box moved ahead of the walk is met again later. In the A B C D case, the step
            // after D reaches A once more; were its mark still set, it would be moved to the end
            // again and the walk would never finish.
            jpatcher_box_settemp(x, b, 0);
            act(b);
        }
        item = next;
    }
    jpatcher_box_poptemp(x);
}

void to_front(_jbox *b) { jbox_bringtofront(b); }
void forward(_jbox *b) { jbox_bringforward(b); }
void to_back(_jbox *b) { jbox_sendtoback(b); }
void backward(_jbox *b) { jbox_sendbackward(b); }
void into_bg(_jbox *b) { jbox_set_background(b, 1); }
void out_of_bg(_jbox *b) { jbox_set_background(b, 0); }

/* ---- moving and sizing ---- */

/* Cords with midpoints from a moved box to another moved box keep their
 * shape: their midpoints move with the boxes. */
void offset_lines(_jpatcher *x, const std::vector<_jbox *> &boxes, double dx, double dy)
{
    // Both ends must be in the set; a cord with one end on an unmoved box keeps its midpoints
    // where they are.
    const std::unordered_set<_jbox *> moved(boxes.begin(), boxes.end());
    // The cords are gathered before a message is sent, so the index walk does not depend on what
    // the messages do to the list.
    std::vector<_jpatchline *> lines;
    for (long i = 0, n = (long)linklist_getsize(x->p_lines); i < n; i++) {
        _jpatchline *l = (_jpatchline *)linklist_getindex(x->p_lines, i);
        if (l && moved.count(l->l_box1) && moved.count(l->l_box2) && jpatchline_get_nummidpoints(l) > 0)
            lines.push_back(l);
    }
    atom av[2];
    atom_setfloat(av, dx);
    atom_setfloat(av + 1, dy);
    for (_jpatchline *l : lines)
        object_method_typed(l, VEK_SYM("offsetmidpoints"), 2, av, nullptr);
}

bool rect_name_ok(symbol *s) { return s == VEK_SYM("patching_rect") || s == VEK_SYM("presentation_rect"); }

/* "moveboxes" and "sizeboxes": rectangle name, two numbers, boxes. */
t_vek_err change_boxes(_jpatcher *x, long argc, atom *argv, bool move)
{
    // Four atoms are the least that make sense: the rectangle name, two numbers and one box.
    if (!patcher_is(x) || argc < 4 || !argv || argv[0].a_type != ATOM_SYM || !rect_name_ok(argv[0].a_w.w_sym))
        return VEK_ERR_GENERIC;
    symbol *name = argv[0].a_w.w_sym;
    double d1 = atom_getfloat(argv + 1), d2 = atom_getfloat(argv + 2);
    std::vector<_jbox *> boxes = named_boxes(x, argc - 3, argv + 3);
    // Each box overwrites this, so a move reports the result for the last box only, and no error
    // if no atom named a box.
    t_vek_err err = VEK_ERR_NONE;
    /* the cords of the changed boxes follow once, after every box changed */
    const bool outer = x->p_bulkupdate != 0;
    // When a bulk update is already running, its starter finishes it; closing it here would end it
    // too early for that caller.
    if (!outer)
        jpatcher_beginbulkupdate(x);
    for (_jbox *b : boxes) {
        _rect r;
        jbox_getrect(b, name, &r);
        if (move)
            r.x += d1, r.y += d2;
        else
            r.width += d1, r.height += d2;
        // The numbers are differences, not targets: a box at x 10 moved by 5 lands at 15, and a
        // width of 80 sized by -20 becomes 60.
        err = jbox_set_rect_for_sym(b, name, &r);
    }
    // Midpoints follow only moves of the patching rectangle, and are shifted before the bulk
    // update is finished.
    if (move && name == VEK_SYM("patching_rect"))
        offset_lines(x, boxes, d1, d2);
    if (!outer)
        jpatcher_finishbulkupdate(x);
    return move ? err : (t_vek_err)VEK_ERR_NONE;
}

// Holds the factor within 1 to 10: 0.5 becomes 1 and 12 becomes 10.
double clamp_factor(double f) { return f < 1 ? 1 : f > 10 ? 10 : f; }

/* The stored rectangle: the attribute answers the patching one for a box
 * outside presentation. An unset presentation rectangle stays unset. */
void scale_rect(_jbox *b, symbol *name, double ratio)
{
    // Starting from zeros makes a rectangle that is never filled in count as unset.
    _rect r = {0, 0, 0, 0};
    jbox_getrect(b, name, &r);
    // Both sides must be zero to count as unset; a rectangle with just one zero side is still
    // scaled.
    if (r.width == 0 && r.height == 0)
        return;
    r.x *= ratio, r.y *= ratio, r.width *= ratio, r.height *= ratio;
    jbox_set_rect_for_sym(b, name, &r);
}

/* ---- searching ---- */

std::string lowered(const char *text, bool keepcase)
{
    // Null text becomes an empty string. The cut at 2047 bytes applies to the pattern and to the
    // searched text alike, so a match lying beyond that point is not found.
    std::string s(text ? text : "");
    if (s.size() > 2047)
        s.resize(2047);
    if (!keepcase)
        for (char &c : s)
            c = (char)std::tolower((unsigned char)c);
    return s;
}

// State of one search, passed as the iterator's context. Flag bits 1, 2 and 4 choose the class
// name, the shown text and the scripting name; 0x10000 keeps case and 0x20000 asks for the whole
// text to be equal instead of containing the pattern. The pattern must already have been through
// lowered with the same case flag.
struct finder {
    _jpatcher *top;
    std::string pattern;
    long flags;
    std::vector<symbol *> own;
    std::vector<std::pair<_jpatcher *, long>> nested;

    bool test(const char *text) const
    {
        std::string t = lowered(text, flags & 0x10000);
        return (flags & 0x20000) ? t == pattern : t.find(pattern) != std::string::npos;
    }

    // One matching field is enough, so a box that matches by both class and text is still counted
    // once. With none of the three low bits set, nothing matches.
    bool matches(_jbox *b) const
    {
        void *o = jbox_getobject(b);
        if ((flags & 1) && object_valid(o) && test(object_classname(o)->name))
            return true;
        std::string text;
        if ((flags & 2) && jbox_shown_text(b, &text) && test(text.c_str()))
            return true;
        return (flags & 4) && jbox_varname(b) != VEK_SYM("") && test(jbox_varname(b)->name);
    }

    static long visit(void *context, void *item)
    {
        finder *f = (finder *)context;
        _jbox *b = (_jbox *)item;
        _jpatcher *holder = b->b_patcher;
        if (!f->matches(b))
            return 0;
        // Hits directly in the searched patcher are listed one by one by box id; deeper hits are
        // only counted for the patcher that holds them. Two hits in one subpatcher and one in
        // another leave two nested entries, with counts 2 and 1, in the order first met.
        if (holder == f->top) {
            f->own.push_back(jbox_id(b));
            return 0;
        }
        for (auto &n : f->nested)
            if (n.first == holder) {
                n.second++;
                return 0;
            }
        f->nested.push_back({holder, 1});
        return 0;
    }
};


// Objects without an "enable" method are passed over. The context points to a long, so the
// caller's variable must outlive the iteration.
long enable_object(void *context, void *o)
{
    if (method m = object_valid(o) ? zgetfn(o, VEK_SYM("enable")) : nullptr)
        ((void *(*)(void *, long))m)(o, *(long *)context);
    return 0;
}

// Null stands both for zero atoms and for failed memory, so callers derive their counts from the
// pointer.
atom *new_atoms(size_t n) { return n ? (atom *)sysmem_newptrclear((long)(n * sizeof(atom))) : nullptr; }

/* ---- the mixer-owner task ---- */

/* A small object holding the queue element, so the patcher frees it as it
 * frees any object it owns. */
struct mixertask {
    // This must stay the first member, because the task is stored and freed through a plain object
    // pointer.
    object ob;
    qelem *q;
};

// Registered on first use and then shared by all patchers.
vekclass *s_mixertask;

// Frees the queue element along with the task, if one was made.
void mixertask_free(mixertask *t)
{
    if (t->q)
        qelem_free(t->q);
}

// Runs from the queue, so the engine and the patcher are checked at that time, not when the
// request was made. Without an engine nothing happens, and a later request can try again.
void make_mixer_owner(_jpatcher *x)
{
    void *engine = VEK_SYM("##mixerengineinstance##")->thing;
    if (!object_valid(engine) || !patcher_is(x))
        return;
    _jpatcher *top = jpatcher_get_toppatcher(x);
    void *owner = nullptr;
    // An entry already under this key on the top patcher prevents a second owner, so requests from
    // several subpatchers of one top patcher can share it.
    if (top && object_obex_lookup(top, VEK_SYM("##mixerpatcherowner##"), &owner) != VEK_ERR_NONE)
        object_new(VEK_SYM("nobox"), VEK_SYM("mixerpatcherowner"), engine, top);
}

} // namespace

VEK_BEGIN_C

/* ---- named boxes ---- */

t_vek_err jpatcher_moveboxes(_jpatcher *x, symbol *, long argc, atom *argv) { return change_boxes(x, argc, argv, true); }
t_vek_err jpatcher_sizeboxes(_jpatcher *x, symbol *, long argc, atom *argv) { return change_boxes(x, argc, argv, false); }

void jpatcher_bringtofront(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_FIRST, to_front); }
void jpatcher_bringforward(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_FIRST, forward); }
// Walked from the last box for the mirrored reason: if the act moves a box to the head of the
// list, A and C marked in A B C D give C A B D, then A C B D, and A still precedes C.
void jpatcher_sendtoback(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_LAST, to_back); }
void jpatcher_sendbackward(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_LAST, backward); }
void jpatcher_includebg(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_LAST, into_bg); }
void jpatcher_excludebg(_jpatcher *x, symbol *, long argc, atom *argv) { act_on_marked(x, argc, argv, FROM_LAST, out_of_bg); }

t_vek_err jpatcher_excludeboxes(_jpatcher *x, long count, atom *boxes, long *length, atom *objects)
{
    if (!patcher_is(x) || !length)
        return VEK_ERR_GENERIC;
    // An empty list on either side is a success that changes nothing, so null arrays are accepted
    // in that case.
    if (count <= 0 || *length <= 0)
        return VEK_ERR_NONE;
    if (!boxes || !objects)
        return VEK_ERR_GENERIC;
    std::vector<_jbox *> gone = named_boxes(x, count, boxes);
    long kept = 0;
    for (long i = 0; i < *length; i++) {
        _jbox *b = jpatcher_boxfromatom(x, objects + i);
        // Filters in place: kept never exceeds i, so no unread atom is overwritten. Atoms that
        // name no box are kept. Removing b from a, b, c leaves a, c and a length of 2, with the
        // old third slot untouched.
        if (!b || std::find(gone.begin(), gone.end(), b) == gone.end())
            objects[kept++] = objects[i];
    }
    *length = kept;
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_excludemarkedboxes(_jpatcher *x, long *length, atom *objects)
{
    // Uses the temporary bit current at the call, so the caller must have pushed it and marked the
    // boxes, and must pop it afterwards.
    if (!patcher_is(x) || !length || (*length > 0 && !objects))
        return VEK_ERR_GENERIC;
    long kept = 0;
    for (long i = 0; i < *length; i++)
        if (!jpatcher_box_checktemp(x, jpatcher_boxfromatom(x, objects + i)))
            objects[kept++] = objects[i];
    *length = kept;
    return VEK_ERR_NONE;
}

void jpatcher_offsetobject(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x) || !jbox_is(box) || (x->p_offset[0] == 0 && x->p_offset[1] == 0))
        return;
    double px = 0, py = 0;
    // The position is written back only if it could be read, so a failed read does not place the
    // box at the bare offset.
    if (jbox_get_patching_position(box, &px, &py) == VEK_ERR_NONE)
        jbox_set_patching_position(box, px + x->p_offset[0], py + x->p_offset[1]);
    _rect r = {0, 0, 0, 0};
    jbox_getrect(box, VEK_SYM("presentation_rect"), &r);
    // A presentation rectangle with a zero side is left as it is.
    if (r.width != 0 && r.height != 0) {
        r.x += x->p_offset[0], r.y += x->p_offset[1];
        jbox_set_rect_for_sym(box, VEK_SYM("presentation_rect"), &r);
    }
}

/* ---- scaling ---- */

void jpatcher_scale(_jpatcher *x, double factor)
{
    if (!patcher_is(x))
        return;
    factor = clamp_factor(factor);
    // The factor is absolute, so the boxes change by the ratio to the last one. With 2 stored, a
    // request for 3 scales by 1.5 and takes x from 100 to 150; a following request for 1 scales by
    // a third and gives 50. A stored value of 0 or less counts as 1.
    double ratio = factor / (x->p_boxscale > 0 ? x->p_boxscale : 1);
    for (_jbox *b : boxes_of(x)) {
        scale_rect(b, VEK_SYM("patching_rect"), ratio);
        scale_rect(b, VEK_SYM("presentation_rect"), ratio);
    }
    // The clamped factor is stored, since that is what the boxes now have; storing the raw request
    // would spoil the next ratio.
    x->p_boxscale = factor;
}

void jpatcher_scalefonts(_jpatcher *x, double factor)
{
    if (!patcher_is(x))
        return;
    factor = clamp_factor(factor);
    // Works like the box scale but against its own stored factor, so the two can be changed
    // independently.
    double ratio = factor / (x->p_fontscale > 0 ? x->p_fontscale : 1);
    for (_jbox *b : boxes_of(x))
        jbox_set_fontsize(b, jbox_get_fontsize(b) * ratio);
    x->p_fontscale = factor;
}

/* ---- abstraction locks ---- */

void jpatcher_setclass(_jpatcher *x)
{
    if (patcher_is(x))
        each_patcher(x, set_abstraction, x);
}

void jpatcher_clearclass(_jpatcher *x)
{
    if (patcher_is(x))
        each_patcher(x, set_abstraction, nullptr);
}

void jpatcher_allowmod(_jpatcher *x)
{
    // Climbs from the patcher to the nearest one with a path, itself included, giving up after
    // 1024 steps. If none has a path, nothing is marked.
    _jpatcher *p = patcher_is(x) ? x : nullptr;
    for (int depth = 0; p && !p->p_path && depth < 1024; depth++)
        p = jpatcher_get_parentpatcher(p);
    if (!p || !p->p_path)
        return;
    /* nested patchers without a file of their own are part of the abstraction */
    long stopped = 0;
    jpatcher_traverse_flags(p, mark_edited, nullptr, &stopped, 1);
}

void jpatcher_lockdown(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    if (!patcher_target_runtime()) {
        long n = linklist_getsize(x->p_views);
        // Without views there is nothing to carry the lock, so the patcher's own field is set;
        // otherwise each view is locked instead.
        if (n == 0)
            x->p_locked = 1;
        for (long i = 0; i < n; i++)
            patcherview_set_locked(linklist_getindex(x->p_views, i), 1);
    }
    // Applies in the runtime as well, where the view locking above is skipped.
    jpatcher_noedit(x);
}

/* ---- colours, focus, the holding box ---- */

void jpatcher_brgb(_jpatcher *x, symbol *, long argc, atom *argv)
{
    // Missing components stay 0 and alpha is fixed at 1. Integers are divided by 255, so 255 gives
    // 1.0 and 51 gives 0.2; values outside 0 to 255 are not clamped here.
    double v[3] = {0, 0, 0};
    for (long i = 0; i < 3 && i < argc && argv; i++)
        v[i] = (double)atom_getlong(argv + i) / 255.;
    _jrgba c = {v[0], v[1], v[2], 1};
    object_attr_setcolor(x, VEK_SYM("locked_bgcolor"), &c);
}

void jpatcher_brgba(_jpatcher *x, symbol *, long argc, atom *argv)
{
    // Opaque black is the starting colour, and stands if the atoms do not replace it.
    _jrgba c = {0, 0, 0, 1};
    atomstojrgba(argc, argv, &c);
    object_attr_setcolor(x, VEK_SYM("locked_bgcolor"), &c);
}

t_vek_err jpatcher_grabfocus(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    atom av[2];
    // The message name and the box object travel together as two atoms to the deferred call, so
    // the focus change does not happen inside this message.
    atom_setsym(av, VEK_SYM("grabfocus"));
    atom_setobj(av + 1, atom_getobj(argv));
    patcher_defer(x, (method)jpatcher_doboxnotify, VEK_SYM("grabfocus"), 2, av);
    return VEK_ERR_NONE;
}

// Sets an attribute on the box that holds this patcher, and does nothing for a patcher without one
// or a box lacking that attribute. The buffer has two atoms, so n must not exceed 2.
static void set_box_attr(_jpatcher *x, const char *name, long n, const t_atom_long *values)
{
    if (!patcher_is(x) || !jbox_is(x->p_box) || !object_attr_get(x->p_box, gensym(name)))
        return;
    atom av[2];
    for (long i = 0; i < n; i++)
        atom_setlong(av + i, values[i]);
    object_attr_setvalueof(x->p_box, gensym(name), n, av);
}

void jpatcher_offset(_jpatcher *x, long dx, long dy)
{
    t_atom_long v[2] = {dx, dy};
    set_box_attr(x, "offset", 2, v);
}

void jpatcher_border(_jpatcher *x, long value)
{
    t_atom_long v = value;
    set_box_attr(x, "border", 1, &v);
}

void jpatcher_setclassnamespace(_jpatcher *x, symbol *s)
{
    // Null is turned into the empty symbol, so this setter never leaves the field null.
    if (patcher_is(x))
        x->p_classnamespace = s ? s : VEK_SYM("");
}

void jpatcher_snaptogrid_notify(_jpatcher *x) { jpatcher_patchernotify(x, VEK_SYM("snaptogrid")); }

/* ---- collectives ---- */

void jpatcher_setcoll(_jpatcher *x, void *coll)
{
    // Setting the same collective again must stop here: releasing it first could drop the last
    // reference before it is retained.
    if (!patcher_is(x) || coll == x->p_collective)
        return;
    if (object_valid(x->p_collective))
        object_release(x->p_collective);
    // An invalid object clears the field. The patcher holds a reference of its own to whatever it
    // stores.
    x->p_collective = object_valid(coll) ? (object *)coll : nullptr;
    if (x->p_collective)
        object_retain(x->p_collective);
}

void jpatcher_frontcoll(_jpatcher *x, void *coll, long flag)
{
    if (!patcher_is(x))
        return;
    jpatcher_setcoll(x, coll);
    if (flag) {
        // The window flag is given before "exec", so that it is in place when exec is handled.
        object_method_parse(x, VEK_SYM("window"), "flags noclose", nullptr);
        object_method_parse(x, VEK_SYM("window"), "exec", nullptr);
    }
    jpatcher_vis(x);
    object_attr_setlong(x, VEK_SYM("noedit"), 1);
}

/* ---- forwarding ---- */

void jpatcher_setrock(_jpatcher *x, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 1 || !argv)
        return;
    // The first atom is the value handed to each "enable" method; a non-zero second atom changes
    // the iteration flags from 2 to 3.
    long enable = (long)atom_getlong(argv);
    bool deep = argc > 1 && atom_getlong(argv + 1);
    jpatcher_iterate(x, enable_object, &enable, deep ? 3 : 2, nullptr);
}

void jpatcher_dumpboxes(_jpatcher *x)
{
    if (patcher_is(x))
        for (_jbox *b : boxes_of(x))
            object_method(b, VEK_SYM("dump"));
}

// Has the argument form that the deferred call uses and drops the arguments.
static void refresh_now(_jpatcher *x, symbol *, long, atom *) { jpatcher_dorefresh(x); }

void jpatcher_refresh(_jpatcher *x)
{
    if (patcher_is(x))
        patcher_defer_low(x, (method)refresh_now, VEK_SYM("refresh"), 0, nullptr);
}

void jpatcher_pupdate(_jpatcher *x, void *object)
{
    if (!patcher_is(x) || !object_valid(object))
        return;
    // The default path is global state, so it is saved, pointed at this patcher's folder during
    // the reload, and put back at the end.
    short saved = path_getdefault();
    path_setdefault((short)x->p_path, 0);
    // The top patcher is looked up before the reload, while x is still known to be valid.
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, 0, jpatcher_get_toppatcher(x));
    /* the object reloads the abstraction, which may free this patcher */
    object_method(object, VEK_SYM("pupdate"), object, x);
    // From here on only locals may be used; reading x could touch freed memory.
    eventcontext_end(ec);
    path_setdefault(saved, 0);
}

void *jpatcher_signal_getcpuusage(_jpatcher *x, void *a, void *b, void *c)
{
    // Without a valid signal chain the answer is null; otherwise the three arguments are passed on
    // untouched.
    void *chain = jpatcher_getdspchain(x);
    return object_valid(chain) ? object_method(chain, VEK_SYM("getcpuusage_forpatcher"), x, a, b, c) : nullptr;
}

void jpatcher_embedproject(_jpatcher *x, void *project)
{
    if (!patcher_is(x) || !object_valid(project))
        return;
    object_attr_setobj(x, VEK_SYM("project"), project);
    x->p_ownsproject = 1;
    // The volume and the type are passed to the project only if this patcher has an entry for
    // them; a missing entry leaves the project's own value alone.
    t_atom_long vol = 0;
    if (object_obex_lookuplong(x, VEK_SYM("###pluginvol###"), &vol) == VEK_ERR_NONE)
        object_attr_setlong(project, VEK_SYM("pluginvol"), vol);
    t_atom_long type = 0;
    if (object_obex_lookuplong(x, VEK_SYM("###tvkdtype###"), &type) == VEK_ERR_NONE) {
        object_method(project, VEK_SYM("settvkdtype"), (void *)(t_ptr_int)type);
        if (object_attr_get(project, VEK_SYM("tvkdtype"))) {
            atom on[4];
            // Gives 0, 1, 1, 1: the first choice of the attribute is disabled and the other three
            // are enabled.
            for (int i = 0; i < 4; i++)
                atom_setlong(on + i, i ? 1 : 0);
            object_attr_setenumenabled(project, VEK_SYM("tvkdtype"), 4, on);
        }
    }
}

void jpatcher_makemixerpatcherowner(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // The task is made once for each patcher; later calls only set its queue element again.
    if (!x->p_mixerownertask) {
        if (!s_mixertask)
            s_mixertask = class_new("jpatcher_mixertask", nullptr, (method)mixertask_free, sizeof(mixertask), nullptr,
                                    ATOM_NOTHING, 0);
        mixertask *t = (mixertask *)object_alloc(s_mixertask);
        // On failure the patcher's field is still null, so the next call tries again.
        if (!t)
            return;
        // The patcher is the argument the queue hands to make_mixer_owner, so the element must not
        // outlive it.
        t->q = qelem_new(x, (method)make_mixer_owner);
        x->p_mixerownertask = (object *)t;
    }
    if (qelem *q = ((mixertask *)x->p_mixerownertask)->q)
        qelem_set(q);
}

/* ---- searching and describing ---- */

t_vek_err jpatcher_find(_jpatcher *x, const char *pattern, long flags, long *count, atom **ids, long *count2,
                        atom **pairs)
{
    // After this check the outputs are reset, so on success they can always be read. On an error
    // they are left as they were.
    if (!patcher_is(x) || !pattern || !count || !ids || !count2 || !pairs)
        return VEK_ERR_GENERIC;
    *count = *count2 = 0;
    *ids = *pairs = nullptr;
    finder f = {x, lowered(pattern, flags & 0x10000), flags, {}, {}};
    // An empty pattern would be contained in every text, so it is answered with no hits.
    if (f.pattern.empty())
        return VEK_ERR_NONE;
    jpatcher_iterate(x, finder::visit, &f, 7, nullptr);
    // The arrays pass to the caller, and nothing here frees them. If one cannot be allocated, its
    // count is reported as 0, never as a number without an array behind it.
    if ((*ids = new_atoms(f.own.size())))
        for (size_t i = 0; i < f.own.size(); i++)
            atom_setsym(*ids + i, f.own[i]);
    *count = *ids ? (long)f.own.size() : 0;
    // Each nested patcher takes two atoms, its id and its number of hits, but count2 counts the
    // pairs: two patchers with 2 and 1 hits give four atoms and a count2 of 2.
    if ((*pairs = new_atoms(2 * f.nested.size())))
        for (size_t i = 0; i < f.nested.size(); i++) {
            atom_setsym(*pairs + 2 * i, jpatcher_get_patcherid(f.nested[i].first));
            atom_setlong(*pairs + 2 * i + 1, f.nested[i].second);
        }
    *count2 = *pairs ? (long)f.nested.size() : 0;
    return VEK_ERR_NONE;
}

void jpatcher_getdescription(_jpatcher *x, char *text, long size)
{
    if (!text || size <= 0)
        return;
    // Stays empty for an invalid patcher or one without a holding box, so the caller then gets an
    // empty string.
    char buffer[512] = "";
    _jbox *b = patcher_is(x) ? x->p_box : nullptr;
    if (jbox_is(b)) {
        symbol *cls = object_classname(b);
        const char *file = x->p_filename ? x->p_filename->name : "";
        // A box of another class gives its class name and the file name. For "newobj" the file
        // name decides between an abstraction and a subpatcher.
        if (cls != VEK_SYM("newobj"))
            std::snprintf(buffer, sizeof buffer, "%s %s", cls ? cls->name : "", file);
        else if (*file)
            std::snprintf(buffer, sizeof buffer, "abstraction %s", file);
        else {
            std::string shown;
            jbox_shown_text(b, &shown);
            const char *boxtext = shown.c_str();
            // Skips the first word of the box text, so "p foo" is described as "subpatcher foo";
            // text without a blank leaves the name empty.
            const char *blank = std::strchr(boxtext, ' ');
            std::snprintf(buffer, sizeof buffer, "subpatcher %s", blank ? blank + 1 : "");
        }
    }
    // Passed through "%s", so percent signs in a name are not taken as format codes. The text is
    // cut to fit size and always ends with a null.
    std::snprintf(text, (size_t)size, "%s", buffer);
}

VEK_END_C

/* The message table of the editing group. */
void jpatcher_edit_messages(vekclass *c)
{
    // The cast to method switches off the compiler's checks, so each type list has to agree by
    // hand with its function. GIMME entries take a symbol, a count and atoms. CANT entries receive
    // raw C arguments, so their callers must pass exactly the types the function declares.
    class_addmethod(c, (method)jpatcher_allowmod, "allowmod", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_moveboxes, "moveboxes", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_sizeboxes, "sizeboxes", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_newboxgroup, "newboxgroup", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_snaptogrid_notify, "snaptogrid_notify", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_frontcoll, "frontcoll", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setcoll, "setcoll", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_brgb, "brgb", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_brgba, "brgba", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_grabfocus, "grabfocus", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_bringtofront, "bringtofront", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_sendtoback, "sendtoback", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_bringforward, "bringforward", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_sendbackward, "sendbackward", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_includebg, "includebg", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_excludebg, "excludebg", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_setclassnamespace, "setclassnamespace", ATOM_SYM, 0);
    class_addmethod(c, (method)jpatcher_scale, "scale", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_scalefonts, "scalefonts", ATOM_FLOAT, 0);
    class_addmethod(c, (method)jpatcher_dumpboxes, "dumpboxes", 0);
    class_addmethod(c, (method)jpatcher_refresh, "refresh", 0);
    class_addmethod(c, (method)jpatcher_pupdate, "pupdate", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setclass, "setclass", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_clearclass, "clearclass", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setrock, "setrock", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_find, "find", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_offset, "offset", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_border, "border", ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_signal_getcpuusage, "signal_getcpuusage", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_embedproject, "embedproject", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_makemixerpatcherowner, "makemixerpatcherowner", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_lockdown, "lockdown", 0);
}
