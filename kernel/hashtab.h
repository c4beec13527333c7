/* Hash tables (nobox class "hashtab") keyed by symbols or any non-null
 * pointer-sized value: the key's pointer value is hashed. An odd number of
 * slots (59 by default); slot = key modulo the count; each slot a chain made
 * on first use, in insertion order. Ownership flags per table and per entry:
 * 0 object values freed with object_free; 1 and 2 never freed (2 a plain
 * integer); 4 memory blocks freed with sysmem_freeptr; 0x100 silent.
 * A value is freed when replaced, deleted, cleared or freed with the table,
 * unless the table or its entry says otherwise. Attached clients hear
 * "hashtab_entry_new" (a new key), "hashtab_entry_free" (hashtab_chuckkey,
 * value still present) and "hashtab_free" (hashtab_chuck), key as data. */
#ifndef VEK_KERNEL_HASHTAB_H
#define VEK_KERNEL_HASHTAB_H
#include "kernel/types.h"

enum {
    HASHTAB_FLAG_OBJECTS = 0,
    HASHTAB_FLAG_REFERENCE = 1,
    HASHTAB_FLAG_DATA = 2,
    HASHTAB_FLAG_MEMORY = 4,
    HASHTAB_FLAG_SILENT = 0x100
};
#define HASHTAB_DEFAULT_SLOTS 59

struct _hashtab_entry { symbol *key; void *value; long flags; };

VEK_BEGIN_C
typedef void (*hashtab_fun_fn)(_hashtab_entry *entry, void *arg);
typedef long (*hashtab_compare_fn)(_hashtab_entry *a, _hashtab_entry *b);

VEK_API void hashtab_initclass(void);                  /* idempotent; hashtab_new calls it */
VEK_API _hashtab *hashtab_new(long slotcount);         /* 0 gives 59, an even count one more */
VEK_API void hashtab_flags(_hashtab *x, long flags);
VEK_API long hashtab_getflags(_hashtab *x);
VEK_API void hashtab_readonly(_hashtab *x, long readonly); /* non-zero: no locking; ownership unchanged */
/* Storing: 0, -2 for a null table or key, -4 out of memory. A replaced
 * value is freed per its entry's and the table's flags (never when it is
 * the value stored again); the entry then takes the new flags. */
VEK_API t_vek_err hashtab_store(_hashtab *x, symbol *key, void *value);            /* entry flags 0 */
VEK_API t_vek_err hashtab_storeflags(_hashtab *x, symbol *key, void *value, long flags);
VEK_API t_vek_err hashtab_storelong(_hashtab *x, symbol *key, t_atom_long value);  /* entry flags 2 */
VEK_API t_vek_err hashtab_storesym(_hashtab *x, symbol *key, symbol *value);       /* entry flags 1 */
VEK_API t_vek_err hashtab_store_safe(_hashtab *x, symbol *key, void *value);       /* never frees the replaced value */
/* Lookup: the out value is cleared first; 0 when found, -1 when absent, -2 for null arguments. */
VEK_API t_vek_err hashtab_lookup(_hashtab *x, symbol *key, void **value);
VEK_API t_vek_err hashtab_lookupflags(_hashtab *x, symbol *key, void **value, long *flags);
VEK_API t_vek_err hashtab_lookuplong(_hashtab *x, symbol *key, t_atom_long *value);
VEK_API t_vek_err hashtab_lookupsym(_hashtab *x, symbol *key, symbol **value);
VEK_API t_vek_err hashtab_delete(_hashtab *x, symbol *key);    /* frees per the flags; 0 or -1 */
VEK_API t_vek_err hashtab_chuckkey(_hashtab *x, symbol *key);  /* removes without freeing; 0 or -1 */
VEK_API t_vek_err hashtab_clear(_hashtab *x);                  /* every value freed per the flags */
VEK_API t_vek_err hashtab_chuck(_hashtab *x);                  /* frees the table, not the values */
/* Keys slot by slot in chain order. *count 0 or *keys null: a new block the
 * caller frees with sysmem_freeptr (null and count 0 for an empty table);
 * otherwise at most *count keys into *keys, *count set to how many. */
VEK_API t_vek_err hashtab_getkeys(_hashtab *x, long *count, symbol ***keys);
VEK_API t_atom_long hashtab_getsize(_hashtab *x);
/* fn(entry, arg) for every entry in slot order, the table locked (the lock
 * is recursive); fn may store and remove entries. */
VEK_API t_vek_err hashtab_funall(_hashtab *x, hashtab_fun_fn fn, void *arg);
/* The same in the order of a stable sort by cmp (non-zero: a before b). */
VEK_API t_vek_err hashtab_funall_sorted(_hashtab *x, hashtab_fun_fn fn, void *arg, hashtab_compare_fn cmp);
/* object_method on every object value (entries not flagged 2 or 4), up to eight pointer-sized arguments. */
VEK_API t_vek_err hashtab_methodall(_hashtab *x, symbol *s, ...);
VEK_API long hashtab_getslotcount(_hashtab *x);
/* Marks a table to take four times as many slots as it holds entries once it
 * holds twice as many as it has slots (never during a walk), so filling it
 * stays linear; its slot count and walking order then change as it fills. */
VEK_API void hashtab_grows(_hashtab *x);
VEK_END_C

/* Pads the argument words, as object_method does. */
#ifndef VEK_NULL4
#define VEK_NULL4 (void *)0, (void *)0, (void *)0, (void *)0
#endif
#define hashtab_methodall(x, ...) (hashtab_methodall)((x), __VA_ARGS__, VEK_NULL4, VEK_NULL4)
#endif
