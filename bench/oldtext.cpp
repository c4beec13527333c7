// Loading the same patcher of 10,000 boxes from the old text form and from
// the JSON document, headless: a chain of object boxes, each joined to the
// one before it by a cord. Reports the time per load (text to a running
// patcher), the text's size and the time per box.
#include "kernel/vek.h"
#include "patcher/patcher_private.h"
#include "patcher/vekpatcher.h"
#include "bench/chainbox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void setup()
{
    if (vekbench::chain_setup("bchain", true))
        jpatcher_set_dontshowsubpatcher(nullptr, 1);
}

long xof(long i) { return (i % 50) * 80; }
long yof(long i) { return (i / 50) * 40; }

/* Old text: every box after the first is joined from the box made before it (index 1) to itself (index 0). */
std::string oldtext(long n)
{
    std::string t = "vek v2;\n#N vpatcher 0 0 4000 8000;\n";
    for (long i = 1; i <= n; i++) {
        t += "#P newex " + std::to_string(xof(i)) + " " + std::to_string(yof(i)) + " 60 196617 bchain;\n";
        if (i > 1)
            t += "#P connect 1 0 0 0;\n";
    }
    return t + "#P pop;\n";
}

std::string json(long n)
{
    std::string boxes, lines;
    for (long i = 1; i <= n; i++) {
        boxes += std::string(i > 1 ? ", " : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                 "\", \"vekclass\": \"newobj\", \"patching_rect\": [" + std::to_string(xof(i)) + ", " +
                 std::to_string(yof(i)) + ", 60, 22], \"text\": \"bchain\"}}";
        if (i > 1)
            lines += std::string(i > 2 ? ", " : "") + "{\"patchline\": {\"source\": [\"obj-" + std::to_string(i - 1) +
                     "\", 0], \"destination\": [\"obj-" + std::to_string(i) + "\", 0]}}";
    }
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}}";
}

void *load_oldtext(const std::string &text)
{
    binbuf *b = binbuf_new();
    jpatcher_oldtext_parse(b, text);
    void *p = binbuf_loadeval(b, 0, nullptr, 0);
    freeobject(b);
    return p;
}

void *load_json(const std::string &text)
{
    return jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
}

template <void *(*Load)(const std::string &)>
void run(benchmark::State &state, const std::string &text)
{
    setup();
    long boxes = 0;
    for (auto _ : state) {
        void *p = Load(text);
        state.PauseTiming();
        boxes = p ? (long)object_attr_getlong(p, gensym("count")) : 0;
        object_free(p);
        state.ResumeTiming();
    }
    if (boxes != state.range(0))
        state.SkipWithError(("made " + std::to_string(boxes) + " boxes").c_str());
    state.counters["text_bytes"] = (double)text.size();
    state.counters["per_box"] = benchmark::Counter((double)state.range(0) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadOldText(benchmark::State &state) { run<load_oldtext>(state, oldtext(state.range(0))); }
void BM_LoadJson(benchmark::State &state) { run<load_json>(state, json(state.range(0))); }

BENCHMARK(BM_LoadOldText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJson)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
