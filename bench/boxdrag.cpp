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

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kColumns = 25, kRows = 40, kBoxes = kColumns * kRows, kDragged = 100;

std::string record(int i)
{
    const double x = 10 + (i % kColumns) * 45, y = 10 + (i / kColumns) * 28;
    char rect[64];
    std::snprintf(rect, sizeof rect, "@patching_rect %g %g", x, y);
    switch (i % 8) {
    case 0: case 1: case 2: case 3:
        return "@vekclass newobj @text \"+ " + std::to_string(i) + "\" " + rect + " 40 22";
    case 4:
        return "@vekclass message @text \"go " + std::to_string(i) + "\" " + rect + " 40 22";
    case 5:
        return std::string("@vekclass number ") + rect + " 40 22";
    case 6:
        return std::string("@vekclass toggle ") + rect + " 22 22";
    default:
        return std::string("@vekclass button ") + rect + " 22 22";
    }
}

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
        static juce::ScopedJuceInitialiser_GUI juce;
        vek_core_init(VEK_TARGET_EDITOR);
        vek_internals_init();
        scene sc;
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        for (int i = 0; i < kBoxes; i++)
            sc.boxes.push_back(newobject_sprintf(sc.p, "%s", record(i).c_str()));
        for (int i = 0; i + kColumns < kBoxes; i++)
            jpatcher_doconnectobj(sc.p, sc.boxes[i], 0, sc.boxes[i + kColumns], 0);
        for (int i = 0; i < kColumns; i++)
            jpatcher_doconnectobj(sc.p, sc.boxes[kBoxes - kColumns + i], 0, sc.boxes[i], 0);
        atom args[2];
        atom_setobj(args, sc.p);
        atom_setsym(args + 1, gensym(""));
        sc.view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        object_method(sc.view, gensym("patchercomponent"), &sc.canvas);
        sc.canvas->setSize(1160, 1140);
        sc.canvas->doUpdateBounds(true);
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

void set_zoom(scene &s, double zoom)
{
    object_attr_setfloat(s.view, gensym("zoomfactor"), zoom);
    s.canvas->doUpdateBounds(true);
}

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene &s = the_scene();
    object_free(s.view);
    object_free(s.p);
    return 0;
}
