/* The cache: the folder "Cache" in the preferences folder, with the index
 * "cacheinfo.json" recording, per cache key, the file that was cached (its
 * absolute path name and modification date) and when it was last used.
 * Set-up happens at the first call (and is tried again while there is no
 * preferences folder); entries are never removed. Main thread only.
 *
 * A damaged index is reported by name, kept aside, and an empty index is
 * used. The index is rewritten whole (atomically) at once on every use and
 * again from a queued main-thread task. */
#ifndef VEK_ENVIRONMENT_DB_VEKCACHE_H
#define VEK_ENVIRONMENT_DB_VEKCACHE_H
#include "kernel/vek.h"

#define VEKCACHE_INDEX "cacheinfo.json"

VEK_BEGIN_C
/* The cache folder's path id, 0 when there is none. */
VEK_API short vekcache_getpath(void);
/* Whether the cached file for key is still valid: false without an entry;
 * true with path 0; else true exactly when filename in path has the
 * recorded modification date and absolute path name. */
VEK_API bool vekcache_checkfile(const char *key, short path, const char *filename);
/* Records use of key now and, with a path and a file name, that file. */
VEK_API void vekcache_usefile(const char *key, short path, const char *filename);
VEK_END_C
#endif
