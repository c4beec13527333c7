/* Change notification: "boxnotify", "linenotify" and "patchernotify" to
 * every view, with the bookkeeping the patcher does on the way (box, cord
 * and view lists, the scripting-name and box-id tables, cords following
 * moved boxes, bulk updates, the redraw task, the dirty indicator,
 * transactions, temporary marks and box listeners).
 *
 * Every notification is two atoms, the name and the subject, handed to the
 * main thread with defer; list and table changes happen only there. Views
 * are walked through a copy of the view list, so a view may unlink itself
 * while it is told. */
#include <cstring>
#include "kernel/appinterfaces.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"

#include <mutex>
#include <unordered_map>
#include <vector>

// Queues a change under its name, then on the main thread walks it through a fixed order of steps.
// For a box these are the name table, the views, then the cords and the unsaved-changes mark.
// note_edit decides which changes count as edits, and jpatcher_updatedirty carries a new mark up
// through the enclosing patchers. Bulk updates and temporary marks share p_tempbit: between
// jpatcher_beginbulkupdate and jpatcher_finishbulkupdate a moved box is only marked, and the
// finish updates the cords of the marked boxes. Pushes and pops of the bit must pair, since marks
// are read and written at the current bit alone.
_jpatcher *jpatcher_lastcompleted();

namespace {


// Null entries are dropped, so the result can be shorter than the list. The pointers are not
// checked again here: a caller that lets views close during its loop must test object_valid
// itself.
std::vector<void *> views_of(_jpatcher *x)
{
    std::vector<void *> v;
    long n = linklist_getsize(x->p_views);
    v.reserve(n);
    for (long i = 0; i < n; i++)
        if (void *view = linklist_getindex(x->p_views, i))
            v.push_back(view);
    return v;
}

/* The views are taken down before any is told (a view may close
 * meanwhile): on the stack when there are few, as there are at every one
 * of the thousand notices a drag step can send. */
void tell_views(_jpatcher *x, symbol *msg, long argc, atom *argv)
{
    constexpr long kFew = 8;
    // The size is read once and also bounds the stack loop below, so at most kFew entries are
    // written even if the list grows in between. With 8 views the stack array is used, with 9 the
    // vector.
    const long n = linklist_getsize(x->p_views);
    if (n > kFew) {
        for (void *view : views_of(x))
            if (object_valid(view))
                object_method_typed(view, msg, argc, argv, nullptr);
        return;
    }
    void *views[kFew];
    long count = 0;
    for (long i = 0; i < n; i++)
        if (void *view = linklist_getindex(x->p_views, i))
            views[count++] = view;
    // Validity is tested just before each call and not while copying, because telling one view may
    // free a later one.
    for (long i = 0; i < count; i++)
        if (object_valid(views[i]))
            object_method_typed(views[i], msg, argc, argv, nullptr);
}

// The shared front half of the notifications: body receives the name as its selector and again in
// argv[0], with the subject in argv[1]. The subject is not checked here, since it may die before
// body runs anyway; body has to do that.
void raise(_jpatcher *x, void *subject, symbol *name, void (*body)(_jpatcher *, symbol *, long, atom *))
{
    if (!patcher_is(x) || !name)
        return;
    atom av[2];
    atom_setsym(av, name);
    atom_setobj(av + 1, subject);
    patcher_defer(x, (method)body, name, 2, av);
}

/* Edits outside construction, loading and teardown make the patcher show
 * unsaved changes; edits the controller makes (in a transaction, or
 * replaying a step) leave it to the controller's serial numbers, so that
 * undoing back to the saved state reads clean. */
void note_edit(_jpatcher *x)
{
    if (x->p_construction || x->p_freeingcontents || x->p_freed)
        return;
    // p_dirty stays as it is here, because a controller edit may be an undo that brings the saved
    // state back.
    if (jpatchercontroller_isediting((_jpatchercontroller *)x->p_controller))
        return;
    if (eventcontext_insideclass(EVENTCONTEXT_LOADING) || g_jpatcher_loaddepth > 0)
        return;
    // Only the step from 0 to 1 is announced, so a drag that sends hundreds of patching_rect
    // notices updates the indicator once.
    if (!x->p_dirty) {
        x->p_dirty = 1;
        jpatcher_updatedirty(x);
    }
}

// These two adapt the deferred call's argument order. The set form receives the box as receiver;
// the unset form ignores its receiver, which is queued as null because the box may be gone by the
// time it runs.
void varname_set_deferred(_jbox *box, symbol *name, long, atom *) { jpatcher_varname_set(box, name); }
void varname_unset_deferred(void *, symbol *name, long, atom *) { jpatcher_varname_unset(nullptr, name); }

/* Updates the cords for which keep(cord) holds, found in one walk, each while
 * it is still listed (an update may change the list). */
template <class Keep, class Update> void update_lines_where(_jpatcher *x, Keep keep, Update update)
{
    const std::vector<_jpatchline *> found = jpatcher_lineswhere(x, keep);
    // The size before the first update serves as a cheap test: while it is unchanged the search
    // for each cord is skipped, and once it differs a cord is updated only if it is still found in
    // the list.
    const long n = linklist_getsize(x->p_lines);
    for (_jpatchline *l : found)
        if (linklist_getsize(x->p_lines) == n || linklist_objptr2index(x->p_lines, l) >= 0)
            update(l);
}

} // namespace

/* ---- deferral ---- */

void patcher_defer(void *receiver, method fn, symbol *sel, long argc, atom *argv)
{
    defer(receiver, fn, sel, argc, argv);
}

void patcher_defer_low(void *receiver, method fn, symbol *sel, long argc, atom *argv)
{
    defer_low(receiver, fn, sel, argc, argv);
}

VEK_BEGIN_C

/* ---- the three notifications ---- */

void jpatcher_boxnotify(_jpatcher *x, _jbox *box, symbol *name) { raise(x, box, name, jpatcher_doboxnotify); }
void jpatcher_linenotify(_jpatcher *x, _jpatchline *line, symbol *name) { raise(x, line, name, jpatcher_dolinenotify); }

// Has an extra step before the queue: a new title is passed to the owner of the patcher's tab.
void jpatcher_patchernotify(_jpatcher *x, symbol *name)
{
    if (!patcher_is(x) || !name)
        return;
    // This call is made directly, so the tab owner hears of the title before the notice to the
    // views is queued.
    if (name == VEK_SYM("title") && object_valid(x->p_tabowner))
        object_method(x->p_tabowner, VEK_SYM("updatename"), x);
    raise(x, x, name, jpatcher_dopatchernotify);
}

void jpatcher_doboxnotify(_jpatcher *x, symbol *name, long argc, atom *argv)
{
    if (argc < 2 || !argv || !patcher_is(x))
        return;
    _jbox *box = (_jbox *)atom_getobj(argv + 1);
    symbol *s_free = VEK_SYM("free");
    // Taken once, as the box may have been freed between the notice and this run. An invalid box
    // still has its notice passed to the views, but its fields are not read.
    bool isbox = object_valid(box);
    // Done without regard to isbox, so that a box already gone does not stay behind in the log.
    if (name == s_free && x->p_newobjlog)
        linklist_chuckobject(x->p_newobjlog, box);
    if (isbox && (name == s_free || name == VEK_SYM("varname_unset"))) {
        symbol *v = jbox_varname(box);
        void *holder = nullptr;
        // The name is released only if the table still gives it to this box. If box A and then box
        // B were stored under "foo", the entry belongs to B, and freeing A must leave it alone.
        if (v && v != VEK_SYM("") && hashtab_lookup(x->p_varnames, v, &holder) == VEK_ERR_NONE && holder == box) {
            // Observers are told before the entry goes, so they can still look the name up while
            // they handle the notice.
            object_notify(x, VEK_SYM("varname_unset"), v);
            hashtab_chuckkey(x->p_varnames, v);
            jpatcher_namehints_free(x);
            patcher_defer_low(nullptr, (method)varname_unset_deferred, v, 0, nullptr);
        }
    }
    if (isbox && name == VEK_SYM("varname_set")) {
        symbol *v = jbox_varname(box);
        if (v && v != VEK_SYM("")) {
            // The reference flag keeps the table from owning the box: removing or replacing an
            // entry must not free it.
            hashtab_storeflags(x->p_varnames, v, box, HASHTAB_FLAG_REFERENCE);
            bool global;
            // During construction a name set while loading raises JPATCHER_VARNAME_INLOAD, and as
            // long as that flag stands no name is passed on to jpatcher_varname_set. Without it,
            // and also outside construction, a nonzero p_loadbangserial decides.
            if (x->p_construction & JPATCHER_CONSTRUCTING) {
                if (x->p_construction < JPATCHER_VARNAME_INLOAD) {
                    if (eventcontext_insideclass(EVENTCONTEXT_LOADING))
                        x->p_construction |= JPATCHER_VARNAME_INLOAD;
                    x->p_construction |= JPATCHER_VARNAME_SEEN;
                }
                global = !(x->p_construction & JPATCHER_VARNAME_INLOAD) && x->p_loadbangserial != 0;
            } else
                global = x->p_loadbangserial != 0;
            // The table entry above is made in either case; only the wider announcement is
            // conditional, and it is queued at low priority with the box as receiver.
            if (global)
                patcher_defer_low(box, (method)varname_set_deferred, v, 0, nullptr);
        }
    }
    // The views come after the name table, so they see the new names, and before the cords of a
    // freed box are removed, so those cords still exist while the views react.
    tell_views(x, VEK_SYM("boxnotify"), argc, argv);
    if (!isbox)
        return;
    if (name == s_free) {
        jpatcher_freelinesofbox(x, box);
        note_edit(x);
    } else if (name == VEK_SYM("patching_rect")) {
        // In a bulk update the box is only marked. A cord between two moved boxes would otherwise
        // be updated twice, once for each end; jpatcher_finishbulkupdate does it once.
        if (x->p_bulkupdate)
            jpatcher_box_settemp(x, box, 1);
        else
            update_lines_where(x, [box](_jpatchline *l) { return l->l_box1 == box || l->l_box2 == box; },
                               [box](_jpatchline *l) { jpatchline_updateifconnected(l, box); });
        note_edit(x);
    } else if (name == VEK_SYM("newobject") || name == VEK_SYM("presentation_rect"))
        note_edit(x);
}

void jpatcher_dolinenotify(_jpatcher *x, symbol *name, long argc, atom *argv)
{
    if (argc < 2 || !argv || !patcher_is(x))
        return;
    tell_views(x, VEK_SYM("linenotify"), argc, argv);
    // Other cord notices end here, after the views have them: they do not count as edits.
    if (name != VEK_SYM("newobject") && name != VEK_SYM("free"))
        return;
    /* a cord still being dragged (one end loose) is no change of the document */
    _jpatchline *line = (_jpatchline *)atom_getobj(argv + 1);
    if (object_valid(line) && jpatchline_get_box1(line) && jpatchline_get_box2(line))
        note_edit(x);
}

// The name parameter is unused because the views read it from argv[0]. jpatcher_doredraw relies on
// this when it calls here with atoms of its own.
void jpatcher_dopatchernotify(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || !patcher_is(x))
        return;
    tell_views(x, VEK_SYM("patchernotify"), argc, argv);
}

// Wraps the notification for use as a class method, which has to return a pointer.
void *jpatcher_patchernotify_msg(_jpatcher *x, symbol *name)
{
    jpatcher_patchernotify(x, name);
    return nullptr;
}

void jpatcher_redraw(_jpatcher *x)
{
    if (patcher_is(x))
        patcher_defer(x, (method)jpatcher_doredraw, VEK_SYM("redraw"), 0, nullptr);
}

// Runs already deferred, so it builds the two atoms and calls jpatcher_dopatchernotify directly
// instead of queueing a second time.
void jpatcher_doredraw(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    atom av[2];
    atom_setsym(av, VEK_SYM("redraw"));
    atom_setobj(av + 1, x);
    jpatcher_dopatchernotify(x, av[0].a_w.w_sym, 2, av);
}

void jpatcher_dorefresh(_jpatcher *x) { jpatcher_patchernotify(x, VEK_SYM("refresh")); }

/* ---- the redraw task ---- */

void jpatcher_redrawpendingnow(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // The boxes are copied first because a redraw notice may free boxes or change the list; null
    // and dead entries are filtered out in the second loop.
    std::vector<_jbox *> boxes;
    long n = linklist_getsize(x->p_boxes);
    boxes.reserve(n);
    for (long i = 0; i < n; i++)
        boxes.push_back((_jbox *)linklist_getindex(x->p_boxes, i));
    for (_jbox *b : boxes)
        if (object_valid(b))
            jbox_boxnotifyredrawifspooled(b);
}

void jpatcher_redrawqfn(_jpatcher *x) { jpatcher_redrawpendingnow(x); }

void jpatcher_updatelines(_jpatcher *x)
{
    jpatcher_applytolines(x, [](_jpatchline *line, void *) { jpatchline_notifychanged(line); }, nullptr);
}

/* ---- lists ---- */

void jpatcher_linkview(_jpatcher *x, void *view)
{
    // A view already listed is refused. A duplicate would get each notice twice and would still be
    // listed after one unlink.
    if (!patcher_is(x) || !view || linklist_objptr2index(x->p_views, view) >= 0)
        return;
    linklist_append(x->p_views, view);
    // Sent after the append, while jpatcher_unlinkview sends its notice before the removal: in
    // both cases the view is in the list when observers hear of it.
    object_notify(x, VEK_SYM("linkview"), view);
}

void jpatcher_unlinkview(_jpatcher *x, void *view)
{
    // While the contents are being freed the list is left alone, so views that close during
    // teardown do not change it under the code that walks it.
    if (!patcher_is(x) || x->p_freeingcontents || !x->p_views || linklist_objptr2index(x->p_views, view) < 0)
        return;
    object_notify(x, VEK_SYM("unlinkview"), view);
    linklist_chuckobject(x->p_views, view);
}

void jpatcher_linkbox(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x) || !box)
        return;
    // Must come before the list changes, here and in jpatcher_unlinkbox.
    jpatcher_boxes_changing(x);
    // Boxes are put at the front, so index 0 is the newest. The list and the box-id table have to
    // change together, or lookups by id would miss the box.
    linklist_insertindex(x->p_boxes, box, 0);
    jpatcher_boxids_add(x, box);
}

void jpatcher_unlinkbox(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x) || x->p_freeingcontents || !box)
        return;
    jpatcher_boxes_changing(x);
    linklist_chuckobject(x->p_boxes, box);
    jpatcher_boxids_remove(x, box);
}

void jpatcher_linkline(_jpatcher *x, _jpatchline *line)
{
    if (patcher_is(x) && line) {
        // The line index mirrors p_lines; each link or unlink has to touch both.
        linklist_insertindex(x->p_lines, line, 0);
        jpatcher_lineindex_add(x, line);
    }
}

void jpatcher_unlinkline(_jpatcher *x, _jpatchline *line)
{
    if (!patcher_is(x) || x->p_freeingcontents || !line || !x->p_lines)
        return;
    linklist_chuckobject(x->p_lines, line);
    jpatcher_lineindex_remove(x, line);
}

void jpatcher_viewnotify(_jpatcher *x, void *, symbol *name)
{
    if (!patcher_is(x) || name != VEK_SYM("locked") || patcher_target_runtime())
        return;
    // The patcher counts as locked only if no view is unlocked. With two views, one locked and one
    // not, p_locked becomes 0. All views are read again each time, so it does not matter which one
    // sent the notice.
    char all = 1;
    for (void *view : views_of(x))
        if (!object_attr_getchar(view, VEK_SYM("locked")))
            all = 0;
    x->p_locked = all;
}

/* ---- dirty state ---- */

void jpatcher_dirty(_jpatcher *x) { object_attr_setchar(x, VEK_SYM("dirty"), 1); }
// These go through the attribute, so its setter runs; note_edit instead writes p_dirty itself and
// then calls jpatcher_updatedirty.
void jpatcher_clean(_jpatcher *x) { object_attr_setchar(x, VEK_SYM("dirty"), 0); }
t_vek_err jpatcher_set_dirty(_jpatcher *x, char c) { return x ? object_attr_setchar(x, VEK_SYM("dirty"), c) : (t_vek_err)VEK_ERR_GENERIC; }
char jpatcher_get_dirty(_jpatcher *x) { return x ? object_attr_getchar(x, VEK_SYM("dirty")) : 0; }

t_atom_long jpatcher_get_savedserial(_jpatcher *x) { return patcher_is(x) ? x->p_savedserial : 0; }
short jpatcher_get_savefolder(_jpatcher *x) { return patcher_is(x) ? x->p_savingpath : 0; }

void jpatcher_set_savedserial(_jpatcher *x, t_atom_long serial)
{
    if (patcher_is(x))
        x->p_savedserial = serial;
}

void jpatcher_updatedirty(_jpatcher *x)
{
    // Climbs from a subpatcher to the first patcher with a path of its own, since that is the one
    // whose file is out of date. A subpatcher two levels below such a patcher gives three notices.
    // The walk also ends at a null parent or one that is its own parent, and the depth limit stops
    // a longer cycle.
    for (int depth = 0; patcher_is(x) && depth < 1024; depth++) {
        jpatcher_patchernotify(x, VEK_SYM("dirty"));
        if (x->p_path)
            return;
        _jpatcher *up = jpatcher_get_parentpatcher(x);
        if (up == x)
            return;
        x = up;
    }
}

/* ---- bulk updates and transactions ---- */

void jpatcher_beginbulkupdate(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // The push comes first so that the clear wipes the new bit. jpatcher_box_poptemp leaves marks
    // in place, so an earlier use of the same bit may have left some behind.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    x->p_bulkupdate = 1;
}

void jpatcher_finishbulkupdate(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // Has to run before the pop: the tests read the current bit, which after the pop would be that
    // of the enclosing level.
    update_lines_where(
        x, [x](_jpatchline *l) { return jpatcher_box_checktemp(x, l->l_box1) || jpatcher_box_checktemp(x, l->l_box2); },
        [x](_jpatchline *l) { jpatchline_updateifboxmarked(l, x); });
    jpatcher_box_poptemp(x);
    x->p_bulkupdate = 0;
}

// With a client only that one is told, otherwise each view. The text in what becomes the message
// symbol.
static void notify_transaction(_jpatcher *x, void *client, const char *what)
{
    if (!patcher_is(x))
        return;
    /* a finished edit changes what the views' commands can do (undo, redo) */
    const bool ended = !strcmp(what, "endtransaction");
    auto tell = [&](void *view) {
        // The plain notice goes to each target; the two calls after it are made only if the target
        // has such a method.
        object_notify(view, gensym(what), x);
        /* the view's window frame slides its toolbars away as an edit begins */
        if (zgetfn((object *)view, VEK_SYM("frame_transaction")))
            object_method(view, VEK_SYM("frame_transaction"));
        if (ended && zgetfn((object *)view, VEK_SYM("commandupdate")))
            object_method(view, VEK_SYM("commandupdate"));
    };
    if (client) {
        tell(client);
        return;
    }
    for (void *view : views_of(x))
        tell(view);
}

void jpatcher_notifybegintransaction(_jpatcher *x, void *client) { notify_transaction(x, client, "begintransaction"); }
void jpatcher_notifyendtransaction(_jpatcher *x, void *client) { notify_transaction(x, client, "endtransaction"); }

/* ---- temporary marks ---- */

void jpatcher_box_pushtemp(_jpatcher *x)
{
    // Each nesting level gets its own bit: 0 becomes 1, then 2, then 4. Zero means that no level
    // is open.
    if (patcher_is(x))
        x->p_tempbit = x->p_tempbit ? x->p_tempbit * 2 : 1;
}

void jpatcher_box_poptemp(_jpatcher *x)
{
    // Halving undoes one push: 4, 2, 1, and then 0 by integer division.
    if (patcher_is(x))
        x->p_tempbit /= 2;
}

/* The marks of boxes that have any, by box: few boxes are marked at a time
 * (a drag's or an edit's set), so a box carries no field for them. A freed
 * box's marks go with it (jpatcher_box_droptemp). */
namespace {
// Guards both the pointer and the map, and is not recursive: nothing that takes it may be called
// while it is held.
std::mutex s_tempmutex;
// One map serves all patchers. The key is the box's address and the value holds one bit for each
// nesting level at which the box is marked.
std::unordered_map<const _jbox *, t_atom_ulong> *s_tempmarks; /* made on the first mark */
} // namespace

void jpatcher_box_cleartemp(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    bool marked;
    {
        // The lock is released again before the walk, since the callback takes it for each box and
        // would deadlock otherwise.
        std::lock_guard<std::mutex> lock(s_tempmutex);
        marked = s_tempmarks && !s_tempmarks->empty();
    }
    /* one locked walk of each list: this runs on every step of a drag */
    if (marked)
        linklist_funall(x->p_boxes, [](void *b, void *bit) {
            if (!b)
                return;
            std::lock_guard<std::mutex> lock(s_tempmutex);
            auto it = s_tempmarks->find((const _jbox *)b);
            // An entry goes once its last bit is cleared. With bit 2 current, a value of 3 becomes
            // 1 and stays, while a value of 2 becomes 0 and is erased.
            if (it != s_tempmarks->end() && !(it->second &= ~*(t_atom_ulong *)bit))
                s_tempmarks->erase(it);
        }, &x->p_tempbit);
    // Cords keep their own mark, so they are cleared even when the box map is empty.
    linklist_funall(x->p_lines, [](void *line, void *) { jpatchline_cleartemp((_jpatchline *)line); }, nullptr);
}

void jpatcher_box_settemp(_jpatcher *x, _jbox *box, long flag)
{
    if (!patcher_is(x) || !box)
        return;
    std::lock_guard<std::mutex> lock(s_tempmutex);
    if (flag) {
        if (!s_tempmarks)
            s_tempmarks = new std::unordered_map<const _jbox *, t_atom_ulong>();
        (*s_tempmarks)[box] |= (t_atom_ulong)x->p_tempbit;
    } else if (s_tempmarks) {
        auto it = s_tempmarks->find(box);
        if (it != s_tempmarks->end() && !(it->second &= ~(t_atom_ulong)x->p_tempbit))
            s_tempmarks->erase(it);
    }
}

long jpatcher_box_checktemp(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x) || !box)
        return 0;
    std::lock_guard<std::mutex> lock(s_tempmutex);
    if (!s_tempmarks)
        return 0;
    // Looks with find and not with the index operator, which would add an entry for each box asked
    // about. Only the current bit counts: a box marked at bit 1 reads as unmarked while bit 2 is
    // current.
    auto it = s_tempmarks->find(box);
    return it != s_tempmarks->end() && (it->second & (t_atom_ulong)x->p_tempbit) ? 1 : 0;
}

// Removes the marks of all levels at once. Without this a new box allocated at the same address
// would inherit them.
void jpatcher_box_droptemp(_jbox *box)
{
    std::lock_guard<std::mutex> lock(s_tempmutex);
    if (s_tempmarks)
        s_tempmarks->erase(box);
}

void jpatcher_box_marktemp(_jpatcher *x, long argc, atom *argv)
{
    if (!patcher_is(x))
        return;
    // With no level open the bit is 0, and setting it would mark nothing without any sign of it,
    // so the misuse is reported instead.
    if (x->p_tempbit == 0) {
        bug("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    for (long i = 0; i < argc; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, argv + i))
            jpatcher_box_settemp(x, b, 1);
}

/* ---- box listeners ---- */

long jpatcher_addboxlistener(_jpatcher *x, void *listener)
{
    if (!patcher_is(x) || !listener)
        return 0;
    // The list is made for the first listener and holds references only, so the listeners stay
    // owned by whoever added them.
    if (!x->p_boxlisteners) {
        x->p_boxlisteners = linklist_new();
        linklist_flags(x->p_boxlisteners, LINKLIST_FLAG_REFERENCE);
    }
    return (long)linklist_append(x->p_boxlisteners, listener);
}

void jpatcher_removeboxlistener(_jpatcher *x, void *listener)
{
    if (!patcher_is(x) || !x->p_boxlisteners)
        return;
    linklist_chuckobject(x->p_boxlisteners, listener);
    // The empty list is freed at once, which lets jpatcher_hasboxlisteners answer from the pointer
    // alone.
    if (linklist_getsize(x->p_boxlisteners) == 0) {
        linklist_chuck(x->p_boxlisteners);
        x->p_boxlisteners = nullptr;
    }
}

long jpatcher_hasboxlisteners(_jpatcher *x) { return patcher_is(x) && x->p_boxlisteners ? 1 : 0; }

void jpatcher_boxlisteners_send(_jpatcher *x, symbol *message, _jbox *box, void *view, _pt *point, long modifiers)
{
    if (!patcher_is(x) || !x->p_boxlisteners)
        return;
    /* a copy, walked against the live list: removing a listener may free the list */
    const t_atom_long n = linklist_getsize(x->p_boxlisteners);
    std::vector<void *> listeners;
    listeners.reserve((size_t)n);
    for (t_atom_long i = 0; i < n; i++)
        listeners.push_back(linklist_getindex(x->p_boxlisteners, (long)i));
    for (void *l : listeners) {
        // The list pointer is tested first because the previous listener may have removed the last
        // entry and with it the list. Listeners added during the send are not in the copy and wait
        // for the next message.
        if (!x->p_boxlisteners || linklist_objptr2index(x->p_boxlisteners, l) < 0 || !object_valid(l))
            continue;
        object_method(l, message, box, view, point, (void *)(t_ptr_int)modifiers);
    }
}

/* ---- the patcher's own "notify" ---- */

void *jpatcher_notify(_jpatcher *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!patcher_is(x))
        return nullptr;
    // Messages the patcher sends about itself are all handled in this branch, so the cases below
    // deal with other senders only.
    if (sender == x) {
        if (msg == VEK_SYM("willfree")) /* before the listeners hear "free" */
            jpatcher_freebang(x);
        else if (msg == VEK_SYM("patcherattrchange")) {
            // This attribute changes how the background is drawn, so the views get an extra
            // bgcolor notice before the general redraw.
            if ((symbol *)data == VEK_SYM("enabletransparentbgwithtitlebar"))
                jpatcher_patchernotify(x, VEK_SYM("bgcolor"));
            jpatcher_redraw(x);
        } else if (msg == VEK_SYM("attr_modified") && data && attr_getname(data) == VEK_SYM("title")) {
            if (void *view = linklist_getindex(x->p_views, 0))
                object_method(view, VEK_SYM("commandupdate"));
        }
        return nullptr;
    }
    if (msg == VEK_SYM("defaultvaluechanged") || msg == VEK_SYM("defaultupdatetransaction")) {
        interface_defaults_patcher_notify(x, msg, sender, data);
        return nullptr;
    }
    if (msg == VEK_SYM("free")) {
        if (sender && sender == x->p_project) {
            // Detach while the field still holds the project; clearing it first would lose the
            // pointer that is needed here.
            object_detach_byptr(x, x->p_project);
            x->p_project = nullptr;
        } else if (sender && zgetfn(sender, VEK_SYM("isplugdevice")))
            object_obex_chuck(x, VEK_SYM("##plugdevice##"));
        return nullptr;
    }
    // The drag flag matters only with two or more views. With a single view startdrag and enddrag
    // change nothing.
    if (sender && linklist_objptr2index(x->p_views, sender) >= 0 && linklist_getsize(x->p_views) >= 2) {
        if (msg == VEK_SYM("startdrag"))
            x->p_viewdrag = 1;
        else if (msg == VEK_SYM("enddrag"))
            x->p_viewdrag = 0;
    }
    return nullptr;
}

static void preview_walk(_jpatcher *x, long value, int depth)
{
    long n = linklist_getsize(x->p_boxes);
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        void *o = b ? jbox_getobject(b) : nullptr;
        if (!o)
            continue;
        if (method m = zgetfn(o, VEK_SYM("notifypreview")))
            ((void *(*)(void *, long))m)(o, value);
        // object_subpatcher moves index on by reference, so one object may yield several
        // subpatchers until it answers null. Beyond depth 64 the walk goes no deeper, which ends
        // it if patchers contain each other.
        long index = 0;
        for (void *sub; depth < 64 && (sub = object_subpatcher(o, &index, nullptr));)
            if (patcher_is(sub) && sub != x)
                preview_walk((_jpatcher *)sub, value, depth + 1);
    }
}

void jpatcher_notifypreview(_jpatcher *x, long value)
{
    // Only a patcher without a parent starts the walk. Nested ones are reached from it, so a call
    // on a subpatcher does nothing and no object is told once per level.
    if (patcher_is(x) && !jpatcher_get_parentpatcher(x))
        preview_walk(x, value, 0);
}

long jpatcher_getvisibleviewcount(_jpatcher *x)
{
    long n = 0;
    if (patcher_is(x))
        for (void *view : views_of(x))
            if (object_attr_getchar(view, VEK_SYM("visible")))
                n++;
    return n;
}

VEK_END_C


void jpatcher_notify_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_dirty, "dirty", 0);
    class_addmethod(c, (method)jpatcher_clean, "clean", 0);
    // This entry and the two below take plain C arguments (pointers, symbols, a long) and not
    // atoms, unlike dirty and clean above.
    class_addmethod(c, (method)jpatcher_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_patchernotify_msg, "patchernotify", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_notifypreview, "notifypreview", ATOM_CANT, 0);
}
