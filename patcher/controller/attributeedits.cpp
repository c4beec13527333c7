/* The attribute and rectangle edits: "setattr" on boxes and cords and
 * "setboxrect" on one box, and the savers that record a thing's current
 * state as such a call.
 *
 * Both record state calls with the state policy and a match per property
 * and thing, so however often one transaction changes a rectangle or an
 * attribute, its step holds one call per side: the undo side the state
 * before the first change, the do side the state after the last. */
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace {

// The multiplier is applied only to a, so the same two pointers in swapped roles hash differently.
// With b null the result depends on the attribute alone.
t_atom_ulong mix(const void *a, const void *b)
{
    return ((t_atom_ulong)(uintptr_t)a * 0x9E3779B97F4A7C15ull) ^ (t_atom_ulong)(uintptr_t)b;
}

_jpatchercontroller *owner(_invocation *inv) { return (_jpatchercontroller *)inv->target; }

/* "setattr" [attribute, mode, count, values..., targets...]: same attribute,
 * as many targets, the same first target. */
long setattr_targets(_invocation *inv)
{
    // Returns the number of targets, or -1 for a list that is too short, has a negative value
    // count, or leaves no room for a target. With argc 6 and a count of 1, one value follows the
    // three header atoms and 6 - 3 - 1 = 2 targets remain.
    if (inv->argc < 3)
        return -1;
    long c = (long)atom_getlong(inv->argv + 2);
    return c >= 0 && c + 3 < inv->argc ? inv->argc - 3 - c : -1;
}

// Valid only after setattr_targets has returned at least 1, because the value count is used here
// as an offset without being checked.
atom *first_target(_invocation *inv) { return inv->argv + 3 + atom_getlong(inv->argv + 2); }

long setattr_match(_invocation *a, _invocation *b)
{
    if (a->message != b->message || a->argc <= 2 || b->argc <= 2)
        return 0;
    // The target counts are tested before first_target is called below, which keeps its offset
    // inside both lists. Calls recorded by jpatchercontroller_saveattr carry a single target, so
    // for them the first target identifies the thing completely.
    if (atom_getsym(a->argv) != atom_getsym(b->argv) || setattr_targets(a) < 1 ||
        setattr_targets(a) != setattr_targets(b))
        return 0;
    // Targets are compared as resolved objects rather than as atoms, so a box given by id in one
    // call and by pointer in the other still matches.
    _jpatchercontroller *x = owner(a);
    return jpatchercontroller_resolve(x, first_target(a)) == jpatchercontroller_resolve(x, first_target(b));
}

// Must stay consistent with setattr_match: it hashes the attribute and the resolved first target,
// both of which matching calls share, so two matching calls get the same hash. If the match
// compares less, this must hash less too.
t_atom_ulong setattr_hash(_invocation *inv)
{
    if (setattr_targets(inv) < 1)
        return 0;
    return mix(atom_getsym(inv->argv), jpatchercontroller_resolve(owner(inv), first_target(inv)));
}

/* "setboxrect" [attribute, flags, box, rect]: same attribute and box. */
long rect_match(_invocation *a, _invocation *b)
{
    if (a->message != b->message || a->argc <= 2 || b->argc <= 2)
        return 0;
    _jpatchercontroller *x = owner(a);
    return atom_getsym(a->argv) == atom_getsym(b->argv) &&
           jpatchercontroller_resolve(x, a->argv + 2) == jpatchercontroller_resolve(x, b->argv + 2);
}

// Built from the same two things rect_match compares, the attribute and the resolved box. The
// rectangle and the flags are left out, since calls that differ only in those have to meet under
// one hash.
t_atom_ulong rect_hash(_invocation *inv)
{
    return inv->argc > 2 ? mix(atom_getsym(inv->argv), jpatchercontroller_resolve(owner(inv), inv->argv + 2)) : 0;
}

void rect_atoms(atom *av, const _rect &r)
{
    atom_setfloat(av, r.x), atom_setfloat(av + 1, r.y), atom_setfloat(av + 2, r.width), atom_setfloat(av + 3, r.height);
}

/* The inherit mode a saved call restores: the current state for a style
 * attribute, -1 (the value only) otherwise. */
long saved_mode(void *o, symbol *attr)
{
    return interface_object_attr_isstyleattr(o, attr) ? (interface_object_attr_getinherited(o, attr) ? 1 : 0) : -1;
}

// Mode -1 leaves the inherit state untouched and reports 0; mode 1 turns inheriting on and any
// other value turns it off.
long set_inherited(void *o, symbol *attr, long mode)
{
    return mode != -1 ? interface_object_attr_setinherited(o, attr, mode == 1) : 0;
}

} // namespace

VEK_BEGIN_C

void *jpatchercontroller_resolve(_jpatchercontroller *x, const atom *a)
{
    if (!x || !a)
        return nullptr;
    // Tested before the plain object case because a dictionary atom also holds an object pointer;
    // it describes the target and is not the target itself.
    if (atomisdictionary(a))
        return jpatcher_objectformoniker(x->patcher, a->a_w.w_obj);
    if (a->a_type == ATOM_OBJ)
        return object_valid(a->a_w.w_obj) ? a->a_w.w_obj : nullptr;
    if (a->a_type == ATOM_SYM)
        return jpatcher_getboxfromid(x->patcher, a->a_w.w_sym);
    return nullptr;
}

void jpatchercontroller_selectinview(_jpatchercontroller *x, void *o) { jpatchercontroller_selectmanyinview(x, 1, &o); }

void jpatchercontroller_selectmanyinview(_jpatchercontroller *x, long count, void *const *objects)
{
    // Nothing is selected while the undo manager loads its log, nor when the view has gone.
    if (!x || !x->view || !object_valid(x->view) || count <= 0 || x->undomanager->loadinglog)
        return;
    // Boxes and cords are held in two separate view attributes, so the objects are sorted by class
    // name and each kind is added in its own pass.
    for (symbol *attr : {VEK_SYM("selectedboxes"), VEK_SYM("selectedlines")}) {
        const bool lines = attr == VEK_SYM("selectedlines");
        auto of_kind = [lines](void *o) { return o && (object_classname(o) == VEK_SYM("jpatchline")) == lines; };
        if (std::none_of(objects, objects + count, of_kind))
            continue;
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(x->view, attr, &n, &av);
        std::vector<atom> selection(av, av + (n > 0 && av ? n : 0));
        sysmem_freeptr(av);
        // Starts with what is already selected, and a failed insert marks a duplicate. This
        // catches both objects the view already holds and objects that occur twice in the
        // argument.
        std::unordered_set<void *> held;
        for (const atom &a : selection)
            held.insert(atom_getobj(&a));
        const size_t before = selection.size();
        for (long i = 0; i < count; i++) {
            void *o = objects[i];
            if (!of_kind(o) || !held.insert(o).second)
                continue;
            atom a;
            atom_setobj(&a, o);
            selection.push_back(a);
        }
        // The selection is only ever added to, so an unchanged size means there is nothing to
        // write and the attribute is not set again.
        if (selection.size() != before)
            object_attr_setvalueof(x->view, attr, (long)selection.size(), selection.data());
    }
}

// Accepts either a view object or an attribute name. A valid view picks the rectangle of the mode
// it is in; a missing or empty name falls back to the patching rectangle.
symbol *jpatchercontroller_rectattr(const atom *a)
{
    if (a && a->a_type == ATOM_OBJ && object_valid(a->a_w.w_obj))
        return patcherview_get_presentation(a->a_w.w_obj) ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
    symbol *s = atom_getsym(a);
    return s && s != VEK_SYM("") ? s : VEK_SYM("patching_rect");
}

long jpatchercontroller_saveattr(_jpatchercontroller *x, long which, long count, atom *targets, symbol *attr)
{
    // Records go into the open transaction, so a caller must begin one first.
    if (!x || !x->transaction || !attr)
        return -1;
    for (long i = 0; i < count; i++) {
        void *o = jpatchercontroller_resolve(x, targets + i);
        long n = 0;
        atom *values = nullptr;
        if (!o || object_attr_getvalueof(o, attr, &n, &values) != VEK_ERR_NONE)
            continue;
        // Each target gets its own call: attribute, mode, value count, n values, then the object.
        // An attribute of four values makes 8 atoms with the object at index 7.
        std::vector<atom> av(4 + n);
        atom_setsym(&av[0], attr);
        atom_setlong(&av[1], saved_mode(o, attr));
        atom_setlong(&av[2], n);
        for (long k = 0; k < n; k++)
            av[3 + k] = values[k];
        // The resolved object is stored, whatever form the caller's atom had.
        atom_setobj(&av[3 + n], o);
        jpatchercontroller_recordmatched(x, which, UNDOABLE_MATCH_STATE, VEK_SYM("setattr"), (long)av.size(),
                                         av.data(), setattr_match, setattr_hash);
        sysmem_freeptr(values);
    }
    return 0;
}

long jpatchercontroller_setattr_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc <= 3 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    long c = (long)atom_getlong(argv + 2);
    // At least one atom has to follow the values, otherwise there is no target to edit.
    if (c < 0 || c + 3 >= argc)
        return -1;
    symbol *attr = atom_getsym(argv);
    long mode = (long)atom_getlong(argv + 1);
    long ntargets = argc - 3 - c;
    atom *targets = argv + 3 + c;
    // A replayed call must not record itself again. It applies the values and selects what it
    // touched, while a fresh edit records both sides and leaves the selection alone.
    bool recording = !jpatchercontroller_isreplaying(x);
    if (recording) {
        jpatchercontroller_begintransaction(x, "setattr");
        // Has to run inside the transaction and before the loop below, which overwrites the values
        // it reads.
        jpatchercontroller_saveattr(x, UNDOABLE_UNDO, ntargets, targets, attr);
    }
    for (long i = 0; i < ntargets; i++)
        if (void *o = jpatchercontroller_resolve(x, targets + i)) {
            if (!recording)
                jpatchercontroller_selectinview(x, o);
            object_attr_setvalueof_ext(o, attr, c, argv + 3);
            // Applied after the value, so the requested inherit mode has the last word.
            set_inherited(o, attr, mode);
        }
    if (recording) {
        // Reads the values back from the objects instead of copying argv, so the do side holds
        // what the attribute actually became.
        jpatchercontroller_saveattr(x, UNDOABLE_DO, ntargets, targets, attr);
        jpatchercontroller_endtransaction(x);
    }
    return 0;
}

long jpatchercontroller_dosaveboxrects(_jpatchercontroller *x, long which, symbol *attr, long count, atom *boxes)
{
    if (!x || !x->transaction)
        return -1;
    for (long i = 0; i < count; i++) {
        _jbox *b = jpatcher_boxfromatom(x->patcher, boxes + i);
        _rect r;
        if (!b || jbox_get_rect_for_sym(b, attr, &r) != VEK_ERR_NONE)
            continue;
        atom av[7];
        atom_setsym(av, attr);
        // Flag 1 without 2: undoing restores the plain rectangle and does not scale the font.
        atom_setlong(av + 1, 1);
        atom_setobj(av + 2, b);
        rect_atoms(av + 3, r);
        jpatchercontroller_recordmatched(x, which, UNDOABLE_MATCH_STATE, VEK_SYM("setboxrect"), 7, av, rect_match,
                                         rect_hash);
    }
    return 0;
}

long jpatchercontroller_setboxrect_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 7)
        return -1;
    symbol *attr = jpatchercontroller_rectattr(argv);
    long flags = (long)atom_getlong(argv + 1);
    bool recording = !jpatchercontroller_isreplaying(x);
    // Bit 1 makes the edit open its own transaction and save the undo side; without it only the do
    // side is recorded here. Bit 2 selects font scaling further down, so flags 3 asks for both.
    bool opened = recording && (flags & 1);
    if (opened) {
        jpatchercontroller_begintransaction_localized(x, VEK_SYM("setboxrect"));
        jpatchercontroller_dosaveboxrects(x, UNDOABLE_UNDO, attr, 1, argv + 2);
    }
    long result = 0;
    if (_jbox *b = jpatcher_boxfromatom(x->patcher, argv + 2)) {
        if (!recording)
            jpatchercontroller_selectinview(x, b);
        jbox_droptextinfo(b); /* the rectangle set stands when the box is first shown */
        if (recording) {
            atom av[7];
            atom_setsym(av, attr);
            // Copies flags, box and the four rectangle numbers into slots 1 to 6; the box slot is
            // then overwritten with the resolved box. Since the flags are kept, replaying a call
            // with bit 2 scales the font as well.
            atom_copy(6, argv + 1, av + 1);
            atom_setobj(av + 2, b);
            jpatchercontroller_recordmatched(x, UNDOABLE_DO, UNDOABLE_MATCH_REPLACE, VEK_SYM("setboxrect"), 7, av,
                                             rect_match, rect_hash);
        }
        _rect r = {atom_getfloat(argv + 3), atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6)};
        result = (long)(flags & 2 ? jbox_setrect_scalefontsize(b, attr, &r) : jbox_set_rect_for_sym(b, attr, &r));
    }
    if (opened)
        jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_setboxrect(_jpatchercontroller *x, long flags, atom *box, symbol *attr, const _rect *r)
{
    if (!box || !r)
        return -1;
    atom av[7];
    // A null attribute means the patching rectangle.
    atom_setsym(av, attr ? attr : VEK_SYM("patching_rect"));
    atom_setlong(av + 1, flags);
    av[2] = *box;
    rect_atoms(av + 3, *r);
    return jpatchercontroller_setboxrect_imp(x, VEK_SYM("setboxrect"), 7, av);
}

VEK_END_C
