/* The global style's defaults: the sixteen standard colours (shared by the
 * style class, the patcher class and themes), the default gradient, and
 * the operations that reset the global style or change one of its values.
 *
 * Resetting stores every default and sets its own-value bit, so the global
 * style holds a value for each of them; values stored under other names
 * stay. */
#include "style/style_internal.h"

#include "kernel/appinterfaces.h"
#include "patcher/jrgba.h"

#include <cstring>

namespace {

// Holds the built-in colours, font settings and gradient, and writes them into the global style.
// style_resetdefault passes each of them through store_default, which files the value under the
// "default" class key and marks it as an own value. style_setdefaultvalue changes one entry under
// the same key but leaves the mark as it is. A gradient travels as a dictionary that its maker
// frees once the style has taken its copy.
constexpr double b(int v) { return v / 255.; }

// The row order is the index that style_defaultcolor_get uses, and the count follows from the
// array's size, so a row added at the end leaves the existing indexes alone. Components run from 0
// to 1: b(74) is about 0.29. "clearcolor" is white with an alpha of 0.
const style_defaultcolor kColors[] = {
    {"bgcolor", "Object Background Color", "rect_fill", {b(74), b(79), b(77), 1}},
    {"color", "Object Color", nullptr, {b(205), b(229), b(232), 1}},
    {"elementcolor", "Object Element Color", "circle_frame", {b(96), b(98), b(102), 1}},
    {"accentcolor", "Object Accent Color", "horizontal_lines", {b(125), b(127), b(132), 1}},
    {"selectioncolor", "Object Selection Color", "rect_fill", {b(208), b(219), b(89), 1}},
    {"textcolor", "Comment Text Color", "text_letter", {0, 0, 0, 1}},
    {"darkcolor", "Dark Color", nullptr, {0, 0, 0, 1}},
    {"textcolor_inverse", "Object Text Color", "text_letter", {b(235), b(234), b(238), 1}},
    {"lightcolor", "Light Color", nullptr, {b(235), b(234), b(238), 1}},
    {"patchlinecolor", "Patchline Color", "diagonal_line", {0.65, 0.65, 0.65, 0.9}},
    {"clearcolor", "Comment Background Color", "rect_fill", {1, 1, 1, 0}},
    {"locked_bgcolor", "Locked Patcher Background Color", "rect_fill", {0.88, 0.88, 0.86, 1}},
    {"bubble_outlinecolor", "Bubble Outline Color", "circle_frame", {0.75, 0.75, 0.75, 1}},
    {"bubble_bgcolor", "Bubble Background Color", "circle_fill", {1, 1, 1, 1}},
    {"stripecolor", "Background Stripe Color", "rect_fill", {b(79), b(81), b(79), 1}},
    {"editing_bgcolor", "Unlocked Patcher Background Color", "rect_fill", {0.88, 0.88, 0.86, 1}},
};

// These two repeat the "elementcolor" and "bgcolor" rows of the table. A change to either row has
// to be made here too if the default gradient is to keep matching it.
const _jrgba kElement = {b(96), b(98), b(102), 1};
const _jrgba kBackground = {b(74), b(79), b(77), 1};

/* The preferences' default font, asked through the kernel's preferences
 * interface; a program that installs none has the same fixed one. */
symbol *default_fontname()
{
    symbol *name = interface_preferences_getdefaultfontname();
    return name && name->name[0] ? name : VEK_SYM("Arial");
}
double default_fontsize()
{
    // A size of zero or less counts as not set and gives 12.
    double size = interface_preferences_getdefaultfontsize();
    return size > 0 ? size : 12.;
}

void store_default(_style *g, symbol *name, long ac, atom *av)
{
    style_setvalueof(g, name, VEK_SYM("default"), ac, av);
    vekstyle::set_ownvalue(g, name, true);
}

} // namespace

namespace vekstyle {
// The argument is ignored and the reset fetches the global style itself, so style_getglobal must
// already be able to return it when this is called.
void defaults_init_global(_style *) { style_resetdefault(); }
} // namespace vekstyle

VEK_BEGIN_C

long style_defaultcolor_count(void) { return (long)(sizeof(kColors) / sizeof(kColors[0])); }

const style_defaultcolor *style_defaultcolor_get(long index)
{
    // With sixteen rows the valid indexes are 0 to 15; -1 and 16 both give null, so a caller can
    // also loop until it gets null.
    return index >= 0 && index < style_defaultcolor_count() ? kColors + index : nullptr;
}

_dictionary *style_defaultgradient_new(void)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("type"), VEK_SYM("gradient"));
    dictionary_appendjrgba(d, VEK_SYM("color1"), &kElement);
    dictionary_appendjrgba(d, VEK_SYM("color2"), &kBackground);
    // The single "color" repeats the second colour. It is what a fill gives to a reader that asks
    // for one plain colour.
    dictionary_appendjrgba(d, VEK_SYM("color"), &kBackground);
    dictionary_appendfloat(d, VEK_SYM("angle"), 270.);
    dictionary_appendfloat(d, VEK_SYM("proportion"), 0.39);
    return d;
}

void style_resetdefault(void)
{
    _style *g = style_getglobal();
    atom a;
    atom_setsym(&a, default_fontname());
    store_default(g, VEK_SYM("fontname"), 1, &a);
    atom_setfloat(&a, default_fontsize());
    store_default(g, VEK_SYM("fontsize"), 1, &a);
    atom_setlong(&a, 0);
    store_default(g, VEK_SYM("fontface"), 1, &a);
    store_default(g, VEK_SYM("textjustification"), 1, &a);
    atom_setlong(&a, 1);
    store_default(g, VEK_SYM("centerjust"), 1, &a);
    // Each colour is stored as four float atoms under its table name, the same form that a colour
    // set by hand takes.
    for (const style_defaultcolor &row : kColors) {
        atom av[4];
        jrgba_to_atoms(&row.rgba, av);
        store_default(g, gensym(row.name), 4, av);
    }
    _dictionary *fill = style_defaultgradient_new();
    atom_setobj(&a, fill);
    store_default(g, VEK_SYM("bgfillcolor"), 1, &a);   /* stored as a copy */
    object_free(fill);
}

t_vek_err style_setdefaultvalue(symbol *attrname, long argc, atom *argv)
{
    if (!attrname)
        return VEK_ERR_INVALID_PTR;
    _style *g = style_getglobal();
    // A flat gradient needs at least nine atoms: the word and two colours of four each. A tenth
    // gives the angle and an eleventh the proportion, so nine atoms end up with 270 and 0.39. A
    // shorter list is treated as an ordinary value below.
    if (argc > 8 && argv->a_type == ATOM_SYM && argv->a_w.w_sym == VEK_SYM("gradient")) {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, VEK_SYM("type"), VEK_SYM("gradient"));
        dictionary_appendatoms(d, VEK_SYM("color1"), 4, argv + 1);
        dictionary_appendatoms(d, VEK_SYM("color2"), 4, argv + 5);
        dictionary_appendatoms(d, VEK_SYM("color"), 4, argv + 5);
        dictionary_appendfloat(d, VEK_SYM("angle"), argc >= 10 ? atom_getfloat(argv + 9) : 270.);
        dictionary_appendfloat(d, VEK_SYM("proportion"), argc >= 11 ? atom_getfloat(argv + 10) : 0.39);
        atom a;
        atom_setobj(&a, d);
        t_vek_err err = style_setvalueof(g, attrname, VEK_SYM("default"), 1, &a);
        object_free(d);
        return err;
    }
    // Only the names in the colour table are checked as colours, so a font name or size passes
    // straight to the store. A bad colour for a table name is refused before the global style is
    // touched.
    bool row = false;
    for (const style_defaultcolor &c : kColors)
        row |= attrname == gensym(c.name);
    if (row && !vekstyle::valid_colour(nullptr, attrname, argc, argv))
        return VEK_ERR_GENERIC;
    return style_setvalueof(g, attrname, VEK_SYM("default"), argc, argv);
}

VEK_END_C
