/* The view's side of parameter mapping: the translucent overlay a canvas
 * shows above its boxes while its patcher is in a mapping mode (the
 * patcher dimmed, mappable boxes tinted in the source type's colour,
 * disabled parameters outlined with dashes, mapped boxes marked, the
 * learning focus outlined), its clicks (a click focuses a parameter,
 * Command-click enables a disabled one in one undo step, a popup click or
 * any other click on a box opens the box's mapping menu, a click beside
 * every box clears the focus), mapping mode's keys (Escape leaves it, Tab
 * and Shift-Tab walk the focus) and the view messages through which the
 * parameter maps switch the mode and move the focus. Main thread. */
#ifndef VEK_UI_PATCHERVIEW_PARAMETERMAPPINGOVERLAY_H
#define VEK_UI_PATCHERVIEW_PARAMETERMAPPINGOVERLAY_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class BoxComponent;

class ParameterMappingOverlay : public juce::Component, private juce::ComponentListener {
public:
    explicit ParameterMappingOverlay(PatcherComponent *canvas);
    ~ParameterMappingOverlay() override;

    /* The parameter layer's report: on or off, the type, its colour (red,
     * green, blue; null keeps the last). */
    void enableMapping(bool on, symbol *type, const double *rgb);
    symbol *getMappingType() const { return type_; }
    juce::Colour getColour() const { return colour_; }
    BoxComponent *getLearningFocus() const;
    void setLearningFocus(BoxComponent *box);
    /* Tab: the next (or previous) box with a parameter long name becomes
     * the focus; false when there is none. */
    bool walkFocus(int direction);

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    BoxComponent *boxAt(juce::Point<int> screen) const;
    /* The menu "boxmappingcontextmenu" for a box, its commands acting on
     * the view's "mapping_ctx_box". */
    void showContextMenu(BoxComponent *box, juce::Point<int> screen);
    juce::Rectangle<int> areaOf(BoxComponent *box) const;

    PatcherComponent *canvas_;
    juce::Colour colour_;
    bool enabled_;
    symbol *type_;
    juce::Component::SafePointer<BoxComponent> focus_;
};

/* The patcher view's mapping messages ("mappingenabled",
 * "getlearningfocusbox", "setlearningfocusbox", "repaintlearningfocusbox",
 * "mappingoverlaycomponent") and its mapping commands: "midimap" and
 * "keymap", which switch the patcher's mapping modes (always enabled,
 * checked while their mode is on), "enablemidimapping" and
 * "enablekeymapping" (the one selected box's parameter enabled, its mode
 * switched on and the box focused), and the mapping menu's
 * "enableformapping" (toggles the context box's parameter) and
 * "deletemapping" (its mapping of the mode's type). */
void patcherview_mapping_messages(vekclass *c);
/* Mapping mode's own keys; true when the key was taken. */
bool patcherview_mapping_key(PatcherComponent *canvas, const juce::KeyPress &key);
#endif
