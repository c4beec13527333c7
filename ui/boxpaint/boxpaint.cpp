/* Helpers every painter shares, and the registration that gives the box
 * classes their painters. The start-up step vekboxpaint_register files the
 * hooks before the patcher layer makes its classes; classes made already (a
 * program that started the patcher layer first) are given the methods at
 * once.
 *
 * Colours missing from the theme fall back to quiet defaults, so a painter
 * never draws with an unset colour. */
#include "ui/boxpaint/boxpaint.h"
#include "patcher/patcher_extensions.h"

#include "graphics/viewcontext.h"
#include "kernel/vek.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"

#include <cstring>

namespace boxpaint {

bool begin(_jbox *b, void *view, canvas *c)
{
    _rect r = {0, 0, 0, 0};
    c->g = patcherview_get_jgraphics(view);
    if (!c->g || !b || jbox_get_rect_for_view(b, view, &r) != VEK_ERR_NONE)
        return false;
    c->w = r.width, c->h = r.height;
    return true;
}

_jrgba attr_color(void *o, const char *name, _jrgba fallback)
{
    _jrgba c = fallback;
    symbol *s = gensym(name);
    if (o && object_attr_get(o, s) && object_attr_getcolor(o, s, &c) != VEK_ERR_NONE)
        c = fallback;
    return c;
}

_jrgba theme_color(const char *id, bool off, _jrgba fallback)
{
    _jrgba on = fallback, second = {-1, -1, -1, -1};
    if (jcolor_getcolor(gensym(id), &on, &second) != VEK_ERR_NONE)
        return fallback;
    return off && second.alpha >= 0 ? second : on;
}

/* Boxes are drawn unrotated, so their fills go straight to whole pixels. */
void fill_rect(t_jgraphics *g, double x, double y, double w, double h, const _jrgba &c)
{
    if (c.alpha <= 0)
        return;
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle_fill_fast(g, x, y, w, h);
}

void draw_text(t_jgraphics *g, const char *text, t_jfont *f, const _rect &r, long justification, long flags,
               const _jrgba &c)
{
    if (!text || !*text || !f || r.width <= 0 || r.height <= 0)
        return;
    t_jtextlayout *layout = jtextlayout_create();
    if (!layout)
        return;
    jtextlayout_set(layout, text, f, r.x, r.y, r.width, r.height, (t_jgraphics_text_justification)justification,
                    (t_jgraphics_textlayout_flags)flags);
    jtextlayout_settextcolor(layout, &c);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

t_jfont *box_font(_jbox *b, void *o)
{
    void *p = jbox_get_patcher(b);
    symbol *name = o && object_attr_get(o, VEK_SYM("fontname")) ? object_attr_getsym(o, VEK_SYM("fontname")) : nullptr;
    double size = o && object_attr_get(o, VEK_SYM("fontsize")) ? object_attr_getfloat(o, VEK_SYM("fontsize")) : 0;
    if ((!name || !*name->name) && p && object_attr_get(p, VEK_SYM("fontname")))
        name = object_attr_getsym(p, VEK_SYM("fontname"));
    if (size <= 0 && p && object_attr_get(p, VEK_SYM("fontsize")))
        size = object_attr_getfloat(p, VEK_SYM("fontsize"));
    return jfont_create(name && *name->name ? name->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                        JGRAPHICS_FONT_WEIGHT_NORMAL, size > 0 ? size : 12);
}

long paints_alike_locked(_jbox *) { return 1; }

} // namespace boxpaint

namespace {

using namespace boxpaint;

struct installer {
    const char *classname;
    void (*install)(vekclass *c);
};

const installer kBoxClasses[] = {{"newobj", install_objectbox}, {"juibogus", install_placeholder},
                                 {"inlet", install_inoutbox},   {"outlet", install_inoutbox},
                                 {"stdbox", install_stdbox}};

/* Every box class passes here when the box layer sets it up. */
void box_class_made(vekclass *c)
{
    const char *name = class_nameget(c)->name;
    for (const installer &i : kBoxClasses)
        if (!std::strcmp(i.classname, name))
            i.install(c);
}

} // namespace

void vekboxpaint_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&jbox_extensions, "ui/boxpaint: box_class_made", box_class_made);
    class_extend(&textfield_extensions, "ui/boxpaint: install_textfield", install_textfield);
}
