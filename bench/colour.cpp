// Colour widgets. The colour picker with its swatches painted whole at
// 300 x 420, and its colour space alone in its 2 x 2 cells (aim: under
// 16 ms, so a drag in the field keeps one 60 Hz frame); one panel colour
// over the 1,000 selected boxes of the view benchmarks' grid as one undo
// step (aim: under 16 ms); 100 "svgcolor" buttons, each with its five remap
// tables full, repainted (aim: under 16 ms).
#include "bench/viewscene.h"
#include "ui/colour/JColourSelector.h"
#include "ui/colour/colorpanel.h"
#include "ui/colour/colour.h"
#include "ui/colour/svgcolor.h"
#include "graphics/font.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/controller/jpatchercontroller.h"
#include "ui/patcherview/patcherview.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using namespace vekbench;

// Each benchmark and scene builder calls this first, so whichever one runs first brings up the
// grid, the fonts and the colour classes. The static initialiser runs on the first call, and later
// calls return at once.
void start()
{
    static bool started = [] {
        grid_start();
        jfont_init();
        vekcolour_init();
        return true;
    }();
    (void)started;
}

void BM_PickerPaintedWhole(benchmark::State &state)
{
    start();
    ColourSelectorWithSwatches picker(31, 4, 7);
    picker.setCurrentColour(juce::Colours::orange);
    juce::Image image(juce::Image::ARGB, 300, 420, true, juce::SoftwareImageType());
    for (auto _ : state) {
        // Painted straight into an image in memory, children included, with no window taking part.
        // Nothing changes between passes, so each one draws the same picture.
        juce::Graphics g(image);
        picker.paintEntireComponent(g, false);
    }
    state.SetLabel("300 x 420, 56 swatches");
}
BENCHMARK(BM_PickerPaintedWhole)->Unit(benchmark::kMillisecond);

void BM_ColourSpacePainted(benchmark::State &state)
{
    start();
    ColourSelectorWithSwatches picker(31, 4, 7);
    juce::Component *space = picker.colourSpace();
    // The image takes the size the picker gave its space, so the label after the loop reports the
    // pixels really painted.
    juce::Image image(juce::Image::ARGB, space->getWidth(), space->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        space->paintEntireComponent(g, false);
    }
    state.SetLabel(std::to_string(space->getWidth()) + " x " + std::to_string(space->getHeight()) + " pixels");
}
BENCHMARK(BM_ColourSpacePainted)->Unit(benchmark::kMillisecond);

// Built on the first call and kept, so the selection made here still stands in each later pass and
// run.
grid_scene &the_grid()
{
    static grid_scene s = [] {
        start();
        grid_scene sc = make_grid_scene();
        std::vector<atom> all(sc.boxes.size());
        for (size_t i = 0; i < sc.boxes.size(); i++)
            atom_setobj(&all[i], sc.boxes[i]);
        patcherview_addboxestoselection(sc.view, (long)all.size(), all.data());
        return sc;
    }();
    return s;
}

void BM_PanelColourOver1000SelectedBoxes(benchmark::State &state)
{
    grid_scene &s = the_grid();
    int n = 0;
    for (auto _ : state) {
        // Red alternates, so within a run no pass sets the colour that is already there: n = 0
        // gives 0.2, n = 1 gives 1.0, n = 2 gives 0.2 again.
        const _jrgba c = {(n++ % 2) ? 1.0 : 0.2, 0.5, 0.5, 1};
        colorpanel_colorview(s.view, &c);
    }
    auto *controller = (_jpatchercontroller *)jpatcher_get_controller(s.p);
    state.SetLabel(std::to_string(s.boxes.size()) + " boxes, one step \"" +
                   jpatchercontroller_topundoname(controller) + "\"");
}
BENCHMARK(BM_PanelColourOver1000SelectedBoxes)->Unit(benchmark::kMillisecond);

// The folder is kept so that main can remove it. main frees the view and the patcher but not the
// canvas, which comes from the view.
struct buttons {
    std::string folder;
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

buttons &the_buttons()
{
    static buttons b = [] {
        start();
        // mkdtemp writes the final name over the XXXXXX, so this must be a writable array. If it
        // fails, no icon is written and no search path added, but the buttons are still made.
        char folder[] = "/tmp/vek-bench-svgXXXXXX";
        if (mkdtemp(folder)) {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before its folder joins the search path. The boxes below name the file
            // without a folder, so both steps come before them.
            std::ofstream(std::string(folder) + "/benchicon.svg")
                << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect x=\"2\" y=\"2\" "
                   "width=\"20\" height=\"20\" fill=\"#ff0000\"/><circle cx=\"12\" cy=\"12\" r=\"6\" "
                   "fill=\"#0000ff\" stroke=\"#00ff00\"/></svg>";
            path_searchpath_add(path_new_from_folder(folder), 0);
        }
        buttons r;
        r.folder = folder;
        r.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        // Ten buttons a row, 30 points apart: i = 37 lands at 220, 100. The last, i = 99, lands at
        // 280, 280 and ends at 304, inside the canvas of 320 x 320.
        for (int i = 0; i < 100; i++) {
            char text[200];
            std::snprintf(text, sizeof text, "@vekclass svgcolor @patching_rect %d %d 24 24 @filename benchicon.svg",
                          10 + (i % 10) * 30, 10 + (i / 10) * 30);
            object *box = (object *)newobject_sprintf(r.p, "%s", text);
            for (const char *table : {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on", "remap_off"})
                for (int k = 0; k < 8; k++) {
                    // One table entry is eight floats, the colour to replace and then its
                    // replacement. For k = 2 that is 0.25 0 0 1 followed by 0 0.25 1 1, so the
                    // eight source colours of a table all differ.
                    atom av[8];
                    const double from[4] = {k / 8.0, 0, 0, 1}, to[4] = {0, k / 8.0, 1, 1};
                    for (int j = 0; j < 4; j++)
                        atom_setfloat(av + j, from[j]), atom_setfloat(av + 4 + j, to[j]);
                    object_method_typed(box, gensym(table), 8, av, nullptr);
                }
        }
        r.view = grid_view(r.p, &r.canvas);
        r.canvas->setBounds(0, 0, 320, 320);
        return r;
    }();
    return b;
}

void BM_HundredSvgButtonsRepainted(benchmark::State &state)
{
    buttons &b = the_buttons();
    // Counted before timing starts. A button without a picture would make the repaint look cheaper
    // than it is, and the label then shows fewer than 100.
    long drawn = 0;
    for (object *box = (object *)jpatcher_get_firstobject(b.p); box; box = (object *)jbox_get_nextobject((_jbox *)box))
        if (SvgButtonComponent *c = svgcolor_component(box, b.view))
            drawn += c->getDrawable() != nullptr && c->isVisible() ? 1 : 0;
    juce::Image image(juce::Image::ARGB, 320, 320, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        b.canvas->paintEntireComponent(g, false);
    }
    state.SetLabel(std::to_string(drawn) + " buttons with their picture, 5 tables of 8");
}
BENCHMARK(BM_HundredSvgButtonsRepainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The cleanup fetches both scenes through their getters, so one that no benchmark used is
    // built here and then freed. Each view goes before the patcher it shows, and the icon before
    // its folder, since rmdir removes only empty folders.
    return vekbench::view_main(argc, argv, [] {
        buttons &b = the_buttons();
        object_free(b.view);
        object_free(b.p);
        unlink((b.folder + "/benchicon.svg").c_str());
        rmdir(b.folder.c_str());
        grid_scene &s = the_grid();
        object_free(s.view);
        object_free(s.p);
    });
}
