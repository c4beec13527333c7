/* The file-name cache over folders (nobox class "pathcache_fast") and the
 * platform folder services (support and shared folders, recursive copy and
 * delete).
 * The cache keeps the file names of every folder added to it in a hash
 * table of a fixed bucket count and watches each folder with inotify.
 * Changes are picked up by pathcache_fast_poll, which the main thread's
 * pump calls: it rescans only the folders that changed and then calls the
 * folder-changed callback with each one. Lookups read pending changes of
 * the cache's own names first, so they never answer from a stale listing. */
#ifndef VEK_FILES_PATHCACHE_H
#define VEK_FILES_PATHCACHE_H
#include "kernel/types.h"

#define PATHCACHE_DEFAULT_BUCKETS 997

typedef void (*pathcache_folderchanged_fn)(void *data, short path);

VEK_BEGIN_C
VEK_API object *pathcache_fast_new(long buckets);        /* 0: 997 */
VEK_API long pathcache_fast_addfolder(object *cache, short path);
VEK_API long pathcache_fast_containsfolder(object *cache, short path);
VEK_API long pathcache_fast_removefolder(object *cache, short path);
VEK_API long pathcache_fast_addfile(object *cache, short path, const char *name);
VEK_API long pathcache_fast_removefile(object *cache, short path, const char *name);
VEK_API long pathcache_fast_locatefile(object *cache, char *name, short *outpath, t_fourcc *outtype,
                                       const t_fourcc *typelist, short count);
VEK_API void pathcache_fast_setfolderchangedcallback(object *cache, pathcache_folderchanged_fn fn, void *data);
VEK_API void pathcache_fast_dump(object *cache);
/* Reads pending folder changes, rescans those folders and calls the
 * folder-changed callback for each; answers how many folders changed. */
VEK_API long pathcache_fast_poll(object *cache);
/* Marks a folder as changed, as a watch event would (for other watchers). */
VEK_API void pathcache_fast_folderchanged(object *cache, short path);

VEK_API short cocoa_utils_appsupportfolderpath(short *outpath);
VEK_API short cocoa_utils_usersharedfolderpath(short *outpath);
VEK_API short cocoa_utils_path_copyfolder(short srcpath, short dstpath, const char *name, short *newpath,
                                          _atomarray *exclusions, long move);
VEK_API short cocoa_utils_path_deletefolder(short path, const char *name);
VEK_API short cocoa_utils_copyfile(const char *src, const char *dst);
VEK_API short cocoa_utils_movefile(const char *src, const char *dst);
VEK_END_C
#endif
