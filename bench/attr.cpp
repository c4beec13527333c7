// Attribute access by name on an offset attribute: the typed getter and
// setter, the same through object_method by the attribute's selector, and a
// setter with a client attached (the notification path).
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

struct subject {
    object ob;
    t_atom_long value;
};

vekclass *subject_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("bench_attr_subject", nullptr, nullptr, sizeof(subject), nullptr, ATOM_NOTHING, 0);
        class_addattr(k, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, offsetof(subject, value)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_vek_err quiet_notify(void *, symbol *, symbol *, void *, void *) { return VEK_ERR_NONE; }

void BM_GetLong(benchmark::State &state)
{
    subject *x = (subject *)object_alloc(subject_class());
    symbol *name = gensym("value");
    x->value = 3;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_attr_getlong(x, name));
    object_free(x);
}
BENCHMARK(BM_GetLong);

void BM_SetLong(benchmark::State &state)
{
    subject *x = (subject *)object_alloc(subject_class());
    symbol *name = gensym("value");
    t_atom_long i = 0;
    for (auto _ : state)
        object_attr_setlong(x, name, i++);
    benchmark::DoNotOptimize(x->value);
    object_free(x);
}
BENCHMARK(BM_SetLong);

void BM_SetLongWithClient(benchmark::State &state)
{
    static vekclass *listener = [] {
        vekclass *k = class_new("bench_attr_listener", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)quiet_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    subject *x = (subject *)object_alloc(subject_class());
    object *client = (object *)object_alloc(listener);
    object_attach_byptr_register(client, x, gensym("nobox"));
    symbol *name = gensym("value");
    t_atom_long i = 0;
    for (auto _ : state)
        object_attr_setlong(x, name, i++);
    object_free(x);
    object_free(client);
}
BENCHMARK(BM_SetLongWithClient);

void BM_MethodSet(benchmark::State &state)
{
    subject *x = (subject *)object_alloc(subject_class());
    symbol *name = gensym("value");
    atom a;
    atom_setlong(&a, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method(x, name, (void *)1, &a));
    object_free(x);
}
BENCHMARK(BM_MethodSet);

void BM_MethodGet(benchmark::State &state)
{
    subject *x = (subject *)object_alloc(subject_class());
    symbol *getter = gensym("getvalue");
    atom room[1];
    for (auto _ : state) {
        long ac = 1;
        atom *av = room;
        benchmark::DoNotOptimize(object_method(x, getter, &ac, &av));
    }
    object_free(x);
}
BENCHMARK(BM_MethodGet);

} // namespace

BENCHMARK_MAIN();
