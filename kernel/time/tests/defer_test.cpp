// Deferral to the main thread and the display queue, one-shot scheduling,
// the purge of calls whose receiver is freed, and the scheduled queue.
#include "tests/support/sched.h"

#include <gtest/gtest.h>

#include <thread>

using namespace schedtest;

namespace {

// Runs calls through the deferral and scheduling functions with record() as their method, and
// checks the Call entries each run leaves in the shared g_calls. Nothing is left to happen by
// itself: sched_dequeue() runs the main queue, sysqelem_dequeue() the display queue, and poll_at()
// the clocks. The fixture empties g_calls and allocates a fresh receiver for each test; a test
// that frees this receiver must also null target_. Helper threads are joined before the main
// thread looks at the results, so the shared data needs no lock.
struct Target {
    object ob;
};
vekclass *target_class()
{
    // The lambda runs on the first call only, so the class is registered once however many objects
    // the tests allocate.
    static vekclass *c = [] {
        vekclass *k = class_new("defertest_target", nullptr, nullptr, sizeof(Target), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Call {
    void *receiver;
    std::string sel;
    std::vector<t_atom_long> args;
    std::thread::id thread;
    // The object named by the event context while the call ran, or null if there was no context.
    object *context;
    double time;
};
std::vector<Call> g_calls;

// Copies everything it needs during the call, so an entry in g_calls stays valid after the
// caller's atoms are gone. A null selector is stored as an empty string.
void record(void *receiver, symbol *sel, long argc, atom *argv)
{
    Call c{receiver, sel ? sel->name : "", {}, std::this_thread::get_id(), nullptr, clock_returntime()};
    for (long i = 0; i < argc; i++)
        c.args.push_back(atom_getlong(argv + i));
    eventcontext *ec = eventcontext_get();
    c.context = ec ? ec->obj : nullptr;
    g_calls.push_back(c);
}

class DeferTest : public SchedFixture {
protected:
    void SetUp() override
    {
        SchedFixture::SetUp();
        // g_calls is global and outlives the fixture; entries left by an earlier test would shift
        // the indexes checked here.
        g_calls.clear();
        target_ = (Target *)object_alloc(target_class());
    }
    void TearDown() override
    {
        // Null when the test has already freed the receiver, which keeps it from being freed
        // twice.
        if (target_)
            object_free(target_);
        SchedFixture::TearDown();
    }
    // Calls fn on a new thread and waits for it, so the call has been handed over and result
    // written before this returns. The atoms are overwritten after fn returns: a deferral that
    // kept the pointer would deliver -1 in place of the values.
    void *defer_from_thread(void *(*fn)(void *, method, symbol *, long, const atom *), void *receiver,
                            const char *sel, std::vector<t_atom_long> values)
    {
        void *result = nullptr;
        std::thread([&] {
            std::vector<atom> av(values.size());
            for (size_t i = 0; i < values.size(); i++)
                atom_setlong(&av[i], values[i]);
            result = fn(receiver, (method)record, gensym(sel), (long)av.size(), av.data());
            for (atom &a : av)
                atom_setlong(&a, -1); // the record holds its own copy
        }).join();
        return result;
    }
    Target *target_ = nullptr;
};

TEST_F(DeferTest, DeferRunsAtOnceOnTheMainThreadAndQueuesElsewhere)
{
    atom a;
    atom_setlong(&a, 5);
    // A null result means that the call has already run, so its entry is there without a dequeue.
    EXPECT_EQ(defer(target_, (method)record, gensym("now"), 1, &a), nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, std::vector<t_atom_long>{5});

    EXPECT_NE(defer_low(target_, (method)record, gensym("low"), 1, &a), nullptr); // queued even here
    EXPECT_NE(defer_from_thread(defer, target_, "fromthread", {1, 2, 3}), nullptr);
    EXPECT_NE(defer_from_thread(defer_medium, target_, "medium", {}), nullptr);
    EXPECT_EQ(g_calls.size(), 1u);
    // One pass runs all three in the order they were queued, across defer_low, defer and
    // defer_medium, hence indexes 1 to 3.
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[1].sel, "low");
    EXPECT_EQ(g_calls[2].sel, "fromthread");
    EXPECT_EQ(g_calls[2].args, (std::vector<t_atom_long>{1, 2, 3}));
    EXPECT_EQ(g_calls[2].thread, std::this_thread::get_id());
    EXPECT_EQ(g_calls[2].context, (object *)target_); // the queue's context names the receiver
    EXPECT_TRUE(g_calls[3].args.empty());
}

TEST_F(DeferTest, DeferFrontGoesAheadOfEverythingPending)
{
    defer_low(target_, (method)record, gensym("low"), 0, nullptr);
    defer_front(target_, (method)record, gensym("first"), 0, nullptr);
    defer_front(target_, (method)record, gensym("second"), 0, nullptr);
    // Each front call goes ahead of the earlier front calls too, so the three run in reverse order
    // of being made. A null receiver is accepted.
    defer_front(nullptr, (method)record, gensym("idlepriority"), 0, nullptr); // the idle twin: same queue here
    sched_dequeue();
    std::vector<std::string> sels;
    for (const Call &c : g_calls)
        sels.push_back(c.sel);
    EXPECT_EQ(sels, (std::vector<std::string>{"idlepriority", "second", "first", "low"}));
}

TEST_F(DeferTest, FreeingTheReceiverDropsItsPendingCalls)
{
    defer_low(target_, (method)record, gensym("low"), 0, nullptr);
    defer_from_thread(defer_front, target_, "front", {4});
    defer_sys_low(target_, (method)record, gensym("display"), 0, nullptr);
    // A second receiver shows that the purge goes by receiver: of three calls on the main queue
    // one remains, and the display queue ends up empty.
    Target *other = (Target *)object_alloc(target_class());
    defer_low(other, (method)record, gensym("other"), 0, nullptr);
    object_free(target_);
    target_ = nullptr;
    EXPECT_EQ(qelem_pendingcount(), 1);
    EXPECT_EQ(sysqelem_pendingcount(), 0);
    sched_dequeue();
    sysqelem_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sel, "other");
    object_free(other);
}

TEST_F(DeferTest, DisplayQueueDeferralRunsInTheDisplayPass)
{
    atom a;
    atom_setlong(&a, 9);
    EXPECT_NE(defer_sys_low(target_, (method)record, gensym("paint"), 1, &a), nullptr);
    // The display queue is counted and run apart from the main one, so sched_dequeue() leaves this
    // call pending.
    EXPECT_EQ(qelem_pendingcount(), 0);
    sched_dequeue();
    EXPECT_TRUE(g_calls.empty());
    sysqelem_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, std::vector<t_atom_long>{9});
    EXPECT_EQ(g_calls[0].context, (object *)target_);
}

TEST_F(DeferTest, ScheduleRunsOnceAtItsTimeOnThePollingThread)
{
    struct At {
        double now, when;
        std::vector<std::string> want;
    } cases[] = {
        {250, 100, {"past"}},   // already passed: at once
        {250, 300, {}},         // not yet
    };
    for (const At &k : cases) {
        g_calls.clear();
        struct Ctx {
            Target *t;
            double when;
        } ctx{target_, T(k.when)};
        // Scheduling from inside a clock's task fixes the current time at k.now. The unary plus
        // turns the lambda into a plain function pointer, which can then be cast to method.
        _clock *c = clock_new(&ctx, (method) + [](Ctx *x) {
            schedulef(x->t, (method)record, x->when, gensym("past"), 0, nullptr);
        });
        clock_fset(c, T(k.now));
        poll_at(T(k.now));
        std::vector<std::string> sels;
        for (const Call &call : g_calls)
            sels.push_back(call.sel);
        EXPECT_EQ(sels, k.want) << "at " << k.now << " for " << k.when;
        // 400 is past both due times. The total must be one: the call for 100 does not run again,
        // and the call for 300 gets its single run here.
        poll_at(T(400));
        EXPECT_EQ(g_calls.size(), 1u);
        clock_free(c);
    }
    // g_calls still holds the entry of the last case, so these two land at indexes 1 and 2. The
    // delay counts from shortly after the poll at 400 and so sorts before 500.
    schedule_delay(target_, (method)record, -3, gensym("delay"), 0, nullptr); // counts as 0
    schedule(target_, (method)record, (long)T(500), gensym("long"), 0, nullptr);
    poll_at(T(510)); // the delayed one has been due since it was made
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[1].sel, "delay");
    EXPECT_EQ(g_calls[2].sel, "long");
}

TEST_F(DeferTest, ScheduleDeferFiredOnTheTimerThreadRunsOnTheMainThread)
{
    void *r = nullptr;
    std::thread([&] {
        atom av[2];
        atom_setlong(av, 7);
        atom_setlong(av + 1, 8);
        r = schedule_fdefer(target_, (method)record, 5, gensym("deferred"), 2, av);
    }).join();
    ASSERT_NE(r, nullptr);
    std::thread([this] {
        // Far beyond the delay of 5, so the call is due however much real time has passed.
        double t = T(5e6);
        sched_takepoll(0, &t); // marks this thread as the timer thread
    }).join();
    EXPECT_TRUE(g_calls.empty());
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, (std::vector<t_atom_long>{7, 8}));
    EXPECT_EQ(g_calls[0].thread, std::this_thread::get_id());

    schedule_fdefer(target_, (method)record, 0, gensym("onmain"), 0, nullptr);
    // Later than the 5e6 already polled. No dequeue follows, because a call fired on the main
    // thread does not pass through the queue.
    poll_at(T(6e6)); // fired on the main thread: called at once
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(DeferTest, FreeingTheReceiverPurgesItsScheduledCalls)
{
    schedule_fdelay(target_, (method)record, 100, gensym("gone"), 0, nullptr);
    schedule_fdefer(target_, (method)record, 200, gensym("gone too"), 0, nullptr);
    EXPECT_TRUE(object_obex_getflags(target_) & OBEX_FLAG_SCHEDPURGE);
    EXPECT_FALSE(global_list_empty());
    object_free(target_); // the records and their clocks go with it
    target_ = nullptr;
    EXPECT_TRUE(global_list_empty());
    // With no receiver there is nothing whose freeing could purge the call. The poll below also
    // lies past 100 and 200, so a purged call still scheduled would show up in the count.
    schedule_fdelay(nullptr, (method)record, -1, gensym("nobody"), 0, nullptr);
    poll_at(T(5e6));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].receiver, nullptr);
}

struct QueueOwner {
    std::vector<t_ptr_int> items;
    std::vector<size_t> perfiring;
};
// The item is a number carried in a pointer and is never dereferenced.
void take_item(QueueOwner *o, void *item) { o->items.push_back((t_ptr_int)item); }

TEST_F(DeferTest, ScheduledQueueRunsThirtyTwoAFiringAndLosesNothing)
{
    QueueOwner owner;
    void *q = schedule_queue_new(&owner, (method)take_item);
    for (t_ptr_int i = 1; i <= 40; i++)
        EXPECT_EQ(schedule_queue(q, (void *)i), 0); // the ring holds 32; the rest wait in order
    // Without this limit the re-armed clock could run again in the same poll, and the split into
    // 32 and 8 would not be visible.
    sched_setpollthrottle(1, nullptr); // one firing a poll
    poll_at(T(5e6));
    EXPECT_EQ(owner.items.size(), 32u);
    poll_at(T(5e6) + 1); // the firing re-armed itself for the rest
    ASSERT_EQ(owner.items.size(), 40u);
    for (t_ptr_int i = 0; i < 40; i++)
        EXPECT_EQ(owner.items[i], i + 1);

    std::vector<std::thread> producers;
    for (int p = 0; p < 4; p++)
        producers.emplace_back([q, p] {
            for (t_ptr_int i = 0; i < 25; i++)
                schedule_queue(q, (void *)(1000 * (p + 1) + i));
        });
    // The producers use q, so all must finish before it is freed. Their 4 times 25 items join the
    // 40 already taken, giving 140; only the total is checked, since the threads interleave
    // freely.
    for (auto &t : producers)
        t.join();
    object_free(q); // what is left is handed to the function
    EXPECT_EQ(owner.items.size(), 140u);
    EXPECT_TRUE(global_list_empty());
}

} // namespace
