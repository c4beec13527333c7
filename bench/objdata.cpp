/* The object database filtered whole, as the objects-by-category box asks
 * for it: 2,000 entries in 40 categories (a fifth of them palette objects),
 * one filter that keeps the names holding a letter, grouped and sorted.
 *
 * Run: build/bench/bench_objdata (the file is made under /tmp and removed
 * at exit). */
#include "browser/objdb/objdata.h"
#include "tests/support/startup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string database(long n)
{
    std::string text = "{";
    for (long i = 0; i < n; i++) {
        std::string name = "object" + std::to_string(i * 7919 % n);
        std::string cats = "[\"Category" + std::to_string(i % 40) + "\", \"Basic\"]";
        text += (i ? ", \"" : "\"") + name + "\": {\"digest\": \"does thing " + std::to_string(i) + "\", ";
        text += i % 5 ? "\"category\": " + cats + "}" : "\"palette\": {\"category\": " + cats + "}}";
    }
    return text + "}";
}

long holding_a_seven(void *, symbol *name, symbol *, long, symbol *) { return std::strchr(name->name, '7') != nullptr; }

void BM_FilterTheDatabase(benchmark::State &state)
{
    const long n = (long)state.range(0);
    vektest::start(VEK_TARGET_EDITOR);
    char tmpl[] = "/tmp/bench_objdata.XXXXXX";
    std::string dir = mkdtemp(tmpl), file = dir + "/" OBJDATA_FILENAME;
    std::ofstream(file) << database(n);
    const char *files[] = {file.c_str()};
    if (objdata_initfromfiles(files, 1) != 0) {
        state.SkipWithError("the database was not read");
        return;
    }
    long categories = 0;
    for (auto _ : state) {
        t_objdata_result *r = objdata_performfilter(holding_a_seven, nullptr, 0, 0, nullptr);
        categories = objdata_result_categorycount(r);
        benchmark::DoNotOptimize(categories);
        objdata_result_free(r);
    }
    state.counters["categories"] = (double)categories;
    objdata_free();
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FilterTheDatabase)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
