/* The extension store of an object: the extension record hanging off the
 * header (made on demand) with its flags word and its table of named values.
 *
 * The record and the table are installed with a compare-and-swap, so two
 * threads touching a fresh object agree on one of each. A stored value is
 * owned by the store unless stored by reference (1), as a plain value (2) or
 * as a memory block (4, freed with sysmem_freeptr); owned values go with the
 * object, after its destructor has run. */
#include "kernel/attr_private.h"

namespace {

using namespace vekattr;

_hashtab *store_of(void *o, bool create)
{
    obexrecord *r = create ? object_obex_enforce(o) : obex_record(o);
    if (!r)
        return nullptr;
    return create ? table_enforce(&r->store, HASHTAB_FLAG_OBJECTS) : __atomic_load_n(&r->store, __ATOMIC_ACQUIRE);
}

t_vek_err flag_set(void *o, long bit, long on)
{
    obexrecord *r = obex_record(o);
    if (!r)
        return VEK_ERR_GENERIC;
    if (on)
        __atomic_fetch_or(&r->flags, bit, __ATOMIC_ACQ_REL);
    else
        __atomic_fetch_and(&r->flags, ~bit, __ATOMIC_ACQ_REL);
    return VEK_ERR_NONE;
}

/* Lookups share the answer for a missing object, record or table. */
template <typename T, typename F> t_vek_err lookup(void *o, symbol *key, T *value, T none, F fn)
{
    if (!value)
        return VEK_ERR_INVALID_PTR;
    *value = none;
    _hashtab *t = key ? store_of(o, false) : nullptr;
    if (!t)
        return VEK_ERR_GENERIC;
    t_vek_err err = fn(t, key, value);
    if (err != VEK_ERR_NONE)
        *value = none;
    return err;
}

} // namespace

VEK_BEGIN_C

obexrecord *object_obex_enforce(void *o)
{
    if (!full(o))
        return nullptr;
    object *ob = (object *)o;
    obexrecord *r = __atomic_load_n(&ob->o_obex, __ATOMIC_ACQUIRE);
    if (r)
        return r;
    obexrecord *n = (obexrecord *)sysmem_newptrclear(sizeof(obexrecord));
    if (!n)
        return nullptr;
    if (__atomic_compare_exchange_n(&ob->o_obex, &r, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return n;
    sysmem_freeptr(n);
    return r;
}

t_vek_err object_obex_storeflags(void *o, symbol *key, void *value, long flags)
{
    if (!o || !key)
        return VEK_ERR_INVALID_PTR;
    _hashtab *t = store_of(o, true);
    if (!t)
        return VEK_ERR_GENERIC;
    void *old = nullptr;
    long oldflags = 0;
    if (hashtab_lookupflags(t, key, &old, &oldflags) == VEK_ERR_NONE && old == value) {
        /* the same value again: only its ownership may change, and it must not be freed */
        if (oldflags == flags)
            return VEK_ERR_NONE;
        hashtab_chuckkey(t, key);
    }
    return hashtab_storeflags(t, key, value, flags);
}

t_vek_err object_obex_store(void *o, symbol *key, void *value)
{
    return object_obex_storeflags(o, key, value, OBEX_STORE_OWNED);
}

t_vek_err object_obex_storelong(void *o, symbol *key, t_atom_long value)
{
    return object_obex_storeflags(o, key, (void *)(t_ptr_int)value, OBEX_STORE_VALUE);
}

t_vek_err object_obex_storesym(void *o, symbol *key, symbol *value)
{
    return object_obex_storeflags(o, key, value, OBEX_STORE_VALUE);
}

t_vek_err object_obex_lookup(void *o, symbol *key, void **value)
{
    return lookup(o, key, value, (void *)nullptr, hashtab_lookup);
}

t_vek_err object_obex_lookuplong(void *o, symbol *key, t_atom_long *value)
{
    return lookup(o, key, value, (t_atom_long)0, hashtab_lookuplong);
}

t_vek_err object_obex_lookupsym(void *o, symbol *key, symbol **value)
{
    return lookup(o, key, value, (symbol *)nullptr, hashtab_lookupsym);
}

t_vek_err object_obex_chuck(void *o, symbol *key)
{
    _hashtab *t = key ? store_of(o, false) : nullptr;
    return t ? hashtab_chuckkey(t, key) : (t_vek_err)VEK_ERR_GENERIC;
}

_hashtab *object_obex_get(void *o) { return store_of(o, true); }

long object_obex_getflags(void *o)
{
    obexrecord *r = obex_record(o);
    return r ? __atomic_load_n(&r->flags, __ATOMIC_ACQUIRE) : 0;
}

t_vek_err object_obex_needsschedpurge_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_SCHEDPURGE, flag); }
t_vek_err object_obex_ownsqelems_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_OWNSQELEMS, flag); }
t_vek_err object_obex_autostimulate_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_AUTOSTIMULATE, flag); }

void object_obex_dumpout(void *o, symbol *sel, long argc, const atom *argv)
{
    void *out = nullptr;
    if (sel && object_obex_lookup(o, VEK_SYM("dumpout"), &out) == VEK_ERR_NONE && out)
        outlet_anything((outlet *)out, sel, argc, argv);
}

VEK_END_C

/* Called by object_free after the destructor. A client still attached is
 * forgotten first; then the record leaves the header, so what the store frees
 * finds no half-freed store. */
void obex_free_record(object *o)
{
    obexrecord *r = o->o_obex;
    if (!r)
        return;
    if (r->flags & OBEX_FLAG_CLIENT) /* freed while still attached to servers */
        registry_forget(o);
    __atomic_store_n(&o->o_obex, nullptr, __ATOMIC_RELEASE);
    if (r->store)
        object_free(r->store);
    attrstate_free_all(r);
    _hashtab *tables[] = {r->attrs, r->sticky_attr, r->sticky_method};
    for (_hashtab *t : tables)
        if (t)
            object_free(t);
    if (r->attrorder)
        object_free(r->attrorder);
    if (r->methods) {
        methodtable_destroy(r->methods);
        sysmem_freeptr(r->methods);
    }
    sysmem_freeptr(r);
}
