// The view tests with real input (see realinput.h).
#include "ui/patcherview/tests/realinput.h"
#include "tests/support/ui/loop.h"

namespace viewtest {

void RealInputTest::SetUp()
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_TRUE(input_.ready());
}

void RealInputTest::settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

} // namespace viewtest
