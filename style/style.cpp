/* Styles, the style tables and the inheritance flags.
 *
 * Every holder of appearance values answers one question, "do you hold a
 * value for N?": a box or patcher by its own-value bit, a style by its bit
 * and its stored values, the global style always. The global style ends
 * every walk, so a walk stops there or earlier; styles met by name are
 * remembered for the walk, so a parent chain that comes back to a style
 * already met is left at that point instead of being followed again. */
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

vekclass *s_styleclass, *s_inheritabclass;
_hashtab *s_globaltable, *s_factorytable, *s_greenroomtable;
_style *s_global;
std::unordered_map<_attr *, kept_accessors> s_kept;
std::unordered_map<vekclass *, std::vector<symbol *>> s_stylenames;

/* Raised by every change that can move an attribute to another holder;
 * the read cache below trusts an entry only while it is unchanged. */
unsigned long s_generation = 1;

/* Longest run of holders a walk visits: far beyond any real chain. */
constexpr int kMaxWalk = 64;

void forget_reads();

void inheritab_free(inheritab *x)
{
    forget_reads();   /* a holder or a reader goes */
    if (x->flags)
        object_free(x->flags);
    if (x->fills)
        object_free(x->fills);
}

void style_free(_style *x)
{
    if (x->values)
        object_free(x->values);
}


/* ---- the style class's messages ---- */

void *style_notify(_style *, symbol *, symbol *, void *, void *) { return nullptr; }

void *style_msg_attrlookup(_style *x, symbol *name) { return has_ownvalue(x, name) ? x : nullptr; }

long style_parent(_style *x, void *box, void **out)
{
    *out = nullptr;
    if (!x->parentstyle || !x->parentstyle->name[0])
        return -1;
    *out = x->parentstyle == VEK_SYM("global") ? s_global : style_lookup(box, x->parentstyle);
    return 0;
}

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
    s_inheritabclass = class_new("inheritab", nullptr, (method)inheritab_free, sizeof(inheritab), nullptr,
                                 ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), s_inheritabclass);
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
struct keypair_hash {
    size_t operator()(const std::pair<void *, symbol *> &k) const
    {
        /* pointers share their low bits: mix them so buckets spread */
        uint64_t h = (uint64_t)(uintptr_t)k.first * 0x9E3779B97F4A7C15ull ^
                     ((uint64_t)(uintptr_t)k.second >> 4) * 0xC2B2AE3D27D4EB4Full;
        return (size_t)(h ^ (h >> 29));
    }
};
std::unordered_map<std::pair<void *, symbol *>, symbol *, keypair_hash> s_localkeys;

struct cachedread {
    void *holder;
    symbol *name;
    unsigned long generation;
};
std::unordered_map<std::pair<void *, symbol *>, cachedread, keypair_hash> s_readcache;

/* Entries of freed readers stay until the cache grows past this. */
constexpr size_t kMaxCachedReads = 1 << 16;

void forget_reads()
{
    s_generation++;
    if (s_readcache.size() > kMaxCachedReads)
        s_readcache.clear();
}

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

bool is_fill_attr(void *o, symbol *name) { return setting_long_of((_attr *)object_attr_get(o, name), VEK_SYM("fill")); }

bool holds_value(void *h, symbol *name, void *box)
{
    if (h == s_global)
        return true;
    if (!is_style(h))
        return has_ownvalue(h, name);
    _style *s = (_style *)h;
    object *sub = nullptr;
    if (!has_ownvalue(s, name) || dictionary_getdictionary(s->values, name, &sub) != VEK_ERR_NONE || !sub)
        return false;
    return !s->multi || dictionary_hasentry((_dictionary *)sub, object_classname(box));
}

/* The next holder after p: a style's parent, a patcher's override (else the
 * global style), a box's patcher. */
long next_holder(void *p, void *box, void **out)
{
    *out = nullptr;
    if (is_style(p))
        return style_parent((_style *)p, box, out);
    if (is_patcher(p)) {
        for (void *q = p; q; q = jpatcher_get_parentpatcher((_jpatcher *)q))
            if (object_obex_lookup(q, VEK_SYM("styleoverride"), out) == VEK_ERR_NONE && *out)
                return 0;
        *out = s_global;
        return 0;
    }
    *out = patcher_of(p);
    return *out ? 0 : -1;
}

t_vek_err answer_from(void *h, symbol *name, symbol *asked, void *o, long *ac, atom **av)
{
    if (is_style(h))
        return style_getvalueof((_style *)h, name, asked, object_classname(o), ac, av, o);
    _attr *a = (_attr *)object_attr_get(h, name);
    if (!a)
        return VEK_ERR_GENERIC;
    if (setting_long_of(a, VEK_SYM("fill")))
        return fill_read(h, name, ac, av);
    return kept_get(h, a, ac, av);
}

/* Whether box reaches s through the styles it names (and their parents). */
bool uses_style(void *box, _style *s)
{
    _style *met[kMaxWalk];
    int n = 0;
    for (symbol *name = stylename_of(box); name && name->name[0] && n < kMaxWalk;) {
        _style *found = style_lookup(box, name);
        if (!found || std::find(met, met + n, found) != met + n)
            return false;
        if (found == s)
            return true;
        met[n++] = found;
        name = found->parentstyle;
    }
    return false;
}

/* The boxes of a local style's patcher that inherit the changed value
 * through it hear "attr_modified" (and repaint). */
void tell_users(_style *s, symbol *stylename)
{
    if (!is_patcher(s->patcher))
        return;
    for (void *b = jpatcher_get_firstobject((_jpatcher *)s->patcher); b; b = jbox_get_nextobject((_jbox *)b)) {
        if (!uses_style(b, s))
            continue;
        symbol *attrname = object_attr_attrname_forstylemap(b, stylename);
        void *a = object_attr_get(b, attrname);
        if (a && object_attr_getinherited(b, attrname))
            object_notify(b, VEK_SYM("attr_modified"), a);
    }
}

/* The set of a style attribute on the main thread. A value equal to the
 * inherited one leaves the attribute inherited. */
void style_set_now(void *o, _attr *a, long ac, atom *av)
{
    symbol *name = a->name;
    if (object_attr_dynamiccolor_setsym_setup(o, name, ac, av))
        return;
    if (ac == 1 && av->a_type == ATOM_SYM && object_attr_dynamiccolor_supported(o, name)) {
        object_attr_dynamiccolor_setter_override(o, name, ac, av);   /* a colour name: link to it */
        return;
    }
    if (setting_long_of(a, VEK_SYM("fill"))) {
        object_style_fill_setvalueof(o, name, ac, av);
        return;
    }
    if (setting_sym(a, VEK_SYM("style")) == VEK_SYM("rgba") && !valid_colour(o, name, ac, av))
        return;
    if (!jcolor_isapplying() && object_attr_dynamiccolor_geton(o, name)) {
        object_attr_dynamiccolor_setter_override(o, name, ac, av);   /* a plain colour ends the link */
        return;
    }
    if (is_style(o)) {
        _style *s = (_style *)o;
        style_setvalueof(s, name, s->classname, ac, av);
        set_ownvalue(o, name, true);
        tell_users(s, name);
        return;
    }
    if (has_ownvalue(o, name)) {
        kept_set(o, a, ac, av);
        return;
    }
    atom local[8];
    long bc = 8;
    atom *bv = local;
    bool had = resolve(o, a, name, &bc, &bv) == VEK_ERR_NONE;
    kept_set(o, a, ac, av);
    if (!had || !same_value(ac, av, bc, bv))
        set_ownvalue(o, name, true);
    if (bv != local)
        sysmem_freeptr(bv);
}

void style_set_deferred(void *o, symbol *name, long ac, atom *av)
{
    _attr *a = (_attr *)object_attr_get(o, name);
    if (a)
        style_set_now(o, a, ac, av);
    if (ac == 1 && av->a_type == ATOM_OBJ && object_classname(av->a_w.w_obj) == VEK_SYM("dictionary"))
        object_free(av->a_w.w_obj);
}

} // namespace

/* ---- shared with the other files of the layer ---- */

_attr *setting_of(_attr *a, symbol *setting)
{
    void *s = nullptr;
    if (!a || !a->settings || hashtab_lookup(a->settings, setting, &s) != VEK_ERR_NONE)
        return nullptr;
    return (_attr *)s;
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

/* Three or four numbers from 0 to 1; anything else is reported. */
bool valid_colour(void *o, symbol *name, long ac, const atom *av)
{
    bool ok = ac == 3 || ac == 4;
    for (long i = 0; ok && i < ac; i++) {
        double v = atom_getfloat((atom *)av + i);
        ok = (av[i].a_type == ATOM_FLOAT || av[i].a_type == ATOM_LONG) && v >= 0. && v <= 1.;
    }
    if (!ok)
        object_error(o, "%s: a colour is 3 or 4 numbers from 0 to 1; the value is ignored", name->name);
    return ok;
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

long setting_long(void *o, symbol *attrname, symbol *setting) { return (long)object_attr_attr_getlong(o, attrname, setting); }

inheritab *inheritab_of(void *o, bool create)
{
    void *x = nullptr;
    if (object_obex_lookup(o, VEK_SYM("inheritab"), &x) == VEK_ERR_NONE && x)
        return (inheritab *)x;
    if (!create)
        return nullptr;
    style_initclass();
    x = object_alloc(s_inheritabclass);
    if (x)
        object_obex_store(o, VEK_SYM("inheritab"), x);
    return (inheritab *)x;
}

bool has_ownvalue(void *o, symbol *name) { return inheritab_getflags(o, name) & INHERITAB_OWNVALUE; }
void set_ownvalue(void *o, symbol *name, bool own) { inheritab_setflag(o, name, INHERITAB_OWNVALUE, own, 0); }

void keep_accessors(_attr *a)
{
    kept_accessors k;
    k.get = (method)object_method(a, VEK_SYM("getmethod"), VEK_SYM("get"));
    k.set = (method)object_method(a, VEK_SYM("getmethod"), VEK_SYM("set"));
    s_kept[a] = k;
}

const kept_accessors *kept_of(_attr *a)
{
    auto it = s_kept.find(a);
    return it == s_kept.end() ? nullptr : &it->second;
}

t_vek_err kept_get(void *o, _attr *a, long *ac, atom **av)
{
    const kept_accessors *k = kept_of(a);
    if (k && k->get)
        return ((attr_getter)k->get)(o, a, ac, av);
    return (t_vek_err)(t_ptr_int)object_method(a, VEK_SYM("get_default"), o, ac, av);
}

t_vek_err kept_set(void *o, _attr *a, long ac, atom *av)
{
    const kept_accessors *k = kept_of(a);
    if (k && k->set)
        return ((attr_setter)k->set)(o, a, ac, av);
    return (t_vek_err)(t_ptr_int)object_method(a, VEK_SYM("set_default"), o, ac, av);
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

atom *copy_atoms(long ac, const atom *av)
{
    atom *c = (atom *)sysmem_newptr((ac > 0 ? ac : 1) * (long)sizeof(atom));
    if (c && ac > 0)
        std::memcpy(c, av, (size_t)ac * sizeof(atom));
    return c;
}

bool same_value(long ac, const atom *av, long bc, const atom *bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; i++) {
        bool af = av[i].a_type == ATOM_FLOAT, bf = bv[i].a_type == ATOM_FLOAT;
        if (af || bf) {
            if ((long)(atom_getfloat(av + i) * 255. + 0.5) != (long)(atom_getfloat(bv + i) * 255. + 0.5))
                return false;
        } else if (!atom_equal((atom *)av + i, (atom *)bv + i))
            return false;
    }
    return true;
}

/* The holder that answers name for o, and the name it answers under. */
t_vek_err find_holder(void *o, symbol *name, void **holder)
{
    void *h = o, *p = o;
    _style *met[kMaxWalk];
    int nmet = 0;
    for (int step = 0; step < kMaxWalk && h; step++) {
        if (object_attr_get(h, name) && holds_value(h, name, o)) {
            *holder = h;
            return VEK_ERR_NONE;
        }
        symbol *sn = stylename_of(h);
        _style *s = sn && sn->name[0] ? style_lookup(h, sn) : nullptr;
        if (s && s != h && std::find(met, met + nmet, s) == met + nmet && nmet < kMaxWalk) {
            met[nmet++] = s;
            h = s;
            continue;
        }
        void *next = nullptr;
        long err = next_holder(p, o, &next);
        if (err)
            return (t_vek_err)err;
        h = p = next;
    }
    return VEK_ERR_GENERIC;
}

t_vek_err resolve(void *o, _attr *a, symbol *name, long *ac, atom **av)
{
    void *h = nullptr;
    t_vek_err err = find_holder(o, name, &h);
    return err == VEK_ERR_NONE ? answer_from(h, name, a->name, o, ac, av) : err;
}

void style_changed() { s_generation++; }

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
        s = table_find(style_gethashtab(p, 0), p ? local_key(p, name) : name);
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
    s_generation++;
    hashtab_store(style_gethashtab(patcher, 1), patcher ? local_key(patcher, name) : name, s);
}

void style_storefactory(symbol *name, _style *s, long greenroom)
{
    style_initclass();
    s_generation++;
    if (name && s)
        hashtab_store(greenroom ? s_greenroomtable : s_factorytable, name, s);
}

void style_remove(void *patcher, symbol *name, long)
{
    /* deleting a library file belongs to the style libraries */
    s_generation++;
    if (name)
        hashtab_delete(style_gethashtab(patcher, 0), patcher ? local_key(patcher, name) : name);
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
    s_generation++;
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
    s_generation++;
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
    object *sub = nullptr;
    if (!is_style(s) || !argc || !argv || !has_ownvalue(s, attrname) ||
        dictionary_getdictionary(s->values, attrname, &sub) != VEK_ERR_NONE || !sub)
        return VEK_ERR_GENERIC;
    _dictionary *d = (_dictionary *)sub;
    long n = 0;
    atom *stored = nullptr;
    if (dictionary_getatoms(d, classname ? classname : VEK_SYM("default"), &n, &stored) != VEK_ERR_NONE) {
        if (s->multi)
            return VEK_ERR_GENERIC;
        /* an ordinary style keeps its value under "default": try it before listing keys */
        if (dictionary_getatoms(d, VEK_SYM("default"), &n, &stored) == VEK_ERR_NONE)
            goto found;
        long nk = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &nk, &keys);
        bool found = nk > 0 && dictionary_getatoms(d, keys[0], &n, &stored) == VEK_ERR_NONE;
        dictionary_freekeys(d, nk, keys);
        if (!found)
            return VEK_ERR_GENERIC;
    }
found:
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

t_atom_long inheritab_getflags(void *o, symbol *attrname)
{
    if (!o || !attrname)
        return 0;
    if (inheritab *x = inheritab_of(o, false)) {
        t_atom_long bits = 0;
        if (x->flags)
            hashtab_lookuplong(x->flags, attrname, &bits);
        return bits;
    }
    if (!has_setting(o, attrname, VEK_SYM("defaultattr")))
        return 0;
    return (t_ptr_int)object_method(o, VEK_SYM("defaultattr"), attrname) == 0 ? INHERITAB_OWNVALUE : 0;
}

void inheritab_setflag(void *o, symbol *attrname, t_atom_long mask, long set, long notify)
{
    if (!o || !attrname)
        return;
    inheritab *x = inheritab_of(o, object_hasstyle(o) || object_attr_get(o, VEK_SYM("style")));
    if (!x) {
        if ((mask & INHERITAB_OWNVALUE) && has_setting(o, attrname, VEK_SYM("defaultattr")))
            object_method(o, VEK_SYM("setdefaultattr"), attrname, (void *)(t_ptr_int)(set ? 0 : 1),
                          (void *)(t_ptr_int)notify);
        return;
    }
    if (!x->flags)   /* styles hold many values, boxes a few */
        x->flags = unlocked_table(is_style(o) ? 0 : 3, HASHTAB_FLAG_DATA);
    s_generation++;
    t_atom_long bits = 0;
    hashtab_lookuplong(x->flags, attrname, &bits);
    bits = set ? (bits | mask) : (bits & ~mask);
    if (bits)
        hashtab_storelong(x->flags, attrname, bits);
    else
        hashtab_delete(x->flags, attrname);
}

long object_attr_getinherited(void *o, symbol *attrname) { return !(inheritab_getflags(o, attrname) & INHERITAB_OWNVALUE); }

t_vek_err object_attr_setinherited(void *o, symbol *attrname, long inherit, long notify)
{
    if (!object_valid(o) || !attrname)
        return VEK_ERR_INVALID_PTR;
    inheritab_setflag(o, attrname, INHERITAB_OWNVALUE, !inherit, notify);
    if (notify)
        if (void *a = object_attr_get(o, attrname))
            object_notify(o, VEK_SYM("attr_modified"), a);
    return VEK_ERR_NONE;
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

long object_hasstyle(void *o) { return o && inheritab_of(o, false) != nullptr; }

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
    if (object_valid(box) && class_attr_get(object_class(box), VEK_SYM("style")))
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

t_vek_err object_style_getter(void *o, void *attr, long *argc, atom **argv)
{
    _attr *a = (_attr *)attr;
    /* Paint-time reads repeat: on the main thread the holder found last
     * answers again until something of the styles changes. Readers without
     * an inheritance record are not remembered (nothing tells their end). */
    bool main = systhread_ismainthread();
    if (main) {
        auto it = s_readcache.find({o, a->name});
        if (it != s_readcache.end() && it->second.generation == s_generation)
            return answer_from(it->second.holder, it->second.name, a->name, o, argc, argv);
    }
    symbol *name = a->name;
    if (!has_ownvalue(o, name))
        if (symbol *map = setting_sym(a, VEK_SYM("stylemap")))
            name = map;
    void *h = nullptr;
    t_vek_err err = find_holder(o, name, &h);
    if (err != VEK_ERR_NONE)
        return err;
    if (main && inheritab_of(o, false))
        s_readcache[{o, a->name}] = {h, name, s_generation};
    return answer_from(h, name, a->name, o, argc, argv);
}

t_vek_err object_style_setter(void *o, void *attr, long argc, atom *argv)
{
    _attr *a = (_attr *)attr;
    atom one;
    if (argc == 1 && argv->a_type == ATOM_OBJ && object_classname(argv->a_w.w_obj) == VEK_SYM("dictionary")) {
        atom_setobj(&one, dictionary_clone((_dictionary *)argv->a_w.w_obj));
        argv = &one;   /* the deferred part frees the copy */
    }
    defer(o, (method)style_set_deferred, a->name, argc, argv);
    return VEK_ERR_NONE;
}

VEK_END_C
