// The main-thread pumps inside the toolkit's message loop: how triggers
// coalesce into runs, when a trigger during a run runs again, and the
// application object servicing the kernel's queue and following the vek
// object's "eventinterval", and its quit ending the top-level loop.
#include <gtest/gtest.h>
#include "app/pumps.h"
#include "app/startup.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Counts its runs and their start and end times; a run may trigger the pump
// again (as a queue element set during a pass would).
class CountingPump : public MainThreadEventHandler {
public:
    using MainThreadEventHandler::MainThreadEventHandler;
    struct Run {
        double start, end;
    };
    std::vector<Run> runs;
    int retriggers_in_first_run = 0;

protected:
    void handleEvent() override
    {
        double start = systimer_gettime();
        if (runs.empty())
            for (int i = 0; i < retriggers_in_first_run; i++)
                triggerEvent();
        runs.push_back({start, systimer_gettime()});
    }
};

void run_loop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Dispatches until the condition holds or a generous time-out passes, so a
// loaded machine only makes the test slower; true if the condition held.
template <typename Condition> bool run_until(Condition holds, double timeoutms = 10000.0)
{
    double deadline = systimer_gettime() + timeoutms;
    while (!holds() && systimer_gettime() < deadline)
        run_loop(5);
    return holds();
}

// A few intervals more, long enough for an unwanted extra run to show.
void run_intervals(double interval, int count = 5) { run_loop((int)(interval * count) + 10); }

class Pumps : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
};

TEST_F(Pumps, TwentyTriggersWithinOneIntervalGiveOneRun)
{
    for (double interval : {2.0, 20.0}) {
        CountingPump pump(interval);
        for (int i = 0; i < 20; i++)
            pump.triggerEvent();
        ASSERT_TRUE(run_until([&] { return !pump.runs.empty(); })) << "interval " << interval;
        run_intervals(interval);
        EXPECT_EQ(pump.runs.size(), 1u) << "interval " << interval;
    }
}

TEST_F(Pumps, ATriggerDuringARunGivesExactlyOneMoreRunAnIntervalAfterIt)
{
    for (double interval : {2.0, 20.0}) {
        CountingPump pump(interval);
        pump.retriggers_in_first_run = 5;
        pump.triggerEvent();
        ASSERT_TRUE(run_until([&] { return pump.runs.size() >= 2; })) << "interval " << interval;
        run_intervals(interval);
        ASSERT_EQ(pump.runs.size(), 2u) << "interval " << interval;
        EXPECT_GE(pump.runs[1].start - pump.runs[0].end, interval) << "interval " << interval;
    }
}

TEST_F(Pumps, TriggersFromOtherThreadsRunOnTheMessageThreadAndCoalesce)
{
    CountingPump pump(20.0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; i++)
                pump.triggerEvent();
        });
    for (auto &w : workers)
        w.join();
    ASSERT_TRUE(run_until([&] { return !pump.runs.empty(); }));
    run_intervals(20.0);
    EXPECT_EQ(pump.runs.size(), 1u);
}

// A trigger more than an interval after the last run is posted at once, not
// put on a timer: its run comes before a message posted right after it.
TEST_F(Pumps, ALateTriggerRunsAtOnce)
{
    CountingPump pump(20.0);
    pump.triggerEvent();
    ASSERT_TRUE(run_until([&] { return !pump.runs.empty(); }));
    ASSERT_TRUE(run_until([&] { return systimer_gettime() - pump.runs[0].end > 25.0; }));
    ASSERT_EQ(pump.runs.size(), 1u);
    pump.triggerEvent();
    size_t runs_before_next_message = 0;
    bool next_message = false;
    juce::MessageManager::callAsync([&] {
        runs_before_next_message = pump.runs.size();
        next_message = true;
    });
    ASSERT_TRUE(run_until([&] { return next_message; }));
    EXPECT_EQ(runs_before_next_message, 2u);
}

TEST(RefreshInterval, FollowsTheRateWithAFloorForRatesBelowOne)
{
    const struct {
        double rate, ms;
    } cases[] = {{0.5, 1000.0 / 30.0}, {0.0, 1000.0 / 30.0}, {1.0, 1000.0}, {60.0, 1000.0 / 60.0}, {30.0, 1000.0 / 30.0}};
    for (const auto &c : cases)
        EXPECT_NEAR(vekapplication_refreshinterval(c.rate), c.ms, 1e-9) << c.rate;
}

// The application object with the kernel's wake-up hooks pointed at it; the
// headless loop's hooks come back afterwards for the other tests.
class ApplicationObject : public Pumps {
protected:
    void SetUp() override
    {
        vekapplication_init();
        sched_set_triggerscheddequeuemethod(vekapplication_triggerscheddequeue);
        sched_set_triggerschedpollmethod(vekapplication_triggerschedpoll);
        sysqelem_set_triggersysqelemdequeuemethod(vekapplication_triggersysqelemdequeue);
    }
    void TearDown() override
    {
        sched_set_triggerscheddequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_QUEUE); });
        sched_set_triggerschedpollmethod([] { vek_mainloop_trigger(VEK_PUMP_SCHEDPOLL); });
        sysqelem_set_triggersysqelemdequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_SYSQUEUE); });
        object_attr_setlong(VEK_SYM("vek")->thing, VEK_SYM("eventinterval"), 2);
        vekapplication_free();
    }
};

std::atomic<int> s_deferred_on_main{0};
void note_main_thread(void *, symbol *, long, atom *) { s_deferred_on_main += systhread_ismainthread() ? 1 : 100; }

TEST_F(ApplicationObject, ServicesTheQueueForCallsDeferredFromWorkers)
{
    ASSERT_NE(VEK_SYM("vekapplication")->thing, nullptr);
    s_deferred_on_main = 0;
    std::thread worker([] {
        for (int i = 0; i < 3; i++)
            defer_low(nullptr, (method)note_main_thread, nullptr, 0, nullptr);
    });
    worker.join();
    ASSERT_TRUE(run_until([] { return s_deferred_on_main.load() >= 3; }));
    run_intervals(2.0);
    EXPECT_EQ(s_deferred_on_main.load(), 3);
}

TEST_F(ApplicationObject, QueueAndPollPumpsFollowTheEventInterval)
{
    void *vek = VEK_SYM("vek")->thing;
    vekapplication_pumps pumps = vekapplication_getpumps();
    ASSERT_NE(pumps.queue, nullptr);
    EXPECT_EQ(pumps.queue->getInterval(), 2.0);
    object_attr_setlong(vek, VEK_SYM("eventinterval"), 7);
    EXPECT_EQ(pumps.queue->getInterval(), 7.0);
    EXPECT_EQ(pumps.poll->getInterval(), 7.0);
    EXPECT_NEAR(pumps.sysqueue->getInterval(), vekapplication_refreshinterval(g_vek_flushrate), 1e-9);
}

TEST_F(ApplicationObject, QuitWithFlagZeroOutsideANestedLoopChangesNothing)
{
    void *app = VEK_SYM("vekapplication")->thing;
    object_method(app, VEK_SYM("quit"), (void *)(t_ptr_int)0);
    CountingPump pump(2.0);
    pump.triggerEvent();
    EXPECT_TRUE(run_until([&] { return !pump.runs.empty(); })); // the loop still dispatches
    EXPECT_EQ(pump.runs.size(), 1u);
}

TEST_F(ApplicationObject, ANestedRunLoopDispatchesUntilQuitWithFlagZero)
{
    void *app = VEK_SYM("vekapplication")->thing;
    bool dispatched = false;
    juce::Timer::callAfterDelay(5, [&dispatched, app] {
        dispatched = true;
        juce::Timer::callAfterDelay(25, [app] { object_method(app, VEK_SYM("quit"), (void *)(t_ptr_int)0); });
    });
    double start = systimer_gettime();
    object_method(app, VEK_SYM("run"));
    EXPECT_TRUE(dispatched);
    EXPECT_GE(systimer_gettime() - start, 25.0);
}

// A quit committed by a call that ran a nested loop first (the save-changes
// question of a dirty window) ends the application's top-level loop: the
// toolkit's loop on Linux forgets what it dispatched when a callback nests
// a loop, and must still wake to see the quit. In a fresh process, since a
// message loop quits once; a loop that never ends is killed by the alarm.
void quit_after_a_nested_loop()
{
    alarm(10);
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::MessageManager::callAsync([] {
        juce::MessageManager::callAsync([] {}); // something for the nested loop to dispatch
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        vekapplication_finishquit();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    std::_Exit(0);
}

TEST(ApplicationQuitDeathTest, AQuitAfterANestedLoopEndsTheTopLevelLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_after_a_nested_loop(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationObject, AFreedApplicationIgnoresTriggers)
{
    vekapplication_free();
    EXPECT_EQ(VEK_SYM("vekapplication")->thing, nullptr);
    vekapplication_triggerscheddequeue();
    vekapplication_triggersysqelemdequeue();
    vekapplication_triggerschedpoll();
    EXPECT_EQ(vekapplication_getpumps().queue, nullptr);
}

} // namespace
