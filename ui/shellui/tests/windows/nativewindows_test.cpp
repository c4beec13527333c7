// Window order and input state on a display: the front-to-back order of
// three windows with its one wrap-around, zooming, the kiosk mode of a
// hidden menu bar, the keys and mouse button pressed through the X test
// extension, and the clipboard's change count.
#include "ui/shellui/nativewindows.h"
#include "ui/shellui/tests/windows/windowtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using windowtest::User;

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.ready()) << "needs a display";
        for (const char *name : {"W3", "W2", "W1"}) {   // the last shown is in front
            auto w = std::make_unique<juce::DocumentWindow>(name, juce::Colours::white, juce::DocumentWindow::allButtons);
            w->setResizable(true, false);
            w->setBounds(100 + 40 * int(windows.size()), 100, 300, 200);
            w->setVisible(true);
            w->toFront(true);
            windows.insert(windows.begin(), std::move(w));
        }
        // Shown by the server, the last one raised over the others.
        ASSERT_TRUE(windowtest::runUntil([&] {
            for (auto &w : windows)
                if (!windowtest::mapped(*w))
                    return false;
            return cocoa_utils_topwindow() == view(0);
        }));
    }
    void *view(size_t i) { return nativewindows_viewof(windows[i].get()); }
    std::vector<std::unique_ptr<juce::DocumentWindow>> windows;   // W1 (front), W2, W3
    User user;
};

TEST_F(Windows, OrderRunsFrontToBackAndOnlyPreviousWraps)
{
    ASSERT_NE(view(0), nullptr);
    EXPECT_EQ(nativewindows_windowforview(view(1)), windows[1].get());
    EXPECT_EQ(nativewindows_windowforview(windows[1].get()), windows[1].get());   // the component names it too
    EXPECT_EQ(cocoa_utils_topwindow(), view(0));
    EXPECT_EQ(cocoa_utils_bottomwindow(), view(2));
    EXPECT_EQ(cocoa_utils_nextwindow(view(0)), view(1));
    EXPECT_EQ(cocoa_utils_nextwindow(view(2)), nullptr);
    EXPECT_EQ(cocoa_utils_prevwindow(view(0)), view(2));
    EXPECT_EQ(cocoa_utils_prevwindow(view(1)), view(0));
    int stranger;
    EXPECT_EQ(cocoa_utils_nextwindow(&stranger), nullptr);
    EXPECT_EQ(cocoa_utils_prevwindow(&stranger), nullptr);

    // The server raising the back window (as a window manager does on a
    // click) reorders the list.
    user.raise(*windows[2]);
    EXPECT_TRUE(windowtest::runUntil([&] { return cocoa_utils_topwindow() == view(2); }));
    EXPECT_EQ(cocoa_utils_nextwindow(view(2)), view(0));
    // A hidden window is not in the list.
    windows[0]->setVisible(false);
    EXPECT_EQ(cocoa_utils_nextwindow(view(2)), view(1));
}

TEST_F(Windows, ZoomMaximisesAndRestores)
{
    const juce::Rectangle<int> before = windows[0]->getBounds();
    cocoa_utils_zoom(view(0));
    EXPECT_TRUE(windowtest::runUntil([&] { return windows[0]->isFullScreen(); }));
    cocoa_utils_zoom(view(0));
    EXPECT_TRUE(windowtest::runUntil([&] { return !windows[0]->isFullScreen() && windows[0]->getBounds() == before; }))
        << windows[0]->getBounds().toString();
}

TEST_F(Windows, HiddenMenuBarGivesTheScreenToTheFrontWindow)
{
    cocoa_utils_showmenubar(0);
    EXPECT_EQ(juce::Desktop::getInstance().getKioskModeComponent(), windows[0].get());
    cocoa_utils_showmenubar(1);
    EXPECT_EQ(juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
}

TEST_F(Windows, KeysAndTheMouseButtonAsTheyArePressed)
{
    struct Case {
        KeySym key;
        long (*down)();
        long held;   // the query's answer while the key is held: the right-hand keys don't count
    } cases[] = {{XK_Shift_L, cocoa_utils_shiftdown, 1},  {XK_Shift_R, cocoa_utils_shiftdown, 0},
                 {XK_Control_L, cocoa_utils_cmddown, 1}, {XK_Control_R, cocoa_utils_cmddown, 0},
                 {XK_Alt_L, cocoa_utils_optiondown, 1},  {XK_Alt_R, cocoa_utils_optiondown, 0},
                 {XK_Super_L, cocoa_utils_ctrldown, 1},  {XK_Super_R, cocoa_utils_ctrldown, 0}};
    for (const Case &c : cases) {
        const long code = long(user.code(c.key));
        ASSERT_NE(code, 0) << XKeysymToString(c.key);
        EXPECT_EQ(c.down(), 0) << XKeysymToString(c.key);
        EXPECT_EQ(cocoa_utils_keydown(code), 0);
        user.key(c.key, true);
        EXPECT_EQ(c.down(), c.held) << XKeysymToString(c.key);
        EXPECT_EQ(cocoa_utils_keydown(code), 1) << XKeysymToString(c.key);
        user.key(c.key, false);
        EXPECT_EQ(c.down(), 0) << XKeysymToString(c.key);
    }
    // Any key by its X key code; only the low 16 bits count.
    for (KeySym key : {XK_a, XK_Return, XK_Left}) {
        const long code = long(user.code(key));
        user.key(key, true);
        EXPECT_EQ(cocoa_utils_keydown(code | 0x10000), 1) << XKeysymToString(key);
        user.key(key, false);
        EXPECT_EQ(cocoa_utils_keydown(code), 0) << XKeysymToString(key);
    }
    EXPECT_EQ(cocoa_utils_keydown(0), 0);

    // Caps Lock reads as on between two presses.
    user.tap(XK_Caps_Lock);
    EXPECT_EQ(cocoa_utils_alphalockdown(), 1);
    user.tap(XK_Caps_Lock);
    EXPECT_EQ(cocoa_utils_alphalockdown(), 0);

    user.moveTo({250, 250});
    user.button(true);
    EXPECT_EQ(cocoa_utils_leftmousebuttondown(), 1);
    user.button(false);
    EXPECT_EQ(cocoa_utils_leftmousebuttondown(), 0);
}

TEST_F(Windows, CommandPeriodCountsWhileTheApplicationIsInFront)
{
    user.click(*windows[0]);   // focus makes it the active application
    ASSERT_TRUE(windowtest::runUntil([] { return juce::Process::isForegroundProcess(); }));
    user.key(XK_period, true);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 0);   // period alone
    user.key(XK_Control_L, true);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 1);
    user.key(XK_period, false);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 0);
    user.key(XK_Control_L, false);
}

TEST(Clipboard, ChangeCountGrowsOncePerChange)
{
    const long start = cocoa_utils_pasteboardchangenumber();
    juce::SystemClipboard::copyTextToClipboard("first " + juce::String(start));
    const long first = cocoa_utils_pasteboardchangenumber();
    EXPECT_EQ(first, start + 1);
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), first);
    juce::SystemClipboard::copyTextToClipboard("second");
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), first + 1);
}

} // namespace
