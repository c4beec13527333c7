/* A screen over a whole canvas that blocks it: it takes every click meant
 * for the canvas and paints it over in a translucent colour. It stays on
 * top of the canvas's other children and keeps the canvas's size, since
 * it listens to the canvas's resizes for as long as it lives. */
#ifndef VEK_UI_PATCHERVIEW_PATCHERCOMPONENTDISABLESCREEN_H
#define VEK_UI_PATCHERVIEW_PATCHERCOMPONENTDISABLESCREEN_H
#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponentDisableScreen : public juce::Component, private juce::ComponentListener {
public:
    /* Added hidden to the canvas, covering it. */
    PatcherComponentDisableScreen(juce::Component &canvas, juce::Colour colour);
    ~PatcherComponentDisableScreen() override;

    void paint(juce::Graphics &g) override;
    juce::Colour getColour() const { return colour_; }
    void setColour(juce::Colour colour)
    {
        colour_ = colour;
        repaint();
    }

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    juce::Component &canvas_;
    juce::Colour colour_;
};

#endif
