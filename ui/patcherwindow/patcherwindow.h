/* The patcher window frame's library: the frame, its toolbars, drawer and
 * bars, and the drawer controller. Its start-up step adds to the class
 * "patcherview" the messages through which a view makes its frame and
 * reaches it: "makeframe" (answers the new frame), "frame_obtrusiveerror",
 * "frame_toolbarsettings",
 * the toolbar services, the drawer's "opendrawerwithpatcherview" and
 * "deactivatedrawerview", and the command "showfontpanel" (the font panel
 * for the selected boxes). */
#ifndef VEK_UI_PATCHERWINDOW_PATCHERWINDOW_H
#define VEK_UI_PATCHERWINDOW_PATCHERWINDOW_H
#include "kernel/vek.h"

/* Start-up step, before the class "vek" is made. It also gives the
 * patcher class its drag messages (patcherdrop.h) and the context menu of
 * a box that holds a patcher ("contextmenu"). */
void vekpatcherwindow_register(void);

/* The find bar's messages of the view (patcherfind.cpp): the command
 * "find", "showfind" (opens the bar of the window's frame and answers it),
 * "executefind",
 * "updatefind", the bar's own messages and their setters, and
 * "frame_activatefind" for a view that becomes active. */
void patcherfind_add_to_view(vekclass *c);

VEK_BEGIN_C
/* The top-level patcher open in a window from the file (any folder when
 * path is 0), or null; a patcher inside a box never. */
VEK_API void *jpatcher_windowalreadyopen(const char *name, short path);
VEK_END_C
#endif
