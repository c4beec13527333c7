/* The segment bar box "rectbar": a horizontal bar of named segments, each
 * over a range of x with a small state (0 to 7) that picks its colour from
 * "bgcolor", "color" ... "color6", "playcolor". The segment under the pointer
 * is highlighted, can grow to the box's height, show a play triangle and the
 * caption "Set to Default Value", and flips between 0 and 1 on a click.
 * Clients hear "rectbar_track", "rectbar_click" and "rectbar_modified".
 * States outside 0 to 7, given or supplied, are refused with an error.
 * Main thread only. */
#ifndef VEK_UI_COLOUR_RECTBAR_H
#define VEK_UI_COLOUR_RECTBAR_H
#include "kernel/vek.h"

enum { RECTBAR_SEGMENTS = 49, RECTBAR_STATES = 8 };

VEK_BEGIN_C
VEK_API void rectbar_initclass(void);
VEK_END_C

/* The hovered segment (-1 none), the count and a segment's range (tests). */
long rectbar_hovered(object *box);
long rectbar_count(object *box);
bool rectbar_segment(object *box, long index, double *start, double *end, long *value);
#endif
