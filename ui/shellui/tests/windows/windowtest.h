// Helpers of the tests of real windows (run under a virtual display): the
// kernel and the toolkit started once with the application look as the
// default, the support library's X input driver working the pointer and
// keys as a user would, the message loop run until a condition holds, and
// a hook that acts on a modal window once it shows. Every wait is on a condition with
// a generous time-out, so a loaded machine only makes the tests slower.
#pragma once
#include "ui/shellui/VekLookAndFeel.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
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

// Long enough that only a stuck test runs out of it.
constexpr int k_patience_ms = 15000;

// Runs the kernel's queues and the message loop until done() holds or the time is up.
inline bool runUntil(std::function<bool()> done, int milliseconds = k_patience_ms)
{
    return vektest::run_until(done, milliseconds / 1000.0);
}

// Runs the message loop for a while: for checks that nothing more comes.
inline void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

using vektest::mapped;

// The first component of type T in root or below it.
template <typename T> T *findIn(juce::Component &root)
{
    if (auto *t = dynamic_cast<T *>(&root))
        return t;
    for (juce::Component *c : root.getChildren())
        if (T *t = findIn<T>(*c))
            return t;
    return nullptr;
}

// The pointer and keyboard of the display (tests/support/ui/xinput.h),
// with keys named by their key syms; each call returns once the toolkit
// has handled its event.
class User : public vektest::XInput {
public:
    unsigned code(KeySym sym) const { return keycode(XKeysymToString(sym)); }
    void key(KeySym sym, bool down) { XInput::key(XKeysymToString(sym), down); }
    void tap(KeySym sym) { XInput::tap(XKeysymToString(sym)); }
    void moveTo(juce::Point<int> p) { move_to(p); }
    // A click on c once the server shows it.
    void click(juce::Component &c)
    {
        runUntil([&c] { return mapped(c); });
        clickAt(c.getScreenBounds().getCentre());
    }
    void clickAt(juce::Point<int> p) { XInput::click(p); }
};

// Calls act once with the T in the window showing modally, once the server
// shows it (from inside its modal loop). A watchdog closes whatever is
// still modal a minute after the start with an answer no button gives, so
// a test whose user missed never hangs and never passes by chance.
template <typename T> class WhenModalShows : private juce::Timer {
public:
    enum { k_watchdog = -99, k_stuck_ms = 60000 };
    explicit WhenModalShows(std::function<void(T &)> act)
        : act_(std::move(act)), start_(juce::Time::getMillisecondCounter())
    {
        startTimer(20);
    }
    ~WhenModalShows() override { stopTimer(); }
    bool acted() const { return acted_; }

private:
    void timerCallback() override
    {
        juce::Component *modal = juce::Component::getCurrentlyModalComponent();
        if (!acted_ && modal && mapped(*modal))
            if (T *t = findIn<T>(*modal)) {
                acted_ = true;
                act_(*t);
                return;
            }
        if (modal && juce::Time::getMillisecondCounter() - start_ > juce::uint32(k_stuck_ms))
            modal->exitModalState(k_watchdog);
    }
    std::function<void(T &)> act_;
    bool acted_ = false;
    juce::uint32 start_;
};
using WhenAlertShows = WhenModalShows<juce::AlertWindow>;

// Waits until the window of c has the keyboard focus of the server.
inline bool focused(juce::Component &c)
{
    return runUntil([&c] { return c.getPeer() && c.getPeer()->isFocused(); });
}

// The alert's text buttons in order, and one by title.
inline juce::TextButton *buttonTitled(juce::AlertWindow &alert, const juce::String &title)
{
    for (juce::Component *c : alert.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(c); b && b->getButtonText() == title)
            return b;
    return nullptr;
}

} // namespace windowtest
