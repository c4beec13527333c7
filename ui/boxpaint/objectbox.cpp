/* The object box's painter and the placeholder box's painter.
 *
 * An object box fills itself with its "bgcolor" and draws bands of its
 * text margins' height along the top and bottom edges in its "color"; a
 * box whose text made no object uses the theme colour
 * "object_bogus_color" for both (its on and off colours). The text is the
 * text field's, painted last, moved by the left and top margins.
 *
 * The placeholder of a missing box class is framed in grey, hatched in
 * "object_bogus_color" and labelled with the missing class's name. */
#include "ui/boxpaint/boxpaint.h"

#include "graphics/viewcontext.h"
#include "kernel/vek.h"

#include <cstdio>

namespace {

using namespace boxpaint;

const _jrgba kBogusFill = {0.55, 0.24, 0.24, 1};
const _jrgba kBogusBorder = {0.80, 0.36, 0.36, 1};

/* left, top, right, bottom; a top or bottom margin above 4 paints 1 less. */
void painted_margins(void *tf, double m[4])
{
    m[0] = 4, m[1] = 3, m[2] = 4, m[3] = 3;
    if (tf)
        object_attr_getdouble_array(tf, VEK_SYM("textmargins"), 4, m);
    for (int i : {1, 3})
        if (m[i] > 4)
            m[i] -= 1;
}

void objectbox_paint(_jbox *b, void *view)
{
    canvas c;
    if (!begin(b, view, &c))
        return;
    void *tf = jbox_get_textfield(b);
    double m[4];
    painted_margins(tf, m);
    bool bogus = jbox_get_bogus(b) != 0;
    _jrgba fill = bogus ? theme_color("object_bogus_color", false, kBogusFill) : attr_color(b, "bgcolor", {1, 1, 1, 1});
    _jrgba border = bogus ? theme_color("object_bogus_color", true, kBogusBorder) : attr_color(b, "color", {0.5, 0.5, 0.5, 1});
    fill_rect(c.g, 0, 0, c.w, c.h, fill);
    fill_rect(c.g, 0, 0, c.w, m[1], border);
    fill_rect(c.g, 0, c.h - m[3], c.w, m[3], border);
    if (tf) {
        jgraphics_save(c.g);
        jgraphics_translate(c.g, m[0], m[1]);
        object_method(tf, VEK_SYM("paint"), view);
        jgraphics_restore(c.g);
    }
}

/* Only the text can read the lock. */
long objectbox_lockindependent(_jbox *b) { return !text_reads_lock(b); }

/* The largest bold system-font size from 24 down to 10 at which the label
 * fits within 0.9 of the box; 0 when none does. */
double label_size(const char *label, double w, double h)
{
    for (double size = 24; size >= 10; size -= 1) {
        t_jfont *f = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, size);
        double tw = 0, th = 0;
        jfont_text_measure(f, label, &tw, &th);
        jfont_destroy(f);
        if (tw < 0.9 * w && th < 0.9 * h)
            return size;
    }
    return 0;
}

void placeholder_paint(_jbox *b, void *view)
{
    canvas c;
    if (!begin(b, view, &c))
        return;
    const _jrgba grey = {0.8, 0.8, 0.8, 1};
    jgraphics_set_source_jrgba(c.g, &grey);
    jgraphics_rectangle(c.g, 0, 0, c.w, c.h);
    jgraphics_stroke(c.g);
    _jrgba hatch = theme_color("object_bogus_color", false, kBogusFill);
    hatch.alpha = 0.6;
    jgraphics_set_source_jrgba(c.g, &hatch);
    jgraphics_save(c.g);
    jgraphics_clip(c.g, 0, 0, c.w, c.h); /* the hatching runs past the rectangle */
    jgraphics_diagonal_line_fill(c.g, 5, 0, 0, c.w, c.h);
    jgraphics_restore(c.g);
    symbol *real = object_attr_get(b, VEK_SYM("realclass")) ? object_attr_getsym(b, VEK_SYM("realclass")) : nullptr;
    char label[256];
    std::snprintf(label, sizeof label, "(%s)", real && *real->name ? real->name : "juibogus");
    double size = label_size(label, c.w, c.h);
    if (size <= 0)
        return;
    t_jfont *f = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, size);
    draw_text(c.g, label, f, {0.1 * c.w, 0.1 * c.h, 0.9 * c.w, 0.9 * c.h},
              JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS,
              {0.4, 0.4, 0.4, 1});
    jfont_destroy(f);
}

} // namespace

namespace boxpaint {

void install_objectbox(vekclass *c)
{
    class_addmethod(c, (method)objectbox_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)objectbox_lockindependent, "lockindependent", ATOM_CANT, 0);
}

void install_placeholder(vekclass *c)
{
    class_addmethod(c, (method)placeholder_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)paints_alike_locked, "lockindependent", ATOM_CANT, 0);
}

} // namespace boxpaint
