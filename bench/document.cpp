// Loading and saving a patcher document of 1,000 and of 10,000 boxes,
// headless: a chain of object boxes joined by cords, and one subpatcher
// (an inlet box, nine object boxes and an outlet box) for every hundred
// boxes. Reports the time per load (JSON text to a running patcher) and
// per save (patcher to JSON text), the document's size, and the time per
// box, which stays flat when the cost grows linearly.
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"
#include "bench/chainbox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void setup()
{
    vekbench::chain_setup("bchain", true);
}

std::string record(long id, const char *cls, const std::string &text, long x, long y)
{
    std::string r = "{\"box\": {\"id\": \"obj-" + std::to_string(id) + "\", \"vekclass\": \"" + cls +
                    "\", \"patching_rect\": [" + std::to_string(x) + ", " + std::to_string(y) + ", 60, 22]";
    if (!text.empty())
        r += ", \"text\": \"" + text + "\"";
    return r;
}

std::string cord(long from, long to, long inlet)
{
    return "{\"patchline\": {\"source\": [\"obj-" + std::to_string(from) + "\", 0], \"destination\": [\"obj-" +
           std::to_string(to) + "\", " + std::to_string(inlet) + "]}}";
}

/* A subpatcher of eleven boxes: inlet, nine chained object boxes, outlet. */
std::string subpatcher()
{
    std::string boxes = record(1, "inlet", "", 10, 10) + "}}", lines;
    for (long i = 2; i <= 10; i++) {
        boxes += ", " + record(i, "newobj", "bchain", 10, 40 * i) + "}}";
        lines += (i > 2 ? ", " : "") + cord(i - 1, i, 0);
    }
    boxes += ", " + record(11, "outlet", "", 10, 440) + "}}";
    lines += ", " + cord(10, 11, 0);
    return "{\"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}";
}

/* About n boxes in all: every hundredth top-level box holds a subpatcher. */
std::string document(long n)
{
    std::string boxes, lines, inner = subpatcher();
    long top = 0, made = 0;
    while (made < n) {
        top++;
        bool sub = top % 100 == 0;
        std::string r = record(top, "newobj", sub ? "p sub" : "bchain", (top % 50) * 80, (top / 50) * 40);
        if (sub)
            r += ", \"patcher\": " + inner;
        boxes += (top > 1 ? ", " : "") + r + "}}";
        if (top > 1)
            lines += (top > 2 ? ", " : "") + cord(top - 1, top, 0);
        made += sub ? 12 : 1;
    }
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}}";
}

void *load(const std::string &text)
{
    return jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
}

std::string save(void *p)
{
    t_handle h = nullptr;
    jpatcher_savetohandle((_jpatcher *)p, &h);
    std::string text = h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return text;
}

void BM_Load(benchmark::State &state)
{
    setup();
    std::string text = document(state.range(0));
    for (auto _ : state) {
        void *p = load(text);
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    state.counters["doc_bytes"] = (double)text.size();
    state.counters["per_box"] =
        benchmark::Counter((double)state.range(0) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Save(benchmark::State &state)
{
    setup();
    void *p = load(document(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = save(p).size();
    object_free(p);
    state.counters["doc_bytes"] = (double)bytes;
    state.counters["per_box"] =
        benchmark::Counter((double)state.range(0) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
