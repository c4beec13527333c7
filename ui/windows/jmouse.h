/* The mouse and the displays in kernel terms: the mouse position and
 * cursor, the object under the mouse, the displays' rectangles and scale
 * factors, and the global mouse poller that tells registered objects about
 * every movement anywhere on the screen.
 *
 * Rectangles are in the toolkit's (scaled) screen coordinates; a work area
 * is a display without its panels. */
#ifndef VEK_UI_WINDOWS_JMOUSE_H
#define VEK_UI_WINDOWS_JMOUSE_H
#include "kernel/vek.h"
#include "graphics/jgraphics.h"

/* Cursor types of jmouse_setcursor: type n is the toolkit's standard
 * cursor n + 1; any other value, negative included, is the arrow. */
enum {
    JMOUSE_CURSOR_NONE = 0,
    JMOUSE_CURSOR_ARROW = 1,
    JMOUSE_CURSOR_DRAGGINGHAND = 7,
    JMOUSE_CURSOR_BOTTOMRIGHTCORNER = 18,
};

VEK_BEGIN_C
VEK_API void jmouse_getposition_global(int *x, int *y);
VEK_API void jmouse_setposition_global(int x, int y);
VEK_API void jmouse_setposition_view(void *view, double x, double y);
VEK_API void jmouse_setposition_box(void *view, void *box, double x, double y);
/* With a box and a view: the box's component in that view ("boxcomponent"
 * of the view); a box without a view: its component in every view of its
 * patcher; a view alone: the view's component ("getcomponent"). */
VEK_API void jmouse_setcursor(void *view, void *box, long type);
VEK_API void jmouse_setcursor_surface(void *view, void *box, t_jsurface *surface, int hotx, int hoty);
/* The object of the box component under the mouse, else the patcher of
 * the patcher component under it, else null. */
void *jmouse_getobject(void);

VEK_API long jmonitor_getnumdisplays(void);
/* All zeros for an index out of range, negative included. */
VEK_API void jmonitor_getdisplayrect(long workarea, long index, _rect *rect);
VEK_API void jmonitor_getdisplayrect_foralldisplays(long workarea, _rect *rect);
VEK_API double jmonitor_getdisplayscalefactor(long index); /* 1.0 out of range */
VEK_API double jmonitor_getdisplayscalefactor_forpoint(double x, double y);
VEK_API _pt jmonitor_scale_pt(_pt pt);
VEK_API _pt jmonitor_unscale_pt(_pt pt);

/* Registered objects get "mousedrag" while a button is down, else
 * "mousemove", as a box mouse method (object, null view, screen point,
 * modifier bits), from the last registered to the first. An object is
 * registered once; a new one hears the current position at once. */
VEK_API void globalmouse_addlistener(object *o);
VEK_API void globalmouse_removelistener(object *o);
VEK_END_C

#ifdef __cplusplus
namespace juce {
class Component;
class MouseCursor;
} // namespace juce
/* The standard cursor of a type of the table above. */
juce::MouseCursor jmouse_cursor_for_type(long type);
/* What jmouse_getobject answers for a component: its box object when it
 * shows a box, else its patcher when it shows a patcher. Components of the
 * views name their objects through these two properties. */
extern const char *const JMOUSE_BOXOBJECT_PROPERTY;     /* "vekboxobject" */
extern const char *const JMOUSE_PATCHEROBJECT_PROPERTY; /* "vekpatcherobject" */
void jmouse_setcomponentobject(juce::Component *c, const char *property, void *o);
#endif
#endif
