/* Clocks, the main-thread and idle queues of queue elements, and the
 * display queue of system queue elements.
 *
 * A clock is set exactly while its list slot is non-null, and then it is in
 * that list: every path that takes a clock out of a list clears the slot
 * under the same lock (the poll, unset, forgetting and purging alike), so
 * "is set" never lies. A queue element is in its queue exactly while its set
 * flag is 1; the flag is read unlocked only as a hint and decided again under
 * the queue lock, under which it is written (atomically, for the readers
 * without it). Setting, unsetting and delaying allocate nothing. */
#include "kernel/time/sched_private.h"
#include "kernel/once.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

using namespace vsched;

namespace {

/* ---- the clock class ---- */

std::atomic<vekclass *> s_clockclass{nullptr};

// Creates the class on first use, so no separate start-up call is needed. clock_dofree is
// registered as the free method, which is how object_free on a clock gets it out of its list. The
// address of clock_setowner is left on its symbol for lookup by name.
vekclass *clockclass()
{
    vek_once([] {
        vekclass *c = c_new("clock", (method)clock_dofree, sizeof(_clock));
        class_register(VEK_SYM("nobox"), c);
        VEK_SYM("clock_setowner")->thing = reinterpret_cast<void *>(&clock_setowner);
        s_clockclass.store(c);
    });
    return s_clockclass.load();
}

_scheduler *sched_of(_clock *c)
{
    // A clock without its own scheduler belongs to the global one. Callers that lock a clock's
    // list go through this too, so they agree on which lock to take.
    _scheduler *s = (_scheduler *)c->c_sched;
    return s ? s : global();
}

/* The time a delay starts from for this clock. */
double now_for(_clock *c)
{
    _scheduler *s = sched_of(c);
    // In the audio thread a delay counts from the audio time of the scheduler that holds the list.
    // Elsewhere the current time is read afresh, without the cached value.
    if (systhread_inaudioperform())
        return dload(&listsched(s)->s_audiotime);
    double t;
    scheduler_gettime_nocache(s, &t);
    return t;
}

/* ---- the main-thread and idle queues ---- */

struct pendingqueue {
    // The stub is a permanent element before the head, so linking and unlinking need no special
    // case for the first one. tail points at the stub while the queue is empty, and since that is
    // an address inside the struct, a queue must not be copied or moved.
    qelem stub{};
    qelem *tail = &stub;
    long count = 0;
    bool empty() const { return tail == &stub; }
};

std::mutex s_qlock;          /* guards both queues */
pendingqueue s_main, s_idle;

bool idle_separate() { return (vek_target_flags_get() & VEK_TARGET_NOBUNDLE) != 0; }
// Without the NOBUNDLE flag the idle functions work on the main queue itself, and s_idle is used
// only when that flag is set.
pendingqueue &idlequeue() { return idle_separate() ? s_idle : s_main; }

/* Unlinks a set element (queue lock held). */
void unlink_locked(pendingqueue &pq, qelem *q)
{
    // pq must be the queue that holds q: the flag is cleared before the walk, whether or not the
    // walk finds the element. The queue is linked one way, so the cost grows with the position of
    // q.
    if (!q->q_set)
        return;
    __atomic_store_n(&q->q_set, (short)0, __ATOMIC_RELAXED);
    for (qelem *prev = &pq.stub; prev->q_next; prev = prev->q_next)
        if (prev->q_next == q) {
            prev->q_next = q->q_next;
            // When the last element leaves, tail steps back to its predecessor, which is the stub
            // if the queue is now empty.
            if (pq.tail == q)
                pq.tail = prev;
            q->q_next = nullptr;
            pq.count--;
            return;
        }
}

void trigger_dequeue()
{
    if (auto fn = S().h.triggerdequeue.load())
        fn();
}

void set_in(pendingqueue &pq, qelem *q)
{
    // Setting an element that is already pending does nothing and keeps its place. This unlocked
    // look avoids the lock in that case, and the test under the lock settles races between two
    // setters.
    if (!q || __atomic_load_n(&q->q_set, __ATOMIC_RELAXED))
        return;
    bool wasempty;
    {
        std::lock_guard<std::mutex> lock(s_qlock);
        if (q->q_set)
            return;
        wasempty = pq.empty();
        __atomic_store_n(&q->q_set, (short)1, __ATOMIC_RELAXED);
        q->q_next = nullptr;
        pq.tail->q_next = q;
        pq.tail = q;
        pq.count++;
    }
    // Only the step from empty to non-empty triggers, as later elements are covered by the pass
    // already asked for. It happens after the lock is released because s_qlock is not recursive
    // and the trigger is foreign code.
    if (wasempty)
        trigger_dequeue();
}

void front_in(pendingqueue &pq, qelem *q)
{
    if (!q)
        return;
    bool wasempty;
    {
        std::lock_guard<std::mutex> lock(s_qlock);
        // Read before the unlink: if q was the only element, the queue was not empty and a pass
        // has already been asked for. Unlike set_in, a pending element is not left alone but moves
        // to the front.
        wasempty = pq.empty();
        unlink_locked(pq, q);
        __atomic_store_n(&q->q_set, (short)1, __ATOMIC_RELAXED);
        q->q_next = pq.stub.q_next;
        pq.stub.q_next = q;
        // After the unlink the queue may be empty, and then the new head is the last element as
        // well.
        if (pq.tail == &pq.stub)
            pq.tail = q;
        pq.count++;
    }
    if (wasempty)
        trigger_dequeue();
}

void unset_in(pendingqueue &pq, qelem *q)
{
    if (!q || !__atomic_load_n(&q->q_set, __ATOMIC_RELAXED))
        return;
    std::lock_guard<std::mutex> lock(s_qlock);
    unlink_locked(pq, q);
}

void free_in(pendingqueue &pq, qelem *q)
{
    if (!q)
        return;
    // The element must leave the queue before its memory goes, or the queue would keep a dangling
    // link.
    unset_in(pq, q);
    sysmem_freeptr(q);
}

/* Takes every pending element owned by o out of pq, chained through q_next. */
qelem *take_owned(pendingqueue &pq, object *o)
{
    // The caller holds s_qlock. end points at the link to fill next, so the taken elements keep
    // their queue order; prev stays put after a removal because its next element is a new one.
    qelem *taken = nullptr, **end = &taken;
    qelem *prev = &pq.stub;
    while (qelem *q = prev->q_next) {
        if (q->q_owner != o) {
            prev = q;
            continue;
        }
        prev->q_next = q->q_next;
        if (pq.tail == q)
            pq.tail = prev;
        __atomic_store_n(&q->q_set, (short)0, __ATOMIC_RELAXED);
        q->q_next = nullptr;
        pq.count--;
        *end = q;
        end = &q->q_next;
    }
    return taken;
}

/* One element taken off the head for running (queue lock held). */
qelem *pophead_locked(pendingqueue &pq)
{
    qelem *q = pq.stub.q_next;
    if (!q)
        return nullptr;
    pq.stub.q_next = q->q_next;
    // Taking the last element sets tail back to the stub, which is what empty() tests.
    if (pq.tail == q)
        pq.tail = &pq.stub;
    __atomic_store_n(&q->q_set, (short)0, __ATOMIC_RELAXED);
    q->q_next = nullptr;
    pq.count--;
    return q;
}

/* ---- the display queue ---- */

struct displayqueue {
    // A recursive lock lets a thread that already holds it call the queue functions again.
    // throttle caps how many elements one sysqelem_dequeue pass runs.
    std::recursive_mutex lock;
    std::deque<_sysqelem *> items;
    std::atomic<long> throttle{1000};
    std::atomic<void (*)(void)> trigger{nullptr};
};

displayqueue &DQ()
{
    // Built on first use and never deleted, so the queue stays usable while static objects are
    // destroyed at exit.
    static displayqueue *d = [] {
        auto *q = new displayqueue;
        q->trigger.store([] { vek_mainloop_trigger(VEK_PUMP_SYSQUEUE); });
        return q;
    }();
    return *d;
}

std::atomic<vekclass *> s_sysqelemclass{nullptr};

// Runs when the object is freed, so the deque holds no pointer to it afterwards.
void sysqelem_free(_sysqelem *e) { sysqelem_unset(e); }

void trigger_display()
{
    // The pointer is loaded once, so the one tested is the one called even if another thread
    // replaces it. A null trigger means no call.
    if (auto fn = DQ().trigger.load())
        fn();
}

} // namespace

/* ---- list helpers ---- */

namespace vsched {

/* Links c after prev (at the head when prev is null). */
static void link_after(_scheduler *ls, _clock *prev, _clock *c)
{
    _clock *next = prev ? prev->c_next : ls->s_clocks;
    c->c_prev = prev;
    c->c_next = next;
    if (prev)
        prev->c_next = c;
    else
        ls->s_clocks = c;
    if (next)
        next->c_prev = c;
    else
        ls->s_last = c;
}

/* After the last clock due at or before c, walking from the nearer end. */
void list_insert(_scheduler *ls, _clock *c)
{
    _clock *head = ls->s_clocks, *last = ls->s_last;
    // Clocks with equal due times stay in the order they were set. With 10, 20, 20, 50 in the
    // list, a new 20 is nearer the head (10 away against 30), and the walk stops after the second
    // 20.
    double due = c->c_due;
    if (!last || last->c_due <= due) { /* the common case: later than everything */
        link_after(ls, last, c);
        return;
    }
    if (due < head->c_due) {
        link_after(ls, nullptr, c);
        return;
    }
    _clock *x;
    if (due - head->c_due < last->c_due - due) {
        for (x = head; x->c_next && x->c_next->c_due <= due;)
            x = x->c_next;
    } else {
        for (x = last; x->c_due > due;) /* stops at the head at the latest */
            x = x->c_prev;
    }
    link_after(ls, x, c);
}

bool list_unlink(_clock **head, _clock *c, _scheduler *ls)
{
    // The address of the head tells which list c is in. In the scheduler's own list c is unlinked
    // through its neighbours without a search, so c must really be there. The slot is left to the
    // caller to clear.
    if (ls && head == &ls->s_clocks) {
        _clock *prev = c->c_prev, *next = c->c_next;
        if (prev)
            prev->c_next = next;
        else
            ls->s_clocks = next;
        if (next)
            next->c_prev = prev;
        else
            ls->s_last = prev;
        c->c_next = c->c_prev = nullptr;
        return true;
    }
    /* Another owner's list, linked one way only. */
    for (_clock **link = head; *link; link = &(*link)->c_next)
        if (*link == c) {
            *link = c->c_next;
            c->c_next = nullptr;
            return true;
        }
    return false;
}

// The caller holds the list lock. The slot is cleared with the unlink, so the clock counts as
// unset before its function runs and may set itself again.
_clock *list_pophead(_scheduler *ls)
{
    _clock *c = ls->s_clocks;
    if (!c)
        return nullptr;
    ls->s_clocks = c->c_next;
    if (ls->s_clocks)
        ls->s_clocks->c_prev = nullptr;
    else
        ls->s_last = nullptr;
    c->c_next = c->c_prev = nullptr;
    setslot(c, nullptr);
    return c;
}

void list_forget(_scheduler *ls)
{
    _clock *c = ls->s_clocks;
    // The list is emptied first, then each clock loses its links and slot. The clocks are not
    // freed; they remain with whoever made them and can be set again.
    ls->s_clocks = ls->s_last = nullptr;
    while (c) {
        _clock *next = c->c_next;
        c->c_next = c->c_prev = nullptr;
        setslot(c, nullptr);
        c = next;
    }
}

void qelem_cancel(qelem *q)
{
    if (q)
        unset_in(s_main, q);
}

void qelem_purge(object *o)
{
    qelem *taken;
    {
        std::lock_guard<std::mutex> lock(s_qlock);
        // Both queues are emptied of the object's elements under one lock. Freeing waits until the
        // lock is dropped, so code run by it may use the queues. Ordinary elements are only
        // unlinked, not freed.
        taken = take_owned(s_main, o);
        qelem **end = &taken;
        while (*end)
            end = &(*end)->q_next;
        *end = take_owned(s_idle, o);
    }
    /* Deferral records own their element; freeing the record frees it. */
    while (taken) {
        // Read before freeobject, which can release the element that holds the link.
        qelem *next = taken->q_next;
        taken->q_next = nullptr;
        if (is_defer_task(taken->q_fn))
            freeobject(taken->q_arg);
        taken = next;
    }
    /* Display-queue deferrals aimed at o go too, so none runs on freed memory. */
    std::vector<_sysqelem *> dropped;
    {
        displayqueue &d = DQ();
        std::lock_guard<std::recursive_mutex> lock(d.lock);
        for (auto it = d.items.begin(); it != d.items.end();) {
            _sysqelem *e = *it;
            if (is_defer_task(e->s_fn) && defer_receiver(e->s_taskobj) == o) {
                e->s_set = 0;
                // Records are collected here and freed after the loop. The lock is recursive and
                // would not stop a free on this thread from changing the deque, which would
                // invalidate the iterator.
                dropped.push_back(e);
                it = d.items.erase(it);
            } else
                ++it;
        }
    }
    for (_sysqelem *e : dropped)
        freeobject(e->s_taskobj);
}

long sysqelem_count()
{
    displayqueue &d = DQ();
    std::lock_guard<std::recursive_mutex> lock(d.lock);
    return (long)d.items.size();
}

} // namespace vsched

/* Runs one main-queue element: the flag is already clear, so the task may set it again. */
static void run_qelem(qelem *q)
{
    // Argument and function are copied out first and q is not touched after the call, so a task
    // may free its own element.
    void *arg = q->q_arg;
    method fn = q->q_fn;
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, 0, arg);
    if (fn)
        ((void (*)(void *))fn)(arg);
    eventcontext_end(ec);
}

VEK_BEGIN_C

/* ---- clocks ---- */

_clock *clock_new(void *obj, method fn)
{
    return clock_new_withscheduler(obj, fn, scheduler_fromobject(obj));
}

_clock *clock_new_withscheduler(void *obj, method fn, void *scheduler)
{
    _clock *c = (_clock *)object_alloc(clockclass());
    if (!c)
        return nullptr;
    c->c_arg = obj;
    c->c_fn = fn;
    c->c_sched = scheduler ? scheduler : global();
    // Any pointer can be the argument, but only a valid object becomes the owner. Marking it as
    // needing a purge tells the object system that clocks may have to be removed when it goes.
    if (obj && object_valid(obj)) {
        c->c_owner = (object *)obj;
        if (!object_is_smallheader(obj) && object_obex_enforce(obj))
            object_obex_needsschedpurge_set(obj, 1);
    }
    return c;
}

void clock_insert2(_clock *c, double time, double offset)
{
    if (!c)
        return;
    double due = time + offset;
    // Written as a negated less-than so that NaN is refused too, since it would break the order of
    // the list. A refused time leaves an earlier setting in force.
    if (!(due < CLOCK_TIME_LIMIT))
        return;
    _scheduler *ls = lock_list_of(sched_of(c));
    // The due time of the head is noted before any change, to find out later whether the next
    // wake-up has moved.
    double before = ls->s_clocks ? ls->s_clocks->c_due : 0;
    // A clock can be in one list only, so an earlier setting is removed first, and so is a
    // main-thread run that is still pending. Setting a clock therefore replaces its old time and
    // never adds a second one.
    if (_clock **slot = slot_of(c)) {
        list_unlink(slot, c, ls);
        setslot(c, nullptr);
    }
    qelem_cancel(c->c_qelem);
    // The logical time leaves out the offset, while the due time that orders the list includes it:
    // time 100 with offset 0.5 gives 100 and 100.5.
    c->c_logical = time;
    c->c_due = due;
    list_insert(ls, c);
    setslot(c, &ls->s_clocks);
    // The timer has to be told only when the first due time of the global list changes. That
    // includes the case where the head itself was moved later, not just a new earlier clock.
    bool first = ls == global() && ls->s_clocks->c_due != before;
    if (first)
        systimer_signal();
    unlock_list(ls);
    if (first)
        timer_startifwanted();
}

void clock_set(_clock *c, long time) { clock_insert2(c, (double)time, 0); }
void clock_fset(_clock *c, double time) { clock_insert2(c, time, 0); }
void clock_fset2(_clock *c, double time, double offset) { clock_insert2(c, time, offset); }

void clock_delay(_clock *c, long delay)
{
    // A negative delay is raised to 0, so the clock is due now. The null test must come first
    // because now_for reads the clock's scheduler.
    if (c)
        clock_insert2(c, now_for(c) + (double)std::max(delay, 0L), 0);
}

void clock_fdelay(_clock *c, double delay)
{
    if (c)
        clock_insert2(c, now_for(c) + delay, 0);
}

void clock_fdelay2(_clock *c, double delay, double offset)
{
    if (c)
        clock_insert2(c, now_for(c) + delay, offset);
}

long clock_unset(_clock *c)
{
    // Safe to call on a clock that is not set, and cheap then, since no lock is taken. The result
    // is 0 on each path and does not tell whether anything was removed.
    if (!c)
        return 0;
    /* A fired main-thread clock may still have its run pending: that is cancelled too. */
    if (!slot_of(c) && !(c->c_qelem && __atomic_load_n(&c->c_qelem->q_set, __ATOMIC_RELAXED)))
        return 0;
    _scheduler *ls = lock_list_of(sched_of(c));
    // The slot is read again under the lock, because the clock may have fired or been set anew
    // since the first look.
    if (_clock **slot = slot_of(c)) {
        list_unlink(slot, c, ls);
        setslot(c, nullptr);
    }
    qelem_cancel(c->c_qelem);
    unlock_list(ls);
    return 0;
}

void clock_free(_clock *c)
{
    if (c)
        object_free(c);
}

void clock_dofree(_clock *c)
{
    // The clock leaves its list before its queue element is freed; in the other order a clock
    // still in the list could fire with an element that is gone.
    clock_unset(c);
    if (c->c_qelem) {
        qelem_free(c->c_qelem);
        c->c_qelem = nullptr;
    }
}

void clock_setowner(_clock *c, void *obj)
{
    if (c)
        c->c_owner = (object *)obj;
}

void clock_set_mainthread(_clock *c, long flag)
{
    // Nothing happens when the clock is already in the wanted mode, so repeated calls neither leak
    // an element nor lose a pending run.
    if (!c || (flag != 0) == (c->c_qelem != nullptr))
        return;
    if (flag) {
        qelem *q = qelem_new(c, (method)clock_doexecute);
        _scheduler *ls = lock_list_of(sched_of(c));
        c->c_qelem = q;
        unlock_list(ls);
    } else {
        _scheduler *ls = lock_list_of(sched_of(c));
        qelem *q = c->c_qelem;
        // The pointer is cleared under the list lock and the element freed only afterwards, so
        // code holding that lock never meets a freed element. Freeing also drops a run that is
        // still pending.
        c->c_qelem = nullptr;
        unlock_list(ls);
        qelem_free(q);
    }
}

long clock_isset_nolock(_clock *c) { return c && slot_of(c) ? 1 : 0; }

void clock_doexecute(_clock *c)
{
    eventcontext *ec = eventcontext_get();
    // When the run comes from the main queue, the context names the clock itself, as it is the
    // element's argument. It is replaced by the clock's target, so code that asks sees the object
    // being served. The clock is not touched after the call.
    if (ec && ec->obj == (object *)c)
        eventcontext_setobject(ec, c->c_arg);
    if (c->c_fn)
        ((void (*)(void *))c->c_fn)(c->c_arg);
}

/* The calling code's time: its current scheduler's, else the global one's;
 * the takeover record's before there is a global scheduler. */
static double calling_time(bool audio)
{
    _scheduler *g = S().global.load();
    if (!g)
        return dload(&sched_gettakeover()->time);
    _scheduler *s = current();
    if (!s)
        s = g;
    // Only callers that ask for it get the audio time. clock_getftime_nocache passes false and
    // reads the scheduler's clock even in the audio thread.
    if (audio && systhread_inaudioperform())
        return dload(&listsched(s)->s_audiotime);
    double t;
    scheduler_gettime_nocache(s, &t);
    return t;
}

void clock_getftime(double *time)
{
    if (time)
        *time = calling_time(true);
}

double clock_returntime(void) { return calling_time(true); }

void clock_getftime_nocache(double *time)
{
    if (time)
        *time = calling_time(false);
}

// The fraction is cut off, so 12.9 gives 12.
long gettime(void) { return (long)clock_returntime(); }

/* ---- queue elements ---- */

qelem *qelem_new(void *arg, method fn)
{
    vek_once([] { VEK_SYM("qelem_setowner")->thing = reinterpret_cast<void *>(&qelem_setowner); });
    // Cleared memory matters: a new element must start with its set flag 0, no link and no owner.
    qelem *q = (qelem *)sysmem_newptrclear(sizeof(qelem));
    if (!q)
        return nullptr;
    q->q_arg = arg;
    q->q_fn = fn;
    return q;
}

void qelem_set(qelem *q) { set_in(s_main, q); }
void qelem_front(qelem *q) { front_in(s_main, q); }
void qelem_unset(qelem *q) { unset_in(s_main, q); }
void qelem_free(qelem *q) { free_in(s_main, q); }
// The idle variants pick their queue at each call. An element has to be unset and freed through
// the family it was set with, because unlinking searches one queue only.
void qelem_idleset(qelem *q) { set_in(idlequeue(), q); }
void qelem_idlefront(qelem *q) { front_in(idlequeue(), q); }
void qelem_idleunset(qelem *q) { unset_in(idlequeue(), q); }
void qelem_idlefree(qelem *q) { free_in(idlequeue(), q); }

void qelem_setowner(qelem *q, void *obj)
{
    if (!q)
        return;
    // The owner is what qelem_purge matches on, so an element without one is not taken when its
    // target goes away. The mark on the object records that it has such elements.
    q->q_owner = (object *)obj;
    if (obj && object_valid(obj) && !object_is_smallheader(obj) && object_obex_enforce(obj))
        object_obex_ownsqelems_set(obj, 1);
}

long qelem_pendingcount(void)
{
    std::lock_guard<std::mutex> lock(s_qlock);
    return s_main.count;
}

long qelem_idlependingcount(void)
{
    std::lock_guard<std::mutex> lock(s_qlock);
    // While idle elements share the main queue, they show up in qelem_pendingcount instead of
    // here.
    return s_idle.count;
}

/* ---- the main-thread queue pass ---- */

void sched_dequeue(void)
{
    state &st = S();
    // While the queue is disabled, the pass only asks for another one, so that pending elements
    // are not forgotten.
    if (st.queuedisabled.load()) {
        trigger_dequeue();
        return;
    }
    eventcontext_bumpserial();
    if (vek_target_flags_get() & VEK_TARGET_NOBUNDLE)
        systhread_setmainthread();
    if (auto stop = st.h.shouldstop.load())
        if ((stop() & 0xFF) && st.stopcount.fetch_add(1) == 0)
            stop_scheduler();
    st.inqueue.store(1);
    std::unique_lock<std::mutex> lock(s_qlock);
    // The number is fixed at the start, so elements that set themselves again wait for a later
    // pass instead of keeping this one going. With 300 pending and a throttle of 100, 100 run now.
    long n = std::min(s_main.count, st.queuethrottle.load());
    for (long i = 0; i < n; i++) {
        qelem *q = pophead_locked(s_main);
        if (!q)
            break;
        // The lock is dropped around each run, since a task may set, unset or free elements, and
        // all of these take it.
        lock.unlock();
        run_qelem(q);
        lock.lock();
        if (s_main.empty()) {
            lock.unlock();
            st.inqueue.store(0);
            return;
        }
    }
    lock.unlock();
    st.inqueue.store(0);
    // Setting an element triggers only when the queue was empty, so elements left over here would
    // wait without this call.
    if (n > 0)
        trigger_dequeue();
}

long sched_idledequeue(void)
{
    std::unique_lock<std::mutex> lock(s_qlock);
    long throttle = S().queuethrottle.load();
    long count = std::min(s_main.count, throttle);
    // With a shared or empty idle queue nothing is run, and the answer depends on the main queue
    // alone: 9 pending gives 1, 10 gives 0.
    if (!idle_separate() || s_idle.empty())
        return count < 10 ? 1 : 0;
    for (long i = 0; i < throttle; i++) {
        qelem *q = pophead_locked(s_idle);
        if (!q)
            break;
        lock.unlock();
        run_qelem(q);
        lock.lock();
        count--;
    }
    return count < 10 ? 1 : 0;
}

void sched_printqueue(void)
{
    std::lock_guard<std::mutex> lock(s_qlock);
    long i = 0;
    for (qelem *q = s_main.stub.q_next; q; q = q->q_next)
        post("%ld: %lx", i++, (unsigned long)(t_ptr_uint)q);
}

/* ---- the display queue ---- */

void sysqelem_initclass(void)
{
    // Runs once, though sysqelem_new calls it for every element. Building the queue here as well
    // means it exists before the first element does.
    vek_once([] {
        vekclass *c = class_new("sysqelem", (method)sysqelem_new, (method)sysqelem_free, sizeof(_sysqelem), nullptr,
                                ATOM_CANT, 0);
        class_addmethod(c, (method)sysqelem_set, "set", 0);
        class_addmethod(c, (method)sysqelem_unset, "unset", 0);
        class_register(VEK_SYM("nobox"), c);
        s_sysqelemclass.store(c);
        DQ();
    });
}

_sysqelem *sysqelem_new(void *obj, method fn, t_ptr_int a, t_ptr_int b)
{
    sysqelem_initclass();
    _sysqelem *e = (_sysqelem *)object_alloc(s_sysqelemclass.load());
    if (!e)
        return nullptr;
    e->s_data[0] = a;
    e->s_data[1] = b;
    e->s_fn = fn;
    e->s_taskobj = obj;
    return e;
}

void sysqelem_set(_sysqelem *e)
{
    if (!e || __atomic_load_n(&e->s_set, __ATOMIC_RELAXED))
        return;
    displayqueue &d = DQ();
    bool wasempty;
    {
        std::lock_guard<std::recursive_mutex> lock(d.lock);
        // Decided again under the lock, since two threads may both have passed the unlocked test;
        // otherwise the element could enter the deque twice.
        if (e->s_set)
            return;
        e->s_set = 1;
        wasempty = d.items.empty();
        d.items.push_back(e);
    }
    if (wasempty)
        trigger_display();
}

long sysqelem_unset(_sysqelem *e)
{
    if (!e)
        return 0;
    displayqueue &d = DQ();
    std::lock_guard<std::recursive_mutex> lock(d.lock);
    // Returns 1 only when the element was really taken out of the queue, and 0 for one that is
    // null, not set or already running.
    if (!e->s_set)
        return 0;
    auto it = std::find(d.items.begin(), d.items.end(), e);
    e->s_set = 0;
    if (it == d.items.end())
        return 0;
    d.items.erase(it);
    return 1;
}

void sysqelem_dequeue(void)
{
    displayqueue &d = DQ();
    eventcontext_bumpserial();
    long n;
    {
        std::lock_guard<std::recursive_mutex> lock(d.lock);
        // As in the main queue, the size at the start limits the pass, so tasks that set their
        // element again cannot hold it forever.
        n = std::min((long)d.items.size(), d.throttle.load());
    }
    for (long i = 0; i < n; i++) {
        _sysqelem *e;
        {
            std::lock_guard<std::recursive_mutex> lock(d.lock);
            // An earlier task may have unset elements that were counted. No trigger is needed on
            // this way out, because the next set finds the queue empty and triggers.
            if (d.items.empty())
                return;
            e = d.items.front();
            d.items.pop_front();
            e->s_set = 0;
        }
        eventcontext *ec = eventcontext_begin(EVENTCONTEXT_SYSQUEUE, 0, 0, e->s_taskobj);
        // The task runs without the lock and with the flag clear, so it may set the element again.
        // It also gets the element itself, which carries the two values given to sysqelem_new.
        if (e->s_fn)
            ((void (*)(void *, _sysqelem *))e->s_fn)(e->s_taskobj, e);
        eventcontext_end(ec);
    }
    bool more;
    {
        std::lock_guard<std::recursive_mutex> lock(d.lock);
        more = !d.items.empty();
    }
    // Elements still queued need a new trigger, because sysqelem_set stays silent while the queue
    // is not empty.
    if (more)
        trigger_display();
}

void sysqelem_setthrottle(long n, long *old)
{
    displayqueue &d = DQ();
    if (old)
        *old = d.throttle.load();
    // Passing -1 changes nothing, so a caller can read the current value through old.
    if (n != -1)
        d.throttle.store(n);
}

void sysqelem_set_triggersysqelemdequeuemethod(void (*fn)(void)) { DQ().trigger.store(fn); }

long sysqelem_pendingcount(void) { return sysqelem_count(); }

VEK_END_C
