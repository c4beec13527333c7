// Helpers of the tests of real windows (run under a virtual display): the
// kernel and the toolkit started once with the application look as the
// default, the X test extension driving the pointer and keys as a user
// would, the message loop run until a condition holds, and a hook that
// acts on a modal alert once it shows.
#pragma once
#include "app/shellui/VekLookAndFeel.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <memory>

namespace windowtest {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // As in the application: the window system then starts Xlib's thread
        // support and its own error handlers (a server without a window
        // manager lacks atoms it asks for) before any other connection.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase * { return nullptr; };
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::Desktop::getInstance().getDisplays();
        look_ = std::make_unique<VekLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel(look_.get());
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        look_.reset();
        juce_.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    std::unique_ptr<VekLookAndFeel> look_;
};
inline ::testing::Environment *const kernel = vektest::start_kernel(VEK_TARGET_EDITOR);
inline ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Runs the message loop until done() holds or the time is up.
inline bool runUntil(std::function<bool()> done, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(milliseconds);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

inline void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The pointer and keyboard of the display, driven through the X test
// extension.
class User {
public:
    User() : display_(XOpenDisplay(nullptr)) {}
    ~User()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }
    unsigned code(KeySym sym) const { return XKeysymToKeycode(display_, sym); }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(display_, code(sym), down, 0);
        XSync(display_, False);
    }
    void tap(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }
    void type(const char *text)
    {
        for (const char *p = text; *p; p++) {
            const bool upper = *p >= 'A' && *p <= 'Z';
            if (upper)
                key(XK_Shift_L, true);
            char name[2] = {upper ? char(*p - 'A' + 'a') : *p, 0};
            tap(XStringToKeysym(name));
            if (upper)
                key(XK_Shift_L, false);
            pump(5);
        }
    }
    // Moves the pointer and waits until the toolkit sees it there.
    void moveTo(juce::Point<int> p)
    {
        XTestFakeMotionEvent(display_, -1, p.x, p.y, 0);
        XSync(display_, False);
        runUntil([p] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == p; },
                 1000);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display_, 1, down, 0);
        XSync(display_, False);
    }
    void raise(juce::Component &window)
    {
        XRaiseWindow(display_, (Window)(uintptr_t)window.getPeer()->getNativeHandle());
        XSync(display_, False);
    }
    void click(juce::Component &c) { clickAt(c.getScreenBounds().getCentre()); }
    // A press and release at p, each seen by the toolkit before the next.
    void clickAt(juce::Point<int> p)
    {
        moveTo(p);
        button(true);
        runUntil([] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 1000);
        button(false);
        runUntil([] { return !juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 1000);
    }

private:
    Display *display_;
};

// Calls act once with the alert that is showing modally (from inside its
// modal loop). A watchdog closes whatever is still modal five seconds
// after the start with an answer no button gives, so a test whose user
// missed never hangs and never passes by chance.
class WhenAlertShows : private juce::Timer {
public:
    enum { k_watchdog = -99 };
    explicit WhenAlertShows(std::function<void(juce::AlertWindow &)> act) : act_(std::move(act)) { startTimer(20); }
    ~WhenAlertShows() override { stopTimer(); }
    bool acted() const { return acted_; }

private:
    void timerCallback() override
    {
        auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        shownFor_ = alert && alert->isShowing() && alert->getPeer() ? shownFor_ + 1 : 0;
        if (shownFor_ >= 5 && !acted_) {   // up for a while: mapped where it shows
            acted_ = true;
            act_(*alert);
            return;
        }
        if (++ticks_ > 250)
            if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState(k_watchdog);
    }
    std::function<void(juce::AlertWindow &)> act_;
    bool acted_ = false;
    int ticks_ = 0;
    int shownFor_ = 0;
};

// The alert's text buttons in order, and one by title.
inline juce::TextButton *buttonTitled(juce::AlertWindow &alert, const juce::String &title)
{
    for (juce::Component *c : alert.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(c); b && b->getButtonText() == title)
            return b;
    return nullptr;
}

} // namespace windowtest
