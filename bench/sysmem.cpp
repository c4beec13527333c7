/* sysmem_newptr/sysmem_freeptr against malloc/free, one pair an iteration,
 * for a few sizes, on one thread and on several (the live-block set is
 * sharded; this shows what its locking costs under contention). */
#include "kernel/sysmem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_sysmem_pair(benchmark::State &state)
{
    const long size = state.range(0);
    for (auto _ : state) {
        void *p = sysmem_newptr(size);
        benchmark::DoNotOptimize(p);
        sysmem_freeptr(p);
    }
}

static void BM_malloc_pair(benchmark::State &state)
{
    const size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void *p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

/* Many live blocks at once, so the set holds more than a handful of entries. */
static void BM_sysmem_batch(benchmark::State &state)
{
    const long size = state.range(0);
    void *blocks[256];
    for (auto _ : state) {
        for (void *&p : blocks)
            p = sysmem_newptr(size);
        benchmark::DoNotOptimize(blocks);
        for (void *p : blocks)
            sysmem_freeptr(p);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

static void BM_malloc_batch(benchmark::State &state)
{
    const size_t size = (size_t)state.range(0);
    void *blocks[256];
    for (auto _ : state) {
        for (void *&p : blocks)
            p = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void *p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

BENCHMARK(BM_sysmem_pair)->Arg(16)->Arg(128)->Arg(1024)->Arg(65536);
BENCHMARK(BM_malloc_pair)->Arg(16)->Arg(128)->Arg(1024)->Arg(65536);
BENCHMARK(BM_sysmem_pair)->Arg(128)->Threads(4);
BENCHMARK(BM_malloc_pair)->Arg(128)->Threads(4);
BENCHMARK(BM_sysmem_batch)->Arg(16)->Arg(1024);
BENCHMARK(BM_malloc_batch)->Arg(16)->Arg(1024);

BENCHMARK_MAIN();
