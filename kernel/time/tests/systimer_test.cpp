// The time base, the timer thread with overdrive on and off, the headless
// main loop and its pumps, and the start-up steps of the timing subsystem
// (checked in a forked child, since start-up runs once a process). Timing
// is only ever bounded generously.
#include "tests/support/sched.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace schedtest;

namespace {

using steady = std::chrono::steady_clock;

// Uses the standard steady clock, so waits are measured independently of the time base under test.
double ms_since(steady::time_point t0)
{
    return std::chrono::duration<double, std::milli>(steady::now() - t0).count();
}

// Waits at most five seconds for pred.
template <typename P> bool eventually(P pred)
{
    // The predicate is tested before the deadline, so a condition that already holds returns true
    // without sleeping.
    auto t0 = steady::now();
    while (!pred()) {
        if (ms_since(t0) > 5000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The timer thread and the pump intervals belong to the whole process, so each test has to hand
// them back as it found them.
class SystimerTest : public SchedFixture {
protected:
    void TearDown() override
    {
        // Stopped before the base fixture is torn down, so no timer thread is still at work on
        // what that removes. Tests that fail halfway rely on this too.
        systimer_stop();
        for (long p : {VEK_PUMP_QUEUE, VEK_PUMP_SYSQUEUE, VEK_PUMP_SCHEDPOLL})
            vek_mainloop_setinterval(p, intervals_[p]);
        SchedFixture::TearDown();
    }
    void SetUp() override
    {
        SchedFixture::SetUp();
        for (long p : {VEK_PUMP_QUEUE, VEK_PUMP_SYSQUEUE, VEK_PUMP_SCHEDPOLL})
            intervals_[p] = vek_mainloop_getinterval(p);
    }
    // Indexed by the pump constants themselves, which therefore have to lie between 0 and 2.
    double intervals_[3] = {};
};

TEST_F(SystimerTest, TimeBaseIsContinuousAndCanBeRebased)
{
    double a = systimer_gettime(), b = systimer_gettime();
    EXPECT_GE(b, a);
    // Moves the base 5 seconds ahead; the checks allow up to a second to pass between setting and
    // reading it.
    systimer_settime(a + 5000);
    EXPECT_GE(systimer_gettime(), a + 5000);
    EXPECT_LT(systimer_gettime(), a + 6000);
    // Exact equality works here because this call returns the stored time, whereas
    // systimer_gettime keeps moving.
    EXPECT_DOUBLE_EQ(systimer_getcurrenttime(), a + 5000);
    systimer_settime(a); // back where it was, less a few microseconds
    // The return value is the interval actually in force: 0.25 is raised to 1, and 5 is taken as
    // it is.
    EXPECT_DOUBLE_EQ(systimer_setinterval(0.25), 1.0);
    EXPECT_DOUBLE_EQ(systimer_setinterval(5), 5.0);
    systimer_setinterval(1);
    EXPECT_DOUBLE_EQ(vek_mainloop_getinterval(VEK_PUMP_SYSQUEUE), 1000.0 / 30.0);
    EXPECT_DOUBLE_EQ(vek_mainloop_getinterval(VEK_PUMP_QUEUE), 2.0);
}

// The counter, order string and mutex are shared by all runs of a test; the tag and thread name
// belong to one clock.
struct TimerRun {
    std::atomic<int> *count;
    std::string *order;
    std::mutex *m;
    char tag;
    std::string thread;
    static void task(TimerRun *r)
    {
        char name[32] = "";
        pthread_getname_np(pthread_self(), name, sizeof name);
        r->thread = name;
        {
            std::lock_guard<std::mutex> lock(*r->m);
            *r->order += r->tag;
        }
        // Counted last, after the name and tag are written. A test that sees the expected count
        // through the atomic can read both without taking the lock.
        r->count->fetch_add(1);
    }
};

TEST_F(SystimerTest, WithOverdriveClocksFromAnyThreadRunOnTheTimerThreadInDueOrder)
{
    // Overdrive comes before the start, so that the clocks run on the timer thread from the first
    // one.
    sched_setoverdrive(1);
    systimer_start();
    systimer_start(); // already running
    EXPECT_TRUE(systimer_isstarted());
    std::atomic<int> count{0};
    std::string order;
    std::mutex m;
    // Tags c, a and b pair with the due times 90, 30 and 60 below, so running by due time spells
    // "abc" and running by creation would spell "cab".
    TimerRun runs[3] = {{&count, &order, &m, 'c', ""}, {&count, &order, &m, 'a', ""}, {&count, &order, &m, 'b', ""}};
    double now = systimer_gettime();
    double due[3] = {now + 90, now + 30, now + 60};
    _clock *clocks[3];
    std::thread setters[3];
    for (int i = 0; i < 3; i++) {
        clocks[i] = clock_new(&runs[i], (method)TimerRun::task);
        // The index is captured by value because the loop changes it while the threads are
        // running. The three clocks are set concurrently, in whatever order the threads get there.
        setters[i] = std::thread([&, i] { clock_fset(clocks[i], due[i]); });
    }
    for (auto &t : setters)
        t.join();
    ASSERT_TRUE(eventually([&] { return count.load() == 3; }));
    EXPECT_EQ(order, "abc");
    for (auto &r : runs)
        EXPECT_EQ(r.thread, "timer");
    // All three have run by now, including the one due at now + 90, so an earlier reading would
    // mean that a clock fired too soon.
    EXPECT_GE(systimer_gettime(), now + 90); // none ran early
    // The thread must be gone before the clocks are freed and the locals they write to go out of
    // scope.
    systimer_stop();
    EXPECT_FALSE(systimer_isstarted());
    for (_clock *c : clocks)
        clock_free(c);
}

TEST_F(SystimerTest, WithoutOverdriveTheTimerThreadAsksTheMainLoopToPoll)
{
    systimer_start();
    std::atomic<int> count{0};
    std::string order;
    std::mutex m;
    TimerRun run{&count, &order, &m, 'x', ""};
    _clock *c = clock_new(&run, (method)TimerRun::task);
    clock_fset(c, systimer_gettime() + 20);
    struct Late {
        static void call(void *, symbol *, long, atom *) {}
    };
    // Joined at once, so the call deferred from another thread is already queued when the pending
    // work is checked.
    std::thread([] { defer(nullptr, (method)Late::call, gensym("x"), 0, nullptr); }).join();
    EXPECT_EQ(vek_mainloop_pending(), 1);
    // This single loop run has to deal with both the deferred call and the clock due in 20 ms,
    // which the timer thread only announces.
    EXPECT_EQ(vek_mainloop_run_until_idle(5), 1);
    EXPECT_EQ(count.load(), 1);
    char name[32] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_EQ(run.thread, name); // ran on the main thread
    EXPECT_EQ(vek_mainloop_pending(), 0);
    clock_free(c);
}

TEST_F(SystimerTest, WithoutATimerThreadTheLoopStandsInForIt)
{
    EXPECT_FALSE(systimer_isstarted());
    std::atomic<int> count{0};
    std::string order;
    std::mutex m;
    TimerRun run{&count, &order, &m, 'x', ""};
    _clock *c = clock_new(&run, (method)TimerRun::task);
    // With no timer thread to wake it, the loop has to notice by itself that a clock is due in 15
    // ms and stay until it has run.
    clock_fset(c, systimer_gettime() + 15);
    auto t0 = steady::now();
    EXPECT_EQ(vek_mainloop_run_until_idle(5), 1);
    EXPECT_EQ(count.load(), 1);
    // The stopwatch starts a moment after the clock is set, so the bound is 10 and not the full
    // 15.
    EXPECT_GE(ms_since(t0), 10.0);
    EXPECT_EQ(vek_mainloop_runonce(0), 0); // nothing due
    clock_free(c);
}

// Globals, because the deferred function is called with a null object and has nowhere else to
// report to.
int g_pumpruns;
std::vector<double> g_pumpstarts;
void count_run(void *, symbol *, long, atom *)
{
    g_pumpruns++;
    g_pumpstarts.push_back(systimer_gettime());
}

TEST_F(SystimerTest, APumpRunsOnceForABurstAndWaitsItsIntervalFromTheEndOfTheLastRun)
{
    g_pumpruns = 0;
    g_pumpstarts.clear();
    vek_mainloop_setinterval(VEK_PUMP_QUEUE, 50);
    vek_mainloop_run_until_idle(1); // settle anything earlier tests left armed
    // Twenty calls and twenty triggers in a row; the triggers must collapse into one pump run that
    // empties the queue.
    for (int i = 0; i < 20; i++) {
        defer_low(nullptr, (method)count_run, gensym("x"), 0, nullptr);
        vek_mainloop_trigger(VEK_PUMP_QUEUE);
    }
    while (g_pumpruns == 0)
        vek_mainloop_runonce(1000);
    EXPECT_EQ(g_pumpruns, 20); // one run took the whole burst
    double ended = systimer_gettime();
    // Queued right after a run, so the pump has to hold it back for the rest of its 50 ms
    // interval. The check asks for 40 to leave room for timing error.
    defer_low(nullptr, (method)count_run, gensym("x"), 0, nullptr);
    EXPECT_EQ(vek_mainloop_run_until_idle(5), 1);
    ASSERT_EQ(g_pumpruns, 21);
    EXPECT_GE(g_pumpstarts.back() - ended, 40.0); // not before the interval has passed
}

TEST_F(SystimerTest, ATimerTaskMayStopTheTimerThread)
{
    sched_setoverdrive(1);
    systimer_start();
    std::atomic<int> ran{0};
    struct Stop {
        std::atomic<int> *ran;
        void *unused;
        static void task(Stop *s)
        {
            // This runs on the very thread it stops, so the stop cannot simply wait for that
            // thread to end.
            systimer_stop();
            // Stored only after the stop has returned; a stop that hung would leave this at 0 and
            // fail the five-second wait.
            s->ran->store(1);
        }
    } st{&ran, nullptr};
    _clock *c = clock_new(&st, (method)Stop::task);
    clock_fset(c, systimer_gettime());
    ASSERT_TRUE(eventually([&] { return ran.load() == 1; }));
    EXPECT_FALSE(systimer_isstarted());
    systimer_start(); // and it can be started again
    EXPECT_TRUE(systimer_isstarted());
    systimer_stop();
    clock_free(c);
}

TEST_F(SystimerTest, RefusedRealtimePolicyIsLoggedAtMostOnce)
{
    LogCapture log;
    // Two rounds give the refusal two chances to be logged. Where the system grants the policy,
    // the count is 0, which passes as well.
    systimer_start();
    systimer_stop();
    systimer_start();
    systimer_stop();
    std::string text = log.text();
    size_t n = 0;
    for (size_t at = text.find("move_pthread_to_realtime"); at != std::string::npos;
         at = text.find("move_pthread_to_realtime", at + 1))
        n++;
    EXPECT_LE(n, 1u);
}

// ---- start-up steps, in a child ----

struct Dsp {
    object ob;
    // Exposed as attr_dspstate through its offset, so the scheduler's shutdown can write it by
    // attribute name.
    t_atom_long state;
};

void idle_task(long *n) { ++*n; }

// Start-up with the not-from-a-bundle flag (the idle queue is separate),
// then the shutdown of the scheduler.
int child_startup()
{
    // Each failed check adds one, and the sum becomes the child's exit status. No test macros are
    // used here, since their results would stay in the child.
    int failures = 0;
    vek_core_init(0x16);
    _schedtakeover *r = (_schedtakeover *)gensym("__takeover")->thing;
    failures += r != sched_gettakeover();
    // The leading null test lets a missing record count as a failure instead of crashing the
    // child.
    failures += !r || r->action != systimer_takeaction || r->settakeover != sched_set_takeover;
    failures += !r || r->time != 0 || r->samplerate != 44100 || !r->overdrive;
    failures += gensym("sched_midipacket_scheduler")->thing != reinterpret_cast<void *>(&sched_midipacket_scheduler);
    failures += gensym("sched_disablequeue")->thing != reinterpret_cast<void *>(&sched_disablequeue);
    failures += gensym("systimer_notifystartiovector")->thing !=
                reinterpret_cast<void *>(&systimer_notifystartiovector);
    failures += class_findbyname(gensym("nobox"), gensym("sysqelem")) == nullptr;
    failures += class_findbyname(gensym("nobox"), gensym("scheduler")) == nullptr;
    failures += systimer_isstarted() != 0; // the timer thread waits for its first clock
    // Due 10 seconds ahead, so its function, which would increment through a null pointer, never
    // runs. Setting it is enough to start the timer thread.
    _clock *first = clock_new(nullptr, (method)idle_task); // unset before it is due
    clock_fdelay(first, 10000);
    failures += !systimer_isstarted();
    clock_unset(first);
    systhread_mutex crit = scheduler_get_timer_critical(nullptr);
    failures += crit != ((_scheduler *)scheduler_getglobal())->s_timerlock;

    long runs = 0;
    qelem *q = qelem_new(&runs, (method)idle_task);
    // An idle element waits in a queue of its own: the ordinary dequeue must leave runs at 0, and
    // the idle one must bring it to 1.
    qelem_idleset(q);
    failures += qelem_pendingcount() != 0 || qelem_idlependingcount() != 1;
    sched_dequeue();
    failures += runs != 0;
    failures += sched_idledequeue() != 1;
    failures += runs != 1 || qelem_idlependingcount() != 0;
    qelem_idlefree(q);

    vekclass *c = class_new("schedtest_dsp", nullptr, nullptr, sizeof(Dsp), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("attr_dspstate", gensym("long"), 0, nullptr, nullptr, offsetof(Dsp, state)));
    class_register(gensym("nobox"), c);
    Dsp *dsp = (Dsp *)object_alloc(c);
    dsp->state = 1;
    // The shutdown finds the audio object through this symbol, and the state of 1 lets the test
    // see it switched off.
    gensym("dsp")->thing = dsp;
    sched_close(); // audio off, timer stopped, and no restart after a takeover ends
    failures += dsp->state != 0 || systimer_isstarted();
    clock_fdelay(first, 10000); // a clock after the close starts none
    failures += systimer_isstarted() != 0;
    clock_unset(first);
    object_free(first);
    // Beginning and ending a takeover with overdrive on must not bring the timer thread back once
    // the scheduler is closed.
    sched_setoverdrive(1);
    sched_set_takeover((void *)1);
    sched_set_takeover(nullptr);
    failures += systimer_isstarted() != 0;
    vek_core_deinit();
    return failures;
}

// Uses no fixture, so the steps that run once per process are left to the child, which gets its
// own copy of the memory at the fork.
TEST(SchedStartup, StepsPublishTheTakeoverRecordAndRunTheTimerThread)
{
    vektest::TempFolder temp("vek-schedtest");
    const std::string &dir = temp.root();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dir.c_str(), 1); // the log goes there
        // _exit skips destructors and exit handlers, so the child neither deletes the parent's
        // temporary folder nor reports test results a second time.
        _exit(child_startup());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status to read, so that case is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child";
}

} // namespace
