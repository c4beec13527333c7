// A patcher of 10,000 boxes and 10,000 cords, each announced to one
// registered view, then freed: time per run and heap bytes per box (the
// growth of the heap while the patcher exists, divided by the boxes).
// The cords of a selection: half of a ring of N boxes and N cords selected,
// the cords with both ends in it found (us per query, ns per cord; flat in
// N when the search is linear).
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/vekpatcher.h"
#include "bench/heapuse.h"
#include "bench/uibox.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr long kBoxes = 10000;

vekclass *s_view;
long s_notes;

void view_note(void *, symbol *, long, atom *) { s_notes++; }

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    s_view = class_new("benchview", nullptr, nullptr, sizeof(object) + 8, nullptr, ATOM_NOTHING, 0);
    for (const char *m : {"boxnotify", "linenotify", "patchernotify"})
        class_addmethod(s_view, (method)view_note, m, ATOM_GIMME, 0);
    class_register(gensym("nobox"), s_view);
    vekbench::uibox_register("benchbox");
}

using vekbench::heap_in_use;

void BM_PatcherBuildNotifyFree(benchmark::State &state)
{
    setup();
    double bytes_per_box = 0, boxes_only = 0;
    for (auto _ : state) {
        size_t before = heap_in_use();
        _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        void *view = object_alloc(s_view);
        jpatcher_linkview(p, view);
        std::vector<_jbox *> boxes;
        boxes.reserve(kBoxes);
        vekbench::uibox_grid(p, kBoxes, 100, 60, 40, boxes);
        boxes_only = (double)(heap_in_use() - before) / kBoxes;
        for (long i = 0; i < kBoxes; i++)
            jpatcher_doconnectobj(p, boxes[i], 0, boxes[(i + 1) % kBoxes], 0);
        bytes_per_box = (double)(heap_in_use() - before) / kBoxes;
        jpatcher_unlinkview(p, view);
        object_free(view);
        object_free(p);
        benchmark::DoNotOptimize(s_notes);
    }
    state.counters["bytes_per_box"] = bytes_per_box;
    state.counters["box_bytes_without_cords"] = boxes_only;
    state.counters["notifications"] = (double)s_notes / (double)state.iterations();
    s_notes = 0;
}

BENCHMARK(BM_PatcherBuildNotifyFree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CordsOfASelection(benchmark::State &state)
{
    setup();
    const long n = state.range(0);
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    std::vector<_jbox *> boxes;
    vekbench::uibox_grid(p, n, 100, 60, 40, boxes);
    for (long i = 0; i < n; i++)
        jpatcher_doconnectobj(p, boxes[i], 0, boxes[(i + 1) % n], 0);
    std::vector<atom> selected(n / 2);
    for (long i = 0; i < n / 2; i++)
        atom_setobj(&selected[i], boxes[i]);
    long found = 0;
    const double start = systimer_gettime_ms();
    for (auto _ : state) {
        long count = 0;
        atom *lines = nullptr;
        jpatcher_getfullyconnectedlines(p, (long)selected.size(), selected.data(), &count, &lines);
        sysmem_freeptr(lines);
        found = count;
    }
    state.counters["cords_found"] = (double)found;
    state.counters["ns_per_cord"] = (systimer_gettime_ms() - start) * 1e6 / ((double)n * (double)state.iterations());
    object_free(p);
}
BENCHMARK(BM_CordsOfASelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
