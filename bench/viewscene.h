// The patcher the view benchmarks draw: a grid of 25 columns by 40 rows of
// mixed boxes (object boxes, messages, numbers, toggles, buttons), each box
// feeding the one below it and the last row feeding the first (1,000
// cords), opened in a view without a window whose canvas covers the grid;
// and the main function of those programs, inside which the toolkit lives.
#ifndef VEK_BENCH_VIEWSCENE_H
#define VEK_BENCH_VIEWSCENE_H

#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "ui/patcherview/PatcherComponent.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vekbench {

constexpr int kGridColumns = 25, kGridRows = 40, kGridBoxes = kGridColumns * kGridRows;

/* The record of the i-th box of the grid. */
inline std::string grid_record(int i)
{
    const double x = 10 + (i % kGridColumns) * 45, y = 10 + (i / kGridColumns) * 28;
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

/* main of a view benchmark: runs the benchmarks with the toolkit started,
 * then free_scenes, which frees the views and patchers they made, while the
 * toolkit still runs. Nothing of the toolkit outlives main: a static one
 * would be shut down after statics it uses were destroyed. */
inline int view_main(int argc, char **argv, void (*free_scenes)())
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    free_scenes();
    return 0;
}

/* The kernel and the built-in objects, once (the toolkit is view_main's). */
inline void grid_start()
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        return true;
    }();
    (void)started;
}

/* A new patcher holding the grid and its cords; boxes in grid order. */
inline _jpatcher *grid_patcher(std::vector<_jbox *> &boxes)
{
    grid_start();
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    for (int i = 0; i < kGridBoxes; i++)
        boxes.push_back((_jbox *)newobject_sprintf(p, "%s", grid_record(i).c_str()));
    for (int i = 0; i + kGridColumns < kGridBoxes; i++)
        jpatcher_doconnectobj(p, boxes[i], 0, boxes[i + kGridColumns], 0);
    for (int i = 0; i < kGridColumns; i++)
        jpatcher_doconnectobj(p, boxes[kGridBoxes - kGridColumns + i], 0, boxes[i], 0);
    return p;
}

/* A window-less view of the patcher, its canvas sized to the grid. */
inline object *grid_view(_jpatcher *p, PatcherComponent **canvas)
{
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    object_method(view, gensym("patchercomponent"), canvas);
    (*canvas)->setSize(1160, 1140);
    (*canvas)->doUpdateBounds(true);
    return view;
}

/* The grid patcher and its window-less view. */
struct grid_scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<_jbox *> boxes;
};

inline grid_scene make_grid_scene()
{
    grid_scene sc;
    sc.p = grid_patcher(sc.boxes);
    sc.view = grid_view(sc.p, &sc.canvas);
    return sc;
}

inline void grid_zoom(object *view, PatcherComponent *canvas, double zoom)
{
    object_attr_setfloat(view, gensym("zoomfactor"), zoom);
    canvas->doUpdateBounds(true);
}

} // namespace vekbench

#endif
