// The patcher view: a patcher of 1,000 boxes (object boxes, messages,
// numbers, toggles and buttons) and 1,000 cords opened in a view without a
// window, its whole canvas painted into an image with the software
// renderer at zoom 1 and 2 (ms per full paint; and the first full paint,
// with no box's picture kept), one box's area repainted
// (the paint a box's redraw costs), and the memory the view adds per box
// (its box and cord components and everything they own), read from the
// allocator before and after the view is made. A scroll step: the canvas
// shown through a 1000 x 700 viewport painted after the view moved 20
// pixels (Arg 1), against painting the same view again whole (Arg 0); it
// opens a window, so it needs a display. Hit testing: the mouse
// moved over the canvas of 1,000 boxes and 2,000 cords, each move sent to
// the component under the point as the toolkit would (us per move).
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/jpatchline.h"
#include "bench/heapuse.h"
#include "bench/viewscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vekbench;
constexpr int kColumns = kGridColumns, kBoxes = kGridBoxes;

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<_jbox *> boxes;
    double bytes_per_box = 0;
};

/* A view of 1,000 boxes; each box feeds the one below it and the first row
 * feeds along; with diagonals each box also feeds the one below right and
 * the first 26 the one two rows down. */
scene make_scene(bool diagonals)
{
    scene sc;
    sc.p = grid_patcher(sc.boxes);
    for (int i = 0; diagonals && i + kColumns + 1 < kBoxes; i++)
        jpatcher_doconnectobj(sc.p, sc.boxes[i], 0, sc.boxes[i + kColumns + 1], 0);
    for (int i = 0; diagonals && i < 26; i++) /* to 2,000 cords */
        jpatcher_doconnectobj(sc.p, sc.boxes[i], 0, sc.boxes[i + 2 * kColumns], 0);
    const size_t before = vekbench::heap_in_use();
    sc.view = grid_view(sc.p, &sc.canvas);
    sc.bytes_per_box = (double)(vekbench::heap_in_use() - before) / kBoxes;
    return sc;
}

scene *s_scene, *s_hitscene;

scene &the_scene()
{
    if (!s_scene)
        s_scene = new scene(make_scene(false));
    return *s_scene;
}

void free_scenes()
{
    for (scene *s : {s_scene, s_hitscene})
        if (s) {
            object_free(s->view);
            object_free(s->p);
            delete s;
        }
    s_scene = s_hitscene = nullptr;
}

void set_zoom(scene &s, double zoom) { grid_zoom(s.view, s.canvas, zoom); }

void BM_PaintWholeCanvas(benchmark::State &state)
{
    scene &s = the_scene();
    set_zoom(s, (double)state.range(0));
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        content.paintEntireComponent(g, false);
    }
    state.counters["bytes_per_box"] = s.bytes_per_box;
    state.SetLabel(std::to_string(content.getWidth()) + " x " + std::to_string(content.getHeight()) +
                   " pixels, 1000 boxes, 1000 cords");
    set_zoom(s, 1.0);
}
BENCHMARK(BM_PaintWholeCanvas)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/* The same paint with no box's picture kept, as a view just opened paints
 * first: each box's pictures are given back (outside the timing) first. */
void BM_FirstPaintWholeCanvas(benchmark::State &state)
{
    scene &s = the_scene();
    set_zoom(s, (double)state.range(0));
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state) {
        state.PauseTiming();
        for (_jbox *b : s.boxes)
            if (auto *cache = s.canvas->getBoxComponent((object *)b)->getCachedComponentImage())
                cache->releaseResources();
        state.ResumeTiming();
        juce::Graphics g(image);
        content.paintEntireComponent(g, false);
    }
    state.SetLabel("no pictures cached");
    set_zoom(s, 1.0);
}
BENCHMARK(BM_FirstPaintWholeCanvas)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/* The first entry into edit mode of a view that opened locked: the whole
 * canvas painted locked (outside the timing, every picture given back
 * first), then unlocked and painted again. */
void BM_FirstUnlockWholeCanvas(benchmark::State &state)
{
    scene &s = the_scene();
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state) {
        state.PauseTiming();
        object_attr_setchar(s.view, gensym("locked"), 1);
        for (_jbox *b : s.boxes)
            if (auto *cache = s.canvas->getBoxComponent((object *)b)->getCachedComponentImage())
                cache->releaseResources();
        {
            juce::Graphics g(image);
            content.paintEntireComponent(g, false);
        }
        state.ResumeTiming();
        object_attr_setchar(s.view, gensym("locked"), 0);
        juce::Graphics g(image);
        content.paintEntireComponent(g, false);
    }
    state.SetLabel("locked pictures cached, none unlocked");
}
BENCHMARK(BM_FirstUnlockWholeCanvas)->Unit(benchmark::kMillisecond);

void BM_RepaintOneBox(benchmark::State &state)
{
    scene &s = the_scene();
    set_zoom(s, (double)state.range(0));
    juce::Component &content = s.canvas->getContent();
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    size_t i = 0;
    for (auto _ : state) {
        BoxComponent *c = s.canvas->getBoxComponent((object *)s.boxes[i]);
        juce::Graphics g(image);
        g.reduceClipRegion(c->getBoundsInParent());
        content.paintEntireComponent(g, false);
        i = (i + 97) % s.boxes.size();
    }
    state.SetLabel("the area of one box, the kinds in turn");
    set_zoom(s, 1.0);
}
BENCHMARK(BM_RepaintOneBox)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State &state)
{
    scene &s = the_scene();
    const bool scroll = state.range(0) != 0;
    juce::Component &content = s.canvas->getContent();
    PatcherViewport &vp = s.canvas->getViewport();
    /* a shown canvas, as in a window: one not showing drops its pictures when moved */
    s.canvas->setSize(1000, 700);
    s.canvas->addToDesktop(0);
    s.canvas->setVisible(true);
    /* ARGB, as a window's buffer is where the X server shares memory */
    juce::Image image(juce::Image::ARGB, vp.getWidth(), vp.getHeight(), true, juce::SoftwareImageType());
    const int range = content.getHeight() - vp.getMaximumVisibleHeight();
    int y = 0, step = 20;
    for (auto _ : state) {
        if (scroll) {
            if (y + step < 0 || y + step > range)
                step = -step;
            y += step;
            vp.setViewPosition(0, y);
        } else {
            content.repaint();
        }
        juce::Graphics g(image);
        vp.paintEntireComponent(g, false);
    }
    state.SetLabel(scroll ? "moved 20 pixels" : "painted whole");
    s.canvas->removeFromDesktop();
    s.canvas->setSize(1160, 1140);
    vp.setViewPosition(0, 0);
}
BENCHMARK(BM_ScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/* Points on a fine lattice over the canvas: on bodies, ports, cords and
 * empty canvas in turn. */
void BM_MouseMoveHitTest(benchmark::State &state)
{
    if (!s_hitscene)
        s_hitscene = new scene(make_scene(true));
    scene &s = *s_hitscene;
    long cords = 0;
    for (void *l = jpatcher_get_firstline(s.p); l; l = jpatchline_get_nextline((_jpatchline *)l))
        cords++;
    juce::Component &content = s.canvas->getContent();
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    int i = 0;
    for (auto _ : state) {
        const juce::Point<int> p(10 + (i * 7) % 1120, 10 + (i * 13) % 1110);
        juce::Component *c = content.getComponentAt(p);
        if (!c)
            c = &content;
        const juce::Point<float> local = c->getLocalPoint(&content, p.toFloat());
        c->mouseMove(juce::MouseEvent(source, local, {}, 0, 0, 0, 0, 0, c, c, now, local, now, 0, false));
        i++;
    }
    state.SetLabel(std::to_string(kBoxes) + " boxes, " + std::to_string(cords) + " cords");
}
BENCHMARK(BM_MouseMoveHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return vekbench::view_main(argc, argv, free_scenes); }
