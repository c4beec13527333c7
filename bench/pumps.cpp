// Trigger-to-run latency of the application's main-thread pumps, inside the
// toolkit's message loop, printed as p50 / p99 / max in milliseconds:
//  - from the timer thread: a clock set for a time; the timer thread wakes
//    the poll pump when it falls due, and the latency is from the due time
//    to the clock's task running on the main thread;
//  - from worker threads: a call deferred from a worker; the latency is from
//    the defer to the call running on the main thread.
// Requests are spaced 1 to 10 ms apart at random, so some arrive while a
// pump is still inside its interval. The aim: p99 within one interval.
//   bench_pumps [COUNT]
#include "tests/support/startup.h"
#include "app/pumps.h"
#include "app/startup.h"
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

std::mutex s_lock;
std::vector<double> s_latencies;
std::atomic<int> s_done{0};
int s_count = 2000;
std::mt19937 s_random(7);

double spacing() { return std::uniform_real_distribution<double>(1.0, 10.0)(s_random); }

void record(double ms)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_latencies.push_back(ms);
}

// ---- from the timer thread ----

_clock *s_clock = nullptr;
double s_due = 0;

void start_workers();

void clock_task(void *)
{
    record(systimer_gettime() - s_due);
    if (++s_done >= s_count) {
        start_workers();
        return;
    }
    double wait = spacing();
    s_due = systimer_gettime() + wait;
    clock_fdelay(s_clock, wait);
}

// ---- from worker threads ----

std::vector<std::thread> s_workers;

void deferred(void *, symbol *, long, atom *argv)
{
    record(systimer_gettime() - atom_getfloat(argv));
    if (++s_done >= s_count / 4 * 4)
        juce::MessageManager::getInstance()->stopDispatchLoop();
}

void worker(int n)
{
    std::mt19937 random(n + 11);
    for (int i = 0; i < s_count / 4; i++) {
        std::this_thread::sleep_for(std::chrono::microseconds((int)(1000 * std::uniform_real_distribution<double>(1, 10)(random))));
        atom a;
        atom_setfloat(&a, systimer_gettime());
        defer_low(nullptr, (method)deferred, nullptr, 1, &a);
    }
}

/* The main loop as the application runs it: blocking on the system queue
 * (the loop-until form sleeps a millisecond whenever the queue is empty). */
void run_main_loop() { juce::MessageManager::getInstance()->runDispatchLoop(); }

void report(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, (size_t)(q * (double)v.size()))]; };
    std::printf("%-22s n=%zu  p50 %.3f ms  p99 %.3f ms  max %.3f ms  (interval %.1f ms)\n", what, v.size(), at(0.5),
                at(0.99), v.back(), vekapplication_getpumps().queue->getInterval());
}

std::vector<double> s_timerlatencies;

void start_workers()
{
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_timerlatencies.swap(s_latencies);
    }
    s_done = 0;
    for (int n = 0; n < 4; n++)
        s_workers.emplace_back(worker, n);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        s_count = std::max(100, std::atoi(argv[1]));
    vektest::start(VEK_TARGET_EDITOR);
    {
        juce::ScopedJuceInitialiser_GUI toolkit;
        vekapplication_init();
        sched_set_triggerscheddequeuemethod(vekapplication_triggerscheddequeue);
        sched_set_triggerschedpollmethod(vekapplication_triggerschedpoll);
        sysqelem_set_triggersysqelemdequeuemethod(vekapplication_triggersysqelemdequeue);

        s_clock = (_clock *)clock_new(nullptr, (method)clock_task);
        s_due = systimer_gettime() + 5;
        clock_fdelay(s_clock, 5);
        run_main_loop(); /* the clocks, then the workers; the last deferred call stops it */
        for (auto &w : s_workers)
            w.join();
        freeobject((object *)s_clock);
        report("timer thread (poll)", s_timerlatencies);
        report("worker threads (queue)", s_latencies);

        sched_set_triggerscheddequeuemethod(nullptr);
        sched_set_triggerschedpollmethod(nullptr);
        sysqelem_set_triggersysqelemdequeuemethod(nullptr);
        vekapplication_free();
    }
    vek_core_deinit();
    return 0;
}
