/* gensym against a std::unordered_map<std::string,int> lookup: interning
 * new names, and looking up names that already exist. */
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kNames = 1000000;

// Builds a prefix's million names on first use and keeps them for the life of the program. The
// returned reference stays good when other prefixes are added, since an unordered_map does not
// move its elements on a rehash.
const std::vector<std::string> &names(const char *prefix)
{
    static std::unordered_map<std::string, std::vector<std::string>> sets;
    auto &v = sets[prefix];
    if (v.empty()) {
        v.reserve(kNames);
        // The multiplier scatters the leading digits so that neighbours differ early, and the
        // index at the end keeps every name unique: with prefix "old_", i = 1 gives
        // "old_427799_1".
        for (size_t i = 0; i < kNames; i++)
            v.push_back(std::string(prefix) + std::to_string(i * 2654435761u % 1000003u) + "_" +
                        std::to_string(i));
    }
    return v;
}

void BM_GensymExisting(benchmark::State &state)
{
    // This untimed pass interns every name, so the timed loop meets only existing ones.
    const auto &v = names("old_");
    for (const auto &n : v)
        gensym(n.c_str());
    for (auto _ : state)
        for (const auto &n : v)
            benchmark::DoNotOptimize(gensym(n.c_str()));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_GensymExisting)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapFind(benchmark::State &state)
{
    const auto &v = names("map_");
    std::unordered_map<std::string, int> map;
    // Room for all the names up front avoids rehashing while the map fills.
    map.reserve(kNames);
    int k = 0;
    for (const auto &n : v)
        map.emplace(n, k++);
    for (auto _ : state)
        for (const auto &n : v)
            benchmark::DoNotOptimize(map.find(n));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);

/* The same few names over and over, as message selectors are. */
void BM_GensymRepeated(benchmark::State &state)
{
    const char *sel[] = {"bang", "int", "float", "list", "anything", "set", "getvaluetext", "patching_rect"};
    for (auto _ : state)
        for (const char *s : sel)
            benchmark::DoNotOptimize(gensym(s));
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_GensymRepeated);

void BM_UnorderedMapRepeated(benchmark::State &state)
{
    // These are std::string, not literals as in the gensym case, so find builds no temporary key
    // inside the timed loop.
    const std::string sel[] = {"bang", "int", "float", "list", "anything", "set", "getvaluetext", "patching_rect"};
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < 8; i++)
        map.emplace(sel[i], i);
    for (auto _ : state)
        for (const auto &s : sel)
            benchmark::DoNotOptimize(map.find(s));
    // The 8 is the length of sel and must change with it, as must the filling loop's bound.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_UnorderedMapRepeated);

/* Each run interns a million names nobody has made before. */
void BM_GensymNew(benchmark::State &state)
{
    // Static, so the prefix moves on ("new0_", "new1_") even if the function is entered again; a
    // repeated prefix would time lookups instead.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto &v = names(("new" + std::to_string(round++) + "_").c_str());
        state.ResumeTiming();
        for (const auto &n : v)
            benchmark::DoNotOptimize(gensym(n.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
// The count is fixed because each iteration adds another million strings that names() never
// releases.
BENCHMARK(BM_GensymNew)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
