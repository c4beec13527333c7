// Text and SVG benchmarks: 1,000 box texts of 10 to 30 characters measured
// and laid out by the font layer, and through their text fields with the
// layout cache dropped before each question (uncached) or kept (cached),
// as time per text; and 100 SVG icons drawn fitted into 16-pixel squares,
// as time per icon.
#include "tests/support/startup.h"
#include "graphics/jgraphics.h"
#include "kernel/vek.h"
#include "patcher/textfield.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Each benchmark builds its inputs outside the timed loop and times whole passes over them, and a
// counter then turns the pass time into time per text or per icon. Both text benchmarks take the
// same strings from box_texts, so their figures can be set side by side: one calls the font and
// layout functions directly, the other sends messages to text fields that share one owner object.
// Each benchmark calls setup first, before it creates a font, field or surface.
constexpr int kTexts = 1000, kIcons = 100;

// The object the text fields are made with. make_owner exposes the font members as attributes by
// offset, so a member's type and the attribute type named there must change together; ob stays
// first because the allocated object is cast to this struct.
struct owner {
    object ob;
    symbol *fontname;
    double fontsize;
    char fontface;
};

// Box-like texts: an object name and arguments, 10 to 30 characters.
std::vector<std::string> box_texts()
{
    static const char *const names[] = {"metro", "pack", "route", "expr", "counter", "makenote", "trigger"};
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; i++) {
        std::string t = std::string(names[i % 7]) + " " + std::to_string(i * 37 % 1000);
        // i * 7 % 21 cycles through 0, 7 and 14, so the lengths are 10, 17 and 24. For i = 1,
        // "pack 37" gains " 21", " 30", " 39" and " 48" to reach 19 characters and is cut to 17.
        const size_t want = 10 + (size_t)(i * 7 % 21);
        while (t.size() < want)
            t += " " + std::to_string(t.size() * 3 % 97);
        // A text that starts out too long is only cut: i = 12 gives "makenote 444", which becomes
        // "makenote 4".
        texts.push_back(t.substr(0, want));
    }
    return texts;
}

void setup()
{
    // The benchmark library may call a function several times while it settles on an iteration
    // count, so start-up and class registration are held to one run per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    vektest::start(VEK_TARGET_EDITOR);
    textfield_initclass();
    jgraphics_init();
}

object *make_owner()
{
    // The initializer registers the class on the first call; later calls only allocate another
    // owner.
    static vekclass *c = [] {
        vekclass *k = class_new("benchtextowner", (method)object_alloc, nullptr, sizeof(owner), nullptr,
                                ATOM_NOTHING, 0);
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(owner, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         (long)offsetof(owner, fontsize)));
        class_addattr(k, attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(owner, fontface)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    owner *o = (owner *)object_alloc(c);
    o->fontname = gensym("Arial"), o->fontsize = 12;
    return (object *)o;
}

void per_text(benchmark::State &state)
{
    // The library divides the count by the measured seconds and inverts the result, giving seconds
    // per text: 5 iterations are 5,000 texts, and if they took 0.01 s the counter is 2
    // microseconds.
    state.counters["per_text"] = benchmark::Counter((double)kTexts * (double)state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MeasureAndLayOut(benchmark::State &state)
{
    setup();
    const std::vector<std::string> texts = box_texts();
    // One font and one layout serve every text, so creating them is not part of the measured time.
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jtextlayout *layout = jtextlayout_create();
    for (auto _ : state) {
        for (const std::string &t : texts) {
            double w = 0, h = 0;
            long lines = 0;
            jfont_text_measure(font, t.c_str(), &w, &h);
            jtextlayout_set(layout, t.c_str(), font, 4, 3, 120, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                            (t_jgraphics_textlayout_flags)0);
            jtextlayout_measuretext(layout, 0, -1, 1, &w, &h, &lines);
            benchmark::DoNotOptimize(lines);
        }
    }
    // The layout was last set with this font, so it goes first.
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    per_text(state);
}
BENCHMARK(BM_MeasureAndLayOut)->Unit(benchmark::kMillisecond);

// range 0: the cache is dropped before each question; 1: it answers.
void BM_TextFieldLayout(benchmark::State &state)
{
    setup();
    const bool cached = state.range(0) == 1;
    const std::vector<std::string> texts = box_texts();
    object *o = make_owner();
    std::vector<object *> fields;
    for (const std::string &t : texts) {
        atom a;
        atom_setobj(&a, o);
        object *tf = (object *)object_new_typed(gensym("nobox"), gensym("textfield"), 1, &a);
        textfield_settext(tf, t.c_str());
        fields.push_back(tf);
    }
    // Looked up once here to keep symbol lookup out of the timed loop.
    symbol *layoutinfo = gensym("getlayoutinfo"), *changed = gensym("textchanged");
    for (auto _ : state) {
        for (object *tf : fields) {
            // Passed by address and possibly overwritten, so the starting size is set again for
            // each question.
            double w = 200, h = 20, minw = 0, minh = 0;
            long lines = 0;
            // The uncached figure includes the cost of sending this message as well as the new
            // layout.
            if (!cached)
                object_method(tf, changed);
            object_method(tf, layoutinfo, (void *)1, &w, &h, &lines, &minw, &minh);
            benchmark::DoNotOptimize(w);
        }
    }
    // The fields were created with the owner as their argument, so they are freed before it.
    for (object *tf : fields)
        object_free(tf);
    object_free(o);
    per_text(state);
}
BENCHMARK(BM_TextFieldLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Icons as interface SVGs are drawn: a few shapes, a stroke, one gradient.
const char *const kIconsText[] = {
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<path d='M3 2 L13 8 L3 14 Z' fill='#333'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<circle cx='8' cy='8' r='6' fill='none' stroke='#333' stroke-width='1.5'/>"
    "<path d='M8 4 v4 l3 2' fill='none' stroke='#333'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
    "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1' stop-color='#888'/>"
    "</linearGradient></defs><rect x='2' y='2' width='20' height='20' rx='4' fill='url(#g)'/>"
    "<path d='M7 12 h10 M12 7 v10' stroke='#000' stroke-width='2'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<path d='M2 4 h12 v1 H2 z M2 7.5 h12 v1 H2 z M2 11 h12 v1 H2 z' fill='#444'/></svg>",
};

void BM_SvgIcons16(benchmark::State &state)
{
    setup();
    std::vector<t_jsvg *> icons;
    for (const char *text : kIconsText)
        icons.push_back(jsvg_create_from_xmlstring(text));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 160, 160);
    t_jgraphics *g = jgraphics_create(s);
    for (auto _ : state) {
        for (int i = 0; i < kIcons; i++) {
            // The squares fill the 160 by 160 surface as ten rows of ten: i = 57 lands at x = 112,
            // y = 80 and uses icon 57 % 4 = 1. The surface is not cleared between passes, so later
            // passes draw over earlier ones.
            _rect r = {(double)(i % 10) * 16, (double)(i / 10) * 16, 16, 16};
            jgraphics_draw_jsvg(g, icons[(size_t)i % icons.size()], &r, 2, 1.0);
        }
    }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    for (t_jsvg *icon : icons)
        jsvg_destroy(icon);
    state.counters["per_icon"] = benchmark::Counter((double)kIcons * (double)state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SvgIcons16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
