/* The cord edits of the controller: making cords from their dictionaries,
 * deleting them, completing a dragged cord, connecting two boxes, lining
 * cords up or routing them, moving their midpoints and segments, and
 * lining up the boxes at the ends of connections.
 *
 * A made cord is undone by "removelines" of its moniker and redone by
 * "newlines" of its dictionary, so a recorded step finds its cords again
 * after their boxes were freed and made anew. Midpoint edits record the
 * cords' "midpoints" as "setattr" calls, before and after. */
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <vector>

namespace {

// Validity is tested first, so the class name is never read from a null or dead object. The edits
// below use this test before they treat an arbitrary object as a cord.
bool is_cord(void *o) { return object_valid(o) && object_classname(o) == VEK_SYM("jpatchline"); }

// Reads through x and its undo manager without a test, so callers check x first. The two
// directions are kept apart because movelines and movesegment do nothing on redo but still act on
// undo.
bool redoing(_jpatchercontroller *x) { return x->undomanager->redoing != 0; }
bool undoing(_jpatchercontroller *x) { return x->undomanager->undoing != 0; }

/* The cords a list names, as object atoms. */
std::vector<atom> cords_of(_jpatchercontroller *x, long argc, atom *argv)
{
    // Entries that resolve to something other than a cord are dropped without an error, so the
    // result can be shorter than argc or empty. Order is kept.
    std::vector<atom> out;
    for (long i = 0; i < argc; i++) {
        void *o = jpatchercontroller_resolve(x, argv + i);
        if (is_cord(o)) {
            atom a;
            atom_setobj(&a, o);
            out.push_back(a);
        }
    }
    return out;
}

void record_removal(_jpatchercontroller *x, long which, std::vector<atom> &cords)
{
    // An empty list records nothing, so a "newlines" that made no cord adds no empty "removelines"
    // call to the step.
    if (!cords.empty())
        jpatchercontroller_record(x, which, VEK_SYM("removelines"), (long)cords.size(), cords.data());
}

/* A made cord: "removelines" of it on the undo side, "newlines" of it as
 * the patcher now writes it on the do side. */
void record_made(_jpatchercontroller *x, std::vector<atom> &cords)
{
    record_removal(x, UNDOABLE_UNDO, cords);
    // Needs cords that are already connected, because the dictionaries are written from their
    // present state. Callers therefore come here only after the cord is made or completed.
    jpatchercontroller_savelines(x, UNDOABLE_DO, (long)cords.size(), cords.data());
}

void send_each(std::vector<atom> &cords, symbol *message)
{
    // Each cord is tested again just before its message, so one that stopped being valid while an
    // earlier cord handled its message is passed over.
    for (atom &a : cords)
        if (is_cord(a.a_w.w_obj))
            object_method(a.a_w.w_obj, message);
}

/* "alignlines" and "route": the cords' midpoints before and after one
 * message to each, in a step named by a menu command. */
long midpoint_edit(_jpatchercontroller *x, long argc, atom *argv, symbol *message)
{
    std::vector<atom> cords = cords_of(x, argc, argv);
    // On replay the message goes out with no transaction and no saved midpoints, otherwise
    // replaying a step would record a new one.
    if (jpatchercontroller_isreplaying(x)) {
        send_each(cords, message);
        return 0;
    }
    jpatchercontroller_begintransaction_command(x, message);
    // The undo side has to be read before the messages and the do side after them; both calls read
    // the same attribute, and only their place around send_each makes them differ.
    jpatchercontroller_saveattr(x, UNDOABLE_UNDO, (long)cords.size(), cords.data(), VEK_SYM("midpoints"));
    send_each(cords, message);
    jpatchercontroller_saveattr(x, UNDOABLE_DO, (long)cords.size(), cords.data(), VEK_SYM("midpoints"));
    return jpatchercontroller_endtransaction(x);
}

/* The midpoints of cords on one side, inside a "movelines" transaction
 * that nests in the caller's. */
void save_midpoints(_jpatchercontroller *x, long which, long count, atom *cords)
{
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("movelines"));
    jpatchercontroller_saveattr(x, which, count, cords, VEK_SYM("midpoints"));
    jpatchercontroller_endtransaction(x);
}

long complete_cord(_jpatchline *cord, _jbox *box, long inlet)
{
    // A cord that has its own "completeconnection" handles the whole job. The inlet is widened to
    // pointer size because untyped messages pass their arguments as pointers.
    if (zgetfn(cord, VEK_SYM("completeconnection")))
        return (long)(t_ptr_int)object_method(cord, VEK_SYM("completeconnection"), box, (void *)(t_ptr_int)inlet);
    // The fallback refuses a cord that already has both ends. Otherwise the box becomes the
    // pending end, which must be set before the plug-in call that makes the connection.
    if (jpatchline_isconnected(cord))
        return -1;
    if (box)
        jpatchline_setpendingend(cord, box, inlet);
    return (long)jpatchline_plugin(cord);
}

double port_centre(_jbox *b, long index, long isoutlet)
{
    // Starts at zero, so a port whose placement is not filled in counts as centre 0. The result is
    // used as an offset from the box's left edge: a port at x 10 with width 8 gives 14.
    _rect port = {0, 0, 0, 0};
    jbox_ioplacement(b, nullptr, index, &port, nullptr, isoutlet);
    return port.x + port.width * 0.5;
}

void move_box(_jpatchercontroller *x, _jbox *b, double dx)
{
    // Only x changes; y, width and height are handed back as read. Going through setboxrect leaves
    // the recording of the move to that edit, inside the transaction the caller opened.
    _rect r;
    jbox_get_patching_rect(b, &r);
    r.x += dx;
    atom a;
    atom_setobj(&a, b);
    jpatchercontroller_setboxrect(x, 1, &a, VEK_SYM("patching_rect"), &r);
}

} // namespace

VEK_BEGIN_C

long jpatchercontroller_savelines(_jpatchercontroller *x, long which, long count, atom *cords)
{
    if (!x || count <= 0 || !cords)
        return 0;
    // On success both the array and the dictionaries in it belong to this function: the
    // dictionaries are freed one by one after the record call, then the array.
    atom *dicts = nullptr;
    t_vek_err err = jpatcher_linestodictionaries(x->patcher, count, cords, &dicts);
    if (err != VEK_ERR_NONE)
        return (long)err;
    std::vector<atom> made;
    // Only entries that really hold a dictionary are recorded and freed; if none do, no call is
    // recorded and the answer is still 0.
    for (long i = 0; i < count; i++)
        if (atomisdictionary(dicts + i))
            made.push_back(dicts[i]);
    if (!made.empty())
        jpatchercontroller_record(x, which, VEK_SYM("newlines"), (long)made.size(), made.data());
    for (atom &a : made)
        object_free(a.a_w.w_obj);
    sysmem_freeptr(dicts);
    return 0;
}

long jpatchercontroller_newlines_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv)
{
    bool recording = !jpatchercontroller_isreplaying(x);
    // The step name follows the length of the list, not the number of cords made: two entries give
    // "insertlines" even if one of them is skipped.
    if (recording)
        jpatchercontroller_begintransaction_localized(x, argc >= 2 ? VEK_SYM("insertlines") : VEK_SYM("insertline"));
    long result = 0;
    std::vector<atom> made;
    for (long i = 0; i < argc; i++) {
        if (!atomisdictionary(argv + i))
            continue;
        atom line;
        // Cleared for each entry, so a call that answers 0 without giving a cord is not mistaken
        // for the cord of the entry before.
        atom_setobj(&line, nullptr);
        // The answer of the method is that of the last dictionary tried, or 0 if the list holds
        // none.
        result = (long)jpatcher_newpatchline(x->patcher, s, 1, argv + i, &line);
        if (result == 0 && is_cord(atom_getobj(&line))) {
            made.push_back(line);
            jpatchercontroller_selectinview(x, atom_getobj(&line));
        }
    }
    if (recording) {
        // Recorded once for the whole list, so undo removes all the cords in one call.
        record_made(x, made);
        jpatchercontroller_endtransaction(x);
    }
    return result;
}

long jpatchercontroller_removelines_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    std::vector<atom> cords = cords_of(x, argc, argv);
    bool recording = !jpatchercontroller_isreplaying(x);
    if (recording) {
        jpatchercontroller_begintransaction_localized(x, argc < 2 ? VEK_SYM("removeline") : VEK_SYM("removelines"));
        // Both sides must be recorded while the cords still exist: "removelines" names them and
        // "newlines" is written from their contents. Freeing them first would leave nothing to
        // undo with.
        record_removal(x, UNDOABLE_DO, cords);
        jpatchercontroller_savelines(x, UNDOABLE_UNDO, (long)cords.size(), cords.data());
    }
    for (atom &a : cords)
        object_free(a.a_w.w_obj);
    if (recording)
        jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_removelines(_jpatchercontroller *x, long count, atom *cords)
{
    return jpatchercontroller_removelines_imp(x, VEK_SYM("removelines"), count, cords);
}

long jpatchercontroller_completeconnection_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // Checked by type as well as count: cord and box must come as objects and the inlet as an
    // integer, so monikers and ids are refused here with -1.
    if (argc < 3 || argv[0].a_type != ATOM_OBJ || argv[1].a_type != ATOM_OBJ || argv[2].a_type != ATOM_LONG)
        return -1;
    _jpatchline *cord = (_jpatchline *)argv[0].a_w.w_obj;
    _jbox *box = jpatcher_boxfromatom(x->patcher, argv + 1);
    if (!is_cord(cord) || !box)
        return -1;
    bool recording = !jpatchercontroller_isreplaying(x);
    if (recording)
        jpatchercontroller_begintransaction_localized(x, VEK_SYM("connect"));
    long result = complete_cord(cord, box, (long)argv[2].a_w.w_long);
    // A connection that fails leaves the transaction without records, but it is still closed below
    // so that begin and end stay paired.
    if (recording && result == 0) {
        std::vector<atom> made(1);
        atom_setobj(&made[0], cord);
        record_made(x, made);
    }
    if (recording)
        jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_completeconnection(_jpatchercontroller *x, _jpatchline *cord, _jbox *box, long inlet)
{
    atom av[3];
    atom_setobj(av, cord);
    atom_setobj(av + 1, box);
    atom_setlong(av + 2, inlet);
    return jpatchercontroller_completeconnection_imp(x, VEK_SYM("completeconnection"), 3, av);
}

_jpatchline *jpatchercontroller_doconnectobj(_jpatcher *p, _jbox *box1, long outlet, _jbox *box2, long inlet)
{
    // The cord is looked up afterwards by its two ends, so the caller gets null if no connection
    // came about.
    jpatcher_connectobj(p, box1, outlet, box2, inlet, 0, 0, 0);
    return jpatcher_getpatchline(p, box1, outlet, box2, inlet);
}

long jpatchercontroller_connectobjects(_jpatchercontroller *x, _jbox *box1, long outlet, _jbox *box2, long inlet,
                                       symbol *name)
{
    // Two ports that are already joined are left alone, which keeps a second cord from being made
    // and keeps undo from removing a cord this call did not make.
    if (!x || !box1 || !box2 || jpatcher_getpatchline(x->patcher, box1, outlet, box2, inlet))
        return 0;
    bool replaying = redoing(x) || undoing(x);
    _jpatchline *cord = jpatchercontroller_doconnectobj(x->patcher, box1, outlet, box2, inlet);
    // While undoing or redoing the cord is still made, but not recorded. Every path answers 0, so
    // the answer does not tell whether a cord was made.
    if (replaying || !cord)
        return 0;
    jpatchercontroller_begintransaction_localized(x, name ? name : VEK_SYM("insertobject"));
    std::vector<atom> made(1);
    atom_setobj(&made[0], cord);
    record_made(x, made);
    jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_alignlines_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // The step and the message to the cords are named "lineup", while the method is registered as
    // "alignlines".
    return midpoint_edit(x, argc, argv, VEK_SYM("lineup"));
}

long jpatchercontroller_route_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return midpoint_edit(x, argc, argv, VEK_SYM("route"));
}

long jpatchercontroller_movelines(_jpatchercontroller *x, long first, long count, atom *cords, double dx, double dy)
{
    // On redo nothing is offset here; on undo the offset is applied but not recorded.
    if (!x || redoing(x))
        return 0;
    bool recording = !undoing(x);
    std::vector<atom> list = cords_of(x, count, cords);
    // A drag calls this repeatedly and sets first only on its first call. With dx 5 and then 3,
    // the undo side keeps the midpoints from before the 5, while the do side is saved on both
    // calls and ends with them moved by 8.
    if (recording && first)
        save_midpoints(x, UNDOABLE_UNDO, (long)list.size(), list.data());
    atom d[2];
    atom_setfloat(d, dx);
    atom_setfloat(d + 1, dy);
    for (atom &a : list)
        object_method_typed(a.a_w.w_obj, VEK_SYM("offsetmidpoints"), 2, d, nullptr);
    if (recording)
        save_midpoints(x, UNDOABLE_DO, (long)list.size(), list.data());
    return 0;
}

long jpatchercontroller_movesegment(_jpatchercontroller *x, _jpatchline *cord, long first, long segment, double dx,
                                    double dy)
{
    if (!x || !is_cord(cord) || redoing(x))
        return 0;
    bool recording = !undoing(x);
    atom c;
    atom_setobj(&c, cord);
    if (recording && first)
        save_midpoints(x, UNDOABLE_UNDO, 1, &c);
    atom av[3], result;
    atom_setlong(av, segment);
    atom_setfloat(av + 1, dx);
    atom_setfloat(av + 2, dy);
    // Preset so that the answer is 0 if the cord has no "movesegment".
    atom_setlong(&result, 0);
    if (zgetfn(cord, VEK_SYM("movesegment")))
        object_method_typed(cord, VEK_SYM("movesegment"), 3, av, &result);
    if (recording)
        save_midpoints(x, UNDOABLE_DO, 1, &c);
    // The cord's own answer is passed on only during undo; a recorded move answers 0.
    return recording ? 0 : (long)atom_getlong(&result);
}

long jpatchercontroller_removesegment(_jpatchercontroller *x, _jpatchline *cord, long segment)
{
    if (!x || !is_cord(cord))
        return -1;
    // Unlike movesegment, this makes its change on redo as well as undo, only without recording.
    if (jpatchercontroller_isreplaying(x)) {
        object_method(cord, VEK_SYM("removesegment"), (void *)(t_ptr_int)segment);
        return 0;
    }
    atom c;
    atom_setobj(&c, cord);
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("removesegment"));
    jpatchercontroller_saveattr(x, UNDOABLE_UNDO, 1, &c, VEK_SYM("midpoints"));
    object_method(cord, VEK_SYM("removesegment"), (void *)(t_ptr_int)segment);
    jpatchercontroller_saveattr(x, UNDOABLE_DO, 1, &c, VEK_SYM("midpoints"));
    jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_alignconnections_imp(_jpatchercontroller *x, void *, long count, atom *boxes)
{
    if (!x)
        return -1;
    _jpatcher *p = x->patcher;
    long n = 0;
    atom *cords = nullptr;
    t_vek_err err = jpatcher_getfullyconnectedlines(p, count, boxes, &n, &cords);
    jpatcher_box_pushtemp(p);
    // Marks are cleared after the push, so this pass starts with no box marked; the pop at the end
    // closes the pass.
    jpatcher_box_cleartemp(p);
    bool opened = false;
    for (long i = 0; i < n; i++) {
        _jpatchline *l = (_jpatchline *)atom_getobj(cords + i);
        long o = (long)jpatchline_get_outletnum(l), in = (long)jpatchline_get_inletnum(l);
        _jbox *a = (_jbox *)jpatchline_get_box1(l), *b = (_jbox *)jpatchline_get_box2(l);
        // A cord counts only if it uses the first outlet or the first inlet; one from outlet 1 to
        // inlet 2 moves nothing.
        if (!a || !b || (o != 0 && in != 0))
            continue;
        // Rectangles are read anew for each cord, so a box moved for an earlier cord is measured
        // where it now stands.
        _rect ra, rb;
        jbox_get_patching_rect(a, &ra);
        jbox_get_patching_rect(b, &rb);
        // The distance from inlet centre to outlet centre. With a at 100 and its outlet centre at
        // 5, b at 130 and its inlet centre at 8, d is 105 - 138 = -33: b moves to 97, or, when a
        // is the one to move, a goes to 133.
        double d = ra.x + port_centre(a, o, 1) - (rb.x + port_centre(b, in, 0));
        // Opened at the first cord that qualifies, so a selection without one leaves no step
        // behind. The flag also decides whether the transaction is ended.
        if (!opened)
            opened = jpatchercontroller_begintransaction_command(x, VEK_SYM("lineupconnections")) == 0;
        if (in == 0) {
            // The mark lets each box move once at most. When several cords lead to the same box,
            // the first in the list places it and later ones cannot pull it away.
            if (!jpatcher_box_checktemp(p, b)) {
                jpatcher_box_settemp(p, a, 1);
                move_box(x, b, d);
            }
        } else if (!jpatcher_box_checktemp(p, a)) {
            jpatcher_box_settemp(p, b, 1);
            move_box(x, a, -d);
        }
    }
    sysmem_freeptr(cords);
    if (opened)
        jpatchercontroller_endtransaction(x);
    jpatcher_box_poptemp(p);
    return (long)err;
}

void jpatchercontroller_addeditmethods(vekclass *c)
{
    // The recorded calls "newlines" and "removelines" use these names, so a renamed row would no
    // longer match what the undo steps hold. The count comes from the array, so a new row needs no
    // other change.
    const controller_listmethod lists[] = {
        {"newlines", (method)jpatchercontroller_newlines_imp},
        {"removelines", (method)jpatchercontroller_removelines_imp},
        {"completeconnection", (method)jpatchercontroller_completeconnection_imp},
        {"alignlines", (method)jpatchercontroller_alignlines_imp},
        {"route", (method)jpatchercontroller_route_imp},
        {"setattr", (method)jpatchercontroller_setattr_imp},
        {"setboxrect", (method)jpatchercontroller_setboxrect_imp},
    };
    jpatchercontroller_addlistmethods(c, lists, sizeof lists / sizeof lists[0]);
}

VEK_END_C
