/* Small containers: the two-key quickmap, the lock-free single-producer
 * single-consumer queue and bounded symbol lists (newest first). */
#ifndef VEK_KERNEL_CONTAINERS_H
#define VEK_KERNEL_CONTAINERS_H
#include "kernel/types.h"

typedef struct _quickmap _quickmap;
typedef struct _lockfreequeue _lockfreequeue;
typedef struct _fifo _fifo;

VEK_BEGIN_C
/* Pairs (key1, key2) found from either side; key2s are ordered as unsigned
 * integers. A later pair with a key already present wins on that side.
 * Lookups answer 0 and fill the out values, or -1 and null them. */
VEK_API _quickmap *quickmap_new(void);
VEK_API void quickmap_free(_quickmap *x);
VEK_API void quickmap_add(_quickmap *x, void *key1, void *key2);
VEK_API void quickmap_readonly(_quickmap *x, long readonly);  /* non-zero: no locking */
VEK_API t_vek_err quickmap_lookup_key1(_quickmap *x, void *key1, void **key2);
VEK_API t_vek_err quickmap_lookup_key2(_quickmap *x, void *key2, void **key1);
/* The pair of key2, else of the smallest key2 above it; -1 above the largest. */
VEK_API t_vek_err quickmap_lookup_key2_approximate(_quickmap *x, void *key2, void **key1, void **foundkey2);

/* Fixed-size ring for one producer thread and one consumer thread. Capacity
 * below 2 gives 32, item size 0 or less 8, both rounded up to powers of two. */
VEK_API _lockfreequeue *lockfreequeue_new(long capacity, long itemsize);
VEK_API long lockfreequeue_push(_lockfreequeue *q, const void *item); /* 0 stored, non-zero full */
VEK_API long lockfreequeue_pop(_lockfreequeue *q, void *item);        /* 0 with the oldest, non-zero empty */
VEK_API long lockfreequeue_count(_lockfreequeue *q);
VEK_API void lockfreequeue_free(_lockfreequeue *q);

/* Bounded symbol lists, newest first; above the capacity the oldest drops.
 * Not locked: one thread at a time. */
VEK_API _fifo *fifo_new(long capacity);
VEK_API void fifo_free(_fifo *x);
VEK_API void fifo_add_unique(_fifo *x, symbol *s);   /* at the front stays, elsewhere moves to the front */
VEK_API void fifo_insert(_fifo *x, symbol *s);       /* at the front, duplicates allowed */
VEK_API long fifo_contains(_fifo *x, symbol *s);
VEK_API long fifo_getitemcount(_fifo *x);
VEK_API symbol *fifo_getitem(_fifo *x, long index);   /* 0 is the newest */
VEK_API void fifo_clear(_fifo *x);
/* Refills from the symbol atoms so that the first ends up newest; options 2:
 * through fifo_add_unique, otherwise plain inserts. */
VEK_API void fifo_symbols_fromatoms(_fifo *x, long ac, const atom *av, long options);
/* The entries as symbol atoms, newest first, in a new block (null when empty). */
VEK_API t_vek_err fifo_symbols_toatoms_newestfirst(_fifo *x, long *ac, atom **av);
VEK_END_C
#endif
