/* Attribute arguments ("@name values...") and attribute dictionaries.
 *
 * An attribute argument starts at a symbol longer than one character that
 * begins with "@" and runs to the next such symbol; the atoms before the
 * first one are the object's ordinary arguments. */
#include "kernel/attr_private.h"
#include "kernel/data/dictionary.h"

namespace {

using namespace vekattr;

bool is_attrarg(const atom *a)
{
    return a->a_type == ATOM_SYM && a->a_w.w_sym && a->a_w.w_sym->name[0] == '@' && a->a_w.w_sym->name[1];
}

/* Calls fn(name, count, values) for each attribute argument group. */
template <typename F> void each_group(short ac, const atom *av, F fn)
{
    if (!av)
        return;
    long i = attr_args_offset(ac, av);
    while (i < ac) {
        long j = i + 1;
        while (j < ac && !is_attrarg(av + j))
            j++;
        fn(gensym(av[i].a_w.w_sym->name + 1), j - i - 1, av + i + 1);
        i = j;
    }
}

void no_such_attribute(void *o, symbol *name)
{
    object_error(o, "no attribute \"%s\"", name->name);
}

/* Calls fn(key) for each key of the dictionary. */
template <typename F> void each_key(_dictionary *d, F fn)
{
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++)
        fn(keys[i]);
    dictionary_freekeys(d, n, keys);
}

} // namespace

VEK_BEGIN_C

long attr_args_offset(short ac, const atom *av)
{
    if (!av || ac <= 0)
        return ac > 0 ? ac : 0;
    for (long i = 0; i < ac; i++)
        if (is_attrarg(av + i))
            return i;
    return ac;
}

void attr_args_process(void *o, short ac, const atom *av)
{
    if (!object_valid_fast(o))
        return;
    each_group(ac, av, [o](symbol *name, long n, const atom *values) {
        if (!attr_find(o, name))
            no_such_attribute(o, name);
        else
            object_attr_setvalueof(o, name, n, values);
    });
}

void attr_args_dictionary(_dictionary *d, short ac, const atom *av)
{
    if (!d)
        return;
    each_group(ac, av, [d](symbol *name, long n, const atom *values) {
        if (n == 1)
            dictionary_appendatom(d, name, values);
        else if (n > 1)
            dictionary_appendatoms(d, name, n, values);
    });
}

void attr_dictionary_process(void *o, _dictionary *d)
{
    if (!object_valid_fast(o) || !d)
        return;
    each_key(d, [o, d](symbol *key) {
        long ac = 0;
        atom *av = nullptr;
        if (attr_find(o, key) && dictionary_getatoms(d, key, &ac, &av) == VEK_ERR_NONE)
            object_attr_setvalueof(o, key, ac, av);
    });
    object_attr_cleanall(o);
}

void attr_dictionary_check(void *o, _dictionary *d)
{
    if (!object_valid_fast(o) || !d)
        return;
    each_key(d, [o](symbol *key) {
        if (!attr_find(o, key))
            no_such_attribute(o, key);
    });
}

VEK_END_C
