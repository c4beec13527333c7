/* File-usage lists (what each object depends on, for building collectives
 * and standalones), the tests of a device or plug-in document load, and
 * the per-thread span of one user gesture. */
#ifndef VEK_FILES_FILEUSAGE_H
#define VEK_FILES_FILEUSAGE_H
#include "kernel/types.h"

/* Event-context variants of a loading context (kind 8). */
enum { FILEUSAGE_LOAD_VEKTILDE = 0x402, FILEUSAGE_LOAD_TVKD = 0x403 };

typedef struct _usergesture t_usergesture;
typedef void (*usergesture_fn)(void *data);

VEK_BEGIN_C
/* Each appends one message to "#CX" to the list; the collector evaluates them. */
VEK_API void fileusage_addfile(binbuf *list, long flags, symbol *name, short path);
VEK_API void fileusage_addfilename(binbuf *list, long flags, symbol *name);
VEK_API void fileusage_addpathname(binbuf *list, long flags, symbol *pathname);
VEK_API void fileusage_copyfolder(binbuf *list, symbol *name, long flags);
VEK_API void fileusage_makefolder(binbuf *list, symbol *name);
VEK_API void fileusage_addfolder(binbuf *list, short path, long flags);
/* Asks the object (and a user-interface box's painting script) to report. */
VEK_API void fileutils_fileusage(binbuf *list, object *o, object *box, long *reported);

/* The first patcher that asks during a load claims it; null forgets the claim. */
VEK_API long fileutils_is_lowload_tvkdpatcher(object *patcher, long variant);
VEK_API long fileutils_is_lowload_vektilde(object *patcher);
VEK_API long fileutils_is_lowload_tvkd(object *patcher);
VEK_API object *fileutils_get_tvkd_info(void);

VEK_API t_usergesture *usergesture_begin(t_ptr_int id);
VEK_API void usergesture_end(void);
VEK_API long usergesture_isopen(t_ptr_int id);
VEK_API long usergesture_add_tarn_undo_subscriber(usergesture_fn callback, void *data);
VEK_END_C
#endif
