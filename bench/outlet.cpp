// The message hot path: outlet to a connected object, and typed dispatch by
// selector on a class with 50 methods.
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Sends messages from one sink's outlet to another sink, or straight to it by selector, and times
// each send. The class is registered once, and each benchmark builds its own connected pair. The
// sink methods only add to a total, which is read after the loop so that the work stays
// observable.
struct sink {
    object ob;
    outlet *out;
    long total;
    double ftotal;
};

vekclass *s_sink;

// Depends on s_sink being set, so sink_class must have run before an object is made.
void *sink_new() { sink *x = (sink *)object_alloc(s_sink); x->out = outlet_new(x, nullptr); return x; }
void sink_int(sink *x, long n) { x->total += n; }
void sink_float(sink *x, double f) { x->ftotal += f; }
void sink_list(sink *x, symbol *, long argc, atom *) { x->total += argc; }
void sink_anything(sink *x, symbol *, long argc, atom *) { x->total += argc; }
void sink_m(sink *x, long n) { x->total += n; }

vekclass *sink_class()
{
    if (!s_sink) {
        s_sink = class_new("bench_sink", (method)sink_new, nullptr, sizeof(sink), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_sink, (method)sink_int, "int", ATOM_LONG, 0);
        class_addmethod(s_sink, (method)sink_float, "float", ATOM_FLOAT, 0);
        class_addmethod(s_sink, (method)sink_list, "list", ATOM_GIMME, 0);
        class_addmethod(s_sink, (method)sink_anything, "anything", ATOM_GIMME, 0);
        // These 46, m0 to m45, and the four above make the 50 methods.
        for (int i = 0; i < 46; i++)
            class_addmethod(s_sink, (method)sink_m, ("m" + std::to_string(i)).c_str(), ATOM_LONG, 0);
        // Registration lets pair create the sinks by name.
        class_register(gensym("nobox"), s_sink);
    }
    return s_sink;
}

// Owns both objects. Only src's outlet is connected, so a message ends at dst; src is freed first,
// while its target still exists.
struct pair {
    sink *src, *dst;
    pair()
    {
        sink_class();
        src = (sink *)object_new(gensym("nobox"), gensym("bench_sink"));
        dst = (sink *)object_new(gensym("nobox"), gensym("bench_sink"));
        outlet_add(src->out, dst);
    }
    ~pair()
    {
        object_free(src);
        object_free(dst);
    }
};

void BM_outlet_int(benchmark::State &state)
{
    pair p;
    long n = 0;
    for (auto _ : state)
        outlet_int(p.src->out, n++);
    benchmark::DoNotOptimize(p.dst->total);
}
BENCHMARK(BM_outlet_int);

void BM_outlet_float(benchmark::State &state)
{
    pair p;
    for (auto _ : state)
        outlet_float(p.src->out, 0.5);
    benchmark::DoNotOptimize(p.dst->ftotal);
}
BENCHMARK(BM_outlet_float);

void BM_outlet_list(benchmark::State &state)
{
    pair p;
    atom av[3];
    atom_setlong(av, 1);
    atom_setfloat(av + 1, 2.5);
    atom_setsym(av + 2, gensym("x"));
    for (auto _ : state)
        outlet_list(p.src->out, nullptr, 3, av);
    benchmark::DoNotOptimize(p.dst->total);
}
BENCHMARK(BM_outlet_list);

void BM_outlet_anything(benchmark::State &state)
{
    pair p;
    atom av[2];
    atom_setlong(av, 1);
    atom_setsym(av + 1, gensym("y"));
    // No method bears this name, so the message lands in the "anything" method, which adds 2 each
    // time.
    symbol *sel = gensym("whatever");
    for (auto _ : state)
        outlet_anything(p.src->out, sel, 2, av);
    benchmark::DoNotOptimize(p.dst->total);
}
BENCHMARK(BM_outlet_anything);

void BM_typedmess_50_methods(benchmark::State &state)
{
    pair p;
    atom a;
    atom_setlong(&a, 1);
    // The selector is looked up once outside the loop, so only the dispatch is timed; m37 is one
    // of the numbered methods.
    symbol *sel = gensym("m37");
    for (auto _ : state)
        typedmess(p.dst, sel, 1, &a);
    benchmark::DoNotOptimize(p.dst->total);
}
BENCHMARK(BM_typedmess_50_methods);

} // namespace

BENCHMARK_MAIN();
