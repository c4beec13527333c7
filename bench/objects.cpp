// The built-in objects on the message hot path: chains of "+ 1" boxes
// driven by an int box, numbers into right inlets (a plain inlet and a
// proxy), and route and select dispatching among 16 match values, all
// through the object model's real outlets and inlets.
// Run: build/bench/bench_objects (items_per_second is messages per second,
// per_msg the time of one box-to-box message).
#include "objects/common.h"
#include "objects/objects.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void *box(const std::string &text)
{
    return vekobj::box_fromtext(text.c_str());
}

void count(benchmark::State &state, double messages)
{
    state.SetItemsProcessed((int64_t)(state.iterations() * messages));
    state.counters["per_msg"] =
        benchmark::Counter(state.iterations() * messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The cost a message should not depend on the chain's length: Arg is the
// number of boxes, the bangs make about 10^7 messages whatever it is.
void BM_PlusChain(benchmark::State &state)
{
    vek_internals_init();
    const int boxes = (int)state.range(0), bangs = 10000000 / boxes;
    void *driver = box("int 0");
    std::vector<void *> chain;
    void *prev = driver;
    for (int i = 0; i < boxes; i++) {
        void *plus = box("+ 1");
        outlet_add(outlet_nth(prev, 0), plus);
        chain.push_back(plus);
        prev = plus;
    }
    for (auto _ : state)
        for (int i = 0; i < bangs; i++)
            typedmess(driver, gensym("bang"), 0, nullptr);
    count(state, (double)bangs * boxes);
    for (void *o : chain)
        object_free(o);
    object_free(driver);
}
BENCHMARK(BM_PlusChain)->Unit(benchmark::kMillisecond)->Arg(10)->Arg(100)->Arg(990);

// Numbers into right inlets: "+ 1"'s plain int inlet and "pack"'s proxy,
// each driven by a chain of ten "+ 1" so most sends are nested.
void right_inlet(benchmark::State &state, const char *target)
{
    vek_internals_init();
    void *driver = box("int 0"), *dest = box(target);
    std::vector<void *> chain;
    void *prev = driver;
    for (int i = 0; i < 10; i++) {
        void *plus = box("+ 1");
        outlet_add(outlet_nth(prev, 0), plus);
        outlet_add(outlet_nth(plus, 0), inlet_nth(dest, 1));
        chain.push_back(plus);
        prev = plus;
    }
    for (auto _ : state)
        typedmess(driver, gensym("bang"), 0, nullptr);
    count(state, 21); // ten hops down the chain, ten into the right inlet, one out of the driver
    for (void *o : chain)
        object_free(o);
    object_free(dest);
    object_free(driver);
}
void BM_RightInletPlain(benchmark::State &state) { right_inlet(state, "+ 1"); }
void BM_RightInletProxy(benchmark::State &state) { right_inlet(state, "pack 0 0"); }
BENCHMARK(BM_RightInletPlain);
BENCHMARK(BM_RightInletProxy);

// One int through a 16-way router (every match value in turn) into a sink box.
void dispatch16(benchmark::State &state, const char *cls)
{
    vek_internals_init();
    std::string text = cls;
    for (int i = 1; i <= 16; i++)
        text += " " + std::to_string(i);
    void *router = box(text);
    void *sink = box("+ 0");
    for (long k = 0; k <= 16; k++)
        outlet_add(outlet_nth(router, k), sink);
    outlet *feed = outlet_new(nullptr, nullptr);
    outlet_add(feed, router);
    t_atom_long n = 0;
    for (auto _ : state) {
        outlet_int(feed, n % 17 + 1);
        n++;
    }
    count(state, 1);
    outlet_rm(feed, router);
    object_free(feed);
    object_free(router);
    object_free(sink);
}

void BM_Route16(benchmark::State &state) { dispatch16(state, "route"); }
void BM_Select16(benchmark::State &state) { dispatch16(state, "select"); }
BENCHMARK(BM_Route16);
BENCHMARK(BM_Select16);

} // namespace

BENCHMARK_MAIN();
