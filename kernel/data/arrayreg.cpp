/* The array registry (name space "array") and the conversions of an array
 * to plain atoms and to JSON text. Lookups answer only for atom arrays. */
#include "kernel/data/arrayreg.h"
#include "kernel/data/dictvalue.h"
#include "kernel/data/json.h"
#include "kernel/data/registered.h"

namespace {
} // namespace

VEK_BEGIN_C

_atomarray *arrayobj_register(_atomarray *a, symbol **name)
{
    return (_atomarray *)datareg::register_named(VEK_SYM("array"), a, name);
}

t_vek_err arrayobj_unregister(_atomarray *a)
{
    return object_unregister(a);
}

_atomarray *arrayobj_findregistered_retain(symbol *name)
{
    return (_atomarray *)datareg::find_retain(VEK_SYM("array"), VEK_SYM("atomarray"), name);
}

t_vek_err arrayobj_release(_atomarray *a)
{
    return object_release(a);
}

_atomarray *arrayobj_findregistered_clone(symbol *name)
{
    return (_atomarray *)datareg::find_clone(VEK_SYM("array"), VEK_SYM("atomarray"), name);
}

symbol *arrayobj_namefromptr(_atomarray *a)
{
    return datareg::name_of(VEK_SYM("array"), a);
}

/* The nested dictionaries and arrays are named where they are, inside the
 * array, rather than as clones: a clone would live on only by the
 * reference that named it, which nobody gives back. The names stay valid
 * while the array holds the elements. */
t_vek_err arrayobj_cloneatoms_reducing(_atomarray *a, long *argc, atom **argv)
{
    if (!a || !argc || !argv)
        return VEK_ERR_INVALID_PTR;
    *argc = 0;
    *argv = nullptr;
    if (atomarray_copyatoms(a, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (long i = 0; i < *argc; i++) {
        atom *e = &(*argv)[i];
        if (e->a_type != ATOM_OBJ)
            continue;
        if (atomisstring(e)) {
            const char *text = string_getptr((_string *)e->a_w.w_obj);
            atom_setsym(e, gensym(text ? text : ""));
            continue;
        }
        atom element = *e;
        dictobj_atom_safety_flags(e, 1);
        dictobj_atom_release(&element);
    }
    return VEK_ERR_NONE;
}

t_vek_err arrayobj_toatomlist(symbol *name, long *argc, atom **argv, long *found)
{
    if (found)
        *found = 0;
    _atomarray *a = arrayobj_findregistered_retain(name);
    if (!a)
        return VEK_ERR_GENERIC;
    t_vek_err err = arrayobj_cloneatoms_reducing(a, argc, argv);
    arrayobj_release(a);
    if (err == VEK_ERR_NONE && found)
        *found = 1;
    return err;
}

_string *arrayobj_atomarray_stringify(_atomarray *a)
{
    if (!a)
        return nullptr;
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return string_new("[ ]");
    atom one;
    atom_setobj(&one, a);
    jsonwriter_writeatom(w, &one);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    _string *s = string_new(h && *h ? *h : "[ ]");
    object_free(w);
    return s;
}

VEK_END_C
