// The stack guard's limit: on the main thread (found from the entry stack
// pointer and the stack limit) and on another thread (from the thread
// library) it lies inside the thread's real stack, an eighth of it above
// the bottom, so runaway recursion stops before the stack ends.
#include "kernel/internal.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>

namespace {

struct guard_place {
    char *low = nullptr, *limit = nullptr, *here = nullptr;
    size_t size = 0;
};

// The guard of the calling thread beside its stack as the maps give it.
guard_place place_on_this_thread()
{
    guard_place g;
    char here;
    g.here = &here;
    g.limit = vek_threadstate_get()->stacklimit;
    pthread_attr_t attr;
    void *addr = nullptr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &g.size);
        pthread_attr_destroy(&attr);
    }
    g.low = (char *)addr;
    return g;
}

void expect_inside(const guard_place &g, const char *thread)
{
    ASSERT_NE(g.low, nullptr) << thread;
    EXPECT_GT(g.limit, g.low) << thread;
    EXPECT_LT(g.limit, g.here) << thread;
    size_t above = (size_t)(g.limit - g.low);
    EXPECT_GE(above, g.size / 8) << thread << ": a margin of an eighth of the stack";
    EXPECT_LE(above, g.size / 8 + 256 * 1024) << thread << ": the guard leaves the stack usable";
}

} // namespace

TEST(StackGuard, LimitLiesInsideTheRealStackOnTheMainThreadAndOthers)
{
    expect_inside(place_on_this_thread(), "main thread");
    guard_place other;
    std::thread([&] { other = place_on_this_thread(); }).join();
    expect_inside(other, "other thread");
}
