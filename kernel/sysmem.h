/* Memory blocks and handles.
 * A block is preceded by a 16-byte prefix holding its size and the tag
 * VEK_SYSMEM_TAG; sysmem_freeptr refuses anything without the tag. */
#ifndef VEK_KERNEL_SYSMEM_H
#define VEK_KERNEL_SYSMEM_H
#include "kernel/types.h"

#define VEK_SYSMEM_TAG 0x474F4F44u

VEK_BEGIN_C
VEK_API void *sysmem_newptr(long size);               /* null for size 0 or exhaustion (logged) */
VEK_API void *sysmem_newptrclear(long size);          /* zero-filled */
VEK_API void *sysmem_resizeptr(void *ptr, long size);  /* contents kept; may move; null ptr allocates */
VEK_API void *sysmem_resizeptrclear(void *ptr, long size); /* new part zeroed */
VEK_API long sysmem_ptrsize(void *ptr);                /* 0 for null or a bad pointer */
VEK_API void sysmem_freeptr(void *ptr);                /* null accepted; bad pointer logged, not freed */
VEK_API void sysmem_copyptr(const void *src, void *dst, long bytes); /* overlap allowed */
VEK_API void sysmem_setmempagealign(long flag);        /* later blocks page-aligned */

VEK_API t_handle sysmem_newhandle(long size);          /* size 0 allowed; callee may grow it */
VEK_API t_handle sysmem_newhandleclear(long size);
VEK_API t_vek_err sysmem_resizehandle(t_handle h, long size);
VEK_API long sysmem_handlesize(t_handle h);
VEK_API void sysmem_freehandle(t_handle h);
VEK_API long sysmem_lockhandle(t_handle h, long lock); /* returns the previous lock state */
VEK_API t_vek_err sysmem_ptrandhand(const void *p, t_handle h, long size); /* appends bytes */
VEK_API t_vek_err sysmem_nullterminatehandle(t_handle h); /* appends a zero byte unless the last is one */

/* Side records: zeroed blocks of a fixed size without a block's prefix (so
 * sysmem_ptrsize and sysmem_resizeptr do not apply), from the general heap
 * so they reuse what a freed parsed document gave back. Freed only with
 * sysmem_freerecord; null for a size of 0 or less. */
VEK_API void *sysmem_newrecord(long size);
VEK_API void sysmem_freerecord(void *p);
VEK_END_C
#endif
