// The widget tests' fixture: the kernel with the widgets' classes, one JUCE
// message loop, named colours of the test's own, desktop windows to put a
// widget in, the real pointer and keys faked at the X server, and a
// recording kernel object that stands for a widget's client.
// Tests of real windows need a display and are skipped without one.
#pragma once

#include "kernel/vek.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace widgettest {

using vektest::have_display;
// Runs the message loop for a while: for checks that nothing more comes.
void settle(int ms = 60);
// Runs the kernel's queues and the message loop until done() or the
// deadline (where the time is what a test checks, its own); done()'s answer.
inline bool settle_until(const std::function<bool()> &done, int ms = int(vektest::k_patience_seconds * 1000))
{
    return vektest::run_until(done, ms / 1000.0);
}

#define WIDGETTEST_NEEDS_DISPLAY()                                                                                     \
    if (!widgettest::have_display())                                                                                   \
    GTEST_SKIP() << "no display: the window tests run under Xvfb"

// Named colours while alive: the names set answer their colours, the
// others transparent black.
class Theme {
public:
    Theme();
    ~Theme();
    void set(const std::string &name, juce::Colour c);
};

// A borderless desktop window at a screen rectangle holding content (not
// owned), shown in front with the keyboard focus.
class Window {
public:
    Window(juce::Component &content, juce::Rectangle<int> screen);
    ~Window();
    juce::Component &component() { return *window_; }

private:
    std::unique_ptr<juce::Component> window_;
};

// The real pointer and keyboard (tests/support/ui/xinput.h): each call
// returns once the toolkit has handled its event.
using Input = vektest::XInput;

// The screen point at a component's local point.
juce::Point<int> on_screen(juce::Component &c, int x, int y);

// A kernel object recording the messages it gets, in order: the find
// bar's, "commandupdate", "click", "notify" (as "notify <message>") and
// the result labels' ("findresults1clicked 120 46").
object *recorder_new();
void recorder_free(object *r);
std::vector<std::string> &heard(object *r);
long heard_count(object *r, const std::string &message);

} // namespace widgettest
