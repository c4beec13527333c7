/* The patcher's side of drag and drop: the drag messages of the patcher
 * class ("acceptsdrag", "dragenter", "dragmove", "dragexit", "dragdrop",
 * "insertdrag", ...), the classification of a drag by its roles into drop
 * actions, and the "drag_..." handlers that make the boxes, pastes and
 * colour changes the actions name. Each drop is one undoable step of the
 * patcher's controller. */
#ifndef VEK_UI_PATCHERWINDOW_PATCHERDROP_H
#define VEK_UI_PATCHERWINDOW_PATCHERDROP_H
#include "ui/drag/jdrag.h"

typedef struct _jpatcher _jpatcher;

VEK_BEGIN_C
/* Adds the drag messages and handlers to the patcher class. */
VEK_API void jpatcher_register_drag(vekclass *c);
/* 1 when the patcher accepts the drag (its actions added to the drag). */
VEK_API long jpatcher_acceptsdrag(_jpatcher *x, t_jdrag *drag, object *view);
/* 1 when a locked patcher would accept the drag once unlocked. */
VEK_API long jpatcher_couldacceptdrag(_jpatcher *x, t_jdrag *drag, object *view);
/* 1 and the drag being dropped while a drop runs in the patcher. */
VEK_API long jpatcher_isindrop(_jpatcher *x, t_jdrag **drag);
/* A dropped name as one atom of box text: quoted, with its quotes and
 * backslashes escaped, whenever it holds anything the box text reads
 * otherwise (blanks, quotes, commas, semicolons, dollars, backslashes). */
VEK_API void jpatcher_dropname_totext(const char *name, char *buffer, long size);
VEK_END_C
#endif
