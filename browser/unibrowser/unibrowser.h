/* The browser window class "unibrowser" (name space "nobox") in its three
 * kinds: the documentation browser ("docs"), the file browser ("file") and
 * the package manager ("pman"). A creation request carries a URL fragment
 * (the empty symbol for the start page), a kind and a new-window flag; on
 * this system it makes no object and opens no window, so callers get null.
 * A request is noted in the trace log.
 *
 * The class keeps one window rectangle a kind (100 100 800 600 until set),
 * a style record a kind and six saved, hidden preferences of "vek":
 * "unibrowser_KINDrect" (the rectangle, four floats) and
 * "unibrowser_KINDopen" (always 0 when read; a non-zero value set asks,
 * deferred at low priority, for a browser of that kind). A saved open
 * state thus asks for its browser right after start-up. Main thread only. */
#ifndef VEK_BROWSER_UNIBROWSER_UNIBROWSER_H
#define VEK_BROWSER_UNIBROWSER_UNIBROWSER_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Start-up steps: the class and its preferences; the communicator's class,
 * and its shutdown. */
VEK_API void unibrowser_initclass(void);
VEK_API void unibrowser_communicator_initclass(void);
VEK_API void unibrowser_communicator_shutdown(void);
/* A "unibrowser" for the start page of a kind (null). */
VEK_API object *unibrowser_newbrowser(symbol *kind);
/* The window rectangle of "docs", "file" or "pman" (null for another). */
VEK_API const _rect *unibrowser_kindrect(symbol *kind);
/* The rectangle a kind's style record holds, the default style's for a
 * kind without one (null before unibrowser_initclass). */
VEK_API const _rect *unibrowser_stylerect(symbol *kind);
VEK_END_C
#endif
