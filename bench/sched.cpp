/* Timing figures of the scheduler: clock lateness on the timer thread
 * (1,000 clocks re-armed every millisecond, overdrive on), the cost of
 * setting and unsetting a clock among 10,000 pending ones, and how long a
 * queue element or a deferred call takes to run.
 *
 * Run: bench_sched [--seconds N] [Google Benchmark flags]. The lateness run
 * comes first and prints its percentiles with the machine's load average;
 * the Google Benchmark cases follow. Lateness is counted in a fixed
 * histogram of 1 us bins, so the measured tasks allocate nothing. */
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string loadavg()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

/* Microsecond histogram up to 100 ms, and the largest value seen. */
struct Histogram {
    static constexpr int kBins = 100000;
    std::vector<std::atomic<long>> bins = std::vector<std::atomic<long>>(kBins + 1);
    std::atomic<long> count{0};
    std::atomic<double> max{0};
    void add(double us)
    {
        if (us < 0)
            us = 0;
        long bin = std::min((long)us, (long)kBins);
        bins[bin].fetch_add(1, std::memory_order_relaxed);
        count.fetch_add(1, std::memory_order_relaxed);
        double m = max.load(std::memory_order_relaxed);
        while (us > m && !max.compare_exchange_weak(m, us))
            ;
    }
    double percentile(double p) const
    {
        long want = (long)(p * (double)count.load()), seen = 0;
        for (int i = 0; i <= kBins; i++) {
            seen += bins[i].load();
            if (seen > want)
                return i;
        }
        return kBins;
    }
};

struct Rearmed {
    _clock *clock;
    double due;
    Histogram *h;
    std::atomic<bool> *running;
    static void task(Rearmed *r)
    {
        r->h->add((systimer_gettime() - r->due) * 1000.0);
        if (!r->running->load(std::memory_order_relaxed))
            return;
        r->due += 1.0;
        clock_fset(r->clock, r->due);
    }
};

void lateness(double seconds)
{
    std::printf("load average before: %s (%u hardware threads)\n", loadavg().c_str(),
                std::thread::hardware_concurrency());
    sched_setoverdrive(1);
    systimer_start();
    Histogram h;
    std::atomic<bool> running{true};
    std::vector<Rearmed> clocks(1000);
    double start = systimer_gettime() + 20;
    for (size_t i = 0; i < clocks.size(); i++) {
        clocks[i] = {clock_new(&clocks[i], (method)Rearmed::task), start + (double)i / 1000.0, &h, &running};
        clock_fset(clocks[i].clock, clocks[i].due); /* phases spread evenly over the millisecond */
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    running.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    systimer_stop();
    for (Rearmed &r : clocks)
        clock_free(r.clock);
    sched_setoverdrive(0);
    std::printf("clock lateness, 1000 clocks every 1 ms for %.0f s, overdrive on: %ld firings\n", seconds,
                h.count.load());
    std::printf("  p50 %.0f us   p99 %.0f us   max %.0f us\n", h.percentile(0.50), h.percentile(0.99),
                h.max.load());
    std::printf("load average after: %s\n\n", loadavg().c_str());
    std::fflush(stdout);
}

void noop(void *) {}

/* Setting and unsetting one clock among 10,000 pending ones at random times. */
void BM_ClockSetUnset10000(benchmark::State &state)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(1e9, 1e9 + 1e6);
    std::vector<_clock *> pending(10000);
    for (_clock *&c : pending) {
        c = clock_new(nullptr, (method)noop);
        clock_fset(c, when(rng));
    }
    _clock *c = clock_new(nullptr, (method)noop);
    std::vector<double> times(1024);
    for (double &t : times)
        t = when(rng);
    size_t i = 0;
    for (auto _ : state) {
        clock_fset(c, times[i++ & 1023]);
        clock_unset(c);
    }
    state.SetItemsProcessed(state.iterations());
    clock_free(c);
    for (_clock *p : pending)
        clock_free(p);
}
BENCHMARK(BM_ClockSetUnset10000);

/* Moving a set clock to a new time among 10,000 pending ones. */
void BM_ClockMove10000(benchmark::State &state)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> when(1e9, 1e9 + 1e6);
    std::vector<_clock *> pending(10000);
    for (_clock *&c : pending) {
        c = clock_new(nullptr, (method)noop);
        clock_fset(c, when(rng));
    }
    size_t i = 0;
    for (auto _ : state)
        clock_fset(pending[i++ % pending.size()], when(rng));
    state.SetItemsProcessed(state.iterations());
    for (_clock *p : pending)
        clock_free(p);
}
BENCHMARK(BM_ClockMove10000);

/* Setting a clock later than all 10,000 pending ones: the append path. */
void BM_ClockAppend10000(benchmark::State &state)
{
    std::vector<_clock *> pending(10000);
    double t = 1e9;
    for (_clock *&c : pending) {
        c = clock_new(nullptr, (method)noop);
        clock_fset(c, t += 1);
    }
    _clock *c = clock_new(nullptr, (method)noop);
    for (auto _ : state) {
        clock_fset(c, 2e9);
        clock_unset(c);
    }
    state.SetItemsProcessed(state.iterations());
    clock_free(c);
    for (_clock *p : pending)
        clock_free(p);
}
BENCHMARK(BM_ClockAppend10000);

/* qelem_set then one queue pass on the same thread: the cost of the hand-over. */
void BM_QelemSetAndRun(benchmark::State &state)
{
    sched_set_triggerscheddequeuemethod(nullptr);
    long runs = 0;
    qelem *q = qelem_new(&runs, (method) + [](long *n) { ++*n; });
    for (auto _ : state) {
        qelem_set(q);
        sched_dequeue();
    }
    qelem_free(q);
    if (runs != (long)state.iterations())
        state.SkipWithError("lost runs");
    sched_set_triggerscheddequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_QUEUE); });
}
BENCHMARK(BM_QelemSetAndRun);

/* defer_low from the main thread and its run: record, copy of two atoms, element. */
void BM_DeferLowAndRun(benchmark::State &state)
{
    sched_set_triggerscheddequeuemethod(nullptr);
    atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    for (auto _ : state) {
        defer_low(nullptr, (method) + [](void *, symbol *, long, atom *) {}, gensym("x"), 2, av);
        sched_dequeue();
    }
    sched_set_triggerscheddequeuemethod([] { vek_mainloop_trigger(VEK_PUMP_QUEUE); });
}
BENCHMARK(BM_DeferLowAndRun);

/* A deferred call made on another thread until it runs in the headless main
 * loop, the loop's wake-up included; the pump is idle (its interval has
 * passed) when the call is made. Reports the mean as "latency_us". */
void BM_DeferCrossThreadLatency(benchmark::State &state)
{
    struct Tally {
        double total = 0;
        long runs = 0;
        static void run(void *, symbol *, long, atom *argv)
        {
            Tally *t = (Tally *)argv[1].a_w.w_obj;
            t->total += systimer_gettime() - argv[0].a_w.w_float;
            t->runs++;
        }
    } tally;
    for (auto _ : state) {
        long before = tally.runs;
        std::thread producer([&] {
            atom av[2];
            atom_setfloat(av, systimer_gettime());
            atom_setobj(av + 1, (object *)&tally);
            defer_low(nullptr, (method)Tally::run, gensym("x"), 2, av);
        });
        while (tally.runs == before)
            vek_mainloop_runonce(5);
        producer.join();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
    }
    state.counters["latency_us"] = tally.runs ? tally.total / (double)tally.runs * 1000.0 : 0;
}
BENCHMARK(BM_DeferCrossThreadLatency)->Iterations(500);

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
