// Queue elements and the main-thread queue pass, the display queue and its
// pass, and the purge of elements whose owner is freed. Passes are run
// directly, with the trigger hooks replaced by counters.
#include "tests/support/sched.h"

#include <gtest/gtest.h>

#include <memory>

using namespace schedtest;

namespace {

// Both counters stand in for pump wake-ups, so a test can tell a call that woke the pump from one
// that merely queued an element.
int g_dequeue_triggers, g_display_triggers;
void count_dequeue() { g_dequeue_triggers++; }
void count_display() { g_display_triggers++; }

class QueueTest : public SchedFixture {
protected:
    // The counts are zeroed before the counting hooks go in, so each test starts from 0 whatever
    // the test before it left there.
    void SetUp() override
    {
        SchedFixture::SetUp();
        g_dequeue_triggers = g_display_triggers = 0;
        sched_set_triggerscheddequeuemethod(count_dequeue);
        sysqelem_set_triggersysqelemdequeuemethod(count_display);
    }
    // The hooks outlive the fixture, so the triggers that wake the main loop go back in before the
    // base teardown. Otherwise later passes would keep counting here and wake nothing.
    void TearDown() override
    {
        sched_set_triggerscheddequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_QUEUE); });
        sysqelem_set_triggersysqelemdequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_SYSQUEUE); });
        SchedFixture::TearDown();
    }
};

// The Item is its own task argument, so it must stay alive as long as its element can run. It does
// not free q; each test does that before its vector goes away.
struct Item {
    Recorder *rec;
    std::string tag;
    qelem *q = nullptr;
    static void task(Item *i) { i->rec->add(i->tag); }
};

// Each element keeps a raw pointer to its Item. Holding the Items through unique_ptr keeps those
// addresses fixed while the vector grows and when it is returned. Tags equal indexes: "0" to n-1.
std::vector<std::unique_ptr<Item>> items(Recorder &rec, int n)
{
    std::vector<std::unique_ptr<Item>> v;
    for (int i = 0; i < n; i++) {
        v.push_back(std::make_unique<Item>());
        v.back()->rec = &rec;
        v.back()->tag = std::to_string(i);
        v.back()->q = qelem_new(v.back().get(), (method)Item::task);
    }
    return v;
}

TEST_F(QueueTest, SetTwiceRunsOnceFrontMovesToTheHeadUnsetRemoves)
{
    Recorder rec;
    auto v = items(rec, 4);
    qelem_set(v[0]->q);
    EXPECT_EQ(g_dequeue_triggers, 1); // the queue was empty
    qelem_set(v[0]->q);
    qelem_set(v[1]->q);
    qelem_set(v[2]->q);
    EXPECT_EQ(g_dequeue_triggers, 1);
    EXPECT_EQ(qelem_pendingcount(), 3);
    // The order goes from 0,1,2 to 2,0,1 here, to 3,2,0,1 after the next call, and to 3,2,0 once
    // element 1 is unset.
    qelem_front(v[2]->q); // pending: moved to the head
    qelem_front(v[3]->q);
    qelem_unset(v[1]->q);
    qelem_unset(v[1]->q); // not set: nothing
    sched_dequeue();
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"3", "2", "0"}));
    EXPECT_EQ(g_dequeue_triggers, 1); // emptied: no new trigger
    qelem_front(v[1]->q); // on an empty queue: wakes the pump
    EXPECT_EQ(g_dequeue_triggers, 2);
    qelem_unset(v[1]->q);
    for (auto &i : v)
        qelem_free(i->q);
}

TEST_F(QueueTest, APassRunsAtMostTheQueueThrottleAndTriggersAgainForTheRest)
{
    Recorder rec;
    // 150 is more than one pass may run, so the work has to split. Setting them all costs one
    // trigger, because just the first finds the queue empty.
    auto v = items(rec, 150);
    for (auto &i : v)
        qelem_set(i->q);
    long old;
    // With -1 the call reports the setting and leaves it alone: the pass below still runs 100.
    sched_setqueuethrottle(-1, &old);
    EXPECT_EQ(old, 100);
    sched_dequeue();
    EXPECT_EQ(rec.size(), 100u);
    EXPECT_EQ(g_dequeue_triggers, 2); // once when set, once for the 50 left
    sched_dequeue();
    EXPECT_EQ(rec.size(), 150u);
    EXPECT_EQ(g_dequeue_triggers, 2);
    EXPECT_EQ(rec.tags().back(), "149");
    for (auto &i : v)
        qelem_free(i->q);
}

// An element that sets itself and another one again from its task.
struct Resetter {
    Recorder *rec;
    qelem *self, *other;
    int runs = 0;
    // The run counter limits the re-arming to the first run. Without it the element would queue
    // itself again in each pass and the queue would not drain.
    static void task(Resetter *r)
    {
        r->rec->add("resetter");
        EXPECT_TRUE(sched_isinqueue());
        if (++r->runs == 1) {
            qelem_set(r->self); // the flag was cleared before the task ran
            qelem_front(r->other);
        }
    }
};

TEST_F(QueueTest, ATaskMaySetElementsAgainAndFrontedOnesCountAgainstThePass)
{
    Recorder rec;
    auto v = items(rec, 2);
    // self is filled in afterwards because creating the element needs the address of r, which is
    // also its task argument.
    Resetter r{&rec, nullptr, v[0]->q};
    r.self = qelem_new(&r, (method)Resetter::task);
    qelem_set(r.self);
    qelem_set(v[1]->q);
    // The pass starts with resetter,1 and so may run two. The first task appends itself and fronts
    // "0", giving 0,1,resetter. "0" uses up the second slot, and 1 and the resetter wait for the
    // next pass.
    sched_dequeue(); // two counted: the resetter, then the element it put at the head
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"resetter", "0"}));
    EXPECT_FALSE(sched_isinqueue());
    sched_dequeue();
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"resetter", "0", "1", "resetter"}));
    qelem_free(r.self);
    for (auto &i : v)
        qelem_free(i->q);
}

TEST_F(QueueTest, DisabledQueueRunsNothingButKeepsThePumpGoing)
{
    Recorder rec;
    auto v = items(rec, 2);
    qelem_set(v[0]->q);
    // The call returns the previous state: 0 here, and 1 when the queue is enabled again below.
    EXPECT_EQ(sched_disablequeue(1), 0);
    int before = g_dequeue_triggers;
    sched_dequeue();
    EXPECT_EQ(rec.size(), 0u);
    // The element is still pending after a pass that ran nothing. Setting an element triggers just
    // when the queue was empty, so without this extra trigger nothing would wake the pump for it
    // once the queue is enabled.
    EXPECT_EQ(g_dequeue_triggers, before + 1);
    EXPECT_EQ(sched_disablequeue(0), 1);
    sched_dequeue();
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(sched_idledequeue(), 1); // fewer than 10 pending
    for (auto &i : v)
        qelem_set(i->q);
    for (auto &i : v)
        qelem_free(i->q); // freeing a pending element takes it out first
    EXPECT_EQ(qelem_pendingcount(), 0);
}

// Plays the part of a user holding the stop key: each time it is asked, it says stop.
long stop_key_held() { return 1; }

TEST_F(QueueTest, TheShouldStopHookStopsTheSchedulerButElementsStillRun)
{
    Recorder rec;
    auto v = items(rec, 1);
    Tagged t;
    clock_fset(tagged(t, rec, "clock"), T(10));
    qelem_set(v[0]->q);
    sched_set_schedshouldstopmethod(stop_key_held);
    sched_dequeue();
    // The hook goes before the restart; left in place, it would ask for a stop again in a later
    // pass.
    sched_set_schedshouldstopmethod(nullptr);
    EXPECT_TRUE(sched_isstopped());
    // Stopping dropped the pending clock, yet the queue element below ran in the same pass.
    EXPECT_FALSE(clock_isset_nolock(t.clock));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"0"});
    sched_restart();
    clock_free(t.clock);
    qelem_free(v[0]->q);
}

struct Owner {
    object ob;
};
// The function-local static registers the class once per process; later calls return the same
// pointer.
vekclass *owner_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("qelemtest_owner", nullptr, nullptr, sizeof(Owner), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(QueueTest, FreeingTheOwnerTakesItsPendingElementsOut)
{
    Recorder rec;
    auto v = items(rec, 3);
    Owner *o = (Owner *)object_alloc(owner_class());
    qelem_setowner(v[0]->q, o);
    qelem_setowner(v[2]->q, o);
    EXPECT_TRUE(object_obex_getflags(o) & OBEX_FLAG_OWNSQELEMS);
    for (auto &i : v)
        qelem_set(i->q);
    // The queue is 0,1,2 and the owner holds both ends, so the purge has to repair the head as
    // well as the tail, leaving 1 alone.
    object_free(o);
    EXPECT_EQ(qelem_pendingcount(), 1);
    // The purge unqueues elements without freeing them: element 2 can still be set and run, and
    // all three are freed at the end.
    qelem_set(v[2]->q); // the tail moved back correctly: appending still works
    sched_dequeue();
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"1", "2"}));
    for (auto &i : v)
        qelem_free(i->q);
}

// Display tasks receive the element as a second argument, after their own.
void display_task(Item *i, _sysqelem *) { i->rec->add(i->tag); }

TEST_F(QueueTest, DisplayPassRunsTheThrottleAndWakesItsPumpForTheRest)
{
    sysqelem_initclass();
    Recorder rec;
    std::vector<std::unique_ptr<Item>> v;
    std::vector<_sysqelem *> elements;
    for (int i = 0; i < 5; i++) {
        v.push_back(std::make_unique<Item>(Item{&rec, std::to_string(i)}));
        // Arguments after the class name are the task's argument, the task, then numbers for the
        // element's data, the first of which lands in s_data[0].
        elements.push_back((_sysqelem *)object_new(gensym("nobox"), gensym("sysqelem"), v.back().get(),
                                                   (void *)display_task, (void *)7, (void *)8));
        ASSERT_NE(elements.back(), nullptr);
    }
    EXPECT_EQ(elements[0]->s_data[0], 7);
    // Set by message here and by function below: both act on the same pending state, so five
    // elements and one repeat cost a single trigger.
    for (_sysqelem *e : elements)
        object_method(e, gensym("set"));
    sysqelem_set(elements[0]); // already pending
    EXPECT_EQ(g_display_triggers, 1);
    EXPECT_EQ(sysqelem_unset(elements[1]), 1);
    EXPECT_EQ(sysqelem_unset(elements[1]), 0);
    long old;
    sysqelem_setthrottle(2, &old);
    EXPECT_EQ(old, 1000);
    sysqelem_dequeue();
    // With 1 unset, 0,2,3,4 are pending. A throttle of 2 runs 0 and 2 and triggers for the rest;
    // the next pass runs 3 and 4 and, with nothing left, does not trigger.
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(g_display_triggers, 2);
    sysqelem_dequeue();
    EXPECT_EQ(rec.size(), 4u);
    EXPECT_EQ(g_display_triggers, 2);
    // The throttle outlives the test, so the old value goes back for whatever runs next.
    sysqelem_setthrottle(old, nullptr);
    // Makes one element pending again, so that the frees below meet both cases.
    sysqelem_set(elements[3]);
    for (_sysqelem *e : elements)
        object_free(e); // the free function unsets a pending element
    EXPECT_EQ(sysqelem_pendingcount(), 0);
}

} // namespace
