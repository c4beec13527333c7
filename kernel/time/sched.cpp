/* Schedulers: the global one and per-patcher ones, their times, the global
 * poll, runs of unchained schedulers, chaining, stop and resume, takeover by
 * the audio library, the scheduler's side of MIDI input and the start-up
 * steps of the timing subsystem.
 *
 * One global poll runs at a time: it holds the global timer lock (taken with
 * a try-lock) for the whole pass and the global list lock only while it looks
 * at or takes the first clock, so tasks run with no list or queue lock held
 * and may set, unset or free any clock. A chained scheduler's clocks live in
 * the global list; moving them happens under both list locks, global first. */
#include "kernel/time/sched_private.h"
#include "kernel/once.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

using namespace vsched;

// The audio library reads this record by offset: six 8-byte fields make 48 bytes, with time at 16
// behind two function pointers. Moving or resizing a field stops the build here.
static_assert(sizeof(_schedtakeover) == 48, "takeover record layout");
static_assert(offsetof(_schedtakeover, time) == 16 && offsetof(_schedtakeover, overdrive) == 32,
              "takeover record layout");
// The MIDI drivers share this record by offset too; p_mapping at 104 plus one byte and 7 of
// padding gives the 112.
static_assert(sizeof(_midiportinfo) == 112 && offsetof(_midiportinfo, p_parsestate) == 64 &&
                  offsetof(_midiportinfo, p_data) == 96 && offsetof(_midiportinfo, p_mapping) == 104,
              "port record layout");

namespace {

// The scheduler this thread is running, or the one given to scheduler_set; null stands for the
// global one.
thread_local _scheduler *t_current;

// Null until schedclass() has registered the class; up to then is_scheduler() answers false for
// everything.
std::atomic<vekclass *> s_schedclass{nullptr};

// Loads the hook once, so the pointer tested is the one called even if another thread replaces it
// in between. A null hook does nothing.
void trigger(std::atomic<void (*)(void)> &hook)
{
    if (auto fn = hook.load())
        fn();
}

_schedtakeover &takeover_rec()
{
    static _schedtakeover r = {systimer_takeaction, sched_set_takeover, 0.0, 44100.0, &S().overdrive, 0};
    return r;
}

// The order of the tests matters: the object must be valid and have a full header before its class
// can be read.
bool is_scheduler(void *s)
{
    vekclass *c = s_schedclass.load();
    return s && c && object_valid(s) && !object_is_smallheader(s) && vek_class_of(s) == c;
}

// A scheduler whose timer lock is null or all ones has none of its own and shares the global
// scheduler's.
systhread_mutex timerlock_of(_scheduler *s)
{
    systhread_mutex m = s->s_timerlock;
    if (!m || m == (systhread_mutex)~(t_ptr_uint)0)
        return global()->s_timerlock;
    return m;
}

// How late, in ms, a clock may run and still see its own logical time. When the audio library
// drives the scheduler, passes come once per signal vector, so the slop is at least one vector
// long: 64 samples at 44100 Hz give 64 * 1000 / 44100, about 1.45 ms.
double current_slop()
{
    double slop = S().slop.load();
    if (S().takeover.load() && overdrive()) {
        _schedtakeover &r = takeover_rec();
        double sr = dload(&r.samplerate);
        if (sr > 0)
            slop = std::max(slop, (double)__atomic_load_n(&r.vectorsize, __ATOMIC_RELAXED) * 1000.0 / sr);
    }
    return slop;
}

/* Takes out of the list every clock pred accepts, in list order, and hands
 * each to taken (unlinked, its slot cleared). */
template <typename P, typename T> void remove_if(_scheduler *ls, P pred, T taken)
{
    // The caller holds ls's list lock. The successor is read before the unlink because taken may
    // chain the clock into another list through c_next.
    _clock *c = ls->s_clocks;
    while (c) {
        _clock *next = c->c_next;
        if (pred(c)) {
            list_unlink(&ls->s_clocks, c, ls);
            setslot(c, nullptr);
            taken(c);
        }
        c = next;
    }
}

// Pass locked when the caller already holds the list lock: that mutex is not recursive, so taking
// it again would deadlock.
void forget_clocks(_scheduler *ls, bool locked = false)
{
    if (!locked)
        systhread_mutex_lock(ls->s_listlock);
    list_forget(ls);
    if (!locked)
        systhread_mutex_unlock(ls->s_listlock);
}

void notify_transport(const char *msg)
{
    if (auto fn = S().h.transport.load())
        if (void *t = fn())
            object_notify(t, gensym(msg), nullptr);
}

void scheduler_free(_scheduler *s)
{
    // Without this, scheduler_get() on this thread would go on answering the freed scheduler.
    if (t_current == s)
        t_current = nullptr;
    _scheduler *ls = lock_list_of(s);
    // For a chained scheduler ls is the global one, so the c_sched test keeps the clocks of other
    // schedulers in place. A queue element already set by a removed clock is cancelled as well.
    remove_if(ls, [s](_clock *c) { return c->c_sched == s; }, [](_clock *c) { qelem_cancel(c->c_qelem); });
    bool chained = s->s_chained != 0;
    unlock_list(ls);
    if (chained)
        S().nchained.fetch_sub(1);
    systhread_mutex_free(s->s_listlock);
    systhread_mutex_free(s->s_timerlock);
    s->s_listlock = s->s_timerlock = nullptr;
    S().nsched.fetch_sub(1);
}

vekclass *schedclass()
{
    vek_once([] {
        vekclass *c = class_new("scheduler", nullptr, (method)scheduler_free, sizeof(_scheduler), nullptr,
                                ATOM_NOTHING, 0);
        class_addattr(c, attr_offset_new("owner", VEK_SYM("object"), ATTR_READONLY, nullptr, nullptr,
                                         (long)offsetof(_scheduler, s_owner)));
        // Chaining goes through accessor methods rather than a plain offset because a change has
        // to move the clocks between lists.
        class_addattr(c, attribute_new("chaintoglobal", VEK_SYM("long"), 0, (method)scheduler_attrgetchaintoglobal,
                                       (method)scheduler_attrsetchaintoglobal));
        class_register(VEK_SYM("nobox"), c);
        // Stored after registration, so a thread that sees the pointer sees a finished class.
        s_schedclass.store(c);
    });
    return s_schedclass.load();
}

} // namespace

/* Freeing an object purges its clocks from its scheduler and, for clocks
 * made before it found that scheduler, from the global one. */
void sched_qelempurge(object *o) { vsched::qelem_purge(o); }

void sched_purgeobject(object *o)
{
    void *s = scheduler_fromobject(o);
    scheduler_purgeclocks(s, o);
    // When the lookup already answered the global scheduler, one purge is enough.
    if (s != global())
        scheduler_purgeclocks(global(), o);
}

/* The kernel's "sched_init" start-up step: the scheduler, the takeover
 * record and the queue class. */
void sched_startup(void)
{
    scheduler_init();
    _schedtakeover &r = takeover_rec();
    r.action = systimer_takeaction;
    r.settakeover = sched_set_takeover;
    dstore(&r.time, 0.0);
    dstore(&r.samplerate, 44100.0);
    r.overdrive = &S().overdrive;
    // Published after the fields are filled, so whoever finds the record through the symbol reads
    // complete values.
    VEK_SYM("__takeover")->thing = &r;
    sysqelem_initclass();
    VEK_SYM("sched_midipacket_scheduler")->thing = reinterpret_cast<void *>(&sched_midipacket_scheduler);
    VEK_SYM("sched_disablequeue")->thing = reinterpret_cast<void *>(&sched_disablequeue);
}

namespace vsched {

// True when this thread's last try at the poll found the timer lock taken. sched_takepoll()
// answers 0 either way, so this is how a skipped poll is told from one that had nothing to do.
thread_local bool t_pollskipped;

// Built on first use and never deleted, so threads still running at exit can go on using it. The
// default hooks wake the headless main loop's pumps until others are installed.
state &S()
{
    static state *s = [] {
        auto *st = new state;
        st->h.triggerpoll.store([] { vek_mainloop_trigger(VEK_PUMP_SCHEDPOLL); });
        st->h.triggerdequeue.store([] { vek_mainloop_trigger(VEK_PUMP_QUEUE); });
        return st;
    }();
    return *s;
}

// The acquire load pairs with the release store in scheduler_init(), so a non-null pointer leads
// to a fully set up scheduler. The first caller creates it.
_scheduler *global()
{
    _scheduler *g = S().global.load(std::memory_order_acquire);
    if (__builtin_expect(g != nullptr, 1))
        return g;
    scheduler_init();
    return S().global.load(std::memory_order_acquire);
}

// Locks the list that holds s's clocks and answers its scheduler; release it with unlock_list().
// Chaining may change between choosing the list and getting its lock, so the choice is checked
// again under the lock and retried if it moved. Once this returns the choice holds, because
// scheduler_chaintoglobal() needs both list locks to change it.
_scheduler *lock_list_of(_scheduler *s)
{
    for (;;) {
        _scheduler *ls = listsched(s);
        systhread_mutex_lock(ls->s_listlock);
        if (listsched(s) == ls)
            return ls;
        systhread_mutex_unlock(ls->s_listlock);
    }
}

// Whether the stored time can be taken as it stands. A scheduler advanced by its owner always
// qualifies; otherwise the caller must be on the timer thread when overdrive is on or some
// scheduler is unchained, and on the main thread inside a poll in the remaining case.
bool in_scheduler_time(_scheduler *s)
{
    if ((vek_target_flags_get() & VEK_TARGET_VFT) || s->s_runbyplug)
        return true;
    if (overdrive() || !allchained())
        return systhread_istimerthread() != 0;
    return systhread_ismainthread() && S().inpoll.load();
}

_scheduler *current() { return t_current; }

// A clock with a queue element does not call its function here: it only sets the element, and the
// work is done when the queue is served. Callers pass copies of the clock's fields, since the
// clock may be freed once the list lock is dropped.
void run_clock(method fn, void *arg, qelem *element)
{
    if (element) {
        qelem_set(element);
        return;
    }
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, 0, arg);
    if (fn)
        ((void (*)(void *))fn)(arg);
    eventcontext_end(ec);
}

void stop_scheduler()
{
    // Raised before the list is emptied, so a poll starting from now on gives up at its first
    // check. Unchained schedulers drop their own clocks at their next run.
    S().stopcount.store(1);
    forget_clocks(global());
    vekcore_ouchstring("%s", "Choose Resume to restart the scheduler.");
    notify_transport("schedsuspended");
}

} // namespace vsched

VEK_BEGIN_C

/* ---- schedulers ---- */

void scheduler_init(void)
{
    vek_once([] {
        schedclass();
        _scheduler *g = (_scheduler *)scheduler_new();
        // Set directly rather than through scheduler_chaintoglobal(), which ignores the global
        // scheduler; it therefore counts in nsched but not in nchained.
        g->s_chained = 1;
        // Stored last: nothing called earlier in this block may rely on global().
        S().global.store(g, std::memory_order_release);
    });
}

void *scheduler_new(void)
{
    _scheduler *s = (_scheduler *)object_alloc(schedclass());
    if (!s)
        return nullptr;
    // The timer lock is recursive because it is held while tasks run, and a task may start another
    // pass on the same thread. The list lock is held only for short list work and is never taken
    // twice.
    if (systhread_mutex_new(&s->s_listlock, SYSTHREAD_MUTEX_NORMAL) ||
        systhread_mutex_new(&s->s_timerlock, SYSTHREAD_MUTEX_RECURSIVE)) {
        object_free(s);
        return nullptr;
    }
    S().nsched.fetch_add(1);
    return s;
}

// Answers the scheduler in force before, the global one if none was set, so the caller can put it
// back with a second call.
void *scheduler_set(void *s)
{
    _scheduler *prev = t_current ? t_current : global();
    t_current = (_scheduler *)s;
    return prev;
}

void *scheduler_get(void) { return t_current ? t_current : global(); }
void *scheduler_getglobal(void) { return global(); }

// Looks for "#S" on the object, then on its patcher "#P", and falls back to the global scheduler.
// A patcher's scheduler is remembered on the object, so the next call ends at the first lookup;
// the global fallback is not, so a scheduler the patcher gets later is still found.
void *scheduler_fromobject(void *o)
{
    _scheduler *g = global();
    if (!o || !object_valid(o) || object_is_smallheader(o))
        return g;
    void *s = nullptr;
    if (object_obex_lookup(o, VEK_SYM("#S"), &s) == VEK_ERR_NONE && is_scheduler(s))
        return s;
    void *p = nullptr;
    if (object_obex_lookup(o, VEK_SYM("#P"), &p) == VEK_ERR_NONE && p && object_valid(p) && !object_is_smallheader(p) &&
        object_obex_lookup(p, VEK_SYM("#S"), &s) == VEK_ERR_NONE && is_scheduler(s)) {
        /* By reference: the patcher owns its scheduler, the box only finds it. */
        object_obex_storeflags(o, VEK_SYM("#S"), s, OBEX_STORE_REFERENCE);
        return s;
    }
    return g;
}

void scheduler_chaintoglobal(void *sv, long flag)
{
    _scheduler *s = (_scheduler *)sv, *g = global();
    if (!s || s == g)
        return;
    // Reduced to 0 or 1 so that it can be compared with s_chained; any non-zero flag means chain.
    t_atom_long want = flag ? 1 : 0;
    systhread_mutex_lock(g->s_listlock);
    systhread_mutex_lock(s->s_listlock);
    if (s->s_chained != want) {
        _scheduler *from = s->s_chained ? g : s, *to = want ? g : s;
        // Moved clocks wait in a private chain, appended at its tail to keep their order, until
        // the flag has changed.
        _clock *moved = nullptr, **end = &moved;
        remove_if(from, [s](_clock *c) { return c->c_sched == s; },
                  [&end](_clock *c) {
                      *end = c;
                      end = &c->c_next;
                  });
        if (want)
            S().nchained.fetch_add(1);
        else
            S().nchained.fetch_sub(1);
        // Changed while both list locks are held, which is what the second check in lock_list_of()
        // relies on.
        __atomic_store_n(&s->s_chained, want, __ATOMIC_RELEASE);
        double before = g->s_clocks ? g->s_clocks->c_due : 0;
        while (_clock *c = moved) {
            moved = c->c_next;
            c->c_due = c->c_logical; /* an offset does not survive the move */
            // Clocks at or beyond the limit are not inserted again; remove_if() has cleared their
            // slot, so they end up unset.
            if (c->c_due < CLOCK_TIME_LIMIT) {
                list_insert(to, c);
                setslot(c, &to->s_clocks);
            }
        }
        // The timer thread waits for the first global clock, so it is woken when that changes:
        // with the first due at 500, a moved clock due at 120 takes its place and signals.
        if (to == g && g->s_clocks && g->s_clocks->c_due != before)
            systimer_signal();
    }
    // Read before the locks go, since the list may change right after.
    bool pending = g->s_clocks != nullptr;
    systhread_mutex_unlock(s->s_listlock);
    systhread_mutex_unlock(g->s_listlock);
    if (pending)
        timer_startifwanted();
}

t_vek_err scheduler_attrgetchaintoglobal(void *s, void *attr, long *argc, atom **argv)
{
    (void)attr;
    char alloc;
    if (!s || !argc || !argv || atom_alloc(argc, argv, &alloc))
        return VEK_ERR_GENERIC;
    atom_setlong(*argv, __atomic_load_n(&((_scheduler *)s)->s_chained, __ATOMIC_ACQUIRE) ? 1 : 0);
    return VEK_ERR_NONE;
}

// An empty argument list counts as 0 and unchains the scheduler.
t_vek_err scheduler_attrsetchaintoglobal(void *s, void *attr, long argc, atom *argv)
{
    (void)attr;
    if (!s)
        return VEK_ERR_INVALID_PTR;
    scheduler_chaintoglobal(s, argc > 0 && argv ? (atom_getlong(argv) != 0) : 0);
    return VEK_ERR_NONE;
}

// Inside an audio perform routine the answer is the time last given to
// scheduler_setaudioschedulertime(); everywhere else it is worked out afresh.
void scheduler_gettime(void *s, double *time)
{
    if (!time)
        return;
    _scheduler *x = s ? (_scheduler *)s : global();
    if (systhread_inaudioperform())
        *time = dload(&listsched(x)->s_audiotime);
    else
        scheduler_gettime_nocache(x, time);
}

void scheduler_gettime_nocache(void *sv, double *time)
{
    if (!time)
        return;
    _scheduler *s = sv ? (_scheduler *)sv : global();
    _scheduler *g = listsched(s);
    if (in_scheduler_time(s)) {
        // A scheduler whose time is still 0 starts from the global time, so its first clocks are
        // not measured from zero.
        if (dload(&s->s_time) == 0)
            dstore(&s->s_time, dload(&global()->s_time));
        *time = dload(&g->s_time);
        return;
    }
    /* Outside the scheduler's thread: the time at the last poll plus the
     * real time since; it never goes back and moves in steps above 2 ms. */
    double v = timer_now() - dload(&g->s_pollstart) + dload(&g->s_time);
    // Example: a poll began at timer time 1000 with scheduler time 1000. At 1003 the estimate is
    // 1003, more than 2 above the last answer of 1000, so 1003 is handed out; at 1004.5 the answer
    // is still 1003.
    double last = dload(&s->s_lastestimate);
    if (v > last + 2.0) {
        dstore(&s->s_lastestimate, v);
        last = v;
    }
    *time = last;
}

void scheduler_settime(void *s, double time)
{
    // Setting the global time through null also updates the takeover record, so the audio library
    // counts on from the same value.
    if (!s) {
        dstore(&global()->s_time, time);
        dstore(&takeover_rec().time, time);
        return;
    }
    dstore(&((_scheduler *)s)->s_time, time);
}

void scheduler_setaudioschedulertime(void *s, double time)
{
    // Written where scheduler_gettime() reads it: for a chained scheduler, in the global one.
    if (s)
        dstore(&listsched((_scheduler *)s)->s_audiotime, time);
}

long scheduler_getaudiooffset(void *s, double *offset)
{
    double off = 0;
    long answer = 0;
    // An offset exists only while the audio library drives the scheduler on the timer thread;
    // otherwise the offset is 0 and so is the answer.
    if (overdrive() && S().takeover.load() && systhread_istimerthread()) {
        _scheduler *x = s ? (_scheduler *)s : global();
        double now;
        // The uncached call is needed: scheduler_gettime() could answer s_audiotime itself here,
        // and the difference would be 0.
        scheduler_gettime_nocache(x, &now);
        off = now - dload(&listsched(x)->s_audiotime);
        answer = 1;
    }
    if (offset)
        *offset = off;
    return answer;
}

void scheduler_shift(void *sv, double delta)
{
    _scheduler *s = sv ? (_scheduler *)sv : global();
    _scheduler *ls = lock_list_of(s);
    // Time and clocks move by the same amount, so remaining delays and the sort order stay as they
    // were: time 100 with a clock due at 150, shifted by 1000, becomes 1100 and 1150, still 50 ms
    // away.
    dstore(&s->s_time, dload(&s->s_time) + delta);
    for (_clock *c = s->s_clocks; c; c = c->c_next) {
        c->c_due += delta;
        c->c_logical += delta;
    }
    unlock_list(ls);
}

void scheduler_purgeclocks(void *sv, void *owner)
{
    _scheduler *s = sv ? (_scheduler *)sv : global();
    _clock *records = nullptr, **end = &records;
    _scheduler *ls = lock_list_of(s);
    remove_if(ls, [s, owner](_clock *c) { return c->c_owner == owner && c->c_sched == s; },
              [&end](_clock *c) {
                  // Only one-shot schedule records are collected for freeing; other clocks are
                  // just unset and stay with their owner.
                  if (is_schedule_record(c->c_arg)) {
                      *end = c;
                      end = &c->c_next;
                  }
              });
    // The records are freed after the unlock, so no list lock is held during that work.
    unlock_list(ls);
    /* One-shot records die with their receiver; the call never runs. */
    while (_clock *c = records) {
        // The next link is taken before the record is freed.
        records = c->c_next;
        c->c_next = nullptr;
        schedule_purgefree(c->c_arg);
    }
}

void scheduler_run(void *s, double now) { scheduler_run_flags(s, 0, now); }

void scheduler_run_flags(void *sv, long flags, double now)
{
    _scheduler *s = (_scheduler *)sv;
    if (!s)
        return;
    state &st = S();
    // With SCHEDULER_RUN_LOCKED neither the timer lock nor the list lock is taken anywhere below,
    // so the caller must keep other threads out for the whole run.
    bool locked = (flags & SCHEDULER_RUN_LOCKED) != 0;
    double slop = current_slop();
    // Together with s_time this is the base of the estimate scheduler_gettime_nocache() gives
    // outside a run.
    dstore(&s->s_pollstart, timer_now());
    if (st.stopcount.load()) {
        forget_clocks(s, locked);
        return;
    }
    if (!(flags & SCHEDULER_RUN_NOTIMERMARK) && !systhread_ismainthread())
        systhread_marktimerthread(1);
    systhread_mutex tl = timerlock_of(s);
    // If another thread holds the lock this run is given up, not delayed; the clocks stay set for
    // a later one.
    if (!locked && systhread_mutex_trylock(tl) != 0)
        return;
    // Saved and restored, so a run started from within a task leaves the outer run's scheduler in
    // force.
    _scheduler *prev = t_current;
    t_current = s;
    // Caps the tasks of one run; a task that keeps setting its clock to now cannot hold the thread
    // for ever.
    long throttle = st.pollthrottle.load();
    for (long i = 0; i < throttle; i++) {
        if (!locked)
            systhread_mutex_lock(s->s_listlock);
        _clock *c = s->s_clocks;
        if (!c || now < c->c_logical) {
            if (!locked)
                systhread_mutex_unlock(s->s_listlock);
            break;
        }
        dstore(&s->s_time, dload(&s->s_time) - c->c_due < slop ? c->c_logical : now);
        // The clock is unset before its task runs, so the task can set it again. Its fields are
        // copied while the list lock still protects them.
        list_pophead(s);
        method fn = c->c_fn;
        void *arg = c->c_arg;
        qelem *q = c->c_qelem;
        if (!locked)
            systhread_mutex_unlock(s->s_listlock);
        run_clock(fn, arg, q);
    }
    // Tasks may have left an earlier logical time behind; the run ends at now.
    dstore(&s->s_time, now);
    if (!locked)
        systhread_mutex_unlock(tl);
    t_current = prev;
}

void scheduler_is_run_by_pluginterface(void *s)
{
    // From here on in_scheduler_time() is true for s on every thread, so its stored time is
    // answered without a real-time estimate.
    if (s)
        ((_scheduler *)s)->s_runbyplug = 1;
}

systhread_mutex scheduler_get_timer_critical(void *s)
{
    _scheduler *x = s ? (_scheduler *)s : global();
    // For a chained scheduler this is the global timer lock, the one held while its clocks run.
    return timerlock_of(listsched(x));
}

/* ---- the global poll ---- */

void sched_poll(long from_main)
{
    double now = timer_current();
    sched_takepoll(from_main, &now);
}

// One pass over waiting MIDI packets and due global clocks at time *nowp. The answer is 0 in every
// case; a pass refused because the lock was taken shows only in t_pollskipped.
long sched_takepoll(long from_main, const double *nowp)
{
    state &st = S();
    _scheduler *g = global();
    if (!nowp)
        return 0;
    if (st.stopcount.load()) {
        forget_clocks(g);
        return 0;
    }
    bool onmain = systhread_ismainthread() != 0;
    if (!from_main && !onmain)
        systhread_marktimerthread(1);
    t_pollskipped = false;
    // Fails when another thread is polling. The lock is recursive, so a poll started by a task on
    // the same thread gets through.
    if (systhread_mutex_trylock(g->s_timerlock) != 0) {
        t_pollskipped = true;
        return 0;
    }
    double now = *nowp;
    dstore(&g->s_time, now);
    dstore(&g->s_pollstart, timer_now());
    // Remembered because of such nested polls: resetting the flag to 0 at the inner one's end
    // would make the outer one look finished.
    char wasinpoll = st.inpoll.load();
    if (onmain)
        st.inpoll.store(1);
    auto midiusing = st.h.midiusing.load();
    bool midi = midiusing && midiusing();
    double slop = current_slop();
    // Packets stamped more than a second ago are moved to now: with now at 5000, one from 3500 is
    // delivered at 5000 and one from 4200 keeps its time.
    double stale = now - 1000.0;
    long throttle = st.pollthrottle.load();
    // Each turn delivers at most one packet and runs at most one clock, so neither kind can starve
    // the other.
    for (long i = 0; i < throttle; i++) {
        dstore(&g->s_time, now);
        bool delivered = false;
        if (midi) {
            auto rcv = st.h.midircv.load();
            _midipacket p;
            p.m_data = nullptr;
            if (rcv && rcv(&p) == 0) {
                if (p.m_time < stale)
                    p.m_time = now;
                sched_midipacket_scheduler_impl(p.m_port, p.m_data, (long)p.m_length, g, 1, p.m_time, stale);
                // Short packets keep their data inside p itself, which must not be freed.
                if (p.m_data && p.m_data != p.m_inline)
                    sysmem_freeptr(p.m_data);
                // Delivery set the scheduler's time to the packet's stamp; undo that before
                // looking at the clocks.
                dstore(&g->s_time, now);
                delivered = true;
            }
        }
        systhread_mutex_lock(g->s_listlock);
        _clock *c = g->s_clocks;
        // The list is sorted by due time, so the first clock decides. After a delivered packet the
        // loop goes on, as more packets may wait; it ends when neither packet nor clock was ready.
        if (!c || c->c_due > now) {
            systhread_mutex_unlock(g->s_listlock);
            if (delivered)
                continue;
            break;
        }
        // With slop 20 and now 1010, a clock due at 1005 sees its logical time, while one due at
        // 900 is 110 late and sees 1010. Small delays thus do not add up in tasks that set their
        // clock again.
        dstore(&g->s_time, now - c->c_due < slop ? c->c_logical : now);
        list_pophead(g);
        method fn = c->c_fn;
        void *arg = c->c_arg;
        qelem *q = c->c_qelem;
        systhread_mutex_unlock(g->s_listlock);
        run_clock(fn, arg, q);
        if (st.stopcount.load())
            break; /* a task stopped the scheduler: nothing more runs */
    }
    dstore(&g->s_time, now);
    if (onmain)
        st.inpoll.store(wasinpoll);
    // After a poll from the main thread the timer thread is woken if clocks remain, so that it
    // waits for the current first one.
    if (from_main) {
        systhread_mutex_lock(g->s_listlock);
        if (g->s_clocks)
            systimer_signal();
        systhread_mutex_unlock(g->s_listlock);
    }
    systhread_mutex_unlock(g->s_timerlock);
    return 0;
}

long sched_isinpoll(void)
{
    if (!overdrive() && allchained())
        return systhread_ismainthread() && S().inpoll.load() ? 1 : 0;
    return systhread_istimerthread() ? 1 : 0;
}

// Both parts are needed: the flag is also seen by other threads while the main thread serves the
// queue.
long sched_isinqueue(void) { return S().inqueue.load() && systhread_ismainthread() ? 1 : 0; }

// Answers the previous setting so that the caller can restore it.
long sched_disablequeue(long flag) { return S().queuedisabled.exchange(flag); }

void sched_takedump(void)
{
    _scheduler *g = global();
    struct line {
        double due, logical;
    };
    // Lines are copied under the list lock and posted after it is released, so printing does not
    // hold up the timer.
    std::vector<line> lines;
    double time;
    systhread_mutex_lock(g->s_listlock);
    time = dload(&g->s_time);
    for (_clock *c = g->s_clocks; c; c = c->c_next)
        lines.push_back({c->c_due, c->c_logical});
    systhread_mutex_unlock(g->s_listlock);
    post("time %.4f", time);
    for (size_t i = 0; i < lines.size(); i++)
        post("%3ld: t %8.2f %8.2f", (long)i, lines[i].due, lines[i].logical);
}

/* ---- settings and state ---- */

void sched_setpollthrottle(long n, long *old)
{
    // The old value is optional. A new value of -1 changes nothing, which makes the call a plain
    // read.
    if (old)
        *old = S().pollthrottle.load();
    if (n != -1)
        S().pollthrottle.store(n);
}

void sched_setqueuethrottle(long n, long *old)
{
    if (old)
        *old = S().queuethrottle.load();
    if (n != -1)
        S().queuethrottle.store(n);
}

void sched_setslop(double *old, double slop)
{
    if (old)
        *old = S().slop.load();
    // As with the throttles, -1 means read only.
    if (slop != -1)
        S().slop.store(slop);
}

void sched_stop(void)
{
    // Only the step from 0 to 1 does the stopping; further calls just raise the count.
    if (S().stopcount.fetch_add(1) == 0)
        stop_scheduler();
}

void sched_restart(void)
{
    // Clears the whole count, so one restart ends any number of stops. Clocks dropped by the stop
    // are not set again.
    S().stopcount.store(0);
    notify_transport("schedresumed");
}

long sched_isstopped(void) { return S().stopcount.load() ? 1 : 0; }

void sched_preempt(short current, short wanted)
{
    // Matters only while the audio library has taken over and overdrive really changes. The timer
    // is stopped while the library drives, so leaving overdrive restarts it from the library's
    // time, and entering overdrive stops it and hands its time to the library.
    if (!S().takeover.load() || (current != 0) == (wanted != 0))
        return;
    _schedtakeover &r = takeover_rec();
    if (current) { /* back to the timer thread, at the library's time */
        systimer_settime(dload(&r.time));
        systimer_start();
    } else {
        systimer_stop();
        dstore(&r.time, systimer_gettime());
    }
}

long sched_getoverdrive(void) { return overdrive() ? 1 : 0; }

void sched_setoverdrive(long on)
{
    // This is the byte the takeover record points at, so the audio library sees the change too.
    __atomic_store_n(&S().overdrive, (char)(on != 0), __ATOMIC_RELAXED);
    _scheduler *g = global();
    systhread_mutex_lock(g->s_listlock);
    // Wakes the timer thread so that it acts on the new flag without waiting for its next clock.
    systimer_signal();
    systhread_mutex_unlock(g->s_listlock);
}

void sched_set_takeover(void *p)
{
    state &st = S();
    _schedtakeover &r = takeover_rec();
    // p counts only as null or not, and repeating the present state does nothing. The timer is
    // stopped before its time is copied, so the library carries on from the final value.
    if (p && !st.takeover.load()) {
        if (overdrive())
            systimer_stop();
        dstore(&r.time, systimer_gettime());
        st.takeover.store(1);
    } else if (!p && st.takeover.load()) {
        if (overdrive()) {
            systimer_settime(dload(&r.time));
            if (!st.closing.load())
                systimer_start();
        }
        st.takeover.store(0);
    }
}

_schedtakeover *sched_gettakeover(void) { return &takeover_rec(); }

void sched_close(void)
{
    // Set before audio is switched off: if that makes the library give back control,
    // sched_set_takeover() must not start the timer again.
    S().closing.store(1);
    void *dsp = VEK_SYM("dsp")->thing;
    if (dsp && object_valid(dsp))
        object_attr_setlong(dsp, VEK_SYM("attr_dspstate"), 0);
    systimer_stop();
    if (auto stop = S().h.midistop.load())
        stop();
}

void sched_startlater(void) { timer_startlater(); }

/* ---- hooks ---- */

void sched_set_schedshouldstopmethod(long (*fn)(void)) { S().h.shouldstop.store(fn); }
void sched_set_triggerschedpollmethod(void (*fn)(void)) { S().h.triggerpoll.store(fn); }
void sched_set_triggerscheddequeuemethod(void (*fn)(void)) { S().h.triggerdequeue.store(fn); }
void sched_triggerschedpoll(void) { trigger(S().h.triggerpoll); }
void sched_triggerscheddequeue(void) { trigger(S().h.triggerdequeue); }
void sched_set_midiin_sendinput_method(sched_midiin_method fn) { S().h.midiin.store(fn); }
void sched_set_stdin_sendinput_method(sched_stdin_method fn) { S().h.stdinput.store(fn); }
void sched_set_stdin_handlemapping_method(sched_mapping_method fn) { S().h.mapping.store(fn); }
void sched_set_tracerholdsmainmethod(long (*fn)(void)) { S().h.tracerholds.store(fn); }
void sched_set_globaltransportmethod(void *(*fn)(void)) { S().h.transport.store(fn); }

void sched_set_midisource(long (*usingdriver)(void), long (*haspacket)(void), long (*rcvpacket)(_midipacket *),
                          void (*stop)(void))
{
    // The poll asks usingdriver once per pass; with null there it takes no packets.
    hooks &h = S().h;
    h.midiusing.store(usingdriver);
    h.midihas.store(haspacket);
    h.midircv.store(rcvpacket);
    h.midistop.store(stop);
}

/* ---- MIDI delivery ---- */

void sched_midipacket_scheduler(_midiportinfo *port, unsigned char *data, long length, void *sched, double time,
                                double stale)
{
    // Mapping 0 leaves out the mapping hook; the raw and input hooks run as for a polled packet.
    sched_midipacket_scheduler_impl(port, data, length, sched, 0, time, stale);
}

void sched_midipacket_scheduler_impl(_midiportinfo *port, unsigned char *data, long length, void *sv, long mapping,
                                     double time, double stale)
{
    (void)stale;
    if (!port || !data || length <= 0)
        return;
    _scheduler *s = sv ? (_scheduler *)sv : global();
    hooks &h = S().h;
    auto raw = h.midiin.load();
    // Points into the caller's data, which the poll frees right after delivery, so a hook that
    // needs the bytes later must copy them.
    port->p_data = data;
    port->p_length = length;
    dstore(&s->s_time, time);
    unsigned char status = data[0];
    // Real-time bytes may arrive in the middle of another message, so they go out before the parse
    // state, channel and exclusive flag are touched.
    if (status >= 0xF8) {
        unsigned char copy = status;
        if (raw)
            raw(1, s, port->p_parsestate, port, &copy, 1, time);
        return;
    }
    // Called before the status byte is parsed, so the hook gets the state left by the previous
    // packet.
    if (raw)
        raw(2, s, port->p_parsestate, port, data, length, time);
    // Example: 0x93 on a port with offset 16 gives state 1 and channel 19, and p_data skips the
    // status byte. Without a status byte, state and channel carry over from the last one. 0xF0 and
    // 0xF7 give state 7 and stay part of the data.
    if (status & 0x80) {
        port->p_parsestate = (status >> 4) & 7;
        port->p_channel = (status & 15) + port->p_offset;
        if (status == 0xF0 || status == 0xF7)
            port->p_insysex = 1;
        else
            port->p_data = data + 1;
    }
    // Runs ahead of the input hook, so mappings see the data first.
    if (mapping)
        if (auto map = h.mapping.load())
            map(port->p_parsestate, port, port->p_data, time);
    if (auto in = h.stdinput.load())
        in(s, port->p_parsestate, port, port->p_data, time);
    /* One look per packet: the exclusive message ends with the packet holding 0xF7. */
    if (port->p_insysex) {
        if (raw)
            raw(3, s, port->p_parsestate, port, port->p_data, (long)port->p_length, time);
        // Counted from p_data, which may lie one byte past the start. For F0 7E F7 it is 3 and the
        // end is found at index 2; a packet starting with F7 sets the flag above and clears it
        // here at index 0.
        long n = (long)(data + length - port->p_data);
        for (long i = 0; i < n; i++)
            if (port->p_data[i] == 0xF7) {
                port->p_insysex = 0;
                break;
            }
    }
}

VEK_END_C
