// The view tests with real input: the pointer and keyboard faked at the X
// server over views shown in windows. Only the program of the patcher
// view's own tests links the X test extension.
#pragma once

#include "ui/patcherview/tests/viewtest.h"

namespace viewtest {

// A view test with the real pointer and keyboard, faked at the X server;
// skipped without a display. Each call waits for the toolkit to handle it.
class RealInputTest : public ViewTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static void settle(int ms = 80);
    void to(juce::Point<int> screen);
    void button(bool down);
    // A key by its X name ("Shift_L", "Return", "x") going down or up; tap does both.
    void key(const char *name, bool down);
    void tap(const char *name);

private:
    void *display_ = nullptr;
};

} // namespace viewtest
