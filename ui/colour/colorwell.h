/* The colour well box "colorwell": a small swatch standing for one colour,
 * or one fill (plain colour or two-colour gradient) when "isfillattr" is
 * set. A click opens the colour popup ("colorpopup") at the box; the popup,
 * the colour panel (through a colour proxy) and the well's messages change
 * the value, which the well keeps as a fill record and announces to its
 * clients:
 *   "colorchange"          data: the well's fill record (after "updatecolor")
 *   "colorchange_dynamic"  data: the named colour's id
 *   "colorchanged"         after "set" with notify, or "color" set while
 *                          the popup is open
 *   "popupshowing"         the popup was made and shown
 *   "colorwell_begintransaction", "colorwell_endtransaction",
 *   "colorwell_stop"       a colour panel gesture begins, ends, lets go.
 * A colour taken with "updatecolor" (the popup's, and the panel's through
 * the popup) also leaves its outlet as a list of four numbers. Each patcher
 * view showing the box gets a ColorWellComponent.
 * Main thread only. */
#ifndef VEK_UI_COLOUR_COLORWELL_H
#define VEK_UI_COLOUR_COLORWELL_H
#include "kernel/vek.h"
#include "style/fillcodec.h"

#include <juce_gui_basics/juce_gui_basics.h>

typedef struct _jsvg t_jsvg;

class ColorWellComponent : public juce::Component {
public:
    explicit ColorWellComponent(object *box);
    ~ColorWellComponent() override;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

    /* Loads "cp_NAME.svg" for the box's "preview" (none: the plain swatch). */
    void getPreview();
    juce::String getDragSourceDescription();
    /* Hides the caption and, 500 ms or more after the popup last closed, opens it. */
    void showColorPopup();

    void setActive(bool a);
    bool isActive() const { return active; }
    void setFill(const _fillspec &f);
    t_jsvg *getPreviewDrawable() const { return preview; }

private:
    object *box;
    bool active = false;
    int mouseDownX = 0;
    t_jsvg *preview = nullptr; /* the cache's */
    juce::Colour background;
    _fillspec fill;
};

VEK_BEGIN_C
VEK_API void colorwell_initclass(void);
VEK_END_C

/* The well's component in the view that last asked for one, or null. */
ColorWellComponent *colorwell_component(object *box);
#endif
