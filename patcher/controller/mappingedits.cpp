/* Parameter map edits of the controller (see mappingedits.h). */
#include "patcher/controller/mappingedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jpatcher.h"

namespace {

// The map is stored on the top-level patcher, so the controller of a subpatcher reaches the same
// one. Null stands for no controller, no patcher, nothing stored or a stored object that is no
// longer valid; the edits below do nothing in these cases.
object *map_of(_jpatchercontroller *x)
{
    _jpatcher *top = x && x->patcher ? jpatcher_get_toppatcher(x->patcher) : nullptr;
    void *map = nullptr;
    if (!top || object_obex_lookup(top, gensym("##parameter_maps##"), &map) != VEK_ERR_NONE)
        return nullptr;
    return map && object_valid(map) ? (object *)map : nullptr;
}

// Gives the map's own answer, which the callers read as 0 for success, or -1 when there is no map.
// Messages that take one dictionary leave b null.
long ask(_jpatchercontroller *x, const char *msg, _dictionary *a, _dictionary *b = nullptr)
{
    object *map = map_of(x);
    return map ? (long)(t_ptr_int)object_method(map, gensym(msg), a, b) : -1;
}

atom A(_dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return a;
}

void record(_jpatchercontroller *x, const char *key, const char *undo, std::initializer_list<atom> undoargs,
            const char *redo, std::initializer_list<atom> doargs)
{
    // Replay comes back through the same edit functions, so without this test an undo would record
    // a new step.
    if (jpatchercontroller_isreplaying(x))
        return;
    jpatchercontroller_begintransaction_localized(x, gensym(key));
    // When an outer transaction is open this is its command, so the whole outer step takes the
    // category.
    if (_undoable_command *t = jpatchercontroller_gettransaction(x))
        t->category = gensym("parameter_map");
    jpatchercontroller_record(x, UNDOABLE_UNDO, gensym(undo), (long)undoargs.size(), undoargs.begin());
    jpatchercontroller_record(x, UNDOABLE_DO, gensym(redo), (long)doargs.size(), doargs.begin());
    jpatchercontroller_endtransaction(x);
}

// A missing argument or one of another type gives null, which the edits refuse: "mapping_update"
// with one dictionary changes nothing and answers -1.
_dictionary *dict_at(long argc, atom *argv, long i)
{
    return i < argc && atomisdictionary(argv + i) ? (_dictionary *)argv[i].a_w.w_obj : nullptr;
}

/* The recorded calls, replayed. */
long create_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_mapping_create(x, dict_at(argc, argv, 0), 1);
}
long delete_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_mapping_delete(x, dict_at(argc, argv, 0), 1);
}
long update_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_mapping_update(x, dict_at(argc, argv, 0), dict_at(argc, argv, 1));
}
long state_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    jpatchercontroller_mapping_state(x, dict_at(argc, argv, 0));
    return 0;
}

} // namespace

VEK_BEGIN_C

void jpatchercontroller_addmappingmethods(vekclass *c)
{
    // These names are the message strings that record() stores, so both must change together or
    // recorded calls find no method.
    class_addmethod(c, (method)create_imp, "mapping_create", ATOM_GIMME, 0);
    class_addmethod(c, (method)delete_imp, "mapping_delete", ATOM_GIMME, 0);
    class_addmethod(c, (method)update_imp, "mapping_update", ATOM_GIMME, 0);
    class_addmethod(c, (method)state_imp, "mapping_state", ATOM_GIMME, 0);
}

long jpatchercontroller_mapping_create(_jpatchercontroller *x, _dictionary *d, unsigned char apply)
{
    if (!x || !d || !map_of(x))
        return -1;
    // With apply 0 outside replay the map is not asked and err stays 0, so the step is still
    // recorded; a refusal by the map records nothing.
    long err = apply || jpatchercontroller_isreplaying(x) ? ask(x, "docreate_direct", d) : 0;
    if (!err)
        record(x, "mapping_create", "mapping_delete", {A(d)}, "mapping_create", {A(d)});
    return err;
}

long jpatchercontroller_mapping_delete(_jpatchercontroller *x, _dictionary *d, unsigned char apply)
{
    if (!x || !d || !map_of(x))
        return -1;
    long err = apply || jpatchercontroller_isreplaying(x) ? ask(x, "dodelete_direct", d) : 0;
    if (!err)
        record(x, "mapping_delete", "mapping_create", {A(d)}, "mapping_delete", {A(d)});
    return err;
}

long jpatchercontroller_mapping_update(_jpatchercontroller *x, _dictionary *olddict, _dictionary *newdict)
{
    if (!x || !olddict || !newdict || !map_of(x))
        return -1;
    long err = ask(x, "doupdate_direct", olddict, newdict);
    // The undo call swaps the pair: updating A to B records (B, A) for undo and (A, B) for redo.
    if (!err)
        record(x, "mapping_update", "mapping_update", {A(newdict), A(olddict)}, "mapping_update",
               {A(olddict), A(newdict)});
    return err;
}

void jpatchercontroller_mapping_state(_jpatchercontroller *x, _dictionary *d)
{
    object *map = map_of(x);
    if (!x || !d || !map)
        return;
    if (jpatchercontroller_isreplaying(x)) {
        ask(x, "fromdictionary_direct", d);
        return;
    }
    // The current state must be read before the replacement below, as it becomes the undo
    // argument.
    _dictionary *old = dictionary_new();
    object_method(map, gensym("appendtodictionary"), old);
    // A map that writes no entry gets an empty one, so undo still passes a dictionary with the
    // "parameter_map" key.
    if (!dictionary_hasentry(old, gensym("parameter_map")))
        dictionary_appenddictionary(old, gensym("parameter_map"), (object *)dictionary_new());
    ask(x, "fromdictionary_direct", d);
    record(x, "mapping_state", "mapping_state", {A(old)}, "mapping_state", {A(d)});
    object_free(old);
}

VEK_END_C
