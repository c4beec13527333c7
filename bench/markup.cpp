// Markup laid out as the markup box lays it out, re-parsed each time (aim:
// under 16 ms): a details text of 200 runs and a text of 50 KB, on a
// component 600 pixels wide with a viewport.
#include "bench/viewscene.h"
#include "browser/markup/MarkupComponent.h"
#include "browser/markup/layout.h"
#include "browser/markup/markup.h"
#include "kernel/object.h"
#include "tests/support/startup.h"

#include <string>

namespace {

void start()
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        markup_initclass();
        return true;
    }();
    (void)started;
}

// Name, size and break for each image: three runs each, 201 in all (the
// size and the break share a style, so 134 styled ranges).
std::string details()
{
    std::string s;
    for (int i = 0; i < 67; ++i)
        s += "<b>image" + std::to_string(i) + ".png</b> (640 x 480)<br />";
    return s;
}

// Sentences with a bold word, a coloured word and a link, to 50 KB.
std::string fifty_kb()
{
    std::string s;
    for (int i = 0; s.size() < 50 * 1024; ++i)
        s += "The quick brown fox number " + std::to_string(i) +
             " jumps over the <b>lazy</b> dog, <font color=\"#ff8000\">twice</font>, and reads "
             "<a href=\"object metro\">the page</a> again. ";
    return s;
}

void lay_out(MarkupComponent &m, const std::string &text)
{
    object *l = layout_make(&m);
    const _jrgba ink = {0, 0, 0, 1}, link = {0, 0, 1, 1};
    layout_setinitialfont(l, gensym("Arial"), 12, &ink);
    layout_setlinkstyle(l, 0, 1, &link);
    layout_initparsing(l, text.c_str(), nullptr);
    layout_parse(l);
    m.resized();
    object_free(l);
}

void run(benchmark::State &state, const std::string &text)
{
    start();
    MarkupComponent m(nullptr, true);
    m.setSize(600, 400);
    for (auto _ : state) {
        lay_out(m, text);
        benchmark::DoNotOptimize(m.getLayout()->getLayout().getHeight());
    }
    state.SetLabel(std::to_string(m.getLayout()->getText().getNumAttributes()) + " styled ranges, " +
                   std::to_string(m.getLayout()->getLayout().getNumLines()) + " lines");
}

void BM_MarkupDetails(benchmark::State &state) { run(state, details()); }
BENCHMARK(BM_MarkupDetails)->Unit(benchmark::kMillisecond);

void BM_Markup50KB(benchmark::State &state) { run(state, fifty_kb()); }
BENCHMARK(BM_Markup50KB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {});
}
