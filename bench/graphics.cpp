// Drawing-layer benchmarks: a patcher-sized frame of 1,000 rounded boxes
// with 1-pixel borders, 1,000 three-segment cords (long and short), the resampler against
// its separable multiply-add estimate, and surface creation and release.
#include "graphics/bitwrap.h"
#include "graphics/jgraphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const int kWidth = 1280, kHeight = 800, kCount = 1000;

struct Frame {
    Frame() : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight)), g(jgraphics_create(surface)) {}
    ~Frame()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    void clear()
    {
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_rectangle_fill_fast(g, 0, 0, kWidth, kHeight);
    }
    t_jsurface *surface;
    t_jgraphics *g;
};

// Box i of a patcher-like layout: 40 columns of 25 rows, boxes 28 x 20.
_rect box(int i) { return {4.0 + (i % 40) * 31.9, 6.0 + (i / 40) * 31.5, 28, 20}; }

void BM_RoundedBoxes(benchmark::State &state)
{
    Frame f;
    for (auto _ : state) {
        f.clear();
        jgraphics_set_line_width(f.g, 1);
        for (int i = 0; i < kCount; i++) {
            _rect r = box(i);
            jgraphics_rectangle_rounded(f.g, r.x, r.y, r.width, r.height, 8, 8);
            jgraphics_set_source_rgba(f.g, 0.9, 0.9, 0.9, 1);
            jgraphics_fill_preserve(f.g);
            jgraphics_set_source_rgba(f.g, 0.3, 0.3, 0.3, 1);
            jgraphics_stroke(f.g);
        }
    }
    state.counters["boxes"] = kCount;
}
BENCHMARK(BM_RoundedBoxes)->Unit(benchmark::kMillisecond);

// Cords from each box's outlet to an inlet: across the frame (range 0), or
// to the box one row down and one column over, as most patch cords run (1).
void BM_Cords(benchmark::State &state)
{
    const bool near = state.range(0) == 1;
    Frame f;
    for (auto _ : state) {
        f.clear();
        jgraphics_set_source_rgba(f.g, 0.2, 0.2, 0.2, 1);
        jgraphics_set_line_width(f.g, 1);
        for (int i = 0; i < kCount; i++) {
            _rect a = box(i), b = box(near ? (i + 41) % kCount : (i * 37 + 11) % kCount);
            double x0 = a.x + 4, y0 = a.y + a.height, x3 = b.x + 4, y3 = b.y;
            double mx = (x0 + x3) / 2, my = (y0 + y3) / 2;
            jgraphics_move_to(f.g, x0, y0);
            jgraphics_curve_to(f.g, x0, y0 + 20, mx - 30, my - 10, mx, my);
            jgraphics_curve_to(f.g, mx + 30, my + 10, mx + 10, my + 20, (mx + x3) / 2, (my + y3) / 2);
            jgraphics_curve_to(f.g, x3 - 5, y3 - 40, x3, y3 - 20, x3, y3);
            jgraphics_stroke(f.g);
        }
    }
    state.counters["cords"] = kCount;
}
BENCHMARK(BM_Cords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Multiply-adds of a separable resample: horizontal pass over the source
// rows, then the vertical pass, each tap counted once per channel group.
double separable_estimate(int sw, int sh, int dw, int dh, double support)
{
    auto taps = [&](int n, int m) {
        double f = (double)(m - 1) / (n - 1);
        return std::floor(2 * (f < 1 ? support / f : support)) + 1;
    };
    return (double)sh * dw * taps(sw, dw) + (double)dw * dh * taps(sh, dh);
}

void BM_Resample(benchmark::State &state)
{
    const int sw = 512, sh = 512, dw = (int)state.range(0), dh = (int)state.range(1);
    std::vector<unsigned char> src((size_t)sw * sh * 4), dst((size_t)dw * dh * 4);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (unsigned char)(i * 2654435761u >> 24);
    t_bitwrap_bitmap s = {src.data(), sw, sh, sw * 4, 4, 8, 0, 0}, d = {dst.data(), dw, dh, dw * 4, 4, 8, 0, 0};
    bitwrap_init();
    for (auto _ : state)
        benchmark::DoNotOptimize(bitwrap_interp(&s, &d, bitwrap_mitchell_filter, 0));
    const double estimate = separable_estimate(sw, sh, dw, dh, 2);
    state.counters["estimate_madds"] = estimate;
    state.counters["madds_per_s"] = benchmark::Counter(estimate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resample)->Args({1024, 1024})->Args({640, 480})->Args({128, 128})->Unit(benchmark::kMillisecond);

void BM_SurfaceCreateRelease(benchmark::State &state)
{
    for (auto _ : state) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 120, 24);
        benchmark::DoNotOptimize(s);
        jgraphics_surface_destroy(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceCreateRelease);

}  // namespace

BENCHMARK_MAIN();
