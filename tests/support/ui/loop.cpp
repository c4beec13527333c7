// The waits of loop.h.
#include "tests/support/ui/loop.h"
#include "tests/support/queues.h"
#include "tests/support/wait.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace vektest {

// One pump runs the kernel's queues and then JUCE's message loop for a millisecond; run_until
// passes pump to the general wait as its step.
bool have_display()
{
    const char *d = std::getenv("DISPLAY");
    return d && *d;
}

void pump()
{
    pump_queues();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

bool run_until(const std::function<bool()> &done, double seconds) { return run_until(done, pump, seconds); }

} // namespace vektest
