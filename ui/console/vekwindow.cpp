/* The console model: posting, the drain that joins partial posts, the badge
 * pass, the overflow notice, the store with its index tables, and the
 * "vekwindow" class.
 *
 * Invariants: a row is in the store at most once and the store owns it;
 * the open row, when in the store, is the last row added while it was
 * open; the class and object counts count the stored rows of each class
 * and referent (clearing leaves them, so the search menus keep offering
 * what was there). */
#include "ui/console/vekwindow.h"

#include "ui/console/reveal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

vekwindow *s_vekwindow_instance;
long s_vekwindow_queuesize = VEKWINDOW_MINQUEUESIZE;
long s_vekwindow_dequeuechunksize = VEKWINDOW_MINDEQUEUESIZE;

namespace {

vekclass *s_vekwindow_class;
void (*s_uiclasses)(void);
std::atomic<bool> s_shutdown{false}; /* after shutdown, lines only reach the log */
// Recursive, because a line posted by the same thread while the instance is being made finds no
// instance yet and enters vekwindow_initclass again.
std::recursive_mutex s_init_mutex;
// Default data for notify, so listeners get a valid pointer to zeros where a message carries no
// value.
long s_zero_words[2];

void notify(vekwindow *x, const char *message, void *data = s_zero_words)
{
    object_notify(x, gensym(message), data);
}

/* ---- posting ---- */

void arm_drain(vekwindow *x, bool badge)
{
    // In trace mode the system queue element drains instead, and the badge pass is not scheduled
    // at all.
    if (g_vek_trace && x->sysqueue) {
        sysqelem_set(x->sysqueue);
        return;
    }
    qelem_set(x->drain);
    if (badge)
        qelem_set(x->badge);
}

void overflow_notice_task(vekwindow *x, symbol *, long, atom *) { vekwindow_notifyoverflow(x); }

// Takes ownership of the row: it goes into the queue or is freed here. May run on any thread.
void queue_row(vekwindow *x, object *poster, Postrow *row)
{
    if (!x->queue->enqueue(&row, 1))
        return;
    char expected = 0;
    // Only the thread that turns the flag from 0 to 1 records its poster and schedules the notice.
    // Later failures drop their rows silently until vekwindow_notifyoverflow resets the flag, so a
    // flood of thousands gives one notice.
    if (x->overflow.compare_exchange_strong(expected, 1)) {
        x->overflowposter = poster;
        defer_low(x, (method)overflow_notice_task, nullptr, 0, nullptr);
    }
    postrow_free(row);
}

/* ---- joining ---- */

/* Closes the open row; one that never reached the store is released. */
void close_open(vekwindow *x)
{
    // A shown row belongs to the store, so only the pointer is dropped; freeing it here would
    // leave a dangling entry in the store.
    if (x->open && !x->open->instore)
        postrow_free(x->open);
    x->open = nullptr;
}

/* One row of a drain pass; true when the store changed. */
bool join_row(vekwindow *x, Postrow *row)
{
    object *r = postrow_referent(row);
    object *o = x->open ? postrow_referent(x->open) : nullptr;
    if (row->flags & POSTROW_FINISH) {
        // Two null referents compare equal, so lines without an object can complete each other.
        if (x->open && r == o) {
            postrow_appendtext(x->open, row);
            postrow_free(row);
            Postrow *open = x->open;
            x->open = nullptr;
            // A row shown earlier is already in the store and has just been extended in place;
            // adding it again would break the at-most-once rule and count it twice.
            if (open->instore)
                return false;
            vekwindow_add(x, open);
            return true;
        }
        // The open row belongs to another object. If it was never shown its text is discarded, and
        // the new row is stored as a complete line.
        close_open(x);
        vekwindow_add(x, row);
        return true;
    }
    // The row refuses to join another object's text, so it is stored at once and does not stay
    // open. A later show or continue finds no open row.
    if ((row->flags & POSTROW_SAMEOBJECT) && x->open && r != o) {
        close_open(x);
        vekwindow_add(x, row);
        return true;
    }
    bool changed = false;
    bool show = row->flags & POSTROW_SHOW;
    if (row->flags & POSTROW_CONTINUE) {
        // Without the same-object bit, text joins whatever row is open. The joined row keeps the
        // referent and type of the row that opened it.
        if (x->open) {
            postrow_appendtext(x->open, row);
            postrow_free(row);
            changed = true;
        } else {
            x->open = row;
        }
    } else {
        postrow_free(row); /* only its show bit acts */
    }
    // Showing stores the row but leaves it open, so later parts extend the stored row. The instore
    // mark tells close_open and the finishing branch that the store now owns it.
    if (show && x->open && !x->open->instore) {
        x->open->instore = 1;
        vekwindow_add(x, x->open);
        changed = true;
    }
    return changed;
}

/* ---- the index tables ---- */

bool indexed(const Postrow *row) { return postrow_referent(row) && row->referentclass; }

void hash_row(vekwindow *x, Postrow *row)
{
    if (!indexed(row))
        return;
    (*x->classcounts)[row->referentclass]++;
    object *patcher = (object *)object_patcher(row->referent);
    // Only named patchers are listed, and each is registered once. Attaching to it brings its
    // "free" notification to vekwindow_notifymethod, which removes the entry. The stored 1 is a
    // mark, not a row count.
    if (patcher && object_attr_getsym(patcher, VEK_SYM("name")) != VEK_SYM("") && !x->patchers->count(patcher)) {
        object_attach_byptr_register(x, patcher, VEK_SYM("nobox"));
        (*x->patchers)[patcher] = 1;
    }
    (*x->objectcounts)[row->referent]++;
}

template <class Map, class Key>
void lower_count(Map &map, Key key)
{
    auto it = map.find(key);
    // An absent key is ignored, and the last row erases its entry: 2 becomes 1, then the entry
    // goes.
    if (it != map.end() && --it->second <= 0)
        map.erase(it);
}

void unhash_row(vekwindow *x, Postrow *row)
{
    if (!indexed(row))
        return;
    lower_count(*x->classcounts, row->referentclass);
    lower_count(*x->objectcounts, row->referent);
}

/* ---- the class ---- */

void vekwindow_notifymethod(vekwindow *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != VEK_SYM("free"))
        return;
    x->patchers->erase((object *)sender);
    x->objectcounts->erase((object *)sender);
    vekwindow_referent_remove((object *)sender);
}

void vekwindow_getsize(vekwindow *x, long *size) { *size = (long)x->store->size(); }

// Every output pointer may be null. The row and text handed out still belong to the store and are
// valid only as long as the row is.
void vekwindow_getdata(vekwindow *x, long index, Postrow **row, object **referent, object **loop,
                       const char **classname, const char **text, long *type)
{
    // For an index out of range only the referent is written, as null; the other outputs keep the
    // caller's values.
    if (index < 0 || index >= (long)x->store->size()) {
        if (referent)
            *referent = nullptr;
        return;
    }
    Postrow *r = (*x->store)[index];
    if (row)
        *row = r;
    if (referent)
        *referent = postrow_referent(r);
    if (loop)
        *loop = r->loop;
    if (classname)
        *classname = r->classname ? r->classname->name : "";
    if (text)
        *text = r->text;
    if (type)
        *type = r->type;
}

void vekwindow_getalltext(vekwindow *x, t_handle h)
{
    std::string text = vekwindow_gettext(*x->store);
    // One byte more than the text, for the terminator. If resizing fails, nothing is copied.
    if (sysmem_resizehandle(h, (long)text.size() + 1) == VEK_ERR_NONE)
        std::memcpy(*h, text.c_str(), text.size() + 1);
}

// Each row passes to the callback, which must take it over; only the array of the chunk is freed
// here. The loop ends when the queue is empty.
void drain_rows(vekwindow *x, void (*each)(Postrow *))
{
    Postrow **rows = nullptr;
    while (int n = x->queue->dequeue(&rows, (int)s_vekwindow_dequeuechunksize)) {
        std::for_each(rows, rows + n, each);
        sysmem_freeptr(rows);
    }
}

void vekwindow_free(vekwindow *x)
{
    drain_rows(x, postrow_free);
    // Must precede the loop over the store: it frees an open row only if the store does not own
    // it, and it has to read the row's mark while the row still exists.
    close_open(x);
    for (Postrow *row : *x->store)
        postrow_free(row);
    delete x->store;
    delete x->queue;
    qelem_free(x->drain);
    qelem_free(x->badge);
    if (x->sysqueue)
        object_free(x->sysqueue);
    // Detach while the patcher table still exists, so that no patcher notifies a freed model.
    for (auto &entry : *x->patchers)
        object_detach_byptr(x, entry.first);
    // Only the singleton detaches the referents; a private model must leave them to it.
    if (x == s_vekwindow_instance)
        vekwindow_referent_detachall((object *)x);
    delete x->classcounts;
    delete x->patchers;
    delete x->objectcounts;
    if (x == s_vekwindow_instance)
        s_vekwindow_instance = nullptr;
}

// The open row, the counters and the overflow flag are not set here but are read as null or zero
// from the first post on, so object_alloc has to return zeroed memory. The queue takes the size
// setting in force at this moment.
void *vekwindow_alloc(void)
{
    vekwindow *x = (vekwindow *)object_alloc(s_vekwindow_class);
    if (!x)
        return nullptr;
    x->store = new std::vector<Postrow *>();
    x->queue = new Postqueue((int)s_vekwindow_queuesize);
    x->sysqueue = sysqelem_new(x, (method)vekwindow_qfn, 0, 0);
    x->drain = qelem_new(x, (method)vekwindow_qfn);
    x->badge = qelem_new(x, (method)vekwindow_pvqfn);
    x->classcounts = new std::unordered_map<symbol *, long>();
    x->patchers = new std::unordered_map<object *, long>();
    x->objectcounts = new std::unordered_map<object *, long>();
    object_register_unique(VEK_SYM("nobox"), symbol_unique(), x);
    return x;
}

void make_class()
{
    vekclass *c = class_new("vekwindow", (method)vekwindow_alloc, (method)vekwindow_free, sizeof(vekwindow),
                            nullptr, 0L);
    class_addmethod(c, (method)vekwindow_notifymethod, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)vekwindow_getsize, "getsize", ATOM_CANT, 0L);
    class_addmethod(c, (method)vekwindow_getdata, "getdata", ATOM_CANT, 0L);
    class_addmethod(c, (method)vekwindow_clear, "clear", 0L);
    class_addmethod(c, (method)vekwindow_getalltext, "getalltext", ATOM_CANT, 0L);
    class_addattr(c, attr_offset_new("loop", VEK_SYM("object"), 0, nullptr, nullptr, offsetof(vekwindow, loop)));
    class_register(VEK_SYM("nobox"), c);
    s_vekwindow_class = c;
}

// Adapts vekwindow_clear to the argument list that deferred calls use.
void clear_task(vekwindow *x, symbol *, long, atom *) { vekwindow_clear(x); }

} // namespace

void vekwindow_setuiclasses(void (*initclasses)(void)) { s_uiclasses = initclasses; }

void vekwindow_initclass()
{
    std::lock_guard<std::recursive_mutex> lock(s_init_mutex);
    if (!s_vekwindow_instance) {
        if (!s_vekwindow_class)
            make_class();
        vekwindow *x = vekwindow_new();
        if (!x)
            return;
        // Set only once the model is complete, since posting threads use the instance as soon as
        // it is non-null.
        s_vekwindow_instance = x;
        VEK_SYM("__vekwindow__")->thing = (object *)x;
    }
    /* A first post before the kernel object exists leaves the preferences
     * to the registration at start-up; both steps run once. */
    vekwindow_defineprefs();
    // No flag here records that the callback ran, so the callback itself must cope with being
    // called again.
    if (s_uiclasses)
        s_uiclasses();
}

vekwindow *vekwindow_new()
{
    if (!s_vekwindow_class)
        make_class();
    return (vekwindow *)object_new(VEK_SYM("nobox"), VEK_SYM("vekwindow"));
}

void vekwindow_shutdown()
{
    std::lock_guard<std::recursive_mutex> lock(s_init_mutex);
    vekwindow *x = s_vekwindow_instance;
    // Set before the model is freed, even if there is none: otherwise a late post would find no
    // instance and make a new one.
    s_shutdown.store(true);
    if (!x)
        return;
    if (VEK_SYM("__vekwindow__")->thing == (object *)x)
        VEK_SYM("__vekwindow__")->thing = nullptr;
    object_free(x);
    s_vekwindow_instance = nullptr;
}

void vekwindow_poststring(vekwindow *x, object *obj, long type, long flags, char *text)
{
    object *referent = obj;
    t_atom_long badge = 0;
    // A post of type 4 speaks for another object. If the poster has no "info" method it remains
    // the referent itself, and the type becomes 0 either way.
    if (type == 4) {
        if (obj && zgetfn(obj, VEK_SYM("info")))
            object_method(obj, VEK_SYM("info"), &referent, &badge);
        type = 0;
    }
    // Counted at posting, before the drain is armed, so the badge pass already sees the new
    // totals.
    if (type == POST_KIND_ERROR || type == POST_KIND_BUG)
        x->errors.fetch_add(1);
    else if (type == POST_KIND_WARNING)
        x->warnings.fetch_add(1);
    Postrow *row = postrow_new((object *)x, referent, type, flags, text, (long)badge, x->loop);
    // The original poster is passed for the overflow notice, not the referent it may have named.
    if (row)
        queue_row(x, obj, row);
    arm_drain(x, true);
}

// Handles one chunk and re-arms itself while rows remain, so the main thread gets control back in
// between. With a chunk of 128, 300 queued rows take at least three passes. Listeners hear one
// "add" for a chunk, not one for each row.
void vekwindow_qfn(vekwindow *x)
{
    Postrow **rows = nullptr;
    int n = x->queue->dequeue(&rows, (int)s_vekwindow_dequeuechunksize);
    if (!n)
        return;
    bool changed = vekwindow_addrows(x, rows, n);
    sysmem_freeptr(rows);
    if (changed)
        notify(x, "add");
    if (x->queue->ready() > 0)
        arm_drain(x, !g_vek_trace);
}

bool vekwindow_addrows(vekwindow *x, Postrow **rows, int n)
{
    bool changed = false;
    for (int i = 0; i < n; i++)
        if (rows[i])
            changed |= join_row(x, rows[i]);
    return changed;
}

void vekwindow_pvqfn(vekwindow *x)
{
    long size = (long)x->store->size();
    // With an unchanged store size the seen counters stay as they are, so an error whose row is
    // still queued is reported by a later pass.
    if (size == x->seenstore)
        return;
    x->seenstore = size;
    long data = 1;
    if (x->warnings.load() != x->seenwarnings) {
        x->seenwarnings = x->warnings.load();
        data = -2;
    }
    // Checked after the warnings so that an error overrides them: one of each sets -2, then -1.
    // Plain rows leave the 1.
    if (x->errors.load() != x->seenerrors) {
        x->seenerrors = x->errors.load();
        data = -1;
    }
    notify(x, "vekwindow_updated", (void *)(t_ptr_int)data);
}

void vekwindow_notifyoverflow(vekwindow *x)
{
    /* The notice is itself a post: wait for room rather than lose it. */
    if (x->queue->ready() >= x->queue->capacity() - 1) {
        defer_low(x, (method)overflow_notice_task, nullptr, 0, nullptr);
        return;
    }
    object *poster = x->overflowposter;
    // The poster may have been freed since the overflow, so it is used only while it is still in
    // the referent set.
    if (vekwindow_referent_present(poster))
        object_error_obtrusive(poster, str_tr("Too many lines (more than %ld) were posted to the Vek Console at once; output truncated."),
                               (long)VEKWINDOW_MINQUEUESIZE);
    // Cleared before the flag is released. In the other order a thread that overflows in between
    // could record its poster and have it wiped here.
    x->overflowposter = nullptr;
    x->overflow.store(0);
}

void vekwindow_add(vekwindow *x, Postrow *row)
{
    x->store->push_back(row);
    hash_row(x, row);
}

void vekwindow_delete(vekwindow *x, const std::vector<Postrow *> &rows)
{
    for (Postrow *row : rows) {
        auto it = std::find(x->store->begin(), x->store->end(), row);
        // A row not in the store is skipped. This also covers a pointer listed twice: the second
        // time it is only compared, not read.
        if (it == x->store->end())
            continue;
        x->store->erase(it);
        // Needs the row's referent and class, so it comes before the row is freed.
        unhash_row(x, row);
        // Without this, the next continuation would append to freed memory.
        if (row == x->open)
            x->open = nullptr;
        postrow_free(row);
    }
    notify(x, "clear");
}

void vekwindow_clear(vekwindow *x)
{
    // Comes first, while the row's mark can still be read. An open row that was shown is then
    // freed once, by the loop.
    close_open(x);
    for (Postrow *row : *x->store)
        postrow_free(row);
    x->store->clear();
    x->errors.store(0);
    x->warnings.store(0);
    // Totals and seen values return to zero together, or the next badge pass would report a
    // difference that no post caused.
    x->seenerrors = x->seenwarnings = x->seenstore = 0;
    notify(x, "vekwindow_updated", nullptr);
    notify(x, "clear");
}

std::string vekwindow_gettext(const std::vector<Postrow *> &rows)
{
    std::string text;
    text.reserve(2048);
    for (const Postrow *row : rows) {
        // Uses the name kept in the row, not the referent, so it also works after the object was
        // freed.
        if (row->classname && *row->classname->name) {
            text += row->classname->name;
            text += ": ";
        }
        text += row->text;
        text += '\n';
    }
    return text;
}

void vekwindowcontroller_clearall()
{
    if (s_vekwindow_instance)
        defer(s_vekwindow_instance, (method)clear_task, nullptr, 0, nullptr);
}

t_vek_err vekwindow_setqueuesize(long size)
{
    if (size < VEKWINDOW_MINQUEUESIZE)
        return VEK_ERR_GENERIC;
    // Kept even when no model exists yet; vekwindow_alloc reads it for the next queue.
    s_vekwindow_queuesize = size;
    if (vekwindow *x = s_vekwindow_instance) {
        Postrow **abandoned = nullptr;
        int n = x->queue->resize((int)size, &abandoned);
        // The rows that the old queue gave up are owned by this function now.
        std::for_each(abandoned, abandoned + n, postrow_free);
        sysmem_freeptr(abandoned);
    }
    return VEK_ERR_NONE;
}

t_vek_err vekwindow_setdequeuesize(long size)
{
    if (size < VEKWINDOW_MINDEQUEUESIZE)
        return VEK_ERR_GENERIC;
    // Takes effect at the next drain, which reads the value afresh.
    s_vekwindow_dequeuechunksize = size;
    return VEK_ERR_NONE;
}

VEK_BEGIN_C

void object_poststring(object *obj, long type, long flags, char *text)
{
    if (!flags)
        flags = POSTROW_FINISH | POSTROW_CONTINUE | POSTROW_SHOW; /* the kernel's formatted lines are complete */
    // The first line posted makes the model. After shutdown this is skipped and lines go only to
    // the log.
    if (!s_vekwindow_instance && !s_shutdown.load())
        vekwindow_initclass();
    if (vekwindow *x = s_vekwindow_instance)
        vekwindow_poststring(x, obj, type, flags, text);
    else
        postrow_trim(text);
    // Runs for every line, including those the full queue refused, and with the type as posted:
    // the change from 4 to 0 stays inside vekwindow_poststring.
    post_default_output(obj, type, flags, text);
}

VEK_END_C
