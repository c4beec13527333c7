/* Deferral records, one-shot schedule records and the scheduled queue.
 *
 * A record is complete (arguments copied, element or clock made) before it
 * is handed to a queue or list, and it is freed exactly once: by the task
 * that runs it, or, when its receiver is freed first, by the purge that
 * takes its element or clock away. Receivers are tied to their pending
 * records through the extension flags, so a freed receiver is never called.
 * The scheduled queue never refuses an item: what its 32-slot ring cannot
 * hold waits, in order, in an overflow list. */
#include "kernel/time/sched_private.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>

using namespace vsched;

namespace {

// A null receiver passes, so a record made without one still calls its function; only a non-null
// pointer that is no longer a valid object blocks the call.
bool receiver_ok(void *r) { return !r || object_valid(r); }

/* Atoms handed to a record: a private copy, null for none. */
atom *copy_atoms(long argc, const atom *argv, bool *ok)
{
    *ok = true;
    // No atoms counts as success: the result is null with ok left true, so callers must test ok,
    // not the pointer, to detect a failed allocation.
    if (argc <= 0 || !argv)
        return nullptr;
    atom *copy = (atom *)sysmem_newptr(argc * (long)sizeof(atom));
    if (!copy) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(copy, argv, (size_t)argc * sizeof(atom));
    return copy;
}

void call(method fn, void *receiver, symbol *sel, long argc, atom *argv)
{
    ((defer_method)fn)(receiver, sel, argc, argv);
}

/* ---- deferral records ---- */

struct deferrec {
    smallobject d_ob;
    void *d_receiver;
    symbol *d_sel;
    method d_fn;
    long d_argc;
    atom *d_argv;
    void *d_element;           /* qelem, or a "sysqelem" object */
    // Chooses how defer_free releases d_element: 1 means an object freed by object_free, and this
    // is tested before d_idle.
    char d_sys;
    char d_idle;
};

// Free function of the record's class. It must cope with a half-built record: make_record can fail
// before d_element is set, which counts on object_alloc returning zeroed memory. On a normal run
// it is reached from defer_exec, so the element is freed from inside its own task.
void defer_free(deferrec *r)
{
    sysmem_freeptr(r->d_argv);
    r->d_argv = nullptr;
    if (r->d_element) {
        if (r->d_sys)
            object_free(r->d_element);
        else if (r->d_idle)
            qelem_idlefree((qelem *)r->d_element);
        else
            qelem_free((qelem *)r->d_element);
        r->d_element = nullptr;
    }
}

// The function-local static is initialised once even if several threads make their first deferral
// together.
vekclass *deferclass()
{
    static vekclass *c = c_new("", (method)defer_free, sizeof(deferrec));
    return c;
}

// Builds everything but the element. The caller must add one before queuing, or free the record.
deferrec *make_record(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    deferrec *r = (deferrec *)object_alloc(deferclass());
    if (!r)
        return nullptr;
    bool ok;
    r->d_argv = copy_atoms(argc, argv, &ok);
    if (!ok) {
        object_free(r);
        return nullptr;
    }
    // Count and pointer are kept in agreement: a count of 3 with null atoms is stored as 0, so the
    // function is not told of atoms that are absent.
    r->d_argc = r->d_argv ? argc : 0;
    r->d_receiver = receiver;
    r->d_sel = sel;
    r->d_fn = fn;
    return r;
}

/* A record on the main-thread (or idle) queue, tied to its receiver. */
deferrec *queued_record(void *receiver, method fn, symbol *sel, long argc, const atom *argv, bool idle)
{
    deferrec *r = make_record(receiver, fn, sel, argc, argv);
    if (!r)
        return nullptr;
    qelem *q = qelem_new(r, (method)defer_exec);
    if (!q) {
        object_free(r);
        return nullptr;
    }
    // The element is stored before the caller queues it, because from that moment the main thread
    // may run the record and free it.
    r->d_element = q;
    r->d_idle = idle;
    // With the selector "idlepriority" the element gets no owner, whichever queue it goes to; the
    // check in defer_exec is then what stands between the record and its receiver.
    if (sel != VEK_SYM("idlepriority") && receiver)
        qelem_setowner(q, receiver);
    return r;
}

// Adapter for the display queue, which passes the element as a second argument. Since it is a
// distinct address, is_defer_task has to test for it as well as for defer_exec.
void defer_exec_sys(void *record, _sysqelem *) { defer_exec(record); }

/* ---- one-shot schedule records ---- */

struct schedrec {
    // A full object header, unlike deferrec: the record carries a "#S" entry, and
    // is_schedule_record rejects small headers.
    object s_ob;
    void *s_receiver;
    symbol *s_sel;
    method s_fn;
    long s_argc;
    atom *s_argv;
    _clock *s_clock;
};

void schedule_free(schedrec *r)
{
    sysmem_freeptr(r->s_argv);
    r->s_argv = nullptr;
    if (r->s_clock) {
        clock_free(r->s_clock);
        r->s_clock = nullptr;
    }
}

vekclass *scheduleclass()
{
    static vekclass *c = class_new("", nullptr, (method)schedule_free, sizeof(schedrec), nullptr, ATOM_NOTHING, 0);
    return c;
}

// Task of the plain form, run where the clock fires. It frees the record and its clock even when
// the call is skipped, so the pointer returned by the schedule functions must not be used after
// the firing.
void schedule_exec(schedrec *r)
{
    if (r->s_fn && receiver_ok(r->s_receiver))
        call(r->s_fn, r->s_receiver, r->s_sel, r->s_argc, r->s_argv);
    freeobject(r);
}

// Task of the deferring form. Off the main thread, defer_low makes its own copy of the atoms,
// which is why this record can be freed right after.
void schedule_execdefer(schedrec *r)
{
    if (r->s_fn && receiver_ok(r->s_receiver)) {
        if (systhread_ismainthread())
            call(r->s_fn, r->s_receiver, r->s_sel, r->s_argc, r->s_argv);
        else
            defer_low(r->s_receiver, r->s_fn, r->s_sel, r->s_argc, r->s_argv);
    }
    freeobject(r);
}

// Returns a complete record whose clock is not yet set; schedule_at or schedule_after starts it.
// deferform picks the clock's task.
schedrec *make_schedule(void *receiver, method fn, symbol *sel, long argc, const atom *argv, bool deferform)
{
    schedrec *r = (schedrec *)object_alloc(scheduleclass());
    if (!r)
        return nullptr;
    // clock_new below is given the record and no scheduler, so the receiver's scheduler is stored
    // in the record first.
    object_obex_storeflags(r, VEK_SYM("#S"), scheduler_fromobject(receiver), OBEX_STORE_VALUE);
    bool ok;
    r->s_argv = copy_atoms(argc, argv, &ok);
    r->s_argc = r->s_argv ? argc : 0;
    r->s_receiver = receiver;
    r->s_sel = sel;
    r->s_fn = fn;
    if (ok)
        r->s_clock = clock_new(r, deferform ? (method)schedule_execdefer : (method)schedule_exec);
    // Covers a failed copy and a failed clock alike; schedule_free accepts a record lacking
    // either.
    if (!ok || !r->s_clock) {
        object_free(r);
        return nullptr;
    }
    /* The receiver's purge takes the clock (and this record) away with it. */
    if (receiver && object_valid(receiver) && !object_is_smallheader(receiver) && object_obex_enforce(receiver))
        object_obex_needsschedpurge_set(receiver, 1);
    // The receiver, not the record, becomes the clock's owner, so the purge flag belongs on the
    // receiver and is cleared on the record.
    clock_setowner(r->s_clock, receiver);
    object_obex_needsschedpurge_set(r, 0);
    return r;
}

/* ---- the scheduled queue ---- */

enum { SQ_RING = 32, SQ_PERFIRING = 32 };

// The lock guards all the other fields. Items leave in the order they came: ring first, then
// overflow.
struct sqitems {
    std::mutex lock;
    // Holds count items from head on, wrapping round: with head 30 and count 4 they sit in slots
    // 30, 31, 0 and 1.
    void *ring[SQ_RING];
    long head = 0, count = 0;
    std::deque<void *> overflow; /* newer than everything in the ring */

    bool pop(void **item)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (count) {
            *item = ring[head];
            head = (head + 1) % SQ_RING;
            count--;
            return true;
        }
        if (overflow.empty())
            return false;
        *item = overflow.front();
        overflow.pop_front();
        return true;
    }
    // The answer may be stale once the lock is released; that does no harm in schedule_queue_exec,
    // since a producer adding an item sets the clock itself.
    bool empty()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !count && overflow.empty();
    }
};

struct schedqueue {
    object q_ob;
    void *q_owner;
    // Made with new and released with delete because it holds C++ members that need their
    // constructors and destructors.
    sqitems *q_items;
    _clock *q_clock;
    method q_fn;
};

// Hands over at most 32 items per firing, so a busy producer cannot hold up the scheduler: 40
// waiting items go as 32 now and 8 at the next firing.
void schedule_queue_exec(schedqueue *q)
{
    void *item;
    // The limit is tested before pop, so no item is taken and then lost. pop has released the lock
    // by the time the function runs, which lets the function queue further items.
    for (int i = 0; i < SQ_PERFIRING && q->q_items->pop(&item); i++)
        ((schedule_queue_method)q->q_fn)(q->q_owner, item);
    if (!q->q_items->empty())
        clock_fdelay(q->q_clock, 0); /* the rest at the next firing, which nothing else might cause */
}

// The clock goes first so that no firing can start on a queue being emptied. Remaining items are
// then handed over on the freeing thread, so the owner must still be usable. Null items occur when
// schedule_queue_new failed part way.
void schedule_queue_free(schedqueue *q)
{
    if (q->q_clock) {
        clock_free(q->q_clock);
        q->q_clock = nullptr;
    }
    if (!q->q_items)
        return;
    void *item;
    while (q->q_items->pop(&item))
        if (q->q_fn)
            ((schedule_queue_method)q->q_fn)(q->q_owner, item);
    delete q->q_items;
    q->q_items = nullptr;
}

vekclass *queueclass()
{
    static vekclass *c = class_new("", nullptr, (method)schedule_queue_free, sizeof(schedqueue), nullptr,
                                   ATOM_NOTHING, 0);
    return c;
}

} // namespace

namespace vsched {

bool is_defer_task(method fn) { return fn == (method)defer_exec || fn == (method)defer_exec_sys; }
void *defer_receiver(void *record) { return record ? ((deferrec *)record)->d_receiver : nullptr; }

// Records are recognised by their class's free function; validity and header size are checked
// before the class is read.
bool is_schedule_record(void *p)
{
    return p && object_valid(p) && !object_is_smallheader(p) && vek_class_of(p)->c_free == (method)schedule_free;
}

// For a clock the purge has already unlinked. s_clock is cleared first so that schedule_free,
// reached through freeobject, does not release the clock again.
void schedule_purgefree(void *record)
{
    schedrec *r = (schedrec *)record;
    if (_clock *c = r->s_clock) { /* already out of its list: release it without unsetting */
        r->s_clock = nullptr;
        if (c->c_qelem)
            qelem_free(c->c_qelem);
        c->c_ob.o_magic = VEK_OBJECT_FREED;
        sysmem_freeptr(c);
    }
    freeobject(r);
}

} // namespace vsched

VEK_BEGIN_C

void defer_init(void) { VEK_SYM("idlepriority"); }

// On the main thread the function runs before this returns, with the caller's own atoms rather
// than a copy, and the result is null. Null therefore does not mean failure.
void *defer(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    if (!systhread_ismainthread())
        return defer_low(receiver, fn, sel, argc, argv);
    if (fn)
        call(fn, receiver, sel, argc, (atom *)argv);
    return nullptr;
}

void *defer_medium(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    return defer(receiver, fn, sel, argc, argv);
}

// Queues even when called on the main thread, so the function runs after the current task.
void *defer_low(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    deferrec *r = queued_record(receiver, fn, sel, argc, argv, false);
    // Once the element is set, the record may be run and freed by the main thread before this
    // returns; callers must not read through the returned pointer.
    if (r)
        qelem_set((qelem *)r->d_element);
    return r;
}

void *defer_front(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    bool idle = sel == VEK_SYM("idlepriority");
    deferrec *r = queued_record(receiver, fn, sel, argc, argv, idle);
    if (!r)
        return nullptr;
    if (idle)
        qelem_idlefront((qelem *)r->d_element);
    else
        qelem_front((qelem *)r->d_element);
    return r;
}

void *defer_sys_low(void *receiver, method fn, symbol *sel, long argc, const atom *argv)
{
    deferrec *r = make_record(receiver, fn, sel, argc, argv);
    if (!r)
        return nullptr;
    // The class has to exist before object_new_imp looks it up by name.
    sysqelem_initclass();
    void *e = object_new_imp(VEK_SYM("nobox"), VEK_SYM("sysqelem"), r, (void *)defer_exec_sys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!e) {
        object_free(r);
        return nullptr;
    }
    r->d_element = e;
    r->d_sys = 1;
    /* Tied to the receiver like queue elements, so freeing it drops the call. */
    if (sel != VEK_SYM("idlepriority") && receiver && object_valid(receiver) && !object_is_smallheader(receiver) &&
        object_obex_enforce(receiver))
        object_obex_ownsqelems_set(receiver, 1);
    sysqelem_set((_sysqelem *)e);
    return r;
}

void defer_exec(void *record)
{
    deferrec *r = (deferrec *)record;
    if (r->d_fn && receiver_ok(r->d_receiver)) {
        eventcontext *ec = eventcontext_get();
        // An event context that names the record is pointed at the receiver, so code called from
        // here finds the real target in it.
        if (ec && ec->obj == (object *)r)
            eventcontext_setobject(ec, r->d_receiver);
        call(r->d_fn, r->d_receiver, r->d_sel, r->d_argc, r->d_argv);
    }
    freeobject(r);
}

/* ---- one-shot scheduling ---- */

static void *schedule_at(schedrec *r, double delay)
{
    if (r)
        clock_fdelay(r->s_clock, delay);
    return r;
}

static void *schedule_after(schedrec *r, long delay)
{
    if (r)
        clock_delay(r->s_clock, delay);
    return r;
}

void *schedule(void *receiver, method fn, long when, symbol *sel, long argc, const atom *argv)
{
    return schedulef(receiver, fn, (double)when, sel, argc, argv);
}

void *schedulef(void *receiver, method fn, double when, symbol *sel, long argc, const atom *argv)
{
    schedrec *r = make_schedule(receiver, fn, sel, argc, argv, false);
    // Turns an absolute time into a delay, with past times firing as soon as possible: at time
    // 620, a request for 500 gives -120 and is set to 0.
    double delay = when - clock_returntime();
    return schedule_at(r, delay > 0 ? delay : 0);
}

void *schedule_delay(void *receiver, method fn, long delay, symbol *sel, long argc, const atom *argv)
{
    return schedule_after(make_schedule(receiver, fn, sel, argc, argv, false), delay);
}

void *schedule_fdelay(void *receiver, method fn, double delay, symbol *sel, long argc, const atom *argv)
{
    return schedule_at(make_schedule(receiver, fn, sel, argc, argv, false), delay);
}

void *schedule_defer(void *receiver, method fn, long delay, symbol *sel, long argc, const atom *argv)
{
    return schedule_after(make_schedule(receiver, fn, sel, argc, argv, true), delay);
}

void *schedule_fdefer(void *receiver, method fn, double delay, symbol *sel, long argc, const atom *argv)
{
    return schedule_at(make_schedule(receiver, fn, sel, argc, argv, true), delay);
}

/* ---- the scheduled queue ---- */

void *schedule_queue_new(void *owner, method fn)
{
    schedqueue *q = (schedqueue *)object_alloc(queueclass());
    if (!q)
        return nullptr;
    q->q_owner = owner;
    q->q_fn = fn;
    q->q_items = new (std::nothrow) sqitems;
    if (q->q_items)
        q->q_clock = clock_new_withscheduler(q, (method)schedule_queue_exec, global());
    // schedule_queue_free handles a queue with no items or no clock, so one path undoes either
    // failure.
    if (!q->q_items || !q->q_clock) {
        object_free(q);
        return nullptr;
    }
    return q;
}

long schedule_queue(void *queue, void *item)
{
    schedqueue *q = (schedqueue *)queue;
    if (!q || !q->q_items)
        return -1;
    {
        sqitems &s = *q->q_items;
        std::lock_guard<std::mutex> guard(s.lock);
        // The ring is used only while overflow is empty. If a slot is free but two items wait in
        // overflow, a new item must queue behind them or it would overtake them.
        if (s.count < SQ_RING && s.overflow.empty()) {
            s.ring[(s.head + s.count) % SQ_RING] = item;
            s.count++;
        } else {
            try {
                s.overflow.push_back(item);
            } catch (const std::bad_alloc &) {
                // The item was not taken: it stays the caller's, and the clock is left as it was.
                return -1;
            }
        }
    }
    // Set after the lock is released and for each item, so an item added just as a firing ends
    // still gets a firing of its own.
    clock_fdelay(q->q_clock, 0);
    return 0;
}

VEK_END_C
