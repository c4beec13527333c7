// The kernel environment (see kernel.h).
#include "tests/support/kernel.h"
#include "tests/support/startup.h"
#include "kernel/vek.h"

#include <utility>

namespace vektest {

namespace {

// Brings the kernel up in SetUp, before the first test, and then runs the program's own set-up,
// which can therefore rely on a started kernel.
class KernelEnvironment : public ::testing::Environment {
public:
    KernelEnvironment(long flags, std::function<void()> then) : flags_(flags), then_(std::move(then)) {}
    void SetUp() override
    {
        vektest::start(flags_);
        // A failed assertion returns from SetUp, so then_ is skipped.
        ASSERT_EQ(vek_core_isinitialized(), 1);
        if (then_)
            then_();
    }

private:
    long flags_;
    std::function<void()> then_;
};

} // namespace

::testing::Environment *start_kernel(long target_flags, std::function<void()> then)
{
    // gtest takes ownership of the environment, so callers must not delete the returned pointer.
    return ::testing::AddGlobalTestEnvironment(new KernelEnvironment(target_flags, std::move(then)));
}

} // namespace vektest
