/* Reading only regular files. Documents, settings, themes, images and
 * drawings are read from regular files and from nothing else: a named pipe
 * blocks its reader until another program writes to it, a device such as
 * /dev/zero never ends, and a folder holds no text. These calls refuse such
 * a name before anything opens it for reading, and open what they accept
 * without blocking, checking again on the open descriptor, so a name
 * replaced in between is refused as well. Links are followed to what they
 * name: a link to a regular file is read, a link to a pipe is refused. */
#ifndef VEK_FILES_REGULARFILE_H
#define VEK_FILES_REGULARFILE_H
#include "kernel/types.h"

#include <stddef.h>

VEK_BEGIN_C
/* Null when native (a native path) names a regular file; otherwise why it
 * is refused, a static text: "a folder, not a regular file", "a named pipe,
 * not a regular file", "a device, not a regular file", "a socket, not a
 * regular file", "no such file" or the system's reason. */
VEK_API const char *regularfile_refusal(const char *native);
/* Opens native for reading when it names a regular file: the descriptor
 * (blocking reads, closed on exec), or -1 with *refusal (when given) set as
 * by regularfile_refusal. */
VEK_API int regularfile_open(const char *native, const char **refusal);
/* regularfile_open with the access mode of open (O_RDONLY, O_WRONLY or
 * O_RDWR); nothing is created. */
VEK_API int regularfile_open_mode(const char *native, int access, const char **refusal);
/* Whether a refusal tells what the name is (a folder, a pipe, a device, a
 * socket) rather than that it is missing or unreadable: the refusal a
 * reader posts, as nothing would have been there to read. */
VEK_API long regularfile_refused_kind(const char *refusal);
VEK_END_C

#ifdef __cplusplus
#include <string>

/* Reads the whole regular file at native, at most limit bytes, into out:
 * true, or false with the reason (as by regularfile_refusal, or "larger
 * than N bytes" for a longer file, which is not read at all). The opened
 * file's permission bits go to mode, when given, once it was opened;
 * absent, when given, tells whether the name was found to hold nothing,
 * not even a link. */
VEK_API bool regularfile_read(const char *native, size_t limit, std::string &out, std::string *reason,
                              unsigned *mode = nullptr, bool *absent = nullptr);
/* The bound of a settings or set-up file of the preferences folder: a few
 * lines or keys each, far less than this; a sparse or endless file is not
 * read whole. */
constexpr size_t REGULARFILE_SETTINGS_MAX = 4u << 20;
/* Whether native names a regular file of at most limit bytes; otherwise
 * the reason, as regularfile_read gives it. */
VEK_API bool regularfile_fits(const char *native, size_t limit, std::string *reason);
#endif
#endif
