/* The vek object's desktop messages: "hidemenubar", "showmenubar",
 * "hidecursor", "showcursor", "movecursor", "pupdate", "refresh", "clean",
 * "clearvekwindow", "favoritefont", "fontinfo", the glossary's
 * "definejargon", "jargon" and "killjargon", and "tinge" and "showtinge"
 * pointing at named boxes of a front document, filed as a registration
 * hook of the class "vek" (a start-up step of the application). */
#ifndef VEK_APP_VEKDISPLAY_H
#define VEK_APP_VEKDISPLAY_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void vekdisplay_register(void);
/* 1 while "hidecursor" holds the cursor hidden. */
VEK_API long vekdisplay_cursorhidden(void);
/* How many boxes the last "tinge" or "showtinge" pointed at. */
VEK_API long vekdisplay_tinged(void);
VEK_END_C
#endif
