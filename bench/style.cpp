// Paint-time reads of style colours: each of 1,000 boxes reads its eight
// colour attributes through a two-level style chain (box -> style ->
// parent style -> patcher -> global), against reading a plain attribute of
// the same box as often. Reported per read: time, and heap allocations
// counted by the malloc family below (the aim is none).
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/vekpatcher.h"
#include "style/style.h"

#include <benchmark/benchmark.h>

#include <cstddef>

// Compares two kinds of attribute read on one shared set of boxes, timing them and counting their
// heap allocations. The malloc, calloc and realloc defined here replace the C library's for the
// whole program, add to a per-thread counter and forward to glibc. The first run builds the box
// class, a patcher, two styles and the boxes through setup, and later runs reuse them. Each
// benchmark hands run a small reader, which run applies to every box while it watches the counter.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {
// One counter per thread, so allocations on other threads stay out of the figures and counting
// needs no lock.
thread_local long t_allocs;
}

extern "C" void *malloc(size_t n)
{
    // Forwarding to malloc itself would recurse without end, hence the glibc entry point. free
    // needs no counterpart, as the blocks still come from glibc's own heap.
    t_allocs++;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m)
{
    t_allocs++;
    return __libc_calloc(n, m);
}
extern "C" void *realloc(void *p, size_t n)
{
    t_allocs++;
    return __libc_realloc(p, n);
}

namespace {

constexpr long kBoxes = 1000;
const char *const kColors[8] = {"color",       "bgcolor",           "elementcolor", "selectioncolor",
                                "stripecolor", "textcolor_inverse", "bordercolor",  "clearcolor"};

// box has to stay the first member: the same pointer is used as a bench_box and as a _jbox, and
// the attribute offsets count from the start of the struct.
struct bench_box {
    _jbox box;
    double colors[8][4];
    double plain[4];
};

vekclass *s_box;
_jpatcher *s_patcher;
std::vector<_jbox *> s_boxes;

void *box_new(symbol *, long argc, atom *argv)
{
    bench_box *x = (bench_box *)object_alloc(s_box);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

void box_free(bench_box *x) { jbox_free(&x->box); }

// Gives all four components of the colour the same value v, then flags the attribute as the
// style's own value.
void put(_style *s, const char *attr, double v)
{
    atom av[4];
    for (auto &a : av)
        atom_setfloat(&a, v);
    style_setvalueof(s, gensym(attr), gensym("default"), 4, av);
    inheritab_setflag(s, gensym(attr), INHERITAB_OWNVALUE, 1, 0);
}

void setup()
{
    // The library may call a benchmark function several times and both benchmarks come through
    // here, so only the first call builds anything.
    if (s_patcher)
        return;
    vektest::start(VEK_TARGET_EDITOR);
    s_box = class_new("stylebenchbox", (method)box_new, (method)box_free, sizeof(bench_box), nullptr, ATOM_GIMME, 0);
    class_setflags(s_box, CLASS_FLAG_BOX);
    jbox_initclass(s_box, 0);
    for (int i = 0; i < 8; i++) {
        // Colour i starts i * 4 doubles into colors: elementcolor, i = 2, lies 64 bytes in.
        class_addattr(s_box, attr_offset_array_new(kColors[i], gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                                   (long)(offsetof(bench_box, colors) + i * 4 * sizeof(double))));
        class_attr_addattr_parse(s_box, kColors[i], "style", gensym("symbol"), 0, "rgba");
        class_attr_setstyle(s_box, kColors[i]);
    }
    // Same type and size as the colours but without the style marking, which makes it the
    // baseline.
    class_addattr(s_box, attr_offset_array_new("plaincolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(bench_box, plain)));
    class_register(gensym("box"), s_box);

    s_patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    _style *parent = style_new(gensym("benchparent")), *style = style_new(gensym("benchstyle"));
    style_setparent(style, gensym("benchparent"));
    style_store(s_patcher, gensym("benchparent"), parent);
    style_store(s_patcher, gensym("benchstyle"), style);
    // The style holds two colours, its parent three; the rest come from the global style.
    put(style, "color", 0.1);
    put(style, "bgcolor", 0.2);
    put(parent, "elementcolor", 0.3);
    put(parent, "selectioncolor", 0.4);
    put(parent, "stripecolor", 0.5);
    for (long i = 0; i < kBoxes; i++) {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("vekclass"), gensym("stylebenchbox"));
        dictionary_appendsym(d, gensym("style"), gensym("benchstyle"));
        atom a, res;
        atom_setobj(&a, d);
        atom_setobj(&res, nullptr);
        jpatcher_newobject(s_patcher, gensym("newobject"), 1, &a, &res);
        // The dictionary only describes the new box, so it is released on each pass.
        object_free(d);
        s_boxes.push_back((_jbox *)atom_getobj(&res));
    }
}

// read must make exactly eight attribute reads per call, because the totals below assume kBoxes *
// 8, or 8,000, a pass.
template <typename Read>
void run(benchmark::State &state, Read read)
{
    setup();
    atom buf[4];
    double sink = 0;
    read(s_boxes[0], buf, sink);   // first reads may make what later ones reuse
    long allocs = 0, reads = 0;
    for (auto _ : state) {
        // Sampled inside the loop, so only allocations made during the reads are counted.
        long before = t_allocs;
        for (_jbox *b : s_boxes)
            read(b, buf, sink);
        allocs += t_allocs - before;
        reads += kBoxes * 8;
    }
    benchmark::DoNotOptimize(sink);
    // Inverted rate, that is elapsed seconds divided by reads: 8,000 reads in 400 microseconds
    // give 5e-8, or 50 ns.
    state.counters["ns_per_read"] = benchmark::Counter((double)reads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_read"] = (double)allocs / (double)reads;
}

void BM_StyleColourReads(benchmark::State &state)
{
    // Looked up before timing starts, and static so that the captureless lambda can use it.
    static symbol *names[8];
    for (int i = 0; i < 8; i++)
        names[i] = gensym(kColors[i]);
    run(state, [](_jbox *b, atom *buf, double &sink) {
        for (symbol *n : names) {
            long ac = 4;
            atom *av = buf;
            object_attr_getvalueof(b, n, &ac, &av);
            sink += av[0].a_w.w_float;
        }
    });
}
BENCHMARK(BM_StyleColourReads)->Unit(benchmark::kMicrosecond);

void BM_PlainAttributeReads(benchmark::State &state)
{
    static symbol *plain = gensym("plaincolor");
    run(state, [](_jbox *b, atom *buf, double &sink) {
        for (int i = 0; i < 8; i++) {
            // Both are reset before every read, since the call gets their addresses and could
            // change them.
            long ac = 4;
            atom *av = buf;
            object_attr_getvalueof(b, plain, &ac, &av);
            sink += av[0].a_w.w_float;
        }
    });
}
BENCHMARK(BM_PlainAttributeReads)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
