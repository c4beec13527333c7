/* Guided tours (library vektours): "tourguide" walks a tour file's stops in
 * a window of its own, each stop patcher shown centred over a dimmed frame
 * by a "tourholder"; "tourmask", "tourbutton", "tourpatcher" and
 * "tourlistener" are the boxes a stop patcher holds. Tour files and stop
 * patchers act like code, so they are read only from the application's
 * resources ("resources/tours" beside the program). */
#ifndef VEK_UI_TOURS_TOURS_H
#define VEK_UI_TOURS_TOURS_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* The six classes (a start-up step). */
VEK_API void tourguide_initclass(void);
/* "showtour", "startuptour" and "forcestartuptour" of the vek object (a registration step). */
VEK_API void vektours_register(void);
/* Starts the tour of that file name: a new guide, banged. */
VEK_API void *vek_showtour(symbol *name);
/* The folder tours are read from: the resources' "tours" folder, or the one
 * set here (0 returns to it). */
VEK_API void tourguide_setfolder(short path);
VEK_API short tourguide_getfolder(void);
VEK_END_C

#endif
