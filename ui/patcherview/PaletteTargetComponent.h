/* The target marker: a small pulsing mark at a canvas point, shown where
 * the object palette will place what it makes. Each tick moves its alpha
 * by a step of 0.1 and turns the step round at 0.3 and 0.7, so after the
 * first tick the alpha stays between the two.
 *
 * The canvas owns at most one marker; making a new one deletes the old. */
#ifndef VEK_UI_PATCHERVIEW_PALETTETARGETCOMPONENT_H
#define VEK_UI_PATCHERVIEW_PALETTETARGETCOMPONENT_H
#include "ui/patcherview/ZoomableComponent.h"

class PatcherComponent;

class PaletteTargetComponent : public ZoomableComponent, public juce::Timer {
public:
    /* 20 x 20 patcher units with its top-left at (x, y); pulses every 200 ms. */
    PaletteTargetComponent(PatcherComponent *canvas, int x, int y);
    ~PaletteTargetComponent() override;

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void timerCallback() override;
    double getTargetAlpha() const { return alpha_; }

private:
    int size_ = 20;
    int x_, y_;
    double alpha_ = 0.2, step_ = 0.1;
};

#endif
