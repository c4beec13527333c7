/* The placement edits of the controller: moving boxes, fitting widths,
 * lining up, aligning, distributing and snapping boxes to the grid, the
 * drawing order and the background layer, and the record of a finished
 * drag or resize.
 *
 * Every edit that changes a rectangle goes through "setboxrect" with the
 * state policy, so a step holds one old and one new rectangle per box
 * however often it moved, and undo and redo of all of them are
 * "setboxrect" calls; a finished drag of many boxes records their old and
 * new rectangles as one "setboxrects" call a side. Order edits record the whole previous order as one
 * "setzorder" call, which restores it by passes until nothing moves. */
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Turns list messages that name an attribute, some options and boxes into new rectangles, drawing
// orders or attribute values. A typical handler checks the argument count, resolves the boxes into
// atoms that hold box pointers, opens a transaction, lets a helper compute the changes from the
// boxes' current state, and ends the transaction. A finished drag is different: it adds its
// records to a transaction that the caller has opened, and the "setboxrects" handler later replays
// them. That handler, the width fitting, the grid and the order messages ask whether a replay is
// running, so that an undo or redo does not record a new step.
bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

// Reads the object pointer without looking at the atom's type, so it may only be given atoms built
// by jpatchercontroller_boxatoms; an atom that names a box by its id would be misread as a
// pointer.
_jbox *box_at(const atom &a) { return (_jbox *)a.a_w.w_obj; }

_rect rect_of(_jbox *b, symbol *attr)
{
    // Starts from zeros, so the result is defined even if the call leaves the rectangle unwritten.
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(b, attr, &r);
    return r;
}

long set_rect(_jpatchercontroller *x, atom &box, symbol *attr, const _rect &r)
{
    // One box a call. The callers loop inside a transaction they have opened, which is what
    // gathers the calls into a single step.
    return jpatchercontroller_setboxrect(x, 1, &box, attr, &r);
}

/* ---- many rectangles in one call ----
 * "setboxrects" [attribute, id, x, y, width, height, id, ...] sets the
 * rectangles of many boxes. A finished move records one such call a side,
 * naming the boxes by id, where a call a box would hold a moniker a box. */

/* The open transaction's "setboxrects" of the attribute at the end a side
 * grows from (the front of the undo list, the end of the do list); a new
 * one when the call there is another. */
_invocation *rects_call(_jpatchercontroller *x, long which, symbol *attr)
{
    // Needs an open transaction, as the pointer is used without a test:
    // jpatchercontroller_finishmoveorsizebox checks for one first, and
    // jpatchercontroller_setboxrects_imp has just begun one.
    _undoable_command *t = x->transaction;
    _linklist *list = which == UNDOABLE_DO ? t->do_invocations : t->undo_invocations;
    _invocation *inv =
        (_invocation *)(which == UNDOABLE_DO ? linklist_last(list, nullptr) : linklist_getindex(list, 0));
    // Only the call at the growing end is reused, so records of another kind keep their place
    // between rectangles. If boxes A, B and C are dragged and B's font size changes too, the do
    // side becomes "setboxrects" for A, "setattr" for B, then a second "setboxrects" for B and C.
    if (inv && inv->message == VEK_SYM("setboxrects") && inv->argc > 0 && atom_getsym(inv->argv) == attr)
        return inv;
    atom a;
    atom_setsym(&a, attr);
    inv = invocation_new(x, VEK_SYM("setboxrects"), 1, &a);
    undoable_command_add_invocation(t, which, 0, inv, nullptr, nullptr);
    return inv;
}

/* A box's rectangle on one side of the open transaction. */
void record_rect(_jpatchercontroller *x, long which, symbol *attr, _jbox *b, const _rect &r)
{
    // Five atoms a box, the stride that jpatchercontroller_setboxrects_imp checks and steps by:
    // with the leading attribute, two boxes make 1 + 2 * 5 = 11 atoms. Changing the layout here
    // means changing it there.
    atom av[5];
    atom_setsym(av, jbox_get_id(b));
    atom_setfloat(av + 1, r.x), atom_setfloat(av + 2, r.y);
    atom_setfloat(av + 3, r.width), atom_setfloat(av + 4, r.height);
    invocation_appendatoms(rects_call(x, which, attr), 5, av);
}

/* The bounding values of the boxes' rectangles. */
struct span {
    // The limits start inverted so that the first box replaces them all. An empty list would leave
    // them that way, which mode_edit rules out by asking for at least two or three boxes.
    double left = 1e10, top = 1e10, right = -1e10, bottom = -1e10, widths = 0, heights = 0;
    span(const std::vector<atom> &boxes, symbol *attr)
    {
        for (const atom &a : boxes) {
            _rect r = rect_of(box_at(a), attr);
            left = std::fmin(left, r.x), top = std::fmin(top, r.y);
            right = std::fmax(right, r.x + r.width), bottom = std::fmax(bottom, r.y + r.height);
            // The sums are for spread, which subtracts them from the full extent to find the free
            // space between the boxes.
            widths += r.width, heights += r.height;
        }
    }
};

/* Rounds to a multiple of the grid, halves away from zero. */
double snap(double v, double grid) { return std::round(v / grid) * grid; }

/* ---- the edits of a row of boxes ---- */

void line_up(_jpatchercontroller *x, std::vector<atom> &boxes, symbol *attr)
{
    // Only the top left corners decide the direction. Corners at (10, 50), (100, 54) and (200, 47)
    // span 190 across and 7 down, so they count as a row and all take y = 50 from the leftmost
    // box. Equal spans count as a column.
    double minx = 1e10, miny = 1e10, maxx = -1e10, maxy = -1e10;
    for (const atom &a : boxes) {
        _rect r = rect_of(box_at(a), attr);
        minx = std::fmin(minx, r.x), miny = std::fmin(miny, r.y);
        maxx = std::fmax(maxx, r.x), maxy = std::fmax(maxy, r.y);
    }
    bool row = maxx - minx > maxy - miny;
    double target = 0;
    for (const atom &a : boxes) {
        _rect r = rect_of(box_at(a), attr);
        // Comparing doubles for equality works here because minx and miny are values read from
        // these same boxes, not computed ones. When several boxes share the minimum, the first in
        // the list gives the target.
        if (row ? r.x == minx : r.y == miny) {
            target = row ? r.y : r.x;
            break;
        }
    }
    for (atom &a : boxes) {
        // Changes just the coordinate across the row or column; the position along it and the size
        // stay as they are.
        _rect r = rect_of(box_at(a), attr);
        (row ? r.y : r.x) = target;
        set_rect(x, a, attr, r);
    }
}

void align_edges(_jpatchercontroller *x, std::vector<atom> &boxes, symbol *attr, symbol *mode)
{
    // The bounds are taken once, before any box moves. Measured inside the loop they would shift
    // with each box already placed, and later boxes would line up with a different edge or centre.
    span s(boxes, attr);
    for (atom &a : boxes) {
        _rect r = rect_of(box_at(a), attr);
        // The centre modes use the middle of the whole group's bounds: with bounds from 0 to 200,
        // a box 40 wide goes to 100 - 20 = 80. A mode that matches none of the names leaves the
        // rectangle as it was read.
        if (mode == VEK_SYM("align_left"))
            r.x = s.left;
        else if (mode == VEK_SYM("align_center"))
            r.x = (s.left + s.right) * 0.5 - r.width * 0.5;
        else if (mode == VEK_SYM("align_right"))
            r.x = s.right - r.width;
        else if (mode == VEK_SYM("align_top"))
            r.y = s.top;
        else if (mode == VEK_SYM("align_middle"))
            r.y = (s.top + s.bottom) * 0.5 - r.height * 0.5;
        else if (mode == VEK_SYM("align_bottom"))
            r.y = s.bottom - r.height;
        set_rect(x, a, attr, r);
    }
}

void spread(_jpatchercontroller *x, std::vector<atom> &boxes, symbol *attr, symbol *mode)
{
    // The first box stays and the others follow at equal gaps. Three boxes 20 wide at x = 0, 30
    // and 100 span 120, of which 60 is free, so the gap is 60 / 2 = 30 and they end up at 0, 50
    // and 100. The division needs n above 1, which the minimum of three boxes in
    // jpatchercontroller_distribute_imp ensures.
    span s(boxes, attr);
    double n = (double)boxes.size();
    bool horizontal = mode == VEK_SYM("distribute_horizontally");
    double gap = 0;
    if (horizontal) {
        gap = (s.right - s.left - s.widths) / (n - 1);
        // Sorts the vector's own atoms in place. The loop below places boxes in vector order, so
        // without the sort they would change places according to the order they were listed in.
        jpatcher_sortboxes_byxpos_sym(x->patcher, attr, 1, (long)boxes.size(), boxes.data());
    } else if (mode == VEK_SYM("distribute_vertically")) {
        gap = (s.bottom - s.top - s.heights) / (n - 1);
        jpatcher_sortboxes_byypos_sym(x->patcher, attr, 1, (long)boxes.size(), boxes.data());
    }
    // Overlapping boxes give a negative gap, which is raised to zero. Three boxes 50 wide within
    // 100 give (100 - 150) / 2 = -25, so they are set edge to edge at 0, 50 and 100 and the row
    // grows past its old right edge.
    gap = std::fmax(gap, 0);
    _rect first = rect_of(box_at(boxes[0]), attr);
    double next = horizontal ? first.x + first.width + gap : first.y + first.height + gap;
    for (size_t i = 1; i < boxes.size(); i++) {
        _rect r = rect_of(box_at(boxes[i]), attr);
        (horizontal ? r.x : r.y) = next;
        set_rect(x, boxes[i], attr, r);
        // Advances by the size read before the move, since only the position was changed.
        next += (horizontal ? r.width : r.height) + gap;
    }
}

/* [attribute, mode, boxes...] of at least minboxes boxes, in a step named
 * by the submenu's item of the mode. */
long mode_edit(_jpatchercontroller *x, long argc, atom *argv, size_t minboxes, symbol *menu,
               void (*edit)(_jpatchercontroller *, std::vector<atom> &, symbol *, symbol *))
{
    // The first test counts atoms, the one below counts boxes that were really found, as atoms
    // that name no box of the patcher are dropped. Both come before the transaction is opened, so
    // a refused call leaves no step behind.
    if (argc < 2 + (long)minboxes)
        return 0;
    symbol *attr = jpatchercontroller_rectattr(argv), *mode = atom_getsym(argv + 1);
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc - 2, argv + 2);
    if (boxes.size() < minboxes)
        return 0;
    jpatchercontroller_begintransaction_submenu_command(x, menu, mode);
    edit(x, boxes, attr, mode);
    return jpatchercontroller_endtransaction(x);
}

/* ---- the drawing order ---- */

struct order_message {
    // One row for each order message: the selector sent to the patcher, the command that names the
    // step, and whether the message also changes the "background" attribute, whose old values then
    // have to be recorded for undo.
    const char *message, *command;
    bool background;
};

// The position of a row is the template argument of its handler, so rows may only be added or
// moved together with the entries of kOrderMethods.
const order_message kOrderMessages[] = {
    {"bringtofront", "bfront", false}, {"sendtoback", "back", false},     {"bringforward", "forward", false},
    {"sendbackward", "backward", false}, {"includebg", "includebg", true}, {"excludebg", "excludebg", true},
};

// The empty symbol stands for "no box follows". reorder_pass turns it back into a null pointer.
symbol *box_id(void *b) { return b ? jbox_get_id((_jbox *)b) : VEK_SYM(""); }

/* One pass of "setzorder": true when some box moved. */
bool reorder_pass(_jpatchercontroller *x, long argc, atom *argv)
{
    bool changed = false;
    // The atoms are pairs: a box, and the id of the box that should come directly after it. Pairs
    // whose box is no longer in the patcher are skipped.
    for (long i = 0; i + 1 < argc; i += 2) {
        _jbox *b = jpatcher_boxfromatom(x->patcher, argv + i);
        if (!b)
            continue;
        symbol *want = atom_getsym(argv + i + 1);
        // A box already in place does not count as a change. This is what lets the loop of
        // jpatchercontroller_setzorder_imp come to an end.
        if (box_id(jbox_get_nextobject(b)) == want)
            continue;
        _jbox *next = want == VEK_SYM("") ? nullptr : jpatcher_getboxfromid(x->patcher, want);
        // A follower that was named but cannot be found has to be skipped here, because a null
        // next would otherwise be taken for "no box follows".
        if (want != VEK_SYM("") && !next)
            continue;
        object_method(b, VEK_SYM("orderbefore"), next);
        changed = true;
    }
    return changed;
}

/* The six order messages: the patcher reorders, the step restores the old
 * order (and background flags) on undo and repeats the call on redo. */
long order_edit(_jpatchercontroller *x, const order_message &m, long argc, atom *argv)
{
    symbol *msg = gensym(m.message);
    // On redo the recorded message arrives here again. It is passed to the patcher and nothing is
    // recorded, as the step already exists.
    if (jpatchercontroller_isreplaying(x)) {
        object_method_typed(x->patcher, msg, argc, argv, nullptr);
        return 0;
    }
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc, argv);
    jpatchercontroller_begintransaction_command(x, gensym(m.command));
    // Has to run before the patcher reorders: it reads which box follows each one at this moment,
    // and afterwards the old neighbours could not be found. The same holds for the "background"
    // values below.
    jpatchercontroller_savezorders(x, UNDOABLE_UNDO, (long)boxes.size(), boxes.data());
    jpatchercontroller_record(x, UNDOABLE_DO, msg, (long)boxes.size(), boxes.data());
    if (m.background)
        jpatchercontroller_saveattr(x, UNDOABLE_UNDO, (long)boxes.size(), boxes.data(), VEK_SYM("background"));
    object_method_typed(x->patcher, msg, (long)boxes.size(), boxes.data(), nullptr);
    return jpatchercontroller_endtransaction(x);
}

template <int I>
long order_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // The template argument picks the row of the table, so the handler does not depend on the
    // selector it was called with, which it ignores.
    return order_edit(x, kOrderMessages[I], argc, argv);
}

// Entry i must be the handler for row i of kOrderMessages, since the registration loop pairs the
// two arrays by index.
const method kOrderMethods[] = {(method)order_imp<0>, (method)order_imp<1>, (method)order_imp<2>,
                                (method)order_imp<3>, (method)order_imp<4>, (method)order_imp<5>};

/* "bfixwidth" of one box, for the view's rectangle or both. */
void send_fixwidth(_jbox *b, const atom &which) { object_method_typed(b, VEK_SYM("bfixwidth"), 1, &which, nullptr); }

void fix_width(_jbox *b, void *view)
{
    // Boxes whose class has no "bfixwidth" method are passed over, so callers can hand in a mixed
    // selection.
    if (!zgetfn(b, VEK_SYM("bfixwidth")))
        return;
    atom a;
    // With a view there is one call, with the view as its argument. Without one the patching
    // rectangle is fitted, and the presentation rectangle as well if the box is part of the
    // presentation.
    if (view) {
        atom_setobj(&a, view);
        send_fixwidth(b, a);
        return;
    }
    atom_setsym(&a, VEK_SYM("patching_rect"));
    send_fixwidth(b, a);
    if (jbox_get_presentation(b)) {
        atom_setsym(&a, VEK_SYM("presentation_rect"));
        send_fixwidth(b, a);
    }
}

void fit_widths(_jpatchercontroller *x, long count, atom *boxes, void *view)
{
    // The test of x in the loop condition makes a null controller a call that does nothing.
    for (long i = 0; x && i < count; i++)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, boxes + i))
            fix_width(b, view);
}

/* "setattr" [name, mode, values..., box] through the controller. */
void send_setattr(_jpatchercontroller *x, _jbox *b, symbol *name, long mode, long n, const atom *values)
{
    // Besides the values there are four atoms: name, mode, the count of values, and the box at the
    // end. A colour of four values gives 8 atoms, with the box at index 7.
    std::vector<atom> av(4 + n);
    atom_setsym(&av[0], name);
    atom_setlong(&av[1], mode);
    atom_setlong(&av[2], n);
    for (long j = 0; j < n; j++)
        av[3 + j] = values[j];
    atom_setobj(&av[3 + n], b);
    jpatchercontroller_setattr_imp(x, VEK_SYM("setattr"), (long)av.size(), av.data());
}

/* One attribute back to its style (marked inherited) or class default. */
void reset_attr(_jpatchercontroller *x, _jbox *b, symbol *name)
{
    long n = 0;
    atom *v = nullptr;
    // An attribute governed by the style is sent again with its current value and mode 1. Other
    // attributes are touched only if they have a default and have been modified, so a reset does
    // not fill the step with changes that change nothing.
    if (interface_object_attr_isstyleattr(b, name)) {
        if (object_attr_getvalueof(b, name, &n, &v) == VEK_ERR_NONE)
            send_setattr(x, b, name, 1, n, v);
    } else if (!object_attr_jboxattr(b, name) && object_attr_hasdefault(b, name) && object_attr_modified(b, name)) {
        // The default is read as the "default" property of the attribute and sent with mode -1. If
        // it cannot be read or is empty, the attribute keeps its value and a message is posted.
        if (object_attr_attr_getvalueof(b, name, VEK_SYM("default"), &n, &v) == VEK_ERR_NONE && n > 0)
            send_setattr(x, b, name, -1, n, v);
        else
            object_bug(b, "%s: %s attr uses defaultname, no longer supported", object_classname(b)->name,
                       name->name);
    }
    sysmem_freeptr(v);
}

void reset_box(_jpatchercontroller *x, _jbox *b, bool keepstyle)
{
    // The style goes first, so the loop below reads the style attributes when the box no longer
    // names a style of its own. The symbol is also tested for null, which differs from the empty
    // symbol and would pass the first comparison.
    if (!keepstyle && object_attr_getsym(b, VEK_SYM("style")) != VEK_SYM("") &&
        object_attr_getsym(b, VEK_SYM("style"))) {
        atom empty;
        atom_setsym(&empty, VEK_SYM(""));
        send_setattr(x, b, VEK_SYM("style"), 0, 1, &empty);
        send_setattr(x, b, VEK_SYM("parentstyle"), 0, 1, &empty);
    }
    long n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(b, &n, &names) != VEK_ERR_NONE)
        return;
    // When the style is kept, "style" and "parentstyle" must be left out here too, or the loop
    // could reset them like other attributes.
    for (long k = 0; k < n; k++)
        if (!(keepstyle && (names[k] == VEK_SYM("style") || names[k] == VEK_SYM("parentstyle"))))
            reset_attr(x, b, names[k]);
    sysmem_freeptr(names);
}

} // namespace

VEK_BEGIN_C

std::vector<atom> jpatchercontroller_boxatoms(_jpatchercontroller *x, long argc, atom *argv)
{
    // Keeps the order and any duplicates of the input and drops atoms that resolve to no box, so
    // the result can be shorter than argc or empty. Callers that need a minimum must test the size
    // of the result, not argc.
    std::vector<atom> out;
    for (long i = 0; i < argc; i++)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, argv + i)) {
            atom a;
            atom_setobj(&a, b);
            out.push_back(a);
        }
    return out;
}

void jpatchercontroller_addlistmethods(vekclass *c, const controller_listmethod *lists, size_t count)
{
    // Each function is registered for a raw atom list, so it must take the object, the selector,
    // argc and argv. The cast to method in the tables hides a wrong signature from the compiler.
    for (size_t i = 0; i < count; i++)
        class_addmethod(c, lists[i].fn, lists[i].name, ATOM_GIMME, 0);
}

long jpatchercontroller_moveboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // The list is [attribute, dx, dy, boxes...], so four atoms are the least that can move
    // something. The whole list goes on to the patcher unchanged, and no transaction is opened
    // here.
    if (argc < 4 || atom_gettype(argv) != ATOM_SYM || !is_number(argv + 1) || !is_number(argv + 2))
        return -1;
    return (long)object_method_typed(x->patcher, VEK_SYM("moveboxes"), argc, argv, nullptr);
}

long jpatchercontroller_moveboxes(_jpatchercontroller *x, long count, atom *boxes, symbol *attr, double dx,
                                  double dy)
{
    if (!x || count < 1 || !boxes)
        return -1;
    // Builds the same list as the message form takes: three leading atoms, then the boxes. A null
    // attribute means "patching_rect".
    std::vector<atom> av(3 + count);
    atom_setsym(&av[0], attr ? attr : VEK_SYM("patching_rect"));
    atom_setfloat(&av[1], dx);
    atom_setfloat(&av[2], dy);
    for (long i = 0; i < count; i++)
        av[3 + i] = boxes[i];
    return (long)object_method_typed(x->patcher, VEK_SYM("moveboxes"), (long)av.size(), av.data(), nullptr);
}

long jpatchercontroller_sizeboxes_imp(_jpatchercontroller *, symbol *, long, atom *) { return -1; }

long jpatchercontroller_finishmoveorsizebox(_jpatchercontroller *x, _jbox *box, symbol *attr, const _rect *old,
                                            double oldfontsize)
{
    // Called for each box after it has moved: the old rectangle comes from the caller, the new one
    // is read from the box. Without an open transaction there is nowhere to record, hence the -1.
    if (!x || !x->transaction || !box || !old)
        return -1;
    attr = attr ? attr : VEK_SYM("patching_rect");
    record_rect(x, UNDOABLE_UNDO, attr, box, *old);
    double now = jbox_get_fontsize(box);
    // An old font size of zero or less means that the caller tracked none. The atoms follow the
    // layout of send_setattr: name, mode, a count of 1, the size and the box; only the size at
    // index 3 differs between the two sides.
    if (oldfontsize > 0 && oldfontsize != now) {
        atom fa[5];
        atom_setsym(fa, VEK_SYM("fontsize"));
        atom_setlong(fa + 1, -1);
        atom_setlong(fa + 2, 1);
        atom_setfloat(fa + 3, oldfontsize);
        atom_setobj(fa + 4, box);
        jpatchercontroller_record(x, UNDOABLE_UNDO, VEK_SYM("setattr"), 5, fa);
        atom_setfloat(fa + 3, now);
        jpatchercontroller_record(x, UNDOABLE_DO, VEK_SYM("setattr"), 5, fa);
    }
    // Recorded after the font size on the do side, so a redo sets the rectangle last and a size
    // change caused by the font does not have the final word.
    record_rect(x, UNDOABLE_DO, attr, box, rect_of(box, attr));
    return 0;
}

long jpatchercontroller_setboxrects_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // After the attribute the atoms must come in whole groups of five: 11 atoms are two boxes, 12
    // are refused before anything is touched. The attribute alone is accepted and moves nothing.
    if (argc < 1 || (argc - 1) % 5 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    symbol *attr = jpatchercontroller_rectattr(argv);
    // The pairs point into argv, so they are good only for the length of this call. A box that is
    // gone is left out together with its four values, and the rest are still set.
    std::vector<std::pair<_jbox *, const atom *>> boxes;
    for (long i = 1; i < argc; i += 5)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, argv + i))
            boxes.emplace_back(b, argv + i + 1);
    const bool recording = !jpatchercontroller_isreplaying(x);
    if (recording) {
        jpatchercontroller_begintransaction_localized(x, VEK_SYM("setboxrect"));
        // All old rectangles are recorded before the first box is moved, since they are read from
        // the boxes themselves.
        for (auto &b : boxes)
            record_rect(x, UNDOABLE_UNDO, attr, b.first, rect_of(b.first, attr));
    }
    /* the cords of the boxes follow once, after every box moved */
    const bool outer = x->patcher->p_bulkupdate != 0;
    // A bulk update the caller has already begun is left for the caller to finish; ending it here
    // would cut it short.
    if (!outer)
        jpatcher_beginbulkupdate(x->patcher);
    std::vector<void *> changed;
    for (auto &b : boxes) {
        const atom *v = b.second;
        _rect r = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
        if (recording)
            record_rect(x, UNDOABLE_DO, attr, b.first, r);
        jbox_droptextinfo(b.first);
        jbox_set_rect_for_sym(b.first, attr, &r);
        changed.push_back(b.first);
    }
    if (!outer)
        jpatcher_finishbulkupdate(x->patcher);
    if (recording)
        return jpatchercontroller_endtransaction(x);
    // Reached only on undo and redo: the boxes that were just moved become the selection in the
    // view.
    jpatchercontroller_selectmanyinview(x, (long)changed.size(), changed.data());
    return 0;
}

long jpatchercontroller_fixwidth_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return 0;
    // The first atom may be a view or the name of a rectangle attribute. An object that is no
    // longer valid counts as no view.
    void *view = argv[0].a_type == ATOM_OBJ && object_valid(argv[0].a_w.w_obj) ? argv[0].a_w.w_obj : nullptr;
    symbol *attr = jpatchercontroller_rectattr(argv);
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc - 1, argv + 1);
    bool recording = !jpatchercontroller_isreplaying(x);
    if (recording) {
        jpatchercontroller_begintransaction_command(x, VEK_SYM("fixwidth"));
        // Each box works out its own width, so the new rectangles are known only after the loop.
        // The step therefore saves rectangles before and after it instead of recording the
        // "fixwidth" message.
        jpatchercontroller_dosaveboxrects(x, UNDOABLE_UNDO, attr, (long)boxes.size(), boxes.data());
    }
    for (const atom &a : boxes)
        fix_width(box_at(a), view);
    if (recording) {
        jpatchercontroller_dosaveboxrects(x, UNDOABLE_DO, attr, (long)boxes.size(), boxes.data());
        jpatchercontroller_endtransaction(x);
    }
    return 0;
}

void jpatchercontroller_fitwidths(_jpatchercontroller *x, long count, atom *boxes)
{
    // Neither this nor the variant for a view opens a transaction or saves rectangles; a caller
    // that wants the change undoable has to record it.
    fit_widths(x, count, boxes, nullptr);
}

void jpatchercontroller_fitwidths_inview(_jpatchercontroller *x, long count, atom *boxes)
{
    fit_widths(x, count, boxes, x ? jpatchercontroller_getview(x) : nullptr);
}

long jpatchercontroller_alignboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // An attribute and two boxes make three atoms. The count is tested again after resolving, as a
    // single box has nothing to line up with.
    if (argc < 3)
        return 0;
    symbol *attr = jpatchercontroller_rectattr(argv);
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc - 1, argv + 1);
    if (boxes.size() < 2)
        return 0;
    jpatchercontroller_begintransaction_command(x, VEK_SYM("lineup"));
    line_up(x, boxes, attr);
    return jpatchercontroller_endtransaction(x);
}

long jpatchercontroller_alignboxes_specific_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return mode_edit(x, argc, argv, 2, VEK_SYM("alignmenu"), align_edges);
}

long jpatchercontroller_distribute_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // Three boxes at least: the outer two mark the extent and only those between have room to
    // move. With two, at 0 to 20 and 100 to 120, the gap would be 80 and the second box would go
    // to 100, where it already is.
    return mode_edit(x, argc, argv, 3, VEK_SYM("distributemenu"), spread);
}

long jpatchercontroller_applygrid_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // During a replay the recorded rectangles do the work, so snapping again is not wanted. The
    // four leading atoms are the attribute, the two grid steps and the flag for sizes.
    if (jpatchercontroller_isreplaying(x) || argc < 4)
        return 0;
    symbol *attr = jpatchercontroller_rectattr(argv);
    double gx = atom_getfloat(argv + 1), gy = atom_getfloat(argv + 2);
    bool sizes = atom_getlong(argv + 3) != 0;
    // Written as a negated comparison so that NaN is refused along with zero and negative steps;
    // snap divides by these values.
    if (!(gx > 0) || !(gy > 0))
        return -1;
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("applygrid"));
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc - 4, argv + 4);
    for (atom &a : boxes) {
        _rect r = rect_of(box_at(a), attr);
        // On a grid of 15, 22 gives round(1.47) * 15 = 15 and 23 gives round(1.53) * 15 = 30.
        r.x = snap(r.x, gx), r.y = snap(r.y, gy);
        // With position and size both multiples of the grid, the right and bottom edges fall on it
        // as well.
        if (sizes)
            r.width = snap(r.width, gx), r.height = snap(r.height, gy);
        set_rect(x, a, attr, r);
    }
    return jpatchercontroller_endtransaction(x);
}

long jpatchercontroller_savezorders(_jpatchercontroller *x, long which, long count, atom *boxes)
{
    if (!x || !x->transaction)
        return -1;
    std::vector<atom> pairs;
    for (long i = 0; i < count; i++)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, boxes + i)) {
            atom a[2];
            atom_setsym(a, box_id(b));
            atom_setsym(a + 1, box_id(jbox_get_nextobject(b)));
            pairs.insert(pairs.end(), a, a + 2);
        }
    // With no box found there is nothing to restore, so no empty "setzorder" is recorded, and that
    // is not an error.
    if (pairs.empty())
        return 0;
    return jpatchercontroller_record(x, which, VEK_SYM("setzorder"), (long)pairs.size(), pairs.data());
}

// One pass may not be enough, as moving a box can part it from a neighbour. Say A B C became C A B
// and the record is (A, B), (B, C). The first pass finds A in place and puts B before C, giving B
// C A; the second puts A before B, giving A B C; the third moves nothing and ends the loop.
long jpatchercontroller_setzorder_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc % 2)
        return -1;
    if (argc < 2)
        return 0;
    /* each pass moves at least one box into place; a bound keeps a pair
     * that can never hold (a cycle in a hand-made record) from looping */
    for (long pass = 0; pass <= argc && reorder_pass(x, argc, argv); pass++) {
    }
    return 0;
}

long jpatchercontroller_setdefaults_imp(_jpatchercontroller *x, long count, atom *boxes, long keepstyle)
{
    if (!x)
        return -1;
    // The resets go through "setattr" inside this one transaction, so a single undo brings back
    // all attributes of all the boxes.
    jpatchercontroller_begintransaction_command(x, VEK_SYM("setdefaults"));
    for (long i = 0; i < count; i++)
        if (_jbox *b = jpatcher_boxfromatom(x->patcher, boxes + i))
            reset_box(x, b, keepstyle != 0);
    return jpatchercontroller_endtransaction(x);
}

void jpatchercontroller_addplacementmethods(vekclass *c)
{
    const controller_listmethod lists[] = {
        {"moveboxes", (method)jpatchercontroller_moveboxes_imp},
        {"sizeboxes", (method)jpatchercontroller_sizeboxes_imp},
        {"setboxrects", (method)jpatchercontroller_setboxrects_imp},
        {"fixwidth", (method)jpatchercontroller_fixwidth_imp},
        {"alignboxes", (method)jpatchercontroller_alignboxes_imp},
        {"alignboxes_specific", (method)jpatchercontroller_alignboxes_specific_imp},
        {"distribute", (method)jpatchercontroller_distribute_imp},
        {"applygrid", (method)jpatchercontroller_applygrid_imp},
        {"setzorder", (method)jpatchercontroller_setzorder_imp},
    };
    jpatchercontroller_addlistmethods(c, lists, sizeof lists / sizeof lists[0]);
    // Counts the rows of kOrderMessages but also indexes kOrderMethods, so both arrays must have
    // the same length.
    for (size_t i = 0; i < sizeof kOrderMessages / sizeof kOrderMessages[0]; i++)
        class_addmethod(c, kOrderMethods[i], kOrderMessages[i].message, ATOM_GIMME, 0);
    // Registered apart from the lists because it takes plain C arguments, a count, an array and a
    // flag, and not a message's atoms.
    class_addmethod(c, (method)jpatchercontroller_setdefaults_imp, "setdefaults", ATOM_CANT, 0);
}

VEK_END_C
