// The preset box over 1,000 number boxes of its patcher, nothing on its
// include outlet (so it asks every box): a recall of one slot, which sends
// each box its stored value, and a store, which asks each box for its
// state. Headless: the boxes' repaint requests go nowhere.
// Run: build/bench/bench_preset (time per recall or store).
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/vekpatcher.h"
#include "ui/preset/jpreset.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBoxes = 1000;

struct scene {
    _jpatcher *p = nullptr;
    object *preset = nullptr;
};

scene &the_scene()
{
    static scene s = [] {
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        jpreset_initclass();
        scene sc;
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        _jbox *b = newobject_sprintf(sc.p, "@vekclass preset @patching_rect 0 0 100 40");
        sc.preset = (object *)jbox_get_object(b);
        for (int i = 0; i < kBoxes; i++) {
            _jbox *n = newobject_sprintf(sc.p, "@vekclass number @patching_rect %d %d 40 22", 10 + (i % 25) * 45,
                                         60 + (i / 25) * 28);
            atom a;
            atom_setlong(&a, i);
            object_method_typed(jbox_get_object(n), gensym("int"), 1, &a, nullptr);
        }
        atom one;
        atom_setlong(&one, 1);
        object_method_typed(sc.preset, gensym("store"), 1, &one, nullptr);
        return sc;
    }();
    return s;
}

void BM_RecallThousandNumbers(benchmark::State &state)
{
    scene &s = the_scene();
    atom one;
    atom_setlong(&one, 1);
    for (auto _ : state)
        object_method_typed(s.preset, gensym("int"), 1, &one, nullptr);
    state.SetLabel("one recall of 1000 number boxes");
}
BENCHMARK(BM_RecallThousandNumbers)->Unit(benchmark::kMillisecond);

void BM_StoreThousandNumbers(benchmark::State &state)
{
    scene &s = the_scene();
    atom two;
    atom_setlong(&two, 2);
    for (auto _ : state)
        object_method_typed(s.preset, gensym("store"), 1, &two, nullptr);
    state.SetLabel("one store of 1000 number boxes");
}
BENCHMARK(BM_StoreThousandNumbers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
