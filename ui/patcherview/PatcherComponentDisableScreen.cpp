/* The screen that blocks a canvas (see PatcherComponentDisableScreen.h). */
#include "ui/patcherview/PatcherComponentDisableScreen.h"

// Lies over a canvas as its child and follows its size through a listener, which the destructor
// takes off again, so the canvas must outlive the screen.
PatcherComponentDisableScreen::PatcherComponentDisableScreen(juce::Component &canvas, juce::Colour colour)
    : canvas_(canvas), colour_(colour)
{
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(true, true);
    canvas_.addChildComponent(this);
    setBounds(canvas_.getLocalBounds());
    canvas_.addComponentListener(this);
}

PatcherComponentDisableScreen::~PatcherComponentDisableScreen() { canvas_.removeComponentListener(this); }

void PatcherComponentDisableScreen::paint(juce::Graphics &g) { g.fillAll(colour_); }

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component &c, bool, bool resized)
{
    // A mere move needs nothing, since a child's bounds are relative to its parent.
    if (resized)
        setBounds(c.getLocalBounds());
}
