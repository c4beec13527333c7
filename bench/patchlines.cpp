// Cord drawing: one frame of 5,000 curved cords between 1,000 boxes painted
// into a 1280 x 800 image through a stand-in view (paths cached, as in a
// plain repaint, and rebuilt, as during the curved-cords animation); and
// the cord hit test a mouse move makes over 2,000 cords among 1,000 boxes
// (each cord's bounds against a 4 x 4 square, "hittest" where they meet).
#include "tests/support/startup.h"
#include "graphics/viewcontext.h"
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"
#include "bench/uibox.h"
#include "ui/patchlines/jpatchline_paint.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr long kBoxes = 1000, kWidth = 1280, kHeight = 800;

vekclass *s_view;

struct bench_view {
    object ob;
    t_jgraphics *g;
};

t_jgraphics *view_get(bench_view *v) { return v->g; }
t_ptr_int view_set(bench_view *v, t_jgraphics *g) { return (v->g = g), 0; }

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    vekbench::uibox_register("cordbenchbox");
    s_view = class_new("cordbenchview", (method)object_alloc, nullptr, sizeof(bench_view), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_view, (method)view_get, "getjgraphics", ATOM_CANT, 0);
    class_addmethod(s_view, (method)view_set, "setjgraphics", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_view);
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_STARTUP, 0, 0, nullptr);
    jpatchline_set_curved(1, 0);
    eventcontext_end(ec);
}

// A patcher of 1,000 boxes (40 columns of 25 rows) and `cords` cords, each
// from a box to one a few rows and columns away.
struct Patch {
    explicit Patch(long cords)
    {
        setup();
        p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        for (long i = 0; i < kBoxes; i++)
            boxes.push_back(make_box(4.0 + (i % 40) * 31.9, 6.0 + (i / 40) * 31.5));
        _jrgba colour = {0.3, 0.3, 0.3, 1};
        for (long i = 0; (long)lines.size() < cords; i++) {
            long src = i % kBoxes, k = i / kBoxes, dst = (src + 1 + 41 * (k + 1)) % kBoxes;
            if (_jpatchline *l = jpatcher_doconnectobj(p, boxes[src], 0, boxes[dst], 0)) {
                jpatchline_set_color(l, &colour);
                lines.push_back(l);
            }
        }
    }
    ~Patch() { object_free(p); }
    _jbox *make_box(double x, double y)
    {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("vekclass"), gensym("cordbenchbox"));
        atom r[4];
        atom_setfloat(r, x), atom_setfloat(r + 1, y), atom_setfloat(r + 2, 28), atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        atom a, res;
        atom_setobj(&a, d);
        atom_setobj(&res, nullptr);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
        object_free(d);
        return (_jbox *)atom_getobj(&res);
    }
    _jpatcher *p;
    std::vector<_jbox *> boxes;
    std::vector<_jpatchline *> lines;
};

void paint_frame(benchmark::State &state, bool rebuild)
{
    Patch patch(5000);
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    object *view = (object *)object_alloc(s_view);
    for (auto _ : state) {
        t_jgraphics *g = jgraphics_create(surface);
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_rectangle_fill_fast(g, 0, 0, kWidth, kHeight);
        patcherview_set_jgraphics(view, g);
        for (_jpatchline *l : patch.lines) {
            if (rebuild)
                object_method(l, gensym("freepath"));
            jpatchline_paint(l, view, 0, 0);
        }
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
    }
    state.counters["cords"] = (double)patch.lines.size();
    object_free(view);
    jgraphics_surface_destroy(surface);
}

void BM_PaintCurvedCords(benchmark::State &state) { paint_frame(state, false); }
BENCHMARK(BM_PaintCurvedCords)->Unit(benchmark::kMillisecond);

void BM_PaintCurvedCordsRebuilt(benchmark::State &state) { paint_frame(state, true); }
BENCHMARK(BM_PaintCurvedCordsRebuilt)->Unit(benchmark::kMillisecond);

// One mouse move: every cord's bounds against the 4 x 4 square round the
// mouse, and the cord's own test where they overlap; the mouse walks a
// grid over the patcher.
void BM_HitTestMouseMove(benchmark::State &state)
{
    Patch patch(2000);
    for (_jpatchline *l : patch.lines)
        jpatchline_getpath(l);
    long step = 0, hits = 0;
    for (auto _ : state) {
        double mx = 3 + (step * 37) % (kWidth - 6), my = 3 + (step * 53) % (kHeight - 6);
        step++;
        _rect sq = {mx - 2, my - 2, 4, 4};
        for (_jpatchline *l : patch.lines) {
            _rect b;
            jpatchline_getbounds(l, &b);
            if (!jgraphics_rectintersectsrect(&b, &sq))
                continue;
            long segment = -1;
            if (jpatchline_hittest(l, sq, &segment) == VEK_ERR_NONE && segment != -1) {
                hits++;
                break;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["cords"] = (double)patch.lines.size();
}
BENCHMARK(BM_HitTestMouseMove)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
