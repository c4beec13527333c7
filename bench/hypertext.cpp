// The hypertext component with 10,000 runs (every tenth a link) laid out
// at 600 pixels, as its owner does after building the text (aim: under
// 16 ms), built and laid out as one, and laid out again at that width with
// nothing changed.
#include "bench/viewscene.h"
#include "ui/viewers/HypertextComponent.h"

#include <memory>

namespace {

void fill(HypertextComponent &h)
{
    const juce::Font font(14.0f);
    for (int i = 0; i < 10000; ++i) {
        const juce::String word = "word" + juce::String(i % 97);
        if (i % 10 == 9)
            h.appendLink(word, "target" + juce::String(i), {}, font.boldened(), juce::Colours::blue);
        else
            h.appendText(i % 13 == 12 ? juce::String(",") : word, font, juce::Colours::black);
    }
}

void BM_HypertextFirstLayout(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<HypertextComponent>();
        fill(*h);
        state.ResumeTiming();
        h->setSize(600, 400);
        benchmark::DoNotOptimize(h->getLayout().getHeight());
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HypertextFirstLayout)->Unit(benchmark::kMillisecond);

// The text built and laid out, as one: where the runs are joined into the
// text (as they come, or when it is first read) does not hide in either.
void BM_HypertextBuiltAndLaidOut(benchmark::State &state)
{
    for (auto _ : state) {
        auto h = std::make_unique<HypertextComponent>();
        fill(*h);
        h->setSize(600, 400);
        benchmark::DoNotOptimize(h->getLayout().getHeight());
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HypertextBuiltAndLaidOut)->Unit(benchmark::kMillisecond);

void BM_HypertextLaidOut(benchmark::State &state)
{
    HypertextComponent h;
    fill(h);
    h.setSize(600, 400);
    for (auto _ : state) {
        h.relayout();
        benchmark::DoNotOptimize(h.getLayout().getHeight());
    }
    state.SetLabel(std::to_string(h.getLayout().getNumLines()) + " lines");
}
BENCHMARK(BM_HypertextLaidOut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {});
}
