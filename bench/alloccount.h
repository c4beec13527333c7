// Counting heap allocations in a benchmark program: every malloc, calloc
// and realloc of the process is counted while counting is on. Include it
// in one source file of a program (it defines the allocator entry points).
// Under the sanitizers, which own the allocator, nothing is counted and
// the counter reads -1.
#pragma once
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#if !defined(__SANITIZE_ADDRESS__)
inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocs{0};

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

extern "C" void *malloc(size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

extern "C" void *calloc(size_t n, size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
#define VEK_COUNTS_ALLOCATIONS 1
#endif

// Counts from construction; stop() writes allocations per iteration into
// the named counter.
class AllocCount {
public:
    AllocCount()
    {
#ifdef VEK_COUNTS_ALLOCATIONS
        g_allocs.store(0);
        g_counting.store(true);
#endif
    }
    void stop(benchmark::State &state, const char *counter)
    {
#ifdef VEK_COUNTS_ALLOCATIONS
        g_counting.store(false);
        state.counters[counter] = (double)g_allocs.load() / (double)state.iterations();
#else
        state.counters[counter] = -1;
#endif
    }
};
