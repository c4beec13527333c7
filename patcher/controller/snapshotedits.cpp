/* Snapshot edits of the controller (see snapshotedits.h). */
#include "patcher/controller/snapshotedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <vector>

namespace {

// Stands for the patcher in recorded arguments, so that owner_from can turn it back into the
// controller's current patcher.
symbol *self() { return gensym("#P"); }

/* The owner as recorded: the patcher by name, a box's object by its box. */
atom owner_atom(_jpatchercontroller *x, object *owner)
{
    atom a;
    void *box = nullptr;
    if (owner == (object *)x->patcher)
        atom_setsym(&a, self());
    else if (object_obex_lookup(owner, gensym("#B"), &box) == VEK_ERR_NONE && box)
        atom_setobj(&a, box);
    else
        atom_setsym(&a, gensym(""));
    return a;
}

// Reverses owner_atom at replay time. A symbol is either the patcher's name or no owner at all;
// anything else is resolved through the controller. A null result is harmless to the callers,
// because list_of passes it on and the edit then returns 0 without changing anything.
object *owner_from(_jpatchercontroller *x, const atom *a)
{
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym == self() ? (object *)x->patcher : nullptr;
    void *o = jpatchercontroller_resolve(x, a);
    if (o && jbox_get_object((_jbox *)o) && object_classname(o) != gensym("jpatcher"))
        return (object *)jbox_get_object((_jbox *)o);
    return (object *)o;
}

// The owner is checked for validity before it is asked for its list, since an owner taken from a
// recorded step may no longer exist.
object *list_of(object *owner)
{
    return owner && object_valid(owner) ? (object *)object_method(owner, gensym("snapshotlist")) : nullptr;
}

atom A(symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    return a;
}
// The overloads let argument lists be written inline. A literal zero has to be written 0L, because
// a plain 0 converts equally well to a long or to either pointer type and would not compile.
atom A(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom A(_dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return a;
}

/* Opens the step, records both sides, ends it; false while replaying. */
bool record(_jpatchercontroller *x, const char *key, symbol *undo, std::vector<atom> undoargs, symbol *redo,
            std::vector<atom> doargs)
{
    // Replayed steps run through the same edit functions as live edits. Without this check an undo
    // would record a new step of its own.
    if (jpatchercontroller_isreplaying(x))
        return false;
    jpatchercontroller_begintransaction_localized(x, gensym(key));
    // The category can only be set while the transaction is open, so this sits between begin and
    // end.
    if (_undoable_command *t = jpatchercontroller_gettransaction(x))
        t->category = gensym("snapshotlist");
    jpatchercontroller_record(x, UNDOABLE_UNDO, undo, (long)undoargs.size(), undoargs.data());
    jpatchercontroller_record(x, UNDOABLE_DO, redo, (long)doargs.size(), doargs.data());
    jpatchercontroller_endtransaction(x);
    return true;
}

// A missing or wrongly typed argument gives a fallback symbol, not null.
symbol *sym_at(long argc, atom *argv, long i) { return i < argc && argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym : gensym(""); }
long long_at(long argc, atom *argv, long i) { return i < argc ? (long)atom_getlong(argv + i) : 0; }
// Returns null when the argument is absent or not a dictionary; the add and replace edits then
// stop before touching the list.
_dictionary *dict_at(long argc, atom *argv, long i)
{
    return i < argc && atomisdictionary(argv + i) ? (_dictionary *)argv[i].a_w.w_obj : nullptr;
}

/* The recorded calls, replayed: [owner, ...]. */
long addsnapshot_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // Expects owner, container, index, in the order that jpatchercontroller_deletesnapshot records
    // for its undo and jpatchercontroller_addsnapshot for its redo. Changing the layout means
    // changing both the recording and the reading side.
    return argc < 3 ? -1 : jpatchercontroller_addsnapshot(x, owner_from(x, argv), dict_at(argc, argv, 1), long_at(argc, argv, 2));
}
long deletesnapshot_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return argc < 3 ? -1 : jpatchercontroller_deletesnapshot(x, owner_from(x, argv), sym_at(argc, argv, 1), long_at(argc, argv, 2));
}
long replacesnapshot_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // Here the id comes second and the container third, unlike the add call.
    return argc < 3 ? -1
                    : jpatchercontroller_replacesnapshot(x, owner_from(x, argv), sym_at(argc, argv, 1), dict_at(argc, argv, 2));
}
long movesnapshot_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return argc < 3 ? -1 : jpatchercontroller_movesnapshot(x, owner_from(x, argv), sym_at(argc, argv, 1), long_at(argc, argv, 2));
}
long namesnapshot_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // Expects owner, id, old name, new name; the fourth argument is the name that gets applied.
    return argc < 4 ? -1
                    : jpatchercontroller_namesnapshot(x, owner_from(x, argv), sym_at(argc, argv, 1), sym_at(argc, argv, 2),
                                                      sym_at(argc, argv, 3));
}

} // namespace

VEK_BEGIN_C

void jpatchercontroller_addsnapshotmethods(vekclass *c)
{
    // These names must match the symbols passed to record, since a recorded step names the method
    // to call on replay.
    const struct {
        const char *name;
        method fn;
    } lists[] = {
        {"addsnapshot", (method)addsnapshot_imp},       {"deletesnapshot", (method)deletesnapshot_imp},
        {"replacesnapshot", (method)replacesnapshot_imp}, {"movesnapshot", (method)movesnapshot_imp},
        {"namesnapshot", (method)namesnapshot_imp},
    };
    for (const auto &l : lists)
        class_addmethod(c, l.fn, l.name, ATOM_GIMME, 0);
}

long jpatchercontroller_addsnapshot(_jpatchercontroller *x, object *owner, _dictionary *container, long index)
{
    object *list = list_of(owner);
    // Missing arguments and success both return 0. The value -1 comes only from the replay
    // wrappers, when they receive too few arguments.
    if (!x || !list || !container)
        return 0;
    // The id is read from the container before insertion because the undo side removes the
    // snapshot by id. Adding at index 3 records a delete of that id with index 3, and an add of
    // the container at 3 for redo.
    symbol *id = (symbol *)object_method(list, gensym("getcontainerid"), container);
    bool recorded = record(x, "snapshot", gensym("deletesnapshot"), {owner_atom(x, owner), A(id), A(index)},
                           gensym("addsnapshot"), {owner_atom(x, owner), A(container), A(index)});
    // Integers travel through object_method as pointer-sized values, hence the casts. The last
    // argument is 0 for a recorded edit and 1 during replay.
    object_method(list, gensym("insertcontainer"), container, (void *)(t_ptr_int)index,
                  (void *)(t_ptr_int)(recorded ? 0 : 1));
    return 0;
}

long jpatchercontroller_deletesnapshot(_jpatchercontroller *x, object *owner, symbol *id, long index)
{
    object *list = list_of(owner);
    if (!x || !list || !id)
        return 0;
    // The container must be fetched while it is still in the list, because the undo side needs it
    // to add the snapshot again.
    auto *old = (_dictionary *)object_method(list, gensym("getcontainerbyid"), id);
    // An id that finds no container records no step, yet the delete call below still runs.
    if (old && !jpatchercontroller_isreplaying(x))
        record(x, "deletesnapshot", gensym("addsnapshot"), {owner_atom(x, owner), A(old), A(index)},
               gensym("deletesnapshot"), {owner_atom(x, owner), A(id), A(index)});
    object_method(list, gensym("deletecontainerandfile"), id);
    return 0;
}

long jpatchercontroller_replacesnapshot(_jpatchercontroller *x, object *owner, symbol *id, _dictionary *container)
{
    object *list = list_of(owner);
    if (!x || !list || !id || !container)
        return 0;
    auto *old = (_dictionary *)object_method(list, gensym("getcontainerbyid"), id);
    symbol *newid = (symbol *)object_method(list, gensym("getcontainerid"), container);
    // After the replacement the list holds the new container, so undo has to look it up by the new
    // id. Replacing snapshot 7 by one with id 9 records a replace of 9 with the old container. If
    // nothing was there before, undo deletes 9 instead.
    std::vector<atom> undo = old ? std::vector<atom>{owner_atom(x, owner), A(newid), A(old)}
                                 : std::vector<atom>{owner_atom(x, owner), A(newid), A(0L)};
    record(x, "snapshot", gensym(old ? "replacesnapshot" : "deletesnapshot"), undo, gensym("replacesnapshot"),
           {owner_atom(x, owner), A(id), A(container)});
    object_method(list, gensym("replacecontainer"), id, container);
    return 0;
}

long jpatchercontroller_movesnapshot(_jpatchercontroller *x, object *owner, symbol *id, long position)
{
    object *list = list_of(owner);
    if (!x || !list || !id)
        return 0;
    // The position has to be read before the move, or undo would record the destination. Moving
    // from 4 to 1 records 4 for undo and 1 for redo.
    long from = (long)(t_ptr_int)object_method(list, gensym("getcontainerposition"), id);
    record(x, "deletesnapshot", gensym("movesnapshot"), {owner_atom(x, owner), A(id), A(from)}, gensym("movesnapshot"),
           {owner_atom(x, owner), A(id), A(position)});
    object_method(list, gensym("movecontainer"), id, (void *)(t_ptr_int)position);
    return 0;
}

long jpatchercontroller_namesnapshot(_jpatchercontroller *x, object *owner, symbol *id, symbol *oldname,
                                     symbol *newname)
{
    object *list = list_of(owner);
    if (!x || !list || !id || !newname)
        return 0;
    // Undo carries the two names swapped, so the same method serves both directions. Renaming a to
    // b records b, a for undo, and the replay applies the last one, a. The old name is used only
    // for recording.
    record(x, "deletesnapshot", gensym("namesnapshot"), {owner_atom(x, owner), A(id), A(newname), A(oldname)},
           gensym("namesnapshot"), {owner_atom(x, owner), A(id), A(oldname), A(newname)});
    object_method(list, gensym("namecontainer"), id, newname);
    return 0;
}

VEK_END_C
