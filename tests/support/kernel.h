// The kernel environment of a test program: one gtest environment runs the
// program's start-up list (tests/support/startup.h) with the program's
// target flags, as the application does, and then the program's own set-up
// (its test classes). Environments run
// after the test main has made the temporary home, so the kernel's logs and
// settings go there.
#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace vektest {

// Registers the environment; use as a namespace-scope initialiser:
//   ::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { ... });
::testing::Environment *start_kernel(long target_flags, std::function<void()> then = {});

} // namespace vektest
