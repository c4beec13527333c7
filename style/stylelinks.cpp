/* Where the style layer meets the patcher layer: the style attributes of
 * the patcher class (which the patcher class asks for while it declares its
 * attributes) and of the object box class (a class registration hook filed
 * by the start-up step vek_style_register), and the kernel interfaces
 * through which the patcher layer reaches the styles and the defaults
 * registry.
 *
 * Patcher colours that have no field of their own keep their value in the
 * patcher's value table (one atom array per attribute, owned), so each
 * patcher holds its own. */
#include "style/defaults.h"
#include "patcher/patcher_extensions.h"
#include "style/jcolor.h"
#include "style/style_registrations.h"
#include "style/style_internal.h"

#include "kernel/appinterfaces.h"
#include "kernel/atomarray.h"
#include "patcher/jpatcher.h"

#include <cstring>

using namespace vekstyle;

namespace {

// Finds the table of stored values among the objects attached to o. Readers pass create as false
// and must expect null when nothing was ever set, so a read leaves no empty table behind; the
// setter passes true and gets a table made on first use.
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

// Getter shared by the attributes made in patcher_styles: the attribute's own name is the key, so
// one function serves them all. It fails when the patcher has no table, no entry of that name or
// an empty one, and *ac and *av are then left untouched.
t_vek_err table_get(void *o, void *attr, long *ac, atom **av)
{
    _hashtab *t = value_table(o, false);
    void *arr = nullptr;
    long n = 0;
    atom *v = nullptr;
    // These tests depend on their order: the table must exist before the lookup, and the lookup
    // must fill arr before its atoms are asked for.
    if (!t || hashtab_lookup(t, ((_attr *)attr)->name, &arr) != VEK_ERR_NONE ||
        atomarray_getatoms((_atomarray *)arr, &n, &v) != VEK_ERR_NONE || n < 1)
        return VEK_ERR_GENERIC;
    if (make_room(n, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // After make_room, *ac bounds the copy as well as n: with four atoms stored and *ac at 3,
    // three are copied; with *ac at 4, all four.
    std::memcpy(*av, v, (size_t)std::min(n, *ac) * sizeof(atom));
    return VEK_ERR_NONE;
}

// Setter shared in the same way. An empty value is refused before the table is touched, so a
// colour stored earlier stays; otherwise a new atom array is stored under the attribute's name, in
// a table made now if this is the first value.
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

// Hands the value over as one ready symbol atom, so a label with spaces such as "Object Background
// Gradient" stays one symbol.
void add_sym(vekclass *c, const char *attr, const char *setting, const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("symbol"), 0, 1, &a);
}

/* The patcher's standard colours, its background fill and its fonts; the
 * two backgrounds the patcher declares itself keep their own setters. */
void patcher_styles(vekclass *c)
{
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const style_defaultcolor *row = style_defaultcolor_get(i);
        // These names pick the rows that need other treatment: a new "patchlinecolor" must reach
        // the cords when it is set, while "darkcolor" and "lightcolor" are kept out of sight.
        bool cords = !std::strcmp(row->name, "patchlinecolor");
        bool dark = !std::strcmp(row->name, "darkcolor") || !std::strcmp(row->name, "lightcolor");
        // Only the making of the attribute is skipped for a name the class already has; the
        // settings and the style mark below are still applied to it.
        if (!class_attr_get(c, gensym(row->name))) {
            _attr *a = attribute_new(row->name, VEK_SYM("float64"), dark ? ATTR_SET_OPAQUE_USER : 0,
                                     (method)table_get, cords ? (method)patchline_set : (method)table_set);
            a->size = 4;
            class_addattr(c, a);
        }
        // The hidden colours get the invisible setting in place of a label, category and preview,
        // but are still marked as style attributes after the branch.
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
    // The fill is made outside the loop because it also needs the fill mark. The settings and
    // marks below find it by name, so it has to be added to the class first.
    _attr *fill = attribute_new("bgfillcolor", VEK_SYM("float64"), 0, (method)table_get, (method)table_set);
    fill->size = 4;
    class_addattr(c, fill);
    add_sym(c, "bgfillcolor", "style", "rgba");
    add_sym(c, "bgfillcolor", "label", gensym_tr("Object Background Gradient")->name);
    add_sym(c, "bgfillcolor", "category", gensym_tr("Color")->name);
    add_sym(c, "bgfillcolor", "preview", "rect_fill");
    class_attr_setstyle(c, "bgfillcolor");
    class_attr_setfill(c, "bgfillcolor", 0);
    // The fonts are only marked here: no attribute is made for them, so their values stay with the
    // getters and setters the class gave them.
    for (const char *font : {"fontname", "fontface", "fontsize"})
        class_attr_setstyle(c, font);
}

/* The object box: its colours and fonts follow the style; its border reads
 * the style's accent colour and its text the style's text colour for boxes. */
void newobj_styles(vekclass *c)
{
    // A name the class doesn't declare is skipped, so the hook also suits a class with only some
    // of these attributes.
    for (const char *name : {"bgcolor", "fontname", "fontsize", "fontface", "textjustification"})
        if (class_attr_get(c, gensym(name)))
            class_attr_setstyle(c, name);
    // Each pair is the box's attribute, then the style attribute it reads: a box's "color" takes
    // the style's "accentcolor".
    static const char *const mapped[][2] = {{"color", "accentcolor"}, {"textcolor", "textcolor_inverse"}};
    for (const auto &m : mapped)
        if (class_attr_get(c, gensym(m[0]))) {
            class_attr_stylemap(c, m[0], m[1]);
            class_attr_setstyle(c, m[0]);
        }
}

// Passes each call on to the style layer's functions. The leading :: matters where method and
// function share a name and arguments: without it the name would find the method again, which
// would call itself without end.
class style_interface : public interface_style {
public:
    void style_initclass() override { ::style_initclass(); }
    void jcolor_initclass() override { ::jcolor_initclass(); }
    void jcolorlistener_initclass() override { ::jcolorlistener_initclass(); }
    void jpatcher_class_style_init(vekclass *c) override { ::jpatcher_class_style_init(c); }
    void jpatcher_initstyle(void *patcher) override { ::jpatcher_initstyle(patcher); }
    long attribute_isstyleattr(void *attr) override { return ::attribute_isstyleattr(attr); }
    t_vek_err class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags) override
    {
        return ::class_attr_dynamiccolor_init(c, attrname, flags);
    }
    void object_dynamiccolor_postprocess(void *o, _dictionary *d) override { ::object_dynamiccolor_postprocess(o, d); }
    long object_attr_isstyleattr(void *o, symbol *name) override { return ::object_attr_isstyleattr(o, name); }
    long object_attr_getinherited(void *o, symbol *name) override { return ::object_attr_getinherited(o, name); }
    long object_attr_setinherited(void *o, symbol *name, long flag) override
    {
        // The interface has no fourth argument, so a call that comes through it passes 0 there.
        return ::object_attr_setinherited(o, name, flag, 0);
    }
    long object_attr_dynamiccolor_equalsdefault(void *o, symbol *name) override
    {
        return ::object_attr_dynamiccolor_equalsdefault(o, name);
    }
    void dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *d) override
    {
        ::dynamiccolor_process_saved_attr_attributes(o, d);
    }
    long object_hasstyle(void *o) override { return ::object_hasstyle(o); }
    symbol *object_attr_attrname_forstylemap(void *o, symbol *name) override
    {
        return ::object_attr_attrname_forstylemap(o, name);
    }
    void object_style_init(void *box) override { ::object_style_init(box); }
    void object_attr_style_process(void *box, _dictionary *d) override { ::object_attr_style_process(box, d); }
    long style_mergetopatcher(void *patcher, _dictionary *style, long *conflict) override
    {
        return patcher_mergestyle(patcher, style, conflict);
    }
    void style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *style) override
    {
        ::style_applydifferences(patcher, box, stylename, style);
    }
    void jpatcher_prepastestyles(void *patcher) override { ::jpatcher_prepastestyles(patcher); }
    void jpatcher_postpastestyles(void *patcher) override { ::jpatcher_postpastestyles(patcher); }
    _dictionary *style_pastemerge(void *patcher, long count, atom *styles) override
    {
        return ::style_pastemerge(patcher, count, styles);
    }
    void style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes) override
    {
        ::style_pasteboxes(patcher, conflicts, count, boxes);
    }
    void style_writestyles(void *patcher, _dictionary *pd) override { patcher_writestyles(patcher, pd); }
    void jpatcher_stylecolors_appendtodictionary(void *patcher, _dictionary *pd) override
    {
        patcher_writecolors(patcher, pd);
    }
    void jpatcher_stylecolors_fromdictionary(void *patcher, _dictionary *pd) override
    {
        patcher_readcolors(patcher, pd);
    }
};

class defaults_interface : public interface_defaults {
public:
    void *defaults_getinstance() override { return ::defaults_getinstance(); }
    t_vek_err defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree) override
    {
        // The array and mustfree pass through untouched, so the duty to free falls on the caller
        // that came through the interface.
        return ::defaults_attr_getvalueof(o, attrname, ac, av, mustfree);
    }
    long defaults_comparevalue(void *o, symbol *name) override { return ::defaults_comparevalue(o, name); }
    void defaults_register(vekclass *c, void *attr) override { ::defaults_register(c, attr); }
    void defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data) override
    {
        ::defaults_patcher_notify(patcher, msg, sender, data);
    }
};

} // namespace

VEK_BEGIN_C

void jpatcher_class_style_init(vekclass *c) { patcher_styles(c); }

void style_install_interfaces(void)
{
    // Static, since their addresses are handed out and must stay good after this function returns;
    // a second call hands over the same two objects.
    static style_interface styles;
    static defaults_interface defaults;
    set_style_interface(&styles);
    set_defaults_interface(&defaults);
}

VEK_END_C

void stylelinks_register(void) { class_extend(&newobj_extensions, "style: newobj_styles", newobj_styles); }
