// Answers of the X server the toolkit keeps rather than asking again: a
// window's minimised state until its WM_STATE changes, and the pointer's
// place at the last mouse event, from which the global mouse listeners'
// timer looks for moves no event told of and the tooltip window looks for
// tips.
#include <gtest/gtest.h> // before the X headers, whose macros clash with its names
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <memory>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

::Display *toolkit_display()
{
    return (::Display *)juce::XWindowSystem::getInstance()->getDisplay();
}

class Watched : public juce::DocumentWindow {
public:
    Watched() : juce::DocumentWindow("answers", juce::Colours::white, 0, false)
    {
        setUsingNativeTitleBar(true);
        setBounds(100, 100, 200, 150);
        addToDesktop(getDesktopWindowStyleFlags());
        setVisible(true);
    }
    ~Watched() override { removeFromDesktop(); }
    void minimisationStateChanged(bool minimised) override { changes.push_back(minimised); }
    std::vector<bool> changes;
};

// Sets the window's WM_STATE from a connection of its own, as a window
// manager would.
void set_wm_state(::Window w, long state)
{
    ::Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    long data[2] = {state, 0};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, (unsigned char *)data, 2);
    XCloseDisplay(d);
}

// A shown window with the pointer faked at the server, for the pointer's tests.
class PointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
        ASSERT_TRUE(input.ready());
        window = std::make_unique<Watched>();
        ASSERT_TRUE(vektest::showing(*window));
    }
    vektest::XInput input;
    std::unique_ptr<Watched> window;
};

struct Moves : juce::MouseListener {
    void mouseMove(const juce::MouseEvent &e) override { at.push_back(e.getScreenPosition()); }
    std::vector<juce::Point<int>> at;
};

} // namespace

TEST(XAnswers, AWindowsMinimisedStateFollowsItsWmStateWithoutAskingEachTime)
{
    VEKTEST_NEEDS_DISPLAY();
    Watched window;
    ASSERT_TRUE(vektest::showing(window));
    juce::ComponentPeer *peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const ::Window w = (::Window)peer->getNativeHandle();
    EXPECT_FALSE(peer->isMinimised());
    const unsigned long before = XNextRequest(toolkit_display());
    EXPECT_FALSE(peer->isMinimised());
    EXPECT_TRUE(window.isShowing());
    EXPECT_EQ(XNextRequest(toolkit_display()), before) << "the state was asked of the server again";

    set_wm_state(w, IconicState);
    EXPECT_TRUE(vektest::run_until([&] { return peer->isMinimised(); })) << "the iconic state was not heard";
    EXPECT_TRUE(vektest::run_until([&] { return window.changes == std::vector<bool>{true}; }));
    EXPECT_FALSE(window.isShowing());

    set_wm_state(w, NormalState);
    EXPECT_TRUE(vektest::run_until([&] { return !peer->isMinimised(); })) << "the normal state was not heard";
    EXPECT_TRUE(vektest::run_until([&] { return window.changes == std::vector<bool>{true, false}; }));
    EXPECT_TRUE(window.isShowing());
}

using XAnswersPointer = PointerTest;

TEST_F(XAnswersPointer, AMouseMoveReachesTheGlobalListenersWithoutAskingWhereThePointerIs)
{
    Moves moves;
    juce::Desktop::getInstance().addGlobalMouseListener(&moves);
    const juce::Rectangle<int> area = window->getScreenBounds();
    ASSERT_TRUE(input.move_to(area.getCentre()));
    ASSERT_TRUE(vektest::run_until([&] { return !moves.at.empty() && moves.at.back() == area.getCentre(); }));

    // a move the window hears sends the toolkit no request beyond a catch-up's own
    unsigned long before = XNextRequest(toolkit_display());
    vektest::toolkit_catch_up();
    const unsigned long caughtUp = XNextRequest(toolkit_display()) - before;
    before = XNextRequest(toolkit_display());
    ASSERT_TRUE(input.move_to(area.getCentre() + juce::Point<int>(5, 5)));
    EXPECT_EQ(XNextRequest(toolkit_display()) - before, caughtUp) << "the pointer was asked of the server";

    // where the last event left the pointer is where it rests: the timer sends no move
    const size_t heard = moves.at.size();
    vektest::run_until([] { return false; }, 0.5);
    EXPECT_EQ(moves.at.size(), heard) << "the timer sent a move to where the pointer rests";
    juce::Desktop::getInstance().removeGlobalMouseListener(&moves);
}

TEST_F(XAnswersPointer, TheTooltipWindowLooksWithoutAskingWhereThePointerIs)
{
    juce::TooltipWindow tips(nullptr, 100);
    // as the canvas's own tooltips do: the global listeners' timer asks the server at each tick
    juce::Desktop::getInstance().removeGlobalMouseListener(&tips);
    ASSERT_TRUE(input.move_to(window->getScreenBounds().getCentre()));
    vektest::run_until([] { return false; }, 0.3);
    const unsigned long before = XNextRequest(toolkit_display());
    vektest::run_until([] { return false; }, 0.5); // four looks
    EXPECT_EQ(XNextRequest(toolkit_display()), before) << "a look asked the server where the pointer is";
}
