/* Collectives, file watching and asynchronous reads:
 * - writing and reading back a collective of 1,000 patchers of 10 KB
 *   (10 MB), in MB/s each way (the read opens the collective and reads
 *   every entry through the file layer);
 * - the time from one file's change to its one notice, with 1,000 files
 *   watched (the notice is due one second after the change by design;
 *   the figure shows what the watching adds);
 * - reading 10,000 small files through the asynchronous service against
 *   plain reads on the calling thread;
 * - opening a collective whose 1,000 and 10,000 entries are extracted to
 *   its temporary folder: the time per entry stays the same.
 *
 * Run: build/bench/bench_collective (its files are made under /tmp and
 * removed at exit). */
#include "kernel/files/files_internal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// kPatcherBytes is both the size patcher_text aims for and the size of the buffer and read request
// in BM_CollectiveRead, so a patcher's text must not grow beyond it.
constexpr int kPatchers = 1000, kPatcherBytes = 10 * 1024, kWatched = 1000, kSmallFiles = 10000;

// FTW_DEPTH visits a folder's contents before the folder itself, which std::remove needs because
// it can only delete an empty folder. FTW_PHYS keeps the walk from following symbolic links, so a
// link is removed and its target left alone. A failed removal returns nonzero, which ends the
// walk.
void remove_tree(const std::string &root)
{
    nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 32,
         FTW_DEPTH | FTW_PHYS);
}

const std::string &root()
{
    // Made on first use and kept for the whole run. The string is never deleted, because the exit
    // handler calls root() again and must still find it, whatever the order of static destruction.
    static std::string *r = [] {
        char tmpl[] = "/tmp/vek-bench-collective-XXXXXX";
        char resolved[4096];
        // mkdtemp fills in the X's in place, hence the writable array; realpath then resolves
        // links, as where /tmp is itself one.
        auto *s = new std::string(realpath(mkdtemp(tmpl), resolved));
        std::atexit([] { remove_tree(root()); });
        return s;
    }();
    return *r;
}

// The framework may call a benchmark more than once, so the folder may already exist; mkdir then
// changes nothing and the same folder is used again.
short folder(const std::string &name)
{
    std::string native = root() + "/" + name;
    mkdir(native.c_str(), 0755);
    return path_new_from_folder(native.c_str());
}

std::string patcher_text(int i)
{
    std::string text = "{\"patcher\":{\"boxes\":[";
    // Stops within 32 bytes of the target, which leaves room for the overshoot and the ending. For
    // i = 7 the opening is 21 bytes and 243 boxes of 42 bytes bring it to 10,227; the 5 closing
    // bytes make 10,232, under 10,240.
    while ((int)text.size() < kPatcherBytes - 32)
        text += "{\"box\":{\"id\":\"obj-" + std::to_string(i) + "\",\"text\":\"metro 100\"}},";
    // The empty object follows the last box's comma, so the array stays valid JSON.
    text += "{}]}}";
    return text;
}

// One handle serves all the entries: it is resized and overwritten for each, which relies on
// xpcoll_addhandle being done with the bytes when it returns. The block is reached through *h
// after every resize, since resizing may move it.
void write_collective(short where)
{
    t_xpcoll *x = nullptr;
    xpcoll_beginwrite("bench.vkf", where, &x);
    t_handle h = sysmem_newhandle(kPatcherBytes);
    for (int i = 0; i < kPatchers; i++) {
        std::string text = patcher_text(i);
        sysmem_resizehandle(h, (long)text.size());
        std::memcpy(*h, text.data(), text.size());
        xpcoll_addhandle(x, h, ("patcher" + std::to_string(i) + ".vekpat").c_str(), VEK_FOURCC('J', 'S', 'O', 'N'),
                         0, 0, 0, 0);
    }
    sysmem_freehandle(h);
    xpcoll_endwrite(x);
    xpcoll_free(x);
}

void BM_CollectiveWrite(benchmark::State &state)
{
    short where = folder("write");
    for (auto _ : state)
        write_collective(where);
    state.SetBytesProcessed(state.iterations() * (int64_t)kPatchers * kPatcherBytes);
}
BENCHMARK(BM_CollectiveWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CollectiveRead(benchmark::State &state)
{
    short where = folder("read");
    // Written once, outside the timed loop, so only opening and reading count.
    write_collective(where);
    std::vector<char> buf(kPatcherBytes);
    long bytes = 0;
    for (auto _ : state) {
        t_xpcoll *x = xpcoll_open("bench.vkf", where, VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
        xpcoll_reference(x);
        short vol = xpcoll_getvol(x);
        for (int i = 0; i < kPatchers; i++) {
            _filestruct *f = nullptr;
            path_opensysfile(("patcher" + std::to_string(i) + ".vekpat").c_str(), vol, &f, PATH_READ_PERM);
            // Carries the wanted size in and the size read out, so it is set again for each file;
            // the sum in bytes is what was really read.
            long n = kPatcherBytes;
            sysfile_read(f, &n, buf.data());
            bytes += n;
            sysfile_close(f);
        }
        // Given back only after the last file opened through vol is closed.
        xpcoll_dereference(x);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CollectiveRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CollectiveExtract(benchmark::State &state)
{
    const int entries = (int)state.range(0);
    short where = folder("extract" + std::to_string(entries));
    t_xpcoll *w = nullptr;
    xpcoll_beginwrite("extract.vkf", where, &w);
    t_handle h = sysmem_newhandle(100);
    std::memset(*h, 'x', 100);
    // Every entry carries the extract flag, so the timed loop needs no reads: opening, referencing
    // and dereferencing are the whole cost.
    for (int i = 0; i < entries; i++)
        xpcoll_addhandle(w, h, ("asset" + std::to_string(i) + ".txt").c_str(), VEK_FOURCC('T', 'E', 'X', 'T'), 0, 0,
                         XPCENTRY_FLAG_EXTRACT, 0);
    sysmem_freehandle(h);
    xpcoll_endwrite(w);
    xpcoll_free(w);
    for (auto _ : state) {
        t_xpcoll *x = xpcoll_open("extract.vkf", where, VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
        xpcoll_reference(x);
        xpcoll_dereference(x);
    }
    // A rate inverted is time per item: if 5 rounds of 1,000 entries took 2 s, it would show 0.4
    // ms.
    state.counters["per_entry"] =
        benchmark::Counter((double)state.iterations() * entries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollectiveExtract)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

/* ---- file watching ---- */

struct noticeowner {
    object ob;
    std::atomic<long> *notices;
};

void owner_filechanged(noticeowner *x) { (*x->notices)++; }

// Drives the scheduler by hand from the calling thread. The poll comes before the dequeue, so that
// work the poll puts in the queue can run in the same call.
void pump_once()
{
    double t = 0;
    clock_getftime_nocache(&t);   /* the last poll's time plus the real time since */
    sched_takepoll(1, &t);
    sched_dequeue();
}

void BM_WatchNoticeLatency(benchmark::State &state)
{
    systhread_setmainthread();
    scheduler_init();
    vekclass *c = class_new("benchwatchowner", nullptr, nullptr, sizeof(noticeowner), nullptr, 0, 0);
    class_addmethod(c, (method)owner_filechanged, "filechanged", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    std::atomic<long> notices{0};
    std::vector<object *> owners, watchers;
    std::vector<std::string> natives;
    // Spreads the files over ten folders of 100 each: file 397 is w397.txt in watch7.
    for (int i = 0; i < kWatched; i++) {
        short where = folder("watch" + std::to_string(i % 10));
        std::string name = "w" + std::to_string(i) + ".txt";
        natives.push_back(root() + "/watch" + std::to_string(i % 10) + "/" + name);
        std::ofstream(natives.back()) << "0";
        auto *o = (noticeowner *)object_alloc(c);
        o->notices = &notices;
        object *w = filewatcher_new((object *)o, where, name.c_str());
        filewatcher_start(w);
        owners.push_back((object *)o);
        watchers.push_back(w);
    }
    long round = 0;
    double schedms = 0;
    for (auto _ : state) {
        // Read before the file is touched, so that a notice cannot arrive uncounted.
        long before = notices;
        // A step of 397 picks files 0, 397, 794, 191 and 588 in the five rounds, each in a
        // different folder.
        const std::string &target = natives[(size_t)(round * 397) % natives.size()];
        std::ofstream(target) << round;
        // Sets a modification time of its own for each round, so the change shows in the file's
        // date whatever the file system's time resolution.
        struct timeval tv[2] = {{1000000 + round, 0}, {1000000 + round, 0}};
        utimes(target.c_str(), tv);
        round++;
        // The span starts after the write and the new date, so it covers only the wait for the
        // notice. Pumping and sleeping alternate on this thread, so the result can be late by
        // about one 3 ms sleep.
        auto start = std::chrono::steady_clock::now();
        double t0 = 0, t1 = 0;
        clock_getftime_nocache(&t0);
        while (notices == before)
            pump_once(), std::this_thread::sleep_for(std::chrono::milliseconds(3));   /* the estimate moves in steps above 2 ms */
        clock_getftime_nocache(&t1);
        schedms += t1 - t0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Watchers go first, as each was created with a pointer to its owner.
    for (object *w : watchers)
        object_free(w);
    for (object *o : owners)
        object_free(o);
    state.counters["watched"] = kWatched;
    state.counters["sched_ms"] = schedms / (double)state.iterations();   /* the same span in scheduler time */
}
BENCHMARK(BM_WatchNoticeLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

/* ---- asynchronous reads ---- */

short small_files()
{
    // Static, so the files are written once and both read benchmarks use the same set. Each holds
    // 512 copies of one letter, the size every request asks for.
    static short where = [] {
        short w = folder("small");
        for (int i = 0; i < kSmallFiles; i++)
            std::ofstream(root() + "/small/s" + std::to_string(i) + ".txt") << std::string(512, 'a' + i % 26);
        return w;
    }();
    return where;
}

void BM_AsyncReads10k(benchmark::State &state)
{
    short where = small_files();
    std::vector<t_asyncfile *> files(kSmallFiles);
    std::vector<t_asyncfile_params> requests(kSmallFiles);
    std::vector<char> buffers((size_t)kSmallFiles * 512);
    // Static because the callback must be a lambda without captures, which cannot reach an
    // ordinary local.
    static std::atomic<long> done;
    for (auto _ : state) {
        done = 0;
        for (int i = 0; i < kSmallFiles; i++) {
            asyncfile_create(("s" + std::to_string(i) + ".txt").c_str(), where, PATH_READ_PERM, 0, &files[(size_t)i],
                             0);
            t_asyncfile_params &p = requests[(size_t)i];
            p = t_asyncfile_params();
            p.file = files[(size_t)i];
            p.count = 512;
            // Reads overlap, so each has its own slice: file 3 fills bytes 1,536 to 2,047. The
            // vectors are sized beforehand and never grow, so the addresses handed out stay valid.
            p.buffer = buffers.data() + (size_t)i * 512;
            p.callback = [](t_asyncfile_params *) { done++; };
            while (asyncfile_read(&p) != 0)   // the ring holds 4,096: wait for room
                std::this_thread::yield();
        }
        // Inside the timed loop, so a round lasts until its last read is finished, and the next
        // round can reuse the requests and buffers.
        for (t_asyncfile *f : files)
            asyncfile_close(f);   // each waits for its read
    }
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
}
BENCHMARK(BM_AsyncReads10k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainReads10k(benchmark::State &state)
{
    short where = small_files();
    // One buffer is enough here, because each read ends before the next begins.
    std::vector<char> buffer(512);
    for (auto _ : state)
        for (int i = 0; i < kSmallFiles; i++) {
            _filestruct *f = nullptr;
            path_opensysfile(("s" + std::to_string(i) + ".txt").c_str(), where, &f, PATH_READ_PERM);
            long n = 512;
            sysfile_read(f, &n, buffer.data());
            sysfile_close(f);
        }
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
}
BENCHMARK(BM_PlainReads10k)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
