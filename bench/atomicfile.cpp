/* The stale-temporary sweep a load makes, in a folder of 2,000 files: the
 * folder unchanged since its last listing (the listing is reused) against a
 * folder whose time moves before every sweep (listed each time, as every
 * sweep once did).
 *
 * Run: build/bench/bench_atomicfile (the folder is made under /tmp and
 * removed at exit). */
#include "kernel/files/atomicfile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kFiles = 2000;

struct folder {
    std::string dir, doc;
    folder()
    {
        char tmpl[] = "/tmp/bench_atomicfile.XXXXXX";
        dir = mkdtemp(tmpl);
        for (int i = 0; i < kFiles; i++)
            std::ofstream(dir + "/file" + std::to_string(i) + ".vekpat") << "{}";
        doc = dir + "/file0.vekpat";
    }
    ~folder() { std::filesystem::remove_all(dir); }

    /* Gives the folder a time well in the past, seconds_ago before now. */
    void set_time(long seconds_ago) const
    {
        const timespec t = {time(nullptr) - seconds_ago, 0};
        const timespec times[2] = {t, t};
        utimensat(AT_FDCWD, dir.c_str(), times, 0);
    }
};

folder &shared()
{
    static folder f;
    return f;
}

void BM_SweepUnchangedFolder(benchmark::State &state)
{
    folder &f = shared();
    f.set_time(3600);
    for (auto _ : state)
        benchmark::DoNotOptimize(atomicfile_removestale(f.doc.c_str()));
}
BENCHMARK(BM_SweepUnchangedFolder);

void BM_SweepChangedFolder(benchmark::State &state)
{
    folder &f = shared();
    long ago = 3600;
    for (auto _ : state) {
        f.set_time(ago++);
        benchmark::DoNotOptimize(atomicfile_removestale(f.doc.c_str()));
    }
}
BENCHMARK(BM_SweepChangedFolder);

} // namespace

BENCHMARK_MAIN();
