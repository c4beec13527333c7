/* The inlet and outlet boxes' painter: a square in the patcher's
 * "bgcolor" with a downward triangle (at the bottom of an inlet box, the
 * top of an outlet box) and, from 14 units wide, the box's 1-based place
 * on the box that holds its patcher ("i" or "o" when it has none).
 *
 * The place is asked of the box at every paint ("getindex" also stores
 * it); when it changed since the last paint, the other boxes of the class
 * are redrawn, since their places moved too. The last painted place is
 * kept in the box's extension store. */
#include "ui/boxpaint/boxpaint.h"

#include "kernel/atomarray.h"
#include "kernel/vek.h"
#include "patcher/jinout.h"

#include <cstdio>

namespace {

using namespace boxpaint;

struct geometry {
    double tri[3][2];   /* triangle corners in units of the box size */
    double labely;      /* label top, in units of the width */
    char none;          /* the label without a place */
};
const geometry kInlet = {{{0.25, 0.6}, {0.5, 0.9}, {0.75, 0.6}}, 0.05, 'i'};
const geometry kOutlet = {{{0.25, 0.1}, {0.5, 0.4}, {0.75, 0.1}}, 0.45, 'o'};

/* Answers the place and redraws the peers when it moved. */
long refresh_index(_jbox *b)
{
    long index = (long)(t_ptr_int)object_method(b, VEK_SYM("getindex"));
    symbol *key = VEK_SYM("##paintedindex##");
    void *held = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (object_obex_lookup(b, key, &held) == VEK_ERR_NONE && held &&
        atomarray_getatoms((_atomarray *)held, &n, &av) == VEK_ERR_NONE && n == 1 && atom_getlong(av) == index)
        return index;
    atom a;
    atom_setlong(&a, index);
    object_obex_store(b, key, (object *)atomarray_new(1, &a));
    if (held)
        jbox_redrawpeers(b);
    return index;
}

_jrgba triangle_color(_jbox *b)
{
    if (object_attr_get(b, VEK_SYM("cool")) && object_attr_getchar(b, VEK_SYM("cool")))
        return theme_color("patcher_cool_inlet", false, {0.38, 0.62, 0.86, 1});
    return attr_color(b, "tricolor", {0.5, 0.5, 0.5, 1});
}

void draw_label(canvas &c, _jbox *b, const geometry &geo, long index)
{
    void *p = jbox_get_patcher(b);
    char label[32];
    if (index > 0)
        std::snprintf(label, sizeof label, "%ld", index);
    else
        std::snprintf(label, sizeof label, "%c", geo.none);
    symbol *family = p && object_attr_get(p, VEK_SYM("fontname")) ? object_attr_getsym(p, VEK_SYM("fontname")) : nullptr;
    t_jfont *f = jfont_create(family && *family->name ? family->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                              JGRAPHICS_FONT_WEIGHT_BOLD, 0.4 * c.w);
    draw_text(c.g, label, f, {0.2 * c.w, geo.labely * c.w, 0.6 * c.w, 0.5 * c.w}, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
              0, attr_color(p, "textcolor_inverse", {0.92, 0.92, 0.93, 1}));
    jfont_destroy(f);
}

void inoutbox_paint(_jbox *b, void *view)
{
    canvas c;
    if (!begin(b, view, &c))
        return;
    const geometry &geo = jbox_getclassname(b) == VEK_SYM("inlet") ? kInlet : kOutlet;
    long index = refresh_index(b);
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(jbox_get_patcher(b), "bgcolor", {0.29, 0.31, 0.30, 1}));
    _jrgba tri = triangle_color(b);
    jgraphics_set_source_jrgba(c.g, &tri);
    jgraphics_move_to(c.g, geo.tri[0][0] * c.w, geo.tri[0][1] * c.h);
    jgraphics_line_to(c.g, geo.tri[1][0] * c.w, geo.tri[1][1] * c.h);
    jgraphics_line_to(c.g, geo.tri[2][0] * c.w, geo.tri[2][1] * c.h);
    jgraphics_close_path(c.g);
    jgraphics_fill(c.g);
    if (c.w >= 14)
        draw_label(c, b, geo, index);
}

} // namespace

namespace boxpaint {

void install_inoutbox(vekclass *c)
{
    class_addmethod(c, (method)inoutbox_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)paints_alike_locked, "lockindependent", ATOM_CANT, 0);
}

} // namespace boxpaint
