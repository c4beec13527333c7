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
/* Start-up step before the class "vek" is made: the view class and the
 * image export are made with it. */
VEK_API void vekpatcherview_register(void);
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
/* Adds the cords the atoms name that have a component to the cord selection. */
VEK_API void patcherview_addlinestoselection(void *view, long count, atom *lines);
/* Points at the boxes the atoms name: tinges their span (a box that
 * answers "tingeaction" to its action atom handles itself) or, without
 * tinge, only scrolls it into view. Answers the tinge when tinge and keep
 * are set, else null. */
VEK_API void *patcherview_showboxes(void *view, long count, atom *boxes, atom *actions, long scroll, long animate,
                                    long tinge, long keep);

/* The zoom menu's table: 9 percentages from 25 to 400. */
VEK_API void patcherview_get_zoomtable(void *view, int *count, int **values);
/* Zooms as the zoom commands ask: the canvas point under the pointer stays
 * put while the pointer rests on the view's canvas, else the one at the
 * visible area's top-left corner. */
VEK_API void patcherview_zoom_keepingview(void *view, double zoom);

/* ---- edit commands and toolbar services (patcherview_editcommands.cpp,
 * patcherview_toolbar.cpp) ---- */
/* The Edit menu's "cut", "copy", "copycompressed", "copyattributes",
 * "paste", "contextualpaste", "clr", "dup" and "selectall" on the view's
 * canvas: 1 when run; 0 when unknown or not enabled now. */
VEK_API long patcherview_edit(void *view, symbol *cmd);
/* Whether the command is enabled now: the focus, the box in text editing,
 * a focused box that answers for itself, the clipboard and the selection
 * decide. "copy" and "cut" answer the number of selected boxes. */
VEK_API long patcherview_edit_enabled(void *view, symbol *cmd);
/* The focused box's say on a box command ("bcopy", "bpaste", ... or null):
 * *handled 1 when it (or a locked view) decides, with the answer. */
VEK_API long patcherview_focusedbox_menu_enable(void *view, symbol *boxcmd, long *handled);
/* A new box from its attribute dictionary (the caller keeps it), its text
 * edited at once. */
VEK_API void patcherview_doinsert(void *view, _dictionary *box);
/* A new object box at the canvas point with the first atom's text typed
 * into it, its completion list shown when asked; the new box or null. */
VEK_API void *patcherview_inserttextobj_autocomplete(void *view, long argc, atom *argv, _pt point,
                                                     long showcompletion);
/* The view of the window this view is shown in (the view itself without one). */
VEK_API void *patcherview_get_rootview(void *view);
/* The mixer owner kept by the view's top patcher, or null. */
VEK_API void *patcherview_getmixerpatcherowner(void *view);
/* The deferred update of menus and toolbars ("commandupdate" schedules it). */
VEK_API void patcherview_docommandupdate(void *view);
/* A progress bar of percent (0-100) over a w x h toolbar icon, in the
 * named colour (cyan on sky blue without one). */
VEK_API void patcherview_drawprogress(void *view, symbol *cmd, t_jgraphics *g, double w, double h, long percent,
                                      symbol *colorname);
/* The text into the toolbar's search field: 1 when it got there, else 0. */
VEK_API long patcherview_setsearchbartext(void *view, const char *text);

/* Snippets: the description of boxes (all of the patcher's for count 0)
 * as seen in view (the first view for null) into d, kept entries kept;
 * saving one by name (-1: this system keeps no snippets). */
VEK_API long jpatcher_getsnippetinfo(struct _jpatcher *p, void *view, _dictionary *d, long count, atom *boxes);
VEK_API void jpatcher_register_snippet(vekclass *c);
VEK_API long patcherview_savesnippetwithname(void *view, const char *name);

/* Pictures of the canvas (the caller destroys a returned surface). */
VEK_API t_jsurface *patcherview_dogetimage_ex(void *view, _rect *rect, double zoom, char selectedonly, char nofade);
VEK_API t_jsurface *patcherview_getexportimagesurface_ex(void *view, long dpi, long count, atom *boxes,
                                                          char selectedonly, char nofade, _rect area);
/* Writes a PNG of the patcher (a save dialog when name is null or empty). */
VEK_API void patcherview_doexportimage(void *view, symbol *name, long dpi, _rect area);
VEK_END_C
#endif
