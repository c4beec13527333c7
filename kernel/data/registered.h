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

} // namespace datareg
#endif
