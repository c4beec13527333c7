/* The browser object "vekcefbrowser" (name space "nobox"): one windowless
 * page for another object, its owner, with no component of its own. The
 * owner drives it by private messages (load, resize, focus, keys, mouse)
 * and gets the page's frames and view questions through its render
 * handler; made with the owner as its one private argument. */
#ifndef VEK_WEB_CLIENT_CEFBROWSER_H
#define VEK_WEB_CLIENT_CEFBROWSER_H
#include "kernel/vek.h"
#include "web/client/browserhost.h"

#include <vector>

class VekCefClient;
class VekCefRenderHandler;

namespace vekcef {
/* The engine's event flags of the kernel's modifier bits; the popup
 * click's bit becomes the alt flag. */
uint32_t event_flags(long modifiers);
/* A mouse event at the point, truncated, with the modifiers' flags. */
MouseEvent mouse_event(_pt pt, long modifiers);
/* The buttons held in the modifiers: left, right, middle in that order. */
std::vector<MouseButton> held_buttons(long modifiers);
/* Wheel increments as the engine's deltas: each truncated, times 10. */
void wheel_deltas(double x, double y, int &dx, int &dy);
} // namespace vekcef

/* A browser object's client and render handler, null for another object. */
VekCefClient *vekcefbrowser_client(object *x);
VekCefRenderHandler *vekcefbrowser_renderhandler(object *x);

VEK_BEGIN_C
/* Registers the class; called by the web view box's registration. */
VEK_API void vekcefbrowser_initclass(void);
VEK_END_C

#endif
