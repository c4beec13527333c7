/* The one way this system replaces a file's content. The bytes go to a
 * temporary file beside the target, named ".NAME.XXXXXX.tmp", which is
 * synced, given the mode of the file it replaces (or the usual mode of a new
 * file) and renamed over the target; the folder is synced after. A symbolic
 * link is followed to the file it names, so the link stays a link. Only a
 * regular file (or nothing) is replaced: a target that is a folder answers
 * EISDIR, a device, pipe or socket EINVAL, and nothing is written. Until the
 * rename the old content stays whole; a failed write removes its temporary
 * and reports the failing step's errno. */
#ifndef VEK_FILES_ATOMICFILE_H
#define VEK_FILES_ATOMICFILE_H
#include "kernel/types.h"

#include <stddef.h>

/* A temporary of target NAME is PREFIX NAME "." six characters SUFFIX. */
#define VEK_ATOMICFILE_TEMP_PREFIX "."
#define VEK_ATOMICFILE_TEMP_SUFFIX ".tmp"
#define VEK_ATOMICFILE_TEMP_RANDOM 6

VEK_BEGIN_C
/* Replaces the file at path (native) with size bytes of data: 0, or an errno. */
VEK_API int atomicfile_write(const char *path, const void *data, size_t size);
/* Nonzero when path (native, links followed) is a regular file holding
 * exactly size bytes of data: a writer of settings leaves such a file be. */
VEK_API int atomicfile_holds(const char *path, const void *data, size_t size);
/* Nonzero when entry, a name in a folder, is a temporary of the writer for
 * target, a name in the same folder. */
VEK_API int atomicfile_istemporary(const char *entry, const char *target);
/* Removes the temporaries that writes of the document at path (native) left
 * behind when they were killed midway; a write of this process still in
 * progress keeps its own. A folder is listed again only once it changed.
 * The count removed. */
VEK_API long atomicfile_removestale(const char *path);
VEK_END_C

#ifdef __cplusplus
#include <functional>
#include <string>

struct atomicfile_options {
    int mode = -1;             /* permission bits; -1 keeps the target's, or a new file's usual mode */
    bool follow_links = true;  /* false replaces a link at path itself */
    bool remove_stale = true;  /* false: the target's folder is not swept for killed saves' temporaries */
    bool sync = true;          /* false: neither the file nor its folder is synced (a copy made again at need) */
};

/* Replaces the file at path with what fill writes to the descriptor it is
 * given (fill answers 0 or an errno): 0, or an errno. */
VEK_API int atomicfile_replace(const std::string &path, const std::function<int(int fd)> &fill,
                               const atomicfile_options &options = atomicfile_options());
/* atomicfile_write with options. */
VEK_API int atomicfile_write(const std::string &path, const void *data, size_t size,
                             const atomicfile_options &options);
/* Replaces path itself (never what it links to) with a symbolic link to
 * linktext: 0, or an errno. */
VEK_API int atomicfile_replace_with_link(const std::string &path, const std::string &linktext);
/* The native path a link chain at path ends at (path itself when it is no link). */
VEK_API std::string atomicfile_resolve(const std::string &path);
#endif
#endif
