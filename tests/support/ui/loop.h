// Waiting in the interface tests: the kernel's main-thread queues and the
// toolkit's message loop run together, until what the test waits for
// holds or a deadline passes (long enough that only a stuck test meets it,
// so a loaded machine only makes the tests slower).
#pragma once

#include <functional>

namespace vektest {

constexpr double k_patience_seconds = 15;

// Whether there is a display (the tests of real windows run under Xvfb).
bool have_display();

// One pass of the kernel's queues and one of the message loop.
void pump();

// Pumps until done() holds or the deadline passes; answers done().
bool run_until(const std::function<bool()> &done, double seconds = k_patience_seconds);

} // namespace vektest

// The first statement of a test of real windows.
#define VEKTEST_NEEDS_DISPLAY()                                                                                        \
    if (!vektest::have_display())                                                                                      \
    GTEST_SKIP() << "no display: the window tests run under Xvfb"
