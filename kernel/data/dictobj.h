/* Named dictionaries: dictionaries registered under a name in the registry
 * name space "dictionary", shared by reference count, and the bookkeeping
 * that binds dict boxes to names and tells them of changes. */
#ifndef VEK_KERNEL_DATA_DICTOBJ_H
#define VEK_KERNEL_DATA_DICTOBJ_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Registers d under *name (a fresh unique name, written back, when *name is
 * null or empty). The result is the registered dictionary: another one,
 * with a reference more, when the name was taken (d is then freed); null
 * when the name holds an object of another class (d is freed) or begins
 * "obj:" (refused with a console error; d stays the caller's). */
VEK_API _dictionary *dictobj_register(_dictionary *d, symbol **name);
VEK_API t_vek_err dictobj_unregister(_dictionary *d);
/* The dictionary of a name with a reference for the caller (dictobj_release), or null. */
VEK_API _dictionary *dictobj_findregistered_retain(symbol *name);
VEK_API t_vek_err dictobj_release(_dictionary *d);
/* A deep copy of the named dictionary, the caller's to free; null when none. */
VEK_API _dictionary *dictobj_findregistered_clone(symbol *name);
VEK_API symbol *dictobj_namefromptr(_dictionary *d);
/* After a change: "modified" from the changed dictionary (d, or the box's
 * own when d is null), from the box's own, and from every box bound to the
 * box's name; with the box's "embed" on, their patchers become dirty. */
VEK_API void dictobj_modify(void *box, _dictionary *d);
VEK_END_C

/* Kernel-internal, for the dict box. A box reads as bound to a name through
 * its "name" attribute and may have an "embed" attribute. */
#ifdef __cplusplus
/* Moves the box from the old name's list to the new one's (either may be null). */
void dictobj_registername(void *box, symbol *newname, symbol *oldname);
/* "modified" to every box bound to the name; nothing for a null or empty name. */
void dictobj_notify_modified(void *box, symbol *name);
/* Binds a box to a name: shares the dictionary registered there or makes
 * and registers a new one, moves the box in the instance table and releases
 * its previous dictionary. *boxname and *boxdict are the box's own fields;
 * a null or empty name gives a unique one. Nothing happens for the box's
 * current name. */
t_vek_err dictobj_bindname(void *box, symbol *requested, symbol **boxname, _dictionary **boxdict);
#endif
#endif
