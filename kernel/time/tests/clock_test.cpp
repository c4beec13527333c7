// Clocks: ordering, the time their tasks see, the poll throttle, the time
// limit, unsetting, main-thread binding and the purge that freeing an owner
// does. Polls run at explicit times on the main thread, where tasks see the
// scheduler's own time.
#include "tests/support/sched.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace schedtest;

namespace {

class ClockTest : public SchedFixture {};

TEST_F(ClockTest, EqualDueTimesRunInSetOrderAndResettingMovesBehind)
{
    Recorder rec;
    Tagged a, b, c;
    tagged(a, rec, "a");
    tagged(b, rec, "b");
    tagged(c, rec, "c");
    clock_fset(a.clock, T(50));
    clock_fset(b.clock, T(50));
    clock_fset(c.clock, T(50));
    clock_fset(a.clock, T(50)); // set again: now behind the others
    clock_fset(c.clock, T(10)); // moved to the front
    poll_at(T(60));
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_FALSE(clock_isset_nolock(a.clock));
    for (Tagged *t : {&a, &b, &c})
        clock_free(t->clock);
}

TEST_F(ClockTest, TaskSeesLogicalTimeWithinTheSlopAndThePollTimeBeyond)
{
    struct Case {
        double slop, due, poll, seen;
    } cases[] = {
        {25, 100, 100, 100}, // on time
        {25, 100, 120, 100}, // 20 late: within the slop
        {25, 100, 124.9, 100},
        {25, 100, 125, 125}, // exactly the slop: the poll's time
        {25, 100, 130, 130},
        {5, 100, 110, 110},
        {50, 100, 140, 100},
    };
    for (const Case &k : cases) {
        sched_setslop(nullptr, k.slop);
        Recorder rec;
        Tagged t;
        tagged(t, rec, "t");
        clock_fset(t.clock, T(k.due));
        poll_at(T(k.due) - 1); // too early: nothing
        EXPECT_EQ(rec.size(), 0u);
        poll_at(T(k.poll));
        ASSERT_EQ(rec.size(), 1u) << "due " << k.due << " poll " << k.poll;
        EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(k.seen)) << "slop " << k.slop << " poll " << k.poll;
        clock_free(t.clock);
    }
}

// Insertion walks from whichever end of the list is nearer; whatever the
// path, the order must be that of a stable sort by due time.
TEST_F(ClockTest, ManyClocksRunInDueOrderWithTiesInSetOrder)
{
    Recorder rec;
    std::vector<std::unique_ptr<Tagged>> clocks;
    std::vector<long> lastset(300, -1);
    std::vector<double> due(300);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < 300; i++) {
        clocks.push_back(std::make_unique<Tagged>());
        tagged(*clocks.back(), rec, std::to_string(i));
    }
    for (int step = 0; step < 900; step++) {
        int i = (int)(next() % 300);
        if (next() % 7 == 0) {
            clock_unset(clocks[i]->clock);
            lastset[i] = -1;
        } else {
            due[i] = T((double)(next() % 40));
            clock_fset(clocks[i]->clock, due[i]);
            lastset[i] = step;
        }
    }
    std::vector<std::tuple<double, long, int>> order;
    for (int i = 0; i < 300; i++)
        if (lastset[i] >= 0)
            order.emplace_back(due[i], lastset[i], i);
    std::sort(order.begin(), order.end());
    sched_setpollthrottle(1000, nullptr);
    poll_at(T(100));
    std::vector<std::string> want;
    for (auto &o : order)
        want.push_back(std::to_string(std::get<2>(o)));
    EXPECT_EQ(rec.tags(), want);
    for (auto &t : clocks)
        clock_free(t->clock);
}

TEST_F(ClockTest, OffsetSortsByDueTimeWhileTheTaskSeesTheLogicalTime)
{
    Recorder rec;
    Tagged a, b;
    tagged(a, rec, "a");
    tagged(b, rec, "b");
    clock_fset2(a.clock, T(100), 30); // due at 130, sees 100
    clock_fset(b.clock, T(120));
    poll_at(T(125));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"b"});
    poll_at(T(130));
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec.runs()[1].tag, "a");
    EXPECT_DOUBLE_EQ(rec.runs()[1].time, T(100));
    clock_free(a.clock);
    clock_free(b.clock);
}

// Delays started inside a task count from the task's own time.
struct Delayer {
    Recorder *rec;
    _clock *self, *byLong, *byDouble;
    Tagged l, d;
    static void task(Delayer *x)
    {
        clock_delay(x->byLong, -5);     // counts as 0
        clock_fdelay(x->byDouble, -5);  // due at once, its logical time in the past
    }
};

TEST_F(ClockTest, NegativeDelays)
{
    Recorder rec;
    Delayer x;
    x.rec = &rec;
    x.self = clock_new(&x, (method)Delayer::task);
    x.byLong = tagged(x.l, rec, "long");
    x.byDouble = tagged(x.d, rec, "double");
    clock_fset(x.self, T(200));
    poll_at(T(200));
    ASSERT_EQ(rec.size(), 2u); // due at once: same pass, in due-time order
    EXPECT_EQ(rec.runs()[0].tag, "double");
    EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(195));
    EXPECT_EQ(rec.runs()[1].tag, "long");
    EXPECT_DOUBLE_EQ(rec.runs()[1].time, T(200));
    for (_clock *c : {x.self, x.byLong, x.byDouble})
        clock_free(c);
}

TEST_F(ClockTest, TimeLimitLeavesTheClockAsItWas)
{
    Recorder rec;
    Tagged t;
    tagged(t, rec, "t");
    clock_fset(t.clock, CLOCK_TIME_LIMIT);
    EXPECT_FALSE(clock_isset_nolock(t.clock));
    clock_fset(t.clock, T(10));
    clock_fset2(t.clock, T(10), CLOCK_TIME_LIMIT);
    clock_fset(t.clock, 1e300);
    EXPECT_TRUE(clock_isset_nolock(t.clock));
    EXPECT_DOUBLE_EQ(G()->s_clocks->c_due, T(10));
    poll_at(T(10));
    EXPECT_EQ(rec.size(), 1u);
    clock_free(t.clock);
}

TEST_F(ClockTest, UnsetRemovesOnlyWhatIsSet)
{
    Recorder rec;
    Tagged a, b;
    tagged(a, rec, "a");
    tagged(b, rec, "b");
    EXPECT_EQ(clock_unset(a.clock), 0); // not set: nothing happens
    clock_set(a.clock, (long)T(10));
    clock_set(b.clock, (long)T(20));
    EXPECT_EQ(clock_unset(b.clock), 0); // the last one: the list's end moves back
    EXPECT_FALSE(clock_isset_nolock(b.clock));
    clock_fset(b.clock, T(30));         // appended after a again
    clock_unset(a.clock);
    poll_at(T(40));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"b"});
    clock_free(a.clock);
    clock_free(b.clock);
}

TEST_F(ClockTest, OnePollRunsAtMostThePollThrottle)
{
    Recorder rec;
    std::vector<std::unique_ptr<Tagged>> clocks;
    for (int i = 0; i < 41; i++) {
        clocks.push_back(std::make_unique<Tagged>());
        clock_fset(tagged(*clocks.back(), rec, std::to_string(i)), T(5));
    }
    poll_at(T(5));
    EXPECT_EQ(rec.size(), 40u);
    poll_at(T(6));
    EXPECT_EQ(rec.size(), 41u);
    EXPECT_EQ(rec.runs()[40].tag, "40");
    sched_setpollthrottle(3, nullptr);
    for (auto &t : clocks)
        clock_fset(t->clock, T(7));
    poll_at(T(7));
    EXPECT_EQ(rec.size(), 44u);
    for (auto &t : clocks)
        clock_free(t->clock);
}

TEST_F(ClockTest, MainThreadClockRunsFromTheQueueOnceAfterItsLastSetting)
{
    Recorder rec;
    struct Bound {
        Recorder *rec;
        _clock *c;
        object *seen;
        static void task(Bound *b)
        {
            b->rec->add("bound");
            eventcontext *ec = eventcontext_get();
            b->seen = ec ? ec->obj : nullptr;
        }
    } b{&rec, nullptr, nullptr};
    b.c = clock_new(&b, (method)Bound::task);
    clock_set_mainthread(b.c, 1);
    clock_set_mainthread(b.c, 1); // twice: still one element
    clock_fset(b.c, T(10));
    poll_at(T(10));
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_EQ(qelem_pendingcount(), 1);
    clock_fset(b.c, T(20)); // cancels the pending run
    EXPECT_EQ(qelem_pendingcount(), 0);
    poll_at(T(20));
    sched_dequeue();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(b.seen, (object *)&b); // the queue context names the task argument, not the clock

    clock_fset(b.c, T(30));
    poll_at(T(30));
    clock_unset(b.c); // fired but still pending on the main thread: cancelled too
    EXPECT_EQ(qelem_pendingcount(), 0);
    clock_set_mainthread(b.c, 0);
    clock_fset(b.c, T(40));
    poll_at(T(40)); // unbound: runs in the poll
    EXPECT_EQ(rec.size(), 2u);
    clock_free(b.c);
}

// An object that keeps a clock.
struct Holder {
    object ob;
    _clock *c;
};
vekclass *holder_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("clocktest_holder", nullptr, nullptr, sizeof(Holder), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
void holder_task(Holder *) {}

TEST_F(ClockTest, FreeingTheOwnerPurgesItsClocks)
{
    Holder *h = (Holder *)object_alloc(holder_class());
    h->c = clock_new(h, (method)holder_task);
    EXPECT_TRUE(object_obex_getflags(h) & OBEX_FLAG_SCHEDPURGE);
    _clock *c = h->c;
    clock_fset(c, T(100));
    Recorder rec;
    Tagged other;
    clock_fset(tagged(other, rec, "other"), T(100));
    object_free(h); // the holder forgets to free its clock: the purge has taken it out anyway
    EXPECT_FALSE(clock_isset_nolock(c));
    poll_at(T(100));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"other"});
    clock_free(c);
    clock_free(other.clock);
}

TEST_F(ClockTest, CurrentTimeOutsideAPollNeverGoesBack)
{
    poll_at(T(1000));
    double a = clock_returntime(), b = clock_returntime();
    EXPECT_GE(a, T(1000));
    EXPECT_LT(a, T(1000) + 60000); // generous: real time since the poll
    EXPECT_GE(b, a);
    double t;
    clock_getftime(&t);
    EXPECT_GE(t, b);
    EXPECT_EQ(gettime(), (long)clock_returntime());
}

} // namespace
