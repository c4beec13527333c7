/* The font layer's side of fitting boxes to their text: the measuring calls
 * that the text field uses in "getlayoutinfo", handed to its class as the
 * method "fontfuncs", and "sizeboxtofittext", which sizes the owner's
 * rectangle from those figures. Fonts pass through the text field as opaque
 * t_jfont pointers it owns once created. */
#include "graphics/font.h"
#include "patcher/patcher_extensions.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/external.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "patcher/textfield.h"

namespace {

void *create(object *owner, char underline)
{
    t_jfont *f = jbox_createfont(owner);
    if (f && underline)
        jfont_set_underline(f, 1);
    return f;
}

void destroy(void *font) { jfont_destroy((t_jfont *)font); }

long isequal(void *a, void *b) { return jfont_isequalto((t_jfont *)a, (t_jfont *)b); }

void emdimensions(void *font, double *width, double *height)
{
    *width = *height = 0;
    jfont_get_em_dimensions((t_jfont *)font, width, height);
}

double lineheight(void *font)
{
    t_jgraphics_font_extents e = {};
    jfont_extents((t_jfont *)font, &e);
    return e.height;
}

void measure(void *font, const char *text, double wrapwidth, long includewhitespace, double *width, double *height,
             long *lines)
{
    jfont_text_measuretext_wrapped((t_jfont *)font, text, wrapwidth, includewhitespace, width, height, lines);
}

const t_textfield_fontfuncs s_funcs = {create, destroy, isequal, emdimensions, lineheight, measure};

void *fontfuncs(object *) { return (void *)&s_funcs; }

struct figures {
    double width, height, minwidth, minheight;
    long lines;
};

/* The text field's wrapped layout at a width; false when it cannot measure. */
bool layout_at(object *tf, double width, figures *f)
{
    *f = {width, 0, 0, 0, 0};
    return !object_method(tf, VEK_SYM("getlayoutinfo"), (void *)1, &f->width, &f->height, &f->lines, &f->minwidth,
                          &f->minheight);
}

/* The width the box takes: the text's (the current one for no text), at
 * least the larger of the measured and given minimums, else at most the
 * given maximum. */
double fitted_width(const figures &f, bool empty, double current, double minimum, double maximum)
{
    const double width = empty ? current : f.width;
    const double lower = f.minwidth > minimum ? f.minwidth : minimum;
    if (lower > width)
        return lower;
    return width > maximum ? maximum : width;
}

/* Sizes the owner's rectangle `name` to the text laid out at most maximum
 * wide, keeping its position; the height fits the text at the new width,
 * at least one line. */
void *sizeboxtofittext(object *tf, symbol *name, double minimum, double maximum)
{
    object *owner = (object *)object_attr_getobj(tf, VEK_SYM("owner"));
    double rect[4] = {0, 0, 0, 0};
    figures f;
    if (!owner || !name || object_attr_getdouble_array(owner, name, 4, rect) != 4)
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    const char *text = (const char *)object_method(tf, VEK_SYM("getptr"));
    if (!layout_at(tf, maximum, &f))
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    const double width = fitted_width(f, !text || !*text, rect[2], minimum, maximum);
    if (width != f.width && !layout_at(tf, width, &f))
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    rect[2] = width;
    rect[3] = f.height < f.minheight ? f.minheight : f.height;
    return (void *)(t_ptr_int)object_attr_setdouble_array(owner, name, 4, rect);
}

void add_fontfuncs(vekclass *c)
{
    class_addmethod(c, (method)fontfuncs, "fontfuncs", ATOM_CANT, 0);
    class_addmethod(c, (method)sizeboxtofittext, "sizeboxtofittext", ATOM_CANT, 0);
}

} // namespace

/* Called once by jfont_init: the text field class made later gets the
 * calls through its registration hook, one made already gets them now. */
void textmeasure_install(void)
{
    class_extend(&textfield_extensions, "graphics: add_fontfuncs", add_fontfuncs);
    if (vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("textfield")))
        add_fontfuncs(c);
}
