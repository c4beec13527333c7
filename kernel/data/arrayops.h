/* The layer under the array boxes and the "array." operators: class and
 * instance preparation, the input stage that turns every kind of message
 * into an array value in an inlet, locking while computing, reusable atom
 * buffers, output by name, and the shared atom comparison.
 *
 * An operator keeps one array per inlet and one registered array per
 * outlet (flags 3 both). It computes under its instance mutex with the
 * inlet values read-locked and the outlet values write-locked, releases
 * everything, and only then sends "array <name>" per outlet, rightmost
 * first, so output that comes back into the same object cannot deadlock. */
#ifndef VEK_KERNEL_DATA_ARRAYOPS_H
#define VEK_KERNEL_DATA_ARRAYOPS_H
#include "kernel/types.h"

/* Input kinds handed to an "atomproc" hook. */
enum {
    ARRAYOBJ_INT = 1,
    ARRAYOBJ_FLOAT = 2,
    ARRAYOBJ_LIST = 3,
    ARRAYOBJ_MESSAGE = 4,
    ARRAYOBJ_DICTIONARY = 5,
    ARRAYOBJ_ARRAY = 6,
    ARRAYOBJ_STRING = 7
};
/* Handlers arrayobj_setupclass leaves out when their bit is set. */
enum {
    ARRAYOBJ_MASK_INT = 1,
    ARRAYOBJ_MASK_FLOAT = 2,
    ARRAYOBJ_MASK_LIST = 4,
    ARRAYOBJ_MASK_ANYTHING = 8,
    ARRAYOBJ_MASK_DICTIONARY = 0x10,
    ARRAYOBJ_MASK_ARRAY = 0x20,
    ARRAYOBJ_MASK_STRING = 0x40,
    ARRAYOBJ_MASK_INLETINFO = 0x80
};
enum { ARRAYOBJ_LOCKSLOTS = 16, ARRAYOBJ_MAXPORTS = 8 }; /* the table of up to 8 and 8 */

VEK_BEGIN_C
VEK_API void arrayobj_support_init(void);
/* Adds the input handlers (those not masked), stores the counts and puts
 * arrayobj_freeobject in front of the class's destructor. */
VEK_API void arrayobj_setupclass(vekclass *c, long incount, long outcount, long mask);
/* Inlet values, registered outlet values with their outlets (made now,
 * leftmost last), the instance mutex and the input cache; 0 or -1. */
VEK_API t_vek_err arrayobj_setupobject_direct(void *o, long incount, long outcount);
/* The input stage: selector (may be null) and atoms to the class's
 * "atomproc" (or the default). -1 for an empty input, else 0. */
VEK_API t_vek_err arrayobj_setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind);
/* Clones the atoms into the inlet the message came in by; bangs for inlet 0. */
VEK_API void arrayobj_atomproc_default(void *o, long argc, atom *argv, long kind);
/* The inlet a message is arriving through (0 for the left one). */
VEK_API long arrayobj_inletindex(void *o);
/* Locks the mutex, then inlet values 0..in-1 (read) into table[0..] and
 * outlet values 0..out-1 (write) into table[8..] (table[in..] when there
 * are more than 8 inlets); table may be null, else it holds
 * arrayobj_locktable_size(in, out) slots, null at first. */
VEK_API void arrayobj_lock_direct(void *o, _atomarray **table, long incount, long outcount);
/* Releases what arrayobj_lock_direct took, the counts from the class. */
VEK_API void arrayobj_unlock(void *o, _atomarray **table);
/* The same with the counts the values were locked with. */
VEK_API void arrayobj_unlock_direct(void *o, _atomarray **table, long incount, long outcount);
/* Slots a lock table needs: 16 up to 8 inlets and 8 outlets, more beyond. */
VEK_API long arrayobj_locktable_size(long incount, long outcount);
/* Whole arrays: 0 when they hold equal elements, in order or (unordered)
 * as a one-to-one matching. */
VEK_API long arrayobj_compare_arrays(long ac1, const atom *av1, long ac2, const atom *av2, long unordered);
VEK_API _atomarray *arrayobj_inletvalue(void *o, long index);
VEK_API _atomarray *arrayobj_outletvalue(void *o, long index);
/* "array <name>" of the outlet value out of outlet index. */
VEK_API void arrayobj_outlet_send(void *o, long index);
/* A cache of atoms under key ("atomcache" when null or empty). */
VEK_API t_vek_err arrayobj_createatomcache(void *o, symbol *key);
/* A buffer of at least count atoms: the cache's own (locked until
 * released) or, when the cache is busy, a temporary one; null without a
 * cache. Give it back with arrayobj_releaseatomcache_ext. */
VEK_API atom *arrayobj_acquireatomcache_ext(void *o, long count, symbol *key);
VEK_API void arrayobj_releaseatomcache_ext(void *o, atom *buffer, symbol *key);
/* An element as an atom that can be sent: a string the symbol of its text
 * when prefersym (and short enough), another object its registered
 * single-symbol name (named now when it has none) with a reference in
 * *retained for the caller to release after sending. */
VEK_API void arrayobj_prep_atom_for_output(const atom *src, atom *dst, void **retained, long prefersym);
/* 0 when equal. Floats within a relative 1e-6; 1 and 1.0 differ; the
 * symbols emptyarray, emptystring, emptydict equal empty objects. */
VEK_API long arrayobj_compare_atoms(const atom *a, const atom *b);
/* As arrayobj_compare_atoms, registered single-symbol names resolved first. */
VEK_API long arrayobj_compare_atoms_complex(const atom *a, const atom *b);
VEK_API long arrayobj_compare_objects(void *a, void *b);
VEK_API void arrayobj_freeobject(void *o);
/* The shared empty atom array and empty string (made once, never freed). */
VEK_API _atomarray *arrayobj_emptyarray(void);
VEK_API _string *arrayobj_emptystring(void);
/* Registers the "array." operator classes (after the array box). */
VEK_API void array_internals_init(void);
VEK_END_C
#endif
