// The main-thread pumps inside the toolkit's message loop: how triggers
// coalesce into runs, when a trigger during a run runs again, and the
// application object servicing the kernel's queue and following the vek
// object's "eventinterval", its quit ending the top-level loop, and its
// nested loop holding a message at a breaking watchpoint.
#include <gtest/gtest.h>
#include "app/pumps.h"
#include "app/startup.h"
#include "environment/questions.h"
#include "environment/shell/alerts.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/msgstack.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/wiretap.h"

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

// A box that counts the bangs it receives.
struct Sink {
    object ob;
    long bangs;
};
vekclass *s_sink = nullptr;
void *sink_new(symbol *, long, atom *) { return object_alloc(s_sink); }
void sink_bang(Sink *x) { x->bangs++; }

// "t b" sends through a cord whose watchpoint breaks, into a counting box;
// "t b b" then sends on from its left outlet through a plain cord into a
// second one.
struct HeldCord {
    _jpatcher *patcher;
    _jbox *from;
    object *trigger;
    Sink *sink, *after = nullptr;
    explicit HeldCord(const char *text = "t b")
    {
        if (!s_sink) {
            s_sink = class_new("debugsink", (method)sink_new, nullptr, sizeof(Sink), nullptr, ATOM_GIMME, 0);
            class_addmethod(s_sink, (method)sink_bang, "bang", 0);
            class_register(VEK_SYM("box"), s_sink);
        }
        patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
        from = newobject_fromboxtext(patcher, text);
        _jbox *to = newobject_fromboxtext(patcher, "debugsink");
        trigger = (object *)jbox_get_object(from);
        long last = outlet_count(trigger) - 1;
        jpatcher_connectobj(patcher, from, last, to, 0, 0, 0, 0);
        sink = (Sink *)jbox_get_object(to);
        auto *cord = (_jpatchline *)jpatcher_get_firstline(patcher);
        t_atom_long tap[2] = {0, 2}; // a new watchpoint that breaks
        object_attr_setlong_array(cord, VEK_SYM("wiretap_info"), 2, tap);
        if (last > 0) {
            _jbox *next = newobject_fromboxtext(patcher, "debugsink");
            jpatcher_connectobj(patcher, from, 0, next, 0, 0, 0, 0);
            after = (Sink *)jbox_get_object(next);
        }
    }
    ~HeldCord() { object_free(patcher); }
};

// Tracing on puts the watchpoints' monitors on their outlets.
struct Tracing {
    Tracing()
    {
        g_vek_trace = 1;
        wiretap_redraw();
    }
    ~Tracing()
    {
        g_vek_trace = 0;
        wiretap_redraw();
    }
};

void continue_from_a_thread()
{
    std::thread([] { msg_debug_continue(); }).join();
}

// While the message is held the application's nested loop runs; what ends
// it decides whether the box after the cord receives the message.
TEST_F(ApplicationObject, ABreakingWatchpointHoldsTheMessageInTheNestedLoop)
{
    const struct {
        const char *name;
        void (*end)(void);
        long received, tracing_after;
    } cases[] = {{"continue", msg_debug_continue, 1, 1},
                 {"step", msg_debug_step, 1, 1},
                 {"continue from another thread", continue_from_a_thread, 1, 1},
                 {"abort", msg_debug_abort, 0, 1},
                 {"tracing switched off", msg_debug_autocontinue, 1, 0}};
    for (const auto &c : cases) {
        HeldCord held;
        ASSERT_NE(held.sink, nullptr);
        {
            Tracing tracing;
            long seen_held = -1, held_flag = 0, canstep = 0;
            juce::Timer::callAfterDelay(20, [&] {
                seen_held = held.sink->bangs;
                held_flag = g_msg_debug_intraceloop;
                canstep = msg_debug_canstep();
                c.end();
            });
            object_method(held.trigger, VEK_SYM("bang"));
            EXPECT_EQ(seen_held, 0) << c.name << ": the box got the message while it was held";
            EXPECT_EQ(held_flag, 1) << c.name;
            EXPECT_EQ(canstep, 1) << c.name;
            EXPECT_EQ(g_msg_debug_intraceloop, 0) << c.name;
            EXPECT_EQ(held.sink->bangs, c.received) << c.name;
            EXPECT_EQ(g_vek_trace, c.tracing_after) << c.name;
        }
        object_method(held.trigger, VEK_SYM("bang")); // the outlets are not left disabled
        EXPECT_EQ(held.sink->bangs, c.received + 1) << c.name;
    }
}

// A step lets the held message go on and stops the chain again at its next
// message, until continued; a continue lets the whole chain go on.
TEST_F(ApplicationObject, AStepStopsTheChainAtItsNextMessage)
{
    const struct {
        const char *name;
        void (*end)(void);
        long held_again, after_at_second;
    } cases[] = {{"step", msg_debug_step, 1, 0}, {"continue", msg_debug_continue, 0, 1}};
    for (const auto &c : cases) {
        HeldCord held("t b b");
        ASSERT_NE(held.after, nullptr);
        _jbox *source = newobject_fromboxtext(held.patcher, "t b"); // the chain starts at an outlet
        jpatcher_connectobj(held.patcher, source, 0, held.from, 0, 0, 0, 0);
        Tracing tracing;
        long held_again = -1, sink_at_second = -1, after_at_second = -1;
        bool second = false;
        juce::Timer::callAfterDelay(20, [&] {
            juce::Timer::callAfterDelay(20, [&] {
                held_again = g_msg_debug_intraceloop;
                sink_at_second = held.sink->bangs;
                after_at_second = held.after->bangs;
                second = true;
                msg_debug_continue();
            });
            c.end();
        });
        object_method(jbox_get_object(source), VEK_SYM("bang"));
        ASSERT_TRUE(run_until([&] { return second; })) << c.name;
        EXPECT_EQ(held_again, c.held_again) << c.name;
        EXPECT_EQ(sink_at_second, 1) << c.name;
        EXPECT_EQ(after_at_second, c.after_at_second) << c.name;
        EXPECT_EQ(held.after->bangs, 1) << c.name;
    }
}

// The loop is the main thread's: elsewhere the message goes on at once.
TEST_F(ApplicationObject, ABreakOnAnotherThreadDoesNotHoldTheMessage)
{
    HeldCord held;
    Tracing tracing;
    std::thread sender([&] { object_method(held.trigger, VEK_SYM("bang")); });
    sender.join();
    EXPECT_EQ(held.sink->bangs, 1);
    EXPECT_EQ(g_msg_debug_intraceloop, 0);
}

// A break met while a message is held holds the second in a loop of its
// own; aborting it drops that one only, and the first goes on when continued.
TEST_F(ApplicationObject, AbortingAMessageHeldInsideAnotherDropsOnlyThatOne)
{
    HeldCord outer, inner;
    Tracing tracing;
    long inner_after = -1, outer_during = -1;
    juce::Timer::callAfterDelay(20, [&] {
        juce::Timer::callAfterDelay(20, [] { msg_debug_abort(); });
        object_method(inner.trigger, VEK_SYM("bang"));
        inner_after = inner.sink->bangs;
        outer_during = outer.sink->bangs;
        msg_debug_continue();
    });
    object_method(outer.trigger, VEK_SYM("bang"));
    EXPECT_EQ(inner_after, 0);
    EXPECT_EQ(outer_during, 0);
    EXPECT_EQ(outer.sink->bangs, 1);
    EXPECT_EQ(inner.sink->bangs, 0);
}

// While a message is held the main thread's queue waits: a call deferred
// meanwhile runs once the message has gone on.
TEST_F(ApplicationObject, TheQueueWaitsWhileAMessageIsHeld)
{
    HeldCord held;
    Tracing tracing;
    s_deferred_on_main = 0;
    int during = -1;
    juce::Timer::callAfterDelay(20, [&] {
        std::thread([] { defer_low(nullptr, (method)note_main_thread, nullptr, 0, nullptr); }).join();
        juce::Timer::callAfterDelay(30, [&] {
            during = s_deferred_on_main.load();
            msg_debug_continue();
        });
    });
    object_method(held.trigger, VEK_SYM("bang"));
    EXPECT_EQ(during, 0);
    EXPECT_TRUE(run_until([] { return s_deferred_on_main.load() >= 1; }));
    EXPECT_EQ(held.sink->bangs, 1);
}

// Quitting while a message is held explains why not and goes on holding it.
TEST_F(ApplicationObject, QuittingWhileAMessageIsHeldShowsTheAlertAndDoesNotQuit)
{
    HeldCord held;
    Tracing tracing;
    std::vector<std::string> asked;
    vek_question_clear_answers();
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        asked.push_back(q.message);
        return VekAnswer{1, {}, false};
    });
    long after_quit = -1, still_held = 0;
    juce::Timer::callAfterDelay(20, [&] {
        object_method(VEK_SYM("vek")->thing, VEK_SYM("quit"));
        juce::Timer::callAfterDelay(20, [&] {
            after_quit = held.sink->bangs;
            still_held = g_msg_debug_intraceloop;
            msg_debug_continue();
        });
    });
    object_method(held.trigger, VEK_SYM("bang"));
    vek_question_clear_answers();
    EXPECT_EQ(asked, std::vector<std::string>{"Quitting is not possible now"});
    EXPECT_EQ(still_held, 1);
    EXPECT_EQ(after_quit, 0);
    EXPECT_EQ(g_vek_quit, 0);
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ(held.sink->bangs, 1);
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
