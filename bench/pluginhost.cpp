/* Plug-in hosting, on the test plug-in's VST3 bundle:
 *  - "perform64" of 64 stereo frames with 32 MIDI events through the wrapper
 *    against a plain host loop calling processBlock on the same instance and
 *    buffers (aim: within 1.1x), with the allocations of the wrapper's call
 *    counted (aim: none);
 *  - a wrapper's creation with its description in the scan cache against
 *    one that scans the bundle (in a child process) first;
 *  - 1,000 descriptions added one by one to a scan cache, rewritten whole at
 *    each (aim: under 1 s in all).
 *
 * Run: build/bench/bench_pluginhost (its home is made under /tmp). */
#include "audio/plugins/pluginhost_internal.h"
#include "bench/alloccount.h"
#include "bench/benchhome.h"
#include "tests/support/startup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

const char *const kBundle = VEK_BENCH_BUILD_DIR "/test-plugins/VekTestGain.vst3";
// Events are placed two frames apart, so the last, 31 * 2 = 62, still falls inside the 64 frames.
constexpr int kFrames = 64, kEvents = 32;

// The process-wide setup, built once by the first host() call. The home directory is made before
// the kernel starts and is removed with its contents when the static is destroyed at exit.
struct Host {
    std::string home;
    Host()
    {
        home = benchhome::make_home("vek-pluginbench");
        vektest::start(VEK_TARGET_EDITOR);
        // JUCE expects plug-ins to be created on its message thread, so the benchmark's thread
        // takes that role.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        jpluginwrapper_initclass();
    }
    ~Host() { std::filesystem::remove_all(home); }
};

Host &host()
{
    static Host h;
    return h;
}

// Calls host() first because the class must be registered before object_new can find it by name.
// The caller owns the result and frees it with object_free.
t_jpluginwrapper *make()
{
    host();
    return (t_jpluginwrapper *)object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"),
                                          "VekTestGain.vst3", (void *)0, (void *)0, kBundle, (void *)0);
}

typedef void (*perform64fn)(t_jpluginwrapper *, double **, long, long, _lockfreequeue *, _lockfreequeue *);

void Perform64Wrapper(benchmark::State &state)
{
    t_jpluginwrapper *x = make();
    object_method(x, gensym("prepare"), (void *)48000, (void *)kFrames, (void *)1);
    // Looked up once before the loop, so the timing covers the direct call and not the method
    // lookup.
    auto perform = (perform64fn)zgetfn(x, gensym("perform64"));
    std::vector<double> l(kFrames, 0.5), r(kFrames, 0.5);
    double *channels[2] = {l.data(), r.data()};
    _lockfreequeue *in = lockfreequeue_new(256, sizeof(t_pluginmidi)), *out = lockfreequeue_new(256, sizeof(t_pluginmidi));
    long allocs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; i++) {
            // Even events are note-ons (0x90), odd ones note-offs (0x80), all of note 60: event 5
            // is a note-off at frame 10. Filling the queue is timed, as filling the MidiBuffer is
            // in the plain host.
            t_pluginmidi m{{(unsigned char)(i & 1 ? 0x80 : 0x90), 60, 100, 0}, i * 2};
            lockfreequeue_push(in, &m);
        }
#if VEK_COUNTS_ALLOCATIONS
        // Counting is switched on just around the call, so allocations made by the loop's own
        // queue work stay out of the figure.
        long before = g_allocs.load();
        g_counting = true;
#endif
        perform(x, channels, 2, kFrames, in, out);
#if VEK_COUNTS_ALLOCATIONS
        g_counting = false;
        allocs += g_allocs.load() - before;
#endif
        t_pluginmidi m;
        // Empties the output before the next pass: if a call passed on all 32 events, eight calls
        // would use up the 256 slots.
        while (lockfreequeue_pop(out, &m) == 0) {
        }
    }
    // Without VEK_COUNTS_ALLOCATIONS this reads 0 because nothing was counted, not because nothing
    // was allocated.
    state.counters["allocations/call"] = (double)allocs / (double)state.iterations();
    lockfreequeue_free(in);
    lockfreequeue_free(out);
    object_free(x);
}
BENCHMARK(Perform64Wrapper);

void Perform64PlainHost(benchmark::State &state)
{
    // The wrapper serves here just to load the plug-in; its instance is then driven directly. The
    // instance belongs to the wrapper, so p must not be used after object_free(x).
    t_jpluginwrapper *x = make();
    juce::AudioPluginInstance *p = x->instance;
    // JUCE wants the precision chosen before prepareToPlay, and the double buffers below depend on
    // it.
    p->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    p->prepareToPlay(48000, kFrames);
    long allocs = 0;
    std::vector<double> l(kFrames, 0.5), r(kFrames, 0.5);
    double *channels[2] = {l.data(), r.data()};
    juce::MidiBuffer midi;
    // Reserves room up front, so adding the 32 short events does not grow the buffer inside the
    // loop.
    midi.ensureSize(4096);
    for (auto _ : state) {
        midi.clear();
        for (int i = 0; i < kEvents; i++) {
            unsigned char bytes[3] = {(unsigned char)(i & 1 ? 0x80 : 0x90), 60, 100};
            midi.addEvent(bytes, 3, i * 2);
        }
#if VEK_COUNTS_ALLOCATIONS
        long before = g_allocs.load();
        g_counting = true;
#endif
        // Refers to l and r without copying the samples; processBlock works in place, so one
        // pass's output is the next one's input.
        juce::AudioBuffer<double> buffer(channels, 2, kFrames);
        p->processBlock(buffer, midi);
#if VEK_COUNTS_ALLOCATIONS
        g_counting = false;
        allocs += g_allocs.load() - before;
#endif
        benchmark::DoNotOptimize(midi.getNumEvents());
    }
    state.counters["allocations/call"] = (double)allocs / (double)state.iterations();
    p->releaseResources();
    object_free(x);
}
BENCHMARK(Perform64PlainHost);

void LoadFromCache(benchmark::State &state)
{
    object_free(make()); // cached
    for (auto _ : state)
        object_free(make());
}
BENCHMARK(LoadFromCache)->Unit(benchmark::kMillisecond);

// The list of known plug-ins is discarded; the call is made for the file it puts in cache.
juce::File cachefile()
{
    host();
    juce::File cache;
    jpluginwrapper_knownplugins_forformat(*jpluginwrapper_getnamedformat(gensym("VST3"), nullptr), cache);
    return cache;
}

void LoadScanning(benchmark::State &state)
{
    juce::File cache = cachefile();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, the description cached by the previous pass would spare the next creation
        // its scan.
        cache.deleteFile();
        state.ResumeTiming();
        object_free(make());
        benchmark::DoNotOptimize(cache.existsAsFile());
    }
}
BENCHMARK(LoadScanning)->Unit(benchmark::kMillisecond);

void AddThousandDescriptions(benchmark::State &state)
{
    juce::File cache = cachefile();
    auto *format = jpluginwrapper_getnamedformat(gensym("VST3"), nullptr);
    for (auto _ : state) {
        // Each run starts with no cache file, and the deletion is not timed.
        state.PauseTiming();
        cache.deleteFile();
        state.ResumeTiming();
        for (int i = 0; i < 1000; i++) {
            juce::PluginDescription d;
            d.name = "Plug-in " + juce::String(i);
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = "/plugins/P" + juce::String(i) + ".vst3";
            // Ids run from 1 to 1000 and, like the names and paths, do not repeat, so no
            // description duplicates an earlier one.
            d.uniqueId = d.deprecatedUid = i + 1;
            jpluginwrapper_adddescriptiontoxmlfile(*format, d);
        }
    }
}
// A single iteration already makes 1,000 additions, so the time reported is the total for all of
// them.
BENCHMARK(AddThousandDescriptions)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
