// The console under a flood: 1,000,000 lines posted from 4 threads while a
// console list (the list box of a console window, 575 by 480, painted as a
// frame into an image after every main-thread pass, following the end) is
// open. Reports the rows per second that reach the console model, the main
// thread's time per frame (drain, list update, paint) and how many lines
// the log file holds (all of them must be there: the console may drop
// lines under a flood, the log may not). A second run does the same into
// the stand-alone console window, painting the whole window each frame.
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "ui/console/consolecore.h"
#include "ui/console/view/EventViewerComponent.h"
#include "ui/console/view/vekwindowcontroller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kLines = 1000000;

std::string s_logdir;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char dir[] = "/tmp/vek-consolebench-XXXXXX";
    s_logdir = mkdtemp(dir);
    vektest::start(VEK_TARGET_EDITOR);
    static vekconsole_core core;
    vekcore_set_interface(&core);
    veklogger_init(0, nullptr, s_logdir.c_str());
    vekconsoleui_init();
    vekwindow_initclass();
    vekwindowcontroller_initclass();
    vekviewerbox_initclass();
}

long log_lines()
{
    veklogger_flush();
    std::ifstream in(veklogger_filepath());
    long n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find("bench line ") != std::string::npos;
    return n;
}

/* Posts the flood from the threads while the main thread drains the queue
 * and paints a frame (through paint) after every pass; records the figures
 * in the state's counters. */
void flood(benchmark::State &state, const std::function<void()> &paint)
{
    size_t before = s_vekwindow_instance->store->size();
    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kThreads; t++)
        posters.emplace_back([&running, t] {
            for (int i = 0; i < kLines / kThreads; i++)
                post("bench line %d.%d", t, i);
            running--;
        });
    std::vector<double> frames;
    while (running.load() || s_vekwindow_instance->queue->ready()) {
        auto f0 = std::chrono::steady_clock::now();
        sched_pump_queue();
        paint();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
    }
    for (std::thread &t : posters)
        t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t rows = s_vekwindow_instance->store->size() - before;
    std::sort(frames.begin(), frames.end());
    state.counters["rows_into_model_per_s"] = (double)rows / seconds;
    state.counters["rows_into_model"] = (double)rows;
    state.counters["posts_per_s"] = kLines / seconds;
    state.counters["frames"] = (double)frames.size();
    state.counters["frame_ms_median"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["frame_ms_p99"] = frames.empty() ? 0 : frames[frames.size() * 99 / 100];
    state.counters["frame_ms_max"] = frames.empty() ? 0 : frames.back();
}

void BM_ConsoleFlood(benchmark::State &state)
{
    setup();
    juce::ScopedJuceInitialiser_GUI gui;
    for (auto _ : state) {
        vekwindowcontroller *c = vekwindowcontroller_new(1);
        std::unique_ptr<EventViewerComponent> list(vekviewerbox_makecomponent(c->listbox));
        list->setSize(575, 480);
        juce::Image frame(juce::Image::RGB, 575, 480, true);
        flood(state, [&] {
            juce::Graphics g(frame);
            list->paintEntireComponent(g, false);
        });
        state.counters["log_lines"] = (double)log_lines();
        list.reset();
        object_free(c->patcher);
        vekwindow_clear(s_vekwindow_instance);
        sched_pump_queue();
    }
}
BENCHMARK(BM_ConsoleFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/* The same flood into the stand-alone console window (a patcher view whose
 * list box holds the list), each frame the whole window painted: canvas,
 * box and list. Needs a display. */
void BM_ConsoleWindowFlood(benchmark::State &state)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display");
        return;
    }
    setup();
    juce::ScopedJuceInitialiser_GUI gui;
    for (auto _ : state) {
        auto *list = (EventViewerComponent *)vekwindowcontroller_showstandalone();
        juce::Component *window = vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone);
        if (!list || !window || !s_vekwindowcontroller_standalone->patcherview) {
            state.SkipWithError("no console window");
            return;
        }
        window->setSize(575, 480);
        juce::Image frame(juce::Image::RGB, window->getWidth(), window->getHeight(), true);
        flood(state, [&] {
            juce::Graphics g(frame);
            window->paintEntireComponent(g, false);
        });
        state.counters["rows_in_list"] = list->getNumRows();
        vekwindowcontroller_shutdown();
        vekwindow_clear(s_vekwindow_instance);
        sched_pump_queue();
    }
}
BENCHMARK(BM_ConsoleWindowFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!s_logdir.empty()) {
        veklogger_shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(s_logdir, ignored); /* the log of a million lines */
    }
    return 0;
}
