// The deadline wait of wait.h.
#include "tests/support/wait.h"

#include <chrono>
#include <thread>

namespace vektest {

// Checks done() before the clock, so a condition that already holds succeeds even with zero
// seconds, and step() runs only while it does not.
bool run_until(const std::function<bool()> &done, const std::function<void()> &step, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        std::this_thread::yield();
    }
    return true;
}

} // namespace vektest
