// Snapping and hit testing in a patcher of 5,000 boxes (50 columns by 100
// rows, each box feeding the one below): one step of a box dragged across
// the patcher with snapping to boxes, cords and the grid on (the move of
// the step and its snapping), and a hit test at a point over 5,000 boxes
// stacked on one rectangle. Figures are microseconds per step.
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/jpatcher.h"
#include "patcher/vekpatcher.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/SizingPatcherComponentListener.h"
#include "ui/patcherview/boxhittest.h"

#include "bench/viewscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vekbench;
constexpr int kColumns = 50, kRows = 100, kBoxes = kColumns * kRows;

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<_jbox *> boxes;
};

object *make_view(_jpatcher *p, PatcherComponent **canvas)
{
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    object_method(view, gensym("patchercomponent"), canvas);
    (*canvas)->setSize(1280, 800);
    (*canvas)->doUpdateBounds(true);
    return view;
}

/* stacked: every box on the same rectangle, no cords. */
scene make_scene(bool stacked)
{
    grid_start();
    scene s;
    s.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    for (int i = 0; i < kBoxes; i++) {
        const double x = stacked ? 100 : 10 + (i % kColumns) * 45, y = stacked ? 100 : 10 + (i / kColumns) * 28;
        s.boxes.push_back((_jbox *)newobject_sprintf(s.p, "@vekclass newobj @text \"+ %d\" @patching_rect %g %g 40 22",
                                                     i, x, y));
    }
    if (!stacked)
        for (int i = 0; i + kColumns < kBoxes; i++)
            jpatcher_doconnectobj(s.p, s.boxes[i], 0, s.boxes[i + kColumns], 0);
    s.view = make_view(s.p, &s.canvas);
    return s;
}

scene &spread() { static scene s = make_scene(false); return s; }
scene &stacked() { static scene s = make_scene(true); return s; }

SizingPatcherComponentListener *sizing(PatcherComponent *pc)
{
    for (const auto &l : pc->getComponentListeners())
        if (auto *s = dynamic_cast<SizingPatcherComponentListener *>(l.get()))
            return s;
    return nullptr;
}

/* snap 0: the step's move alone, for reference. A box of the middle of the grid dragged to and fro across 400 units in
 * steps of 7 by 3, near its neighbours' edges and its cords' ends. */
void BM_SnappingDragStep(benchmark::State &state)
{
    scene &s = spread();
    object_attr_setchar(s.view, gensym("snaptoobjects"), 1);
    object_attr_setchar(s.view, gensym("gridsnap"), 1);
    _jbox *dragged = s.boxes[5 * kColumns + 5];
    BoxComponent *c = s.canvas->getBoxComponent((object *)dragged);
    s.canvas->setSelectedBoxes({c});
    SizingPatcherComponentListener *l = sizing(s.canvas);
    atom a;
    atom_setobj(&a, dragged);
    s.canvas->beginMoveSelectedBoxes(true);
    double dx = 0, dy = 0, step = 7;
    for (auto _ : state) {
        dx += step, dy += step * 3 / 7;
        if (dx > 400 || dx < 0)
            step = -step;
        s.canvas->moveBoxes(dx, dy);
        if (state.range(0))
            l->snapBoxes(s.canvas, 1, &a, (object *)dragged, SNAP_MOVE | SNAP_EDGE_LEFT | SNAP_EDGE_TOP);
    }
    s.canvas->endMoveBoxes(true);
    state.SetLabel(std::to_string(kBoxes) + " boxes, " + std::to_string(kBoxes - kColumns) + " cords" +
                   (state.range(0) ? ", snapped" : ", the move alone"));
}
BENCHMARK(BM_SnappingDragStep)->Arg(0)->Arg(1)->ArgName("snap")->Unit(benchmark::kMicrosecond);

/* A mouse move over the stack: the front-most box answers. */
void BM_HitTestStackedBoxes(benchmark::State &state)
{
    scene &s = stacked();
    object_attr_setchar(s.view, gensym("locked"), state.range(0));
    for (auto _ : state) {
        long result = 0;
        _jbox *found = nullptr;
        jpatcher_hittest(s.p, s.view, &result, &found, nullptr, 120, 111);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(kBoxes) + " stacked boxes, " + (state.range(0) ? "locked" : "unlocked"));
}
BENCHMARK(BM_HitTestStackedBoxes)->Arg(0)->Arg(1)->ArgName("locked")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        for (scene *s : {&spread(), &stacked()}) {
            object_free(s->view);
            object_free(s->p);
        }
    });
}
