/* The font layer's side of fitting boxes to their text: the measuring calls
 * that the text field uses in "getlayoutinfo", handed to its class as the
 * method "fontfuncs". Fonts pass through the text field as opaque t_jfont
 * pointers it owns once created. */
#include "graphics/font.h"
#include "kernel/class.h"
#include "kernel/external.h"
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

void add_fontfuncs(vekclass *c) { class_addmethod(c, (method)fontfuncs, "fontfuncs", ATOM_CANT, 0); }

} // namespace

/* Called once by jfont_init: the text field class made later gets the
 * calls through its registration hook, one made already gets them now. */
void textmeasure_install(void)
{
    register_class_registration_hook("textfield", add_fontfuncs);
    if (vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("textfield")))
        add_fontfuncs(c);
}
