// The view tests with real input (see realinput.h).
#include "ui/patcherview/tests/realinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace viewtest {

void RealInputTest::SetUp()
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
}

void RealInputTest::TearDown()
{
    if (display_)
        XCloseDisplay((Display *)display_);
    display_ = nullptr;
    ViewTest::TearDown();
}

void RealInputTest::settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

void RealInputTest::to(juce::Point<int> p)
{
    XTestFakeMotionEvent((Display *)display_, -1, p.x, p.y, CurrentTime);
    XSync((Display *)display_, False);
    settle();
}

void RealInputTest::button(bool down)
{
    XTestFakeButtonEvent((Display *)display_, 1, down, CurrentTime);
    XSync((Display *)display_, False);
    settle();
}

void RealInputTest::key(const char *name, bool down)
{
    auto *d = (Display *)display_;
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(name)), down, CurrentTime);
    XSync(d, False);
    settle();
}

void RealInputTest::tap(const char *name)
{
    key(name, true);
    key(name, false);
}

} // namespace viewtest
