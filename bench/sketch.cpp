// Image-buffer benchmarks: "sketch_image" messages on a 1024 x 1024 image,
// in megapixels per second, with the heap allocations each message makes
// (counted by the benchmarks' allocation counter), beside a plain copy of
// as many words as the ceiling.
#include "alloccount.h"
#include "graphics/sketch_image.h"
#include "kernel/vek.h"
#include "tests/support/atoms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const long kSide = 1024;

void *make_image(long side)
{
    sketch_image_init();
    atom size[2];
    atom_setlong(size, side);
    atom_setlong(size + 1, side);
    return object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, size);
}

// Sends msg with args (a leading "@" stands for a second image) to a kSide image.
void run(benchmark::State &state, const char *msg, const std::string &args)
{
    void *image = make_image(kSide), *other = make_image(kSide);
    std::vector<atom> av = vektest::atoms_of(args);
    if (!av.empty() && atom_getsym(av.data()) == gensym("@"))
        atom_setobj(av.data(), other);
    /* colour and alpha in every channel, so no operation takes a shortcut */
    std::vector<atom> colour = vektest::atoms_of("0.8 0.5 0.25 0.5");
    object_method(image, gensym("clear"), (void *)4, colour.data());
    object_method(other, gensym("clear"), (void *)4, colour.data());
    symbol *sel = gensym(msg);
    AllocCount allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method(image, sel, (void *)(t_ptr_int)av.size(), av.data()));
    allocations.stop(state, "allocs/op");
    state.counters["Mpixel/s"] = benchmark::Counter((double)kSide * kSide * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    object_free(other);
    object_free(image);
}

void BM_clear(benchmark::State &s) { run(s, "clear", "1 0.5 0.25 0.5"); }
void BM_clearchannel(benchmark::State &s) { run(s, "clearchannel", "green 0.5"); }
void BM_premultiply(benchmark::State &s) { run(s, "premultiply", ""); }
void BM_unpremultiply(benchmark::State &s) { run(s, "unpremultiply", ""); }
void BM_alphachroma(benchmark::State &s) { run(s, "alphachroma", "0 0 0 0.1 0.1 0 1"); }
void BM_adjustchannel(benchmark::State &s) { run(s, "adjustchannel", "red -1 1"); }
void BM_flip(benchmark::State &s) { run(s, "flip", ""); }
void BM_copypixels(benchmark::State &s) { run(s, "copypixels", "@"); }
void BM_blendpixels(benchmark::State &s) { run(s, "blendpixels", "@ 0.5"); }
void BM_copychannel(benchmark::State &s) { run(s, "copychannel", "@ red alpha 1"); }
void BM_blendchannel(benchmark::State &s) { run(s, "blendchannel", "@ 0.5 red green"); }
void BM_swapxy(benchmark::State &s) { run(s, "swapxy", ""); }

// Rescaling 1024 x 1024 to 512 x 512 and back: megapixels of the larger side.
void BM_scale(benchmark::State &state)
{
    void *image = make_image(kSide);
    std::vector<atom> down = vektest::atoms_of("512 512"), up = vektest::atoms_of("1024 1024");
    AllocCount allocations;
    for (auto _ : state) {
        object_method(image, gensym("scale"), (void *)2, down.data());
        object_method(image, gensym("scale"), (void *)2, up.data());
    }
    allocations.stop(state, "allocs/2 ops");
    state.counters["Mpixel/s"] = benchmark::Counter(2.0 * kSide * kSide * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    object_free(image);
}

// The ceiling: copying 1024 x 1024 words with no image around them.
void BM_baseline_copy(benchmark::State &state)
{
    std::vector<uint32_t> from((size_t)(kSide * kSide), 1u), to(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)kSide * kSide * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_baseline_copy);
BENCHMARK(BM_clear);
BENCHMARK(BM_clearchannel);
BENCHMARK(BM_premultiply);
BENCHMARK(BM_unpremultiply);
BENCHMARK(BM_alphachroma);
BENCHMARK(BM_adjustchannel);
BENCHMARK(BM_flip);
BENCHMARK(BM_copypixels);
BENCHMARK(BM_blendpixels);
BENCHMARK(BM_copychannel);
BENCHMARK(BM_blendchannel);
BENCHMARK(BM_swapxy);
BENCHMARK(BM_scale);
BENCHMARK_MAIN();
