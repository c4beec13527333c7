// The patcher animator: progress of its tasks tick by tick, and the
// begin and end reports around a run.
#include "patcher/controller/jpatcheranimator.h"
#include "patcher/controller/tests/controllertest.h"

using namespace ctest;

namespace {

// One row per animate call, kept in the order the calls arrive. The tests index the rows, so a
// tick with two tasks adds two rows in the order the tasks were added.
struct Call {
    long target;
    long done;
    double progress;
};

// File-wide because target_animate is a plain function with no way to reach the fixture; it has to
// be emptied before a run whose calls are counted.
std::vector<Call> s_calls;

struct Target {
    object ob;
    long id;
};

void target_animate(Target *x, void *, long done, double progress) { s_calls.push_back({x->id, done, progress}); }

Target *make_target(long id)
{
    // The static initialiser runs once, so the class is registered a single time however many
    // targets the tests make.
    static vekclass *c = [] {
        vekclass *k = class_new("animtarget", nullptr, nullptr, sizeof(Target), nullptr, ATOM_CANT, 0);
        class_addmethod(k, (method)target_animate, "animate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Target *t = (Target *)object_alloc(c);
    t->id = id;
    return t;
}

struct Animate : Edit {
    ptest::View *v = nullptr;
    _jpatcheranimator *a = nullptr;
    void SetUp() override
    {
        Edit::SetUp();
        v = ptest::make_view(p);
        a = jpatcheranimator_get(p);
        s_calls.clear();
    }
    void TearDown() override
    {
        // Goes before the base teardown, since freeing the view still needs p.
        ptest::free_view(p, v);
        Edit::TearDown();
    }
    std::vector<std::string> reports() { return ptest::names(v, "patchernotify"); }
};

TEST_F(Animate, TasksProgressTogetherAndTheEndIsReportedOnceAfterTheLast)
{
    EXPECT_EQ(jpatcheranimator_get(p), a); // one per patcher
    Target *t1 = make_target(1), *t2 = make_target(2);
    // Read before the tasks are added, so they start at t0 or slightly later: at t0 + 100 a 200 ms
    // task is at 100/200 = 0.5 or just under, and the tolerance of 0.05 allows a start up to 10 ms
    // late.
    double t0 = systimer_gettime();
    jpatcheranimator_addtask(a, t1, nullptr, 200);
    jpatcheranimator_addtask(a, t2, nullptr, 200); // a second task: no second begin
    EXPECT_EQ(reports(), (std::vector<std::string>{"jpatcheranimator_begin"}));
    jpatcheranimator_step(a, t0 + 100);
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0].target, 1);
    EXPECT_EQ(s_calls[0].done, 0);
    EXPECT_NEAR(s_calls[0].progress, 0.5, 0.05);
    // Far past the 200 ms, so progress must stop at exactly 1.0 and not run on to 5.
    jpatcheranimator_step(a, t0 + 1000);
    ASSERT_EQ(s_calls.size(), 4u);
    for (size_t i = 2; i < 4; i++) {
        EXPECT_EQ(s_calls[i].done, 1);
        EXPECT_EQ(s_calls[i].progress, 1.0);
    }
    EXPECT_EQ(jpatcheranimator_taskcount(a), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{"jpatcheranimator_begin", "jpatcheranimator_end"}));
    object_free(t1);
    object_free(t2);
}

TEST_F(Animate, ZeroLengthTaskGetsOneFinalCallAndCancelledTasksNone)
{
    Target *t = make_target(1);
    jpatcheranimator_addtask(a, t, nullptr, 0);
    jpatcheranimator_tick(a);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].done, 1);
    EXPECT_EQ(s_calls[0].progress, 1.0);

    // Drops the first run's reports, so the list below holds only the second run's pair.
    ptest::clear(v);
    s_calls.clear();
    jpatcheranimator_addtask(a, t, nullptr, 500);
    jpatcheranimator_canceltasks(a, t);
    jpatcheranimator_tick(a);
    EXPECT_TRUE(s_calls.empty());
    // Cancelling the last task still closes the run: the end is reported although no animate call
    // was made.
    EXPECT_EQ(reports(), (std::vector<std::string>{"jpatcheranimator_begin", "jpatcheranimator_end"}));
    object_free(t);
}

} // namespace
