/* The boxes an inspector window is made of besides the inspector: "tab", a
 * row of segments of which one is active (chosen by a click, by "int" with
 * its index or by "symbol" with its name), and "tarn.line", a line across
 * its rectangle. */
#include "ui/inspector/tabline.h"
#include "ui/inspector/inspector_internal.h"

#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "ui/boxpaint/boxpaint.h"

#include <cstring>

namespace {


// Draws and runs two box classes, a row of equal segments and a thin line, both registered by
// tabline_classes. A click, "int" and "symbol" all set the "activetab" attribute, so set_activetab
// is the one place where a requested index is checked, the matching name refreshed and a redraw
// asked for. A click then also calls the registered callback with the segment's name and left
// edge. Replacing the tabs brings the active index back into range. Colours start from the theme
// and can be overridden by the dictionary a box is created from.
typedef void (*tabcallback)(void *client, _jbox *tab, symbol *name, double offset);

// The fields are exposed by offsetof in tabline_classes, so each one's type must match its
// declared attribute: long, double for "float64", or a symbol pointer. activetab stays within 0 to
// ntabs - 1, or is 0 without tabs, and activetabname follows it.
struct tabbox {
    _jbox box;
    long ntabs;
    atom *tabs;  /* owned */
    long activetab;
    symbol *activetabname;
    long mode, valign, segmented, colorselectedtext;
    double tabcolor[4], htabcolor[4], textcolor[4];
    symbol *fontname;
    double fontsize;
    long fontface;
    tabcallback callback;
    void *client;
};

struct linebox {
    _jbox box;
    double linecolor[4];
};

vekclass *s_tab = nullptr, *s_line = nullptr;

// An index out of range gives the empty name, which covers a box without tabs. An atom that is not
// a symbol is turned into text, so a tab given as the number 3 is named "3"; the text buffer is
// ours to free once the symbol is made.
symbol *tab_name(tabbox *x, long i)
{
    if (i < 0 || i >= x->ntabs)
        return VEK_SYM("");
    if (atom_gettype(x->tabs + i) == ATOM_SYM)
        return atom_getsym(x->tabs + i);
    long size = 0;
    char *text = nullptr;
    atom_gettext(1, x->tabs + i, &size, &text, 0);
    symbol *s = gensym(text ? text : "");
    sysmem_freeptr(text);
    return s;
}

// The old array is freed before the new one is copied, so argv must not point into x->tabs.
t_vek_err set_tabs(tabbox *x, void *, long argc, atom *argv)
{
    sysmem_freeptr(x->tabs);
    x->tabs = argc > 0 ? (atom *)sysmem_newptr((long)sizeof(atom) * argc) : nullptr;
    if (argc > 0)
        std::memcpy(x->tabs, argv, sizeof(atom) * (size_t)argc);
    x->ntabs = argc;
    // With tab 4 of five active, a new list of three makes tab 2 active; an empty list gives 0.
    if (x->activetab >= argc)
        x->activetab = argc ? argc - 1 : 0;
    // Needed even when the index did not move, because the tab at that index may now have another
    // name.
    x->activetabname = tab_name(x, x->activetab);
    jbox_redraw(&x->box);
    return VEK_ERR_NONE;
}

// The caller receives its own copy, or null with a count of 0, so it can free the result without
// touching the box's array.
t_vek_err get_tabs(tabbox *x, void *, long *argc, atom **argv)
{
    *argc = x->ntabs;
    *argv = x->ntabs ? (atom *)sysmem_newptr((long)sizeof(atom) * x->ntabs) : nullptr;
    if (x->ntabs)
        std::memcpy(*argv, x->tabs, sizeof(atom) * (size_t)x->ntabs);
    return VEK_ERR_NONE;
}

t_vek_err set_activetab(tabbox *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_NONE;
    // An index out of range is ignored without an error. While there are no tabs that means every
    // index, so the tabs have to be set first.
    long i = (long)atom_getlong(argv);
    if (i < 0 || i >= x->ntabs)
        return VEK_ERR_NONE;
    x->activetab = i;
    x->activetabname = tab_name(x, i);
    jbox_redraw(&x->box);
    return VEK_ERR_NONE;
}

// Setting the attribute rather than the field makes set_activetab run, with its range check, name
// update and redraw.
void tab_int(tabbox *x, long i) { object_attr_setlong(x, VEK_SYM("activetab"), i); }

// Symbols with the same text are the same pointer, so comparing pointers is enough. The first of
// several equal names wins, and an unknown name changes nothing.
void tab_symbol(tabbox *x, symbol *name)
{
    for (long i = 0; i < x->ntabs; i++)
        if (tab_name(x, i) == name) {
            object_attr_setlong(x, VEK_SYM("activetab"), i);
            return;
        }
}

// The client pointer is kept as given and passed back on each click, so it must stay valid until
// it is replaced. A null function turns the callback off.
void tab_setdragcallback(tabbox *x, tabcallback fn, void *client)
{
    x->callback = fn;
    x->client = client;
}

// Without tabs the full width is returned, which avoids dividing by zero. A box 300 wide with four
// tabs gives 75.
double segment_width(tabbox *x)
{
    double w = 0, h = 0;
    jbox_get_patching_size(&x->box, &w, &h);
    return x->ntabs ? w / (double)x->ntabs : w;
}

void tab_paint(tabbox *x, void *view)
{
    boxpaint::canvas c;
    if (!boxpaint::begin(&x->box, view, &c))
        return;
    /* Segments on the toolbar's ground: each outlined and labelled in the
     * tab colour, the active one filled with the highlight and labelled in
     * the text colour. */
    const _jrgba off = {x->tabcolor[0], x->tabcolor[1], x->tabcolor[2], x->tabcolor[3]};
    const _jrgba on = {x->htabcolor[0], x->htabcolor[1], x->htabcolor[2], x->htabcolor[3]};
    const _jrgba text = {x->textcolor[0], x->textcolor[1], x->textcolor[2], x->textcolor[3]};
    boxpaint::fill_rect(c.g, 0, 0, c.w, c.h, boxpaint::theme_color("toolbar_background_active", false,
                                                                   {0.85, 0.85, 0.85, 1}));
    double sw = x->ntabs ? c.w / (double)x->ntabs : c.w;
    // Bit 0 of fontface selects the weight and bit 1 the slant: 2 gives slant 1 with weight 0, and
    // 3 sets both. The font is made for this one paint and destroyed after the loop.
    t_jfont *f = jfont_create(x->fontname->name, (t_jgraphics_font_slant)((x->fontface & 2) >> 1),
                              (t_jgraphics_font_weight)(x->fontface & 1), x->fontsize);
    for (long i = 0; i < x->ntabs; i++) {
        const bool active = i == x->activetab;
        // An inactive segment draws a divider at its left edge, 4 units short of the top and
        // bottom; the first has none, and the active one has its fill instead. With three tabs and
        // the middle one active, the sole divider is before the third.
        if (active)
            boxpaint::fill_rect(c.g, i * sw, 0, sw, c.h, on);
        else if (i > 0)
            boxpaint::fill_rect(c.g, i * sw, 4, 1, c.h - 8, off);
        _rect r = {i * sw, 0, sw, c.h};
        boxpaint::draw_text(c.g, tab_name(x, i)->name, f, r,
                            JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, 0,
                            active ? text : off);
    }
    jfont_destroy(f);
}

void tab_mousedown(tabbox *x, void *, _pt pt, long)
{
    double sw = segment_width(x);
    // In a box 300 wide with four tabs, a click at 160 gives 160 / 75, cut to segment 2, whose
    // offset is 150. A click at exactly 300 gives 4 and is dropped below.
    long i = sw > 0 ? (long)(pt.x / sw) : -1;
    if (i < 0 || i >= x->ntabs)
        return;
    symbol *name = tab_name(x, i);
    object_attr_setlong(x, VEK_SYM("activetab"), i);
    // The attribute is set first, so the callback already sees the new active tab. It is also
    // called when the clicked tab was active before.
    if (x->callback)
        x->callback(x->client, &x->box, name, i * sw);
}

// The order red, green, blue, alpha is the one the paint functions read back from the field.
void read_colour(double *field, const char *id, _jrgba fallback)
{
    _jrgba c = boxpaint::theme_color(id, false, fallback);
    field[0] = c.red, field[1] = c.green, field[2] = c.blue, field[3] = c.alpha;
}

void *tab_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (tabbox *)object_alloc(s_tab);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_COLOR | BOXFLAG_FONTATTR, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Names and font get values before the dictionary is read, since it may leave them out and
    // tab_paint uses the font name without a test.
    x->activetabname = VEK_SYM("");
    x->fontname = systemfontsym();
    x->fontsize = 11.6;
    read_colour(x->tabcolor, "toolbar_enabled_off", {0.85, 0.85, 0.85, 1});
    read_colour(x->htabcolor, "inspector_tab", {0.7, 0.8, 0.95, 1});
    read_colour(x->textcolor, "vekwindow_posttext", {0, 0, 0, 1});
    // This comes after the defaults so that values saved in the dictionary win over the theme's.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void tab_free(tabbox *x)
{
    jbox_free(&x->box);
    // The atom array is the box's own allocation; the symbols it refers to are shared and are not
    // freed.
    sysmem_freeptr(x->tabs);
}

void line_paint(linebox *x, void *view)
{
    boxpaint::canvas c;
    if (!boxpaint::begin(&x->box, view, &c))
        return;
    const _jrgba col = {x->linecolor[0], x->linecolor[1], x->linecolor[2], x->linecolor[3]};
    // The line is one unit thick, centred, and runs along the longer side; a square box gets a
    // horizontal one. A box 100 by 7 draws it from y = 3 to y = 4.
    if (c.w >= c.h)
        boxpaint::fill_rect(c.g, 0, c.h / 2 - 0.5, c.w, 1, col);
    else
        boxpaint::fill_rect(c.g, c.w / 2 - 0.5, 0, 1, c.h, col);
}

void *line_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (linebox *)object_alloc(s_line);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_COLOR, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    read_colour(x->linecolor, "toolbar_disabled_active", {0.6, 0.6, 0.6, 1});
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void line_free(linebox *x) { jbox_free(&x->box); }

/* A line keeps the size it is given, however thin. */
t_ptr_int line_oksize(linebox *, _rect *, symbol *) { return 0; }

// The offset must be that of an array of four doubles. The attribute is added to the class first,
// because the two calls after it attach properties to it by name.
void colour_attr(vekclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, offset));
    class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
}

void long_attr(vekclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_new(name, VEK_SYM("long"), 0, nullptr, nullptr, offset));
}

} // namespace

namespace inspector {

void tabline_classes()
{
    // One test covers both classes, since they are registered in the same call.
    if (s_tab)
        return;
    vekclass *c = class_new("tab", (method)tab_new, (method)tab_free, sizeof(tabbox), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // The tabs go through functions rather than an offset because the array is owned and its
    // length, the active index and the name must change with it.
    class_addattr(c, attribute_new("tabs", VEK_SYM("atom"), 0, (method)get_tabs, (method)set_tabs));
    class_addattr(c, attr_offset_new("activetab", VEK_SYM("long"), 0, nullptr, (method)set_activetab,
                                     (long)offsetof(tabbox, activetab)));
    // Closed to setting by users, because the name is derived from activetab and would otherwise
    // disagree with it.
    class_addattr(c, attr_offset_new("activetabname", VEK_SYM("symbol"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     (long)offsetof(tabbox, activetabname)));
    long_attr(c, "mode", (long)offsetof(tabbox, mode));
    long_attr(c, "valign", (long)offsetof(tabbox, valign));
    long_attr(c, "segmented", (long)offsetof(tabbox, segmented));
    long_attr(c, "colorselectedtext", (long)offsetof(tabbox, colorselectedtext));
    long_attr(c, "fontface", (long)offsetof(tabbox, fontface));
    colour_attr(c, "tabcolor", (long)offsetof(tabbox, tabcolor));
    colour_attr(c, "htabcolor", (long)offsetof(tabbox, htabcolor));
    colour_attr(c, "textcolor", (long)offsetof(tabbox, textcolor));
    class_addattr(c, attr_offset_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(tabbox, fontname)));
    class_addattr(c, attr_offset_new("fontsize", VEK_SYM("float64"), 0, nullptr, nullptr, (long)offsetof(tabbox, fontsize)));
    // The "paint" property ties a change of these attributes to a repaint; colour_attr adds the
    // same one for the colours.
    for (const char *n : {"tabs", "activetab", "fontname", "fontsize", "fontface"})
        class_attr_addattr_parse(c, n, "paint", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)tab_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)tab_symbol, "symbol", ATOM_SYM, 0L);
    // It takes a function and a client pointer, so it is declared ATOM_CANT, for calls from C code
    // rather than typed messages.
    class_addmethod(c, (method)tab_setdragcallback, "setdragcallback", ATOM_CANT, 0L);
    class_addmethod(c, (method)tab_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)tab_mousedown, "mousedown", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_tab = c;

    c = class_new("tarn.line", (method)line_new, (method)line_free, sizeof(linebox), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    colour_attr(c, "linecolor", (long)offsetof(linebox, linecolor));
    class_addmethod(c, (method)line_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)line_oksize, "oksize", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_line = c;
}

} // namespace inspector
