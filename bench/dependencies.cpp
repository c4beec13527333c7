/* The dependency list of a patcher that uses 1,000 nested abstractions:
 * 100 chains of ten files, each file but the last using the next, the top
 * patcher using the first of each chain. The list made from nothing (the
 * cache cleared first), and the list asked again with nothing changed,
 * which the patcher answers from its cache (us; aim under 1 ms).
 *
 * Run: build/bench/bench_dependencies (the files are made under /tmp and
 * removed at exit). */
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "environment/packages/dependencylist.h"
#include "patcher/jpatcher_dependencies.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kChains = 100, kDepth = 10;

std::string name(int chain, int level) { return "dep_c" + std::to_string(chain) + "_" + std::to_string(level); }

std::string document(const std::vector<std::string> &texts)
{
    std::string s = "{\"patcher\":{\"fileversion\":1,\"boxes\":[";
    for (size_t i = 0; i < texts.size(); i++)
        s += std::string(i ? "," : "") + "{\"box\":{\"id\":\"obj-" + std::to_string(i + 1) +
             "\",\"vekclass\":\"newobj\",\"text\":\"" + texts[i] + "\",\"patching_rect\":[20," +
             std::to_string(20 + 30 * i) + ",80,22]}}";
    return s + "],\"lines\":[]}}\n";
}

struct fixture {
    std::string dir;
    short path = 0;
    void *top = nullptr;
    fixture()
    {
        char tmpl[] = "/tmp/dependenciesXXXXXX";
        dir = mkdtemp(tmpl);
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        std::vector<std::string> heads;
        for (int c = 0; c < kChains; c++) {
            heads.push_back(name(c, 0));
            for (int l = 0; l < kDepth; l++)
                std::ofstream(dir + "/" + name(c, l) + ".vekpat")
                    << document(l + 1 < kDepth ? std::vector<std::string>{name(c, l + 1)} : std::vector<std::string>{"+ 1"});
        }
        std::ofstream(dir + "/top.vekpat") << document(heads);
        char file[VEK_FILENAME_MAX];
        path_frompathname((dir + "/top.vekpat").c_str(), &path, file);
        path_searchpath_add(path, 0);
        top = fileload("top.vekpat", path);
    }
    ~fixture()
    {
        if (top)
            object_free(top);
        for (int c = 0; c < kChains; c++)
            for (int l = 0; l < kDepth; l++)
                std::remove((dir + "/" + name(c, l) + ".vekpat").c_str());
        std::remove((dir + "/top.vekpat").c_str());
        rmdir(dir.c_str());
    }
};

fixture &shared()
{
    static fixture f;
    return f;
}

bool whole(benchmark::State &state, t_dependencylist *list)
{
    if (list && dependencylist_getsize(list) == kChains * kDepth)
        return true;
    state.SkipWithError(("the list holds " + std::to_string(list ? dependencylist_getsize(list) : -1)).c_str());
    return false;
}

void BM_DependencyListMade(benchmark::State &state)
{
    fixture &f = shared();
    for (auto _ : state) {
        state.PauseTiming();
        jpatcher_cleardependencylist((_jpatcher *)f.top);
        state.ResumeTiming();
        if (!whole(state, jpatcher_getdependencylist(f.top)))
            break;
    }
}

void BM_DependencyListAskedAgain(benchmark::State &state)
{
    fixture &f = shared();
    t_dependencylist *first = jpatcher_getdependencylist(f.top);
    if (!whole(state, first))
        return;
    for (auto _ : state)
        if (jpatcher_getdependencylist(f.top) != first) {
            state.SkipWithError("the list was made again");
            break;
        }
}

BENCHMARK(BM_DependencyListMade)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DependencyListAskedAgain)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
