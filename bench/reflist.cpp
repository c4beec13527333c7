// The sectioned reference lists on their boxes and windowless views: an
// "obc" refilled from an object database of 2,000 entries in 20
// categories (a refill rebuilds every row record and reloads the list),
// and one filter keystroke of a "refbar" over 1,000 items in 10 sections
// (the marks of every item and a reload), each followed by a paint of the
// list's 300 x 800 pixels. Aim: each under 16 ms.
#include "bench/viewscene.h"
#include "browser/objdb/objdata.h"
#include "browser/reflist/reflist.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "tests/support/tempfolder.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <string>

namespace {

using namespace vekbench;

// Fills an object database and a nested dictionary with generated entries, puts one box for each
// in a single patcher, and fetches both boxes' components from a view of it. The scene is built
// once, on the first call of the_scene, and shared by both benchmarks. Each iteration sends a box
// its filter message and then paints its component into an image, so the timing covers both steps.
// The teardown in main frees the scene's objects.
struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr, *obc = nullptr, *refbar = nullptr;
    juce::Component *obcArea = nullptr, *refbarArea = nullptr;
    _dictionary *operators = nullptr;
};

// Filter callback that accepts every entry, so a refill lists the whole database.
long keep_all(void *, symbol *, symbol *, long, symbol *) { return 1; }

scene &the_scene()
{
    static scene s = [] {
        scene sc;
        grid_start();
        // Static because setDefaultLookAndFeel keeps a pointer and takes no ownership; the object
        // must outlive this lambda.
        static VekLookAndFeel look; /* the application's look paints the rows */
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        obc_initclass();
        refbar_initclass();
        vektest::TempFolder dir("vek-bench-reflist");
        std::string json = "{";
        // Categories repeat every 20 entries, 100 entries to each: object45 goes into "Category
        // 5".
        for (int i = 0; i < 2000; ++i)
            json += std::string(i ? ", " : "") + "\"object" + std::to_string(i) + "\": {\"digest\": \"does thing " +
                    std::to_string(i) + "\", \"category\": [\"Category " + std::to_string(i % 20) + "\"]}";
        const std::string file = dir.file("obj-qlookup.json", json + "}");
        const char *files[] = {file.c_str()};
        objdata_initfromfiles(files, 1);
        sc.operators = dictionary_new();
        for (int c = 0; c < 10; ++c) {
            _dictionary *section = dictionary_new();
            for (int i = 0; i < 100; ++i) {
                _dictionary *item = dictionary_new();
                dictionary_appendsym(item, gensym("digest"), gensym(("envelope step " + std::to_string(i)).c_str()));
                // The name joins section and position, so it is unique across sections: c = 3, i =
                // 7 gives op307.
                dictionary_appenddictionary(section, gensym(("op" + std::to_string(c * 100 + i)).c_str()), (object *)item);
            }
            dictionary_appenddictionary(sc.operators, gensym(("Section " + std::to_string(c)).c_str()), (object *)section);
        }
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        auto *a = (_jbox *)newobject_sprintf(sc.p, "@vekclass obc @patching_rect 0 0 300 800");
        auto *b = (_jbox *)newobject_sprintf(sc.p, "@vekclass refbar @patching_rect 300 0 300 800");
        sc.obc = a ? (object *)jbox_get_object(a) : nullptr;
        sc.refbar = b ? (object *)jbox_get_object(b) : nullptr;
        atom args[2];
        atom_setobj(args, sc.p);
        atom_setsym(args + 1, gensym(""));
        sc.view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        if (sc.refbar)
            object_method(sc.refbar, gensym("dictionary_categories"), sc.operators);
        // If either box is missing, both areas stay null and both benchmarks skip with an error.
        if (a && b) {
            object_method(sc.view, gensym("getcontainedcomponent"), a, &sc.obcArea);
            object_method(sc.view, gensym("getcontainedcomponent"), b, &sc.refbarArea);
        }
        return sc;
    }();
    return s;
}

/* The number of rows of pixels the paint covered, of 800. */
int paint(juce::Component *c)
{
    if (!c)
        return 0;
    c->setSize(300, 800);
    juce::Image im(juce::Image::ARGB, 300, 800, true);
    {
        // The inner block ends the Graphics object, and with it the drawing, before the pixels are
        // read.
        juce::Graphics g(im);
        c->paintEntireComponent(g, false);
    }
    int rows = 0;
    // Samples one column: the image starts transparent, so any alpha at x = 40 means that row was
    // painted there.
    for (int y = 0; y < 800; ++y)
        rows += im.getPixelAt(40, y).getAlpha() != 0;
    return rows;
}

void BM_ObcRefillOf2000Entries(benchmark::State &state)
{
    scene &s = the_scene();
    if (!s.obc || !s.obcArea) {
        state.SkipWithError("no obc box");
        return;
    }
    int painted = 0;
    for (auto _ : state) {
        object_method(s.obc, gensym("performfilter"), (void *)keep_all, nullptr, (void *)0, (void *)0, nullptr);
        painted = paint(s.obcArea);
    }
    state.SetLabel(std::to_string((long)object_method(s.obc, gensym("count"))) + " rows listed, " +
                   std::to_string(painted) + " pixel rows painted");
}
BENCHMARK(BM_ObcRefillOf2000Entries)->Unit(benchmark::kMillisecond);

void BM_RefbarFilterKeystrokeOver1000Items(benchmark::State &state)
{
    scene &s = the_scene();
    if (!s.refbar || !s.refbarArea) {
        state.SkipWithError("no refbar box");
        return;
    }
    // The first three texts occur in every item's digest ("envelope step ..."), while "op1" occurs
    // only in names, 111 of the 1,000: op1, op10 to op19 and op100 to op199. Neighbouring texts
    // differ, also on wrapping round, so the filter text changes on each iteration.
    const char *texts[] = {"e", "en", "env", "op1"};
    size_t k = 0;
    int painted = 0;
    for (auto _ : state) {
        object_method(s.refbar, gensym("perform_filter_contains"), gensym(texts[k++ % 4]));
        painted = paint(s.refbarArea);
    }
    state.SetLabel(std::to_string(painted) + " pixel rows painted");
}
BENCHMARK(BM_RefbarFilterKeystrokeOver1000Items)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Calling the_scene here builds the scene if no benchmark has done so. The view is freed
    // before the patcher it shows, and the default look is reset before the static VekLookAndFeel
    // is destroyed at exit.
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        object_free(s.view);
        object_free(s.p);
        object_free(s.operators);
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        objdata_free();
    });
}
