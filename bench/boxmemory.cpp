/* Memory of built boxes: a document of a load bang and a chain of N "+ 1"
 * object boxes, each joined to the next by a cord, loaded from a file the
 * way vekrun loads one. The figure is the growth of the heap in use from
 * before the load to after it (the parsed document already gone), divided
 * by the boxes: what one box with its cord costs once built, the small
 * record heap's chunks counted whole. One load only: a second would reuse
 * the records and symbols the first left.
 *
 * Run: build/bench/bench_boxmemory (the files are made under /tmp and
 * removed at exit). */
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "bench/heapuse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr long kBoxes = 10000;

std::string chain_document(long n)
{
    std::string s = "{\"patcher\":{\"fileversion\":1,\"rect\":[100.0,100.0,900.0,600.0],\"boxes\":[\n";
    for (long i = 0; i <= n; i++) {
        s += "{\"box\":{\"id\":\"obj-" + std::to_string(i + 1) + "\",\"vekclass\":\"newobj\",\"text\":\"" +
             (i ? "+ 1" : "loadbang") + "\",\"patching_rect\":[20.0," + std::to_string(20 + 30 * i) +
             ".0,80.0,22.0]}}" + (i < n ? ",\n" : "\n");
    }
    s += "],\"lines\":[\n";
    for (long i = 1; i <= n; i++)
        s += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i) + "\",0],\"destination\":[\"obj-" +
             std::to_string(i + 1) + "\",0]}}" + (i < n ? ",\n" : "\n");
    return s + "]}}\n";
}

using vekbench::heap_in_use;

struct fixture {
    std::string dir;
    short path = 0;
    fixture()
    {
        char tmpl[] = "/tmp/boxmemoryXXXXXX";
        dir = mkdtemp(tmpl);
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        std::ofstream(dir + "/chain.vekpat") << chain_document(kBoxes);
        char name[VEK_FILENAME_MAX];
        path_frompathname((dir + "/chain.vekpat").c_str(), &path, name);
    }
    ~fixture()
    {
        std::remove((dir + "/chain.vekpat").c_str());
        rmdir(dir.c_str());
    }
};

void BM_LoadedChainBytesPerBox(benchmark::State &state)
{
    static fixture f;
    double per_box = 0;
    for (auto _ : state) {
        size_t before = heap_in_use();
        void *p = fileload("chain.vekpat", f.path);
        size_t after = heap_in_use();
        if (!p) {
            state.SkipWithError("the chain did not load");
            break;
        }
        per_box = ((double)after - (double)before) / kBoxes;
        object_free(p);
    }
    state.counters["bytes_per_box"] = per_box;
}

BENCHMARK(BM_LoadedChainBytesPerBox)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
