// The "array." operators, each family on 1,000,000-element arrays: an
// array message naming the input goes into inlet 0 (the input stage
// clones it, the box computes and sends its result by name).
// Run: build/bench/bench_arrayops (items_per_second: elements per second;
// allocs_per_op: heap allocations per operation, -1 under the sanitizers).
#include "objects/audiobuffer.h"
#include "objects/common.h"
#include "objects/objects.h"
#include "bench/alloccount.h"
#include "bench/boxfeed.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr long kElements = 1000000;

void start()
{
    // The static's initializer runs once, however many benchmarks call start(), so the kernel is
    // set up a single time.
    static bool done = [] {
        systhread_setmainthread();
        vek_internals_init();
        return true;
    }();
    (void)done;
}

/* A registered array of n atoms: distinct longs, or shuffled ones. */
symbol *source(const char *name, bool shuffled)
{
    start();
    symbol *s = gensym(name);
    if (_atomarray *old = arrayobj_findregistered_retain(s)) {
        // The lookup took a reference, which is given back at once: the array stays registered for
        // the whole program, and only its name is needed.
        arrayobj_release(old);
        return s;
    }
    std::vector<atom> v(kElements);
    vek_xoshiro256 rng;
    // The fixed seed gives the same values in each run, so timings can be compared.
    random_xoshiro256_seed(1, &rng);
    for (long i = 0; i < kElements; i++)
        atom_setlong(&v[i], shuffled ? (t_atom_long)(random_xoshiro256_nextint(&rng) % kElements) : i);
    _atomarray *a = atomarray_new(kElements, v.data());
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
    arrayobj_register(a, &s); /* kept for the program's life */
    return s;
}

void send_array(void *box, long inlet, symbol *name)
{
    send_named(box, inlet, VEK_SYM("array"), name);
}

/* Runs the box on the source: optional right input first, then inlet 0. */
void run(benchmark::State &state, const std::string &text, bool shuffled = false, long right = -1,
         const char *helper = nullptr)
{
    symbol *src = source(shuffled ? "bench_arrayops_shuffled" : "bench_arrayops_src", shuffled);
    void *box = vekobj::box_fromtext(text.c_str());
    void *help = helper ? vekobj::box_fromtext(helper) : nullptr;
    if (help) { /* answers each question: element out of outlet 1, answer into inlet 1 */
        // Both connections must be in place before the first array is sent, as the box asks its
        // questions while it works through the input.
        outlet_add(outlet_nth(box, 1), help);
        outlet_add(outlet_nth(help, 0), inlet_nth(box, 1));
    }
    // Inlet 0 sets off the work, so the second array has to be there first. Any value of right
    // below 1 means that the box takes none.
    if (right > 0)
        send_array(box, right, src);
    send_array(box, 0, src); /* warm the caches up */
    // Counting starts after the first send, so allocations made only once, on first use, stay out
    // of the figure.
    AllocCount count;
    for (auto _ : state)
        send_array(box, 0, src);
    // Stops before the boxes are freed, so that only the loop is counted.
    count.stop(state, "allocs_per_op");
    state.SetItemsProcessed(state.iterations() * kElements);
    object_free(box);
    if (help)
        object_free(help);
}

void BM_ElementAndSlice(benchmark::State &state)
{
    static const char *const boxes[] = {"array.reverse", "array.rotate 7", "array.subarray 10 -10", "array.thin",
                                        "array.flatten", "array.indexmap 5 6 7"};
    state.SetLabel(boxes[state.range(0)]);
    run(state, boxes[state.range(0)]);
}
// The range indexes boxes, so its end must follow the list: six texts, 0 to 5.
BENCHMARK(BM_ElementAndSlice)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_IterationAndConversion(benchmark::State &state)
{
    static const char *const boxes[] = {"array.iter", "array.tolist", "array.stream 3"};
    state.SetLabel(boxes[state.range(0)]);
    run(state, boxes[state.range(0)]);
}
BENCHMARK(BM_IterationAndConversion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Callbacks(benchmark::State &state)
{
    if (state.range(0) == 0) {
        state.SetLabel("array.sort @simple 1");
        // Sorting gets the shuffled array, since the plain one is already in order.
        return run(state, "array.sort @simple 1", true);
    }
    state.SetLabel("array.filter answered by > 500000");
    // The helper box answers for each element. Of the values 0 to 999999, the 499,999 from 500001
    // up pass the test, so both answers come up about equally often.
    run(state, "array.filter", false, -1, "> 500000");
}
BENCHMARK(BM_Callbacks)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_SearchAndRouting(benchmark::State &state)
{
    static const char *const boxes[] = {"array.compare", "array.union", "array.routepass a b c d e f g h i j k 0"};
    state.SetLabel(boxes[state.range(0)]);
    // The first two boxes take a second array in inlet 1 and get the same source there, so both
    // sides are equal. The third works on inlet 0 alone.
    run(state, boxes[state.range(0)], false, state.range(0) < 2 ? 1 : -1);
}
BENCHMARK(BM_SearchAndRouting)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_IndexOf(benchmark::State &state)
{
    start();
    symbol *src = source("bench_arrayops_src", false);
    _atomarray *term = atomarray_new(0, nullptr);
    atom last;
    atom_setlong(&last, kElements - 1);
    atomarray_appendatom(term, &last);
    // Starts as null and has its name filled in by the registration; the loop then sends the array
    // under that name.
    symbol *tn = nullptr;
    term = arrayobj_register(term, &tn);
    void *box = vekobj::box_fromtext("array.indexof");
    // Sent once, outside the loop, so that only the search is timed.
    send_array(box, 1, src);
    AllocCount count;
    for (auto _ : state)
        send_array(box, 0, tn); /* the whole array is searched for its last element */
    count.stop(state, "allocs_per_op");
    state.SetItemsProcessed(state.iterations() * kElements);
    object_free(box);
    // Only the search term is given back; the source stays registered for other benchmarks.
    arrayobj_release(term);
}
BENCHMARK(BM_IndexOf)->Unit(benchmark::kMillisecond);

void BM_BufferExchange(benchmark::State &state)
{
    // Needed here because the buffer is made before run() gets to call it.
    start();
    void *buffer = audiobuffer_new(gensym("bench_arrayops_buffer"), kElements, 1);
    if (state.range(0) == 0) {
        state.SetLabel("array.tobuffer");
        run(state, "array.tobuffer bench_arrayops_buffer");
    } else {
        state.SetLabel("array.frombuffer @flatsinglechannel 1");
        // This box is driven by a bang and takes no array, so run() does not fit. There is no
        // warm-up here, and the first bang's allocations are counted too.
        void *box = vekobj::box_fromtext("array.frombuffer bench_arrayops_buffer @flatsinglechannel 1");
        AllocCount count;
        for (auto _ : state)
            object_method(box, VEK_SYM("bang"));
        count.stop(state, "allocs_per_op");
        state.SetItemsProcessed(state.iterations() * kElements);
        object_free(box);
    }
    // The buffer goes last, after the box that refers to it by name is freed in either branch.
    object_free(buffer);
}
BENCHMARK(BM_BufferExchange)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
