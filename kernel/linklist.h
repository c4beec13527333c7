/* Doubly linked lists of pointers (nobox class "linklist"), guarded by a
 * recursive mutex or a read-write lock. Freed with object_free, which frees
 * the items as the flags say: 0 items are objects freed with object_free;
 * 1 references; 2 data; 4 memory blocks freed with sysmem_freeptr.
 * Null items are refused; a null list is safe everywhere (nothing happens,
 * the answer is 0, -1 or null). Callbacks may change the list they walk. */
#ifndef VEK_KERNEL_LINKLIST_H
#define VEK_KERNEL_LINKLIST_H
#include "kernel/types.h"

enum { LINKLIST_FLAG_OBJECTS = 0, LINKLIST_FLAG_REFERENCE = 1, LINKLIST_FLAG_DATA = 2, LINKLIST_FLAG_MEMORY = 4 };

VEK_BEGIN_C
typedef long (*linklist_test_fn)(void *item, void *arg);
typedef long (*linklist_compare_fn)(void *a, void *b);
typedef void (*linklist_fun_fn)(void *item, void *arg);

VEK_API void linklist_initclass(void);                 /* idempotent; the _new functions call it */
VEK_API _linklist *linklist_new(void);                 /* empty, mutex-guarded, flags 0 */
VEK_API _linklist *linklist_new_locktype(long type);  /* 0 mutex, 1 read-write lock */
VEK_API void linklist_flags(_linklist *x, long flags);
VEK_API long linklist_getflags(_linklist *x);
VEK_API void linklist_readonly(_linklist *x, long readonly); /* non-zero: no locking */
/* Insertion: the new count, -1 on failure (null list or item). */
VEK_API t_atom_long linklist_append(_linklist *x, void *item);
VEK_API t_atom_long linklist_append_unique(_linklist *x, void *item); /* -1 when already present */
VEK_API t_atom_long linklist_insertindex(_linklist *x, void *item, long index); /* before index; past the end appends, below 0 the front */
VEK_API t_atom_long linklist_insert_sorted(_linklist *x, void *item, linklist_compare_fn less); /* before the first e with less(item, e) */
/* Access. */
VEK_API void *linklist_getindex(_linklist *x, long index);    /* null outside 0..count-1 */
VEK_API t_atom_long linklist_getsize(_linklist *x);
VEK_API void *linklist_last(_linklist *x, void **item);       /* the last item (also in *item), null when empty */
VEK_API t_atom_long linklist_next(_linklist *x, void *item, void **next); /* 0, *next null after the last; -1 when item is absent */
VEK_API t_atom_long linklist_prev(_linklist *x, void *item, void **prev); /* the same towards the front */
VEK_API t_atom_long linklist_objptr2index(_linklist *x, void *item);      /* index of the first occurrence or -1 */
/* Removal: chuck leaves the item alone, delete frees it per the flags. */
VEK_API t_atom_long linklist_chuckindex(_linklist *x, long index);   /* the index or -1 */
VEK_API long linklist_chuckobject(_linklist *x, void *item);         /* 0 or -1 */
VEK_API t_atom_long linklist_deleteindex(_linklist *x, long index);  /* the index or -1 */
VEK_API long linklist_deleteobject(_linklist *x, void *item);        /* 0 or -1 */
VEK_API t_atom_long linklist_substitute(_linklist *x, void *old, void *item); /* first old replaced, not freed; 0 or -1 */
VEK_API void linklist_clear(_linklist *x);                           /* every item, freed per the flags */
VEK_API void linklist_chuck(_linklist *x);                           /* frees the list, not the items */
/* Walks, in order. The list is not locked while a read-write-locked list calls out. */
VEK_API t_atom_long linklist_findfirst(_linklist *x, void **found, linklist_test_fn test, void *arg); /* index or -1; *found the item or null */
VEK_API void linklist_findall(_linklist *x, _linklist **found, linklist_test_fn test, void *arg);     /* a new non-owning list, or null */
VEK_API void linklist_funall(_linklist *x, linklist_fun_fn fn, void *arg);
VEK_API t_atom_long linklist_funall_break(_linklist *x, linklist_test_fn fn, void *arg); /* the first non-zero answer, else 0 */
VEK_API void *linklist_methodall_imp(_linklist *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8); /* object_method on every item; the last answer */
VEK_API void *linklist_methodall(_linklist *x, symbol *s, ...);      /* up to eight pointer-sized arguments */
VEK_API t_atom_long linklist_makearray(_linklist *x, void **array, long count); /* the first count items; how many were written */
VEK_API _atomarray *linklist_makeatomarray(_linklist *x);            /* object atoms of every item */
/* Stable bottom-up merge sort in place, under the list's lock: cmp(a, b)
 * non-zero keeps a (of the earlier run) before b, zero takes b first. */
VEK_API void linklist_sort(_linklist *x, linklist_compare_fn cmp);
VEK_API void linklist_reverse(_linklist *x);
VEK_API void linklist_swap(_linklist *x, long a, long b);            /* exchanges the items at two indices */
VEK_END_C

/* Pads the argument words, as object_method does. */
#ifndef VEK_NULL4
#define VEK_NULL4 (void *)0, (void *)0, (void *)0, (void *)0
#endif
#define linklist_methodall(x, ...) (linklist_methodall)((x), __VA_ARGS__, VEK_NULL4, VEK_NULL4)
#endif
