/* Where the style layer meets the patcher layer: the patcher's link slots
 * it fills, and the style attributes it declares on the patcher class and
 * the object box class when those classes are made (class registration
 * hooks filed by the start-up step vek_style_register, before the patcher
 * layer starts).
 *
 * Patcher colours that have no field of their own keep their value in the
 * patcher's value table (one atom array per attribute, owned), so each
 * patcher holds its own. */
#include "style/jcolor.h"
#include "style/style_registrations.h"
#include "style/style_internal.h"

#include "kernel/atomarray.h"
#include "patcher/jpatcher.h"
#include "patcher/patcher_links.h"

#include <cstring>

using namespace vekstyle;

namespace {

_hashtab *value_table(void *o, bool create)
{
    void *t = nullptr;
    if (object_obex_lookup(o, VEK_SYM("__stylevalues__"), &t) == VEK_ERR_NONE && t)
        return (_hashtab *)t;
    if (!create)
        return nullptr;
    t = unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    object_obex_store(o, VEK_SYM("__stylevalues__"), t);
    return (_hashtab *)t;
}

t_vek_err table_get(void *o, void *attr, long *ac, atom **av)
{
    _hashtab *t = value_table(o, false);
    void *arr = nullptr;
    long n = 0;
    atom *v = nullptr;
    if (!t || hashtab_lookup(t, ((_attr *)attr)->name, &arr) != VEK_ERR_NONE ||
        atomarray_getatoms((_atomarray *)arr, &n, &v) != VEK_ERR_NONE || n < 1)
        return VEK_ERR_GENERIC;
    if (make_room(n, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*av, v, (size_t)std::min(n, *ac) * sizeof(atom));
    return VEK_ERR_NONE;
}

t_vek_err table_set(void *o, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    hashtab_store(value_table(o, true), ((_attr *)attr)->name, atomarray_new(ac, av));
    return VEK_ERR_NONE;
}

/* The cord colour: stored like the others, then every cord takes it. */
t_vek_err patchline_set(void *o, void *attr, long ac, atom *av)
{
    t_vek_err err = table_set(o, attr, ac, av);
    if (err == VEK_ERR_NONE)
        jpatcher_updatelines((_jpatcher *)o);
    return err;
}

void add_sym(vekclass *c, const char *attr, const char *setting, const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("symbol"), 0, 1, &a);
}

/* The patcher's standard colours, its background fill and its fonts. */
void patcher_styles(vekclass *c)
{
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const style_defaultcolor *row = style_defaultcolor_get(i);
        bool cords = !std::strcmp(row->name, "patchlinecolor");
        bool dark = !std::strcmp(row->name, "darkcolor") || !std::strcmp(row->name, "lightcolor");
        if (!class_attr_get(c, gensym(row->name))) {
            _attr *a = attribute_new(row->name, VEK_SYM("float64"), dark ? ATTR_SET_OPAQUE_USER : 0,
                                     (method)table_get, cords ? (method)patchline_set : (method)table_set);
            a->size = 4;
            class_addattr(c, a);
        }
        if (dark) {
            class_attr_addattr_parse(c, row->name, "invisible", VEK_SYM("long"), 0, "1");
        } else {
            add_sym(c, row->name, "style", "rgba");
            add_sym(c, row->name, "label", gensym_tr(row->label)->name);
            add_sym(c, row->name, "category", gensym_tr("Color")->name);
            if (row->preview)
                add_sym(c, row->name, "preview", row->preview);
        }
        class_attr_setstyle(c, row->name);
    }
    _attr *fill = attribute_new("bgfillcolor", VEK_SYM("float64"), 0, (method)table_get, (method)table_set);
    fill->size = 4;
    class_addattr(c, fill);
    add_sym(c, "bgfillcolor", "style", "rgba");
    add_sym(c, "bgfillcolor", "label", gensym_tr("Object Background Gradient")->name);
    add_sym(c, "bgfillcolor", "category", gensym_tr("Color")->name);
    add_sym(c, "bgfillcolor", "preview", "rect_fill");
    class_attr_setstyle(c, "bgfillcolor");
    class_attr_setfill(c, "bgfillcolor", 0);
    for (const char *font : {"fontname", "fontface", "fontsize"})
        class_attr_setstyle(c, font);
}

/* The object box: its colours and fonts follow the style; its border reads
 * the style's accent colour and its text the style's text colour for boxes. */
void newobj_styles(vekclass *c)
{
    for (const char *name : {"bgcolor", "fontname", "fontsize", "fontface", "textjustification"})
        if (class_attr_get(c, gensym(name)))
            class_attr_setstyle(c, name);
    static const char *const mapped[][2] = {{"color", "accentcolor"}, {"textcolor", "textcolor_inverse"}};
    for (const auto &m : mapped)
        if (class_attr_get(c, gensym(m[0]))) {
            class_attr_stylemap(c, m[0], m[1]);
            class_attr_setstyle(c, m[0]);
        }
}

void patcher_initstyle(void *patcher) { jpatcher_initstyle(patcher); }
long isstyleattr(void *o, symbol *name) { return object_attr_isstyleattr(o, name); }
long getinherited(void *o, symbol *name) { return object_attr_getinherited(o, name); }
long setinherited(void *o, symbol *name, long flag) { return object_attr_setinherited(o, name, flag, 0); }
long equalsdefault(void *o, symbol *name) { return object_attr_dynamiccolor_equalsdefault(o, name); }
long hasstyle(void *o) { return object_hasstyle(o); }
symbol *forstylemap(void *o, symbol *name) { return object_attr_attrname_forstylemap(o, name); }

} // namespace

void stylelinks_register(void)
{
    register_class_registration_hook("jpatcher", patcher_styles);
    register_class_registration_hook("newobj", newobj_styles);
    patcher_links *l = patcher_links_table();
    l->style_initclass = style_initclass;
    l->jcolor_initclass = jcolor_initclass;
    l->jcolorlistener_initclass = jcolorlistener_initclass;
    l->jpatcher_initstyle = patcher_initstyle;
    l->object_attr_isstyleattr = isstyleattr;
    l->object_attr_getinherited = getinherited;
    l->object_attr_setinherited = setinherited;
    l->object_attr_dynamiccolor_equalsdefault = equalsdefault;
    l->object_hasstyle = hasstyle;
    l->object_attr_attrname_forstylemap = forstylemap;
    l->object_style_init = object_style_init;
    l->object_attr_style_process = object_attr_style_process;
    l->dynamiccolor_process_saved_attr_attributes = dynamiccolor_process_saved_attr_attributes;
    l->attribute_isstyleattr = attribute_isstyleattr;
    l->class_attr_dynamiccolor_init = class_attr_dynamiccolor_init;
    l->object_dynamiccolor_postprocess = object_dynamiccolor_postprocess;
}
