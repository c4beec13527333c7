/* The data registries' common functions (see registered.h). A lookup
 * checks the class of what it found before it hands it out, so one name
 * space never answers with another registry's kind of object. */
#include "kernel/data/registered.h"

namespace datareg {

namespace {
bool has_name(symbol *s)
{
    // A null symbol and the empty symbol both count as no name, so neither is ever looked up or
    // registered under.
    return s && s != vek_sym_empty();
}
} // namespace

void *register_named(symbol *ns, void *o, symbol **name)
{
    if (!o)
        return nullptr;
    symbol *local = nullptr;
    // A caller that passes no name pointer still gets a registration; the generated name then
    // lands in local and can be had again through name_of.
    if (!name)
        name = &local;
    if (!has_name(*name))
        *name = symbol_unique();
    return object_register(ns, *name, o);
}

void *find(symbol *ns, symbol *cls, symbol *name)
{
    void *o = has_name(name) ? object_findregistered(ns, name) : nullptr;
    // Validity is tested before the class is read. The result carries no reference of its own,
    // which is what find_retain adds.
    return o && object_valid(o) && object_classname(o) == cls ? o : nullptr;
}

void *find_retain(symbol *ns, symbol *cls, symbol *name)
{
    void *o = find(ns, cls, name);
    if (o)
        object_retain(o);
    return o;
}

void *find_clone(symbol *ns, symbol *cls, symbol *name)
{
    void *o = find_retain(ns, cls, name);
    if (!o)
        return nullptr;
    // The reference taken above keeps the source alive while it is copied, and is given back even
    // when the clone fails.
    void *copy = object_clone(o);
    object_release(o);
    return copy;
}

symbol *name_of(symbol *ns, void *o)
{
    symbol *rns = nullptr, *name = nullptr;
    if (!o || object_findregisteredbyptr(&rns, &name, o) != VEK_ERR_NONE || rns != ns)
        return nullptr;
    return name;
}

_linklist *records(void *o, symbol *key)
{
    void *l = nullptr;
    object_obex_lookup(o, key, &l);
    return (_linklist *)l;
}

systhread_mutex instance_lock(void *o)
{
    void *m = nullptr;
    object_obex_lookup(o, VEK_SYM("lock"), &m);
    return (systhread_mutex)m;
}

void make_instance_lock(void *o)
{
    systhread_mutex m = nullptr;
    // If no mutex could be made nothing is stored, and instance_lock then answers null, which
    // lock_values and unlock_values take as no locking.
    if (systhread_mutex_new(&m, 0) == 0 && m)
        object_obex_storeflags(o, VEK_SYM("lock"), m, OBEX_STORE_VALUE);
}

long class_count(void *o, symbol *key)
{
    return (long)(t_ptr_int)class_extra_lookup(object_class(o), key);
}

void wrap_destructor(vekclass *c, method wrapper, symbol *key)
{
    method own = class_setfreemethod(c, wrapper);
    // On a second call for the same class the old destructor is already wrapper. Storing it would
    // make free_instance call itself without end, so the first stored destructor stays.
    if (own && own != wrapper)
        class_extra_store(c, key, (void *)own);
}

void free_instance(void *o, symbol *key)
{
    // The class's own destructor runs while the lock still exists, since it may use it.
    if (method own = (method)class_extra_lookup(object_class(o), key))
        ((void (*)(void *))own)(o);
    if (systhread_mutex m = instance_lock(o)) {
        object_obex_chuck(o, VEK_SYM("lock"));
        systhread_mutex_free(m);
    }
}

} // namespace datareg
