/* Shared bookkeeping of the three data registries ("dictionary", "array",
 * "string"): registration under a given or unique name, typed lookup with
 * a reference for the caller, clones and the name of a pointer. Private to
 * kernel/data.
 *
 * A lookup answers only for an object of the registry's own class, so a
 * name that another class took elsewhere never reads as data. */
#ifndef VEK_KERNEL_DATA_REGISTERED_H
#define VEK_KERNEL_DATA_REGISTERED_H
#include "kernel/vek.h"

namespace datareg {

/* Registers o under *name (a fresh unique name, written back, when *name
 * is null or empty); the registered object, as object_register answers. */
void *register_named(symbol *ns, void *o, symbol **name);
/* The object of class cls registered under name in ns, or null. */
void *find(symbol *ns, symbol *cls, symbol *name);
/* The same with one reference more for the caller. */
void *find_retain(symbol *ns, symbol *cls, symbol *name);
/* A clone of it, the caller's, or null. */
void *find_clone(symbol *ns, symbol *cls, symbol *name);
/* The name o is registered under in ns, or null. */
symbol *name_of(symbol *ns, void *o);

/* The operator layers' instance state in the extension store. */
_linklist *records(void *o, symbol *key);                  /* a list of port records, or null */
systhread_mutex instance_lock(void *o);                      /* "lock", or null */
void make_instance_lock(void *o);
long class_count(void *o, symbol *key);                      /* a count class extra, 0 when none */
/* Installs wrapper as the class's destructor, the old one kept under key. */
void wrap_destructor(vekclass *c, method wrapper, symbol *key);
/* The class's own destructor (from key), then the instance lock. */
void free_instance(void *o, symbol *key);

/* Slot of outlet value 0 in a lock table: 8 while the inlets fit below it,
 * so tables of operators with at most 8 of each keep the 16-slot layout. */
inline long lock_outbase(long incount) { return incount > 8 ? incount : 8; }
inline long lock_slots(long incount, long outcount)
{
    return lock_outbase(incount) + (outcount > 8 ? outcount : 8);
}

/* Locking shared by the array and string layers. P gives the values of an
 * instance (P::inlet, P::outlet) and their locks (P::rdlock ... P::wrunlock). */
template <class P, class V>
void lock_values(void *o, V **table, long incount, long outcount)
{
    if (systhread_mutex m = instance_lock(o))
        systhread_mutex_lock(m);
    if (!table)
        return;
    long base = lock_outbase(incount);
    for (long i = 0; i < incount; i++)
        if ((table[i] = P::inlet(o, i)))
            P::rdlock(table[i]);
    for (long i = 0; i < outcount; i++)
        if ((table[base + i] = P::outlet(o, i)))
            P::wrlock(table[base + i]);
}

template <class P, class V>
void unlock_values(void *o, V **table, long incount, long outcount)
{
    if (systhread_mutex m = instance_lock(o))
        systhread_mutex_unlock(m);
    if (!table)
        return;
    long base = lock_outbase(incount);
    for (long i = 0; i < incount; i++)
        if (table[i])
            P::rdunlock(table[i]);
    for (long i = 0; i < outcount; i++)
        if (table[base + i])
            P::wrunlock(table[base + i]);
}

} // namespace datareg
#endif
