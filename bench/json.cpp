// JSON read and write throughput on a generated 20 MB patcher-like
// document (nested dictionaries, arrays of numbers and strings), beside the
// same document read into and written from nlohmann::json in the same
// program. Bytes per second are of the document's text.
//   bench_json --benchmark_min_time=2
#include "kernel/vek.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace {

// A patcher: boxes with attributes and rectangles, some holding a
// subpatcher of their own, and the patch cords between them.
class document {
public:
    // The member initialisers below have run before this body starts, so the recursion finds its
    // generator and counter ready. The 0 passed as box count is no limit: at depth 1 the length of
    // the text ends the loop.
    explicit document(size_t target) : target_(target)
    {
        out_ = "{\n\t\"patcher\" : ";
        patcher(1, 0);
        out_ += "\n}\n";
    }
    const std::string &text() const { return out_; }

private:
    // The fixed seed repeats the same sequence of draws in each run, which keeps runs comparable.
    std::mt19937 rng_{20240601};
    std::string out_;
    size_t target_;
    long id_ = 0;

    double coord() { return (double)(rng_() % 4000) + (rng_() % 4 ? 0.0 : 0.5); }
    std::string num(double v)
    {
        // to_string writes six decimals and the trailing zeros go: 12.500000 becomes 12.5, while
        // 12.000000 becomes "12." and gets one zero back below. The search stops at the point, so
        // 200.000000 keeps the zeros of 200.
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s += '0';
        return s;
    }
    void rect()
    {
        out_ += "[ " + num(coord()) + ", " + num(coord()) + ", " + num(50 + rng_() % 200) + ", 22.0 ]";
    }
    void box(int depth)
    {
        static const char *texts[] = {"metro 100", "+ 1", "print result", "route set clear", "pack 0 0. sym",
                                      "dict.compare @unordered 1", "prepend set", "t b b i", "loadbang", "gate 2"};
        // All depths share this counter, so no two boxes in the document get the same id.
        long id = ++id_;
        out_ += "{ \"box\" : { \"id\" : \"obj-" + std::to_string(id) + "\", \"maxclass\" : \"newobj\", ";
        out_ += "\"numinlets\" : " + std::to_string(1 + rng_() % 3) + ", \"numoutlets\" : " +
                std::to_string(1 + rng_() % 3) + ", \"outlettype\" : [ \"\", \"bang\", \"int\" ], ";
        out_ += "\"patching_rect\" : ";
        rect();
        out_ += ", \"presentation_rect\" : ";
        rect();
        out_ += ", \"fontsize\" : 12.0, \"fontname\" : \"Arial\", \"text\" : \"" +
                std::string(texts[rng_() % 10]) + "\", \"varname\" : \"u" + std::to_string(rng_() % 1000000) +
                "\", \"hidden\" : 0, \"bgcolor\" : [ 0.2, 0.2, 0.2, 1.0 ]";
        // About one box in 40 nests a patcher of 30 boxes, on average 0.75 per subpatcher, so the
        // recursion dies out by itself; the depth test still caps it at depth 4.
        if (depth < 4 && rng_() % 40 == 0) {
            out_ += ", \"patcher\" : ";
            patcher(depth + 1, 30);
        }
        out_ += " } }";
    }
    void patcher(int depth, int boxes)
    {
        out_ += "{ \"fileversion\" : 1, \"appversion\" : { \"major\" : 8, \"minor\" : 6, \"revision\" : 4 }, ";
        out_ += "\"rect\" : ";
        rect();
        out_ += ", \"gridsize\" : [ 15.0, 15.0 ], \"boxes\" : [ ";
        long first = id_ + 1;
        /* the top patcher takes boxes until the document is big enough */
        for (int i = 0; depth == 1 ? out_.size() < target_ * 9 / 10 : i < boxes; i++) {
            if (i)
                out_ += ", ";
            box(depth);
            // The cord loop needs the box count, which at the top is known only when the size test
            // ends this loop. Stopping at nine tenths of the target, 18,874,368 of 20,971,520
            // bytes, leaves room for the cords.
            if (depth == 1)
                boxes = i + 1;
        }
        out_ += " ], \"lines\" : [ ";
        // One cord fewer than boxes: 30 boxes give 29, and 0 or 1 give none.
        for (int i = 0; i + 1 < boxes; i++) {
            if (i)
                out_ += ", ";
            out_ += "{ \"patchline\" : { \"destination\" : [ \"obj-" + std::to_string(first + i + 1) +
                    "\", 0 ], \"source\" : [ \"obj-" + std::to_string(first + i) + "\", " +
                    std::to_string(rng_() % 2) + " ] } }";
        }
        out_ += " ] }";
    }
};

const std::string &text()
{
    // Built on the first call and then shared. The benchmarks fetch it before their loops, so
    // generating it is not timed.
    static document doc(20u << 20);
    return doc.text();
}

_dictionary *read_vek(const std::string &json)
{
    _jsonreader *r = jsonreader_new();
    atom a;
    // Set beforehand so that a parse that stores nothing gives null below, not a read of an
    // uninitialised atom.
    a.a_type = ATOM_NOTHING;
    jsonreader_parse_len(r, json.data(), (long)json.size(), &a);
    // The reader is freed here, but the dictionary passes to the caller, who must free it.
    object_free(r);
    return atomisdictionary(&a) ? (_dictionary *)a.a_w.w_obj : nullptr;
}

void BM_ReadVek(benchmark::State &state)
{
    const std::string &json = text();
    for (auto _ : state) {
        _dictionary *d = read_vek(json);
        if (!d)
            state.SkipWithError("the document did not parse");
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)json.size());
}
BENCHMARK(BM_ReadVek)->Unit(benchmark::kMillisecond);

void BM_ReadNlohmann(benchmark::State &state)
{
    const std::string &json = text();
    for (auto _ : state) {
        // Held on the heap so that the delete can fall inside the pause; a local value would be
        // destroyed with the clock running.
        auto *j = new nlohmann::json(nlohmann::json::parse(json));
        state.PauseTiming();
        delete j;
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)json.size());
}
BENCHMARK(BM_ReadNlohmann)->Unit(benchmark::kMillisecond);

// Writing counts the bytes of the generated document for both, so that the
// two rates compare the same work (the two layouts differ in size).
void BM_WriteVek(benchmark::State &state)
{
    _dictionary *d = read_vek(text());
    for (auto _ : state) {
        _jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        benchmark::DoNotOptimize(*h);
        object_free(w);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text().size());
    object_free(d);
}
BENCHMARK(BM_WriteVek)->Unit(benchmark::kMillisecond);

void BM_WriteNlohmann(benchmark::State &state)
{
    nlohmann::json j = nlohmann::json::parse(text());
    for (auto _ : state) {
        // Indents by one tab a level; without these arguments dump writes everything on one line.
        std::string s = j.dump(1, '\t');
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text().size());
}
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
