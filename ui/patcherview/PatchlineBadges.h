/* What a cord component shows over the canvas for its watchpoint: the
 * badge at the middle of the cord's longest segment (the watchpoint's kind
 * and number, or "x" for a disabled cord), the temporary channel-count
 * badge of a multichannel cord, and the dot that runs the cord while a
 * message halts at a break and when it goes on. Each follows the cord
 * through the cord component's change broadcasts. */
#ifndef VEK_UI_PATCHERVIEW_PATCHLINEBADGES_H
#define VEK_UI_PATCHERVIEW_PATCHLINEBADGES_H
#include "kernel/vek.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "ui/widgets/MyBubbleComponent.h"

class PatchlineComponent;

class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    explicit PatchlineBadgeComponent(PatchlineComponent *cord);
    ~PatchlineBadgeComponent() override;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    float getPathPosition() const { return pathPosition; }

    static juce::Colour monitorColour, breakColour, postColour, disabledColour;

    /* The label and the circle colours of a badge (inner is transparent
     * without an inner circle), with the alpha of the tracing state. */
    struct look {
        juce::String label;
        juce::Colour outer, inner, text;
        float fontSize;
    };
    static look lookFor(bool disabled, bool hasWiretap, t_atom_long flags, t_atom_long id, bool tracing);

protected:
    float diameter = 16.0f;
    PatchlineComponent *cord;

private:
    juce::DropShadowEffect shadow;
    float pathPosition = 0;
};

class PatchlineInfoBadgeComponent : public PatchlineBadgeComponent {
public:
    using PatchlineBadgeComponent::PatchlineBadgeComponent;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    /* 14 points for one character, 12 for two, 10 for more. */
    static float fontSizeFor(const juce::String &label);
};

class PatchlineMessageAnimation : public ZoomableComponent, public juce::ChangeListener, public juce::Timer {
public:
    PatchlineMessageAnimation(PatchlineComponent *cord, PatchlineBadgeComponent *badge);
    ~PatchlineMessageAnimation() override;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void timerCallback() override;
    void triggerBreakpointAnimation();
    void triggerContinueAnimation();
    float getDotPosition() const { return dotPosition; }
    float getEndPosition() const { return endPosition; }
    bool isRestartPending() const { return restartPending; }
    bool isBreakpointMode() const { return breakpointMode; }
    /* One step of the timer at the given millisecond counter (the timer passes the clock's). */
    void step(juce::uint32 now);

    static constexpr int holdMs = 500, frameMs = 20, travelMs = 250;
    static constexpr float dotDiameter = 14.0f;

private:
    void copyPath();
    float badgePosition() const;
    PatchlineComponent *cord;
    PatchlineBadgeComponent *badge;
    juce::Path path;
    float startPosition = 0, endPosition = 0;
    juce::uint32 startTime = 0;
    bool breakpointMode = false;
    bool restartPending = false;
    float dotPosition = 0;
};
/* The bubble pointing at the badge with the watchpoint's last message:
 * shown at once, hidden 1500 ms after showing (or after the pointer leaves
 * it), then it deletes itself. */
class WatchpointDisplayComponent : public MyBubbleMessageComponent {
public:
    explicit WatchpointDisplayComponent(PatchlineComponent *cord);
    /* Nothing without a watchpoint or with an empty last message. */
    void show();

private:
    PatchlineComponent *cord;
};
#endif
