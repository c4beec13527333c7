// Fuzz target: the SVG reader on any text, and what it reads drawn fitted
// into a small surface and recoloured. A drawing it accepts must stay
// within the bounds it checks (its size is finite and at most the largest
// size it allows).
#include "graphics/jgraphics.h"
#include "kernel/vek.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    post_setlistener([](void *, object *, long, const char *) {}, nullptr); /* refusals are expected */
    const std::string text((const char *)data, size);
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    if (!svg)
        return 0;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    if (!std::isfinite(w) || !std::isfinite(h) || std::fabs(w) > 200000 || std::fabs(h) > 200000)
        std::abort();
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    t_jgraphics *g = jgraphics_create(s);
    _rect r = {0, 0, 16, 16};
    jgraphics_draw_jsvg(g, svg, &r, 0, 1.0);
    jgraphics_draw_jsvg(g, svg, &r, 2, 0.5);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    const _jrgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    jsvg_remap_addcolor(remap, &red, &blue);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    jsvg_render(copy, g);
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    jsvg_destroy(svg);
    return 0;
}
