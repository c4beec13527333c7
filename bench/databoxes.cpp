// The data boxes on their hot paths: "get" and "set" with key paths on a
// dict box of 100,000 entries, and the array layer moving 1,000,000-element
// arrays (the input stage cloning an array message into a box, and the
// shared atom comparison over two such arrays).
// Run: build/bench/bench_databoxes (items_per_second: messages per second
// for the dict, elements per second for the arrays).
#include "objects/common.h"
#include "objects/dict.h"
#include "objects/objects.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr long kEntries = 100000;
constexpr long kElements = 1000000;

void *box(const std::string &text)
{
    return vekobj::box_fromtext(text.c_str());
}

/* A dict box bound to "benchdict" holding k0..k99999, each {"v": i}. */
void *filled_dict()
{
    vek_internals_init();
    void *d = box("dict benchdict");
    _dictionary *own = dictobj_findregistered_retain(gensym("benchdict"));
    for (long i = 0; i < kEntries; i++) {
        _dictionary *sub = dictionary_new();
        dictionary_appendlong(sub, gensym("v"), i);
        dictionary_appenddictionary(own, gensym(("k" + std::to_string(i)).c_str()), (object *)sub);
    }
    dictobj_release(own);
    return d;
}

std::vector<atom> key_atoms(const char *suffix, bool withvalue)
{
    std::vector<atom> keys(kEntries * (withvalue ? 2 : 1));
    for (long i = 0; i < kEntries; i++) {
        atom_setsym(&keys[i * (withvalue ? 2 : 1)], gensym(("k" + std::to_string(i) + suffix).c_str()));
        if (withvalue)
            atom_setlong(&keys[i * 2 + 1], i + 1);
    }
    return keys;
}

void BM_DictGetPath(benchmark::State &state)
{
    void *d = filled_dict();
    std::vector<atom> keys = key_atoms("::v", false);
    long i = 0;
    for (auto _ : state) {
        typedmess(d, gensym("get"), 1, &keys[i]);
        i = (i + 1) % kEntries;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(d);
}
BENCHMARK(BM_DictGetPath);

void BM_DictSetPath(benchmark::State &state)
{
    void *d = filled_dict();
    std::vector<atom> pairs = key_atoms("::v", true);
    long i = 0;
    for (auto _ : state) {
        typedmess(d, gensym("set"), 2, &pairs[i * 2]);
        i = (i + 1) % kEntries;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(d);
}
BENCHMARK(BM_DictSetPath);

_atomarray *big_array(const char *name)
{
    std::vector<atom> v(kElements);
    for (long i = 0; i < kElements; i++)
        atom_setlong(&v[i], i);
    _atomarray *a = atomarray_new(kElements, v.data());
    atomarray_flags(a, 3);
    symbol *n = gensym(name);
    return arrayobj_register(a, &n);
}

void BM_ArrayMessageIntoBox(benchmark::State &state)
{
    vek_internals_init();
    _atomarray *src = big_array("benchsrc");
    void *a = box("array");
    atom name;
    atom_setsym(&name, gensym("benchsrc"));
    for (auto _ : state)
        typedmess(a, gensym("array"), 1, &name);
    state.SetItemsProcessed(state.iterations() * kElements);
    object_free(a);
    object_free(src);
}
BENCHMARK(BM_ArrayMessageIntoBox)->Unit(benchmark::kMillisecond);

void BM_ArrayCompareAtoms(benchmark::State &state)
{
    std::vector<atom> a(kElements), b(kElements);
    for (long i = 0; i < kElements; i++) {
        atom_setfloat(&a[i], i * 0.5);
        atom_setfloat(&b[i], i * 0.5 + 1e-9);
    }
    for (auto _ : state) {
        long diff = 0;
        for (long i = 0; i < kElements; i++)
            diff += arrayobj_compare_atoms(&a[i], &b[i]);
        benchmark::DoNotOptimize(diff);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ArrayCompareAtoms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
