// Kernel containers: hash table store, lookup and delete; list append,
// indexed access, search and sort; the lock-free queue's push and pop.
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The keys are made before the timed loops, so building the names and looking up their symbols is
// not measured.
std::vector<symbol *> make_keys(long n)
{
    std::vector<symbol *> keys;
    for (long i = 0; i < n; i++) keys.push_back(gensym(("bench_key_" + std::to_string(i)).c_str()));
    return keys;
}

// Carries a plain number in a pointer, so that filling a container needs no allocation per item.
// The result must never be dereferenced, which is why the tables and lists here are flagged as
// holding data rather than objects.
void *P(long n)
{
    return (void *)(t_ptr_int)n;
}

// A table of range(0) keys in the default 59 slots, filled once.
_hashtab *filled_table(const std::vector<symbol *> &keys)
{
    _hashtab *t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    // Values start at 1, so no key holds a null pointer: keys[0] maps to 1, keys[999] to 1000.
    for (size_t i = 0; i < keys.size(); i++) hashtab_store(t, keys[i], P((long)i + 1));
    return t;
}

// Filling a new table: making and freeing it are part of the time, spread
// over the keys.
void BM_HashtabStoreNew(benchmark::State &state)
{
    auto keys = make_keys(state.range(0));
    for (auto _ : state) {
        _hashtab *t = hashtab_new(0);
        hashtab_flags(t, HASHTAB_FLAG_DATA);
        for (symbol *k : keys) hashtab_store(t, k, k);
        object_free(t);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashtabStoreNew)->Arg(1000)->Arg(10000);

void BM_HashtabStoreReplace(benchmark::State &state)
{
    auto keys = make_keys(state.range(0));
    _hashtab *t = filled_table(keys);
    size_t i = 0;
    for (auto _ : state) {
        // The key is already in the table, so this replaces a value and adds no entry. With 16
        // keys the 17th pass is back at keys[0].
        hashtab_store(t, keys[i], P(7));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(t);
}
BENCHMARK(BM_HashtabStoreReplace)->Arg(16)->Arg(1000)->Arg(10000);

void BM_HashtabLookup(benchmark::State &state)
{
    auto keys = make_keys(state.range(0));
    _hashtab *t = filled_table(keys);
    // The fixed seed gives the same order in each run of the program, and one that differs from
    // the order of storing.
    std::mt19937 rng(1);
    std::vector<symbol *> order(keys);
    std::shuffle(order.begin(), order.end(), rng);
    size_t i = 0;
    for (auto _ : state) {
        // v has no starting value. That holds because order contains the same symbols as the
        // table, so each lookup finds its key.
        void *v;
        hashtab_lookup(t, order[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == order.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(t);
}
BENCHMARK(BM_HashtabLookup)->Arg(16)->Arg(1000)->Arg(10000);

// One key deleted and stored again, in a table that keeps its size.
void BM_HashtabDeleteAndStore(benchmark::State &state)
{
    auto keys = make_keys(state.range(0));
    _hashtab *t = filled_table(keys);
    size_t i = 0;
    for (auto _ : state) {
        hashtab_delete(t, keys[i]);
        hashtab_store(t, keys[i], P(1));
        if (++i == keys.size()) i = 0;
    }
    // One item is a delete and a store together, so the reported rate counts pairs, not calls.
    state.SetItemsProcessed(state.iterations());
    object_free(t);
}
BENCHMARK(BM_HashtabDeleteAndStore)->Arg(16)->Arg(1000);

// The item at index i is the number i + 1, so a list of 1000 ends with 1000 at index 999.
// BM_LinklistFindfirst relies on this to search for the last item.
_linklist *filled_list(long n, long locktype = 0)
{
    _linklist *l = linklist_new_locktype(locktype);
    linklist_flags(l, LINKLIST_FLAG_DATA);
    for (long i = 1; i <= n; i++) linklist_append(l, P(i));
    return l;
}

// Appending to a new list: making and freeing it are part of the time.
void BM_LinklistAppend(benchmark::State &state)
{
    for (auto _ : state) {
        // The second argument is the lock type, so the two registered runs compare the same 1000
        // appends under types 0 and 1.
        _linklist *l = linklist_new_locktype(state.range(1));
        linklist_flags(l, LINKLIST_FLAG_DATA);
        for (long i = 1; i <= state.range(0); i++) linklist_append(l, P(i));
        object_free(l);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinklistAppend)->Args({1000, 0})->Args({1000, 1});

// Every index in turn, as a for loop over getindex does.
void BM_LinklistGetindexSequential(benchmark::State &state)
{
    _linklist *l = filled_list(state.range(0), state.range(1));
    long i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(linklist_getindex(l, i));
        if (++i == state.range(0)) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(l);
}
BENCHMARK(BM_LinklistGetindexSequential)->Args({16, 0})->Args({1000, 0})->Args({1000, 1});

void BM_LinklistGetindexRandom(benchmark::State &state)
{
    _linklist *l = filled_list(state.range(0));
    std::mt19937 rng(2);
    std::vector<long> order((size_t)state.range(0));
    // Drawn before the loop to keep the generator out of the timing. The remainder keeps each
    // index within the list; some indices may come up twice and others not at all.
    for (size_t i = 0; i < order.size(); i++) order[i] = (long)(rng() % order.size());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(linklist_getindex(l, order[i]));
        if (++i == order.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(l);
}
BENCHMARK(BM_LinklistGetindexRandom)->Arg(16)->Arg(1000);

long is_target(void *item, void *target)
{
    return item == target;
}

void BM_LinklistFindfirst(benchmark::State &state)
{
    _linklist *l = filled_list(state.range(0));
    for (auto _ : state) {
        void *found;
        benchmark::DoNotOptimize(linklist_findfirst(l, &found, is_target, P(state.range(0))));  // the last
    }
    // The match is the last item, so a search from the front tests all of them, and each pass
    // counts as range(0) items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    object_free(l);
}
BENCHMARK(BM_LinklistFindfirst)->Args({1000, 0});

// Compares the stored numbers themselves, not anything they point to. Equal values count as being
// in order, which matters because the random values being sorted can repeat.
long less_or_equal(void *a, void *b)
{
    return (t_ptr_int)a <= (t_ptr_int)b;
}

void BM_LinklistSort(benchmark::State &state)
{
    std::mt19937 rng(3);
    std::vector<long> values((size_t)state.range(0));
    // Values run from 1 to 100000; the added 1 keeps zero, and so a null pointer, out of the list.
    for (long &v : values) v = (long)(rng() % 100000) + 1;
    for (auto _ : state) {
        // Sorting changes the list itself, so each pass needs a fresh unsorted one. Building and
        // freeing it happen with the clock stopped, leaving only the sort in the time.
        state.PauseTiming();
        _linklist *l = linklist_new();
        linklist_flags(l, LINKLIST_FLAG_DATA);
        for (long v : values) linklist_append(l, P(v));
        state.ResumeTiming();
        linklist_sort(l, less_or_equal);
        state.PauseTiming();
        object_free(l);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinklistSort)->Arg(1000)->Arg(100000);

void BM_LockfreequeuePushPop(benchmark::State &state)
{
    _lockfreequeue *q = lockfreequeue_new(1024, 8);
    long v = 1, out;
    // Each push is followed by a pop on the same thread, so the queue never holds more than one
    // item and never fills. This is the cost without contention, and one item in the rate is a
    // push and pop pair.
    for (auto _ : state) {
        lockfreequeue_push(q, &v);
        lockfreequeue_pop(q, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    lockfreequeue_free(q);
}
BENCHMARK(BM_LockfreequeuePushPop);

}  // namespace

BENCHMARK_MAIN();
