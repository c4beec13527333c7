// The named send and receive hub and the expression evaluator on their hot
// paths: one send box to 1, 10 and 100 receive boxes of one name (each
// feeding a box of its own), counting heap allocations per send, and
// expr_eval of a five-operator expression.
// Run: build/bench/bench_sendexpr (items_per_second is sends or evaluations
// per second; allocs_per_send is heap allocations per send, which must be
// 0 on one scheduler).
#include "objects/builtins.h"
#include "objects/common.h"
#include "objects/objects.h"
#include "bench/alloccount.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>


namespace {

void *box(const std::string &text)
{
    return vekobj::box_fromtext(text.c_str());
}

/* What kernel start-up does first: this thread is the main one. */
void start()
{
    systhread_setmainthread();
    vek_internals_init();
}

void BM_SendReceive(benchmark::State &state)
{
    start();
    const long receivers = state.range(0);
    std::vector<void *> boxes;
    for (long i = 0; i < receivers; i++) {
        void *r = box("r vekbenchname");
        void *sink = box("int 0");
        outlet_add(outlet_nth(r, 0), sink);
        boxes.push_back(r);
        boxes.push_back(sink);
    }
    void *s = box("s vekbenchname");
    outlet *feed = outlet_new(nullptr, nullptr);
    outlet_add(feed, s);
    t_atom_long n = 0;
    outlet_int(feed, n++); // warm the per-thread records up
    AllocCount count;
    for (auto _ : state)
        outlet_int(feed, n++);
    count.stop(state, "allocs_per_send");
    state.SetItemsProcessed(state.iterations());
    state.counters["deliveries_per_second"] =
        benchmark::Counter((double)state.iterations() * (double)receivers, benchmark::Counter::kIsRate);
    outlet_rm(feed, s);
    object_free(feed);
    object_free(s);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        object_free(*it);
}
BENCHMARK(BM_SendReceive)->Arg(1)->Arg(10)->Arg(100);

void BM_ExprEval(benchmark::State &state)
{
    start();
    atom text;
    atom_setsym(&text, gensym("$i1 * 2 + $i2 - 3 * $f3 / 4"));
    atom types[9];
    void *e = expr_new(1, &text, types);
    atom args[3];
    atom_setlong(args, 5);
    atom_setlong(args + 1, 7);
    atom_setfloat(args + 2, 1.5);
    atom result;
    double sum = 0;
    for (auto _ : state) {
        expr_eval(e, 3, args, &result);
        sum += result.a_w.w_float;
        args[0].a_w.w_long++;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    object_free(e);
}
BENCHMARK(BM_ExprEval);

} // namespace

BENCHMARK_MAIN();
