/* Colour attribute accessors and the retired drawing settings. A colour
 * attribute keeps four doubles (red, green, blue, alpha, 0..1) at its field
 * offset; its setter lets a dynamic colour or the attribute's alias take
 * the value first (the style layer's). Theme colours come from the colour
 * registry. */
#include "graphics/colorattr.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"


// The value goes through the attribute's setter by name rather than into the field, with the
// components in the order the field holds them.
t_vek_err object_attr_setjrgba(void *o, symbol *name, const _jrgba *c)
{
    const double values[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array(o, name, 4, values);
}

// Zero stands for "no field": a null attribute gives it here, and both callers refuse an offset of
// 0 rather than touch the start of the object.
static long field_offset(void *attr) { return attr ? (long)(t_ptr_int)object_method(attr, VEK_SYM("getoffset")) : 0; }

t_vek_err jgraphics_attr_getrgba(void *o, void *attr, long *ac, atom **av)
{
    long offset = field_offset(attr);
    if (!o || !offset)
        return VEK_ERR_GENERIC;
    char allocated = 0;
    if (atom_alloc_array(4, ac, av, &allocated) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    const double *rgba = (const double *)((const char *)o + offset);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, rgba[i]);
    *ac = 4;
    return VEK_ERR_NONE;
}

/* The attribute's own symbol setting of that name, or null. */
static symbol *attr_setting(void *o, void *attr, symbol *setting)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *value = nullptr;
    // Only a symbol atom counts; a setting that holds a number reads as null, like an absent one.
    if (object_attr_attr_getvalueof(o, attr_getname(attr), setting, &ac, &av) == VEK_ERR_NONE && ac > 0 &&
        av[0].a_type == ATOM_SYM)
        value = av[0].a_w.w_sym;
    sysmem_freeptr(av);
    return value;
}

// Tries three destinations in order: a dynamic colour, the aliased style attribute, then the
// object's own four doubles. The first that applies ends the call, so the field is left unwritten
// here in the first two cases.
t_vek_err jgraphics_attr_setrgba(void *o, void *attr, long ac, atom *av)
{
    if (!o || !attr)
        return VEK_ERR_GENERIC;
    symbol *name = attr_getname(attr);
    if (object_attr_dynamiccolor_setsym_setup(o, name, ac, av))
        return VEK_ERR_NONE;
    /* an alias naming a style attribute of the object takes the value */
    symbol *alias = attr_setting(o, attr, VEK_SYM("alias"));
    // An alias equal to the attribute's own name is skipped, since forwarding to it would set the
    // same attribute again.
    void *target = alias && alias != name ? object_attr_get(o, alias) : nullptr;
    if (target && attr_setting(o, target, VEK_SYM("style")))
        return object_attr_setvalueof(o, alias, ac, av);
    long offset = field_offset(attr);
    if (!o || !offset)
        return VEK_ERR_GENERIC;
    double *rgba = (double *)((char *)o + offset);
    // Missing components become 0 and a missing alpha 1, so the atoms 0.2 0.4 store 0.2, 0.4, 0, 1
    // and an empty list stores opaque black. Atoms past the fourth are ignored.
    for (int i = 0; i < 4; i++)
        rgba[i] = i < ac ? atom_getfloat(av + i) : (i == 3 ? 1 : 0);
    return VEK_ERR_NONE;
}

/* The attribute's own "stylealias" setting, or null. */
static symbol *style_alias(void *o, void *attr)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *alias = nullptr;
    if (object_attr_attr_getvalueof(o, attr_getname(attr), VEK_SYM("stylealias"), &ac, &av) == VEK_ERR_NONE &&
        ac > 0)
        alias = atom_getsym(av);
    sysmem_freeptr(av);
    return alias;
}

// Takes integer components on a 0 to 255 scale, and the result is always opaque, as a fourth atom
// is not read.
t_vek_err jgraphics_attr_setrgb_alias(void *o, void *attr, long ac, atom *av)
{
    atom rgba[4];
    for (int i = 0; i < 3; i++) {
        // Out-of-range input is clamped after the division: 51 gives 0.2, 300 gives 1 and -5 gives
        // 0.
        double v = i < ac ? atom_getlong(av + i) / 255.0 : 0;
        atom_setfloat(rgba + i, v < 0 ? 0 : v > 1 ? 1 : v);
    }
    atom_setfloat(rgba + 3, 1);
    symbol *alias = style_alias(o, attr);
    // A missing alias, an empty one and the name "attrname" all mean no redirection; the colour
    // then takes the normal setter's path, dynamic colour and alias included.
    if (alias && alias != VEK_SYM("attrname") && *alias->name)
        return object_attr_setvalueof(o, alias, 4, rgba);
    return jgraphics_attr_setrgba(o, attr, 4, rgba);
}

// When the lookup fails, both colours keep what the caller put in them.
void jcolor_getjucecolors(symbol *name, juce::Colour &first, juce::Colour &second)
{
    // No real component is negative, so an alpha still at -1 after the lookup shows that no second
    // colour was supplied, and the caller's second is kept.
    const double untouched = -1;
    _jrgba on = {0, 0, 0, 1}, off = {untouched, untouched, untouched, untouched};
    if (jcolor_getcolor(name, &on, &off) != VEK_ERR_NONE)
        return;
    auto toolkit = [](const _jrgba &c) {
        // The int cast truncates, so 0.5 becomes 127, not 128; alpha is passed on as a fraction.
        return juce::Colour((juce::uint8)(int)(c.red * 255.0), (juce::uint8)(int)(c.green * 255.0),
                            (juce::uint8)(int)(c.blue * 255.0), (float)c.alpha);
    };
    first = toolkit(on);
    if (off.alpha != untouched)
        second = toolkit(off);
}

// The length 34 is repeated in jgraphics_getfiletypes, so adding or removing a code means changing
// both. Short codes are padded with spaces to four characters.
static t_fourcc s_filetypes[34] = {
    VEK_FOURCC('M', 'o', 'o', 'V'), VEK_FOURCC('s', 'o', 'o', 'V'), VEK_FOURCC('T', 'V', 'e', 'x'),
    VEK_FOURCC('M', 'P', 'G', ' '), VEK_FOURCC('M', 'P', 'E', 'G'), VEK_FOURCC('V', 'f', 'W', ' '),
    VEK_FOURCC('d', 'v', 'c', '!'), VEK_FOURCC('F', 'L', 'I', ' '), VEK_FOURCC('G', 'I', 'F', 'f'),
    VEK_FOURCC('B', 'I', 'N', 'A'), VEK_FOURCC('q', 'm', 'e', 'd'), VEK_FOURCC('C', 'a', 'c', 'h'),
    VEK_FOURCC('S', 'W', 'F', 'L'), VEK_FOURCC('R', 'T', 'S', 'P'), VEK_FOURCC('S', 'D', 'P', ' '),
    VEK_FOURCC('S', 'w', 'a', 'T'), VEK_FOURCC('.', 'S', 'M', 'I'), VEK_FOURCC('J', 'P', 'E', 'G'),
    VEK_FOURCC('3', 'D', 'M', 'F'), VEK_FOURCC('M', 'P', 'G', 'v'), VEK_FOURCC('M', 'P', 'G', 'x'),
    VEK_FOURCC('B', 'M', 'P', ' '), VEK_FOURCC('8', 'B', 'P', 'S'), VEK_FOURCC('P', 'N', 'G', 'f'),
    VEK_FOURCC('P', 'N', 'G', ' '), VEK_FOURCC('q', 'd', 'g', 'x'), VEK_FOURCC('q', 't', 'i', 'f'),
    VEK_FOURCC('S', 'G', 'I', ' '), VEK_FOURCC('T', 'P', 'I', 'C'), VEK_FOURCC('T', 'I', 'F', 'F'),
    VEK_FOURCC('F', 'L', 'I', ' '), VEK_FOURCC('P', 'I', 'C', 'S'), VEK_FOURCC('P', 'I', 'C', 'T'),
    VEK_FOURCC('s', 'v', 'g', ' '),
};

// Hands out the static table itself, not a copy: mustfree is 0 so the caller leaves it alone, and
// a write through the pointer would show in later calls.
void jgraphics_getfiletypes(void *, long *count, t_fourcc **types, char *mustfree)
{
    *count = 34;
    *types = s_filetypes;
    *mustfree = 0;
}

// The argument is ignored; calling this only posts the error, with no object attached.
void jgraphics_setdebugrepaints(long) { object_error(nullptr, "debugrepaints message is no longer supported!"); }

void jgraphics_setcoalescerepaintrectangles(long)
{
    object_error(nullptr, "coalescerepaintrectangles message is no longer supported!");
}

void jgraphics_settriggerrepaintsfrommainthread(long)
{
    object_error(nullptr, "triggerrepaintsfrommainthread message is no longer supported!");
}

// Accepted silently with no effect, unlike the three setters above, which post an error.
void jgraphics_setscrollmultiplier(double) {}
