/* The extension store of an object: a table of named values and a flags
 * word (0x10 needs scheduler purge, 0x20 owns queue elements). */
#ifndef VEK_KERNEL_OBEX_H
#define VEK_KERNEL_OBEX_H
#include "kernel/types.h"

enum { OBEX_FLAG_SCHEDPURGE = 0x10, OBEX_FLAG_OWNSQELEMS = 0x20, OBEX_FLAG_AUTOSTIMULATE = 0x40 };
enum { OBEX_STORE_OWNED = 0, OBEX_STORE_REFERENCE = 1, OBEX_STORE_VALUE = 2, OBEX_STORE_MEMORY = 4 };

VEK_BEGIN_C
VEK_API t_vek_err object_obex_store(void *o, symbol *key, void *value);
VEK_API t_vek_err object_obex_storeflags(void *o, symbol *key, void *value, long flags);
VEK_API t_vek_err object_obex_storelong(void *o, symbol *key, t_atom_long value);
VEK_API t_vek_err object_obex_storesym(void *o, symbol *key, symbol *value);
VEK_API t_vek_err object_obex_lookup(void *o, symbol *key, void **value);
VEK_API t_vek_err object_obex_lookuplong(void *o, symbol *key, t_atom_long *value);
VEK_API t_vek_err object_obex_lookupsym(void *o, symbol *key, symbol **value);
VEK_API t_vek_err object_obex_chuck(void *o, symbol *key);
VEK_API _hashtab *object_obex_get(void *o);
VEK_API struct obexrecord *object_obex_enforce(void *o);
VEK_API long object_obex_getflags(void *o);
VEK_API t_vek_err object_obex_needsschedpurge_set(void *o, long flag);
VEK_API t_vek_err object_obex_ownsqelems_set(void *o, long flag);
VEK_API t_vek_err object_obex_autostimulate_set(void *o, long flag);
VEK_API void object_obex_dumpout(void *o, symbol *sel, long argc, const atom *argv);
/* Changes whenever what some object answers for "#B" may have changed
 * (a store or chuck of "#B", a box link made or undone, an object holding
 * one freed, a store's table handed out); never 0. Equal stamps on either
 * side of a lookup: the answer held throughout. */
VEK_API unsigned long object_obex_box_stamp(void);
/* An object made for a box keeps a link to it in place of a record until it
 * stores something: it answers "#B" with the box and "#P" with the box's
 * patcher, which object_boxpatcher tells. The box unlinks its object
 * when it goes or gives the object up, which then answers neither (nor a
 * "#B" or "#P" reference to the box or its patcher held in its record). */
VEK_API void object_obex_unlinkbox(void *o, void *box);
VEK_END_C
#endif
