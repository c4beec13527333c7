// The colour popup. From a click on a colour well to the popup's first
// paint: the popup's patcher of about 30 boxes and 8 cords built, its
// window shown and painted whole with the software renderer (aim: under
// 100 ms, about where a delay starts to be noticed). The full dynamic
// colour menu built over 150 named colours in 6 categories, icons included.
// Needs a display (run under xvfb-run).
#include "bench/viewscene.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/colour/colour.h"
#include "ui/colour/filldemo.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/popover.h"
#include "ui/inspector/inspector.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "graphics/font.h"
#include "environment/simpleprefs.h"
#include "style/jcolor.h"

#include <string>

namespace {

using namespace vekbench;

object *the_well()
{
    static object *well = [] {
        grid_start();
        jfont_init();
        vekdesktop_init();
        jinspector_initclass();
        vekcolour_init();
        filldemo_initclass();
        simpleprefs_init();
        vekcolorpopup_init();
        auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        _jbox *b = newobject_sprintf(p, "@vekclass colorwell @patching_rect 20 20 40 20 @color 0.2 0.4 0.6 1 "
                                        "@captiontext Color");
        return (object *)jbox_get_object(b);
    }();
    return well;
}

void BM_PopupClickToFirstPaint(benchmark::State &state)
{
    object *well = the_well();
    for (const char *flag : {"isfillattr", "dynamiccolor_enable"})
        object_attr_setchar(well, gensym(flag), (state.range(0) & COLORPOPUP_FILL) != 0);
    juce::Image image(juce::Image::ARGB, 204, 312, true, juce::SoftwareImageType());
    long boxes = 0, cords = 0;
    for (auto _ : state) {
        object_method(well, gensym("showpopup")); /* what a click on the well sends */
        object *popup = (object *)object_attr_getobj(well, gensym("popup"));
        object *view = colorpopup_getview(popup);
        JPopupHolderComponent *h = jpopupholder_getholder((object *)object_method(view, gensym("getholder"), nullptr));
        juce::Graphics g(image);
        h->paintEntireComponent(g, false);
        state.PauseTiming();
        _jpatcher *p = (_jpatcher *)colorpopup_getpatcher(popup);
        boxes = jpatcher_get_count(p);
        cords = 0;
        for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline((_jpatchline *)l))
            cords++;
        object_method(well, gensym("showpopup")); /* closes it */
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(boxes) + " boxes, " + std::to_string(cords) + " cords");
}
BENCHMARK(BM_PopupClickToFirstPaint)
    ->Arg(COLORPOPUP_CAPTIONS)
    ->Arg(COLORPOPUP_CAPTIONS | COLORPOPUP_FILL | COLORPOPUP_DYNAMIC)
    ->Unit(benchmark::kMillisecond);

void BM_DynamicColourMenuFull(benchmark::State &state)
{
    object *well = the_well();
    static bool filled = [] {
        for (int i = 0; i < 150; i++) {
            const _jrgba c = {i / 150.0, 0.5, 1 - i / 150.0, i % 3 ? 1 : 0.5};
            const std::string id = "bench_colour_" + std::to_string(i), label = "Bench Colour " + std::to_string(i);
            const std::string category = "Bench Category " + std::to_string(i % 6);
            jcolor_new(gensym(id.c_str()), &c, nullptr, JCOLOR_FLAG_NOOFFCOLOR, label.c_str(), category.c_str(),
                       nullptr);
        }
        return true;
    }();
    (void)filled;
    for (auto _ : state) {
        long checked = 0, found = 0;
        t_jpopupmenu *m = dynamiccolor_getmenu(well, nullptr, 0, &checked, &found, 0);
        jpopupmenu_destroy(m);
    }
    state.SetLabel("150 colours in 6 categories");
}
BENCHMARK(BM_DynamicColourMenuFull)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        if (object *p = colorpopup_current())
            object_free(p);
    });
}
