// The "string." operators on a 1 MB text, each beside std::string doing
// the same work in this program: a string message naming the text goes
// into inlet 0 (the input stage copies it, the box computes into its
// outlet text and sends it by name).
// Run: build/bench/bench_stringops (bytes_per_second; allocs_per_op: heap
// allocations per operation, -1 under the sanitizers). Pairs are named
// BM_<operation>/box and BM_<operation>/std.
#include "objects/common.h"
#include "objects/objects.h"
#include "bench/alloccount.h"
#include "bench/boxfeed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr long kBytes = 1 << 20;

/* 1 MB of words of ASCII letters, one "needle" at the very end. */
const std::string &text()
{
    static const std::string t = [] {
        std::string s;
        vek_xoshiro256 rng;
        random_xoshiro256_seed(3, &rng);
        while ((long)s.size() < kBytes - 7) {
            long n = 1 + (long)(random_xoshiro256_nextint(&rng) % 9);
            for (long i = 0; i < n; i++)
                s += (char)('a' + random_xoshiro256_nextint(&rng) % 26);
            s += ' ';
        }
        s.resize(kBytes - 6);
        return s + "needle";
    }();
    return t;
}

symbol *registered(const char *name, const std::string &t)
{
    static bool started = [] {
        systhread_setmainthread();
        vek_internals_init();
        return true;
    }();
    (void)started;
    symbol *s = gensym(name);
    if (_string *old = stringobj_findregistered_retain(s)) {
        stringobj_release(old);
        return s;
    }
    stringobj_register(string_new(t.c_str()), &s); /* kept for the program's life */
    return s;
}

void send_string(void *box, long inlet, symbol *name)
{
    send_named(box, inlet, VEK_SYM("string"), name);
}

/* The box on the text in inlet 0, with right (when given) in inlet 1. */
void run_box(benchmark::State &state, const char *text_of_box, symbol *left = nullptr, symbol *right = nullptr)
{
    symbol *src = registered("bench_stringops_src", text());
    void *box = vekobj::box_fromtext(text_of_box);
    if (right)
        send_string(box, 1, right);
    send_string(box, 0, left ? left : src);
    AllocCount count;
    for (auto _ : state)
        send_string(box, 0, left ? left : src);
    count.stop(state, "allocs_per_op");
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.SetLabel(text_of_box);
    object_free(box);
}

/* The std::string side: a copy of the text in (as the input stage makes
 * one) and the operation into a kept result. */
template <class F> void run_std(benchmark::State &state, F op)
{
    const std::string &t = text();
    std::string in, out;
    AllocCount count;
    for (auto _ : state) {
        in = t;
        op(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    count.stop(state, "allocs_per_op");
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Reverse(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.reverse");
    run_std(state, [](const std::string &in, std::string &out) { out.assign(in.rbegin(), in.rend()); });
}
BENCHMARK(BM_Reverse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ToUpper(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.toupper");
    run_std(state, [](const std::string &in, std::string &out) {
        out = in;
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    });
}
BENCHMARK(BM_ToUpper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Substring(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.substring 10 -10");
    run_std(state, [](const std::string &in, std::string &out) { out = in.substr(10, in.size() - 19); });
}
BENCHMARK(BM_Substring)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Length(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.length");
    run_std(state, [](const std::string &in, std::string &out) {
        long n = 0;
        for (unsigned char c : in)
            n += (c & 0xc0) != 0x80;
        out.assign(1, (char)n);
    });
}
BENCHMARK(BM_Length)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.replaceall e EE");
    run_std(state, [](const std::string &in, std::string &out) {
        out.clear();
        size_t from = 0;
        for (size_t at; (at = in.find('e', from)) != std::string::npos; from = at + 1)
            out.append(in, from, at - from).append("EE");
        out.append(in, from, std::string::npos);
    });
}
BENCHMARK(BM_ReplaceAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IndexOf(benchmark::State &state)
{
    if (state.range(0) == 1)
        return run_std(state, [](const std::string &in, std::string &out) {
            out.assign(1, (char)in.find("needle"));
        });
    /* the text searched sits in inlet 1; the needle goes into inlet 0 */
    run_box(state, "string.indexof", registered("bench_stringops_needle", "needle"),
            registered("bench_stringops_src", text()));
}
BENCHMARK(BM_IndexOf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Split(benchmark::State &state)
{
    if (state.range(0) == 0)
        return run_box(state, "string.toarray");
    run_std(state, [](const std::string &in, std::string &out) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = in.find(' ', from)) != std::string::npos; from = at + 1)
            parts.emplace_back(in, from, at - from);
        parts.emplace_back(in, from, std::string::npos);
        out.assign(1, (char)parts.size());
    });
}
BENCHMARK(BM_Split)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Compare(benchmark::State &state)
{
    if (state.range(0) == 1)
        return run_std(state, [](const std::string &in, std::string &out) {
            static const std::string other = text();
            out.assign(1, (char)(in == other));
        });
    symbol *src = registered("bench_stringops_src", text());
    run_box(state, "string.compare", src, src);
}
BENCHMARK(BM_Compare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
