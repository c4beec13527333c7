/* The extension store of an object: the extension record hanging off the
 * header (made on demand) with its flags word and its named values.
 *
 * The record is installed with a compare-and-swap, so two threads touching a
 * fresh object agree on one. The named values live in a small block of their
 * own while they are few; the first value past the block, or anyone asking
 * for the store's table, moves them all into a table, which then holds every
 * value for the rest of the record's life. The block and the move are
 * guarded by a lock chosen by the record's address. A stored value is owned
 * by the store unless stored by reference (1), as a plain value (2) or as a
 * memory block (4, freed with sysmem_freeptr); owned values go with the
 * object, after its destructor has run. */
#include "kernel/attr_private.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

using namespace vekattr;

std::mutex &lock_of(const obexrecord *r)
{
    static std::mutex locks[64];
    return locks[((uintptr_t)r >> 6) % 64];
}

obexentry *few_find(obexfew *f, symbol *key)
{
    for (long i = 0; f && i < f->count; i++)
        if (f->entries[i].key == key)
            return f->entries + i;
    return nullptr;
}

/* The record's table, made from its few values when there is none; the
 * record's lock held. */
_hashtab *table_locked(obexrecord *r)
{
    if (r->store)
        return r->store;
    _hashtab *t = hashtab_new(kSmallTableSlots);
    if (!t)
        return nullptr;
    hashtab_flags(t, HASHTAB_FLAG_OBJECTS);
    if (obexfew *f = r->few) {
        for (long i = 0; i < f->count; i++)
            hashtab_storeflags(t, f->entries[i].key, f->entries[i].value, f->entries[i].flags);
        r->few = nullptr;
        sysmem_freerecord(f);
    }
    __atomic_store_n(&r->store, t, __ATOMIC_RELEASE);
    return t;
}

_hashtab *table_of(obexrecord *r)
{
    if (_hashtab *t = __atomic_load_n(&r->store, __ATOMIC_ACQUIRE))
        return t;
    std::lock_guard<std::mutex> g(lock_of(r));
    return table_locked(r);
}

/* A block of the few values with room for capacity, holding f's (freed). */
obexfew *few_block(obexfew *f, int capacity)
{
    long size = (long)(offsetof(obexfew, entries) + capacity * sizeof(obexentry));
    obexfew *n = (obexfew *)sysmem_newrecord(size);
    if (!n)
        return nullptr;
    n->capacity = capacity;
    if (f) {
        n->count = f->count;
        std::copy(f->entries, f->entries + f->count, n->entries);
        sysmem_freerecord(f);
    }
    return n;
}

/* Stores into the few values when there is no table and room; true when
 * done, with a replaced owned value in *old to be released. */
bool few_store(obexrecord *r, symbol *key, void *value, long flags, obexentry *old)
{
    std::lock_guard<std::mutex> g(lock_of(r));
    if (r->store)
        return false;
    obexfew *f = r->few;
    if (obexentry *e = few_find(f, key)) {
        if (e->value != value) /* the same value again must not be freed */
            *old = *e;
        e->value = value;
        e->flags = flags;
        return true;
    }
    if (f && f->count == OBEX_FEW) { /* a fifth value: all of them move into the table */
        table_locked(r);
        return false;
    }
    if (!f || f->count == f->capacity) {
        obexfew *n = few_block(f, f ? OBEX_FEW : OBEX_FEW_FIRST);
        if (!n)
            return false;
        r->few = f = n;
    }
    f->entries[f->count++] = obexentry{key, value, flags};
    return true;
}

/* Looks the key up among the few values: 1 found, 0 absent, -1 there is a table. */
int few_lookup(obexrecord *r, symbol *key, void **value)
{
    std::lock_guard<std::mutex> g(lock_of(r));
    if (r->store)
        return -1;
    obexentry *e = few_find(r->few, key);
    if (e)
        *value = e->value;
    return e ? 1 : 0;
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

/* Lookups share the answer for a missing object, record or key. */
template <typename T> t_vek_err lookup(void *o, symbol *key, T *value, T none)
{
    if (!value)
        return VEK_ERR_INVALID_PTR;
    *value = none;
    obexrecord *r = key ? obex_record(o) : nullptr;
    if (!r)
        return VEK_ERR_GENERIC;
    void *found = nullptr;
    int few = few_lookup(r, key, &found);
    t_vek_err err = VEK_ERR_NONE;
    if (few < 0)
        err = hashtab_lookup(r->store, key, &found);
    else if (few == 0)
        err = VEK_ERR_GENERIC;
    if (err == VEK_ERR_NONE)
        *value = (T)(t_ptr_int)found;
    return err;
}

/* The zeroed record in *slot, installed by the first of racing callers. */
template <typename T> T *install_once(T **slot)
{
    T *r = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (r)
        return r;
    T *n = (T *)sysmem_newrecord(sizeof(T));
    if (!n)
        return nullptr;
    if (__atomic_compare_exchange_n(slot, &r, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return n;
    sysmem_freerecord(n);
    return r;
}

} // namespace

obexextra *obex_extra_enforce(obexrecord *r)
{
    return r ? install_once(&r->extra) : nullptr;
}

VEK_BEGIN_C

obexrecord *object_obex_enforce(void *o)
{
    return full(o) ? install_once(&((object *)o)->o_obex) : nullptr;
}

t_vek_err object_obex_storeflags(void *o, symbol *key, void *value, long flags)
{
    if (!o || !key)
        return VEK_ERR_INVALID_PTR;
    obexrecord *r = object_obex_enforce(o);
    if (!r)
        return VEK_ERR_GENERIC;
    obexentry old{nullptr, nullptr, OBEX_STORE_REFERENCE};
    if (few_store(r, key, value, flags, &old)) {
        container_release(old.flags, old.value);
        return VEK_ERR_NONE;
    }
    _hashtab *t = table_of(r);
    if (!t)
        return VEK_ERR_GENERIC;
    void *oldvalue = nullptr;
    long oldflags = 0;
    if (hashtab_lookupflags(t, key, &oldvalue, &oldflags) == VEK_ERR_NONE && oldvalue == value) {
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
    return lookup(o, key, value, (void *)nullptr);
}

t_vek_err object_obex_lookuplong(void *o, symbol *key, t_atom_long *value)
{
    return lookup(o, key, value, (t_atom_long)0);
}

t_vek_err object_obex_lookupsym(void *o, symbol *key, symbol **value)
{
    return lookup(o, key, value, (symbol *)nullptr);
}

t_vek_err object_obex_chuck(void *o, symbol *key)
{
    obexrecord *r = key ? obex_record(o) : nullptr;
    if (!r)
        return VEK_ERR_GENERIC;
    {
        std::lock_guard<std::mutex> g(lock_of(r));
        if (!r->store) {
            obexfew *f = r->few;
            obexentry *e = few_find(f, key);
            if (!e)
                return VEK_ERR_GENERIC;
            std::copy(e + 1, f->entries + f->count, e);
            f->count--;
            return VEK_ERR_NONE;
        }
    }
    return hashtab_chuckkey(r->store, key);
}

_hashtab *object_obex_get(void *o)
{
    obexrecord *r = object_obex_enforce(o);
    return r ? table_of(r) : nullptr;
}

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
    if (obexfew *f = r->few) {
        for (long i = 0; i < f->count; i++)
            container_release(f->entries[i].flags, f->entries[i].value);
        sysmem_freerecord(f);
    }
    attrstate_free_all(r);
    if (obexextra *e = r->extra) {
        _hashtab *tables[] = {e->attrs, e->sticky_attr, e->sticky_method};
        for (_hashtab *t : tables)
            if (t)
                object_free(t);
        if (e->attrorder)
            object_free(e->attrorder);
        if (e->methods) {
            methodtable_destroy(e->methods);
            sysmem_freeptr(e->methods);
        }
        sysmem_freerecord(e);
    }
    sysmem_freerecord(r);
}
