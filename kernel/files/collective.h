/* Collectives: one file carrying many documents, written in one pass and
 * mounted as a volume whose positive path id reaches its entries.
 *
 * File layout (big-endian): the 16-byte header chunk 'vk@c' whose body is
 * the 64-bit offset of the directory; the entries' bytes back to back; the
 * directory chunk 'dlst' of one 'dire' chunk per entry, running to the end
 * of the file. Entry offsets and sizes are 32-bit, so the writer refuses to
 * grow a collective past 4 GiB. Volume ids start at 10, grow by one for
 * every collective opened and are never reused; a collective being written
 * has volume 0 and is never found. */
#ifndef VEK_FILES_COLLECTIVE_H
#define VEK_FILES_COLLECTIVE_H
#include "kernel/types.h"

typedef struct _xpcoll t_xpcoll;
typedef struct _xpcentry t_xpcentry;

enum {
    XPCENTRY_FLAG_LOAD = 0x01,
    XPCENTRY_FLAG_RESOURCE = 0x02,
    XPCENTRY_FLAG_FROMRESFORK = 0x04,
    XPCENTRY_FLAG_EXTRACT = 0x08,
    XPCENTRY_FLAG_MAIN = 0x10,
    XPCENTRY_FLAG_LOWPRIORITY = 0x20,
    XPCENTRY_FLAG_NOMERGE = 0x40
};
/* Merge actions. */
enum { XPC_MERGE_UNDECIDED = 0, XPC_MERGE_NOTHING = 1, XPC_MERGE_USECOLL = 2, XPC_MERGE_USEDISK = 3 };
/* Merge flags. */
enum { XPC_MERGEFLAG_MAIN = 0x1, XPC_MERGEFLAG_UNDERBASE = 0x2 };

#define XPCOLL_MEMORY_PATH 0x7FFF   /* path id of a collective read from memory */
#define XPCOLL_MAX_VOLUME 32767
#define XPCOLL_NAME_MAX 511         /* longest entry name or string field */

/* One entry: the directory fields and the merge state. */
struct _xpcentry {
    t_xpcoll *owner;
    symbol *key;             /* the file name in lower case */
    t_uint32 offset;
    t_fourcc type;
    t_uint32 size;
    t_fourcc rsrctype;
    symbol *rsrcname;
    long flags;
    short rsrcid;
    long version;
    symbol *author;
    t_fourcc creator;
    long creatorvers;
    long compression;
    long checksum;
    symbol *transform;       /* the empty symbol: stored unchanged */
    symbol *filename;        /* case kept */
    t_uint32 moddate;        /* seconds since 1904 */
    short diskpath;
    t_atom_ulong diskdate, disksize;
    t_atom_ulong prepdate, prepsize; /* the disk facts seen by the previous merge preparation */
    long mergeaction;
};

/* An entry transform: fills *out with the bytes to store or to read back. */
typedef long (*xpcoll_transform_fn)(const char *data, long size, t_handle *out);

VEK_BEGIN_C
/* ---- the process-wide state ---- */
VEK_API void xpcoll_init(void);
VEK_API void xpcoll_close(void);
VEK_API void xpcoll_setdebug(long on);
VEK_API void xpcoll_registertransform(t_fourcc type, const char *name, xpcoll_transform_fn encode,
                                      xpcoll_transform_fn decode);

/* ---- writing ---- */
VEK_API long xpcoll_beginwrite(const char *name, short path, t_xpcoll **out);
VEK_API long xpcoll_beginwritetofilehandle(const char *name, short path, _filestruct *file, t_xpcoll **out);
VEK_API t_xpcentry *xpcoll_addhandle(t_xpcoll *x, t_handle h, const char *name, t_fourcc type, t_fourcc rsrctype,
                                     short rsrcid, long flags, t_uint32 moddate);
VEK_API t_xpcentry *xpcoll_addfilehandle(t_xpcoll *x, const char *name, _filestruct *file, t_fourcc type,
                                         t_uint32 moddate, long flags);
/* Writes the directory and closes the file; 0, or -1 when the collective
 * could not be completed (a named file then keeps its old contents). */
VEK_API long xpcoll_endwrite(t_xpcoll *x);
VEK_API void xpcoll_free(t_xpcoll *x);            /* a collective being written, after xpcoll_endwrite */
/* Marks a collective being written as failed: xpcoll_endwrite then leaves
 * a named file as it was and answers -1. */
VEK_API void xpcoll_abandonwrite(t_xpcoll *x);

/* ---- reading the directory ---- */
VEK_API long xpcoll_loaddirectory(t_xpcoll *x);

/* ---- opening and lookups ---- */
VEK_API t_xpcoll *xpcoll_open(const char *name, short path, t_fourcc type, long load, short loadpath, void *loaddata);
VEK_API t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, _filestruct *file, long load, short loadpath,
                                     void *loaddata);
VEK_API void xpcoll_load(t_xpcoll *x, short loadpath, void *loaddata);
VEK_API t_xpcoll *xpcoll_fromnameddata(t_handle data, long create, const char *name);
VEK_API short xpcoll_filesearch(const char *name, short vol, short *outpath, t_fourcc *outtype,
                                const t_fourcc *typelist, short count, char *lowpriority);
VEK_API short xpcoll_gettype(const char *name, short vol, const t_fourcc *typelist, short count, t_fourcc *outtype);
VEK_API short xpcoll_openfile(const char *name, short vol, _filestruct **out, short perm);
VEK_API short xpcoll_openentry(t_xpcoll *x, t_xpcentry *e, _filestruct **out);
VEK_API t_xpcentry *xpcoll_getnamedentry(t_xpcoll *x, symbol *name);
VEK_API t_xpcoll *xpcoll_fromvolid(short vol);
VEK_API short xpcoll_voltoname(short vol, char *name);
VEK_API short xpcoll_getvol(t_xpcoll *x);
VEK_API short xpcoll_getpath(t_xpcoll *x);
VEK_API short xpcoll_gettemppath_forinstance(t_xpcoll *x);
VEK_API long xpcoll_sourcetype(const char *name, short vol);
VEK_API void xpcoll_setclientcallback(t_xpcoll *x, object *client, method callback);
VEK_API long xpcoll_extload(const char *name, symbol *classname, short vol);
VEK_API void xpcoll_reference(t_xpcoll *x);
VEK_API void xpcoll_dereference(t_xpcoll *x);
VEK_API long xpcoll_entrycount(t_xpcoll *x);
VEK_API t_xpcentry *xpcoll_entryat(t_xpcoll *x, long index);

/* ---- merging ---- */
VEK_API long xpcoll_initmerge(t_xpcoll *x, long flags);
VEK_API long xpcoll_merge(t_xpcoll *x, object *patcher, short parent, const char *folder, long flags);
VEK_API long xpcoll_unfreezedevice(t_xpcoll *x, object *patcher, object *device);
/* The question unfreezing asks about a development path; answers 1 to keep
 * it. Without one set, the device's default project path is used. */
VEK_API void xpcoll_setquestion(long (*fn)(const char *text, const char *question));
VEK_API long xpcentry_mergeaction(t_xpcentry *e);
VEK_API void xpcentry_setmergeaction(t_xpcentry *e, long action);
VEK_API long xpcentry_isconflict(t_xpcentry *e);
VEK_API long xpcentry_islowpriority(t_xpcentry *e);
VEK_API long xpcoll_countconflicts(t_xpcoll *x, long unresolved);
VEK_API long xpcoll_countmergeaction(t_xpcoll *x, long action);
VEK_END_C
#endif
