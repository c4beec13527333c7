// The sequencer's files and timing: a seq box reading and writing a 1 MB
// standard MIDI file (four tracks of running-status notes, about 350,000
// events; the write replaces the file through a synced temporary file), and
// the timing error of playing 10,000 events 0.5 ms apart on the timer
// thread (overdrive on), measured against the time each event is due.
//
// Run: build/bench/bench_midiobj (items_per_second is events per second;
// the playback case reports err_p50_us, err_p99_us and err_max_us).
#include "objects/midi.h"
#include "objects/seq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives seq boxes by message text, just as a patcher would, and reaches into the box's sequence
// for event counts and to add bytes directly. The read and write cases share a generated file in
// one scratch directory, made on first use and removed by main at the end. In the playback case a
// clock callback on a Starter bangs the box, the box's first outlet feeds a Probe that stamps
// arrivals, and the benchmark thread waits on a shared counter before working out the errors.
std::string scratch()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/vek-bench-midiobj-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

/* Four tracks of note-ons and note-offs in running status, 10 ticks apart,
 * until the file holds about 1 MB; answers the event count. */
long write_big_file(const std::string &path)
{
    const size_t target = 1 << 20;
    // The header chunk holds format 1, four tracks and 0x01E0 = 480 ticks per quarter note.
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0};
    long events = 0;
    for (int track = 0; track < 4; track++) {
        std::vector<unsigned char> t = {0, (unsigned char)(0x90 + track), 60, 100};
        events++;
        // The 16 bytes held back cover the 8-byte chunk header and the 4-byte end of track. Each
        // pass adds 3 bytes, so a track stops at 262,129 bytes with 87,376 notes; with its end
        // event that gives 349,508 events in all.
        while (t.size() < target / 4 - 16) {
            // Pitches stay within 36 to 83. In running status a data byte of 0x80 or more would be
            // read as a new status byte.
            int pitch = 36 + (int)(events % 48);
            t.insert(t.end(), {10, (unsigned char)pitch, (unsigned char)(events % 2 ? 0 : 100)});
            events++;
        }
        t.insert(t.end(), {0, 0xFF, 0x2F, 0});
        events++;
        size_t n = t.size();
        // The chunk length is big-endian and counts the end-of-track bytes, so it is taken after
        // they are added: 262,133 is written as 00 03 FF F5.
        file.insert(file.end(), {'M', 'T', 'r', 'k', (unsigned char)(n >> 24), (unsigned char)(n >> 16),
                                 (unsigned char)(n >> 8), (unsigned char)n});
        file.insert(file.end(), t.begin(), t.end());
    }
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)file.data(), (std::streamsize)file.size());
    return events;
}

void *make(const std::string &text)
{
    return vekobj::box_fromtext(text.c_str());
}

void message(void *o, const std::string &text)
{
    vekobj::message_fromtext(o, text.c_str());
}

long events_of(void *seq)
{
    return jmidifile_getnumevents(((vekobj::t_seq *)seq)->sequence);
}

void BM_SeqReadMidiFile(benchmark::State &state)
{
    std::string path = scratch() + "/big.mid";
    write_big_file(path);
    void *seq = make("seq");
    long events = 0;
    for (auto _ : state) {
        message(seq, "read " + path);
        // The count comes from the box, not from write_big_file, so the rate reflects what was
        // really read.
        events = events_of(seq);
    }
    state.SetItemsProcessed(state.iterations() * events);
    state.counters["events"] = (double)events;
    object_free(seq);
}
BENCHMARK(BM_SeqReadMidiFile)->Unit(benchmark::kMillisecond);

void BM_SeqWriteMidiFile(benchmark::State &state)
{
    std::string path = scratch() + "/big.mid";
    write_big_file(path);
    // The file is given as the box's argument, so loading it stays outside the timed loop; the
    // writes go to another name and leave the source as it was.
    void *seq = make("seq " + path);
    long events = events_of(seq);
    for (auto _ : state)
        message(seq, "write " + scratch() + "/out.mid");
    state.SetItemsProcessed(state.iterations() * events);
    state.counters["events"] = (double)events;
    object_free(seq);
}
BENCHMARK(BM_SeqWriteMidiFile)->Unit(benchmark::kMillisecond);

/* Takes the played bytes: the real time of each event's status byte. */
struct Probe {
    object ob;
    // Both pointers are borrowed from the benchmark, which must outlive playback. The vector is
    // sized beforehand, so storing a time never reallocates.
    std::vector<double> *arrivals;
    std::atomic<long> *count;
};

// The class has no constructor and is not registered by name: instances come straight from
// object_alloc, and the caller must set both pointers before a byte arrives.
vekclass *probe_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekbenchprobe", nullptr, nullptr, sizeof(Probe), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method) + [](Probe *p, t_atom_long n) {
            // Each event is sent as 0xC0 and then a data byte of 0 to 127, so this test passes
            // exactly one byte per event.
            if (n != 0xC0)
                return;
            long i = p->count->load(std::memory_order_relaxed);
            // Surplus events are still counted but not stored, so the reader must clamp the count
            // to the vector's size.
            if (i < (long)p->arrivals->size())
                (*p->arrivals)[(size_t)i] = systimer_gettime();
            p->count->store(i + 1, std::memory_order_relaxed);
        }, "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

struct Starter {
    object ob;
    void *seq;
    // Scheduler time at which the bang was sent, in milliseconds; event i is due at started + i *
    // 0.5.
    double started;
};

void BM_SeqPlaybackTimingError(benchmark::State &state)
{
    constexpr long events = 10000;
    constexpr double spacing = 0.5;
    void *seq = make("seq");
    t_jmidifile *m = ((vekobj::t_seq *)seq)->sequence;
    // Two bytes share each time stamp. The last event falls at 4,999.5 ms, so one pass takes about
    // five seconds, well inside the 30-second deadline below.
    for (long i = 0; i < events; i++)
        for (long b : {0xC0L, i % 128}) {
            t_jmidibyte jb = {i * spacing, b};
            jmidifile_addbyte(m, &jb);
        }
    std::vector<double> arrivals((size_t)events, 0);
    std::atomic<long> count{0};
    Probe *probe = (Probe *)object_alloc(probe_class());
    probe->arrivals = &arrivals;
    probe->count = &count;
    outlet_add(outlet_nth(seq, 0), probe);
    static vekclass *starter_class =
        class_new("vekbenchstarter", nullptr, nullptr, sizeof(Starter), nullptr, ATOM_NOTHING, 0);
    Starter *starter = (Starter *)object_alloc(starter_class);
    starter->seq = seq;
    _clock *kick = clock_new(starter, (method) + [](Starter *s) {
        s->started = clock_returntime();
        typedmess(s->seq, gensym("bang"), 0, nullptr);
    });
    sched_setoverdrive(1);
    systimer_start();
    std::vector<double> error;
    for (auto _ : state) {
        count.store(0);
        // The start lies 50 ms ahead, so the bang comes from the clock callback and not from this
        // thread.
        clock_fset(kick, systimer_gettime() + 50);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count.load() < events && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        error.clear();
        // After a timeout only the events that arrived are measured, and the events counter then
        // shows fewer than 10,000. An event due at 2.0 ms that arrives at 2.03 ms gives an error
        // of 30 us.
        for (long i = 0; i < std::min(count.load(), events); i++)
            error.push_back((arrivals[(size_t)i] - (starter->started + (double)i * spacing)) * 1000.0);
    }
    // The timer stops before anything is freed, since its callbacks use the clock, the box, the
    // probe and this function's locals.
    systimer_stop();
    sched_setoverdrive(0);
    std::sort(error.begin(), error.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    // The errors are sorted by size regardless of sign, so early and late count alike. With 10,000
    // of them, p99 reads index 9,899 and the maximum index 9,999.
    auto at = [&](double p) { return error.empty() ? 0.0 : std::abs(error[(size_t)(p * (double)(error.size() - 1))]); };
    state.counters["events"] = (double)error.size();
    state.counters["err_p50_us"] = at(0.50);
    state.counters["err_p99_us"] = at(0.99);
    state.counters["err_max_us"] = at(1.0);
    std::printf("playback of %ld events %.1f ms apart: error p50 %.0f us, p99 %.0f us, max %.0f us\n",
                (long)error.size(), spacing, at(0.50), at(0.99), at(1.0));
    // The clock and the box refer to the starter and the probe, so they are freed first.
    object_free(kick);
    object_free(seq);
    object_free(probe);
    object_free(starter);
}
BENCHMARK(BM_SeqPlaybackTimingError)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    systhread_setmainthread();
    scheduler_init();
    vek_internals_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // rmdir only removes an empty directory, so the files go first. Removing one that a filtered
    // run never made just fails without effect.
    for (const char *name : {"/big.mid", "/out.mid"})
        std::remove((scratch() + name).c_str());
    rmdir(scratch().c_str());
    return 0;
}
