/* Registered strings: string objects shared by name in the registry name
 * space "string", on the terms of named dictionaries (dictobj.h). A string
 * made by binding has its own lock. */
#ifndef VEK_KERNEL_DATA_STRINGREG_H
#define VEK_KERNEL_DATA_STRINGREG_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API _string *stringobj_register(_string *s, symbol **name);
VEK_API t_vek_err stringobj_unregister(_string *s);
VEK_API _string *stringobj_findregistered_retain(symbol *name);
VEK_API t_vek_err stringobj_release(_string *s);
VEK_API _string *stringobj_findregistered_clone(symbol *name);
VEK_API symbol *stringobj_namefromptr(_string *s);
/* One atom, the symbol of the named string's text, into the caller's
 * buffer when it has room (else a new one, see atom_alloc): 0 and *found 1,
 * or -1 and *found 0 when no string has the name. */
VEK_API t_vek_err stringobj_toatomlist(symbol *name, long *argc, atom **argv, long *found);
VEK_END_C
#endif
