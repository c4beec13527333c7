/* "maketvkd" of a 50 MB patcher file against cp of the same file, in one
 * run: each side three times, the best times printed with their ratio, and
 * the heap the wrapping took at its peak against the file's size. The
 * device document is synced before it replaces anything (cp syncs nothing),
 * so cp followed by an fsync of its copy is printed beside it: where the
 * time goes.
 *
 * Run: build/bench/bench_maketvkd (its files are made under /tmp and removed). */
#include "tests/support/startup.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace {

double now_ms() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

/* The process's peak resident size so far, in bytes (VmHWM). */
size_t peak_rss()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return (size_t)std::atol(line.c_str() + 6) * 1024;
    return 0;
}

} // namespace

int main()
{
    vektest::start(VEK_TARGET_EDITOR);
    char tmpl[] = "/tmp/bench_maketvkd.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    const size_t kSize = 50u * 1024 * 1024;
    {
        std::ofstream out(dir + "/song.vekpat", std::ios::binary);
        std::string line = "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"print x\"}},\n";
        out << "{\"patcher\": {\"boxes\": [\n";
        for (size_t n = 0; n < kSize; n += line.size())
            out << line;
        out << "]}}\n";
    }
    size_t size = std::filesystem::file_size(dir + "/song.vekpat");
    short folder = path_new_from_folder(dir.c_str());
    atom av[3];
    atom_setsym(av, gensym("instrument"));
    atom_setsym(av + 1, gensym("song.vekpat"));
    atom_setlong(av + 2, folder);
    double best_wrap = 1e30, best_cp = 1e30, best_cpsync = 1e30;
    for (int run = 0; run < 3; run++) {
        std::filesystem::remove(dir + "/song.tvkd");
        double t0 = now_ms();
        typedmess(gensym("vek")->thing, gensym("maketvkd"), 3, av);
        best_wrap = std::min(best_wrap, now_ms() - t0);
        std::string cp = "cp '" + dir + "/song.vekpat' '" + dir + "/copy.vekpat'";
        t0 = now_ms();
        if (std::system(cp.c_str()) != 0)
            std::printf("cp failed\n");
        double copied = now_ms();
        best_cp = std::min(best_cp, copied - t0);
        int fd = open((dir + "/copy.vekpat").c_str(), O_RDONLY);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
        best_cpsync = std::min(best_cpsync, now_ms() - t0);
    }
    bool written = std::filesystem::file_size(dir + "/song.tvkd") == size + 20;
    std::printf("file %.1f MB: maketvkd %.1f ms, cp %.1f ms, ratio %.2f (aim: at most 2)%s\n", size / 1048576.0,
                best_wrap, best_cp, best_wrap / best_cp, written ? "" : " -- the device document is wrong");
    std::printf("cp and an fsync of its copy: %.1f ms, maketvkd %.2f times that\n", best_cpsync,
                best_wrap / best_cpsync);
    /* the peak of one wrapping, in a child that starts from this process's size */
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        size_t before = peak_rss();
        typedmess(gensym("vek")->thing, gensym("maketvkd"), 3, av);
        size_t after = peak_rss();
        std::printf("peak memory of one maketvkd: %.1f MB, %.2f times the file (aim: under 2)\n",
                    (after - before) / 1048576.0, (double)(after - before) / size);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(dir);
    return 0;
}
