// The kernel's one-word lock: threads taking it in turn, some of them
// sleeping while a holder is paused inside, lose no update and none of them
// is left asleep.
#include "kernel/quicklock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(QuickLock, ThreadsTakingItInTurnLoseNoUpdateAndAllWake)
{
    struct Case {
        int threads;
        int rounds;
        int pause_every; // a holder yields inside every so many rounds, so others find it taken and sleep
    };
    const Case cases[] = {{1, 1000, 0}, {4, 20000, 0}, {6, 4000, 7}, {8, 2000, 1}};
    for (const Case &c : cases) {
        quicklock lock;
        long counter = 0; // guarded by lock only
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; t++)
            threads.emplace_back([&] {
                for (int i = 0; i < c.rounds; i++) {
                    std::lock_guard<quicklock> g(lock);
                    long seen = counter;
                    if (c.pause_every && i % c.pause_every == 0)
                        std::this_thread::yield();
                    counter = seen + 1;
                }
            });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(counter, (long)c.threads * c.rounds) << c.threads << " threads";
    }
}

} // namespace
