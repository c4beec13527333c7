/* A round button with a diagonal cross (the find bar's Done), and the box
 * class "closebutton" that shows one in each patcher view and tells its
 * attached clients "mousedown" once per click. As a box the button paints
 * in the box's "bgcolor" and "color"; alone, in the named colours
 * "toolbar_enabled_off" and "toolbar_background_active". */
#ifndef VEK_UI_WIDGETS_CLOSEBUTTON_H
#define VEK_UI_WIDGETS_CLOSEBUTTON_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CloseButtonBoxListener;

class CloseButton : public juce::Button {
public:
    explicit CloseButton(const juce::String &name);
    ~CloseButton() override;
    /* Its clicks send "click" to box, and it paints in box's colours. */
    void setBox(object *box);
    object *getBox() const;
    void paintButton(juce::Graphics &g, bool over, bool down) override;

private:
    std::unique_ptr<CloseButtonBoxListener> boxListener_;
};

/* Registers "closebutton" in "box" (once). */
void closebutton_initclass(void);
#endif
