/* Private record of an open or written collective, shared by the format,
 * volume and merge sources of this folder. The entry list owns its
 * entries; a collective lives while its reference count is above zero (or,
 * made from named data, until its pending-free clock finds it unused). */
#ifndef VEK_FILES_COLLECTIVE_INTERNAL_H
#define VEK_FILES_COLLECTIVE_INTERNAL_H
#include "kernel/files/collective.h"
#include "kernel/vek.h"

#include <string>
#include <vector>

struct _xpcoll {
    object ob;
    symbol *name;
    std::vector<t_xpcentry *> *entries;
    short vol;                  /* 0 while being written */
    short path;                 /* folder of the file, or XPCOLL_MEMORY_PATH */
    _filestruct *file;
    short loadpath;
    void *loaddata;
    long resfile;
    short loading;
    long long refcount;
    object *client;
    method callback;
    long flags;                 /* bit 0: excluded from searches by name */
    long long conflicts, unresolved;
    char dirty;
    _clock *freeclock;
    short temppath;
    object *cache;              /* extracted files, or null */
    /* writing */
    std::string *tmpnative;     /* temporary file renamed over finalnative at the end */
    std::string *finalnative;
    long long writeend;         /* end of the entries written so far */
    char writefailed;
    char ownfile;               /* the file is closed with the collective */
};

/* The collective object: made, listed and given a volume id (0: not listed). */
t_xpcoll *xpcoll_make(symbol *name, short path, _filestruct *file, bool mount);
bool xpcoll_debug();
t_xpcentry *xpcentry_new(t_xpcoll *x);
void xpcentry_setname(t_xpcentry *e, const char *name);
std::vector<t_xpcoll *> &xpcoll_list();
/* The entry's bytes (transform undone) read whole; false when it cannot be opened. */
bool xpcoll_readentry(t_xpcoll *x, t_xpcentry *e, std::string &out);
/* DECISIONS-style name check for names that come from a collective:
 * refuses (posting an error naming it) a name that could leave its folder. */
bool xpcoll_safe_itemname(const char *name, const char *what);
/* Tests: the volume id the next collective opened receives. */
void xpcoll_setnextvolume_for_test(long next);
long xpcoll_nextvolume_for_test();
/* Fills the collective members of the file layer's hooks left null. */
void xpcoll_fillhooks(vek_files_hooks *h);
const std::string &xpcoll_transformname(t_fourcc type);
bool xpcoll_applytransform(const char *name, bool encode, const char *data, long size, std::string &out);
#endif
