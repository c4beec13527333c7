/* File handles over disk files, memory and windows onto a larger file. */
#ifndef VEK_KERNEL_SYSFILE_H
#define VEK_KERNEL_SYSFILE_H
#include "kernel/types.h"

enum {
    SYSFILE_SUBFILE = 0x1,
    SYSFILE_RESOURCE_MEMORY = 0x4,
    SYSFILE_RESOURCE_FILE = 0x8,
    SYSFILE_DONTCLOSEFORK = 0x10,
    SYSFILE_EXTERNAL_MEMORY = 0x20,
    SYSFILE_SYSMEM = 0x40,
    SYSFILE_SHRINKONCLOSE = 0x100,
    SYSFILE_OWNMEMORY = 0x200,
    SYSFILE_KEEPMEMORY = 0x400
};
/* sysfile_setpos modes */
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };
/* line-end flags of the text functions */
enum { TEXT_LB_UNCHANGED = 0, TEXT_LB_NATIVE = 1, TEXT_LB_MAC = 2, TEXT_LB_PC = 4, TEXT_LB_UNIX = 8, TEXT_NULL_TERMINATE = 16,
       TEXT_AS_READ = 0x100,            /* sysfile_readtextfile: no encoding detection or conversion */
       TEXT_NULL_TERMINATE_OLD = 0x200  /* the older spelling of TEXT_NULL_TERMINATE */ };

/* Errors besides the common ones: reading or writing stopped at the end. */
enum { SYSFILE_ERR_EOF = -39 };

/* The first seven fields in this order are read by the asynchronous-file
 * layer. A memory file keeps its bytes at *memory + winstart and its size in
 * winsize; a file over a plain pointer points memory at its own memptr. */
struct _filestruct {
    t_uint32 fork;          /* file descriptor + 1 for disk files, 0 otherwise */
    t_uint32 flags;
    long long winstart;     /* window start in the underlying file or memory */
    long long winsize;      /* bytes of a memory file or a window; -1 for a plain disk file */
    long long mempos;       /* position within memory, relative to winstart */
    t_handle memory;        /* null for a disk file */
    object *owner;          /* told "fclose" on close */
    char *memptr;           /* a pointer file's bytes (memory == &memptr) */
    long long memcap;       /* bytes a pointer file may hold */
    long long pos;          /* absolute position of a disk file */
};

VEK_BEGIN_C
VEK_API t_vek_err sysfile_openfd(int fd, _filestruct **out);      /* wraps an open descriptor; closing closes it */
VEK_API t_vek_err sysfile_read(_filestruct *f, long *count, void *buffer);
VEK_API t_vek_err sysfile_write(_filestruct *f, long *count, const void *buffer);
VEK_API t_vek_err sysfile_read_possibly_unbuffered(_filestruct *f, long *count, void *buffer, long flags);
VEK_API t_vek_err sysfile_write_possibly_unbuffered(_filestruct *f, long *count, const void *buffer, long flags);
VEK_API t_vek_err sysfile_getpos(_filestruct *f, long *pos);
VEK_API t_vek_err sysfile_setpos(_filestruct *f, long mode, long offset);
VEK_API t_vek_err sysfile_geteof(_filestruct *f, long *size);
VEK_API t_vek_err sysfile_setpos_64(_filestruct *f, long mode, long long offset);
VEK_API t_vek_err sysfile_getpos_64(_filestruct *f, long long *pos);
VEK_API t_vek_err sysfile_geteof_64(_filestruct *f, long long *size);
VEK_API t_vek_err sysfile_seteof(_filestruct *f, long long size);
VEK_API t_vek_err sysfile_close(_filestruct *f);
VEK_API t_vek_err sysfile_openhandle(t_handle h, long flags, _filestruct **out);
VEK_API t_vek_err sysfile_openptrsize(const char *p, long size, long flags, _filestruct **out);
VEK_API t_vek_err sysfile_readtohandle(_filestruct *f, t_handle *h);
VEK_API t_vek_err sysfile_readtoptr(_filestruct *f, char **p);   /* a new block of the bytes and a zero byte */
VEK_API t_vek_err sysfile_spoolcopy(_filestruct *src, _filestruct *dst, long size); /* size <= 0: the rest */
VEK_API t_vek_err sysfile_subfile(_filestruct *f, long long offset, long long size);
VEK_API void sysfile_setobject(_filestruct *f, object *owner);
VEK_API t_vek_err sysfile_readtextfile_low(_filestruct *f, t_handle h, long maxlen, long flags);
VEK_API t_vek_err sysfile_readtextfile(_filestruct *f, t_handle h, long maxlen, long flags);
VEK_API t_vek_err sysfile_writetextfile(_filestruct *f, t_handle h, long flags);
VEK_API t_vek_err sysfile_lineendings_convert(t_handle h, long flags); /* in place */

VEK_API long readtohandle(const char *name, short path, t_handle *h, long *size);
VEK_API void toolfile_initclass(void);
VEK_API void *toolfile_new(const char *name, short path, long flags);
VEK_API long toolfile_getc(void *toolfile);
VEK_API long textpreferences_default(short path);
VEK_API long vek_lastfileerror(void);                 /* the kernel's last file error */
VEK_API void vek_setlastfileerror(long err);
VEK_END_C
#endif
