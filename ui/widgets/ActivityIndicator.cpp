/* The activity light (see the header). */
#include "ui/widgets/ActivityIndicator.h"

// Keeps one flag, lit_, which light() sets and the timer callback clears, each then asking the
// owner to repaint; the class is no component itself, so the owner's drawing has to call paint().
ActivityIndicator::ActivityIndicator(juce::Component *owner, juce::Colour lit, juce::Colour unlit, bool outlined)
    : owner_(owner), litColour_(lit), unlitColour_(unlit), outlined_(outlined)
{
}

void ActivityIndicator::paint(juce::Graphics &g, int, int height)
{
    const juce::Rectangle<float> dot(4.0f, (float)(height / 2) - 3.5f, 9.0f, 9.0f);
    if (outlined_) {
        g.setColour(litColour_);
        g.fillEllipse(dot);
        g.setColour(unlitColour_);
        g.drawEllipse(dot, 2.5f);
        return;
    }
    g.setColour(lit_ ? litColour_ : unlitColour_);
    g.fillEllipse(dot);
}

void ActivityIndicator::light()
{
    lit_ = true;
    if (owner_)
        owner_->repaint();
    // Starting a timer that already runs restarts its countdown, so values arriving faster than
    // this hold the light on without flicker.
    startTimer(175);
}

void ActivityIndicator::timerCallback()
{
    lit_ = false;
    if (owner_)
        owner_->repaint();
}
