/* The look of everything inside a canvas's viewport: the application's,
 * but with scroll bars that follow "setscrollbarmode" (0 fading overlay
 * bars, 1 bars that always take their room, 2 what the system prefers).
 * One instance serves every canvas and goes at shutdown. */
#pragma once

#include "ui/shellui/VekLookAndFeel.h"

class PatcherLookAndFeel : public VekLookAndFeel, public juce::DeletedAtShutdown {
public:
    ~PatcherLookAndFeel() override;
    /* 11 for fading bars, else 15. */
    int getDefaultScrollbarWidth() override;
    /* 700 for mode 0 (or mode 2 when the system prefers overlay bars), else 0. */
    int getScrollbarFadeOutTime() override;

    /* The one instance, made on first use. */
    static PatcherLookAndFeel *get();
    static PatcherLookAndFeel *instance;
};

/* A scroll bar that fades out, when its look says so: back at full opacity
 * whenever its thumb moves or the pointer enters it, gone in 130 ms once the
 * look's fade-out time has passed with the pointer elsewhere. */
class FadingScrollBar : public juce::ScrollBar, private juce::ScrollBar::Listener {
public:
    explicit FadingScrollBar(bool vertical);
    ~FadingScrollBar() override;
    /* The look's fade-out time is above 0. */
    bool fadesOut();
    /* Full opacity, and the fade-out wait started again. */
    void wake();

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void lookAndFeelChanged() override;

    static constexpr int fadeMs = 130;
    bool isFading() const { return fade_.isTimerRunning(); }

private:
    void scrollBarMoved(juce::ScrollBar *, double) override { wake(); }
    void fadeStep();
    struct Fade : juce::Timer {
        FadingScrollBar &bar;
        explicit Fade(FadingScrollBar &b) : bar(b) {}
        void timerCallback() override { bar.fadeStep(); }
    };
    Fade fade_{*this};
    juce::uint32 fadeStart_ = 0;
};
