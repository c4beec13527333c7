// Attribute access by name on an offset attribute: the typed getter and
// setter, the same through object_method by the attribute's selector, and a
// setter with a client attached (the notification path); a class given
// thousands of attributes with settings, as unknown preference keys are.
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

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

/* Each iteration a fresh class: range(0) attributes, each with the two
 * settings an unknown preference key gets, then each found by name. */
void BM_AddClassAttributes(benchmark::State &state)
{
    const long n = (long)state.range(0);
    std::vector<symbol *> names;
    for (long i = 0; i < n; i++)
        names.push_back(gensym(("bench_key_" + std::to_string(i)).c_str()));
    atom one;
    atom_setlong(&one, 1);
    long made = 0;
    for (auto _ : state) {
        std::string cname = "bench_attr_many_" + std::to_string(made++);
        vekclass *c = class_new(cname.c_str(), nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        for (symbol *name : names) {
            class_addattr(c, attribute_new(name->name, nullptr, 0, nullptr, nullptr));
            class_attr_addattr_atoms(c, name->name, "save", gensym("long"), 0, 1, &one);
            class_attr_addattr_atoms(c, name->name, "invisible", gensym("long"), 0, 1, &one);
        }
        for (symbol *name : names)
            benchmark::DoNotOptimize(class_attr_get(c, name));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddClassAttributes)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

/* Each iteration a fresh object of a class of range(0) attributes, every
 * attribute touched once (marked modified), then each asked whether it is:
 * past the class's ordered marks each name takes a place of the object's
 * own list, as an unknown preference key's does. */
void BM_MarkManyAttributes(benchmark::State &state)
{
    const long n = (long)state.range(0);
    std::vector<symbol *> names;
    for (long i = 0; i < n; i++)
        names.push_back(gensym(("bench_mark_" + std::to_string(i)).c_str()));
    static long made = 0;
    std::string cname = "bench_attr_marks_" + std::to_string(made++);
    vekclass *c = class_new(cname.c_str(), nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    for (symbol *name : names)
        class_addattr(c, attribute_new(name->name, nullptr, 0, nullptr, nullptr));
    for (auto _ : state) {
        object *o = (object *)object_alloc(c);
        for (symbol *name : names)
            object_attr_touch(o, name);
        long modified = 0;
        for (symbol *name : names)
            modified += object_attr_modified(o, name);
        benchmark::DoNotOptimize(modified);
        object_free(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MarkManyAttributes)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
