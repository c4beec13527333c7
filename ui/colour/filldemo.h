/* The fill editor box "filldemo": shows its fill ("bgcolor", a colour or a
 * two-colour gradient) and, in edit mode, two handles at the gradient's
 * points joined by a line with the blend dot on it. Dragging a handle moves
 * its point (outside the box too: its handle then sits on the border,
 * outlined light), dragging the dot moves the blend proportion (0.01 to
 * 0.99). Each drag step rewrites "bgcolor" and tells "fill_dictionary_changed".
 * Main thread only. */
#ifndef VEK_UI_COLOUR_FILLDEMO_H
#define VEK_UI_COLOUR_FILLDEMO_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void filldemo_initclass(void);
VEK_END_C
#endif
