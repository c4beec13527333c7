/* The patcher browser: the controller of a browser slide-out over a patcher
 * window, listing one category's results (from the browser model, through
 * the category owner) in a results list or a photo grid, with filter tabs,
 * details and a list/grid switch. It answers the result views' messages and
 * leaves every category decision to the owner. Main thread only. */
#ifndef VEK_BROWSER_SLIDEOUT_PATCHERBROWSER_H
#define VEK_BROWSER_SLIDEOUT_PATCHERBROWSER_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers "patcherbrowser" ("box"), "browserdragger" ("nobox") and a
 * view command for every category key ("browser_images", ...) that opens
 * the browser of that category over the view. Start-up step. */
void patcherbrowser_initclass(void);
/* Opens the browser of a category over a patcher view, its own patcher
 * shown in a view of the window class (the empty symbol: no window); the
 * browser, or null when the category has no owner. */
object *patcherbrowser_open(object *hostview, symbol *category, symbol *windowclass);
/* The box class "browsersearch", the browser's search field (made by
 * patcherbrowser_initclass). */
void browsersearch_initclass(void);
/* The browser open over a view, or null. */
object *patcherbrowser_find(object *hostview);
/* The hand-over fragment "#browse/<encoded omnistring and search text>":
 * the text and its encoded form cut at a character to fit 256 bytes each. */
void patcherbrowser_browsefragment(const char *omnistring, const char *searchtext, char *out, size_t size);
VEK_END_C
#endif
