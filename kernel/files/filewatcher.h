/* File watchers: one object is told "filechanged" when a file, or the
 * contents of a folder, changed on disk, once per burst of changes.
 * Managers share one watcher among the clients that watch the same file,
 * so a window that saves its file can tell the other windows only. */
#ifndef VEK_FILES_FILEWATCHER_H
#define VEK_FILES_FILEWATCHER_H
#include "kernel/types.h"

#define FILEWATCHER_QUIET_MS 1000   /* a notice comes this long after the last change */

VEK_BEGIN_C
/* A watcher of the file (or, for an empty name or a folder's name, the
 * folder); the owner answers "filechanged"(name symbol, path id). */
VEK_API object *filewatcher_new(object *owner, short path, const char *name);
VEK_API long filewatcher_start(object *watcher);        /* 0 started, -1 refused */
VEK_API long filewatcher_start_result(object *watcher);  /* -2: started, but the subscription failed */
VEK_API void filewatcher_stop(object *watcher);
VEK_API long filewatcher_started(object *watcher);
/* Clients: object_new(nobox, "filewatcherclient", owner, path, name symbol)
 * and the messages "start", "stop", "notifyotherclients" and
 * "matchkeyforpath"(path, name symbol). */
VEK_API void filewatcher_initclasses(void);
/* Stops the thread that reads the system's notices (shutdown); watchers
 * started later open a new one. */
VEK_API void filewatcher_shutdown(void);
/* While held, a file's watcher that starts reads the file's date and waits
 * to subscribe, and no thread reads the system's notices (folders watched
 * meanwhile keep theirs); letting go starts the reader and subscribes those
 * waiting, in the order they started, and a file whose date moved meanwhile
 * is heard as changed. A run that ends before it would wait need not watch
 * at all. */
VEK_API void filewatcher_hold(long hold);
/* Tests: the event routine, as the system's notification thread calls it. */
VEK_API void filewatcher_event(object *watcher);
VEK_END_C
#endif
