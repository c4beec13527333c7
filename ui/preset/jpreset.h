/* The preset box "preset": slots of stored object states, recalled by a
 * click or a number. Its start-up step registers the class. */
#ifndef VEK_UI_PRESET_JPRESET_H
#define VEK_UI_PRESET_JPRESET_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void jpreset_initclass(void);
VEK_END_C

/* For tests and the inspector: the slot list's length, whether slot n
 * holds data, the current slot, and a copy of slot n's atoms (the
 * caller frees them; 0 when the slot holds none). */
long jpreset_slotcount(object *preset);
long jpreset_holds(object *preset, long n);
long jpreset_current(object *preset);
long jpreset_slotatoms(object *preset, long n, long *count, atom **atoms);

#endif
