/* The canvas's look and its fading scroll bars. */
#include "ui/patcherview/PatcherLookAndFeel.h"
#include "environment/preferences.h"
#include "environment/shell/sysinfo.h"

// Supplies the canvas look's scroll bar timings and runs the bars' fade. The look turns the scroll
// bar preference into a wait, and FadingScrollBar reads that wait each time it wakes. One timer
// serves both phases: first a single long wait, then short frames, with fadeStart_ at 0 until the
// frames begin.
PatcherLookAndFeel *PatcherLookAndFeel::instance = nullptr;

PatcherLookAndFeel::~PatcherLookAndFeel()
{
    // Cleared so that get() can't hand out a deleted look.
    if (instance == this)
        instance = nullptr;
}

PatcherLookAndFeel *PatcherLookAndFeel::get()
{
    if (!instance)
        instance = new PatcherLookAndFeel();
    return instance;
}

int PatcherLookAndFeel::getScrollbarFadeOutTime()
{
    t_atom_long mode = preferences_getlong("setscrollbarmode");
    // Mode 2 is replaced by the system's answer, which is then read as a mode itself: an answer of
    // 0 gives 700.
    if (mode == 2)
        mode = cocoa_utils_getscrollbarpreference();
    return mode == 0 ? 700 : 0;
}

int PatcherLookAndFeel::getDefaultScrollbarWidth() { return getScrollbarFadeOutTime() > 0 ? 11 : 15; }

/* ---- fading bars ---- */

FadingScrollBar::FadingScrollBar(bool vertical) : juce::ScrollBar(vertical)
{
    addListener(this);
}

FadingScrollBar::~FadingScrollBar() { removeListener(this); }

bool FadingScrollBar::fadesOut()
{
    auto *look = dynamic_cast<VekLookAndFeel *>(&getLookAndFeel());
    return look && look->getScrollbarFadeOutTime() > 0;
}

void FadingScrollBar::lookAndFeelChanged()
{
    juce::ScrollBar::lookAndFeelChanged();
    const bool fading = fadesOut();
    getProperties().set("fadesOut", fading);
    if (fading)
        wake();
    else {
        fade_.stopTimer();
        setAlpha(1.0f);
    }
}

void FadingScrollBar::wake()
{
    auto *look = dynamic_cast<VekLookAndFeel *>(&getLookAndFeel());
    const int wait = look ? look->getScrollbarFadeOutTime() : 0;
    // Puts a fade under way back to its waiting phase; otherwise the next step would measure from
    // the old start and clear the bar early.
    fadeStart_ = 0;
    setAlpha(1.0f);
    if (wait > 0 && !isMouseOver(true))
        fade_.startTimer(wait);
    else
        fade_.stopTimer();
}

void FadingScrollBar::mouseEnter(const juce::MouseEvent &e)
{
    juce::ScrollBar::mouseEnter(e);
    fadeStart_ = 0;
    fade_.stopTimer();
    setAlpha(1.0f);
}

void FadingScrollBar::mouseExit(const juce::MouseEvent &e)
{
    juce::ScrollBar::mouseExit(e);
    wake();
}

/* The wait ends, then the fade runs in frames until the bar is clear. */
void FadingScrollBar::fadeStep()
{
    if (!fadesOut() || isMouseOver(true)) {
        // With the pointer over the bar, wake() stops the timer, and mouseExit() starts the wait
        // again.
        wake();
        return;
    }
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (!fadeStart_) {
        fadeStart_ = now;
        fade_.startTimer(16);
    }
    // 65 ms into the fade this is 0.5. A late frame can take it below 0, hence the clamp. The
    // unsigned difference stays right when the millisecond counter wraps.
    const float left = 1.0f - (float)(now - fadeStart_) / (float)fadeMs;
    setAlpha(juce::jmax(0.0f, left));
    if (left <= 0) {
        fade_.stopTimer();
        fadeStart_ = 0;
    }
}
