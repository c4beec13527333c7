// Dragging a selection: 100 boxes (a block of 4 rows of 25) of a patcher of
// 1,000 boxes and 1,000 cords moved by one drag step through the
// controller (the boxes and the cords' midpoints move, the view's box and
// cord components follow), then the view repainted into an image with the
// software renderer at zoom 1 and 2: the area the drag changed (the span
// of the selection before and after, as a window repaints it) and, for
// reference, the whole canvas. Figures are milliseconds per drag step.
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/vekpatcher.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

#include "bench/viewscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vekbench;
constexpr int kColumns = kGridColumns, kDragged = 100;

struct scene {
    _jpatcher *p = nullptr;
    _jpatchercontroller *controller = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<_jbox *> boxes;
    std::vector<atom> dragged;
};

scene &the_scene()
{
    static scene s = [] {
        scene sc;
        sc.p = grid_patcher(sc.boxes);
        sc.view = grid_view(sc.p, &sc.canvas);
        sc.controller = (_jpatchercontroller *)jpatcher_get_controller(sc.p);
        /* rows 18 to 21: cords run into the block from above and out below */
        for (int i = 18 * kColumns; i < 18 * kColumns + kDragged; i++) {
            atom a;
            atom_setobj(&a, sc.boxes[i]);
            sc.dragged.push_back(a);
        }
        sc.canvas->setSelectedBoxes((long)sc.dragged.size(), sc.dragged.data());
        return sc;
    }();
    return s;
}

void set_zoom(scene &s, double zoom) { grid_zoom(s.view, s.canvas, zoom); }

juce::Rectangle<int> selection_area(scene &s)
{
    juce::Rectangle<int> area;
    for (const atom &a : s.dragged)
        if (BoxComponent *c = s.canvas->getBoxComponent((object *)atom_getobj(&a)))
            area = area.isEmpty() ? c->getBoundsInParent() : area.getUnion(c->getBoundsInParent());
    return area;
}

enum class paint { none, changed, whole };

/* One step: move by (dx, dy) back and forth, then paint what changed (or everything, or nothing). */
void drag(benchmark::State &state, paint what)
{
    scene &s = the_scene();
    set_zoom(s, (double)state.range(0));
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    double dx = 6, dy = 4;
    jpatchercontroller_begintransaction(s.controller, "Move");
    for (auto _ : state) {
        const juce::Rectangle<int> before = selection_area(s);
        jpatchercontroller_moveboxes(s.controller, (long)s.dragged.size(), s.dragged.data(), gensym("patching_rect"),
                                     dx, dy);
        dx = -dx, dy = -dy;
        if (what == paint::none)
            continue;
        juce::Graphics g(image);
        if (what == paint::changed)
            g.reduceClipRegion(before.getUnion(selection_area(s)));
        content.paintEntireComponent(g, false);
    }
    jpatchercontroller_canceltransaction(s.controller, 0);
    state.SetLabel(std::to_string(kDragged) + " of 1000 boxes, 1000 cords, " + std::to_string(content.getWidth()) +
                   " x " + std::to_string(content.getHeight()) + " pixels");
    set_zoom(s, 1.0);
}

void BM_DragStepMoveOnly(benchmark::State &state) { drag(state, paint::none); }
BENCHMARK(BM_DragStepMoveOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DragStepRepaintChangedArea(benchmark::State &state) { drag(state, paint::changed); }
BENCHMARK(BM_DragStepRepaintChangedArea)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DragStepRepaintWholeCanvas(benchmark::State &state) { drag(state, paint::whole); }
BENCHMARK(BM_DragStepRepaintWholeCanvas)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

/* The view and the patcher go before the toolkit does. */
int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        object_free(s.view);
        object_free(s.p);
    });
}
