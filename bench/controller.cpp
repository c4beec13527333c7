// The editing controller on a patcher of 1,000 boxes: 10,000 undoable
// edits, then 10,000 undos and 10,000 redos (microseconds per step); one
// more edit and its recovery-log write after 10 and after 10,000 unsaved
// edits (the log's size then); the undo memory of moving all 1,000 boxes
// at once, as a finished drag or an arrow key records it (heap bytes per
// moved box and move); and routing one cord across the patcher with the
// A* search. The support folder (and with it the log folder) is a
// temporary one.
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/vekpatcher.h"
#include "bench/heapuse.h"
#include "bench/uibox.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr long kBoxes = 1000, kColumns = 40;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vekbench::editor_start("controller");
}

// A grid of 40 x 25 boxes, 80 by 60 points apart.
_jpatcher *grid(std::vector<_jbox *> &boxes)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    vekbench::uibox_grid(p, kBoxes, kColumns, 80, 60, boxes);
    return p;
}

_jpatchercontroller *controller(_jpatcher *p) { return (_jpatchercontroller *)jpatcher_get_controller(p); }

// One undoable edit: box i moves by a point.
void move(_jpatchercontroller *c, _jbox *b, long i)
{
    _rect r;
    jbox_get_patching_rect(b, &r);
    r.x += (i & 1) ? -1 : 1;
    atom a;
    atom_setobj(&a, b);
    jpatchercontroller_setboxrect(c, 1, &a, gensym("patching_rect"), &r);
}

void edits(_jpatchercontroller *c, std::vector<_jbox *> &boxes, long n)
{
    for (long i = 0; i < n; i++)
        move(c, boxes[(size_t)(i % kBoxes)], i);
}

void BM_EditsThenUndosThenRedos(benchmark::State &state)
{
    setup();
    const long n = 10000;
    double edit_us = 0, undo_us = 0, redo_us = 0;
    for (auto _ : state) {
        std::vector<_jbox *> boxes;
        _jpatcher *p = grid(boxes);
        _jpatchercontroller *c = controller(p);
        double t0 = systimer_gettime_ms();
        edits(c, boxes, n);
        double t1 = systimer_gettime_ms();
        for (long i = 0; i < n; i++)
            jpatchercontroller_undo(c);
        double t2 = systimer_gettime_ms();
        for (long i = 0; i < n; i++)
            jpatchercontroller_redo(c);
        double t3 = systimer_gettime_ms();
        edit_us += (t1 - t0) * 1000.0 / n, undo_us += (t2 - t1) * 1000.0 / n, redo_us += (t3 - t2) * 1000.0 / n;
        object_free(p);
    }
    double runs = (double)state.iterations();
    state.counters["edit_us"] = edit_us / runs;
    state.counters["undo_us"] = undo_us / runs;
    state.counters["redo_us"] = redo_us / runs;
}
BENCHMARK(BM_EditsThenUndosThenRedos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditThenLogWrite(benchmark::State &state)
{
    setup();
    std::vector<_jbox *> boxes;
    _jpatcher *p = grid(boxes);
    _jpatchercontroller *c = controller(p);
    _undomanager *m = jpatchercontroller_getundomanager(c);
    edits(c, boxes, state.range(0));
    undomanager_doupdatelogfile(m);
    long i = state.range(0);
    for (auto _ : state) {
        move(c, boxes[(size_t)(i % kBoxes)], i);
        i++;
        undomanager_doupdatelogfile(m);
    }
    char path[VEK_PATH_MAX];
    struct stat st = {};
    if (path_toabsolutesystempath(jpatchercontroller_logfolder(), jpatchercontroller_getlogname(c), path) == 0)
        stat(path, &st);
    state.counters["log_bytes"] = (double)st.st_size;
    state.counters["bytes_per_edit"] = (double)st.st_size / (double)i;
    object_free(p);
}
BENCHMARK(BM_EditThenLogWrite)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_MoveAllBoxesUndoMemory(benchmark::State &state)
{
    setup();
    std::vector<_jbox *> boxes;
    _jpatcher *p = grid(boxes);
    _jpatchercontroller *c = controller(p);
    const long moves = 10;
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = vekbench::heap_in_use();
        for (long k = 0; k < moves; k++) {
            jpatchercontroller_begintransaction(c, "Move Boxes");
            for (_jbox *b : boxes) {
                _rect old, r;
                jbox_get_patching_rect(b, &old);
                r = old;
                r.x += 1;
                jbox_set_rect_for_sym(b, gensym("patching_rect"), &r);
                jpatchercontroller_finishmoveorsizebox(c, b, gensym("patching_rect"), &old, 0);
            }
            jpatchercontroller_endtransaction(c);
        }
        bytes += (double)vekbench::heap_in_use() - (double)before;
    }
    state.counters["bytes_per_moved_box"] = bytes / (double)state.iterations() / (double)moves / (double)kBoxes;
    object_free(p);
}
BENCHMARK(BM_MoveAllBoxesUndoMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RouteAcrossThePatcher(benchmark::State &state)
{
    setup();
    std::vector<_jbox *> boxes;
    _jpatcher *p = grid(boxes);
    jpatcher_connectobj(p, boxes.front(), 0, boxes.back(), 0, 0, 0, 0);
    _jpatchline *l = jpatcher_getpatchline(p, boxes.front(), 0, boxes.back(), 0);
    long failed = 0;
    for (auto _ : state) {
        object_attr_setvalueof(l, gensym("midpoints"), 0, nullptr);
        failed += (long)(t_ptr_int)object_method(l, gensym("route"));
    }
    state.counters["corners"] = (double)jpatchline_get_nummidpoints(l);
    state.counters["failed"] = (double)failed;
    object_free(p);
}
BENCHMARK(BM_RouteAcrossThePatcher)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
