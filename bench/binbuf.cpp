// Throughput of message text: parsing 10 MB of message text into a message
// buffer and printing it back; compressing a 5 MB patcher JSON into the
// compressed patcher text and expanding it again.
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Old-patcher-like lines: receivers, selectors, numbers, floats, dollars,
// quoted symbols and commas, about 10 MB.
const std::string &message_text()
{
    // Built once, on the first call, and kept until the program ends. The benchmarks call this
    // before their timed loops, so building the text is not part of any figure.
    static const std::string text = [] {
        std::string s;
        // The loop tests the size before it appends, so the last line can run past 10 MB. A line
        // is well under 256 characters, so the spare room avoids a reallocation.
        s.reserve(10 * 1024 * 1024 + 256);
        for (long i = 0; s.size() < 10 * 1024 * 1024; i++) {
            // For i = 805 the line is: #P newex 5 205 68 196617 metro 105 0.25 $1 $2-x "a b", set
            // 805;
            s += "#P newex " + std::to_string(i % 800) + " " + std::to_string(i % 600) + " 68 196617 metro " +
                 std::to_string(100 + i % 50) + " " + std::to_string(i % 7) + ".25 $1 $2-x \"a b\", set " +
                 std::to_string(i) + ";\n";
        }
        return s;
    }();
    return text;
}

const std::string &patcher_json()
{
    static const std::string json = [] {
        std::string s = "{\"patcher\":{\"fileversion\":1,\"rect\":[100.0,100.0,640.0,480.0],\"boxes\":[";
        for (long i = 0; s.size() < 5 * 1024 * 1024; i++) {
            // The comma goes before every box but the first, which keeps the array valid JSON
            // wherever the size test stops the loop.
            if (i)
                s += ",";
            s += "{\"box\":{\"id\":\"obj-" + std::to_string(i) + "\",\"maxclass\":\"newobj\",\"numinlets\":2," +
                 "\"numoutlets\":1,\"outlettype\":[\"bang\"],\"patching_rect\":[" + std::to_string(i % 900) +
                 ".0," + std::to_string((i * 37) % 700) + ".0,58.0,22.0],\"text\":\"metro " +
                 std::to_string(i % 1000) + "\"}}";
        }
        s += "],\"lines\":[]}}";
        return s;
    }();
    return json;
}

// Copies the bytes without a terminating zero, so the length has to travel beside the handle. The
// caller frees it with sysmem_freehandle.
t_handle handle_of(const std::string &s)
{
    t_handle h = sysmem_newhandle((long)s.size());
    std::memcpy(*h, s.data(), s.size());
    return h;
}

void BM_TextToBinbuf(benchmark::State &state)
{
    const std::string &text = message_text();
    t_handle h = handle_of(text);
    binbuf *b = binbuf_new();
    for (auto _ : state) {
        binbuf_text(b, h, (long)text.size());
        benchmark::DoNotOptimize(binbuf_countatoms(b));
    }
    // The rate counts bytes of source text read, not atoms made.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    freeobject(b);
    sysmem_freehandle(h);
}
BENCHMARK(BM_TextToBinbuf)->Unit(benchmark::kMillisecond);

void BM_BinbufToText(benchmark::State &state)
{
    const std::string &text = message_text();
    t_handle h = handle_of(text);
    binbuf *b = binbuf_new();
    // Parsed once ahead of the loop, so only the printing is timed.
    binbuf_text(b, h, (long)text.size());
    t_handle out = sysmem_newhandle(0);
    long size = 0;
    for (auto _ : state) {
        binbuf_totext(b, out, &size);
        benchmark::DoNotOptimize(size);
    }
    // Here the rate uses the length binbuf_totext reported on the last pass, since the printed
    // text need not be as long as the text parsed.
    state.SetBytesProcessed((int64_t)state.iterations() * size);
    sysmem_freehandle(out);
    freeobject(b);
    sysmem_freehandle(h);
}
BENCHMARK(BM_BinbufToText)->Unit(benchmark::kMillisecond);

void BM_CompressJson(benchmark::State &state)
{
    const std::string &json = patcher_json();
    t_handle out = sysmem_newhandle(0);
    for (auto _ : state)
        compression_compressjson(json.data(), (long)json.size(), out);
    // Counts the JSON going in, not the compressed bytes coming out. BM_DecompressJson counts the
    // same length, so the two rates can be compared directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)json.size());
    sysmem_freehandle(out);
}
BENCHMARK(BM_CompressJson)->Unit(benchmark::kMillisecond);

void BM_DecompressJson(benchmark::State &state)
{
    const std::string &json = patcher_json();
    t_handle block = sysmem_newhandle(0);
    // The input is prepared once, outside the timing; the handle's own size then tells the loop
    // how long the compressed block is.
    compression_compressjson(json.data(), (long)json.size(), block);
    t_handle out = sysmem_newhandle(0);
    for (auto _ : state)
        compression_decompressjson(*block, sysmem_handlesize(block), out);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)json.size());
    sysmem_freehandle(out);
    sysmem_freehandle(block);
}
BENCHMARK(BM_DecompressJson)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
