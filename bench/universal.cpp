/* universal reaching 10,000 objects against send reaching 10,000 receive
 * boxes, in the same run (aim: within 2x):
 *   Universal     "send int 1" to a universal in a patcher of 10,000 int
 *                 boxes: each is found by its class and stores and puts
 *                 out 1;
 *   SendReceive   1 to a send box of a patcher of 10,000 receive boxes of
 *                 its name: each puts out 1.
 * The universal bundle is loaded by the loader from the build's externals.
 *
 * Run: build/bench/bench_universal */
#include "tests/support/startup.h"
#include "kernel/files/loader.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kTargets = 10000;

void start()
{
    static bool done = [] {
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();
        path_searchpath_add(path_new_from_folder(VEK_BENCH_BUILD_DIR "/externals/samples"), 0);
        return true;
    }();
    (void)done;
}

/* A patcher of the box "first" (obj-0) and kTargets boxes "each". */
_jpatcher *load(const char *first, const char *each)
{
    std::string boxes;
    for (int i = 0; i <= kTargets; i++)
        boxes += std::string(i ? "," : "") + "{\"box\":{\"id\":\"obj-" + std::to_string(i) +
                 "\",\"vekclass\":\"newobj\",\"text\":\"" + (i ? each : first) + "\",\"patching_rect\":[" +
                 std::to_string((i % 100) * 60) + "," + std::to_string((i / 100) * 30) + ",50,22]}}";
    const std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[" + boxes +
                             "],\"lines\":[]}}";
    return (_jpatcher *)lowload_jpatcher_frombuffer(json.c_str(), (long)json.size());
}

object *first_object(_jpatcher *p)
{
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (jbox_get_id(b) && std::strcmp(jbox_get_id(b)->name, "obj-0") == 0)
            return (object *)jbox_get_object(b);
    return nullptr;
}

void run(benchmark::State &state, const char *first, const char *each, symbol *selector, long argc, atom *argv)
{
    start();
    _jpatcher *p = load(first, each);
    object *o = p ? first_object(p) : nullptr;
    if (!o) {
        state.SkipWithError("the patcher did not load");
        if (p)
            object_free(p);
        return;
    }
    for (auto _ : state)
        typedmess(o, selector, argc, argv);
    state.counters["objects/s"] = benchmark::Counter((double)state.iterations() * kTargets, benchmark::Counter::kIsRate);
    object_free(p);
}

void Universal(benchmark::State &state)
{
    atom av[2];
    atom_setsym(av, gensym("int"));
    atom_setlong(av + 1, 1);
    run(state, "universal", "i", gensym("send"), 2, av);
}
BENCHMARK(Universal)->Unit(benchmark::kMicrosecond);

void SendReceive(benchmark::State &state)
{
    atom a;
    atom_setlong(&a, 1);
    run(state, "s vekbench", "r vekbench", gensym("int"), 1, &a);
}
BENCHMARK(SendReceive)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
