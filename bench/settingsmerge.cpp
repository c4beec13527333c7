/* A save of a settings file that another program changed meanwhile: the
 * file holds range(0) keys, the other program changed one and added one,
 * and this process changed another; the save merges the three sides.
 *
 * Run: build/bench/bench_settingsmerge (the folder is made under /tmp and
 * removed at exit). */
#include "environment/settingsfile.h"
#include "kernel/files/path.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string settings(long n, long changed, const char *value, bool added)
{
    std::string text = "{";
    for (long i = 0; i < n; i++)
        text += (i ? ", \"key" : "\"key") + std::to_string(i) + "\": " + (i == changed ? value : std::to_string(i));
    return text + (added ? ", \"added\": 1}" : "}");
}

void BM_MergeAnotherProgramsChanges(benchmark::State &state)
{
    const long n = (long)state.range(0);
    char tmpl[] = "/tmp/bench_settingsmerge.XXXXXX";
    std::string dir = mkdtemp(tmpl), file = dir + "/many.json";
    short folder = path_new_from_folder(dir.c_str());
    const std::string base = settings(n, -1, "", false), mine = settings(n, 1, "\"mine\"", false),
                      theirs = settings(n, 2, "\"theirs\"", true);
    for (auto _ : state) {
        state.PauseTiming();
        settingsfile_write("many.json", folder, base.data(), base.size(), 0);
        std::ofstream(file, std::ios::trunc) << theirs;
        state.ResumeTiming();
        settingsfile_write("many.json", folder, mine.data(), mine.size(), 0);
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MergeAnotherProgramsChanges)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
