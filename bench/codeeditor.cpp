// The code editor on a 100,000-line JavaScript file, beside JUCE's own
// code editor with its C++ tokeniser on the same text in the same run:
// opening it and painting the first screen (aim: within 1.2x of JUCE's),
// a keystroke in the middle of the file and the repaint it makes (aim:
// under 16 ms), and colouring the whole file with 5,000 function names
// registered (aim: within 2x of colouring it with none). The editors paint
// into images, as without a screen.
#include "bench/viewscene.h"
#include "editors/code/JedCodeEditorComponent.h"
#include "editors/syntax/tokenisers.h"
#include "ui/shellui/namedcolour.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vekbench::grid_start;

constexpr int k_lines = 100000;

const juce::String &source()
{
    static const juce::String text = [] {
        juce::String s;
        s.preallocateBytes(4500000);
        for (int i = 0; i < k_lines; i += 5) {
            s << "function step" << i << "(value, scale) {\n";
            s << "\tlet total = value * 2.5e-3 + 0x1F; // running sum\n";
            s << "\tif (total > scale) { post(\"big\", total); }\n";
            s << "\treturn Math.floor(total / scale) + vekfn" << (i % 5000) << "(total);\n";
            s << "}\n";
        }
        return s;
    }();
    return text;
}

bool grey(symbol *, juce::Colour &out)
{
    out = juce::Colours::darkgrey;
    return true;
}

/* One editor of either kind over its own document, 1000 x 800. */
struct Editor {
    explicit Editor(bool ours)
    {
        vek_named_colour_setsource(&grey);
        if (ours) {
            /* the editor and tokeniser a ".js" owner gets */
            tokeniser = jed_make_tokeniser(gensym(".js"));
            doc = std::make_unique<juce::CodeDocument>();
            doc->setNewLineCharacters("\n");
            editor = std::make_unique<JedCodeEditorComponent>(*doc, tokeniser.get());
        } else {
            tokeniser = std::make_unique<juce::CPlusPlusCodeTokeniser>();
            doc = std::make_unique<juce::CodeDocument>();
            editor = std::make_unique<juce::CodeEditorComponent>(*doc, tokeniser.get());
        }
        doc->replaceAllContent(source());
        editor->setBounds(0, 0, 1000, 800);
    }
    void paint()
    {
        juce::Graphics g(image);
        editor->paintEntireComponent(g, false);
    }
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<juce::CodeDocument> doc;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    juce::Image image{juce::Image::ARGB, 1000, 800, true};
};

void open_and_paint(benchmark::State &state, bool ours)
{
    grid_start();
    source();
    for (auto _ : state) {
        Editor e(ours);
        e.paint();
        benchmark::DoNotOptimize(e.image.getPixelAt(10, 10));
    }
}

void keystroke(benchmark::State &state, bool ours)
{
    grid_start();
    Editor e(ours);
    e.editor->scrollToLine(k_lines / 2);
    e.editor->moveCaretTo({*e.doc, k_lines / 2 + 3, 8}, false);
    e.paint();
    for (auto _ : state) {
        e.editor->keyPressed(juce::KeyPress('x', {}, 'x'));
        e.paint();
    }
}

/* Every token of the file, as the editor's scan walks it. */
void colour_all(benchmark::State &state, int names)
{
    grid_start();
    for (int i = 0; i < names; ++i)
        syntax_addtoken(gensym(".js"), ("vekfn" + std::to_string(i)).c_str(), i & 1);
    JSCodeTokeniser t;
    juce::CodeDocument doc;
    doc.replaceAllContent(source());
    long tokens = 0;
    for (auto _ : state) {
        juce::CodeDocument::Iterator it(doc);
        while (!it.isEOF()) {
            benchmark::DoNotOptimize(t.readNextToken(it));
            ++tokens;
        }
    }
    state.counters["tokens"] = benchmark::Counter((double)tokens, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(open_and_paint, juce_cpp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open_and_paint, ours_js, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, juce_cpp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, ours_js, true)->Unit(benchmark::kMillisecond);
// no names first: the lists only grow
BENCHMARK_CAPTURE(colour_all, no_names, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colour_all, names_5000, 5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] { vek_named_colour_setsource(nullptr); });
}
