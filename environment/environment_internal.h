/* Shared by the sources of the environment: the pieces its start-up glue
 * calls while the class "vek" is being registered. */
#ifndef VEK_ENVIRONMENT_INTERNAL_H
#define VEK_ENVIRONMENT_INTERNAL_H
#include "kernel/vek.h"

/* The class "vek" before its instance exists (null afterwards is fine:
 * the instance's class is used then). */
void preferences_setregisteringclass(vekclass *c);
/* Adds "setdialogpath" to the class "vek". */
void filedialogs_vekclass(vekclass *c);
/* The vek object's support-information messages (environment/supportinfo.cpp). */
void supportinfo_vekclass(vekclass *c);
#endif
