/* Dependency lists: the files a patcher needs (its abstractions, the
 * externals its boxes are made of, the files and folders its objects
 * report, the packages they name, and what those need in turn), and the
 * collective built from them.
 *
 * A "dependencylist" holds "dependency" entries, each a file's name (with
 * its suffix once found), type, folder, flags, date, size and the files
 * that refer to it. Objects report their files as messages to "#CX", which
 * names the list only while a report is evaluated. */
#ifndef VEK_ENVIRONMENT_PACKAGES_DEPENDENCYLIST_H
#define VEK_ENVIRONMENT_PACKAGES_DEPENDENCYLIST_H
#include "kernel/vek.h"

typedef struct _dependencylist t_dependencylist;
typedef struct _dependency t_dependency;
typedef struct _xpcoll t_xpcoll;

enum {
    DEPENDENCY_FLAG_EXPLICIT = 1,
    DEPENDENCY_FLAG_FROMONLYFOLDER = 2,
    DEPENDENCY_FLAG_FILEUSAGE1 = 4,
    DEPENDENCY_FLAG_PACKAGE = 16,
    DEPENDENCY_FLAG_FOLDER = 32,
    DEPENDENCY_FLAG_FILEUSAGE4 = 64,
    DEPENDENCY_FLAG_FOLDERARG = 4096,
    DEPENDENCY_FLAG_COVERED = 32768
};

VEK_BEGIN_C
/* Start-up step before the patcher class is made: its "dependency" message. */
VEK_API void dependencylist_register(void);
VEK_API void dependencylist_initclass(void);
VEK_API void dependency_initclass(void);

/* The list of a patcher, built at once; freed with object_free. */
VEK_API t_dependencylist *dependencylist_new(void *patcher);
VEK_API void dependencylist_refresh(t_dependencylist *x);
VEK_API long dependencylist_getsize(t_dependencylist *x);
VEK_API long dependencylist_getfilteredsize(t_dependencylist *x, long filter);
VEK_API t_dependency *dependencylist_getindex(t_dependencylist *x, long index);
VEK_API t_dependency *dependencylist_getnamed(t_dependencylist *x, symbol *name, const t_fourcc *types, long count);
VEK_API t_dependency *dependencylist_adddependency(t_dependencylist *x, symbol *name, short path, const t_fourcc *types,
                                                   long count, long flags, symbol *source, symbol *classname,
                                                   long no_investigate);
VEK_API t_dependency *dependencylist_addpackagedependency(t_dependencylist *x, symbol *name, symbol *source);
VEK_API void dependencylist_consolidate(t_dependencylist *x);
VEK_API long dependencylist_isexcludedfromcollective(t_dependency *d, long filter);
/* Writes the top patcher and every file it depends on into a collective
 * being written; 0, or -1 (with an error naming the file) when a file
 * cannot be found or read, and the collective must then be abandoned. */
VEK_API long dependencylist_buildcollective(t_dependencylist *x, t_xpcoll *coll, long flags);
/* Posts the list as "dependency dumpall" shows it. */
VEK_API void dependencylist_dumpall(t_dependencylist *x);
/* Builds the collective `name` in `path` from a new list of the patcher;
 * the file is replaced only when the whole collective was written. */
VEK_API long jpatcher_buildcollective(void *patcher, const char *name, short path);

/* The list cached on a patcher: made on first use, rebuilt while the patcher
 * or a subpatcher holds unsaved changes, else kept as it is. */
VEK_API t_dependencylist *jpatcher_getdependencylist(void *patcher);
/* "dependency_cache" of a top-level patcher: its found dependencies by
 * name in byte order, and the externals its boxes use; with
 * leave_out_externals only the explicit ones of the list's externals. 0, or
 * -1 (nothing written) for a subpatcher. */
VEK_API long jpatcher_doappenddependencycachetodictionary(void *patcher, _dictionary *d, long leave_out_externals);

/* An entry's fields. */
VEK_API symbol *dependency_getname(t_dependency *d);
VEK_API t_fourcc dependency_gettype(t_dependency *d);
VEK_API long dependency_getflags(t_dependency *d);
VEK_API short dependency_getpath(t_dependency *d);
/* The sources copied out: count 0 allocates *out (sysmem_freeptr; null for
 * none); a smaller non-zero count than there are sources refuses (-1). */
VEK_API long dependency_getsources(t_dependency *d, long *count, symbol ***out);
VEK_END_C
#endif
