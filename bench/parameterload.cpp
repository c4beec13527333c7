// Parameters at load, at save and at a value change. Loads (JSON text to a
// running patcher, as a file is loaded, initial values and indices
// included) and saves a patcher of 1,000 and of 10,000 number boxes with
// parameter mode on, each with a long name and a scripting name of its own
// as Vek saves them, against the same patchers with parameter mode off, in
// the same run: as Vek saves a patcher whose boxes had the mode turned off,
// each box keeps its scripting name and loses its parameter settings.
// per_box stays flat when the cost grows linearly. A load of parameter
// boxes without saved scripting names (each is given one, the first free
// "number[n]") shows that naming stays linear too; number boxes with
// neither a scripting name nor parameter mode give the cost of the names
// themselves. Freeing the patchers, timed alone. Then
// object_parameter_value_changed from a parameter box: time and heap
// allocations per call.
#include "tests/support/startup.h"
#include "heapuse.h"
#include "alloccount.h"
#include "kernel/files/loader.h"
#include "kernel/time/sched.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramvalue.h"
#include "parameters/parameters.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check_mode_off();

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    vek_internals_init();
    parameter_init();
    check_mode_off();
}

enum { OFF, PARAMETERS, UNNAMED, BARE };

std::string document(long n, long kind)
{
    std::string boxes;
    for (long i = 1; i <= n; i++) {
        std::string r = "{\"box\": {\"id\": \"obj-" + std::to_string(i) + "\", \"vekclass\": \"number\", " +
                        "\"patching_rect\": [" + std::to_string((i % 50) * 60) + ", " + std::to_string((i / 50) * 30) +
                        ", 50, 22]";
        if (kind == PARAMETERS || kind == OFF)   /* as saved: parameter mode gives every box a scripting name */
            r += ", \"varname\": \"number[" + std::to_string(i) + "]\"";
        if (kind == PARAMETERS || kind == UNNAMED)
            r += ", \"parameter_enable\": 1, "
                 "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"p" + std::to_string(i) +
                 "\"}}";
        boxes += (i > 1 ? ", " : "") + r + "}}";
    }
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": []}}";
}

/* What freed boxes deferred, run as the main loop runs it between user
 * actions, in passes of the queue's throttle: the queue does not grow from
 * one iteration to the next. */
void drain_queue()
{
    for (long pending = qelem_pendingcount(); pending > 0;) {
        sched_pump_queue();
        long left = qelem_pendingcount();
        if (left >= pending)
            break;
        pending = left;
    }
}

void *load(const std::string &text) { return lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()); }

std::string save(void *p)
{
    t_handle h = nullptr;
    jpatcher_savetohandle((_jpatcher *)p, &h);
    std::string text = h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return text;
}

/* The mode-off documents stand for what Vek saves once the mode is turned
 * off: a box that keeps its scripting name and no parameter settings. */
void check_mode_off()
{
    void *p = load(document(1, PARAMETERS));
    object_attr_setlong(jbox_get_object((_jbox *)jpatcher_getboxfromid((_jpatcher *)p, gensym("obj-1"))),
                        gensym("parameter_enable"), 0);
    std::string text = save(p);
    object_free(p);
    if (text.find("\"varname\" : \"number[1]\"") == std::string::npos || text.find("parameter_") != std::string::npos ||
        text.find("saved_attribute_attributes") != std::string::npos) {
        std::fprintf(stderr, "the mode-off documents no longer match a saved patcher:\n%s\n", text.c_str());
        std::exit(1);
    }
}

const char *label(long kind)
{
    static const char *const labels[] = {"mode off", "parameters", "parameters, unnamed", "no names, mode off"};
    return labels[kind];
}

void per_box(benchmark::State &state)
{
    state.counters["per_box"] = benchmark::Counter((double)state.range(0) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Load(benchmark::State &state)
{
    setup();
    std::string text = document(state.range(0), state.range(1));
    for (auto _ : state) {
        void *p = load(text);
        state.PauseTiming();
        object_free(p);
        drain_queue();
        state.ResumeTiming();
    }
    per_box(state);
    state.SetLabel(label(state.range(1)));
}

/* The heap a loaded patcher holds, per box, the parsed document gone. */
void BM_Bytes(benchmark::State &state)
{
    setup();
    std::string text = document(state.range(0), state.range(1));
    double per_box = 0;
    for (auto _ : state) {
        size_t before = vekbench::heap_in_use();
        void *p = load(text);
        per_box = ((double)vekbench::heap_in_use() - (double)before) / (double)state.range(0);
        object_free(p);
    }
    state.counters["bytes_per_box"] = per_box;
    state.SetLabel(label(state.range(1)));
}

/* Freeing the patcher: its hub lets go of every parameter. */
void BM_Free(benchmark::State &state)
{
    setup();
    std::string text = document(state.range(0), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        drain_queue();
        void *p = load(text);
        state.ResumeTiming();
        object_free(p);
    }
    per_box(state);
    state.SetLabel(label(state.range(1)));
}

void BM_Save(benchmark::State &state)
{
    setup();
    void *p = load(document(state.range(0), state.range(1)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = save(p).size();
    object_free(p);
    state.counters["doc_bytes"] = (double)bytes;
    per_box(state);
    state.SetLabel(label(state.range(1)));
}

void BM_ValueChanged(benchmark::State &state)
{
    setup();
    void *p = load(document(1, PARAMETERS));
    void *box = jpatcher_getboxfromid((_jpatcher *)p, gensym("obj-1"));
    void *o = jbox_get_object((_jbox *)box);
    atom a;
    atom_setlong(&a, 64);
    typedmess(o, gensym("set"), 1, &a);
    object_parameter_value_changed(o, 1);   // caches and clocks made before counting
    AllocCount count;
    for (auto _ : state)
        object_parameter_value_changed(o, 1);
    count.stop(state, "allocs");
    object_free(p);
}

} // namespace

BENCHMARK(BM_Load)
    ->Args({1000, OFF})
    ->Args({1000, PARAMETERS})
    ->Args({1000, UNNAMED})
    ->Args({1000, BARE})
    ->Args({10000, OFF})
    ->Args({10000, PARAMETERS})
    ->Args({10000, UNNAMED})
    ->Args({10000, BARE})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Free)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)
    ->Args({1000, OFF})
    ->Args({1000, PARAMETERS})
    ->Args({1000, BARE})
    ->Args({10000, OFF})
    ->Args({10000, PARAMETERS})
    ->Args({10000, BARE})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes)->Args({10000, OFF})->Args({10000, PARAMETERS})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueChanged);

BENCHMARK_MAIN();
