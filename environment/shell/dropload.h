/* Opening a file handed to the application: named on its command line,
 * handed over by a later launch or dropped on the console window. The
 * file's type chooses the route: a collective opens with the arguments
 * "#0" to "#9" standing for themselves, an external is loaded, a document
 * opens once (a second drop brings it forward), a project goes to the
 * project loader, a lesson to the lesson opener, anything else to the registered "opened" handlers.
 * Main thread only. */
#ifndef VEK_ENVIRONMENT_SHELL_DROPLOAD_H
#define VEK_ENVIRONMENT_SHELL_DROPLOAD_H
#include "kernel/types.h"

VEK_BEGIN_C
/* 1 when one of the typed routes took the file, else 0. */
VEK_API long dropload(const char *name, short path);
/* The same, the drop depth left as it is. */
VEK_API long dropload_do(const char *name, short path);
/* True while a dropped file is being opened (drops may nest). */
VEK_API long loader_in_dropload(void);
/* Run once start-up has finished; nothing waits for it yet. */
VEK_API void dropload_markready(void);
/* The project loader (the projects library's project_load), installed by
 * the environment's registration; without one a project is not opened. */
typedef void *(*dropload_project_fn)(const char *name, short path);
VEK_API void dropload_setprojectloader(dropload_project_fn fn);
/* The lesson opener (lesson_open, shown), installed by lesson_initclass.
 * dropload_openlesson opens a lesson file (its name holds ".veklesson" or
 * its type is 'vLsn') through it and records it as recent: 1 when the name
 * is a lesson's, opened or not, else 0. */
VEK_API void dropload_setlessonloader(dropload_project_fn fn);
VEK_API long dropload_openlesson(const char *name, short path);
/* No debugger is ever reported attached. */
VEK_API long vek_debug_is_debugger_attached(void);
VEK_END_C
#endif
