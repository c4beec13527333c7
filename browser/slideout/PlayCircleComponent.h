/* A round play and pause button with a progress ring. A click toggles it
 * and tells the owner: "resume" (the component ID as a symbol, this
 * button as a PreviewButton) when it starts, "pause" when it stops. Main thread only. */
#ifndef VEK_BROWSER_SLIDEOUT_PLAYCIRCLECOMPONENT_H
#define VEK_BROWSER_SLIDEOUT_PLAYCIRCLECOMPONENT_H
#include "browser/owners/categoryowner.h"
#include "browser/slideout/PreviewComponent.h"
#include "kernel/vek.h"

class PlayCircleComponent : public PreviewComponent, public unibrowser::PreviewButton {
public:
    explicit PlayCircleComponent(object *owner);
    ~PlayCircleComponent() override;

    /* Stores and repaints when the value differs (a NaN always does). */
    void setProgress(double p) override;
    /* Paused, progress 0. */
    void reset() override;
    /* Paused or at rest: repaints only what changed. */
    void setPlaying(bool on);
    bool isPlaying() const { return playing_ != 0; }
    double getProgress() const { return progress_; }

    void initializePreview() override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    object *owner_;
    int playing_ = 0;
    double progress_ = 0;
};

VEK_BEGIN_C
/* The box class "playcircle" ("box"), a play button with its own 15 s sweep. */
void playcircle_initclass(void);
VEK_END_C
#endif
