/* A minimal text button box "textbutton": its text on a button in its
 * background colour and on-text colour in the system font; a click sends
 * bang from its outlet and tells its clients "mouseup". Main thread only. */
#ifndef VEK_UI_COLOUR_TEXTBUTTON_H
#define VEK_UI_COLOUR_TEXTBUTTON_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void textbutton_initclass(void);
VEK_END_C
#endif
