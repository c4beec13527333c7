// Parameter mapping against a cord: 10,000 control changes from one input
// port into a patcher of 100 mapped parameters (float number boxes, each
// mapped from its own controller), timed one by one from the scheduler's
// hand-over of the bytes to the parameter's new value, with the heap
// allocations of the run; then the same controllers reaching the same
// boxes through "ctlin" boxes and cords, in the same run.
//
// Run: build/bench/bench_parametermapping (p50_us, p99_us and
// allocs_per_event are counters of each case).
#include "tests/support/startup.h"
#include "alloccount.h"
#include "kernel/files/loader.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/time/sched.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "parameters/core/paramapi.h"
#include "parameters/mapping/parammap.h"
#include "parameters/parameters.h"
#include "patcher/headless_core.h"
#include "patcher/jpatcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

const long kBoxes = 100;
const long kEvents = 10000;

// The leading :: picks the global function. Without it the override would call itself without end.
struct Core : vekpatcher_headless_core {
    void parameter_map_global_midievent(_midi_eventnotification *e) override { ::parameter_map_global_midievent(e); }
};

// Made once by setup() and shared by both cases, so run() sets its p_mapping afresh each time.
_midiportinfo *s_port = nullptr;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    vek_internals_init();
    parameter_init();
    // Static storage keeps the object alive after setup() returns, since the core interface is
    // given its address.
    static Core core;
    vekcore_set_interface(&core);
    if (!sysmidi_getinstance())
        sysmidi_createinstance();
    s_port = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("bench in"), nullptr, 1, MIDIPORT_ENABLED);
}

// kBoxes parameter boxes "p1"... and, with cords, a "ctlin N" above each.
std::string document(bool cords)
{
    std::string boxes, lines;
    for (long i = 1; i <= kBoxes; i++) {
        std::string x = std::to_string((i % 20) * 60), y = std::to_string((i / 20) * 60);
        boxes += std::string(i > 1 ? ", " : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                 "\", \"vekclass\": \"flonum\", \"patching_rect\": [" + x + ", " + y +
                 ", 50, 22], \"parameter_enable\": 1, \"saved_attribute_attributes\": {\"valueof\": "
                 "{\"parameter_longname\": \"p" + std::to_string(i) + "\", \"parameter_mmax\": 127}}}}";
        // Boxes and cords are joined by matching ids: "ctl-7" outlet 0 feeds "obj-7" inlet 0.
        if (cords) {
            boxes += ", {\"box\": {\"id\": \"ctl-" + std::to_string(i) +
                     "\", \"vekclass\": \"newobj\", \"text\": \"ctlin " + std::to_string(i) +
                     "\", \"patching_rect\": [" + x + ", " + y + ", 50, 22]}}";
            lines += std::string(i > 1 ? ", " : "") + "{\"patchline\": {\"source\": [\"ctl-" + std::to_string(i) +
                     "\", 0], \"destination\": [\"obj-" + std::to_string(i) + "\", 0]}}";
        }
    }
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}}";
}

void run(benchmark::State &state, bool mapped)
{
    setup();
    // Cords are left out when mapping is measured, so a controller has one route to its box in
    // either case.
    std::string doc = document(!mapped);
    auto *p = (_jpatcher *)lowload_jpatcher_frombuffer(doc.c_str(), (long)doc.size());
    if (mapped) {
        t_parameter_map *map = parameter_map_get(p, 1);
        for (long i = 1; i <= kBoxes; i++) {
            t_parameter_mapinfo r = {};
            r.patcher = (object *)p;
            r.srctype = gensym("midi");
            // The source name carries controller, port offset and port abbreviation: controller 7
            // gives "7.ctrl.<offset>.chan.<abbrev>.port.midi", and a zero p_abbrev drops the
            // ".<abbrev>.port" part.
            std::string src = std::to_string(i) + ".ctrl." + std::to_string(s_port->p_offset) + ".chan" +
                              (s_port->p_abbrev ? "." + std::to_string(s_port->p_abbrev) + ".port" : "") + ".midi";
            r.srcname = gensym(src.c_str());
            r.dstname = gensym(("p" + std::to_string(i)).c_str());
            // The same top as the boxes' parameter_mmax, so a controller value is expected to
            // arrive unchanged, which the check after the events relies on.
            r.max = 127;
            r.scale = 1;
            r.active = 1;
            parameter_map_docreate(map, &r);
        }
    }
    s_port->p_mapping = mapped ? 1 : 0;
    std::vector<double> us;
    // Room for a whole run up front, so push_back allocates nothing while allocations are counted.
    us.reserve(kEvents);
    long allocs = 0, misses = 0;
    for (auto _ : state) {
        // Times and allocations start over with each iteration, so the counters describe the last
        // one, while misses add up over all of them.
        us.clear();
        g_allocs = 0;
        g_counting = true;
        for (long n = 0; n < kEvents; n++) {
            // A control change on the first channel. Controllers cycle through 1 to 100 and values
            // through 0 to 127: n = 250 sends 122 to controller 51.
            unsigned char bytes[3] = {0xB0, (unsigned char)(1 + n % kBoxes), (unsigned char)(n % 128)};
            auto t0 = std::chrono::steady_clock::now();
            sched_midipacket_scheduler_impl(s_port, bytes, 3, scheduler_getglobal(), mapped ? 1 : 0, 0, 0);
            auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        g_counting = false;
        allocs = g_allocs;
        // every box holds the last value its controller sent
        for (long i = 1; i <= kBoxes; i++) {
            atom a;
            atom *av = &a;
            long ac = 1;
            // Controller i is last sent at n = kEvents - kBoxes + i - 1. For i = 1 that is 9900,
            // value 44; for i = 100 it is 9999, value 15.
            long last = (kEvents - kBoxes + i - 1) % 128;
            if (parameter_api_getvalue(p, gensym(("p" + std::to_string(i)).c_str()), &ac, &av) != VEK_ERR_NONE ||
                (long)atom_getfloat(av) != last)
                misses++;
        }
    }
    std::sort(us.begin(), us.end());
    // Indexing needs at least one finished iteration; with 10,000 sorted times these are entries
    // 5000 and 9900.
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    // A negative count is reported as -1 instead of being divided by the events.
    state.counters["allocs_per_event"] = allocs < 0 ? -1 : (double)allocs / kEvents;
    state.counters["wrong_values"] = (double)misses;
    object_free(p);
}

void BM_ControllersThroughMappings(benchmark::State &state) { run(state, true); }
void BM_ControllersThroughCtlinAndCords(benchmark::State &state) { run(state, false); }
// One iteration is a full pass of 10,000 events plus the value check, so the framework's own time
// covers both, unlike p50_us and p99_us.
BENCHMARK(BM_ControllersThroughMappings)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControllersThroughCtlinAndCords)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
