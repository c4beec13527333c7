// A "dict.view" in a patcher view showing a registered dictionary of
// 10,000 entries, which is changed 1,000 times (each change notified) in
// one pass of the main thread; then the pass ends and the view rebuilds.
// The time is the changes and the rebuild; counter "rebuilds" is how many
// rebuilds ran (the aim: one, under 100 ms), "rebuild_ms" the rebuild alone.
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/atom.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/ui/loop.h"
#include "ui/dictview/dictview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

void BM_ThousandChangesOneRebuild(benchmark::State &state)
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        dictview_initclass();
        return true;
    }();
    (void)started;
    _dictionary *d = dictionary_new();
    for (long i = 0; i < 10000; i++) {
        char key[32];
        snprintf(key, sizeof key, "key%05ld", i);
        dictionary_appendlong(d, gensym(key), i);
    }
    symbol *name = nullptr;
    dictobj_register(d, &name);
    const std::string doc = std::string("{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
                                        "\"vekclass\": \"dict.view\", \"patching_rect\": [0, 0, 300, 300]}}]}}");
    object *patcher = (object *)jpatcher_load_frombuffer(nullptr, 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    atom args[2];
    atom_setobj(args, patcher);
    atom_setsym(args + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    vektest::pump();
    void *box = jbox_get_object(jpatcher_getboxfromid((_jpatcher *)patcher, gensym("obj-1")));
    atom a;
    atom_setsym(&a, name);
    typedmess((object *)box, gensym("dictionary"), 1, &a);
    vektest::pump();
    double rebuild = 0;
    long rebuilds = 0, n = 0;
    for (auto _ : state) {
        const long before = dictview_rebuildcount(box);
        for (long i = 0; i < 1000; i++) {
            dictionary_appendlong(d, gensym("key00042"), n++);
            object_notify(d, gensym("modified"), nullptr);
        }
        auto t0 = std::chrono::steady_clock::now();
        vektest::pump();
        rebuild = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        rebuilds = dictview_rebuildcount(box) - before;
    }
    state.counters["rebuilds"] = (double)rebuilds;
    state.counters["rebuild_ms"] = rebuild;
    object_free(view);
    object_free(patcher);
    object_free(d);
}
BENCHMARK(BM_ThousandChangesOneRebuild)->Unit(benchmark::kMillisecond);

} // namespace


int main(int argc, char **argv)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
