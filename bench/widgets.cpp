// The small widgets: a mouse move over a box of a 1,000-box patcher heard
// by 0 and 10 box listeners (the view's own handling of the move plus the
// listeners' messages; aim under 1 ms, inside a 16 ms frame); placing and
// painting a bubble whose text wraps at 250 pixels (aim under 1 ms); and
// 10,000 popup_show calls from a thread other than the main one, standing
// for the scheduler's, then the one main-thread update they make (aim
// under 1 ms). Figures are microseconds.
#include "kernel/vek.h"
#include "patcher/jpatcher.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxComponentMouseListener.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/widgets/MyBubbleComponent.h"
#include "ui/widgets/popup.h"
#include "ui/widgets/widgets.h"

#include "bench/viewscene.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

using namespace vekbench;

using scene = grid_scene;

scene &the_scene()
{
    static scene s = [] {
        scene sc = make_grid_scene();
        vekwidgets_init();
        return sc;
    }();
    return s;
}

struct Listener {
    object ob;
    long heard;
};
vekclass *s_listener;

void listener_move(Listener *x, _jbox *, object *, _pt *, long) { ++x->heard; }

Listener *listener_new()
{
    if (!s_listener) {
        s_listener = class_new("benchboxlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0L);
        class_addmethod(s_listener, (method)listener_move, "boxmousemove", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_listener);
    }
    auto *x = (Listener *)object_alloc(s_listener);
    x->heard = 0;
    return x;
}

/* A move over a box in the middle of the grid: what the box component does
 * with it (second argument 1) and what its box listeners' listener sends. */
void BM_MouseMoveOverABox(benchmark::State &state)
{
    scene &s = the_scene();
    std::vector<Listener *> listeners;
    for (long i = 0; i < state.range(0); i++) {
        listeners.push_back(listener_new());
        jpatcher_addboxlistener(s.p, listeners.back());
    }
    BoxComponent *box = s.canvas->getBoxComponent((object *)s.boxes[20 * kGridColumns + 12]);
    BoxComponentMouseListener heard(box);
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    int step = 0;
    for (auto _ : state) {
        const juce::Point<float> at(10.0f + (float)(step++ % 8), 12.0f);
        const juce::MouseEvent e(source, at, juce::ModifierKeys(), 0, 0, 0, 0, 0, box, box, now, at, now, 0, false);
        if (state.range(1))
            box->mouseMove(e);
        heard.mouseMove(e);
    }
    long total = 0;
    for (Listener *l : listeners) {
        total += l->heard;
        jpatcher_removeboxlistener(s.p, l);
        object_free(l);
    }
    state.counters["heard"] = benchmark::Counter((double)total, benchmark::Counter::kAvgIterations);
    state.SetLabel("1000 boxes, " + std::to_string(state.range(0)) + " box listeners" +
                   (state.range(1) ? "" : ", the listeners' part alone"));
}
BENCHMARK(BM_MouseMoveOverABox)->Args({0, 1})->Args({10, 1})->Args({10, 0})->Unit(benchmark::kMicrosecond);

struct Bubble : MyBubbleMessageComponent {};

/* Laying out a text that wraps at 250 pixels, placing the bubble beside a
 * target and painting it into an image. */
void BM_PlaceAndPaintAWrappedBubble(benchmark::State &state)
{
    the_scene();
    Bubble bubble;
    bubble.setShowArrow(true);
    const juce::String text = juce::String::repeatedString("watch value 0.125 ", 6);
    juce::Image image(juce::Image::ARGB, 400, 200, true, juce::SoftwareImageType());
    for (auto _ : state) {
        bubble.updateTextLayout(text);
        bubble.setPosition(juce::Rectangle<int>(300, 300, 60, 22));
        juce::Graphics g(image);
        bubble.paintEntireComponent(g, true);
    }
    state.SetLabel(bubble.isWrapped() ? "wrapped, " + std::to_string(bubble.getWidth()) + " x " +
                                            std::to_string(bubble.getHeight()) + " pixels"
                                      : "not wrapped");
}
BENCHMARK(BM_PlaceAndPaintAWrappedBubble)->Unit(benchmark::kMicrosecond);

/* 10,000 shows from another thread, then the main-thread update they
 * asked for, at the bubble made by an earlier show; the time is that of
 * the update, the shows' own in a counter, and the updates counted include
 * any the message loop would still run. */
void BM_TenThousandPopupShowsThenOneUpdate(benchmark::State &state)
{
    scene &s = the_scene();
    object *owner = (object *)jbox_getobject(s.boxes[0]);
    auto *popper = (Popper *)popup_new();
    popup_show(popper, owner, "first"); /* the bubble's window is made once, before the figures */
    popper->handleUpdateNowIfNeeded();
    double shows_us = 0;
    long updates = 0, rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = popper->getUpdateCount();
        const double start = juce::Time::getMillisecondCounterHiRes();
        std::thread([&] {
            for (int i = 0; i < 10000; i++)
                popup_show(popper, owner, i % 2 ? "odd" : "even");
        }).join();
        shows_us += (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0;
        state.ResumeTiming();
        popper->handleUpdateNowIfNeeded(); /* what the pass's one message runs */
        state.PauseTiming();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1); /* nothing more is pending */
        updates += popper->getUpdateCount() - before;
        ++rounds;
        state.ResumeTiming();
    }
    popup_free(popper);
    state.counters["updates_per_10000_shows"] = (double)updates / (double)rounds;
    state.counters["10000_shows_us"] = shows_us / (double)rounds;
}
BENCHMARK(BM_TenThousandPopupShowsThenOneUpdate)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

/* The view and the patcher go before the toolkit does. */
int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        vekwidgets_shutdown();
        object_free(s.view);
        object_free(s.p);
    });
}
