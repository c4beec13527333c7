// The host's side of parameters and snapshots. "tick" over 1,000 ramping
// parameters of a device patcher (number boxes, each automated with a long
// ramp, so every tick advances all of them): time a tick, its p99 over the
// run, and heap allocations a host set and a tick. Then a snapshot of
// 1,000 parameters taken (the patcher's payload built into a snapshot
// dictionary) and restored (applied to the hub), against the JSON writer
// and reader alone on the same dictionary.
#include "tests/support/startup.h"
#include "alloccount.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/loader.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "parameters/core/paramobject.h"
#include "parameters/hub/paramhub.h"
#include "parameters/parameters.h"
#include "parameters/snapshot/snapshotlist.h"
#include "patcher/jpatcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

const long kParams = 1000;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    vek_internals_init();
    parameter_init();
}

std::string document(long n)
{
    std::string boxes;
    for (long i = 1; i <= n; i++)
        boxes += std::string(i > 1 ? ", " : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                 "\", \"vekclass\": \"flonum\", \"patching_rect\": [" + std::to_string((i % 50) * 60) + ", " +
                 std::to_string((i / 50) * 30) + ", 50, 22], \"parameter_enable\": 1, \"saved_attribute_attributes\": "
                 "{\"valueof\": {\"parameter_longname\": \"p" + std::to_string(i) +
                 "\", \"parameter_mmax\": 1000}}}}";
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": []}}";
}

struct Device {
    _jpatcher *p;
    t_param_hub *hub;
    void *sched;
    std::vector<t_param_object *> params;
    Device()
    {
        std::string text = document(kParams);
        p = (_jpatcher *)lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
        hub = parameter_get_hub_for_patcher(p, 0);
        param_hub_gather_if_needed(hub);
        for (t_atom_long i = 0; i < hub->curdata->param_count; i++)
            params.push_back(hub->curdata->index_table[i]);
        sched = scheduler_fromobject(p);
        scheduler_chaintoglobal(sched, 0);
        scheduler_is_run_by_pluginterface(sched);
    }
    ~Device() { object_free(p); }
};

void BM_TickOverRampingParameters(benchmark::State &state)
{
    setup();
    Device d;
    double now = 1000;
    scheduler_settime(d.sched, now);
    // a ramp long enough to last the run: every tick advances every parameter
    for (t_param_object *p : d.params)
        param_hub_automation_set(d.hub, p, 1000, now, 1e9, 0, 1);
    object_method(d.hub, gensym("tick"));   // caches made before counting
    std::vector<double> times;
    times.reserve(1 << 16);
    AllocCount count;
    for (auto _ : state) {
        now += 1.45;
        scheduler_settime(d.sched, now);
        auto t0 = std::chrono::steady_clock::now();
        object_method(d.hub, gensym("tick"));
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    count.stop(state, "allocs_per_tick");
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["us_per_tick"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    state.counters["pending"] = (double)d.hub->curpending->count;
}

void BM_HostSet(benchmark::State &state)
{
    setup();
    Device d;
    scheduler_settime(d.sched, 1000);
    t_param_object *p = d.params[0];
    param_hub_automation_set(d.hub, p, 10, 1000, 100, 0, 1);
    double v = 0;
    AllocCount count;
    for (auto _ : state) {
        v = v > 900 ? 0 : v + 1;
        param_hub_automation_set(d.hub, p, v, 1000, 100, 0, 1);
    }
    count.stop(state, "allocs_per_set");
}

// Each step of a round is a function of its own, so a profile's inclusive
// cost of each step is that step alone.
__attribute__((noinline)) _dictionary *snapshot_take(t_snapshotlist *list)
{
    _dictionary *snap = nullptr;
    snapshotlist_momentary_snapshot(list, &snap);
    return snap;
}
__attribute__((noinline)) void snapshot_restore(_jpatcher *p, _dictionary *snap)
{
    object_method(p, gensym("applysnapshot"), snap);
}
__attribute__((noinline)) void dictionary_release(_dictionary *d)
{
    object_free(d);
}
__attribute__((noinline)) t_handle json_write(_dictionary *d)
{
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle text = nullptr;
    jsonwriter_getoutput(w, &text);
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    return text;
}
__attribute__((noinline)) _dictionary *json_read(t_handle text)
{
    _dictionary *back = dictionary_fromjson(*text);
    sysmem_freehandle(text);
    return back;
}

// The payload a patcher's snapshot carries, as taken from the hub.
void BM_SnapshotTakeAndRestore(benchmark::State &state)
{
    setup();
    Device d;
    t_snapshotlist *list = snapshotlist_of(d.p);
    for (auto _ : state) {
        _dictionary *snap = snapshot_take(list);
        snapshot_restore(d.p, snap);
        dictionary_release(snap);
    }
    state.SetLabel("momentary snapshot + apply");
}

void BM_JsonWriteAndRead(benchmark::State &state)
{
    setup();
    Device d;
    _dictionary *snap = nullptr;
    snapshotlist_momentary_snapshot(snapshotlist_of(d.p), &snap);
    for (auto _ : state)
        dictionary_release(json_read(json_write(snap)));
    object_free(snap);
    state.SetLabel("JSON writer + reader on the same dictionary");
}

} // namespace

BENCHMARK(BM_TickOverRampingParameters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostSet);
BENCHMARK(BM_SnapshotTakeAndRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonWriteAndRead)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
