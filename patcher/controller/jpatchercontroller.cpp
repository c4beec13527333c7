/* The controller of one patcher: transactions, the undo and redo frame,
 * the recording of calls and the names of steps.
 *
 * A transaction is open exactly while depth is above 0; only the
 * outermost begin makes (or takes back) the command and only the
 * outermost end or cancel disposes of it, so nested edits add to one step
 * and the views get one "begintransaction" and one "endtransaction" per
 * step. While the undo manager replays, edits record nothing. */
#include "patcher/controller/boxgroupedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/controller/mappingedits.h"
#include "patcher/controller/bankedits.h"
#include "patcher/controller/snapshotedits.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jpatcher_files.h"
#include "kernel/files/loader.h"

#include <cstdio>
#include <cstring>

namespace {

vekclass *s_controller;

/* English texts of the "transactions" keys, used while no localisation
 * table gives them. */
const struct {
    // Steps coalesce by text and not by key, so keys that share a text, such as "setboxrect" and
    // "movebox", can merge into one step. Changing a text here can therefore change which edits
    // merge.
    const char *key, *text;
} kTransactionNames[] = {
    {"connect", "Connect"},
    {"insertline", "New Patch Cord"},
    {"insertlines", "New Patch Cords"},
    {"removeline", "Delete Patch Cord"},
    {"removelines", "Delete Patch Cords"},
    {"insertobject", "New Object"},
    {"insertobjects", "New Objects"},
    {"removeobject", "Delete Object"},
    {"removeobjects", "Delete Objects"},
    {"movelines", "Move Patch Cords"},
    {"removesegment", "Remove Segment"},
    {"setboxrect", "Move Box"},
    {"movebox", "Move Box"},
    {"moveboxes", "Move Boxes"},
    {"sizebox", "Resize Box"},
    {"sizeboxes", "Resize Boxes"},
    {"movesegment", "Move Segment"},
    {"dupconnection", "Duplicate Patch Cord"},
    {"changefont", "Change Font"},
    {"setglobalattr", "Change Attribute"},
    {"pastefromdictionary", "Paste"},
    {"pastefrombinbuf", "Paste"},
    {"newfromclipboard", "New From Clipboard"},
    {"addtopresentation", "Add to Presentation"},
    {"removefrompresentation", "Remove from Presentation"},
    {"saveboxrects", "Save Box Rectangles"},
    {"applygrid", "Snap to Grid"},
    {"typing", "Typing"},
    {"applyprototype", "Apply Prototype"},
    {"patcherattrchange", "Change Patcher Attribute"},
    {"delete", "Delete"},
    {"extract", "Extract"},
    {"parameterattrchange", "Change Parameter Attribute"},
    {"snapshot", "Snapshot"},
    {"deletesnapshot", "Delete Snapshot"},
};

/* Labels of the menu commands that name steps. */
const struct {
    // Menu and item labels are kept apart because
    // jpatchercontroller_begintransaction_submenu_command joins them: "distributemenu" with
    // "distribute_vertically" names the step "Distribute Vertically".
    const char *command, *label;
} kCommandLabels[] = {
    {"lineup", "Align"},
    {"route", "Auto-Route Patch Cords"},
    {"lineupconnections", "Line Up Connections"},
    {"fixwidth", "Fix Width"},
    {"alignmenu", "Align"},
    {"align_left", "Left Edges"},
    {"align_center", "Horizontal Centers"},
    {"align_right", "Right Edges"},
    {"align_top", "Top Edges"},
    {"align_middle", "Vertical Centers"},
    {"align_bottom", "Bottom Edges"},
    {"distributemenu", "Distribute"},
    {"distribute_horizontally", "Horizontally"},
    {"distribute_vertically", "Vertically"},
    {"bfront", "Bring to Front"},
    {"back", "Send to Back"},
    {"forward", "Bring Forward"},
    {"backward", "Send Backward"},
    {"includebg", "Include in Background"},
    {"excludebg", "Remove from Background"},
    {"setdefaults", "Restore Defaults"},
    {"cut", "Cut"},
    {"paste", "Paste"},
    {"pastereplace", "Paste Replace"},
    {"dup", "Duplicate"},
    {"hide", "Hide on Lock"},
    {"show", "Show on Lock"},
    {"ignoreclick", "Ignore Click"},
    {"respondtoclick", "Respond to Click"},
};

// Lets the getters below take a null controller.
_undomanager *um(_jpatchercontroller *x) { return x ? x->undomanager : nullptr; }

// Callers take a null result to mean an empty stack.
_undoable_command *top(_linklist *stack) { return (_undoable_command *)linklist_getindex(stack, 0); }

// True when the step about to begin should go on with the newest undo step: a caller asked for it,
// the names are equal, and less than 200 ms have passed since a step was last stacked. After an
// end at 1000 ms, a begin at 1199 joins it and one at 1200 does not.
bool coalesces(_jpatchercontroller *x, const char *name)
{
    _undoable_command *last = top(x->undomanager->undostack);
    return x->coalescenext && last && name && !std::strcmp(last->name, name) &&
           systimer_gettime() < x->lastendtime + 200.0;
}

// Takes the count and the pointer by reference, so the controller's own fields are cleared and
// can't be freed twice.
void free_saved(t_atom_long &count, atom *&atoms)
{
    sysmem_freeptr(atoms);
    atoms = nullptr;
    count = 0;
}

/* A recorded argument: a box, the object of a box or a cord becomes its
 * moniker; any other object a clone the invocation owns. */
atom recorded_atom(_jpatchercontroller *x, const atom &a)
{
    // Numbers, symbols and objects that object_valid rejects are recorded as they are.
    if (a.a_type != ATOM_OBJ || !object_valid(a.a_w.w_obj))
        return a;
    atom out = a;
    void *o = a.a_w.w_obj;
    _dictionary *m = nullptr;
    // These three classes are plain data and not things in a patcher, so no moniker is looked up
    // for them and they are cloned.
    symbol *cls = object_classname(o);
    if (cls != VEK_SYM("dictionary") && cls != VEK_SYM("atomarray") && cls != VEK_SYM("string"))
        m = jpatcher_monikerforobject(x->patcher, o);
    // Either way the atom holds a new object, and the caller keeps its own. A moniker names a box
    // instead of pointing at it, so the recorded call does not depend on that one object staying
    // alive until the undo.
    out.a_w.w_obj = m ? (object *)m : (object *)object_clone(o);
    return out;
}

} // namespace

VEK_BEGIN_C

/* ---- life cycle ---- */

_jpatchercontroller *jpatchercontroller_new(_jpatcher *patcher)
{
    jpatchercontroller_initclass();
    _jpatchercontroller *x = (_jpatchercontroller *)object_alloc(s_controller);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    // The undo manager is given its controller here and is freed by jpatchercontroller_free, so
    // neither outlives the other by design of this pair.
    x->undomanager = undomanager_new(x);
    x->prototypename = VEK_SYM("");
    return x;
}

// A transaction still open is thrown away without running its undo calls, so the edits made in it
// stay in the patcher.
void jpatchercontroller_free(_jpatchercontroller *x)
{
    if (x->transaction)
        object_free(x->transaction);
    if (x->textstate)
        object_free(x->textstate);
    if (x->textboxstate)
        object_free(x->textboxstate);
    x->transaction = x->textstate = x->textboxstate = nullptr;
    if (x->undomanager)
        object_free(x->undomanager);
    x->undomanager = nullptr;
    free_saved(x->savedboxcount, x->savedboxes);
    free_saved(x->savedlinecount, x->savedlines);
    if (x->pendingloadbang)
        object_free(x->pendingloadbang);
    x->pendingloadbang = nullptr;
    jpatchercontroller_deletelogfile(x);
}

// Handles the freeing of an object that waits for its loadbang. Its atom is set to null in place,
// so that jpatchercontroller_endloadbangs passes over it; the list keeps its length.
void jpatchercontroller_notify(_jpatchercontroller *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != VEK_SYM("free") || !x->pendingloadbang)
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(x->pendingloadbang, &n, &av);
    for (long i = 0; i < n; i++)
        if (av[i].a_type == ATOM_OBJ && av[i].a_w.w_obj == sender)
            av[i].a_w.w_obj = nullptr;
}

// Returns the earlier setting, so a caller can put it back afterwards and such calls can nest.
long jpatchercontroller_disableoffset(_jpatchercontroller *x, long on)
{
    long previous = (long)x->offsetdisabled;
    x->offsetdisabled = on;
    return previous;
}

/* ---- transactions ---- */

void jpatchercontroller_notifyviews(_jpatchercontroller *x, symbol *what)
{
    if (!x->patcher)
        return;
    // Any symbol other than "begintransaction" is reported as the end.
    if (what == VEK_SYM("begintransaction"))
        jpatcher_notifybegintransaction(x->patcher, x->view);
    else
        jpatcher_notifyendtransaction(x->patcher, x->view);
}

// Undoes one loadbang_suspend, so it has to run exactly once for each outermost begin and each
// replay frame. It then sends the loadbangs that were held back.
void jpatchercontroller_endloadbangs(_jpatchercontroller *x)
{
    loadbang_resume();
    _atomarray *pending = x->pendingloadbang;
    // The list is detached before any loadbang is sent, so a loadbang that opens a transaction of
    // its own starts with a fresh list.
    x->pendingloadbang = nullptr;
    if (!pending)
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(pending, &n, &av);
    // jpatchercontroller_notify no longer sees the detached list, so object_valid is what guards
    // against an object freed by an earlier loadbang in this loop. Objects without a "loadbang"
    // method are skipped.
    for (long i = 0; i < n; i++)
        if (av[i].a_type == ATOM_OBJ && object_valid(av[i].a_w.w_obj) && zgetfn(av[i].a_w.w_obj, VEK_SYM("loadbang")))
            object_method(av[i].a_w.w_obj, VEK_SYM("loadbang"));
    atomarray_flags(pending, 0);
    object_free(pending);
}

// Opens a step, or goes one level deeper into the open one. A nested begin ignores its name, so
// the outermost caller names the step. Each successful begin needs one end or cancel.
long jpatchercontroller_begintransaction(_jpatchercontroller *x, const char *name)
{
    if (!x)
        return -1;
    if (x->transaction) {
        x->depth++;
        return 0;
    }
    // The popped step becomes the open transaction again with its calls still in it. New do calls
    // follow the old ones and new undo calls go before them, so one undo takes back both edits.
    if (coalesces(x, name))
        x->transaction = undomanager_pop(x->undomanager);
    // The request holds for one outermost begin, whether or not it led to a merge. Nested begins
    // return earlier and don't use it up.
    x->coalescenext = 0;
    if (!x->transaction)
        x->transaction = undoable_command_new(name);
    x->depth = 1;
    // From here until jpatchercontroller_endloadbangs, loadbangs wait, so new objects get theirs
    // only when the whole edit is in place.
    loadbang_suspend();
    jpatchercontroller_notifyviews(x, VEK_SYM("begintransaction"));
    return 0;
}

// Closes one level. Begin, begin, end, end takes depth through 1, 2, 1, 0, and only the last end
// goes on to stack the step. Without an open transaction it returns -1 and changes nothing.
long jpatchercontroller_endtransaction(_jpatchercontroller *x)
{
    if (!x || x->depth <= 0 || !x->transaction)
        return -1;
    if (--x->depth > 0)
        return 0;
    _undoable_command *c = x->transaction;
    // Cleared before the step is stacked and the views are told, so whatever those calls set off
    // finds no open transaction and can't add to a finished step.
    x->transaction = nullptr;
    // Only do calls count: a step without them is freed, leaves no undo entry and does not move
    // lastendtime.
    if (linklist_getsize(c->do_invocations) > 0) {
        undoable_command_finish(c);
        undomanager_stack(x->undomanager, c);
        x->lastendtime = systimer_gettime();
        jpatcher_updatedirty(x->patcher);
    } else {
        object_free(c);
    }
    jpatchercontroller_notifyviews(x, VEK_SYM("endtransaction"));
    // Loadbangs come last, after the views have seen the end, so edits they cause fall outside
    // this step.
    jpatchercontroller_endloadbangs(x);
    return 0;
}

// A nested cancel only lowers depth: its revert flag is ignored and its calls stay in the step.
// Only the cancel that brings depth to 0 discards the step.
long jpatchercontroller_canceltransaction(_jpatchercontroller *x, char revert)
{
    if (!x || x->depth <= 0 || !x->transaction)
        return -1;
    if (--x->depth > 0)
        return 0;
    _undoable_command *c = x->transaction;
    if (revert) {
        // While undoing is raised, jpatchercontroller_isreplaying is true and the wrapper
        // functions leave depth alone, so the undo calls don't open or close levels of the
        // transaction being cancelled. It is counted up and down, not set, so an outer replay
        // stays marked.
        x->undomanager->undoing++;
        undoable_command_run(c, UNDOABLE_UNDO);
        x->undomanager->undoing--;
    }
    x->transaction = nullptr;
    object_free(c);
    jpatchercontroller_notifyviews(x, VEK_SYM("endtransaction"));
    jpatchercontroller_endloadbangs(x);
    return 0;
}

// Tries the localisation table, then the English table, then falls back to the key itself:
// "movebox" gives "Move Box", and a key in neither table is shown as written. The text is
// borrowed; undoable_command_new makes its own copy.
const char *jpatchercontroller_localizedname(symbol *key)
{
    if (!key)
        return "";
    const char *text = nullptr;
    if (localize_lookupstring(VEK_SYM("transactions"), key, &text) == 0 && text)
        return text;
    for (const auto &n : kTransactionNames)
        if (!std::strcmp(n.key, key->name))
            return n.text;
    return key->name;
}

// An unknown or null command gives "", unlike jpatchercontroller_localizedname, which falls back
// to the key.
const char *jpatchercontroller_commandlabel(symbol *command)
{
    if (command)
        for (const auto &c : kCommandLabels)
            if (!std::strcmp(c.command, command->name))
                return c.label;
    return "";
}

long jpatchercontroller_begintransaction_localized(_jpatchercontroller *x, symbol *key)
{
    return jpatchercontroller_begintransaction(x, jpatchercontroller_localizedname(key));
}

long jpatchercontroller_begintransaction_command(_jpatchercontroller *x, symbol *command)
{
    return jpatchercontroller_begintransaction(x, jpatchercontroller_commandlabel(command));
}

long jpatchercontroller_begintransaction_submenu_command(_jpatchercontroller *x, symbol *menu, symbol *item)
{
    const char *a = jpatchercontroller_commandlabel(menu), *b = jpatchercontroller_commandlabel(item);
    char text[2048];
    // The space is added only when both labels are there, so an unknown menu leaves just the
    // item's label. Longer text is cut to fit the buffer, and the step copies it, so a local
    // buffer is enough.
    std::snprintf(text, sizeof text, "%s%s%s", a, *a && *b ? " " : "", b);
    return jpatchercontroller_begintransaction(x, text);
}

// Renames the open step at any depth. The new name is also the one a later begin is compared with
// for coalescing.
long jpatchercontroller_renametransaction_localized(_jpatchercontroller *x, symbol *key)
{
    if (!x || !x->transaction)
        return -1;
    const char *text = jpatchercontroller_localizedname(key);
    size_t n = std::strlen(text);
    sysmem_freeptr(x->transaction->name);
    x->transaction->name = (char *)sysmem_newptr((long)n + 1);
    std::memcpy(x->transaction->name, text, n + 1);
    return 0;
}

// Only a request: the next outermost begin still checks the name and the time.
long jpatchercontroller_coalesce_next_transaction(_jpatchercontroller *x)
{
    if (x)
        x->coalescenext = 1;
    return 0;
}

long jpatchercontroller_insidetransaction(_jpatchercontroller *x) { return x && x->transaction ? 1 : 0; }

// Also true while a cancelled transaction is being reverted, as that raises undoing too.
long jpatchercontroller_isreplaying(_jpatchercontroller *x)
{
    return x && x->undomanager && (x->undomanager->undoing || x->undomanager->redoing) ? 1 : 0;
}

// Wider than jpatchercontroller_isreplaying: an open transaction and the loading of a recovery log
// count as well.
long jpatchercontroller_isediting(_jpatchercontroller *x)
{
    return x && (x->transaction || jpatchercontroller_isreplaying(x) || x->undomanager->loadinglog) ? 1 : 0;
}

// With jpatchercontroller_wrapper_end, the frame around a single edit. Both do nothing during a
// replay, so depth stays balanced as long as a replay does not start or stop between the two.
long jpatchercontroller_wrapper_begin(_jpatchercontroller *x, symbol *key)
{
    return jpatchercontroller_isreplaying(x) ? 0 : jpatchercontroller_begintransaction_localized(x, key);
}

long jpatchercontroller_wrapper_end(_jpatchercontroller *x, long cancel)
{
    if (jpatchercontroller_isreplaying(x))
        return 0;
    // The 0 means no revert: a cancelled edit drops its recorded calls but does not run the undo
    // ones.
    return cancel ? jpatchercontroller_canceltransaction(x, 0) : jpatchercontroller_endtransaction(x);
}

long jpatchercontroller_setpatcherview(_jpatchercontroller *x, void *view)
{
    // With a null view, replay_frame skips the clearing of the selection.
    if (x)
        x->view = view;
    return 0;
}

_jpatcher *jpatchercontroller_getpatcher(_jpatchercontroller *x) { return x ? x->patcher : nullptr; }
void *jpatchercontroller_getview(_jpatchercontroller *x) { return x ? x->view : nullptr; }
_undoable_command *jpatchercontroller_gettransaction(_jpatchercontroller *x) { return x ? x->transaction : nullptr; }
_undomanager *jpatchercontroller_getundomanager(_jpatchercontroller *x) { return um(x); }

// Without a match function nothing is merged, so each call is added to the step even when it
// repeats an earlier one.
long jpatchercontroller_record(_jpatchercontroller *x, long which, symbol *message, long argc, const atom *argv)
{
    return jpatchercontroller_recordmatched(x, which, 0, message, argc, argv, nullptr, nullptr);
}

// Records one call in the open step, for undo or redo as which says. The caller's arguments are
// left as they are, since recorded_atom makes the record its own monikers and clones. Without an
// open transaction it returns -1 and records nothing.
long jpatchercontroller_recordmatched(_jpatchercontroller *x, long which, long flags, symbol *message, long argc,
                                      const atom *argv, invocation_match_fn match, invocation_hash_fn hash)
{
    if (!x || !x->transaction)
        return -1;
    atom *av = argc > 0 ? (atom *)sysmem_newptr((long)sizeof(atom) * argc) : nullptr;
    for (long i = 0; i < argc; i++)
        av[i] = recorded_atom(x, argv[i]);
    _invocation *inv = invocation_new(x, message, argc, av);
    // invocation_new copied the atoms, so only the temporary array goes; the objects in it now
    // belong to the invocation.
    sysmem_freeptr(av);
    return undoable_command_add_invocation(x->transaction, which, flags, inv, match, hash);
}

/* ---- undo and redo ---- */

long jpatchercontroller_canundo(_jpatchercontroller *x) { return um(x) && linklist_getsize(um(x)->undostack) ? 1 : 0; }
long jpatchercontroller_canredo(_jpatchercontroller *x) { return um(x) && linklist_getsize(um(x)->redostack) ? 1 : 0; }

// The text belongs to the step, so it must not be freed or kept beyond the next change of the
// stacks. With nothing to undo it is "".
const char *jpatchercontroller_topundoname(_jpatchercontroller *x)
{
    _undoable_command *c = um(x) ? top(um(x)->undostack) : nullptr;
    return c ? c->name : "";
}

const char *jpatchercontroller_topredoname(_jpatchercontroller *x)
{
    _undoable_command *c = um(x) ? top(um(x)->redostack) : nullptr;
    return c ? c->name : "";
}

symbol *jpatchercontroller_topundocategory(_jpatchercontroller *x)
{
    _undoable_command *c = um(x) ? top(um(x)->undostack) : nullptr;
    return c ? c->category : VEK_SYM("");
}

symbol *jpatchercontroller_topredocategory(_jpatchercontroller *x)
{
    _undoable_command *c = um(x) ? top(um(x)->redostack) : nullptr;
    return c ? c->category : VEK_SYM("");
}

// With the undo stack empty it gives the manager's baseserial, so there is a number to compare
// even when no step is left.
t_atom_long jpatchercontroller_topserialnumber(_jpatchercontroller *x)
{
    if (!um(x))
        return 0;
    _undoable_command *c = top(um(x)->undostack);
    return c ? c->serialnumber : um(x)->baseserial;
}

/* The frame of undo, redo and revert: the views see one transaction, the
 * view's selection is emptied for the replayed edits to select what they
 * change, and the dirty state is updated after. */
static void replay_frame(_jpatchercontroller *x, long (*step)(_undomanager *))
{
    if (!x)
        return;
    // Paired with the jpatchercontroller_endloadbangs below. The frame does not go through
    // jpatchercontroller_begintransaction, which would open a new step for the replay.
    loadbang_suspend();
    jpatchercontroller_notifyviews(x, VEK_SYM("begintransaction"));
    if (x->view) {
        // A count of 0 empties the selection. It has to happen before the step runs, or the boxes
        // and cords the replay selects would be lost again.
        object_attr_setvalueof(x->view, VEK_SYM("selectedboxes"), 0, nullptr);
        object_attr_setvalueof(x->view, VEK_SYM("selectedlines"), 0, nullptr);
    }
    // The result is not looked at: the frame is closed in the same way when there was nothing to
    // replay.
    step(x->undomanager);
    jpatchercontroller_notifyviews(x, VEK_SYM("endtransaction"));
    jpatchercontroller_endloadbangs(x);
    // Comes last, so the dirty state also takes in what the loadbangs changed.
    jpatcher_updatedirty(x->patcher);
}

void jpatchercontroller_undo(_jpatchercontroller *x) { replay_frame(x, undomanager_undo); }
void jpatchercontroller_redo(_jpatchercontroller *x) { replay_frame(x, undomanager_redo); }

long jpatchercontroller_revertchanges(_jpatchercontroller *x)
{
    replay_frame(x, undomanager_revertchanges);
    return 0;
}

long jpatchercontroller_restoreundofromdictionary(_jpatchercontroller *x, _dictionary *d)
{
    return x ? undomanager_fromdictionary(x->undomanager, d) : -1;
}

/* ---- the class ---- */

void jpatchercontroller_initclass(void)
{
    if (s_controller)
        return;
    undomanager_initclass();
    s_controller = class_new("jpatchercontroller", (method)jpatchercontroller_new, (method)jpatchercontroller_free,
                             sizeof(_jpatchercontroller), nullptr, ATOM_CANT, 0);
    class_obexoffset_set(s_controller, (long)offsetof(object, o_obex));
    const struct {
        const char *name;
        // These are registered with ATOM_CANT, so they take C arguments directly with no check of
        // atom types, and each function's parameters must fit what its callers pass.
        method fn;
    } directs[] = {
        {"notify", (method)jpatchercontroller_notify},
        {"begintransaction", (method)jpatchercontroller_begintransaction},
        {"endtransaction", (method)jpatchercontroller_endtransaction},
        {"canceltransaction", (method)jpatchercontroller_canceltransaction},
        {"canundo", (method)jpatchercontroller_canundo},
        {"canredo", (method)jpatchercontroller_canredo},
        {"topundoname", (method)jpatchercontroller_topundoname},
        {"topredoname", (method)jpatchercontroller_topredoname},
        {"topserialnumber", (method)jpatchercontroller_topserialnumber},
        {"topundocategory", (method)jpatchercontroller_topundocategory},
        {"topredocategory", (method)jpatchercontroller_topredocategory},
        {"undo", (method)jpatchercontroller_undo},
        {"redo", (method)jpatchercontroller_redo},
        {"restoreundofromdictionary", (method)jpatchercontroller_restoreundofromdictionary},
        {"connectobjects", (method)jpatchercontroller_connectobjects},
        {"isediting", (method)jpatchercontroller_isediting},
    };
    for (const auto &d : directs)
        class_addmethod(s_controller, d.fn, d.name, ATOM_CANT, 0);
    class_addmethod(s_controller, (method)jpatchercontroller_disableoffset, "disableoffset", ATOM_LONG, 0);
    // Each group of edits adds its own methods to the class, all before class_register. Recorded
    // calls are replayed by message name, so a method renamed there no longer answers to calls
    // recorded under the old name.
    jpatchercontroller_addeditmethods(s_controller);
    jpatchercontroller_addplacementmethods(s_controller);
    jpatchercontroller_addboxmethods(s_controller);
    jpatchercontroller_addclipboardmethods(s_controller);
    jpatchercontroller_addattributemethods(s_controller);
    jpatchercontroller_addsnapshotmethods(s_controller);
    jpatchercontroller_addmappingmethods(s_controller);
    jpatchercontroller_addboxgroupmethods(s_controller);
    jpatchercontroller_addbankmethods(s_controller);
    class_register(VEK_SYM("nobox"), s_controller);
}

VEK_END_C
