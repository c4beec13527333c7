/* The environment around documents as one start-up and one shutdown step:
 * preferences, simple preferences, translations, user history, the file
 * dialogs' remembered folders and the settings files. The library files
 * its hooks itself: the registration hooks of the classes "vek" and
 * "defaults" and a start-up client of the vek object; a program only links
 * it. Each step runs once, whoever calls it first. */
#ifndef VEK_ENVIRONMENT_ENVIRONMENT_H
#define VEK_ENVIRONMENT_ENVIRONMENT_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* After the vek object exists and the saved search path is read: the
 * defaults, the pre-load, the translated folders, the simple preferences,
 * the dialog folders and the preferences file, in that order. */
VEK_API void environment_startup(void);
/* Start-up step before the classes are made: the hooks of "vek" and
 * "defaults", the patcher's history link, the packages' kernel calls and
 * the patcher's "dependency" message. */
VEK_API void environment_register(void);
/* The preferences file a last time, the dialog folders, the history, a
 * simple-preferences store still waiting for its write. */
VEK_API void environment_shutdown(void);
/* Points the kernel's environment interface (kernel/appinterfaces.h) at
 * this library: the user history and the safe mode the patcher layer reads. */
VEK_API void environment_install_interface(void);
/* Refreshes the support information with the current settings; nothing
 * before "copysupportinfotoclipboard" or "getsupportinfo" first made it. */
VEK_API void vek_makesupportinfo(void);
VEK_END_C
#endif
