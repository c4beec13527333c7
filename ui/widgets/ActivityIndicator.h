/* The small light inside a message bubble that blinks when a value
 * arrives: lighting it repaints its owner and starts a 175 ms timer whose
 * every tick puts the light out, so it goes out 175 ms after the last
 * lighting. */
#ifndef VEK_UI_WIDGETS_ACTIVITYINDICATOR_H
#define VEK_UI_WIDGETS_ACTIVITYINDICATOR_H
#include <juce_gui_basics/juce_gui_basics.h>

class ActivityIndicator : public juce::Timer {
public:
    /* owner is repainted on each change (not owned). */
    ActivityIndicator(juce::Component *owner, juce::Colour lit, juce::Colour unlit, bool outlined = false);

    /* A 9 x 9 circle at x = 4, y = height / 2 (halved as an integer) - 3.5. */
    void paint(juce::Graphics &g, int width, int height);
    void light();
    bool isLit() const { return lit_; }
    /* The fill and, outlined, the ring (else the unlit fill). */
    juce::Colour getLitColour() const { return litColour_; }
    juce::Colour getUnlitColour() const { return unlitColour_; }
    void timerCallback() override;

private:
    juce::Component *owner_;
    juce::Colour litColour_, unlitColour_;
    bool lit_ = false;
    bool outlined_;
};
#endif
