/* The MIDI setup window: a locked patcher titled "MIDI Setup" holding one
 * "deviceviewer" box, whose data view lists the MIDI system's input and
 * output ports in the sections "Inputs" and "Outputs" (one "devdisplay"
 * row a port) with the columns On, Map, Name, Abbrev and Offset. The
 * controller "midisetup" keeps the single window, rebuilds the rows on
 * the MIDI system's "sysmidi_changed" and remembers where the window was
 * when it closed. Main thread. */
#ifndef VEK_UI_MIDISETUP_MIDISETUP_H
#define VEK_UI_MIDISETUP_MIDISETUP_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Makes the classes "devdisplay", "deviceviewer" and "midisetup". */
VEK_API void midisetup_initclass(void);
/* Makes the window when there is none, then brings it to the front. */
VEK_API void midisetup_show(void);
/* Redraws the viewer when the window exists. */
VEK_API void midisetup_invalidate(void);
/* The window's patcher and its viewer box, null when there is no window. */
VEK_API void *midisetup_getpatcher(void);
VEK_API void *midisetup_getviewer(void);
/* The rectangle the next window opens at (x, y, width, height). */
VEK_API void midisetup_getdefaultrect(double *rect);
/* Start-up step: the classes, the MIDI boxes' set-up window and the vek
 * object's "midisetup" command. */
VEK_API void vekmidisetup_register(void);
VEK_END_C

#endif
