/* Atom arrays: nobox class "atomarray". Flag 1: owns its object elements;
 * flag 2: guarded by a read-write lock. */
#ifndef VEK_KERNEL_ATOMARRAY_H
#define VEK_KERNEL_ATOMARRAY_H
#include "kernel/types.h"

enum { ATOMARRAY_FLAG_FREECHILDREN = 1, ATOMARRAY_FLAG_USELOCK = 2 };

struct _atomarray {
    object ob;
    long ac;
    atom *av;            /* sysmem block, null when empty */
    long flags;
    systhread_rwlock lock;
    long capacity;
};

/* Messages (private arguments): "getatoms" / "copyatoms" (long *ac, atom **av),
 * "setatoms" / "appendatoms" (long ac, const atom *av), "clear",
 * "object_clone", "serializeblob" (t_handle *out: the text "[ atoms ]" and its
 * terminator), "deserializeblob" (long length, const char *bytes),
 * "getvaluetext" (long *size, char **text, long flags). object_new makes one
 * from (long ac, const atom *av). */
VEK_BEGIN_C
VEK_API void atomarray_initclass(void);
VEK_API _atomarray *atomarray_new(long ac, const atom *av);
VEK_API void atomarray_flags(_atomarray *x, long flags);
VEK_API long atomarray_getflags(_atomarray *x);
VEK_API t_vek_err atomarray_getatoms(_atomarray *x, long *ac, atom **av);   /* borrowed */
VEK_API t_vek_err atomarray_copyatoms(_atomarray *x, long *ac, atom **av);  /* new block */
VEK_API t_vek_err atomarray_cloneatoms(_atomarray *x, long *ac, atom **av); /* objects cloned */
VEK_API long atomarray_getsize(_atomarray *x);
VEK_API t_vek_err atomarray_getindex(_atomarray *x, long index, atom *av);
VEK_API t_vek_err atomarray_setatoms(_atomarray *x, long ac, const atom *av);
VEK_API t_vek_err atomarray_setatoms_nolock(_atomarray *x, long ac, const atom *av);
VEK_API t_vek_err atomarray_setatoms_clone(_atomarray *x, long ac, const atom *av);
VEK_API void atomarray_appendatom(_atomarray *x, const atom *a);
VEK_API void atomarray_appendatoms(_atomarray *x, long ac, const atom *av);
VEK_API void atomarray_appendatoms_nolock(_atomarray *x, long ac, const atom *av);
VEK_API void atomarray_prependatoms(_atomarray *x, long ac, const atom *av);
VEK_API void atomarray_prependatoms_nolock(_atomarray *x, long ac, const atom *av);
VEK_API t_vek_err atomarray_insertatom_atindex_nolock(_atomarray *x, long index, const atom *a);
VEK_API t_vek_err atomarray_setindex_nolock(_atomarray *x, long index, const atom *a);
VEK_API void atomarray_chuckindex(_atomarray *x, long index);
VEK_API void atomarray_deleteindex_nolock(_atomarray *x, long index, long freeobj);
VEK_API void atomarray_dispose(_atomarray *x);
VEK_API void atomarray_dispose_nolock(_atomarray *x);
VEK_API void atomarray_clear(_atomarray *x);
VEK_API void atomarray_shrink(_atomarray *x);
VEK_API t_vek_err atomarray_realloc_nolock(_atomarray *x, long capacity);
VEK_API _atomarray *atomarray_clone(_atomarray *x);
VEK_API t_vek_err atomarray_clone_to_existing(_atomarray *src, _atomarray *dst);
VEK_API _atomarray *atomarray_duplicate(_atomarray *x);
VEK_API void atomarray_rdlock(_atomarray *x);
VEK_API void atomarray_rdunlock(_atomarray *x);
VEK_API void atomarray_wrlock(_atomarray *x);
VEK_API void atomarray_wrunlock(_atomarray *x);
VEK_END_C
#endif
