/* The debug panel's object "vekdebug" and its counters. Nothing is recorded
 * before vekdebug_new first makes the class (the "debugpanel" command) nor
 * while its attribute "enabledebug" is 0. Main thread. */
#ifndef VEK_ENVIRONMENT_VEKOBJ_DEBUG_H
#define VEK_ENVIRONMENT_VEKOBJ_DEBUG_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void *vekdebug_new(void);
VEK_API long vekdebug_isenabled(void);
/* -1 (generic error) before the class exists or while disabled. */
VEK_API t_vek_err vekdebug_setatoms(symbol *name, long count, const atom *atoms);
/* The arguments as atoms by atom_setformat's letters; 0 while nothing records. */
VEK_API t_vek_err vekdebug_setformat(symbol *name, const char *format, ...);
VEK_END_C
#endif
