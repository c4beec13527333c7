/* Attributes in dictionaries, class prototypes and class extras: the
 * bridge between object attributes and dictionaries.
 *
 * A class's extras live in the table slot of its class record, made on the
 * first store; the prototype dictionary is the extra "prototype", made
 * empty and read-only on first request and filled by the defaults layer.
 * Attribute values go into dictionaries as clones the dictionary owns. */
#include "kernel/data/class_extra.h"
#include "kernel/data/dictionary_private.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* A "frozen" setting counts when its first atom is non-zero as a number. */
bool frozen_setting(long ac, const atom *av)
{
    if (ac < 1 || !av)
        return false;
    switch (av[0].a_type) {
    case ATOM_LONG: return av[0].a_w.w_long != 0;
    // A float counts by its whole part: 0.5 and -0.99 are not a setting, 1.0 and -1.5 are. NaN
    // fails both comparisons and reads as not frozen.
    case ATOM_FLOAT: return av[0].a_w.w_float >= 1 || av[0].a_w.w_float <= -1;
    case ATOM_SYM: {
        const char *t = av[0].a_w.w_sym ? av[0].a_w.w_sym->name : "";
        char *end = nullptr;
        errno = 0;
        long long v = std::strtoll(t, &end, 10);
        // A leading number is enough, so "1abc" counts as 1 and "0.9" as 0 without a warning. end
        // stays at t when there are no digits, and errno had to be cleared first because strtoll
        // sets it only on overflow.
        if (end == t || errno == ERANGE) {
            warn("%s: bad number", t);
            return false;
        }
        return v != 0;
    }
    default: return false;
    }
}

/* The text an atom shows after argument substitution. */
std::string atom_text(const atom &a)
{
    if (atomisstring(&a)) {
        const char *t = string_getptr((_string *)a.a_w.w_obj);
        return t ? t : "";
    }
    char buf[2048];
    atom_string(&a, buf, sizeof buf);
    return buf;
}

symbol *string_symbol(const atom &a)
{
    const char *t = string_getptr((_string *)a.a_w.w_obj);
    return gensym(t ? t : "");
}

} // namespace

VEK_BEGIN_C

t_vek_err class_extra_store(vekclass *c, symbol *key, void *value)
{
    if (!c || !key || !value)
        return VEK_ERR_INVALID_PTR;
    // The 1 asks for the table to be made when the class has none; class_extra_lookup passes 0, so
    // merely looking a key up leaves a class without extras as it was.
    _hashtab *t = class_extra_get(c, 1);
    if (!t)
        return VEK_ERR_GENERIC;
    return hashtab_store(t, key, value) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

void *class_extra_lookup(vekclass *c, symbol *key)
{
    _hashtab *t = c && key ? class_extra_get(c, 0) : nullptr;
    void *value = nullptr;
    if (t)
        hashtab_lookup(t, key, &value);
    return value;
}

_dictionary *dictionary_prototypefromclass(vekclass *c)
{
    if (!c)
        return nullptr;
    // Later calls get the same dictionary, which belongs to the class's extras, so callers must
    // not free it.
    if (void *p = class_extra_lookup(c, VEK_SYM("prototype")))
        return (_dictionary *)p;
    _dictionary *d = dictionary_new_slots(DICTIONARY_DEFAULT_SLOTS);
    if (!d)
        return nullptr;
    // Done before the store publishes the dictionary, so whoever finds it through the extras finds
    // it with its mode already set.
    dictionary_readonly(d, 1);
    if (class_extra_store(c, VEK_SYM("prototype"), d) != VEK_ERR_NONE) {
        object_free(d);
        return nullptr;
    }
    return d;
}

t_vek_err dictionary_appendattribute(_dictionary *d, symbol *key, symbol *attrname, void *o)
{
    return dictionary_appendattribute_frozen(d, key, attrname, 0, o);
}

t_vek_err dictionary_getattribute(_dictionary *d, symbol *key, symbol *attrname, void *o)
{
    if (!o)
        return VEK_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    // An entry in d decides alone: when the attribute refuses its value, that error is returned
    // and the prototype is not tried. The prototype serves only a null d or a key d does not hold.
    // The atoms are borrowed from the dictionary and so are not freed here.
    if (d && dictionary_getatoms(d, key, &ac, &av) == VEK_ERR_NONE)
        return object_attr_setvalueof(o, attrname, ac, av);
    auto *proto = (_dictionary *)class_extra_lookup(object_class(o), VEK_SYM("prototype"));
    if (!proto)
        return VEK_ERR_GENERIC;
    t_vek_err err = dictionary_getatoms(proto, key, &ac, &av);
    if (err != VEK_ERR_NONE)
        return err;
    return object_attr_setvalueof(o, attrname, ac, av);
}

VEK_END_C

t_vek_err dictionary_appendattribute_frozen(_dictionary *d, symbol *key, symbol *attrname, long frozen, void *o)
{
    // The attribute object is needed below for its class, and an unknown name stops here before
    // anything is read or stored.
    void *attr = object_attr_get(o, attrname);
    if (!attr)
        return VEK_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    // The 0 for frozenonly means that an attribute that is not frozen still yields its current
    // value.
    t_vek_err err = frozen ? object_attr_getvalueof_frozen(o, attrname, 0, &ac, &av)
                           : object_attr_getvalueof(o, attrname, &ac, &av);
    if (err == VEK_ERR_NONE && ac > 0 && av) {
        // An array attribute is stored as an atom array even when it holds one atom, so its length
        // 1 survives as a list; other single values go in as a bare atom. An empty value stores
        // nothing.
        if (ac > 1 || object_classname(attr) == VEK_SYM("attr_offset_array"))
            dictionary_appendatoms_flags(d, key, ac, av, DICTIONARY_FLAG_CLONE);
        else
            dictionary_appendatom_flags(d, key, av, DICTIONARY_FLAG_CLONE);
    }
    sysmem_freeptr(av);
    return err;
}

t_vek_err object_attr_getvalueof_frozen(void *o, symbol *attrname, long frozenonly, long *argc, atom **argv)
{
    static symbol *const s_frozen = VEK_SYM("frozen");
    static symbol *const s_freezevalue = VEK_SYM("freezevalue");
    long fc = 0;
    atom *fv = nullptr;
    bool frozen = object_attr_attr_getvalueof(o, attrname, s_frozen, &fc, &fv) == VEK_ERR_NONE && frozen_setting(fc, fv);
    sysmem_freeptr(fv);
    // For a frozen attribute the frozen value is returned in place of the current one. An
    // attribute without the setting, or with one that reads as zero, goes on to the two cases
    // below.
    if (frozen)
        return object_attr_attr_getvalueof(o, attrname, s_freezevalue, argc, argv);
    if (frozenonly)
        return VEK_ERR_GENERIC;
    return object_attr_getvalueof(o, attrname, argc, argv);
}

// Replaces arguments directly in the dictionary's own atoms and hands the caller a copy of the
// list as it was before, strings as symbols. It returns 1 with a block the caller frees, or 0 when
// no text changed.
long dictionary_replaceargs(_dictionary *d, symbol *key, long argc, const atom *argv, char marker, long keep,
                            long *outc, atom **outv)
{
    long n = 0;
    atom *list = nullptr;
    if (!outc || !outv || dictionary_getatoms_ext(d, key, 0, &n, &list) != VEK_ERR_NONE)
        return 0;
    atom *copy = n > 0 ? (atom *)sysmem_newptr(n * (long)sizeof(atom)) : nullptr;
    if (n > 0 && !copy)
        return 0;
    if (n > 0)
        std::memcpy(copy, list, (size_t)n * sizeof(atom));
    long changed = 0;
    for (long i = 0; i < n; i++) {
        if (!atom_replacearg(list + i, argc, argv, marker, keep, 1))
            continue;
        if (atomisstring(copy + i)) { /* the string just replaced: the copy keeps only its text */
            object *s = copy[i].a_w.w_obj;
            // The symbol is made before the object is freed, because the text belongs to the
            // object.
            atom_setsym(copy + i, string_symbol(copy[i]));
            object_free(s);
        }
        // A symbol replaced by something showing the same text is no change, as when "$1" becomes
        // the symbol "$1". An atom that was neither symbol nor string always counts as changed.
        if (copy[i].a_type != ATOM_SYM || atom_text(list[i]) != copy[i].a_w.w_sym->name)
            changed = 1;
    }
    if (!changed) {
        sysmem_freeptr(copy);
        *outc = 0;
        *outv = nullptr;
        return 0;
    }
    // Strings still in the copy were not replaced and are shared with the dictionary's list, so
    // they become symbols here but are not freed.
    for (long i = 0; i < n; i++)
        if (atomisstring(copy + i))
            atom_setsym(copy + i, string_symbol(copy[i]));
    *outc = n;
    *outv = copy;
    return 1;
}

object *atom_getobjclass(const atom *a, symbol *classname)
{
    if (!a || a->a_type != ATOM_OBJ || !dict_isa(a->a_w.w_obj, classname))
        return nullptr;
    return a->a_w.w_obj;
}
