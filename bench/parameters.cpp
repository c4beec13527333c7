// Parameter value texts: the display text, the edit text and the value of
// a typed text for 10^6 values, by unit style, against snprintf and strtod
// of the same numbers in the same run. Reported per conversion: time, and
// heap allocations (the aim is none; custom units make a formatting object
// each time by design, and are measured apart).
#include "tests/support/startup.h"
#include "alloccount.h"
#include "kernel/vek.h"
#include "parameters/core/paramobject.h"
#include "parameters/parameters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kValues = 1000000;
std::vector<double> s_values;
std::vector<std::vector<std::string>> s_texts;   // display texts of the values, by style
object *s_owner;
t_param_object *s_param;

const char *const kStyleNames[] = {"int",      "float", "time", "hz",  "db",     "percent",
                                   "pan",      "semi",  "midi", "custom", "native"};

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    parameter_init();
    vekclass *c = class_new("bench_owner", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_register(gensym("nobox"), c);
    s_owner = (object *)object_alloc(c);
    s_param = param_object_new(s_owner);
    atom range[2];
    atom_setfloat(range, -20000);
    atom_setfloat(range + 1, 20000);
    object_attr_setvalueof(s_param, gensym("parameter_range"), 2, range);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-20000, 20000);
    s_values.resize(kValues);
    for (double &v : s_values)   // every magnitude the styles tell apart
        v = dist(rng) / std::pow(10.0, (double)(rng() % 5));
    s_texts.resize(11);
    for (long style = 0; style <= 10; style++) {
        object_attr_setlong(s_param, gensym("parameter_unitstyle"), style);
        s_texts[style].reserve(kValues);
        for (double v : s_values)
            s_texts[style].push_back(param_object_parameter_string_get(s_param, nullptr, v));
    }
}

void use_style(long style)
{
    setup();
    object_attr_setlong(s_param, gensym("parameter_unitstyle"), style);
    object_attr_setsym(s_param, gensym("parameter_units"), gensym(style == 9 ? "%.1f Hz" : ""));
}

/* The display or the edit text of the values, by the style of the argument. */
template <const char *(*text)(t_param_object *, char **, double)> void BM_Text(benchmark::State &state)
{
    use_style(state.range(0));
    AllocCount count;
    long i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text(s_param, nullptr, s_values[i++ % kValues]));
    count.stop(state, "allocs");
    state.SetLabel(kStyleNames[state.range(0)]);
}
void BM_DisplayText(benchmark::State &state) { BM_Text<param_object_parameter_string_get>(state); }
void BM_EditText(benchmark::State &state) { BM_Text<param_object_parameter_editstring_get>(state); }

void BM_TextToValue(benchmark::State &state)
{
    use_style(state.range(0));
    const std::vector<std::string> &texts = s_texts[state.range(0)];
    AllocCount count;
    long i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(param_object_parameter_value_get(s_param, texts[i++ % kValues].c_str()));
    count.stop(state, "allocs");
    state.SetLabel(kStyleNames[state.range(0)]);
}

void BM_Snprintf(benchmark::State &state)
{
    setup();
    char text[256];
    AllocCount count;
    long i = 0;
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.2f", s_values[i++ % kValues]);
        benchmark::DoNotOptimize(text);
    }
    count.stop(state, "allocs");
}

void BM_Strtod(benchmark::State &state)
{
    setup();
    const std::vector<std::string> &texts = s_texts[1];
    AllocCount count;
    long i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(texts[i++ % kValues].c_str(), nullptr));
    count.stop(state, "allocs");
}

void styles(benchmark::internal::Benchmark *b)
{
    for (long style : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10})
        b->Arg(style);
    b->Iterations(kValues);
}

} // namespace

BENCHMARK(BM_Snprintf)->Iterations(kValues);
BENCHMARK(BM_Strtod)->Iterations(kValues);
BENCHMARK(BM_DisplayText)->Apply(styles);
BENCHMARK(BM_EditText)->Apply(styles);
BENCHMARK(BM_TextToValue)->Apply(styles);
BENCHMARK(BM_DisplayText)->Arg(9)->Iterations(100000);   // custom units, through "sprintf"
BENCHMARK_MAIN();
