// Box painting: 1,000 boxes of a patcher (object boxes, messages, numbers,
// toggles, buttons and comments) painted through their classes' "paint"
// into one image with the software renderer, at zoom 1 and 2: time per
// full paint of all boxes, and per paint of one box. The view is a
// stand-in holding the drawing context, as a view does while it paints.
#include "tests/support/startup.h"
#include "graphics/jgraphics.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The grid in record(), the surface size and the label in BM_PaintAllBoxes all assume this count.
// With 25 boxes to a row the last one, i = 999, sits at x 1090, y 1102 and ends at 1130 by 1122,
// inside the 1160 square.
constexpr int kBoxes = 1000;

// The object header comes first so that a pointer to the view is also a valid object pointer. g is
// borrowed: the benchmark that sets it also destroys the context.
struct view {
    object ob;
    t_jgraphics *g;
    char locked, presentation;
};

void *view_getjgraphics(view *v) { return v->g; }
void view_setjgraphics(view *v, t_jgraphics *g) { v->g = g; }

// boxes and rects run in parallel: rects[i] is the place of boxes[i].
struct scene {
    _jpatcher *p = nullptr;
    view *v = nullptr;
    std::vector<_jbox *> boxes;
    std::vector<_rect> rects;
};

view *make_view()
{
    static vekclass *c = [] {
        vekclass *k = class_new("benchpaintview", nullptr, nullptr, sizeof(view), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)view_getjgraphics, "getjgraphics", ATOM_CANT, 0);
        class_addmethod(k, (method)view_setjgraphics, "setjgraphics", ATOM_CANT, 0);
        // Both flags are published by name at their offsets, so code that holds only the object
        // pointer can read them.
        class_addattr(k, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, (long)offsetof(view, locked)));
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(view, presentation)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (view *)object_alloc(c);
}

// Box i as creation text. For i = 37 the column is 12 and the row 1, giving "@vekclass toggle
// @patching_rect 550 38 22 22".
std::string record(int i)
{
    const double x = 10 + (i % 25) * 45, y = 10 + (i / 25) * 28;
    char rect[64];
    std::snprintf(rect, sizeof rect, "@patching_rect %g %g", x, y);
    // Ten consecutive boxes hold four object boxes, two number boxes (one of each class) and one
    // each of message, toggle, button and comment.
    switch (i % 10) {
    case 0: case 1: case 2: case 3:
        return "@vekclass newobj @text \"pack " + std::to_string(i) + "\" " + rect + " 40 22";
    case 4:
        return "@vekclass message @text \"go " + std::to_string(i) + "\" " + rect + " 40 22";
    case 5: case 6:
        return std::string(i % 10 == 5 ? "@vekclass number " : "@vekclass flonum ") + rect + " 40 22";
    case 7:
        return std::string("@vekclass toggle ") + rect + " 22 22";
    case 8:
        return std::string("@vekclass button ") + rect + " 22 22";
    default:
        return "@vekclass comment @text \"note " + std::to_string(i) + "\" " + rect + " 40 20";
    }
}

scene &the_scene()
{
    static scene s = [] {
        // The start-up calls come before the patcher, the view and the boxes, which need the
        // classes and symbols in place.
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        jgraphics_init();
        scene sc;
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        sc.v = make_view();
        sc.v->locked = 1;
        for (int i = 0; i < kBoxes; i++) {
            // The record goes in as an argument to "%s", so its text is never read as a format
            // string.
            _jbox *b = newobject_sprintf(sc.p, "%s", record(i).c_str());
            _rect r = {0, 0, 0, 0};
            // Asked once here and kept, so the timed loops do not pay for finding each box's
            // place; the boxes stay put during the run.
            jbox_get_rect_for_view(b, sc.v, &r);
            sc.boxes.push_back(b);
            sc.rects.push_back(r);
        }
        return sc;
    }();
    return s;
}

// Moves the origin to the box's corner and clips to its size, then restores, or the offsets would
// add up and the clips shrink from box to box. The paint method receives the view, not g, so
// s.v->g must already hold this same context.
void paint_box(scene &s, t_jgraphics *g, size_t i)
{
    jgraphics_save(g);
    jgraphics_translate(g, s.rects[i].x, s.rects[i].y);
    jgraphics_clip(g, 0, 0, s.rects[i].width, s.rects[i].height);
    object_method(s.boxes[i], gensym("paint"), s.v);
    jgraphics_restore(g);
}

void BM_PaintAllBoxes(benchmark::State &state)
{
    scene &s = the_scene();
    const double zoom = (double)state.range(0);
    // 1160 units a side at zoom 1, and 2320 pixels a side at zoom 2.
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)(1160 * zoom), (long)(1160 * zoom));
    for (auto _ : state) {
        // A fresh context for each pass, so the figure includes making and destroying it. The
        // surface is kept, and each pass paints over the last.
        t_jgraphics *g = jgraphics_create(surface);
        jgraphics_scale(g, zoom, zoom);
        s.v->g = g;
        for (size_t i = 0; i < s.boxes.size(); i++)
            paint_box(s, g, i);
        // The view lives on in the static scene, so it must not keep a pointer to a context about
        // to be destroyed.
        s.v->g = nullptr;
        jgraphics_destroy(g);
    }
    jgraphics_surface_destroy(surface);
    state.SetLabel("one full paint of 1000 boxes");
}
BENCHMARK(BM_PaintAllBoxes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PaintOneBox(benchmark::State &state)
{
    scene &s = the_scene();
    const double zoom = (double)state.range(0);
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)(1160 * zoom), (long)(1160 * zoom));
    // One context serves the whole loop, unlike in BM_PaintAllBoxes, which leaves its creation out
    // of the time per box.
    t_jgraphics *g = jgraphics_create(surface);
    jgraphics_scale(g, zoom, zoom);
    s.v->g = g;
    size_t i = 0;
    for (auto _ : state) {
        paint_box(s, g, i);
        // Walks the boxes in order and wraps after the last, so the time is an average weighted by
        // the mix in record(), not the cost of one kind.
        i = (i + 1) % s.boxes.size();
    }
    s.v->g = nullptr;
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    state.SetLabel("one box, the kinds in turn");
}
BENCHMARK(BM_PaintOneBox)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
