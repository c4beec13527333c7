/* The texts that explain a box's inlets and outlets: the object's own
 * "assist" answer behind the box's description and scripting name, or,
 * for an object without one, a text made from the description, the class's
 * public methods and the inlet or outlet types. */
#ifndef VEK_UI_PATCHERVIEW_ASSIST_H
#define VEK_UI_PATCHERVIEW_ASSIST_H
#include "kernel/vek.h"

enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };
/* The smallest text buffer assist_getstring takes; texts stop one short. */
enum { ASSIST_STRING_MAX = 500 };

VEK_BEGIN_C
/* Fills text (at least ASSIST_STRING_MAX bytes; empty when nothing
 * applies) for inlet or outlet index (from 0) of the box; cold, when
 * given, receives whether an inlet is cold. */
VEK_API void assist_getstring(void *box, long kind, long index, char *text, char *cold);
/* Whether the box's inlet is cold, as assist_getstring tells it. */
VEK_API char assist_inletiscold(void *box, long index);
/* The "jpatcher" hook: empty "assist" and "inletinfo", so that a patcher
 * in a box explains itself. */
VEK_API void jpatcher_register_assist(vekclass *c);
VEK_END_C

/* The hooks of this file, called once by the view library's registration. */
void assist_register();
#endif
