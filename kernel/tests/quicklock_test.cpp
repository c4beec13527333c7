// The kernel's one-word locks: threads taking one in turn, some of them
// sleeping while a holder is paused inside, lose no update and none of them
// is left asleep; the recursive one is taken again by its holder inside.
#include "kernel/quicklock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Case {
    int threads;
    int rounds;
    int pause_every; // a holder yields inside every so many rounds, so others find it taken and sleep
};
const Case kCases[] = {{1, 1000, 0}, {4, 20000, 0}, {6, 4000, 7}, {8, 2000, 1}};

// depth: how many times each round takes the lock, one inside the other
template <typename Lock> void take_in_turn(const Case &c, int depth)
{
    Lock lock;
    long counter = 0; // guarded by lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < c.threads; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < c.rounds; i++) {
                for (int d = 0; d < depth; d++)
                    lock.lock();
                long seen = counter;
                if (c.pause_every && i % c.pause_every == 0)
                    std::this_thread::yield();
                counter = seen + 1;
                for (int d = depth - 1; d > 0; d--) {
                    lock.unlock(); // still held until the last let-go
                    std::this_thread::yield();
                    EXPECT_EQ(counter, seen + 1);
                }
                lock.unlock();
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(counter, (long)c.threads * c.rounds) << c.threads << " threads, depth " << depth;
}

TEST(QuickLock, ThreadsTakingItInTurnLoseNoUpdateAndAllWake)
{
    for (const Case &c : kCases) {
        take_in_turn<quicklock>(c, 1);
        for (int depth : {1, 3})
            take_in_turn<recursive_quicklock>(c, depth);
    }
}

} // namespace
