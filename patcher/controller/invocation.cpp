/* Recorded calls and undoable steps: the classes "invocation" and
 * "undoable_command", and the matching by which one transaction keeps a
 * single call per property of a thing however often it changes.
 *
 * An invocation owns every object among its arguments, so freeing a step
 * frees its monikers and dictionaries, and a clone copies them. A match
 * index maps a key to the invocations of one list that carry it; it is
 * only a shortcut to the first accepted match, which the list search
 * finds just the same. */
#include "patcher/controller/controller_records.h"

#include <algorithm>
#include <cstring>

namespace {

// Both pointers are set once by undomanager_initclass. The two constructors call it first, so no
// caller has to register the classes itself.
vekclass *s_invocation, *s_command;

// Frees the object atoms, then the array. Objects that object_valid rejects are passed over, and
// numbers and symbols need no freeing.
void free_atoms(long argc, atom *argv)
{
    for (long i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_OBJ && object_valid(argv[i].a_w.w_obj))
            object_free(argv[i].a_w.w_obj);
    sysmem_freeptr(argv);
}

// A shallow copy: object atoms keep pointing at the same objects, so exactly one of the two arrays
// may be treated as their owner afterwards. An empty or null source gives null.
atom *copy_atoms(long argc, const atom *argv)
{
    if (argc <= 0 || !argv)
        return nullptr;
    atom *out = (atom *)sysmem_newptr((long)sizeof(atom) * argc);
    atom_copy(argc, argv, out);
    return out;
}

void invocation_free(_invocation *x) { free_atoms(x->argc, x->argv); }

// The arguments are cloned in depth, so the original and the clone can be freed independently. The
// target is only carried over, as an invocation does not own it. With no arguments the clone
// starts with a null array and room 0.
void *invocation_clone(_invocation *x)
{
    long n = 0;
    atom *av = nullptr;
    if (x->argc > 0)
        cloneatoms(x->argc, x->argv, &n, &av);
    _invocation *c = (_invocation *)object_alloc(s_invocation);
    c->target = x->target;
    c->message = x->message;
    c->argc = c->room = n;
    c->argv = av;
    return c;
}

// The indexes hold borrowed pointers, so deleting them frees no invocation; the invocations go
// with the two lists.
void undoable_command_free(_undoable_command *x)
{
    undoable_command_dropindexes(x);
    object_free(x->do_invocations);
    object_free(x->undo_invocations);
    sysmem_freeptr(x->name);
}

_linklist *list_of(_undoable_command *c, long which)
{
    return which == UNDOABLE_DO ? c->do_invocations : c->undo_invocations;
}

// Returns a reference to the field itself, so that undoable_command_add_invocation can create the
// index in place.
invocation_index *&index_of(_undoable_command *c, long which)
{
    return which == UNDOABLE_DO ? c->dohash : c->undohash;
}

// linklist_findfirst passes a single pointer to its callback, so the match function and the new
// call travel together in this record.
struct match_search {
    invocation_match_fn match;
    _invocation *candidate;
};

long accepts(void *item, void *arg)
{
    match_search *m = (match_search *)arg;
    return m->match((_invocation *)item, m->candidate) ? 1 : 0;
}

// Finds the recorded call that the new one repeats, or null. Without a match function nothing is
// ever matched and each call gets its own record.
_invocation *find_match(_undoable_command *c, long which, _invocation *inv, invocation_match_fn match,
                        t_atom_ulong key)
{
    if (!match)
        return nullptr;
    invocation_index *index = index_of(c, which);
    // Key 0 means "no key" and goes to the list search below. Calls found under another key are
    // still put to match, since two different things may hash to the same key.
    if (key && index) {
        auto range = index->equal_range(key);
        if (range.first == range.second)
            return nullptr;
        for (auto it = range.first; it != range.second; ++it)
            if (match(it->second, inv))
                return it->second;
    }
    match_search search = {match, inv};
    void *found = nullptr;
    linklist_findfirst(list_of(c, which), &found, accepts, &search);
    return (_invocation *)found;
}

/* The matched invocation takes the new one's call; the new record goes
 * with the old arguments. */
void replace_call(_invocation *old, _invocation *inv)
{
    // Swapping the contents leaves the old record at its place in the list, so the run order stays
    // and index entries pointing to it remain valid. The count, array and room must move together,
    // because freeing the new record walks argc atoms of whatever array it then holds.
    std::swap(old->target, inv->target);
    std::swap(old->message, inv->message);
    std::swap(old->argc, inv->argc);
    std::swap(old->argv, inv->argv);
    std::swap(old->room, inv->room);
    object_free(inv);
}

} // namespace

VEK_BEGIN_C

void undomanager_initclass(void)
{
    // This one pointer guards all three classes registered here, so repeated calls do nothing.
    if (s_invocation)
        return;
    s_invocation = class_new("invocation", nullptr, (method)invocation_free, sizeof(_invocation), nullptr,
                             ATOM_CANT, 0);
    class_addmethod(s_invocation, (method)invocation_invoke, "invoke", ATOM_CANT, 0);
    class_addmethod(s_invocation, (method)invocation_clone, "object_clone", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_invocation);
    s_command = class_new("undoable_command", nullptr, (method)undoable_command_free, sizeof(_undoable_command),
                          nullptr, ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_command);
    vekclass *manager = class_new("undomanager", nullptr, (method)undomanager_free, sizeof(_undomanager), nullptr,
                                  ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), manager);
    (void)VEK_SYM("nosave");
}

// Copies the atom array but takes over the objects in it: the caller frees its own array and
// leaves the objects alone.
_invocation *invocation_new(void *target, symbol *message, long argc, const atom *argv)
{
    undomanager_initclass();
    _invocation *x = (_invocation *)object_alloc(s_invocation);
    x->target = target;
    x->message = message;
    // A count without an array is stored as 0, so argc never promises atoms that are not there.
    x->argc = x->room = argc > 0 && argv ? argc : 0;
    x->argv = copy_atoms(x->argc, argv);
    return x;
}

// The objects among the added atoms belong to the invocation from here on.
void invocation_appendatoms(_invocation *inv, long count, const atom *argv)
{
    if (!inv || count <= 0 || !argv)
        return;
    if (inv->argc + count > inv->room) {
        // Room at least doubles, so adding many small pieces rarely moves the array. With 3 atoms
        // and room 3, adding 1 gives room 16; with 16 and room 16, adding 1 gives 32, while adding
        // 40 gives 56.
        long room = std::max(inv->argc + count, std::max(16L, inv->room * 2));
        inv->argv = (atom *)sysmem_resizeptr(inv->argv, (long)sizeof(atom) * room);
        inv->room = room;
    }
    atom_copy(count, argv, inv->argv + inv->argc);
    inv->argc += count;
}

// The method's result is dropped and 0 is returned in every case, so a replay can't tell whether a
// call succeeded.
long invocation_invoke(_invocation *x)
{
    if (!x || !x->target || !x->message)
        return 0;
    atom result;
    atom_setlong(&result, 0);
    object_method_typed(x->target, x->message, x->argc, x->argv, &result);
    return 0;
}

_undoable_command *undoable_command_new(const char *name)
{
    undomanager_initclass();
    _undoable_command *x = (_undoable_command *)object_alloc(s_command);
    // A null name becomes an owned one-byte "" (n is 0 and only the terminator is copied), so name
    // can be compared and freed without a null test.
    size_t n = name ? std::strlen(name) : 0;
    x->name = (char *)sysmem_newptr((long)n + 1);
    std::memcpy(x->name, name ? name : "", n + 1);
    x->do_invocations = linklist_new();
    x->undo_invocations = linklist_new();
    linklist_readonly(x->do_invocations, 1);
    linklist_readonly(x->undo_invocations, 1);
    x->category = VEK_SYM("");
    return x;
}

// Setting both pointers to null makes a second call harmless, which is needed because a finished
// step drops its indexes here and undoable_command_free does so again.
void undoable_command_dropindexes(_undoable_command *c)
{
    delete c->dohash;
    delete c->undohash;
    c->dohash = c->undohash = nullptr;
}

void undoable_command_finish(_undoable_command *c)
{
    undoable_command_dropindexes(c);
    for (_linklist *list : {c->do_invocations, c->undo_invocations})
        for (void *item = linklist_getindex(list, 0); item; linklist_next(list, item, &item)) {
            _invocation *inv = (_invocation *)item;
            // An invocation without arguments is left alone, which avoids a resize to zero bytes.
            // One with 17 atoms in room for 32 is cut to 17.
            if (inv->room > inv->argc && inv->argc > 0) {
                inv->argv = (atom *)sysmem_resizeptr(inv->argv, (long)sizeof(atom) * inv->argc);
                inv->room = inv->argc;
            }
        }
}

// Takes over inv whether it is added, swapped into an older record or dropped as a repeat; all
// three return 0. Only the -1 for a null argument leaves it untouched.
long undoable_command_add_invocation(_undoable_command *c, long which, long flags, _invocation *inv,
                                     invocation_match_fn match, invocation_hash_fn hash)
{
    if (!c || !inv)
        return -1;
    t_atom_ulong key = hash ? hash(inv) : 0;
    invocation_index *&index = index_of(c, which);
    if (key && !index)
        index = new invocation_index;
    if (_invocation *old = find_match(c, which, inv, match, key)) {
        // UNDOABLE_MATCH_STATE keeps the last do call and the first undo call. A box moved from 10
        // to 20 and then to 30 ends with "set 30" to redo and "set 10" to undo.
        bool replace = (flags & UNDOABLE_MATCH_REPLACE) || ((flags & UNDOABLE_MATCH_STATE) && which == UNDOABLE_DO);
        if (replace)
            replace_call(old, inv);
        else
            object_free(inv);
        return 0;
    }
    // Do calls are appended and undo calls put in front, so both lists run from index 0. Recording
    // A then B gives A, B to redo and B, A to undo.
    if (which == UNDOABLE_DO)
        linklist_append(c->do_invocations, inv);
    else
        linklist_insertindex(c->undo_invocations, inv, 0);
    if (key)
        index->emplace(key, inv);
    return 0;
}

// The size is read once, so calls added to the list during the run are not run. The caller has to
// mark the replay first, as jpatchercontroller_canceltransaction does with undoing, or the edits
// would take themselves for new ones.
void undoable_command_run(_undoable_command *c, long which)
{
    _linklist *list = list_of(c, which);
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++)
        invocation_invoke((_invocation *)linklist_getindex(list, i));
}

long undoable_command_count(_undoable_command *c, long which) { return c ? (long)linklist_getsize(list_of(c, which)) : 0; }

symbol *undoable_command_message(_undoable_command *c, long which, long index)
{
    _invocation *inv = c ? (_invocation *)linklist_getindex(list_of(c, which), index) : nullptr;
    return inv ? inv->message : nullptr;
}

VEK_END_C
