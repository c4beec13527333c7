// One-time set-up at a call site: callers racing the first run wait for it
// and find it done, a run that throws is made again by the next call, and
// two call sites never share their run.
#include "kernel/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> s_runs{0}, s_done{0};

void racing_site()
{
    vek_once([] {
        s_runs++;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s_done = 1;
    });
}

int s_attempts = 0;

void throwing_site()
{
    vek_once([] {
        if (++s_attempts < 3)
            throw std::runtime_error("not yet");
    });
}

int s_first = 0, s_second = 0;

void two_sites()
{
    vek_once([] { s_first++; });
    vek_once([] { s_second++; });
}

} // namespace

TEST(Once, RacingCallersWaitForTheOneRunAndFindItDone)
{
    const int threads = 8;
    std::atomic<int> go{0}, saw_undone{0};
    std::vector<std::thread> all;
    for (int i = 0; i < threads; i++)
        all.emplace_back([&] {
            while (!go.load()) {
            }
            racing_site();
            saw_undone += s_done.load() != 1;
        });
    go = 1;
    for (auto &t : all)
        t.join();
    racing_site();
    EXPECT_EQ(s_runs.load(), 1);
    EXPECT_EQ(saw_undone.load(), 0);
}

TEST(Once, AThrowLeavesTheRunToTheNextCallAndSitesAreApart)
{
    for (int call = 0; call < 5; call++) {
        bool threw = false;
        try {
            throwing_site();
        } catch (const std::runtime_error &) {
            threw = true;
        }
        EXPECT_EQ(threw, call < 2) << call;
    }
    EXPECT_EQ(s_attempts, 3);
    for (int call = 0; call < 3; call++)
        two_sites();
    EXPECT_EQ(s_first, 1);
    EXPECT_EQ(s_second, 1);
}
