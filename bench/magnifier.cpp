// The magnifier following the mouse over the 1,000-box grid shown in a
// window: one mouse position further along the grid, the lens moved and
// centred on it, and the lens painted whole (its circle and the patcher at
// twice the size). Aim: each move repainted within 16 ms. Needs a display
// (run under xvfb-run).
#include "ui/magnifier/magnifier.h"
#include "bench/viewscene.h"
#include "tests/support/ui/loop.h"

namespace {

using namespace vekbench;

_jpatcher *s_patcher;
PatcherComponent *s_canvas;

bool shown()
{
    if (s_canvas)
        return true;
    std::vector<_jbox *> boxes;
    s_patcher = grid_patcher(boxes);
    object_attr_setlong(s_patcher, gensym("locked"), 1);
    object_method(s_patcher, gensym("vis"));
    object *view = nullptr;
    vektest::run_until([&] { return (view = (object *)jpatcher_getfirstview(s_patcher)) != nullptr; });
    if (view)
        object_method(view, gensym("patchercomponent"), &s_canvas);
    if (!s_canvas || !vektest::run_until([] { return s_canvas->isShowing(); }))
        return false;
    magnifier_initclass();
    magnifier_toggle();
    return magnifier_component() != nullptr;
}

void BM_MagnifierFollowsTheMouse(benchmark::State &state)
{
    if (!shown()) {
        state.SkipWithError("no display, or the patcher did not show");
        return;
    }
    PatcherMagnifierComponent *m = magnifier_component();
    juce::Image image(juce::Image::ARGB, m->getWidth(), m->getHeight(), true);
    const int width = s_canvas->getContent().getWidth(), height = s_canvas->getContent().getHeight();
    int step = 0;
    for (auto _ : state) {
        const juce::Point<int> local(20 + (step * 7) % std::max(1, width - 40), 20 + (step * 3) % std::max(1, height - 40));
        m->updateWithScreenPosition(s_canvas->getContent().localPointToGlobal(local));
        juce::Graphics g(image);
        m->paintEntireComponent(g, false);
        ++step;
    }
    state.counters["lens_px"] = m->getWidth();
    state.counters["following"] = m->getSourceCanvas() == s_canvas && m->getMagnifyingView();
}
BENCHMARK(BM_MagnifierFollowsTheMouse)->Unit(benchmark::kMillisecond);

void free_scenes()
{
    magnifier_shutdown();
    if (s_patcher)
        object_free(s_patcher);
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
