// Scaling a selection: 500 boxes (the first 20 rows of the 1,000-box grid,
// with their 475 inner cords) under the scaling tool, its right handle
// dragged one step (alternately to 1.5 and 2 times the width; the boxes'
// places, and with sizes scaled their widths and fonts, follow), then the
// view repainted into an image with the software renderer: the area the
// step changed (the tool's frame before and after, as a window repaints
// it) and, for reference, the whole canvas, both within the 1160 x 1140
// view the window shows. Figures are milliseconds per drag step; the aim
// is under 16 ms (one frame at 60 Hz). The cords keep the straight shape
// the application's start-up gives them at once: outside start-up the
// preference's first setting would leave them in an animated switch the
// benchmark never runs to its end.
#include "patcher/controller/jpatchercontroller.h"
#include "kernel/eventcontext.h"
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patchlines/jpatchline_paint.h"

#include "bench/viewscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vekbench;
constexpr int kScaled = 500;

grid_scene &the_scene()
{
    static grid_scene s = [] {
        grid_scene sc = make_grid_scene();
        eventcontext *startup = eventcontext_begin(EVENTCONTEXT_STARTUP, 0, 0, nullptr);
        jpatchline_set_curved(jpatchline_get_curved(), 0);
        eventcontext_end(startup);
        object_attr_setchar(sc.view, gensym("locked"), 0);
        std::vector<atom> chosen(kScaled);
        for (int i = 0; i < kScaled; i++)
            atom_setobj(&chosen[(size_t)i], sc.boxes[(size_t)i]);
        sc.canvas->setSelectedBoxes((long)chosen.size(), chosen.data());
        return sc;
    }();
    return s;
}

juce::MouseEvent event(juce::Component *c, juce::Point<float> at, juce::Point<float> down, int mods, juce::Time t)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(mods), 0, 0, 0,
                            0, 0, c, c, t, down, t, 1, at != down);
}

enum class paint { none, changed, whole };

void scale(benchmark::State &state, paint what, bool sizes)
{
    grid_scene &s = the_scene();
    s.canvas->handleScaleMenu(BoxScalingComponent::ScaleSelection);
    BoxScalingComponent *tool = s.canvas->getScalingTool();
    if (!tool) {
        state.SkipWithError("no scaling tool");
        return;
    }
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    const _rect frame = tool->getFrame();
    const juce::Point<float> handle((float)(BoxScalingComponent::kMargin + frame.width),
                                    (float)(BoxScalingComponent::kMargin + frame.height / 2));
    const int mods = juce::ModifierKeys::leftButtonModifier | (sizes ? 0 : juce::ModifierKeys::commandModifier);
    const juce::Time t = juce::Time::getCurrentTime();
    tool->mouseDown(event(tool, handle, handle, mods, t));
    bool wide = false;
    for (auto _ : state) {
        const juce::Rectangle<int> before = tool->getBoundsInParent();
        wide = !wide;
        const float dx = (float)frame.width * (wide ? 1.0f : 0.5f);
        tool->mouseDrag(event(tool, handle + juce::Point<float>(dx, 0), handle, mods, t));
        if (what == paint::none)
            continue;
        juce::Graphics g(image);
        g.reduceClipRegion(s.canvas->getViewport().getViewArea());
        if (what == paint::changed)
            g.reduceClipRegion(before.getUnion(tool->getBoundsInParent()));
        content.paintEntireComponent(g, false);
    }
    tool->mouseUp(event(tool, handle, handle, 0, t));
    jpatchercontroller_undo((_jpatchercontroller *)jpatcher_get_controller(s.p));
    s.canvas->handleScaleMenu(BoxScalingComponent::ScaleSelection);
    const juce::Rectangle<int> shown = s.canvas->getViewport().getViewArea();
    state.SetLabel(std::to_string(kScaled) + " of 1000 boxes scaled, " + (sizes ? "sizes" : "spacing") + ", view " +
                   std::to_string(shown.getWidth()) + " x " + std::to_string(shown.getHeight()) + " pixels");
}

void BM_ScaleStepOnly(benchmark::State &state) { scale(state, paint::none, state.range(0) != 0); }
BENCHMARK(BM_ScaleStepOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScaleStepRepaintChangedArea(benchmark::State &state) { scale(state, paint::changed, state.range(0) != 0); }
BENCHMARK(BM_ScaleStepRepaintChangedArea)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScaleStepRepaintWholeCanvas(benchmark::State &state) { scale(state, paint::whole, state.range(0) != 0); }
BENCHMARK(BM_ScaleStepRepaintWholeCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

/* The view and the patcher go before the toolkit does. */
int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        grid_scene &s = the_scene();
        object_free(s.view);
        object_free(s.p);
    });
}
