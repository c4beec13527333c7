// Drops onto a patcher of 1,000 boxes and 1,000 cords with a window-less
// view: classifying a patcher file's drag again, as a "dragmove" that
// unlocks the view makes the drop target do (ms per classification, aim
// under 1 ms), and dropping 100 patcher files as abstractions, one undo step
// (ms per drop; the step is undone between drops, outside the timing).
#include "kernel/vek.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "ui/drag/jdrag.h"

#include "bench/viewscene.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace {

using namespace vekbench;

struct scene {
    grid_scene grid;
    juce::File dir;
    std::vector<std::string> files;
};

scene &the_scene()
{
    static scene s = [] {
        scene sc;
        sc.grid = make_grid_scene();
        object_attr_setchar(sc.grid.view, gensym("locked"), 0); /* drops are edits */
        sc.dir = juce::File::createTempFile("bench-patcherdrop");
        sc.dir.createDirectory();
        for (int i = 0; i < 100; i++) {
            juce::File f = sc.dir.getChildFile("part " + juce::String(i) + ".vekpat");
            f.replaceWithText("{\"patcher\": {\"boxes\": [], \"lines\": []}}");
            sc.files.push_back(f.getFullPathName().toStdString());
        }
        return sc;
    }();
    return s;
}

t_jdrag *drag_of(const std::vector<std::string> &files, size_t count)
{
    std::vector<const char *> paths;
    for (size_t i = 0; i < count; i++)
        paths.push_back(files[i].c_str());
    jdrag_new();
    return jdrag_files((long)paths.size(), paths.data());
}

void BM_ClassifyOnDragMove(benchmark::State &state)
{
    scene &s = the_scene();
    t_jdrag *d = drag_of(s.files, 1);
    long rebuild = 0;
    for (auto _ : state) {
        object_method(s.grid.p, gensym("dragmove"), d, s.grid.view, nullptr, (void *)10, (void *)10, &rebuild);
        jdrag_clearactions(d);
        benchmark::DoNotOptimize(object_method(s.grid.p, gensym("acceptsdrag"), d, s.grid.view));
    }
    if (jdrag_actioncount(d) == 0)
        state.SkipWithError("the drag was refused");
}
BENCHMARK(BM_ClassifyOnDragMove)->Unit(benchmark::kMillisecond);

void BM_Drop100Abstractions(benchmark::State &state)
{
    scene &s = the_scene();
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(s.grid.p);
    t_jdrag *d = drag_of(s.files, s.files.size());
    for (auto _ : state) {
        jdrag_clearactions(d);
        object_method(s.grid.p, gensym("acceptsdrag"), d, s.grid.view);
        object_method(s.grid.p, gensym("dragdrop"), d, s.grid.view, nullptr, (void *)20, (void *)20);
        state.PauseTiming();
        if (jpatcher_get_count(s.grid.p) != kGridBoxes + 100)
            state.SkipWithError("the drop made no 100 boxes");
        jpatchercontroller_undo(c);
        if (jpatcher_get_count(s.grid.p) != kGridBoxes)
            state.SkipWithError("one undo did not take the 100 boxes");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Drop100Abstractions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        object_free(s.grid.view);
        object_free(s.grid.p);
        s.dir.deleteRecursively();
    });
}
