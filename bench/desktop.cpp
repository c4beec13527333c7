// Desktop panels. A popover of 100 boxes (a block of 10 by 10 of the view
// benchmarks' grid, with their cords) growing in from its top edge: one
// frame is the popover at the next height of a 150 ms growth at 60 Hz,
// painted whole with the software renderer (aim: under 16 ms, one frame).
// The font panel's first showing with this machine's fonts: the families
// found, the fixed-width ones picked out and the panel painted, against
// fontconfig's own listing of the fixed-width families, `fc-list
// :spacing=mono family`, in the same run (aim: at most three times it).
#include "bench/viewscene.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/fontpanelwindow.h"
#include "ui/desktop/popover.h"
#include "graphics/font.h"

#include <cstdio>

namespace {

using namespace vekbench;

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    JPopupHolderComponent *holder = nullptr;
};

scene &the_scene()
{
    static scene s = [] {
        scene sc;
        grid_start();
        jfont_init();
        vekdesktop_init();
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        std::vector<_jbox *> boxes;
        for (int row = 0; row < 10; row++)
            for (int col = 0; col < 10; col++)
                boxes.push_back((_jbox *)newobject_sprintf(sc.p, "%s", grid_record(row * kGridColumns + col).c_str()));
        for (int i = 0; i + 10 < 100; i++)
            jpatcher_doconnectobj(sc.p, boxes[(size_t)i], 0, boxes[(size_t)i + 10], 0);
        atom args[2];
        atom_setobj(args, sc.p);
        atom_setsym(args + 1, gensym("jpopupholder"));
        sc.view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        sc.holder = jpopupholder_getholder((object *)object_method(sc.view, gensym("getholder"), nullptr));
        const _rect r = {0, 0, 460, 290};
        sc.holder->setrect(r);
        return sc;
    }();
    return s;
}

void BM_PopoverGrowFrame(benchmark::State &state)
{
    scene &s = the_scene();
    const juce::Rectangle<int> full = s.holder->getBounds();
    juce::Image image(juce::Image::ARGB, full.getWidth(), full.getHeight(), true, juce::SoftwareImageType());
    const int frames = 9;   // 150 ms at 60 Hz
    int frame = 0;
    for (auto _ : state) {
        frame = frame % frames + 1;
        s.holder->setBounds(full.withHeight(std::max(1, full.getHeight() * frame / frames)));
        juce::Graphics g(image);
        s.holder->paintEntireComponent(g, false);
    }
    s.holder->setBounds(full);
    state.SetLabel("100 boxes, 90 cords, " + std::to_string(full.getWidth()) + " x " + std::to_string(full.getHeight()) +
                   " pixels");
}
BENCHMARK(BM_PopoverGrowFrame)->Unit(benchmark::kMillisecond);

void BM_FontPanelFirstShowing(benchmark::State &state)
{
    the_scene();
    juce::Image image(juce::Image::ARGB, 400, 300, true, juce::SoftwareImageType());
    for (auto _ : state) {
        FontPanelComponent panel;
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
    }
    state.SetLabel(std::to_string(juce::Font::findAllTypefaceNames().size()) + " families");
}
BENCHMARK(BM_FontPanelFirstShowing)->Unit(benchmark::kMillisecond);

void BM_FcListMonoFamilies(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *f = popen("fc-list :spacing=mono family", "r");
        char line[512];
        while (f && fgets(line, sizeof line, f))
            benchmark::DoNotOptimize(line[0]);
        if (f)
            pclose(f);
    }
}
BENCHMARK(BM_FcListMonoFamilies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        object_free(s.view);
        object_free(s.p);
    });
}
