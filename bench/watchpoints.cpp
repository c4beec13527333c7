// Watchpoints: 10,000 ints sent from a thread other than the main one (as
// the scheduler's thread sends them) through a cord without a watchpoint,
// through a watched cord with tracing off, and with tracing on (ns per
// message, and heap allocations per batch on the sending thread: the aim is
// none). The dot animation: 100 cords of the 1,000-cord grid halted at a
// break at once, one 20 ms frame of all their dots stepped and the canvas
// painted (ms per frame; aim under 16).
//
// Run: build/bench/bench_watchpoints
#include "bench/alloccount.h"
#include "bench/viewscene.h"
#include "kernel/msgstack.h"
#include "patcher/jpatchline.h"
#include "patcher/wiretap.h"
#include "ui/patcherview/PatchlineBadges.h"
#include "ui/patcherview/PatchlineComponent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace vekbench;
// Two costs are measured: sending ints through a cord from a second thread, and animating dots on
// the cords of a large grid. For the first, send_batches builds a two-box patcher, sets the global
// trace flag and has a Sender run batches one at a time, reporting the sending thread's own timing
// as the iteration time. For the second, a grid scene is built on first use, kept in s_grid across
// calls and released by free_scenes before the toolkit shuts down.
constexpr int kBatch = 10000;

/* A thread that sends a batch through an outlet whenever asked, timing it. */
struct Sender {
    // The mutex guards the flags below, and the one condition variable serves both directions:
    // each side waits on its own predicate, so a wake-up meant for the other is ignored.
    std::mutex m;
    std::condition_variable cv;
    outlet *out = nullptr;
    bool go = false, done = false, quit = false;
    double seconds = 0;
    // Declared last because members are initialized in order and the thread enters run at once,
    // using the mutex and flags above.
    std::thread t{[this] { run(); }};

    void run()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return go || quit; });
            if (quit)
                return;
            go = false;
            // Sending happens without the lock. Writing seconds here is still sound, because done
            // is set under the lock afterwards and batch reads seconds only once it has seen done.
            lock.unlock();
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; i++)
                outlet_int(out, i);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            lock.lock();
            done = true;
            cv.notify_all();
        }
    }
    // Hands one batch to the thread and blocks until it is finished. done is cleared under the
    // same lock that sets go; left over from the previous batch, it would end the wait at once
    // with the old time.
    double batch(outlet *o)
    {
        std::unique_lock<std::mutex> lock(m);
        out = o;
        go = true;
        done = false;
        cv.notify_all();
        cv.wait(lock, [this] { return done; });
        return seconds;
    }
    ~Sender()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            quit = true;
        }
        cv.notify_all();
        t.join();
    }
};

struct cordscene {
    _jpatcher *p;
    _jpatchline *line;
    outlet *out;
};

cordscene make_cord(t_atom_long flags)
{
    grid_start();
    cordscene sc;
    sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    _jbox *a = (_jbox *)newobject_sprintf(sc.p, "@vekclass newobj @text \"+ 0\" @patching_rect 10 10 40 22");
    _jbox *b = (_jbox *)newobject_sprintf(sc.p, "@vekclass newobj @text \"+ 0\" @patching_rect 10 80 40 22");
    sc.line = jpatcher_doconnectobj(sc.p, a, 0, b, 0);
    sc.out = outlet_nth(jbox_get_object(a), 0);
    // With flags of 0 the attribute is never set, which gives the cord without a watchpoint.
    if (flags) {
        t_atom_long v[2] = {0, flags};
        object_attr_setlong_array(sc.line, gensym("wiretap_info"), 2, v);
    }
    return sc;
}

void send_batches(benchmark::State &state, t_atom_long flags, long tracing)
{
    cordscene sc = make_cord(flags);
    // The trace flag is global, so it is put back after the run for the benchmarks that follow.
    const long was = g_vek_trace;
    g_vek_trace = tracing;
    wiretap_redraw();
    Sender sender;
    // Thread start and whatever the first pass sets up fall outside both the timing and the
    // allocation count.
    sender.batch(sc.out); /* warm */
    AllocCount allocs;
    // The time comes from inside the sending thread, so waking it and waiting for its answer are
    // left out; this needs UseManualTime at registration.
    for (auto _ : state)
        state.SetIterationTime(sender.batch(sc.out));
    allocs.stop(state, "allocs/batch");
    g_vek_trace = was;
    wiretap_redraw();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ns/message"] =
        benchmark::Counter((double)state.iterations() * kBatch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The sender is still alive here but idle: batch has returned, so its thread is waiting and no
    // longer uses the outlet.
    object_free(sc.p);
}

void BM_Unwatched(benchmark::State &state) { send_batches(state, 0, 0); }
void BM_WatchedTracingOff(benchmark::State &state) { send_batches(state, 1, 0); }
void BM_WatchedTracingOn(benchmark::State &state) { send_batches(state, 1, 1); }
BENCHMARK(BM_Unwatched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchedTracingOff)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchedTracingOn)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A plain pointer, so no destructor runs after main; it stays null if the dot benchmark was never
// run.
grid_scene *s_grid;

void BM_HundredDotsOneFrame(benchmark::State &state)
{
    if (!s_grid)
        s_grid = new grid_scene(make_grid_scene());
    std::vector<PatchlineMessageAnimation *> dots;
    long n = 0;
    for (const auto &c : s_grid->canvas->getPatchlineComponents()) {
        if (n++ == 100)
            break;
        t_atom_long v[2] = {0, 3};
        object_attr_setlong_array(c->getObject(), gensym("wiretap_info"), 2, v);
        object_method(c->getObject(), gensym("pulsate"), (void *)(t_ptr_int)1);
        // Cords without an animation are left out, so the dots counter shows how many were really
        // stepped.
        if (PatchlineMessageAnimation *a = c->getAnimation())
            dots.push_back(a);
    }
    juce::Component &content = s_grid->canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    juce::uint32 now = juce::Time::getMillisecondCounter();
    for (auto _ : state) {
        // The clock is advanced by hand, one frame per iteration, so each step covers a full frame
        // however fast the loop runs.
        now += PatchlineMessageAnimation::frameMs;
        for (PatchlineMessageAnimation *a : dots)
            a->step(now);
        juce::Graphics g(image);
        content.paintEntireComponent(g, false);
    }
    state.counters["dots"] = (double)dots.size();
    for (const auto &c : s_grid->canvas->getPatchlineComponents())
        object_method(c->getObject(), gensym("pulsate"), (void *)(t_ptr_int)0);
}
BENCHMARK(BM_HundredDotsOneFrame)->Unit(benchmark::kMillisecond);

void free_scenes()
{
    if (s_grid) {
        // The view was made on the patcher, so it is freed first; grid_scene holds plain pointers,
        // and delete alone would free neither.
        object_free(s_grid->view);
        object_free(s_grid->p);
        delete s_grid;
    }
}

} // namespace

int main(int argc, char **argv) { return vekbench::view_main(argc, argv, free_scenes); }
