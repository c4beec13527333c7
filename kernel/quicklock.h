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

/* The same, taken again by its holder without waiting: let go once for
 * every time taken. The holder is known by the address of a per-thread
 * byte; only the holder writes its own address, so no other thread reads
 * itself as the holder. */
class recursive_quicklock {
public:
    constexpr recursive_quicklock() noexcept = default;
    recursive_quicklock(const recursive_quicklock &) = delete;
    recursive_quicklock &operator=(const recursive_quicklock &) = delete;

    void lock()
    {
        const void *me = self();
        if (holder_.load(std::memory_order_relaxed) == me) {
            depth_++;
            return;
        }
        lock_.lock();
        holder_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_)
            return;
        holder_.store(nullptr, std::memory_order_relaxed);
        lock_.unlock();
    }
    /* Whether the calling thread holds it. */
    bool held() const { return holder_.load(std::memory_order_relaxed) == self(); }

private:
    quicklock lock_;
    std::atomic<const void *> holder_{nullptr};
    long depth_ = 0; /* read and written by the holder only */

    static const void *self()
    {
        static thread_local char t_self;
        return &t_self;
    }
};

#endif
