/* A kernel-private mutex of one word for short sections. Taking it free
 * and releasing it with no one waiting are one atomic instruction each,
 * inline; a thread that finds it taken sleeps in the kernel (futex) until
 * the holder lets go, as with std::mutex, so a waiter never spins against a
 * holder it has pre-empted. Not recursive. It has lock and unlock, so
 * std::lock_guard takes it. */
#ifndef VEK_KERNEL_QUICKLOCK_H
#define VEK_KERNEL_QUICKLOCK_H

#include <atomic>

class quicklock {
public:
    constexpr quicklock() noexcept = default;
    quicklock(const quicklock &) = delete;
    quicklock &operator=(const quicklock &) = delete;

    void lock()
    {
        int was = kFree;
        if (__builtin_expect(!state_.compare_exchange_strong(was, kTaken, std::memory_order_acquire,
                                                             std::memory_order_relaxed), 0))
            lock_contended(was);
    }
    void unlock()
    {
        if (__builtin_expect(state_.exchange(kFree, std::memory_order_release) == kWaited, 0))
            wake_one();
    }

private:
    /* kWaited: taken, and some thread may sleep on it; each sleeper sets it
     * on waking, so a release by a holder that took it from a sleep wakes
     * the next one */
    enum { kFree = 0, kTaken = 1, kWaited = 2 };
    std::atomic<int> state_{kFree};

    void lock_contended(int was);
    void wake_one();
};

#endif
