// Rebuilding the inspector, as every selection change does: an inspector
// box made on 1, 100 and 500 selected boxes of one class (toggles) and of
// mixed classes (toggles, comments, messages), its rows and the All view
// shown, then freed. Milliseconds a rebuild; the aim is 100 boxes within
// 16 ms, one frame at 60 Hz.
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

_jpatcher *s_patcher = nullptr;
std::vector<_jbox *> s_one, s_mixed;

void start()
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        jinspector_initclass();
        s_patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        const char *const mixed[] = {"toggle", "comment", "message"};
        for (int i = 0; i < 500; i++) {
            s_one.push_back(newobject_sprintf(s_patcher, "@vekclass toggle @patching_rect %d. 10. 20. 20.", i * 25));
            s_mixed.push_back(
                newobject_sprintf(s_patcher, "@vekclass %s @patching_rect %d. 40. 20. 20.", mixed[i % 3], i * 25));
        }
        return true;
    }();
    (void)started;
}

void rebuild(benchmark::State &state, const std::vector<_jbox *> &boxes)
{
    start();
    const long n = (long)state.range(0);
    std::vector<atom> addresses((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setlong(&addresses[(size_t)i], (t_atom_long)(t_ptr_int)boxes[(size_t)i]);
    for (auto _ : state) {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("vekclass"), gensym("inspector"));
        dictionary_appendlong(d, gensym("boxtarget"), 1);
        dictionary_appendatoms(d, gensym("inspectees"), n, addresses.data());
        _dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), (object *)d);
        auto *x = (t_jinspector *)newobject_fromdictionary(s_patcher, outer);
        object_free(outer);
        inspector::selectview(x, 3);
        jpatcher_deleteobj(s_patcher, (_jbox *)x);
    }
    state.SetLabel("ms a rebuild");
}

void BM_RebuildOneClass(benchmark::State &state) { rebuild(state, s_one); }
void BM_RebuildMixedClasses(benchmark::State &state) { rebuild(state, s_mixed); }

BENCHMARK(BM_RebuildOneClass)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildMixedClasses)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
