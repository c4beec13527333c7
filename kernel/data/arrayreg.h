/* Registered arrays: atom arrays shared by name in the registry name space
 * "array", on the terms of named dictionaries (dictobj.h). An array made by
 * binding owns its object elements and has its own lock (flags 3). */
#ifndef VEK_KERNEL_DATA_ARRAYREG_H
#define VEK_KERNEL_DATA_ARRAYREG_H
#include "kernel/types.h"

VEK_BEGIN_C
/* As dictobj_register: the registered array, null when refused. */
VEK_API _atomarray *arrayobj_register(_atomarray *a, symbol **name);
VEK_API t_vek_err arrayobj_unregister(_atomarray *a);
VEK_API _atomarray *arrayobj_findregistered_retain(symbol *name);
VEK_API t_vek_err arrayobj_release(_atomarray *a);
VEK_API _atomarray *arrayobj_findregistered_clone(symbol *name);
VEK_API symbol *arrayobj_namefromptr(_atomarray *a);

/* The named array's atoms in reduced form, a new block the caller frees:
 * 0 and *found 1, or -1 and *found 0 when no array has the name. */
VEK_API t_vek_err arrayobj_toatomlist(symbol *name, long *argc, atom **argv, long *found);
/* Copies in which a string becomes its text's symbol, a dictionary or an
 * atom array a single-symbol reference and any other object
 * "<other-object>"; a new block the caller frees. */
VEK_API t_vek_err arrayobj_cloneatoms_reducing(_atomarray *a, long *argc, atom **argv);
/* A new string object with the array's JSON text; null for no array. */
VEK_API _string *arrayobj_atomarray_stringify(_atomarray *a);
VEK_END_C
#endif
