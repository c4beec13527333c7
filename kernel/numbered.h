/* Values numbered from 1 in the order first numbered and kept for the life
 * of the process, in pages that never move: a number's value is read
 * without a lock, and a value's number is found under one. */
#ifndef VEK_KERNEL_NUMBERED_H
#define VEK_KERNEL_NUMBERED_H

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

template <class Key, class T, class Hash, unsigned PageBits, unsigned Limit>
class numbered_table {
public:
    static constexpr unsigned kPage = 1u << PageBits;
    static constexpr unsigned kPages = ((Limit - 1) >> PageBits) + 1;

    /* The value of a number below made(). */
    const T &at(unsigned k) const
    {
        const T *page = __atomic_load_n(&pages_[k >> PageBits], __ATOMIC_ACQUIRE);
        return page[k & (kPage - 1)];
    }

    /* One past the last number given. */
    unsigned made() const { return made_.load(std::memory_order_acquire); }

    /* The number of key, given to value on first asking; 0 when the
     * numbers below Limit are all given or there is no memory for one. */
    unsigned number(const Key &key, const T &value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            if (!numbers_)
                numbers_ = new std::unordered_map<Key, unsigned, Hash>();
            auto found = numbers_->find(key);
            if (found != numbers_->end())
                return found->second;
            unsigned k = made_.load(std::memory_order_relaxed);
            if (k >= Limit)
                return 0;
            T *&page = pages_[k >> PageBits];
            if (!page)
                __atomic_store_n(&page, new T[kPage], __ATOMIC_RELEASE);
            page[k & (kPage - 1)] = value;
            numbers_->emplace(key, k);
            made_.store(k + 1, std::memory_order_release);
            return k;
        } catch (const std::bad_alloc &) {
            return 0;
        }
    }

private:
    T *pages_[kPages] = {};
    std::atomic<unsigned> made_{1}; /* 0 stands for none */
    std::mutex mutex_;
    std::unordered_map<Key, unsigned, Hash> *numbers_ = nullptr;
};

#endif
