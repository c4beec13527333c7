/* tarn.modulate~ on the audio thread: the bundle loaded by the loader from
 * the build's externals into a device patcher whose device and plug-in
 * interface are the host doubles (tests/support/hostdevice.h), fed by the
 * tarnsig~ test source ramping, so every sample differs from the last, and
 * run by the audio library's "dsp tick" one 64-frame vector at 48 kHz:
 *   ModulateVector/1   a vector with the default smoothing of 1 ms (a record
 *                      every 48 samples), allocations counted (aim: none);
 *   ModulateVector/0   no smoothing: a record every sample, 64 a vector;
 *   SourceVector       the same chain without tarn.modulate~: the layer's
 *                      and the source's share of the figures above.
 * Aim: under 1% of the vector's 1.33 ms, 13.3 microseconds. The interface
 * double takes every record as a host would but keeps no copy (its lists
 * would allocate).
 *
 * Run: build/bench/bench_tarnmodulate */
#include "tests/support/startup.h"
#include "bench/alloccount.h"
#include "kernel/files/loader.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/hostdevice.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

constexpr long kVectors = 50000; /* with the ramp's step, the signal stays inside [-1, 1] */

bool start()
{
    static long loaded = [] {
        vektest::start(VEK_TARGET_EDITOR);
        path_searchpath_add(path_new_from_folder(VEK_BENCH_BUILD_DIR "/externals/tarn"), 0);
        path_searchpath_add(path_new_from_folder(VEK_BENCH_BUILD_DIR "/test-externals"), 0);
        /* the library beside the programs of the build, started as audiolib_load starts it */
        void *lib = dlopen(VEK_BENCH_BUILD_DIR "/app/Frameworks/VekAudioAPI.framework/VekAudioAPI.so",
                           RTLD_NOW | RTLD_GLOBAL);
        auto init = lib ? (void (*)(long))dlsym(lib, "z_sysinit") : nullptr;
        if (init)
            init(0);
        return init ? 0L : -1L;
    }();
    return loaded == 0;
}

std::string box(int id, const char *text)
{
    return "{\"box\":{\"id\":\"obj-" + std::to_string(id) + "\",\"vekclass\":\"newobj\",\"text\":\"" + text +
           "\",\"patching_rect\":[10," + std::to_string(30 * id) + ",100,22]}}";
}

object *dsp() { return (object *)gensym("dsp")->thing; }

void run_queues()
{
    for (int i = 0; i < 4; i++)
        vek_mainloop_run_until_idle(1.0);
}

/* tarnsig~, cabled into tarn.modulate~ mapped to parameter 2 when modulate. */
struct Chain {
    ptest::HostDevice *device = nullptr;
    ptest::HostInterface *plug = nullptr;
    _jpatcher *p = nullptr;
    object *mod = nullptr, *src = nullptr;

    Chain(bool modulate, double smoothing)
    {
        device = ptest::new_host_device("tarnowner");
        device->ready = 1;
        plug = ptest::new_host_interface(1);
        plug->capacity = LONG_MAX;
        delete plug->records;
        plug->records = nullptr;
        delete plug->told;
        plug->told = nullptr;
        _hashtab *proto = hashtab_new(0);
        hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        hashtab_storeflags(proto, gensym("##pluginterface##"), plug, HASHTAB_FLAG_REFERENCE);
        std::string boxes = box(1, "tarnsig~"), lines;
        if (modulate) {
            boxes += "," + box(2, "tarn.modulate~");
            lines = "{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-2\",0]}}";
        }
        const std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,300],\"boxes\":[" + boxes +
                                 "],\"lines\":[" + lines + "]}}";
        p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
        if (!p)
            return;
        src = object_of("obj-1");
        mod = modulate ? object_of("obj-2") : nullptr;
        if (mod)
            device->client = mod;
        run_queues(); /* the deferred load bang finds the interface */
        object_method(dsp(), gensym("sr"), (void *)48000);
        object_method(dsp(), gensym("start"));
        if (mod) {
            object_attr_setfloat(mod, gensym("smoothing"), smoothing);
            object_method(mod, gensym("index"), (void *)2);
            atom id;
            atom_setlong(&id, 7);
            typedmess(mod, gensym("id"), 1, &id);
            run_queues();
        }
        atom a;
        atom_setfloat(&a, -0.5);
        typedmess(src, gensym("float"), 1, &a);
        atom_setfloat(&a, 1.0 / (64.0 * kVectors));
        typedmess(src, gensym("ramp"), 1, &a);
    }
    bool ready(bool modulate) const { return p && src && (!modulate || mod); }
    object *object_of(const char *id)
    {
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (jbox_get_id(b) && std::strcmp(jbox_get_id(b)->name, id) == 0)
                return (object *)jbox_get_object(b);
        return nullptr;
    }
    ~Chain()
    {
        object_method(dsp(), gensym("stop"));
        if (p)
            object_free(p);
        object_free(plug);
        object_free(device);
    }
};

void run(benchmark::State &state, bool modulate, double smoothing)
{
    if (!start()) {
        state.SkipWithError("no audio library");
        return;
    }
    Chain chain(modulate, smoothing);
    if (!chain.ready(modulate)) {
        state.SkipWithError("the chain did not load");
        return;
    }
    atom one;
    atom_setlong(&one, 1);
    typedmess(dsp(), gensym("tick"), 1, &one); /* warm */
    const long before = chain.plug->capacity;
    AllocCount allocs;
    for (auto _ : state)
        typedmess(dsp(), gensym("tick"), 1, &one);
    allocs.stop(state, "allocs");
    state.counters["records"] = (double)(before - chain.plug->capacity) / (double)state.iterations();
}

void ModulateVector(benchmark::State &state) { run(state, true, (double)state.range(0)); }
BENCHMARK(ModulateVector)->Arg(1)->Arg(0)->Iterations(kVectors);

void SourceVector(benchmark::State &state) { run(state, false, 0); }
BENCHMARK(SourceVector)->Iterations(kVectors);

} // namespace

BENCHMARK_MAIN();
