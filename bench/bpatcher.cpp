/* Loading bpatchers: a document of 100 "bpatcher" boxes that all show one
 * 100-box file (an inlet, a chain of 98 "+ 1" boxes and an outlet, joined
 * by cords), loaded from a file the way vekrun loads one, beside the same
 * document with 100 object boxes naming the file as an abstraction. The
 * figures are the time of a whole load and the growth of the heap in use
 * per box (the parsed documents already gone), each held patcher counted
 * with its box. The peer is another program loading 100
 * graph-on-parent abstractions of the same boxes; it is not run here.
 *
 * Run: build/bench/bench_bpatcher (the files are made under /tmp and
 * removed at exit). */
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "ui/bpatcher/bpatcher.h"
#include "bench/heapuse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr long kInner = 100, kOuter = 100;

std::string box(long i, const std::string &cls, const std::string &extra, double x, double y)
{
    return "{\"box\":{\"id\":\"obj-" + std::to_string(i) + "\",\"vekclass\":\"" + cls + "\"" + extra +
           ",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",80.0,22.0]}}";
}

/* inlet, kInner - 2 "+ 1" boxes, outlet, each joined to the next */
std::string inner_document()
{
    std::string s = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,3000],\"boxes\":[\n";
    for (long i = 1; i <= kInner; i++) {
        const std::string cls = i == 1 ? "inlet" : i == kInner ? "outlet" : "newobj";
        s += box(i, cls, cls == "newobj" ? ",\"text\":\"+ 1\"" : "", 20, 30.0 * i) + (i < kInner ? ",\n" : "\n");
    }
    s += "],\"lines\":[\n";
    for (long i = 1; i < kInner; i++)
        s += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i) + "\",0],\"destination\":[\"obj-" +
             std::to_string(i + 1) + "\",0]}}" + (i < kInner - 1 ? ",\n" : "\n");
    return s + "]}}\n";
}

/* kOuter boxes showing the inner file: bpatchers, or abstraction boxes */
std::string outer_document(bool bpatchers)
{
    std::string s = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,1600,1600],\"boxes\":[\n";
    for (long i = 1; i <= kOuter; i++) {
        const double x = 20 + 140.0 * ((i - 1) % 10), y = 20 + 140.0 * ((i - 1) / 10);
        s += (bpatchers ? box(i, "bpatcher", ",\"name\":\"inner.vekpat\"", x, y)
                        : box(i, "newobj", ",\"text\":\"inner\"", x, y)) +
             (i < kOuter ? ",\n" : "\n");
    }
    return s + "],\"lines\":[]}}\n";
}

using vekbench::heap_in_use;

struct fixture {
    std::string dir;
    short path = 0;
    fixture()
    {
        char tmpl[] = "/tmp/bpatcherXXXXXX";
        dir = mkdtemp(tmpl);
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        vekbpatcher_init();
        std::ofstream(dir + "/inner.vekpat") << inner_document();
        std::ofstream(dir + "/bpatchers.vekpat") << outer_document(true);
        std::ofstream(dir + "/abstractions.vekpat") << outer_document(false);
        char name[VEK_FILENAME_MAX];
        path_frompathname((dir + "/inner.vekpat").c_str(), &path, name);
        path_searchpath_add(path, 0);
    }
    ~fixture()
    {
        for (const char *f : {"inner.vekpat", "bpatchers.vekpat", "abstractions.vekpat"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
};

fixture &shared()
{
    static fixture f;
    return f;
}

void load(benchmark::State &state, const char *file)
{
    fixture &f = shared();
    double per_box = 0;
    for (auto _ : state) {
        size_t before = heap_in_use();
        void *p = fileload(file, f.path);
        size_t after = heap_in_use();
        if (!p || object_attr_getlong(p, gensym("count")) != kOuter) {
            state.SkipWithError("the document did not load whole");
            break;
        }
        per_box = ((double)after - (double)before) / kOuter;
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    state.counters["bytes_per_box"] = per_box;
}

void BM_LoadHundredBpatchers(benchmark::State &state) { load(state, "bpatchers.vekpat"); }
void BM_LoadHundredAbstractions(benchmark::State &state) { load(state, "abstractions.vekpat"); }

BENCHMARK(BM_LoadHundredBpatchers)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadHundredAbstractions)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
