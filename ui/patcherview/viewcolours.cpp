/* Named colours with built-in fallbacks, looked up by name each time (the
 * registry may change them at any moment, and a lookup is one hash probe). */
#include "ui/patcherview/viewcolours.h"
#include "style/jcolor.h"

#include <cstring>

namespace {

struct fallback {
    const char *name;
    _jrgba on, off;
};

const fallback s_fallbacks[] = {
    {"patcher_io_unconnected", {0.88, 0.88, 0.88, 1}, {0.88, 0.88, 0.88, 1}},
    {"patcher_io_connected_inside", {0.2, 0.2, 0.2, 1}, {0.2, 0.2, 0.2, 1}},
    /* connected ports ring in a quiet light grey; hot and cold show in the
     * second colours while a cord is being made */
    {"patcher_hot_inlet", {0.8, 0.8, 0.8, 1}, {0.9, 0.45, 0.38, 1}},
    {"patcher_cool_inlet", {0.8, 0.8, 0.8, 1}, {0.5, 0.67, 0.88, 1}},
    {"patcher_outlet", {0.8, 0.8, 0.8, 1}, {0.55, 0.55, 0.55, 1}},
    {"patcher_box_selection", {0.33, 0.55, 0.92, 1}, {0.33, 0.55, 0.92, 1}},
    {"box_selection_background", {0.33, 0.55, 0.92, 0.15}, {0.33, 0.55, 0.92, 0.15}},
    {"presentation_frame", {0.85, 0.55, 0.8, 0.6}, {0.85, 0.55, 0.8, 0.6}},
    {"patchline", {0.35, 0.35, 0.35, 1}, {0.35, 0.35, 0.35, 1}},
    {"patcher_tinge_hilite", {1.0, 0.82, 0.2, 1}, {1.0, 0.82, 0.2, 1}},
    {"patcher_tinge_object", {0.35, 0.6, 1.0, 1}, {0.35, 0.6, 1.0, 1}},
    {"patchline_badge_monitor", {0.922, 0.631, 0.345, 1}, {0.922, 0.631, 0.345, 1}},
    {"patchline_badge_break", {0.867, 0.275, 0.322, 1}, {0.867, 0.275, 0.322, 1}},
    {"patchline_badge_post", {0.373, 0.678, 0.824, 1}, {0.373, 0.678, 0.824, 1}},
    {"alignmentguide", {0.29, 0.56, 0.85, 1}, {0.29, 0.56, 0.85, 1}},
    {"patchline_badge_disabled", {0.8, 0.859, 0.8, 1}, {0.8, 0.859, 0.8, 1}},
    {"assistance_background", {1.0, 0.98, 0.8, 1}, {1.0, 0.98, 0.8, 1}},
    {"assistance_text", {0.1, 0.1, 0.1, 1}, {0.1, 0.1, 0.1, 1}},
};

} // namespace

_jrgba view_colour(symbol *name, bool off)
{
    _jrgba on = {0, 0, 0, 1}, second = {0, 0, 0, 1};
    if (jcolor_getcolor(name, &on, &second) == VEK_ERR_NONE) {
        _jcolor *c = jcolor_lookup(name);
        return off && c && !(c->flags & JCOLOR_FLAG_NOOFFCOLOR) ? second : on;
    }
    for (const fallback &f : s_fallbacks)
        if (!std::strcmp(f.name, name->name))
            return off ? f.off : f.on;
    return on;
}
