/* The undo manager: the two stacks of steps, their serial numbers and
 * their dictionary form.
 *
 * Serial numbers only grow: each stacked step takes the next one, and a
 * step keeps its number while undo and redo move it between the stacks,
 * so the current serial (the newest undo step's, or the base serial when
 * the undo stack is empty) equals the patcher's saved serial exactly when
 * the patcher shows what was saved. */
#include "patcher/controller/controller_records.h"

#include <algorithm>
#include <vector>

namespace {

// Index 0 is the newest step on both stacks. Chucking unlinks the step without freeing it, so the
// caller owns it and must stack or free it. Null when the stack is empty.
_undoable_command *take_top(_linklist *stack)
{
    _undoable_command *c = (_undoable_command *)linklist_getindex(stack, 0);
    if (c)
        linklist_chuckindex(stack, 0);
    return c;
}

// Moves the newest step of one stack to the top of the other and runs its calls in between; -1
// when there is none. The step keeps its serial, so undoing 3 of {3, 2, 1} makes 2 the current
// one.
long replay(_undomanager *x, _linklist *from, _linklist *to, long which)
{
    _undoable_command *c = take_top(from);
    if (!c)
        return -1;
    // While the calls run, one counter is above zero and x->replaying holds the step, which is on
    // neither stack. Code reached from the calls can tell by these that a replay is going on.
    char &counter = which == UNDOABLE_UNDO ? x->undoing : x->redoing;
    counter++;
    x->replaying = c;
    undoable_command_run(c, which);
    x->replaying = nullptr;
    counter--;
    linklist_insertindex(to, c, 0);
    // Journalled once the step is on its new stack, then the write is armed, so the log follows
    // the state after the move.
    undomanager_journal(x, which == UNDOABLE_UNDO ? JOURNAL_UNDO : JOURNAL_REDO, c);
    undomanager_armlog(x);
    return 0;
}

void logwrite_task(_undomanager *x) { undomanager_doupdatelogfile(x); }

/* ---- the dictionary form ---- */

_dictionary *invocation_todictionary(_invocation *inv)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("message"), inv->message ? inv->message : VEK_SYM(""));
    long n = 0;
    atom *av = nullptr;
    // The arguments are cloned so that the dictionary does not share objects with the live step.
    // Only the array is freed afterwards; the cloned objects in it now belong to the dictionary.
    if (inv->argc > 0 && cloneatoms(inv->argc, inv->argv, &n, &av) == VEK_ERR_NONE) {
        dictionary_appendatoms(d, VEK_SYM("arguments"), n, av);
        sysmem_freeptr(av);
    }
    return d;
}

void append_calls(_dictionary *d, const char *key, _linklist *calls)
{
    long n = (long)linklist_getsize(calls);
    // An empty list writes no key, and calls_fromdictionary reads an absent key as no calls.
    if (n <= 0)
        return;
    atom *av = (atom *)sysmem_newptr((long)sizeof(atom) * n);
    long i = 0;
    for (void *item = linklist_getindex(calls, 0); item && i < n; linklist_next(calls, item, &item))
        atom_setobj(av + i++, invocation_todictionary((_invocation *)item));
    dictionary_appendatoms(d, gensym(key), i, av);
    sysmem_freeptr(av);
}

/* The steps of a stack to write, newest first: all, or those with a
 * serial in (low, high]. The count written. */
long append_stack(_dictionary *d, const char *key, _linklist *stack, bool all, t_atom_long low, t_atom_long high)
{
    std::vector<atom> steps;
    for (void *item = linklist_getindex(stack, 0); item; linklist_next(stack, item, &item)) {
        _undoable_command *c = (_undoable_command *)item;
        // The low end is left out because the state at serial low already includes that step. The
        // high end is included because its step is what leads to that state.
        if (all || (c->serialnumber > low && c->serialnumber <= high)) {
            atom a;
            atom_setobj(&a, undoable_command_todictionary(c));
            steps.push_back(a);
        }
    }
    if (!steps.empty())
        dictionary_appendatoms(d, gensym(key), (long)steps.size(), steps.data());
    return (long)steps.size();
}

/* The controller's list messages: the only calls a step read from a
 * document or a recovery log may make. */
bool replayable(symbol *message)
{
    // The messages undo and canceltransaction are not here, so a step read from a file cannot
    // drive the undo machinery while it is being replayed. An edit message missing from this list
    // is recorded, but its steps are refused on reading.
    static const char *const names[] = {
        "moveboxes", "sizeboxes", "setboxrect", "setboxrects", "fixwidth", "alignboxes", "alignboxes_specific",
        "distribute", "setzorder", "bringtofront", "sendtoback", "bringforward", "sendbackward", "includebg",
        "excludebg", "applygrid", "newobjects", "removeobjects", "replace", "pastereplace", "entertext", "settext",
        "copy", "cut", "paste", "duplicate", "newlines", "removelines", "completeconnection", "alignlines", "route",
        "hide", "show", "ignoreclick", "respondtoclick", "addtopresentation", "removefrompresentation", "setattr",
        "setpatcherattr", "setglobalattr", "setparameterattr", "adddependency", "setdependency", "removedependency",
        "restoredependencies", "replacesnapshot", "addsnapshot", "deletesnapshot", "movesnapshot", "namesnapshot",
        "autosavesnapshot", "parameterbanks_newbank", "parameterbanks_deletebank", "parameterbanks_editbank",
        "boxgroup_create", "boxgroup_delete", "boxgroup_append", "boxgroup_remove", "mapping_state",
        "mapping_update", "mapping_delete", "mapping_create"};
    // gensym returns one symbol per text, so comparing pointers compares names.
    for (const char *name : names)
        if (message == gensym(name))
            return true;
    return false;
}

/* Arguments as recording makes them: numbers, symbols, and the monikers,
 * dictionaries, arrays and strings it copies. "setboxrects" holds an
 * attribute and then an id and four numbers a box. */
bool arguments_fit(symbol *message, long n, const atom *av)
{
    for (long i = 0; i < n; i++) {
        long type = atom_gettype(av + i);
        if (type == ATOM_LONG || type == ATOM_FLOAT || type == ATOM_SYM)
            continue;
        // An object has to be alive before its class is asked for; the three classes below are the
        // only ones let through.
        if (type != ATOM_OBJ || !object_valid(atom_getobj(av + i)))
            return false;
        symbol *cls = object_classname(atom_getobj(av + i));
        if (cls != VEK_SYM("dictionary") && cls != VEK_SYM("atomarray") && cls != VEK_SYM("string"))
            return false;
    }
    if (message != VEK_SYM("setboxrects"))
        return true;
    // One attribute and five atoms a box: 6 and 11 arguments fit, while 4 leave a remainder of 3
    // and are refused. The check also keeps the loop below from reading past the end.
    if (n < 1 || (n - 1) % 5 != 0 || atom_gettype(av) != ATOM_SYM)
        return false;
    for (long i = 1; i < n; i += 5) {
        if (atom_gettype(av + i) != ATOM_SYM)
            return false;
        for (long k = 1; k < 5; k++)
            if (atom_gettype(av + i + k) != ATOM_LONG && atom_gettype(av + i + k) != ATOM_FLOAT)
                return false;
    }
    return true;
}

/* A recorded call, or null (with an error) when it is not one the
 * controller's edits could have made. */
_invocation *invocation_fromdictionary(_jpatchercontroller *controller, _dictionary *d)
{
    symbol *message = nullptr;
    if (dictionary_getsym(d, VEK_SYM("message"), &message) != VEK_ERR_NONE || !message)
        return nullptr;
    long n = 0, cn = 0;
    atom *av = nullptr, *copy = nullptr;
    // The 1 asks for strings as symbols, since arguments_fit expects attribute names and ids as
    // ATOM_SYM.
    dictionary_getatoms_ext(d, VEK_SYM("arguments"), 1, &n, &av);
    // Checked before anything is cloned or made, so a refusal has nothing to release.
    if (!replayable(message) || !arguments_fit(message, n, av)) {
        error("undo step refused: \"%s\" is not an edit to replay", message->name);
        return nullptr;
    }
    // The atoms still belong to the dictionary, which its owner may free while the step lives on,
    // so the invocation is given copies.
    if (n > 0)
        cloneatoms(n, av, &cn, &copy);
    _invocation *inv = invocation_new(controller, message, cn, copy);
    // Only the array goes here, so invocation_new must not hold on to this pointer.
    sysmem_freeptr(copy);
    return inv;
}

/* False when a call of the list is refused: the step is then dropped whole. */
bool calls_fromdictionary(_jpatchercontroller *controller, _dictionary *d, const char *key, _linklist *out)
{
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, gensym(key), &n, &av);
    for (long i = 0; i < n; i++) {
        if (!atomisdictionary(av + i))
            return false;
        _invocation *inv = invocation_fromdictionary(controller, (_dictionary *)av[i].a_w.w_obj);
        if (!inv)
            return false;
        // Calls added before a later one is refused stay in the list;
        // undoable_command_fromdictionary then frees the step along with them.
        linklist_append(out, inv);
    }
    return true;
}

// Appends in the order read, which keeps the newest step at index 0. A refused step is left out
// and the others are still read.
void stack_fromdictionary(_undomanager *x, _dictionary *u, const char *key, _linklist *stack)
{
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(u, gensym(key), &n, &av);
    for (long i = 0; i < n; i++)
        if (atomisdictionary(av + i))
            if (_undoable_command *c = undoable_command_fromdictionary(x, (_dictionary *)av[i].a_w.w_obj))
                linklist_append(stack, c);
}

t_atom_long saved_serial(_undomanager *x) { return jpatcher_get_savedserial(x->controller->patcher); }

} // namespace

VEK_BEGIN_C

_dictionary *undoable_command_todictionary(_undoable_command *c)
{
    _dictionary *d = dictionary_new();
    dictionary_appendstring(d, VEK_SYM("name"), c->name);
    dictionary_appendlong(d, VEK_SYM("serialnumber"), c->serialnumber);
    append_calls(d, "do_invocations", c->do_invocations);
    append_calls(d, "undo_invocations", c->undo_invocations);
    return d;
}

_undoable_command *undoable_command_fromdictionary(_undomanager *x, _dictionary *s)
{
    const char *name = "";
    symbol *sym = nullptr;
    // The name may be held as a string, as undoable_command_todictionary writes it, or as a
    // symbol, so both are tried.
    if (dictionary_getstring(s, VEK_SYM("name"), &name) != VEK_ERR_NONE)
        name = dictionary_getsym(s, VEK_SYM("name"), &sym) == VEK_ERR_NONE && sym ? sym->name : "";
    _undoable_command *c = undoable_command_new(name);
    dictionary_getlong(s, VEK_SYM("serialnumber"), &c->serialnumber);
    // Both lists must be accepted: a step with only half its calls could be done but not undone,
    // or the reverse.
    if (!calls_fromdictionary(x->controller, s, "do_invocations", c->do_invocations) ||
        !calls_fromdictionary(x->controller, s, "undo_invocations", c->undo_invocations)) {
        object_free(c);
        return nullptr;
    }
    return c;
}

_undomanager *undomanager_new(_jpatchercontroller *controller)
{
    // The class has to be registered before it can be found by name on the next line.
    undomanager_initclass();
    _undomanager *x = (_undomanager *)object_alloc(class_findbyname(VEK_SYM("nobox"), VEK_SYM("undomanager")));
    if (!x)
        return nullptr;
    // Borrowed: undomanager_free leaves the controller alone, so it must live as long as the
    // manager does.
    x->controller = controller;
    x->undostack = linklist_new();
    x->redostack = linklist_new();
    linklist_readonly(x->undostack, 1);
    linklist_readonly(x->redostack, 1);
    x->logqelem = qelem_new(x, (method)logwrite_task);
    return x;
}

void undomanager_free(_undomanager *x)
{
    // Freed first, so that a write still waiting in the queue cannot run on stacks that are
    // already gone.
    if (x->logqelem)
        qelem_free(x->logqelem);
    x->logqelem = nullptr;
    if (x->undostack)
        object_free(x->undostack);
    if (x->redostack)
        object_free(x->redostack);
    x->undostack = x->redostack = nullptr;
    undomanager_journal_free(x);
}

// Takes over a step that has been done. It goes on top of the undo stack, and the redo steps are
// dropped because they no longer follow from the present state.
void undomanager_stack(_undomanager *x, _undoable_command *c)
{
    // Taken from the counter and not from the top step. With steps 1 to 3, 3 saved and one undone,
    // the next edit gets 4; a second 3 would make the changed patcher look saved.
    c->serialnumber = ++x->serialcounter;
    undomanager_journal(x, JOURNAL_PUSH, c);
    linklist_insertindex(x->undostack, c, 0);
    linklist_clear(x->redostack);
    undomanager_armlog(x);
}

// Hands the newest step to the caller without running its calls. The counter is not lowered, so
// the number is not given out again.
_undoable_command *undomanager_pop(_undomanager *x)
{
    _undoable_command *c = x ? take_top(x->undostack) : nullptr;
    if (c)
        undomanager_journal(x, JOURNAL_POP, c);
    return c;
}

void undomanager_armlog(_undomanager *x)
{
    // Setting the qelem again before it has run still gives one run, so a burst of changes ends in
    // one write on the next queue pass.
    if (x->logqelem && jpatchercontroller_recoveryallowed(x->controller))
        qelem_set(x->logqelem);
}

long undomanager_undo(_undomanager *x) { return x ? replay(x, x->undostack, x->redostack, UNDOABLE_UNDO) : -1; }
long undomanager_redo(_undomanager *x) { return x ? replay(x, x->redostack, x->undostack, UNDOABLE_DO) : -1; }

long undomanager_revertchanges(_undomanager *x)
{
    if (!x)
        return -1;
    // Stops at the saved serial or at an empty stack. The second test is needed when the saved
    // state lies ahead on the redo stack or was dropped, as undoing would then never reach it.
    while (linklist_getsize(x->undostack) > 0 &&
           jpatchercontroller_topserialnumber(x->controller) != saved_serial(x))
        undomanager_undo(x);
    undomanager_journal(x, JOURNAL_CLEARREDO, nullptr);
    linklist_clear(x->redostack);
    undomanager_armlog(x);
    return 0;
}

t_atom_long undomanager_getsize(_undomanager *x, long redo)
{
    return x ? linklist_getsize(redo ? x->redostack : x->undostack) : 0;
}

long undomanager_appendtodictionary(_undomanager *x, _dictionary *d, long all)
{
    if (!x || !d)
        return -1;
    // Minimum and maximum let one range serve both directions. With 2 saved and 4 current, (2, 4]
    // takes 4 and 3 from the undo stack; with 1 current, (1, 2] takes 2 from the redo stack.
    t_atom_long a = saved_serial(x), b = jpatchercontroller_topserialnumber(x->controller);
    t_atom_long low = std::min(a, b), high = std::max(a, b);
    _dictionary *u = dictionary_new();
    // The value is the base serial, the one that counts when the undo stack is empty, and not the
    // patcher's saved serial. undomanager_fromdictionary reads this key back into baseserial.
    dictionary_appendlong(u, VEK_SYM("savedserialnumber"), x->baseserial);
    long n = append_stack(u, "undostack", x->undostack, all != 0, low, high);
    n += append_stack(u, "redostack", x->redostack, all != 0, low, high);
    // Nothing to write: the range is empty or, with all set, both stacks are. d has not been
    // touched and the caller gets -1.
    if (!n) {
        object_free(u);
        return -1;
    }
    dictionary_appenddictionary(d, VEK_SYM("undo"), (object *)u);
    return 0;
}

long undomanager_fromdictionary(_undomanager *x, _dictionary *d)
{
    object *held = nullptr;
    // Without an "undo" dictionary the call returns before any change, so the stacks keep what
    // they held.
    if (!x || !d || dictionary_getdictionary(d, VEK_SYM("undo"), &held) != VEK_ERR_NONE || !held)
        return -1;
    _dictionary *u = (_dictionary *)held;
    t_atom_long saved = 0;
    dictionary_getlong(u, VEK_SYM("savedserialnumber"), &saved);
    x->baseserial = x->serialcounter = saved;
    linklist_clear(x->undostack);
    linklist_clear(x->redostack);
    stack_fromdictionary(x, u, "undostack", x->undostack);
    stack_fromdictionary(x, u, "redostack", x->redostack);
    // Both stacks were replaced as a whole, which is not a single change that could be added to
    // the journal, so the journal starts over.
    undomanager_journal_reset(x);
    return 0;
}

VEK_END_C
