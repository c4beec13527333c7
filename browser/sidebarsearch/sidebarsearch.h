/* The drawer's Search panel: a web page ("q31search.client.html") in a
 * hidden patcher's web view, backed by one local search server per process
 * ("q31search.server.js" run by a veknode box in a second hidden patcher).
 * The page and the script are outside files; the application builds the
 * two patchers, starts the server once, tells the page the server's port
 * and this run's token, and carries out the page's few requests.
 *
 * Classes: "sidebarsearch" and "sidebarsearchserver" (nobox),
 * "searchhandler" and "searchserverhandler" (box), registered on first
 * use. Main thread only. */
#ifndef VEK_BROWSER_SIDEBARSEARCH_SIDEBARSEARCH_H
#define VEK_BROWSER_SIDEBARSEARCH_SIDEBARSEARCH_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers the four classes (once). */
VEK_API void sidebarsearch_initclass(void);
/* A new panel: its view, to be shown in a drawer; null when no view could
 * be made. The shared server is made and started on the way. */
VEK_API object *sidebarsearch_create_and_make_view(void);
/* Starts the shared server's script unless it runs or was asked to. */
VEK_API void sidebarsearchserver_start(void);
/* The shared server, null until the first panel made it. */
VEK_API object *sidebarsearchserver_get(void);
/* The name space a page's "openoruref" names: "oruobject_dsp" is
 * "dsp.oru", "oruobject_zvl" "zvl.oru", any other itself. */
VEK_API symbol *searchhandler_namespace(symbol *given);
VEK_END_C
#endif
