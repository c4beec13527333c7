/* Sound files, each against its reference in the same run:
 *   ReadFloats/wav, /flac     "readfloats" of a 10-minute 48 kHz stereo file, whole,
 *   SndfileConvert/wav, /flac  against sndfile-convert of the same file (to 32-bit floats);
 *   WriteFloatsDither2        "writefloats" of 1 minute to 16 bits with dither 2,
 *   SoxDither                 against sox dithering the same floats to 16 bits;
 *   RewriteLoop               "rewriteloop" of a 1 GB WAV file,
 *   Copy, CopySynced          against cp of it, and cp with the copy synced to disk as
 *                             the atomic writer syncs every file it writes;
 *   PlaySamples               one 64-frame "playsamples" block, allocations counted;
 *   FilestreamBlock/48000, /44100  one 64-frame vector of filestream~ through the audio
 *                             library, a file at the engine's rate and one resampled.
 * The per-block figures compare with 1% of a 64-frame block at 48 kHz,
 * 13.3 microseconds.
 *
 * Run: build/bench/bench_soundfile (files are made under /tmp and removed
 * at exit; the reference tools are sndfile-convert, sox and cp). */
#include "tests/support/startup.h"
#include "audio/jsoundfile.h"
#include "bench/alloccount.h"
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Files {
    std::string dir;
    short folder = 0;
    Files()
    {
        char tmpl[] = "/tmp/bench_soundfile.XXXXXX";
        dir = mkdtemp(tmpl);
        vektest::start(VEK_TARGET_EDITOR);
        jsoundfile_initclass();
        folder = path_new_from_folder(dir.c_str());
    }
    ~Files() { std::filesystem::remove_all(dir); }
    std::string path(const std::string &name) const { return dir + "/" + name; }

    /* A file of seconds seconds of stereo 48 kHz noise-like tones, made once. */
    std::string make(const std::string &name, int format, double seconds, int rate = 48000)
    {
        std::string p = path(name);
        if (std::filesystem::exists(p))
            return p;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = format;
        SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
        std::vector<float> block(2 * 48000);
        long frames = (long)(seconds * 48000);
        for (long done = 0; done < frames; done += 48000) {
            for (long i = 0; i < 48000; i++) {
                double t = (double)(done + i) / 48000.0;
                block[(size_t)i * 2] = (float)(0.4 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 3001 * t));
                block[(size_t)i * 2 + 1] = (float)(0.3 * std::sin(2 * M_PI * 660 * t));
            }
            sf_writef_float(f, block.data(), std::min(48000L, frames - done));
        }
        sf_close(f);
        return p;
    }
};

Files &files()
{
    static Files f;
    return f;
}

struct SoundFile {
    void *o = object_new(gensym("nobox"), gensym("jsoundfile"));
    ~SoundFile() { object_free(o); }
    template <class... A> long msg(const char *sel, A... a) { return (long)(t_ptr_int)object_method(o, gensym(sel), a...); }
};

void *word(long v) { return (void *)(t_ptr_int)v; }

const char *kind(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? "flac" : "wav"; }

void ReadFloats(benchmark::State &state)
{
    int format = (int)state.range(0);
    std::string name = std::string("ten.") + kind(format);
    files().make(name, format, 600);
    std::vector<float> block(65536 * 2);
    for (auto _ : state) {
        SoundFile sf;
        sf.msg("open", word(files().folder), (void *)name.c_str(), word(0), word(0));
        unsigned long long length = 0;
        sf.msg("getlength64", &length);
        for (unsigned long long at = 0; at < length; at += 65536)
            sf.msg("readfloats", block.data(), (void *)at, (void *)65536ULL, word(2));
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(ReadFloats)->Arg(SF_FORMAT_WAV | SF_FORMAT_PCM_16)->Arg(SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void SndfileConvert(benchmark::State &state)
{
    int format = (int)state.range(0);
    std::string in = files().make(std::string("ten.") + kind(format), format, 600);
    std::string out = files().path("converted.wav");
    std::string cmd = "sndfile-convert -float32 '" + in + "' '" + out + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("sndfile-convert failed");
        std::filesystem::remove(out);
    }
}
BENCHMARK(SndfileConvert)->Arg(SF_FORMAT_WAV | SF_FORMAT_PCM_16)->Arg(SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<float> &minute()
{
    static std::vector<float> data;
    if (data.empty()) {
        std::string p = files().make("minute.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 60);
        SF_INFO info{};
        SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
        data.resize((size_t)info.frames * 2);
        sf_readf_float(f, data.data(), info.frames);
        sf_close(f);
    }
    return data;
}

void WriteFloatsDither2(benchmark::State &state)
{
    std::vector<float> &data = minute();
    for (auto _ : state) {
        SoundFile sf;
        sf.msg("open", word(files().folder), (void *)"dithered.wav", word(0), word(0));
        sf.msg("format", word(VEK_FOURCC('W', 'A', 'V', 'E')));
        ((void (*)(void *, double))object_method_direct_getmethod(sf.o, gensym("sr")))(sf.o, 48000);
        object_attr_setlong(sf.o, gensym("dither"), 2);
        if (sf.msg("writefloats", data.data(), (void *)(unsigned long long)(data.size() / 2), word(2), word(16), word(0)))
            state.SkipWithError("writefloats failed");
    }
}
BENCHMARK(WriteFloatsDither2)->Unit(benchmark::kMillisecond)->Iterations(5);

void SoxDither(benchmark::State &state)
{
    minute();
    std::string cmd = "sox '" + files().path("minute.wav") + "' -b 16 '" + files().path("soxed.wav") + "' dither -s";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("sox failed");
}
BENCHMARK(SoxDither)->Unit(benchmark::kMillisecond)->Iterations(5);

std::string gigabyte()
{
    /* 1 GiB of 16-bit stereo: 268435456 frames, about 93 minutes */
    return files().make("giga.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 268435456.0 / 48000.0);
}

void RewriteLoop(benchmark::State &state)
{
    gigabyte();
    long long start = 1000003;
    for (auto _ : state)
        if (object_method(SoundFile().o, gensym("rewriteloop"), (void *)"giga.wav", word(files().folder), (void *)start))
            state.SkipWithError("rewriteloop failed");
}
BENCHMARK(RewriteLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void Copy(benchmark::State &state)
{
    std::string in = gigabyte(), out = files().path("copy.wav");
    std::string cmd = "cp '" + in + "' '" + out + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("cp failed");
        std::filesystem::remove(out);
    }
}
BENCHMARK(Copy)->Unit(benchmark::kMillisecond)->Iterations(3);

/* The copy made as safe as the atomic writer makes every write: synced to disk. */
void CopySynced(benchmark::State &state)
{
    std::string in = gigabyte(), out = files().path("copy.wav");
    std::string cmd = "cp '" + in + "' '" + out + "' && sync '" + out + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("cp failed");
        std::filesystem::remove(out);
    }
}
BENCHMARK(CopySynced)->Unit(benchmark::kMillisecond)->Iterations(3);

void PlaySamples(benchmark::State &state)
{
    files().make("minute.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 60);
    SoundFile sf;
    double rate = 48000;
    sf.msg("preparetoplay", word(64), &rate);
    sf.msg("open", word(files().folder), (void *)"minute.wav", word(2), word(512));
    sf.msg("loop", word(1));
    double speed = state.range(0) / 100.0;
    sf.msg("speed", &speed);
    sf.msg("start");
    double l[64], r[64];
    double *out[] = {l, r};
    sf.msg("playsamples", word(2), word(64), out); /* warm */
    AllocCount allocs;
    for (auto _ : state)
        sf.msg("playsamples", word(2), word(64), out);
    allocs.stop(state, "allocs");
}
BENCHMARK(PlaySamples)->Arg(100)->Arg(150);

/* filestream~ in a patcher-less chain: the audio library and the external
 * from the build folder, one object, one "dsp tick 1" a block. */
void FilestreamBlock(benchmark::State &state)
{
    std::string build = VEK_BENCH_BUILD_DIR;
    void *lib = dlopen((build + "/app/Frameworks/VekAudioAPI.framework/VekAudioAPI.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        state.SkipWithError("no audio library");
        return;
    }
    ((void (*)(long))dlsym(lib, "z_sysinit"))(0);
    void *ext = dlopen((build + "/externals/samples/filestream~.vkl_x86_64").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!ext) {
        state.SkipWithError("no filestream~");
        return;
    }
    ((void (*)(void *))dlsym(ext, "ext_main"))(nullptr);
    int rate = (int)state.range(0);
    std::string name = "minute" + std::to_string(rate) + ".wav";
    files().make(name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 60, rate);
    void *fs = newinstance(gensym("filestream~"), 0, nullptr);
    object *dsp = (object *)gensym("dsp")->thing;
    atom a;
    atom_setsym(&a, gensym(files().path(name).c_str()));
    typedmess(fs, gensym("read"), 1, &a);
    atom_setlong(&a, 48000);
    typedmess(dsp, gensym("sr"), 1, &a);
    typedmess(dsp, gensym("start"), 0, nullptr);
    typedmess(fs, gensym("play"), 0, nullptr);
    atom_setlong(&a, 1);
    typedmess(dsp, gensym("tick"), 1, &a);
    AllocCount allocs;
    for (auto _ : state)
        typedmess(dsp, gensym("tick"), 1, &a);
    allocs.stop(state, "allocs");
    typedmess(dsp, gensym("stop"), 0, nullptr);
    object_free(fs);
}
/* 40,000 blocks are 53 s, inside the minute: every block plays. The file at
 * 48 kHz is copied, at 44.1 kHz resampled. */
BENCHMARK(FilestreamBlock)->Arg(48000)->Arg(44100)->Iterations(40000);

} // namespace

BENCHMARK_MAIN();
