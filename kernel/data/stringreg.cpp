/* The string registry (name space "string"). Its lookups answer only for
 * string objects, so a name held by another class never reads as text. */
#include "kernel/data/stringreg.h"
#include "kernel/data/registered.h"

namespace {
} // namespace

VEK_BEGIN_C

_string *stringobj_register(_string *s, symbol **name)
{
    return (_string *)datareg::register_named(VEK_SYM("string"), s, name);
}

t_vek_err stringobj_unregister(_string *s)
{
    return object_unregister(s);
}

_string *stringobj_findregistered_retain(symbol *name)
{
    // Name space and class share one symbol here, unlike arrays, which are "atomarray" objects in
    // the space "array". A non-null result must go back through stringobj_release.
    return (_string *)datareg::find_retain(VEK_SYM("string"), VEK_SYM("string"), name);
}

t_vek_err stringobj_release(_string *s)
{
    return object_release(s);
}

_string *stringobj_findregistered_clone(symbol *name)
{
    return (_string *)datareg::find_clone(VEK_SYM("string"), VEK_SYM("string"), name);
}

symbol *stringobj_namefromptr(_string *s)
{
    return datareg::name_of(VEK_SYM("string"), s);
}

t_vek_err stringobj_toatomlist(symbol *name, long *argc, atom **argv, long *found)
{
    // Cleared first, so each failing return below leaves it 0.
    if (found)
        *found = 0;
    _string *s = stringobj_findregistered_retain(name);
    if (!s)
        return VEK_ERR_GENERIC;
    char alloc = 0;
    // A null argc or argv skips the allocation but still reaches the release at the end.
    t_vek_err err = argc && argv ? atom_alloc(argc, argv, &alloc) : (t_vek_err)VEK_ERR_INVALID_PTR;
    if (err == VEK_ERR_NONE) {
        const char *text = string_getptr(s);
        // The whole text becomes one symbol, spaces included: "a b" gives one atom, not two.
        // Symbols outlive the string, so the atom stays usable after the release.
        atom_setsym(*argv, gensym(text ? text : ""));
        *argc = 1;
        if (found)
            *found = 1;
    }
    stringobj_release(s);
    return err;
}

VEK_END_C
