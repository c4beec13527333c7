/* Timing figures of transports and MIDI input: how late transport events run
 * on the timer thread (1,000 one-shot events a second on a running internal
 * transport at 120 bpm, overdrive on), and how many MIDI packets a second
 * travel from a driver thread through the packet FIFO to the scheduler's
 * input hook, with the tests' own driver. Also the cost of parsing and
 * formatting time values.
 *
 * Run: bench_itm [--seconds N] [Google Benchmark flags]. The lateness run
 * comes first and prints its percentiles; lateness is the host time at
 * which an event's task runs less the host time its position falls on, so
 * an event run by the pass up to 3 ticks before its time counts as early. */
#include "tests/support/mididriver.h"
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

/* Event i lies at i ms after the start; its task installs event i + kAhead. */
constexpr long kAhead = 100;

struct Run {
    _itm *t;
    double origin;                /* host time of position 0 */
    long total;
    std::vector<double> lateness; /* ms, filled on the timer thread only */
};

struct Ev {
    Run *run;
    long index;
    _itmclock *e;
    static double ticks_of(long i) { return (double)i * 0.96; } /* 1 ms at 120 bpm */
    static void task(void *, void *, Ev *x)
    {
        Run *r = x->run;
        r->lateness.push_back(systimer_gettime() - (r->origin + (double)x->index));
        long next = x->index + kAhead;
        if (next < r->total) {
            x->index = next;
            itmclock_set(x->e, r->t, nullptr, ticks_of(next));
        }
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(p * (double)v.size()))];
}

void lateness(double seconds)
{
    itm_initclass();
    sched_setoverdrive(1);
    systimer_start();
    Run run{itm_new(symbol_unique(), nullptr, nullptr), 0, (long)(seconds * 1000), {}};
    itm_reference(run.t);
    run.lateness.reserve((size_t)run.total);
    std::vector<Ev> events(kAhead);
    for (long i = 0; i < kAhead; i++)
        events[i] = {&run, i, itmclock_new(nullptr, &events[i], (method)Ev::task, nullptr, 0)};
    /* Start on the timer thread, which owns the transport from then on. */
    std::atomic<bool> started{false};
    struct Start {
        void *pad[2];
        Run *run;
        std::vector<Ev> *events;
        std::atomic<bool> *started;
        static void task(Start *s)
        {
            _itm *t = s->run->t;
            itm_resume(t);
            itm_seek(t, 0, -20 * 0.96); /* position 0 lies 20 ms ahead */
            s->run->origin = t->t_origintime - t->t_originpos * t->t_mspertick;
            for (Ev &e : *s->events)
                itmclock_set(e.e, s->run->t, nullptr, Ev::ticks_of(e.index));
            s->started->store(true);
        }
    } start{{nullptr, nullptr}, &run, &events, &started};
    _clock *c = clock_new(&start, (method)Start::task);
    clock_fdelay(c, 1);
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 0.2));
    systimer_stop();
    sched_setoverdrive(0);
    std::vector<double> late = run.lateness;
    for (Ev &e : events)
        object_free(e.e);
    clock_free(c);
    itm_pause(run.t);
    itm_dereference(run.t);
    std::printf("transport event lateness, 1000 events a second for %.0f s, overdrive on: %zu events\n", seconds,
                late.size());
    std::printf("  p50 %.3f ms   p99 %.3f ms   max %.3f ms   (min %.3f ms)\n\n", percentile(late, 0.5),
                percentile(late, 0.99), late.empty() ? 0 : *std::max_element(late.begin(), late.end()),
                late.empty() ? 0 : *std::min_element(late.begin(), late.end()));
    std::fflush(stdout);
}

std::atomic<long> s_delivered{0};

void count_input(long kind, void *, t_atom_long, _midiportinfo *, unsigned char *, long, double)
{
    if (kind == 2)
        s_delivered.fetch_add(1, std::memory_order_relaxed);
}

/* Packets of 3 bytes from a driver thread to the input hook, polled on this thread. */
void BM_MidiPacketThroughput(benchmark::State &state)
{
    sysmidi_createinstance();
    miditest::TestDriver *d = miditest::TestDriver::make("benchmidi");
    sysmidi_adddriver(d);
    _midiportinfo *port = d->port("Bench", 1);
    sched_set_midiin_sendinput_method(count_input);
    const long n = state.range(0);
    long delivered = 0, offered = 0;
    for (auto _ : state) {
        s_delivered.store(0);
        std::atomic<bool> done{false};
        std::thread producer([&] {
            const unsigned char note[3] = {0x90, 60, 100};
            for (long i = 0; i < n; i++)
                sysmidi_enqbigpacket(port, note, 3, 1, 0);
            done.store(true);
        });
        double now = 0;
        while (!done.load() || sysmidi_haspacket()) {
            sched_takepoll(1, &now);
            now += 0.001;
        }
        producer.join();
        delivered += s_delivered.load();
        offered += n;
    }
    state.counters["packets_per_s"] = benchmark::Counter((double)delivered, benchmark::Counter::kIsRate);
    state.counters["dropped"] = (double)(offered - delivered);
    sched_set_midiin_sendinput_method(nullptr);
    object_free(sysmidi_getinstance());
}
BENCHMARK(BM_MidiPacketThroughput)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseNoteValue(benchmark::State &state)
{
    itm_initclass();
    atom a;
    atom_setsym(&a, gensym("8nt"));
    double ticks, ms;
    symbol *unit = nullptr;
    for (auto _ : state) {
        itm_parse(itm_getglobal(), 1, &a, 0, &ticks, &ms, &unit, nullptr, nullptr);
        benchmark::DoNotOptimize(ticks);
    }
}
BENCHMARK(BM_ParseNoteValue);

void BM_FormatBarsBeatsUnits(benchmark::State &state)
{
    itm_initclass();
    atom room[4];
    long ac = 4;
    atom *av = room;
    for (auto _ : state) {
        itm_format(itm_getglobal(), TIME_FLAG_POSITION, gensym("bbu"), &ac, &av, 0, 12345);
        benchmark::DoNotOptimize(av);
    }
}
BENCHMARK(BM_FormatBarsBeatsUnits);

} // namespace

int main(int argc, char **argv)
{
    double seconds = 10;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    systhread_setmainthread();
    scheduler_init();
    if (seconds > 0)
        lateness(seconds);
    int n = (int)rest.size();
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
