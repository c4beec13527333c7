/* A patcher's own colours in its document, a patcher style attribute's
 * change reaching the boxes, and the global style's colours exchanged with
 * a theme dictionary (and the "theme_" colours of the registry).
 *
 * Only own values that are not linked to their dynamic default are
 * written, so a document holds what the user chose and nothing that would
 * pin a colour against a later theme. The patcher layer keeps the
 * background colours of the locked and editing views itself. */
#include "style/jcolor.h"
#include "style/style_registrations.h"
#include "style/style_internal.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"

#include <cstring>
#include <string>

using namespace vekstyle;

namespace {

/* The patcher document key of a colour. */
symbol *document_key(const char *name)
{
    if (!std::strcmp(name, "bgcolor"))
        return VEK_SYM("default_bgcolor");
    if (!std::strcmp(name, "locked_bgcolor"))
        return VEK_SYM("bgcolor");
    return gensym(name);
}

/* The two backgrounds the patcher document writes and reads itself. */
bool kept_by_patcher(const char *name) { return !std::strcmp(name, "locked_bgcolor") || !std::strcmp(name, "editing_bgcolor"); }

bool is_theme_row(const char *name) { return std::strcmp(name, "darkcolor") && std::strcmp(name, "lightcolor"); }

} // namespace

namespace vekstyle {

/* The document's "style" is the patcher's style as this layer holds it
 * (an existing key keeps its place). */
void patcher_writecolors(void *p, _dictionary *d)
{
    symbol *name = stylename_of(p);
    if (name && dictionary_hasentry(d, VEK_SYM("style")))
        dictionary_appendsym(d, VEK_SYM("style"), name);
    jpatcher_stylecolors_appendtodictionary(p, d);
}

/* The styles are defined before the patcher's own entries are read, so
 * the name is taken as it is, without a look-up. */
void patcher_readcolors(void *p, _dictionary *d)
{
    symbol *name = nullptr;
    if (dictionary_getsym(d, VEK_SYM("style"), &name) == VEK_ERR_NONE && name && name->name[0]) {
        object_obex_storesym(p, VEK_SYM("style"), name);
        style_touch();
    }
    jpatcher_stylecolors_fromdictionary(p, d);
}

} // namespace vekstyle

VEK_BEGIN_C

void jpatcher_stylecolors_appendtodictionary(void *p, _dictionary *d)
{
    if (!p || !d)
        return;
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const char *name = style_defaultcolor_get(i)->name;
        symbol *s = gensym(name);
        if (kept_by_patcher(name) || !object_attr_get(p, s) || !has_ownvalue(p, s) ||
            object_attr_dynamiccolor_equalsdefault(p, s))
            continue;
        dictionary_appendattribute(d, document_key(name), s, p);
    }
    if (!has_ownvalue(p, VEK_SYM("bgfillcolor")))
        return;
    object_attr_lock(p);
    fill_appendtodictionary(own_fill(p, VEK_SYM("bgfillcolor")), VEK_SYM("bgfillcolor"), d);
    object_attr_unlock(p);
}

void jpatcher_stylecolors_fromdictionary(void *p, _dictionary *d)
{
    if (!p || !d)
        return;
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const char *name = style_defaultcolor_get(i)->name;
        long n = 0;
        atom *av = nullptr;
        if (kept_by_patcher(name) || !object_attr_get(p, gensym(name)) ||
            dictionary_getatoms(d, document_key(name), &n, &av) != VEK_ERR_NONE || n < 1)
            continue;
        object_attr_setvalueof(p, gensym(name), n, av);
    }
    fill_fromdictionary(p, VEK_SYM("bgfillcolor"), d, 1);
}

void jpatcher_style_attrchanged(void *p, symbol *attrname)
{
    bool font = attrname == VEK_SYM("textjustification") || attrname == VEK_SYM("fontface") ||
                attrname == VEK_SYM("fontsize") || attrname == VEK_SYM("fontname");
    for (void *b = jpatcher_get_firstobject((_jpatcher *)p); b; b = jbox_get_nextobject((_jbox *)b)) {
        void *o = jbox_get_object((_jbox *)b);
        if (font && object_valid(o) && zgetfn(o, VEK_SYM("fontchanged")))
            object_method(o, VEK_SYM("fontchanged"), attrname);
        jbox_redraw((_jbox *)b);
    }
}

void style_defaultcolors_appendtodictionary(_dictionary *d)
{
    if (!d)
        return;
    _style *g = style_getglobal();
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        symbol *name = gensym(style_defaultcolor_get(i)->name);
        long n = 0;
        atom *av = nullptr;
        if (stored_value(g, name, VEK_SYM("default"), &n, &av) == VEK_ERR_NONE)
            dictionary_appendatoms(d, name, n, av);
    }
    long n = 0;
    atom *av = nullptr;
    object_attr_lock(g);
    if (stored_value(g, VEK_SYM("bgfillcolor"), VEK_SYM("default"), &n, &av) == VEK_ERR_NONE && n == 1 &&
        av->a_type == ATOM_OBJ)
        fill_appendtodictionary((_dictionary *)av->a_w.w_obj, VEK_SYM("bgfillcolor"), d);
    object_attr_unlock(g);
}

void style_defaultcolors_fromdictionary(_dictionary *d)
{
    if (!d)
        return;
    _style *g = style_getglobal();
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const style_defaultcolor *row = style_defaultcolor_get(i);
        long n = 0;
        atom *av = nullptr;
        if (!is_theme_row(row->name) || dictionary_getatoms(d, gensym(row->name), &n, &av) != VEK_ERR_NONE || n < 1)
            continue;
        style_setvalueof(g, gensym(row->name), VEK_SYM("default"), n, av);
        _jrgba c = {0, 0, 0, 1};
        atomstojrgba(n, av, &c);
        std::string id = std::string("theme_") + row->name;
        jcolor_newnotify(gensym(id.c_str()), &c, &c, 1, row->label, "Vek Theme Colors", "essential");
    }
    _dictionary *fill = dictionary_new();
    auto copy = [&](const char *from, const char *to) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(from), &n, &av) == VEK_ERR_NONE && n > 0)
            dictionary_appendatoms(fill, gensym(to), n, av);
    };
    symbol *type = nullptr;
    dictionary_getdefsym(d, VEK_SYM("bgfillcolor_type"), &type, VEK_SYM("gradient"));
    dictionary_appendsym(fill, VEK_SYM("type"), type);
    copy("bgfillcolor_color1", "color1");
    copy("bgfillcolor_color2", "color2");
    copy("bgfillcolor_color2", "color");
    double angle = 270, proportion = 0.39;
    dictionary_getdeffloat(d, VEK_SYM("bgfillcolor_angle"), &angle, 270);
    dictionary_getdeffloat(d, VEK_SYM("bgfillcolor_proportion"), &proportion, 0.39);
    dictionary_appendfloat(fill, VEK_SYM("angle"), angle);
    dictionary_appendfloat(fill, VEK_SYM("proportion"), proportion);
    atom a;
    atom_setobj(&a, fill);
    style_setvalueof(g, VEK_SYM("bgfillcolor"), VEK_SYM("default"), 1, &a);   /* stored as a copy */
    object_free(fill);
}

VEK_END_C
