// A still window takes no frames: a window's frame timer stops once it has
// nothing to repaint, and the next repaint starts it again.
#include "tests/support/ui/loop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace {

// Runs the loop until the count stays put for half a second; false when it
// never does within the patience.
bool stops(const int &count)
{
    int last = -1;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + vektest::k_patience_seconds * 1000;
    while (juce::Time::getMillisecondCounterHiRes() < deadline) {
        if (count == last)
            return true;
        last = count;
        vektest::run_until([] { return false; }, 0.5);
    }
    return false;
}

} // namespace

TEST(Frames, AStillWindowTakesNoFramesAndARepaintStartsThemAgain)
{
    VEKTEST_NEEDS_DISPLAY();
    juce::DocumentWindow window("frames", juce::Colours::white, 0, false);
    window.setUsingNativeTitleBar(true);
    window.setBounds(100, 100, 200, 150);
    window.addToDesktop(window.getDesktopWindowStyleFlags());
    window.setVisible(true);
    int frames = 0;
    juce::VBlankAttachment counter(&window, [&] { ++frames; });
    ASSERT_TRUE(vektest::run_until([&] { return frames > 0; })) << "a window just shown takes frames";
    ASSERT_TRUE(stops(frames)) << "the frames of a still window went on";
    const int still = frames;
    vektest::run_until([] { return false; }, 1.0);
    EXPECT_EQ(frames, still) << "a still window took frames";
    window.repaint();
    ASSERT_TRUE(vektest::run_until([&] { return frames > still; })) << "a repaint started no frames";
    // the frames end with the drawing, not 3 s later when the back buffer goes
    // (100 a second until then)
    const int drawn = frames;
    vektest::run_until([] { return false; }, 2.0);
    EXPECT_LT(frames - drawn, 20) << "a window that had drawn went on taking frames";
    window.removeFromDesktop();
}
