/* The data registries' common functions (see registered.h). A lookup
 * checks the class of what it found before it hands it out, so one name
 * space never answers with another registry's kind of object. */
#include "kernel/data/registered.h"

namespace datareg {

namespace {
bool has_name(symbol *s)
{
    return s && s != vek_sym_empty();
}
} // namespace

void *register_named(symbol *ns, void *o, symbol **name)
{
    if (!o)
        return nullptr;
    symbol *local = nullptr;
    if (!name)
        name = &local;
    if (!has_name(*name))
        *name = symbol_unique();
    return object_register(ns, *name, o);
}

void *find(symbol *ns, symbol *cls, symbol *name)
{
    void *o = has_name(name) ? object_findregistered(ns, name) : nullptr;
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

} // namespace datareg
