// The canvas background: an empty unlocked patcher in a window-less view
// of 1280 x 800, its content's background (an opaque editing colour, the device area and
// the 15 x 15 grid from its cached tile) painted into an image at zoom 1,
// 2 and 4 (us per paint), with lines and with dots; and the same with the
// tile rebuilt on every paint (a new editing colour each time), the cost
// the cache saves.
#include "kernel/vek.h"
#include "bench/viewscene.h"
#include "ui/patcherview/PatcherComponent.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vekbench;

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};
scene *s_scene;

scene &the_scene()
{
    if (!s_scene) {
        grid_start();
        s_scene = new scene;
        s_scene->p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        atom args[2];
        atom_setobj(args, s_scene->p);
        atom_setsym(args + 1, gensym(""));
        s_scene->view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        object_method(s_scene->view, gensym("patchercomponent"), &s_scene->canvas);
        s_scene->canvas->setSize(1280, 800);
        s_scene->canvas->doUpdateBounds(true);
    }
    return *s_scene;
}

void paint_background(benchmark::State &state, bool rebuild)
{
    scene &sc = the_scene();
    grid_zoom(sc.view, sc.canvas, (double)state.range(0));
    object_attr_setchar(sc.view, gensym("grid"), state.range(1) != 0);
    PatcherContentComponent &content = sc.canvas->getContent();
    juce::Image image(juce::Image::ARGB, 1280, 800, false);
    double grey = 0.9;
    const double opaque[4] = {grey, grey, grey, 1};
    object_attr_setdouble_array(sc.p, gensym("editing_bgcolor"), 4, opaque);
    for (auto _ : state) {
        if (rebuild) {
            const double c[4] = {grey, grey, grey, 1};
            object_attr_setdouble_array(sc.p, gensym("editing_bgcolor"), 4, c);
            grey = grey > 0.8 ? 0.75 : 0.9;
        }
        juce::Graphics g(image);
        content.paint(g);
    }
    benchmark::DoNotOptimize(image.getPixelAt(0, 0));
}

void BM_CanvasBackground(benchmark::State &state) { paint_background(state, false); }
void BM_CanvasBackgroundNewTile(benchmark::State &state) { paint_background(state, true); }

BENCHMARK(BM_CanvasBackground)->ArgsProduct({{1, 2, 4}, {1, 0}})->ArgNames({"zoom", "lines"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasBackgroundNewTile)->Args({1, 1})->ArgNames({"zoom", "lines"})->Unit(benchmark::kMicrosecond);

void free_scenes()
{
    if (!s_scene)
        return;
    object_free(s_scene->view);
    object_free(s_scene->p);
    delete s_scene;
    s_scene = nullptr;
}

} // namespace

int main(int argc, char **argv) { return vekbench::view_main(argc, argv, free_scenes); }
