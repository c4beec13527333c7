/* The time base, the "timer" thread, the takeover action and the
 * main-thread pumps with the headless main loop that drives them.
 *
 * The timer time is host time (CLOCK_MONOTONIC) less a start point that
 * setting the time moves, so it is continuous and can be re-based. The
 * timer thread holds the global list lock except while it waits or polls,
 * and always waits on the condition that clock insertion signals under that
 * lock, so no wake-up is lost. Each pump runs only when triggered, at most
 * once per interval measured from the end of its previous run, and never
 * twice at once; a burst of triggers gives one run. */
#include "kernel/time/sched_private.h"
#include "kernel/once.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <sys/prctl.h>

using namespace vsched;

namespace {

/* ---- time base ---- */

std::atomic<long long> s_start{LLONG_MIN};
std::atomic<double> s_current{0};
std::atomic<double> s_interval{0};

long long host_ns() { return (long long)systime_hosttime_ns(); }

long long start_ns()
{
    long long s = s_start.load(std::memory_order_acquire);
    if (__builtin_expect(s != LLONG_MIN, 1))
        return s;
    long long h = host_ns();
    return s_start.compare_exchange_strong(s, h) ? h : s;
}

void rebase(double ms)
{
    start_ns();
    s_start.store(host_ns() - (long long)std::llround(ms * 1e6), std::memory_order_release);
}

/* ---- the timer thread ---- */

struct timerrun {
    std::atomic<bool> exit{false};
    bool detached = false;      /* stopped by one of its own tasks: the thread frees this */
    systhread thread = nullptr;
};

std::mutex s_ctl;                       /* serialises start and stop */
std::atomic<timerrun *> s_run{nullptr};
std::atomic<bool> s_wanted{false};      /* started at its first work */
std::atomic<systhread_cond> s_cond{nullptr};
thread_local bool t_istimer;

systhread_cond cond()
{
    systhread_cond c = s_cond.load(std::memory_order_acquire);
    if (c)
        return c;
    vek_once([] {
        systhread_cond made = nullptr;
        systhread_cond_new(&made, 0);
        s_cond.store(made, std::memory_order_release);
    });
    return s_cond.load(std::memory_order_acquire);
}

/* What an audio driver calls when its I/O starts, found by name. */
void publish_startiovector()
{
    VEK_SYM("systimer_notifystartiovector")->thing = reinterpret_cast<void *>(&systimer_notifystartiovector);
}

void *timer_main(void *arg)
{
    timerrun *run = (timerrun *)arg;
    t_istimer = true;
    systhread_set_name("timer");
    if (mach_set_realtime(1000000, 200000, 1000000) != 0) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            veklogger_log(nullptr, VEKLOG_WARN, "mactimer: move_pthread_to_realtime_scheduling_class failed!\n");
    }
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); /* wake at the due time, not up to 50 us after */
    if (s_interval.load() == 0)
        s_interval.store(1.0);
    _scheduler *g = global();
    systhread_cond c = cond();
    state &st = S();
    s_current.store(systimer_gettime());
    systhread_mutex_lock(g->s_listlock);
    while (!run->exit.load()) {
        auto has = st.h.midihas.load();
        bool packet = has && has();
        double t = systimer_gettime();
        double wait = g->s_clocks ? g->s_clocks->c_due - t : 5000.0;
        wait = std::min(wait, 5000.0);
        if (!packet && wait > 0) {
            systhread_cond_timedwait(c, g->s_listlock, wait / 1000.0);
            continue;
        }
        s_current.store(t);
        if (overdrive()) {
            systhread_mutex_unlock(g->s_listlock);
            systimer_pollaction();
            systhread_mutex_lock(g->s_listlock);
            if (t_pollskipped) /* another thread is polling: give it the processor rather than spin */
                systhread_cond_timedwait(c, g->s_listlock, 0.0002);
        } else {
            sched_triggerschedpoll();
            systhread_cond_timedwait(c, g->s_listlock, 0.001);
        }
    }
    systhread_mutex_unlock(g->s_listlock);
    if (run->detached)
        delete run;
    return nullptr;
}

/* ---- pumps and the headless loop ---- */

struct pump {
    double interval;
    void (*work)(void);
    double lastrun = 0;
    double deadline = 0;
    bool triggered = false, armed = false, running = false;
};

struct mainloop {
    std::mutex lock;
    std::condition_variable wake;
    unsigned long seq = 0;      /* bumped by every trigger that arms a pump, and every wake */
    pump pumps[3] = {{2.0, sched_pump_queue}, {1000.0 / 30.0, sched_pump_sysqueue}, {2.0, sched_pump_schedpoll}};
};

mainloop &ML()
{
    static mainloop *m = new mainloop;
    return *m;
}

/* Asks for the next run: a timer for the rest of the interval, or, with
 * 1 ms or less left, at once (the posted message of a message loop). */
void rearm(pump &p, double now)
{
    double remaining = std::max(p.interval - std::max(now - p.lastrun, 0.0), 0.0);
    p.armed = true;
    p.deadline = remaining > 1.0 ? now + std::floor(remaining) : now;
}

void invoke(long which)
{
    mainloop &m = ML();
    pump &p = m.pumps[which];
    {
        std::lock_guard<std::mutex> lock(m.lock);
        p.running = true;
        p.triggered = false;
        p.armed = false;
    }
    struct finish {
        mainloop &m;
        pump &p;
        ~finish()
        {
            std::lock_guard<std::mutex> lock(m.lock);
            double now = systimer_gettime();
            p.lastrun = now;
            p.running = false;
            if (p.triggered && !p.armed)
                rearm(p, now);
        }
    } guard{m, p};
    p.work();
}

/* Stands in for what the timer thread would do while it is not running:
 * with overdrive off, asks for a poll once the first clock is due. Also
 * re-triggers a pump whose queue holds work. Answers when to look again. */
double standin()
{
    double next = HUGE_VAL;
    if (!s_run.load() && !overdrive()) {
        _scheduler *g = global();
        systhread_mutex_lock(g->s_listlock);
        bool any = g->s_clocks != nullptr;
        double due = any ? g->s_clocks->c_due : 0;
        systhread_mutex_unlock(g->s_listlock);
        double t = systimer_gettime();
        if (any && due <= t) {
            s_current.store(t);
            vek_mainloop_trigger(VEK_PUMP_SCHEDPOLL);
        } else if (any)
            next = due;
    }
    if (qelem_pendingcount() > 0)
        vek_mainloop_trigger(VEK_PUMP_QUEUE);
    if (sysqelem_count() > 0)
        vek_mainloop_trigger(VEK_PUMP_SYSQUEUE);
    return next;
}

bool valid_pump(long which) { return which >= 0 && which < 3; }

} // namespace

namespace vsched {

double timer_now() { return systimer_gettime(); }
void timer_setcurrent(double t) { s_current.store(t); }
double timer_current() { return s_current.load(); }

void timer_startlater()
{
    publish_startiovector();
    s_wanted.store(true);
    _scheduler *g = global();
    systhread_mutex_lock(g->s_listlock);
    bool pending = g->s_clocks != nullptr;
    systhread_mutex_unlock(g->s_listlock);
    if (pending)
        systimer_start();
}

bool timer_startifwanted()
{
    if (s_wanted.load(std::memory_order_relaxed) && !s_run.load())
        systimer_start();
    return s_run.load() != nullptr;
}

void mainloop_wake()
{
    mainloop &m = ML();
    {
        std::lock_guard<std::mutex> lock(m.lock);
        m.seq++;
    }
    m.wake.notify_all();
}

} // namespace vsched

VEK_BEGIN_C

/* ---- timer ---- */

double systimer_gettime(void) { return (double)(host_ns() - start_ns()) * 1e-6; }

void systimer_settime(double time)
{
    s_current.store(time);
    rebase(time);
}

double systimer_getcurrenttime(void) { return s_current.load(); }

void systimer_start(void)
{
    std::lock_guard<std::mutex> guard(s_ctl);
    s_wanted.store(false);
    if (s_run.load())
        return;
    publish_startiovector();
    global();
    cond();
    timerrun *run = new timerrun;
    long err = systhread_create(timer_main, run, 0, 0, 0, &run->thread);
    if (err) {
        error("mactimer thread could not be created: %d", (int)err);
        delete run;
        return;
    }
    s_run.store(run);
}

void systimer_stop(void)
{
    timerrun *run;
    {
        std::lock_guard<std::mutex> guard(s_ctl);
        s_wanted.store(false);
        run = s_run.exchange(nullptr);
        if (!run)
            return;
        _scheduler *g = global();
        systhread_mutex_lock(g->s_listlock);
        run->exit.store(true);
        systhread_cond_signal(cond());
        systhread_mutex_unlock(g->s_listlock);
    }
    if (t_istimer) { /* stopped from one of its own tasks: it ends when the task returns */
        run->detached = true;
        systhread_detach(run->thread);
        return;
    }
    systhread_join(run->thread, nullptr);
    delete run;
}

long systimer_isstarted(void) { return s_run.load() ? 1 : 0; }

void systimer_signal(void)
{
    if (systhread_cond c = s_cond.load(std::memory_order_acquire))
        systhread_cond_signal(c);
    if (!s_run.load())
        mainloop_wake();
}

void systimer_pollaction(void) { sched_poll(0); }

double systimer_setinterval(double ms)
{
    double v = std::max(ms, 1.0);
    s_interval.store(v);
    return v;
}

void systimer_takeaction(void)
{
    if (!overdrive())
        return;
    _schedtakeover *r = sched_gettakeover();
    double t = dload(&r->time);
    if (std::fabs(systimer_gettime() - t) > 100.0) {
        s_current.store(t);
        rebase(t);
    }
    sched_takepoll(0, &t);
    dstore(&r->time, t);
}

void systimer_notifystartiovector(void)
{
    double t = dload(&sched_gettakeover()->time);
    if (std::fabs(systimer_gettime() - t) > 1.0) {
        s_current.store(t);
        rebase(t);
    }
}

/* ---- pumps ---- */

static bool tracer_holds()
{
    auto fn = S().h.tracerholds.load();
    return fn && fn();
}

void sched_pump_queue(void)
{
    if (!tracer_holds())
        sched_dequeue();
}

void sched_pump_sysqueue(void) { sysqelem_dequeue(); }

void sched_pump_schedpoll(void)
{
    if (!overdrive() && !tracer_holds())
        sched_poll(1);
}

/* ---- headless main loop ---- */

void vek_mainloop_trigger(long which)
{
    if (!valid_pump(which))
        return;
    mainloop &m = ML();
    {
        std::lock_guard<std::mutex> lock(m.lock);
        pump &p = m.pumps[which];
        /* A pump already triggered is armed or running: nothing a waiter
         * reads changes, and waking it would only make it look again, so a
         * loop that triggers while it waits for the interval would spin. */
        if (p.triggered)
            return;
        p.triggered = true;
        if (!p.armed && !p.running)
            rearm(p, systimer_gettime());
        m.seq++;
    }
    m.wake.notify_all();
}

void vek_mainloop_setinterval(long which, double ms)
{
    if (!valid_pump(which) || !(ms >= 0))
        return;
    std::lock_guard<std::mutex> lock(ML().lock);
    ML().pumps[which].interval = ms;
}

double vek_mainloop_getinterval(long which)
{
    if (!valid_pump(which))
        return 0;
    std::lock_guard<std::mutex> lock(ML().lock);
    return ML().pumps[which].interval;
}

long vek_mainloop_runonce(double timeout_ms)
{
    mainloop &m = ML();
    double end = systimer_gettime() + std::max(timeout_ms, 0.0);
    for (;;) {
        unsigned long seq;
        {
            std::lock_guard<std::mutex> lock(m.lock);
            seq = m.seq;
        }
        double clockdue = standin();
        std::unique_lock<std::mutex> lock(m.lock);
        double t = systimer_gettime();
        bool due[3] = {false, false, false};
        bool any = false;
        double wake = end;
        for (int i = 0; i < 3; i++) {
            pump &p = m.pumps[i];
            if (!p.armed || p.running)
                continue;
            if (p.deadline <= t)
                any = due[i] = true;
            else
                wake = std::min(wake, p.deadline);
        }
        if (any) {
            lock.unlock();
            long ran = 0;
            for (int i = 0; i < 3; i++)
                if (due[i]) {
                    invoke(i);
                    ran++;
                }
            return ran;
        }
        if (t >= end)
            return 0;
        if (m.seq != seq)
            continue;
        wake = std::min(std::min(wake, clockdue), t + 100.0);
        m.wake.wait_for(lock, std::chrono::duration<double, std::milli>(std::max(wake - t, 0.0)));
    }
}

long vek_mainloop_run_until_idle(double max_seconds)
{
    double end = systimer_gettime() + std::max(max_seconds, 0.0) * 1000.0;
    while (vek_mainloop_pending()) {
        double t = systimer_gettime();
        if (t >= end)
            return 0;
        vek_mainloop_runonce(std::min(end - t, 100.0));
    }
    return 1;
}

long vek_mainloop_pending(void)
{
    _scheduler *g = global();
    systhread_mutex_lock(g->s_listlock);
    bool clocks = g->s_clocks != nullptr;
    systhread_mutex_unlock(g->s_listlock);
    return clocks || qelem_pendingcount() > 0 || qelem_idlependingcount() > 0 || sysqelem_count() > 0 ? 1 : 0;
}

VEK_END_C
