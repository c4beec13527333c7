/* Parameter bank edits of the controller (see bankedits.h). */
#include "patcher/controller/bankedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jpatcher.h"
#include "kernel/appinterfaces.h"

#include <vector>

namespace {

// Makes, edits and deletes banks of a patcher's parameter hub and records each change as a pair of
// opposite controller calls. A public edit finds the hub, copies the bank first where the undo
// needs its old contents, sends the hub its message and records only once the hub has answered 0.
// The recorded atoms have the layout the message handlers unpack, so a replayed call comes back
// through the same public functions. During a replay the hub is changed but nothing is recorded.
enum { kSlots = 8 };

// Answers null for a null controller, no patcher or no hub holder; the public edits turn that into
// -1.
object *hub_of(_jpatchercontroller *x)
{
    _jpatcher *holder = x && x->patcher ? jpatcher_get_hubholder(x->patcher) : nullptr;
    return holder ? interface_parameter_get_hub_for_patcher((object *)holder, 0) : nullptr;
}

/* The bank as "editbank" atoms: its name, then its eight slot names. */
std::vector<atom> bank_atoms(object *hub, t_atom_long index)
{
    // Nine atoms, the name at 0 and the slots at 1 to 8, which is why callers pass data() + 1 with
    // kSlots.
    std::vector<atom> out(1 + kSlots);
    atom_setsym(&out[0], (symbol *)object_method(hub, gensym("getbankname"), (void *)(t_ptr_int)index));
    object_method(hub, gensym("getbankparamnames"), (void *)(t_ptr_int)index, (void *)(t_ptr_int)kSlots,
                  out.data() + 1);
    return out;
}

long bank_count(object *hub) { return (long)(t_ptr_int)object_method(hub, gensym("getbankcount")); }

void record(_jpatchercontroller *x, const char *key, const char *undo, const std::vector<atom> &undoargs,
            const char *redo, const std::vector<atom> &doargs)
{
    // A replayed call runs the same edit functions, so without this test an undo would record a
    // step of its own.
    if (jpatchercontroller_isreplaying(x))
        return;
    jpatchercontroller_begintransaction_localized(x, gensym(key));
    jpatchercontroller_record(x, UNDOABLE_UNDO, gensym(undo), (long)undoargs.size(), undoargs.data());
    jpatchercontroller_record(x, UNDOABLE_DO, gensym(redo), (long)doargs.size(), doargs.data());
    jpatchercontroller_endtransaction(x);
}

/* index name slot...: the recorded calls, replayed. */
std::vector<atom> call(t_atom_long index, symbol *name, long ac, const atom *av)
{
    // new_imp and edit_imp read the index at 0, the name at 1 and slots from 2. A name with eight
    // slots makes 11 atoms, and the handler passes on 11 - 2 = 8.
    std::vector<atom> out(2);
    atom_setlong(&out[0], index);
    atom_setsym(&out[1], name ? name : gensym(""));
    out.insert(out.end(), av, av + (ac > 0 && av ? ac : 0));
    return out;
}

long new_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return -1;
    return jpatchercontroller_newbank(x, atom_getlong(argv), atom_getsym(argv + 1), argc - 2, argv + 2);
}
long edit_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return -1;
    return jpatchercontroller_editbank(x, atom_getlong(argv), atom_getsym(argv + 1), argc - 2, argv + 2);
}
long delete_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return argc < 1 ? -1 : jpatchercontroller_deletebank(x, atom_getlong(argv));
}

} // namespace

VEK_BEGIN_C

void jpatchercontroller_addbankmethods(vekclass *c)
{
    class_addmethod(c, (method)new_imp, "bank_new", ATOM_GIMME, 0);
    class_addmethod(c, (method)edit_imp, "bank_edit", ATOM_GIMME, 0);
    class_addmethod(c, (method)delete_imp, "bank_delete", ATOM_GIMME, 0);
}

long jpatchercontroller_newbank(_jpatchercontroller *x, t_atom_long index, symbol *name, long ac, atom *av)
{
    object *hub = hub_of(x);
    if (!hub || !name)
        return -1;
    long err = (long)(t_ptr_int)object_method(hub, gensym("newbank_fromcontroller"), nullptr, (void *)(t_ptr_int)index,
                                                name, (void *)(t_ptr_int)ac, av);
    if (err)
        return err;
    // The hub's answer gives no index, so an appended bank is taken to be the last one: with four
    // banks after the call, the undo deletes index 3.
    const t_atom_long at = index < 0 ? bank_count(hub) - 1 : index;
    atom where;
    atom_setlong(&where, at);
    // The redo keeps the index as given, so a negative one appends again.
    record(x, "newbank", "bank_delete", {where}, "bank_new", call(index, name, ac, av));
    return 0;
}

long jpatchercontroller_editbank(_jpatchercontroller *x, t_atom_long index, symbol *name, long ac, atom *av)
{
    object *hub = hub_of(x);
    if (!hub || index < 0 || index >= bank_count(hub))
        return -1;
    std::vector<atom> before = bank_atoms(hub, index);
    long err = (long)(t_ptr_int)object_method(hub, gensym("editbank_fromcontroller"), nullptr,
                                                (void *)(t_ptr_int)index, name, (void *)(t_ptr_int)ac, av);
    if (err)
        return err;
    // Read back instead of taken from the arguments, so the redo holds the full name and all eight
    // slots even when the call gave fewer.
    std::vector<atom> after = bank_atoms(hub, index);
    record(x, "editbank", "bank_edit", call(index, atom_getsym(&before[0]), kSlots, before.data() + 1), "bank_edit",
           call(index, atom_getsym(&after[0]), kSlots, after.data() + 1));
    return 0;
}

long jpatchercontroller_deletebank(_jpatchercontroller *x, t_atom_long index)
{
    object *hub = hub_of(x);
    if (!hub || index < 0 || index >= bank_count(hub))
        return -1;
    // Copied before the hub deletes the bank, because the undo re-creates it from these atoms at
    // the same index.
    std::vector<atom> before = bank_atoms(hub, index);
    long err = (long)(t_ptr_int)object_method(hub, gensym("deletebank_fromcontroller"), nullptr,
                                                (void *)(t_ptr_int)index);
    if (err)
        return err;
    atom where;
    atom_setlong(&where, index);
    record(x, "deletebank", "bank_new", call(index, atom_getsym(&before[0]), kSlots, before.data() + 1), "bank_delete",
           {where});
    return 0;
}

VEK_END_C
