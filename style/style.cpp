/* Styles and the tables they are found in: the style class, the global
 * style, the library, factory and per-patcher tables, lookup by name, the
 * values a style stores, and the class-side queries of style attributes.
 *
 * A style local to a patcher is keyed by the patcher's address and its
 * name, so two patchers' styles of one name never meet; a lookup falls back
 * from the patcher's table to the factory and greenroom tables. */
#include "style/style_internal.h"
#include "style/jcolor.h"

#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace vekstyle {
namespace {

vekclass *s_styleclass;
_hashtab *s_globaltable, *s_factorytable, *s_greenroomtable;
_style *s_global;
std::unordered_map<vekclass *, std::vector<symbol *>> s_stylenames;

void style_free(_style *x)
{
    if (x->values)
        object_free(x->values);
}

/* ---- the style class's messages ---- */

void *style_notify(_style *, symbol *, symbol *, void *, void *) { return nullptr; }

void *style_msg_attrlookup(_style *x, symbol *name) { return has_ownvalue(x, name) ? x : nullptr; }

void *style_msg_getparent(_style *x, void *box, void **out) { return (void *)(t_ptr_int)style_parent(x, box, out); }

void *style_msg_setvalueof(_style *x, symbol *attrname, symbol *classname, long ac, atom *av)
{
    return (void *)(t_ptr_int)style_setvalueof(x, attrname, classname, ac, av);
}

t_vek_err get_parentstyle(_style *x, void *, long *ac, atom **av)
{
    if (make_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, x->parentstyle ? x->parentstyle : VEK_SYM(""));
    return VEK_ERR_NONE;
}

t_vek_err set_parentstyle(_style *x, void *, long ac, atom *av)
{
    return style_setparent(x, ac > 0 && av->a_type == ATOM_SYM ? av->a_w.w_sym : VEK_SYM(""));
}

void style_class_attributes(vekclass *c)
{
    symbol *f64 = VEK_SYM("float64");
    struct plain {
        const char *name;
        symbol *type;
        long size;
    };
    const plain fonts[] = {{"fontname", VEK_SYM("symbol"), 1}, {"fontsize", f64, 1}, {"fontface", VEK_SYM("char"), 1},
                           {"textjustification", VEK_SYM("char"), 1}, {"centerjust", VEK_SYM("char"), 1}};
    for (const plain &p : fonts)
        class_addattr(c, attribute_new(p.name, p.type, 0, (method)object_style_getter, (method)object_style_setter));
    auto colour = [c, f64](const char *name, bool rgba) {
        class_addattr(c, attribute_new(name, f64, 0, (method)object_style_getter, (method)object_style_setter));
        class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
        if (rgba)
            class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
    };
    static const char *const plainrgb[] = {"clearcolor", "locked_bgcolor", "editing_bgcolor", "lightcolor", "darkcolor"};
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const char *name = style_defaultcolor_get(i)->name;
        colour(name, std::none_of(std::begin(plainrgb), std::end(plainrgb),
                                  [name](const char *p) { return !std::strcmp(p, name); }));
    }
    for (const char *name : {"bgfillcolor", "gradientcolor", "bordercolor"})
        colour(name, true);
    class_addattr(c, attribute_new("parentstyle", VEK_SYM("symbol"), ATTR_SET_OPAQUE_USER, (method)get_parentstyle,
                                   (method)set_parentstyle));
    class_addattr(c, attribute_new("style", VEK_SYM("symbol"), 0, (method)get_parentstyle, (method)set_parentstyle));
}

void make_classes()
{
    inheritab_initclass();
    vekclass *c = class_new("style", nullptr, (method)style_free, sizeof(_style), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)style_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)style_msg_attrlookup, "style_attrlookup", ATOM_CANT, 0);
    class_addmethod(c, (method)style_msg_getparent, "style_getparent", ATOM_CANT, 0);
    class_addmethod(c, (method)style_msg_setvalueof, "style_setvalueof", ATOM_CANT, 0);
    style_class_attributes(c);
    class_register(VEK_SYM("nobox"), c);
    s_styleclass = c;
    class_attr_setfill(c, "bgfillcolor", 0);
}

/* The patcher-qualified key of a local style. */
/* The key text depends only on the two, so a key once made is kept. */
std::unordered_map<std::pair<void *, symbol *>, symbol *, keypair_hash> s_localkeys;

symbol *local_key(void *patcher, symbol *name)
{
    auto it = s_localkeys.find({patcher, name});
    if (it != s_localkeys.end())
        return it->second;
    char key[512];
    snprintf_zero(key, sizeof(key), "%p|||%s", patcher, name->name);
    return s_localkeys[{patcher, name}] = gensym(key);
}

_style *table_find(_hashtab *t, symbol *key)
{
    void *found = nullptr;
    if (!t || hashtab_lookup(t, key, &found) != VEK_ERR_NONE)
        return nullptr;
    return (_style *)found;
}

/* The parent names of a chain, from s upwards, as far as they resolve. */
bool chain_reaches(_style *from, _style *target)
{
    _style *seen[kMaxWalk];
    int n = 0;
    for (_style *s = from; s && n < kMaxWalk; n++) {
        if (s == target)
            return true;
        if (std::find(seen, seen + n, s) != seen + n)
            return false;
        seen[n] = s;
        symbol *p = s->parentstyle;
        if (!p || !p->name[0] || p == VEK_SYM("global"))
            return false;
        s = style_lookup(s, p);
    }
    return false;
}

} // namespace

/* ---- shared with the other files of the layer ---- */

t_vek_err stored_value(_style *s, symbol *attrname, symbol *classname, long *n, atom **stored)
{
    object *sub = nullptr;
    if (!is_style(s) || !has_ownvalue(s, attrname) || dictionary_getdictionary(s->values, attrname, &sub) != VEK_ERR_NONE ||
        !sub)
        return VEK_ERR_GENERIC;
    _dictionary *d = (_dictionary *)sub;
    if (dictionary_getatoms(d, classname ? classname : VEK_SYM("default"), n, stored) == VEK_ERR_NONE)
        return VEK_ERR_NONE;
    if (s->multi)
        return VEK_ERR_GENERIC;
    /* an ordinary style keeps its value under "default": try it before listing keys */
    if (dictionary_getatoms(d, VEK_SYM("default"), n, stored) == VEK_ERR_NONE)
        return VEK_ERR_NONE;
    long nk = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nk, &keys);
    bool found = nk > 0 && dictionary_getatoms(d, keys[0], n, stored) == VEK_ERR_NONE;
    dictionary_freekeys(d, nk, keys);
    return found ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long style_parent(_style *x, void *box, void **out)
{
    *out = nullptr;
    if (!x->parentstyle || !x->parentstyle->name[0])
        return -1;
    *out = x->parentstyle == VEK_SYM("global") ? s_global : style_lookup(box, x->parentstyle);
    return 0;
}

bool is_fill_attr(void *o, symbol *name) { return setting_long_of((_attr *)object_attr_get(o, name), VEK_SYM("fill")); }

_attr *setting_of(_attr *a, symbol *setting)
{
    return a ? (_attr *)attr_setting_get(a, setting) : nullptr;
}

symbol *setting_sym(_attr *a, symbol *setting)
{
    _attr *s = setting_of(a, setting);
    return s && s->ownc > 0 && s->ownv->a_type == ATOM_SYM ? s->ownv->a_w.w_sym : nullptr;
}

long setting_long_of(_attr *a, symbol *setting)
{
    _attr *s = setting_of(a, setting);
    return s && s->ownc > 0 ? (long)atom_getlong(s->ownv) : 0;
}

_hashtab *unlocked_table(long slots, long flags)
{
    _hashtab *t = hashtab_new(slots);
    hashtab_flags(t, flags);
    hashtab_readonly(t, 1);
    return t;
}

bool is_style(void *o) { return o && s_styleclass && object_class(o) == s_styleclass; }
bool is_patcher(void *o) { return o && object_classname(o) == VEK_SYM("jpatcher"); }
bool is_box(void *o) { return o && class_is_ui(object_class(o)) && !is_patcher(o); }

void *patcher_of(void *o)
{
    if (is_box(o))
        return jbox_get_patcher((_jbox *)o);
    void *p = nullptr;
    object_obex_lookup(o, VEK_SYM("#P"), &p);
    return object_valid(p) ? p : nullptr;
}

symbol *stylename_of(void *o)
{
    if (is_style(o))
        return ((_style *)o)->parentstyle;
    symbol *s = nullptr;
    object_obex_lookupsym(o, VEK_SYM("style"), &s);
    return s;
}

bool has_setting(void *o, symbol *attrname, symbol *setting)
{
    return object_attr_attr_getlong(o, attrname, setting) != 0;
}

t_vek_err make_room(long n, long *ac, atom **av)
{
    if (*av && *ac >= n) {
        *ac = n;
        return VEK_ERR_NONE;
    }
    atom *block = (atom *)sysmem_newptrclear(n * (long)sizeof(atom));
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    *av = block;
    *ac = n;
    return VEK_ERR_NONE;
}

} // namespace vekstyle

using namespace vekstyle;

VEK_BEGIN_C

void style_initclass(void)
{
    if (s_styleclass)
        return;
    make_classes();
    s_globaltable = unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    s_factorytable = unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    s_greenroomtable = unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    s_global = style_new(VEK_SYM("global"));
    defaults_init_global(s_global);
}

_style *style_new(symbol *name)
{
    style_initclass();
    _style *x = (_style *)object_alloc(s_styleclass);
    if (!x)
        return nullptr;
    x->name = name ? name : VEK_SYM("");
    x->parentstyle = VEK_SYM("");
    x->classname = VEK_SYM("default");
    x->values = dictionary_new();
    inheritab_of(x, true);
    return x;
}

long object_isstyle(void *o) { return is_style(o); }

void style_touch(void) { style_changed(); }

_style *style_getglobal(void)
{
    style_initclass();
    return s_global;
}

void *style_context(void *o)
{
    if (!o)
        return nullptr;
    if (is_patcher(o))
        return o;
    if (is_style(o))
        return ((_style *)o)->patcher;
    return patcher_of(o);
}

symbol *style_hash(void *context, symbol *name)
{
    void *p = style_context(context);
    return p ? local_key(p, name) : name;
}

_hashtab *style_gethashtab(void *patcher, long create)
{
    style_initclass();
    if (!patcher)
        return s_globaltable;
    void *t = nullptr;
    if (object_obex_lookup(patcher, VEK_SYM("__styletab__"), &t) == VEK_ERR_NONE && t)
        return (_hashtab *)t;
    if (!create)
        return s_globaltable;
    t = unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    object_obex_store(patcher, VEK_SYM("__styletab__"), t);
    return (_hashtab *)t;
}

_style *style_lookup(void *context, symbol *name)
{
    style_initclass();
    if (!name)
        return nullptr;
    _style *s = nullptr;
    if (!context)
        s = table_find(s_globaltable, name);
    else {
        void *p = style_context(context);
        if (p)
            s = table_find(style_gethashtab(p, 0), local_key(p, name));
        if (!s)
            s = table_find(s_globaltable, name);   /* library styles are seen from every patcher */
    }
    if (!s)
        s = table_find(s_factorytable, name);
    if (!s)
        s = table_find(s_greenroomtable, name);
    return s;
}

void style_store(void *patcher, symbol *name, _style *s)
{
    if (!name || !s)
        return;
    s->patcher = patcher;
    style_changed();
    hashtab_store(style_gethashtab(patcher, 1), patcher ? local_key(patcher, name) : name, s);
}

void style_storefactory(symbol *name, _style *s, long greenroom)
{
    style_initclass();
    style_changed();
    if (name && s)
        hashtab_store(greenroom ? s_greenroomtable : s_factorytable, name, s);
}

void style_remove(void *patcher, symbol *name, long deletefile)
{
    style_changed();
    if (name)
        hashtab_delete(style_gethashtab(patcher, 0), patcher ? local_key(patcher, name) : name);
    if (name && !patcher && deletefile)
        style_deletelibraryfile(name);
}

void style_getnames(void *context, long *count, symbol ***names)
{
    *count = 0;
    *names = nullptr;
    void *p = style_context(context);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(style_gethashtab(p, 0), &n, &keys);
    std::vector<symbol *> out;
    char prefix[64];
    snprintf_zero(prefix, sizeof(prefix), "%p|||", p);
    for (long i = 0; i < n; i++) {
        const char *k = keys[i]->name, *bars = std::strstr(k, "|||");
        if (p && bars && !std::strncmp(k, prefix, std::strlen(prefix)))
            out.push_back(gensym(bars + 3));
        else if (!p && !bars)
            out.push_back(keys[i]);
    }
    sysmem_freeptr(keys);
    if (out.empty())
        return;
    *names = (symbol **)sysmem_newptr((long)(out.size() * sizeof(symbol *)));
    std::copy(out.begin(), out.end(), *names);
    *count = (long)out.size();
    symbolarray_sort(*count, *names);
}

void style_getfactorynames(long *count, symbol ***names)
{
    style_initclass();
    hashtab_getkeys(s_factorytable, count, names);
    if (*count > 0)
        symbolarray_sort(*count, *names);
}

t_vek_err style_setparent(_style *s, symbol *parent)
{
    if (!is_style(s) || !parent)
        return VEK_ERR_INVALID_PTR;
    if (parent->name[0] && parent != VEK_SYM("global")) {
        _style *p = style_lookup(s, parent);
        if (p == s || (p && chain_reaches(p, s))) {
            object_error(nullptr, "style %s: parent style %s leads back to it; parent not set", s->name->name,
                         parent->name);
            return VEK_ERR_GENERIC;
        }
    }
    s->parentstyle = parent;
    style_changed();
    return VEK_ERR_NONE;
}

t_vek_err style_setvalueof(_style *s, symbol *attrname, symbol *classname, long argc, atom *argv)
{
    if (!is_style(s) || !attrname)
        return VEK_ERR_INVALID_PTR;
    if (!classname)
        classname = VEK_SYM("default");
    object *sub = nullptr;
    if (dictionary_getdictionary(s->values, attrname, &sub) != VEK_ERR_NONE || !sub) {
        sub = (object *)dictionary_new();
        dictionary_appenddictionary(s->values, attrname, sub);
    }
    style_changed();
    symbol *key = s->multi ? classname : VEK_SYM("default");
    if (!s->multi)
        s->classname = classname;
    _dictionary *d = (_dictionary *)sub;
    dictionary_deleteentry(d, key);
    if (argc == 1 && argv->a_type == ATOM_OBJ && object_classname(argv->a_w.w_obj) == VEK_SYM("dictionary"))
        return dictionary_appenddictionary(d, key, (object *)dictionary_clone((_dictionary *)argv->a_w.w_obj));
    return dictionary_appendatoms(d, key, argc, argv);
}

t_vek_err style_getvalueof(_style *s, symbol *attrname, symbol *requested, symbol *classname, long *argc, atom **argv,
                           void *box)
{
    long n = 0;
    atom *stored = nullptr;
    if (!argc || !argv || stored_value(s, attrname, classname, &n, &stored) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    if (n == 1 && stored->a_type == ATOM_OBJ && object_classname(stored->a_w.w_obj) == VEK_SYM("dictionary")) {
        _dictionary *fill = (_dictionary *)stored->a_w.w_obj;
        bool wantsfill = !box || is_fill_attr(box, attrname) || (requested && is_fill_attr(box, requested));
        if (*argc == 4 && *argv) {
            long cn = 4;
            dictionary_copyatoms(fill, VEK_SYM("color"), &cn, argv);
            return VEK_ERR_NONE;
        }
        if (wantsfill) {
            if (make_room(1, argc, argv) != VEK_ERR_NONE)
                return VEK_ERR_OUT_OF_MEMORY;
            atom_setobj(*argv, fill);
            return VEK_ERR_NONE;
        }
        *argv = nullptr;
        if (make_room(4, argc, argv) != VEK_ERR_NONE)
            return VEK_ERR_OUT_OF_MEMORY;
        dictionary_copyatoms(fill, VEK_SYM("color"), argc, argv);
        return VEK_ERR_NONE;
    }
    if (make_room(n, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*argv, stored, (size_t)std::min(n, *argc) * sizeof(atom));
    return n > 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long attribute_isstyleattr(void *attr)
{
    _attr *a = (_attr *)attr;
    if (!object_valid(a) || a->name == VEK_SYM("style") || a->name == VEK_SYM("parentstyle"))
        return 0;
    return a->get == (method)object_style_getter || a->get == (method)fill_dictattr_getter;
}

long object_attr_isstyleattr(void *o, symbol *attrname)
{
    return o && attrname ? attribute_isstyleattr(object_attr_get(o, attrname)) : 0;
}

long object_hasstyle(void *o) { return o && (inheritab_of(o, false) || waits_for_record(o)); }

} // extern "C"
void vekstyle::dynamiccolor_class_declared(vekclass *c, symbol *) { s_stylenames.erase(c); }
extern "C" {

long class_stylenames(vekclass *c, symbol ***names)
{
    auto it = s_stylenames.find(c);
    if (it == s_stylenames.end()) {
        long n = 0;
        symbol **all = nullptr;
        class_attr_getnames(c, &n, &all);
        std::vector<symbol *> v;
        for (long i = 0; i < n; i++)
            if (attribute_isstyleattr(class_attr_get(c, all[i])))
                v.push_back(all[i]);
        sysmem_freeptr(all);
        std::sort(v.begin(), v.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
        it = s_stylenames.emplace(c, std::move(v)).first;
    }
    *names = it->second.data();
    return (long)it->second.size();
}

void object_style_init(void *box)
{
    if (object_valid(box) && class_attr_get(object_class(box), VEK_SYM("style")) && !waits_for_record(box))
        inheritab_of(box, true);
}

void jpatcher_initstyle(void *patcher)
{
    object_style_init(patcher);
}

void object_updateinherited_forstyle(void *o)
{
    symbol *name = stylename_of(o);
    if (!name || !name->name[0] || !style_lookup(o, name))
        return;
    symbol **names = nullptr;
    long n = class_stylenames(object_class(o), &names);
    for (long i = 0; i < n; i++) {
        set_ownvalue(o, names[i], false);
        if (void *a = object_attr_get(o, names[i]))
            object_notify(o, VEK_SYM("attr_modified"), a);
    }
}

void object_attr_style_process(void *box, _dictionary *d)
{
    atom a;
    if (object_valid(box) && d && class_attr_get(object_class(box), VEK_SYM("style")) &&
        dictionary_getatom(d, VEK_SYM("style"), &a) == VEK_ERR_NONE)
        object_attr_setvalueof(box, VEK_SYM("style"), 1, &a);
}

/* ---- the style accessors ---- */

VEK_END_C
