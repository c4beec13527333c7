/* The target marker (see PaletteTargetComponent.h). */
#include "ui/patcherview/PaletteTargetComponent.h"
#include "ui/patcherview/PatcherComponent.h"

namespace {
// Draws a rounded square with a dot in its middle, fading in and out: the timer changes alpha_ and
// asks for a repaint, and paint uses the new value.
const double s_low = 0.3, s_high = 0.7, s_slack = 1e-9;
}

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent *canvas, int x, int y)
    : ZoomableComponent(canvas->getZoomController()), x_(x), y_(y)
{
    setInterceptsMouseClicks(false, false);
    startTimer(200);
}

PaletteTargetComponent::~PaletteTargetComponent() { stopTimer(); }

void PaletteTargetComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = x_, y = y_, w = size_, h = size_;
}

void PaletteTargetComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    g.addTransform(transform);
    const float s = (float)size_;
    g.setColour(juce::Colours::black.withAlpha((float)alpha_));
    g.drawRoundedRectangle(1.0f, 1.0f, s - 2.0f, s - 2.0f, 4.0f, 1.5f);
    g.fillEllipse(s / 2 - 2.5f, s / 2 - 2.5f, 5.0f, 5.0f);
}

void PaletteTargetComponent::timerCallback()
{
    alpha_ += step_;
    // Repeated steps of 0.1 can land a hair short of 0.7, so without the slack the alpha could run
    // one step past the limit before turning.
    if (alpha_ >= s_high - s_slack)
        step_ = -0.1;
    else if (alpha_ <= s_low + s_slack)
        step_ = 0.1;
    repaint();
}
