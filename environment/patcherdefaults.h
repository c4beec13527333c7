/* Patcher defaults and settings files.
 * - A table in which any code stores a list of atoms under a key for one
 *   patcher, or for all patchers (PATCHERDEFAULT_ALL); a patcher reads its
 *   own value, else the nearest parent patcher's, else the value for all.
 * - Settings files of the object-defaults object (class "defaults"):
 *   "loadskin NAME" and "saveskin" read and write its attribute values as
 *   "NAME.vekdefaults" in the "default-settings" folder of the search path. */
#ifndef VEK_ENVIRONMENT_PATCHERDEFAULTS_H
#define VEK_ENVIRONMENT_PATCHERDEFAULTS_H
#include "kernel/vek.h"

#define PATCHERDEFAULT_ALL ((void *)(intptr_t)-1)
#define SETTINGSFILE_SUFFIX ".vekdefaults"

VEK_BEGIN_C
VEK_API t_vek_err patcher_setdefault(void *patcher, symbol *key, long argc, const atom *argv);
/* 0 with the count and atoms copied into argv (room for the stored count), or -1. */
VEK_API t_vek_err patcher_getdefault(void *patcher, symbol *key, long *argc, atom *argv);
VEK_API t_vek_err patcher_removedefault(void *patcher, symbol *key);

VEK_API void defaults_register_editor(vekclass *c);
VEK_API void vekobj_register_defaults(vekclass *c);
VEK_API long defaults_loadskin(void *defaults, symbol *msg, long argc, atom *argv);
VEK_API long defaults_saveskin(void *defaults);
VEK_API void defaults_listskinfiles(void *vek);
VEK_END_C
#endif
