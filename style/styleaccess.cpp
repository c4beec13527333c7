/* Reading and writing style attributes: the walk that finds the holder of
 * a value (box, its styles, patcher, override, global style), the setter
 * that keeps a value equal to the inherited one inherited, and the accessors
 * an attribute kept from before it became a style attribute.
 *
 * Every holder answers one question, "do you hold a value for N?": a box
 * or patcher by its own-value bit, a style by its bit and its stored
 * values, the global style always, so a walk ends there at the latest.
 * Styles met by name are remembered for the walk: a parent chain that
 * comes back to a style already met is left at that point. */
#include "style/style_internal.h"
#include "style/jcolor.h"

#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vekstyle {
namespace {

std::unordered_map<_attr *, kept_accessors> s_kept;

/* Raised by every change that can move an attribute to another holder;
 * the read cache below trusts an entry only while it is unchanged. */
unsigned long s_generation = 1;

struct cachedread {
    void *holder;
    symbol *name;
    unsigned long generation;
    const atom *stored;   /* a style's plain value, answered as it is; null otherwise */
    long count;
};

std::unordered_map<std::pair<void *, symbol *>, cachedread, keypair_hash> s_readcache;

/* Entries of freed readers stay until the cache grows past this. */
constexpr size_t kMaxCachedReads = 1 << 16;

bool holds_value(void *h, symbol *name, void *box)
{
    if (h == style_getglobal())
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
        *out = style_getglobal();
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

/* The style entry an attribute reads while it inherits. */
symbol *inherited_name(_attr *a)
{
    symbol *map = setting_sym(a, VEK_SYM("stylemap"));
    return map ? map : a->name;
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
        bool dictionary = (ac == 1 && av->a_type == ATOM_OBJ) || (ac == 2 && av[1].a_type == ATOM_SYM);
        if (dictionary || valid_colour(o, name, ac, av))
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
    bool had = resolve(o, a, inherited_name(a), &bc, &bv) == VEK_ERR_NONE;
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
    if (a && is_patcher(o))
        jpatcher_style_attrchanged(o, name);
    if (ac == 1 && av->a_type == ATOM_OBJ && object_classname(av->a_w.w_obj) == VEK_SYM("dictionary"))
        object_free(av->a_w.w_obj);
}

} // namespace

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

void style_changed()
{
    s_generation++;
    if (s_readcache.size() > kMaxCachedReads)
        s_readcache.clear();
}

} // namespace vekstyle

using namespace vekstyle;

VEK_BEGIN_C

t_vek_err object_style_getter(void *o, void *attr, long *argc, atom **argv)
{
    _attr *a = (_attr *)attr;
    /* Paint-time reads repeat: on the main thread the holder found last
     * answers again until something of the styles changes. Readers without
     * an inheritance record are not remembered (nothing tells their end). */
    bool main = systhread_ismainthread();
    if (main) {
        auto it = s_readcache.find({o, a->name});
        if (it != s_readcache.end() && it->second.generation == s_generation) {
            const cachedread &c = it->second;
            if (!c.stored)
                return answer_from(c.holder, c.name, a->name, o, argc, argv);
            if (make_room(c.count, argc, argv) != VEK_ERR_NONE)
                return VEK_ERR_OUT_OF_MEMORY;
            std::memcpy(*argv, c.stored, (size_t)std::min(c.count, *argc) * sizeof(atom));
            return VEK_ERR_NONE;
        }
    }
    symbol *name = has_ownvalue(o, a->name) ? a->name : inherited_name(a);
    void *h = nullptr;
    t_vek_err err = find_holder(o, name, &h);
    if (err != VEK_ERR_NONE)
        return err;
    if (main && inheritab_of(o, waits_for_record(o))) {
        long n = 0;
        atom *stored = nullptr;
        bool plain = is_style(h) && stored_value((_style *)h, name, object_classname(o), &n, &stored) == VEK_ERR_NONE &&
                     n > 0 && !(n == 1 && stored->a_type == ATOM_OBJ);
        s_readcache[{o, a->name}] = {h, name, s_generation, plain ? stored : nullptr, n};
    }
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
