/* Opening a file handed to the application: named on its command line,
 * handed over by a later launch or dropped on the console window. Main
 * thread only. */
#ifndef VEK_ENVIRONMENT_SHELL_DROPLOAD_H
#define VEK_ENVIRONMENT_SHELL_DROPLOAD_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The loader opens the file, or finds it again when it is open already,
 * and shows it; 1 when something was opened. */
VEK_API long dropload(const char *name, short path);
/* Run once start-up has finished; nothing waits for it yet. */
VEK_API void dropload_markready(void);
VEK_END_C
#endif
