/* Consolidating a project of 1,000 listed text files, half in a folder of
 * no category inside the project folder (moved into "data") and half in a
 * folder outside it (copied into "data"), beside `cp -a` of the same 1,000
 * files into a fresh folder in the same run. Both start from the same
 * fresh copy of the files on each iteration; only the operation is timed.
 *
 * Run: build/bench/bench_projectconsolidate (the files are made under /tmp
 * and removed at exit). */
#include "environment/projects/project.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"
#include "tests/support/startup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr long kFiles = 1000;

std::string s_root;

void write_files(const fs::path &folder, long from, long to)
{
    fs::create_directories(folder);
    for (long i = from; i < to; i++)
        std::ofstream(folder / ("file" + std::to_string(i) + ".txt")) << "the text of file " << i << "\n";
}

/* A fresh project folder "Big" with half the files inside, the rest in "outside". */
void fresh_tree()
{
    fs::remove_all(s_root);
    write_files(fs::path(s_root) / "Big" / "stuff", 0, kFiles / 2);
    write_files(fs::path(s_root) / "outside", kFiles / 2, kFiles);
    std::ofstream(fs::path(s_root) / "Big" / "Big.vekproj") << "{\"name\": \"Big\", \"autoorganize\": 0}\n";
}

void BM_ConsolidateProject(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fresh_tree();
        object *p = project_new(gensym("Big"), path_new_from_folder((s_root + "/Big").c_str()), PROJECT_QUIETLOAD);
        short inside = path_new_from_folder((s_root + "/Big/stuff").c_str());
        short outside = path_new_from_folder((s_root + "/outside").c_str());
        for (long i = 0; i < kFiles; i++) {
            std::string name = "file" + std::to_string(i) + ".txt";
            object_method(p, gensym("add"), gensym(name.c_str()), (void *)(t_ptr_int)(i < kFiles / 2 ? inside : outside));
        }
        atom rv;
        state.ResumeTiming();
        object_handlecommand(p, gensym("consolidate"), 0, nullptr, &rv);
        state.PauseTiming();
        if (!fs::exists(s_root + "/Big/data/file0.txt") || !fs::exists(s_root + "/Big/data/file999.txt"))
            state.SkipWithError("the files were not gathered into data");
        object_free(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ConsolidateProject)->Unit(benchmark::kMillisecond)->Iterations(5);

/* The peer: the same files copied whole with cp -a. */
void BM_CpA(benchmark::State &state)
{
    const std::string command = "cp -a '" + s_root + "/Big/stuff' '" + s_root + "/outside' '" + s_root + "/copy'";
    for (auto _ : state) {
        state.PauseTiming();
        fresh_tree();
        fs::create_directories(s_root + "/copy");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp -a failed");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    char tmpl[] = "/tmp/bench_projectconsolidate.XXXXXX";
    s_root = mkdtemp(tmpl);
    vektest::start(VEK_TARGET_EDITOR);
    project_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(s_root);
    return 0;
}
