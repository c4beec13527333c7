// Scripting a headless patcher: 10,000 "script newdefault" messages, each
// making a named object box at a position, and 10,000 "script connect"
// messages joining 10,001 named boxes into a chain. Reports the time per
// batch and per message; the per-message time stays flat when the cost of
// a name lookup does not grow with the patcher.
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"
#include "bench/chainbox.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void setup()
{
    vekbench::chain_setup("bschain", false);
}

symbol *name(long i) { return gensym(("b" + std::to_string(i)).c_str()); }

using message = std::vector<atom>;

message newdefault(long i)
{
    message m(6);
    atom_setsym(&m[0], gensym("newdefault"));
    atom_setsym(&m[1], name(i));
    atom_setlong(&m[2], (i % 100) * 80);
    atom_setlong(&m[3], (i / 100) * 30);
    atom_setsym(&m[4], gensym("bschain"));
    atom_setlong(&m[5], i);
    return m;
}

message connect(long i)
{
    message m(5);
    atom_setsym(&m[0], gensym("connect"));
    atom_setsym(&m[1], name(i));
    atom_setlong(&m[2], 0);
    atom_setsym(&m[3], name(i + 1));
    atom_setlong(&m[4], 0);
    return m;
}

void *new_patcher() { return object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr); }

void run(void *p, const std::vector<message> &messages)
{
    symbol *script = gensym("script");
    for (const message &m : messages)
        typedmess(p, script, (long)m.size(), m.data());
}

void per_message(benchmark::State &state, long n)
{
    state.counters["per_message"] =
        benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ScriptNewdefault(benchmark::State &state)
{
    setup();
    long n = state.range(0);
    std::vector<message> messages;
    for (long i = 0; i < n; i++)
        messages.push_back(newdefault(i));
    for (auto _ : state) {
        state.PauseTiming();
        void *p = new_patcher();
        state.ResumeTiming();
        run(p, messages);
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    per_message(state, n);
}

void BM_ScriptConnect(benchmark::State &state)
{
    setup();
    long n = state.range(0);
    std::vector<message> boxes, cords;
    for (long i = 0; i <= n; i++)
        boxes.push_back(newdefault(i));
    for (long i = 0; i < n; i++)
        cords.push_back(connect(i));
    for (auto _ : state) {
        state.PauseTiming();
        void *p = new_patcher();
        run(p, boxes);
        state.ResumeTiming();
        run(p, cords);
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    per_message(state, n);
}

BENCHMARK(BM_ScriptNewdefault)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptConnect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
