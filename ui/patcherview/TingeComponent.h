/* A tinge: a translucent rounded highlight over boxes of a canvas, made by
 * the view's "tinge" (a revealed object, a found box). It stays for a
 * while, then fades by 0.05 every 100 ms and is deleted; a kept tinge
 * stays until the canvas is asked to fade it.
 *
 * The canvas owns every tinge; a tinge that has faded asks the canvas to
 * delete it and touches nothing after that. */
#ifndef VEK_UI_PATCHERVIEW_TINGECOMPONENT_H
#define VEK_UI_PATCHERVIEW_TINGECOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/ZoomableComponent.h"

class PatcherComponent;

class TingeComponent : public ZoomableComponent, public juce::Timer {
public:
    /* Over rect (patcher units) grown by 4 on every side. */
    TingeComponent(PatcherComponent *canvas, const _rect &rect, juce::Colour colour);
    ~TingeComponent() override;

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    /* Waits ms before the fade starts. */
    void fadeAfter(int ms) { startTimer(ms); }
    /* Starts fading at once. */
    void fade()
    {
        fading_ = true;
        startTimer(100);
    }
    float getTingeAlpha() const { return alpha_; }
    bool isFading() const { return fading_; }
    /* Waiting: the fade starts; fading: the alpha drops by 0.05, and at
     * 0.05 or below the canvas deletes the tinge. */
    void timerCallback() override;

private:

    PatcherComponent *canvas_;
    _rect rect_;
    juce::Colour colour_;
    float alpha_ = 0.5f;
    bool fading_ = false;
};

#endif
