/* The patcher view: the nobox class "patcherview", one view of a patcher
 * in one place (its own window, or none: painted into images only). Other
 * code reaches a view by attribute and message; these are the plain
 * functions the view layer exports beside them.
 *
 * A view owns its canvas and, when it made it, its window; the patcher
 * owns the view list and tells every view of each change ("boxnotify",
 * "linenotify", "patchernotify"), which the view turns into calls on its
 * canvas. */
#ifndef VEK_UI_PATCHERVIEW_PATCHERVIEW_H
#define VEK_UI_PATCHERVIEW_PATCHERVIEW_H
#include "kernel/vek.h"
#include "graphics/jgraphics.h"

VEK_BEGIN_C
/* Makes the class (once). */
VEK_API void patcherview_initclass(void);
VEK_API void *patcherview_new(symbol *s, long argc, atom *argv);
VEK_API void patcherview_dovisible(void *view, long front);
VEK_API void patcherview_invis(void *view);
VEK_API void patcherview_activate(void *view, short state);

/* The view whose canvas lies under a screen point, or null. */
VEK_API void *patcherview_findpatcherview(int x, int y);
VEK_API long patcherview_isboxselected(void *view, void *box);
VEK_API void patcherview_deselectall(void *view);
VEK_API void patcherview_addboxestoselection(void *view, long count, atom *boxes);
/* Points at the boxes the atoms name: tinges their span (a box that
 * answers "tingeaction" to its action atom handles itself) or, without
 * tinge, only scrolls it into view. Answers the tinge when tinge and keep
 * are set, else null. */
VEK_API void *patcherview_showboxes(void *view, long count, atom *boxes, atom *actions, long scroll, long animate,
                                    long tinge, long keep);

/* The zoom menu's table: 9 percentages from 25 to 400. */
/* The Edit menu's "cut", "copy", "paste", "clr", "dup" and "selectall" on
 * the view's canvas: 1 when run; 0 when unknown or not enabled now. */
VEK_API long patcherview_edit(void *view, symbol *cmd);
VEK_API long patcherview_edit_enabled(void *view, symbol *cmd);
VEK_API void patcherview_get_zoomtable(void *view, int *count, int **values);

/* Pictures of the canvas (the caller destroys a returned surface). */
VEK_API t_jsurface *patcherview_dogetimage_ex(void *view, _rect *rect, double zoom, char selectedonly, char nofade);
VEK_API t_jsurface *patcherview_getexportimagesurface_ex(void *view, long dpi, long count, atom *boxes,
                                                          char selectedonly, char nofade, _rect area);
/* Writes a PNG of the patcher (a save dialog when name is null or empty). */
VEK_API void patcherview_doexportimage(void *view, symbol *name, long dpi, _rect area);
VEK_END_C
#endif
