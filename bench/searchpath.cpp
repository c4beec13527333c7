/* The search path over a generated tree of 50,000 files in 2,000 folders:
 * the start-up scan (the recursive build of the list plus the file-name
 * cache), 10,000 lookups by name through the cache, and the rescan after
 * one file changes (the watch reports the folder; the poll rescans it).
 *
 * Run: build-rel/bench/bench_searchpath (the tree is made under /tmp and
 * removed at exit). */
#include "kernel/files/files_internal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTop = 40, kSub = 49, kFilesPerFolder = 25;   // 40 + 40 * 49 = 2000 folders, 50,000 files

struct generated {
    std::string root;
    std::vector<std::string> names;   // every file name, for lookups
    std::string leaf;                 // a folder without subfolders
};

// FTW_DEPTH visits a folder's contents before the folder itself, so each folder is already empty
// when std::remove reaches it. FTW_PHYS keeps the walk from following symbolic links out of the
// tree.
void remove_tree(const std::string &root)
{
    nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 32,
         FTW_DEPTH | FTW_PHYS);
}

const generated &tree()
{
    // Built on the first call and never deleted, so the exit handler can still read root whatever
    // order other statics are destroyed in.
    static generated *g = [] {
        generated *t = new generated;
        char tmpl[] = "/tmp/vek-bench-searchpath-XXXXXX";
        char resolved[4096];
        t->root = realpath(mkdtemp(tmpl), resolved);
        // The serial number runs on across folders, so no file name occurs twice and a lookup by
        // name has exactly one match in the tree.
        int serial = 0;
        auto fill = [&](const std::string &folder) {
            mkdir(folder.c_str(), 0755);
            for (int f = 0; f < kFilesPerFolder; f++) {
                std::string name = "file" + std::to_string(serial++) + (f % 2 ? ".vekpat" : ".txt");
                std::ofstream(folder + "/" + name) << "x";
                t->names.push_back(name);
            }
        };
        for (int i = 0; i < kTop; i++) {
            std::string top = t->root + "/top" + std::to_string(i);
            fill(top);
            for (int j = 0; j < kSub; j++)
                fill(top + "/sub" + std::to_string(j));
        }
        t->leaf = t->root + "/top7/sub13";
        // The handler calls tree() only when the process exits, by which time g is set. Calling it
        // inside this initialiser would re-enter the initialiser.
        std::atexit([] { remove_tree(tree().root); });
        return t;
    }();
    return *g;
}

void build_searchpath()
{
    path_searchpath_reset_for_test();
    path_build(&g_path_pathlist_search, path_new_from_folder(tree().root.c_str()), 1);
    path_buildcache();
}

void BM_StartupScan(benchmark::State &state)
{
    // Generates the files before the loop, so that writing them is not timed.
    tree();
    for (auto _ : state)
        build_searchpath();
    long folders = 0;
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
        folders++;
    state.counters["folders"] = (double)folders;
    state.counters["files"] = (double)tree().names.size();
}
BENCHMARK(BM_StartupScan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lookup10k(benchmark::State &state)
{
    build_searchpath();
    const auto &names = tree().names;
    std::vector<std::string> picks;
    // 7919 shares no factor with 50,000, so the 10,000 picks are distinct and scattered over the
    // tree: i = 1 picks name 7919, and i = 7 picks 55433 % 50000 = 5433.
    for (size_t i = 0; i < 10000; i++)
        picks.push_back(names[(i * 7919) % names.size()]);
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string &n : picks) {
            // The lookup takes a writable buffer, so each name is copied afresh, with its
            // terminating zero, and picks stays unchanged between iterations.
            char buf[VEK_PATH_MAX];
            std::memcpy(buf, n.c_str(), n.size() + 1);
            short path = 0;
            t_fourcc type = 0;
            found += locatefile_extended(buf, &path, &type, nullptr, 0) == 0;
        }
    }
    state.counters["found"] = (double)found;
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Lookup10k)->Unit(benchmark::kMillisecond);

void BM_RescanAfterOneChange(benchmark::State &state)
{
    build_searchpath();
    object *cache = (object *)path_getcache();
    std::string leaf = tree().leaf;
    long changed = 0, round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Four names are used in turn, so the folder gains at most four files over the run and
        // later rounds rewrite them. The temporary stream closes at the end of this statement, so
        // the content is on file before the wait begins.
        std::ofstream(leaf + "/changed" + std::to_string(round++ % 4) + ".txt") << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the watch's event arrives
        state.ResumeTiming();
        changed += pathcache_fast_poll(cache);
    }
    state.counters["rescans"] = (double)changed / (double)state.iterations();
}
// The fixed count bounds the untimed waiting: 50 rounds of 20 ms are about one second.
BENCHMARK(BM_RescanAfterOneChange)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
