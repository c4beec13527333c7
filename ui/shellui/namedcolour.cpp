/* Named colours: one source pointer, consulted at every call; without one,
 * the theme registry answers, and for a name the registry does not hold
 * (no interface colour file has defined it) a quiet light default keeps
 * the widget readable instead of painting it transparent. */
#include "ui/shellui/namedcolour.h"

#include "graphics/fillsource_juce.h"

#include <atomic>
#include <cstring>

namespace {

struct Default {
    const char *name;
    juce::uint32 argb;
};

const Default k_defaults[] = {
    {"vekwindow_posttext", 0xff1e1e1e},
    {"toolbar_background_active", 0xffd8d8d8},
    {"toolbar_enabled_on", 0xff2f6fd0},
    {"toolbar_enabled_off", 0xff303030},
    {"toolbar_disabled_active", 0xff8c8c8c},
    {"toolbar_disabled_inactive", 0xffb0b0b0},
    {"toolbar_background_inactive", 0xffe6e6e6},
    {"audiocolor", 0xff3cb44b},
    {"local_audiocolor", 0xffe6a023},
    {"patcher_active_tab", 0xfff4f4f4},
    {"patcher_inactive_tab", 0xffdcdcdc},
    {"patcher_tab_top_line", 0xffbcbcbc},
    {"patcher_tab_bottom_line", 0xffa4a4a4},
    {"patcher_tab_text_active", 0xff1e1e1e},
    {"patcher_tab_text_inactive", 0xff5c5c5c},
    {"scrollbar_fading_mouseover", 0x99000000},
    {"scrollbar_fading_nonmouseover", 0x59000000},
    {"menu_background", 0xf2f0f0f0},
    {"menu_text", 0xff1e1e1e},
    {"menu_headertext", 0xff808080},
    {"menu_highlighted_background", 0xff2f6fd0},
    {"menu_highlighted_text", 0xffffffff},
    /* the small widgets: bars, fields, bubbles, editors and list rows */
    {"toolbar_divider_active", 0xff9a9a9a},
    {"toolbar_divider_inactive", 0xffc4c4c4},
    {"toolbar_searchbar_background", 0xffffffff},
    {"toolbar_searchbar_text", 0xff1e1e1e},
    {"toolbar_searchbar_hilite", 0xff7aa7e6},
    {"toolbar_searchbar_emptytext", 0xff9a9a9a},
    {"standardappletexthilite", 0xffb3d1f5},
    {"inspector_disabled_text", 0xff6e6e6e},
    {"inspector_background", 0xffffffff},
    {"inspector_header_background", 0xffdedede},
    {"inspector_headerline", 0xffbcbcbc},
    {"inspector_selectedrow", 0xffb3d1f5},
    {"refbar_stripe2", 0xfff2f2f2},
    {"refbar_headerline", 0xffdedede},
    {"refbar_details_background", 0xfff7f7f7},
    {"refbar_details_linkcolor", 0xff2a5db0},
    {"projectwindow_background", 0xffececec},
    {"formatpalette_background", 0xff5a5a5a},
};

std::atomic<VekColourSource> s_source{nullptr};

} // namespace

bool vek_named_colour_default(symbol *name, juce::Colour &out)
{
    for (const Default &d : k_defaults)
        if (name && !std::strcmp(d.name, name->name)) {
            out = juce::Colour(d.argb);
            return true;
        }
    return false;
}

bool vek_named_colour(symbol *name, juce::Colour &out)
{
    if (VekColourSource source = s_source.load())
        return source(name, out);
    return jcolor_getjucecolor(name, out) || vek_named_colour_default(name, out);
}

void vek_named_colour_setsource(VekColourSource source)
{
    s_source = source;
}
