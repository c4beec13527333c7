/* The colour panel object ("colorpanel", nobox; one shared instance) between
 * the colour panel window (ui/desktop/panelbridges.h) and the system: a
 * picked colour goes to the one attached colour proxy, or, with none, to
 * the boxes and cords selected in the front patcher window as one undo
 * step "colorchange". A colour proxy ("colorproxy", nobox) turns the panel's
 * colours into gestures for its client: type 1 on the first colour, 2 on
 * each further one, 3 when the mouse button goes up (watched every 100 ms)
 * or the panel lets go mid-gesture, 4 when the panel lets go. The colour
 * selector box ("colorselector") shows the colour picker in a patcher and
 * passes its changes to the object set by "setpanel" as "colorchanged".
 * Main thread only. */
#ifndef VEK_UI_COLOUR_COLORPANEL_H
#define VEK_UI_COLOUR_COLORPANEL_H
#include "kernel/vek.h"

class JColourSelector;

/* A canvas whose selection the panel follows: 1 and the colour of the
 * selection's first cord (else box), 0 without one. */
class SelectionColour {
public:
    virtual int getColorOfSelection(_jrgba *colour) = 0;

protected:
    ~SelectionColour() = default;
};

typedef void (*colorproxy_callback)(void *userdata, long type, _jrgba *colour);

VEK_BEGIN_C
VEK_API void colorpanel_initclass(void);
VEK_API void colorselector_initclass(void);
VEK_API object *colorpanel_instance(void);
/* The attached proxy of the shared panel, or null. */
VEK_API object *colorpanel_attachedproxy(void);
VEK_API object *colorproxy_new(colorproxy_callback callback, void *userdata);
/* With a colour: attach proxy and show the colour (show: open the panel);
 * without: let proxy go when it is the attached one. */
VEK_API void colorpanel_enable(object *proxy, _jrgba *colour, long show);
VEK_API void colorpanel_colorchanged(object *panel, _jrgba *colour);
/* Sets the colour on the selected boxes and cords of a patcher view. */
VEK_API void colorpanel_colorview(object *view, const _jrgba *colour);
/* An open colour panel that no proxy holds shows the common colour of the
 * canvas's new selection; the canvas calls it through the symbol
 * "##colorpanel_notify_selection_changed##", which colorpanel_initclass binds. */
VEK_API void colorpanel_notify_selection_changed(SelectionColour *canvas);
VEK_END_C

/* The picker of a colour selector box's view, or null. */
JColourSelector *colorselector_component(object *box);
#endif
