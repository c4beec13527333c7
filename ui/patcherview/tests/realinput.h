// The view tests with real input: the pointer and keyboard faked at the X
// server (tests/support/ui/xinput.h) over views shown in windows.
#pragma once

#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/xinput.h"

namespace viewtest {

// A view test with the real pointer and keyboard; skipped without a
// display. Each call waits until the toolkit has handled its event.
class RealInputTest : public ViewTest {
protected:
    void SetUp() override;
    static void settle(int ms = 80);
    void to(juce::Point<int> screen) { EXPECT_TRUE(input_.move_to(screen)); }
    void button(bool down) { EXPECT_TRUE(input_.button(down)); }
    // A key by its X name ("Shift_L", "Return", "x") going down or up; tap does both.
    void key(const char *name, bool down) { EXPECT_TRUE(input_.key(name, down)); }
    void tap(const char *name) { EXPECT_TRUE(input_.tap(name)); }

private:
    vektest::XInput input_;
};

} // namespace viewtest
