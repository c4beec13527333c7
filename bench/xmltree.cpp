// XML tree throughput beside a bare expat pass over the same bytes in the
// same program: a generated 10 MB reference-page-like document read into a
// tree, the tree freed and written back, and one long text (1 MB and 4 MB, arriving in
// 4 KB lines, which the parser hands over one by one) read into one text
// node, whose rate must not fall with its length. Bytes per second are of
// the document's text (of the written text for the write).
//   bench_xmltree --benchmark_min_time=2
#include "browser/xmltree/xmltree.h"
#include "kernel/vek.h"
#include "tests/support/startup.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <random>
#include <string>

namespace {

void start()
{
    static bool started = [] {
        setenv("VEK_LOGGING", "disabled", 1);
        vektest::start(VEK_TARGET_EDITOR);
        return true;
    }();
    (void)started;
}

// Objects with attributes, descriptions of running text with inline tags,
// comments, and nested method lists, until the text reaches target bytes.
std::string reference_document(size_t target)
{
    std::mt19937 rng(20270103);
    static const char *words[] = {"outputs", "the", "bang", "message", "when", "done", "&amp;", "a", "list", "of",
                                  "numbers", "sets", "value", "&lt;x&gt;", "(optional)", "input"};
    auto sentence = [&](int n) {
        std::string s;
        for (int i = 0; i < n; i++) {
            s += i ? " " : "";
            if (rng() % 9 == 0)
                s += std::string("<m>") + words[rng() % 16] + "</m>";
            else
                s += words[rng() % 16];
        }
        return s;
    };
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reference>\n";
    for (long id = 0; out.size() < target; id++) {
        out += "\t<object name=\"obj" + std::to_string(id) + "\" module=\"core\" category=\"Control, Data\">\n";
        out += "\t\t<digest>" + sentence(8) + "</digest>\n\t\t<description>" + sentence(40) + "</description>\n";
        out += "\t\t<!-- methods of obj" + std::to_string(id) + " -->\n\t\t<methodlist>\n";
        for (int m = 0; m < 4; m++)
            out += "\t\t\t<method name=\"m" + std::to_string(m) + "\"><arglist><arg name=\"v\" type=\"float\" optional=\"0\"/></arglist><digest>" +
                   sentence(6) + "</digest></method>\n";
        out += "\t\t</methodlist>\n\t</object>\n";
    }
    return out + "</reference>\n";
}

std::string long_text(size_t bytes)
{
    std::string line(4095, 'w');
    for (size_t i = 7; i < line.size(); i += 8)
        line[i] = ' ';
    std::string out = "<a>";
    while (out.size() < bytes)
        out += line + "\n";
    return out + "</a>";
}

const std::string &document10()
{
    static const std::string text = reference_document(10u << 20);
    return text;
}

// Expat with the handlers the tree installs, each doing nothing.
void expat_pass(const std::string &text)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, [](void *, const XML_Char *, const XML_Char **) {}, [](void *, const XML_Char *) {});
    XML_SetCharacterDataHandler(p, [](void *, const XML_Char *, int) {});
    XML_SetCommentHandler(p, [](void *, const XML_Char *) {});
    XML_SetDefaultHandler(p, [](void *, const XML_Char *, int) {});
    if (XML_Parse(p, text.data(), (int)text.size(), 1) != XML_STATUS_OK)
        std::abort();
    XML_ParserFree(p);
}

t_xmltree_document *read(const std::string &text)
{
    auto *doc = (t_xmltree_document *)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (xmltree_document_read_frombuffer(doc, text.data(), (long)text.size()) != 0)
        std::abort();
    return doc;
}

void BM_ExpatBare10MB(benchmark::State &state)
{
    const std::string &text = document10();
    for (auto _ : state)
        expat_pass(text);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_XmlTreeRead10MB(benchmark::State &state)
{
    start();
    const std::string &text = document10();
    for (auto _ : state) {
        t_xmltree_document *doc = read(text);
        state.PauseTiming(); /* the tree's end is timed on its own */
        object_free(doc);
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_XmlTreeFree10MB(benchmark::State &state)
{
    start();
    const std::string &text = document10();
    for (auto _ : state) {
        state.PauseTiming();
        t_xmltree_document *doc = read(text);
        state.ResumeTiming();
        object_free(doc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_XmlTreeWrite10MB(benchmark::State &state)
{
    start();
    t_xmltree_document *doc = read(document10());
    long size = 0;
    for (auto _ : state) {
        char *out = nullptr;
        if (xmltree_document_write_tobuffer(doc, &out, &size, 0) != 0)
            std::abort();
        sysmem_freeptr(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
    object_free(doc);
}

void BM_ExpatBareLongText(benchmark::State &state)
{
    const std::string text = long_text((size_t)state.range(0) << 20);
    for (auto _ : state)
        expat_pass(text);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_XmlTreeReadLongText(benchmark::State &state)
{
    start();
    const std::string text = long_text((size_t)state.range(0) << 20);
    for (auto _ : state) {
        t_xmltree_document *doc = read(text);
        if (((t_xmltree_charnode *)doc->node.firstchild->firstchild)->length + 7 != (long)text.size())
            std::abort();
        object_free(doc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

} // namespace

BENCHMARK(BM_ExpatBare10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeRead10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeFree10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeWrite10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatBareLongText)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeReadLongText)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
