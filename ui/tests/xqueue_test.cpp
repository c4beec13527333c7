// The X connection of many windows: the toolkit's connection does not hear
// every top-level window's structure changes through the root, and events
// read from the server during a request that waits for a reply are handed
// on, not left queued until more data arrives.
#include <gtest/gtest.h> // before the X headers, whose macros clash with its names
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/tests/windowtest.h"
#include "ui/windows/platform.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

using namespace wintest;
using XQueue = WindowTest;

::Display *toolkit_display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

int queued() { return XEventsQueued(toolkit_display(), QueuedAlready); }

TEST_F(XQueue, TheRootsStructureChangesAreNotHeard)
{
    owner_window(make_owner());
    ::Display *d = toolkit_display();
    XWindowAttributes root{};
    ASSERT_TRUE(XGetWindowAttributes(d, DefaultRootWindow(d), &root));
    EXPECT_EQ(root.your_event_mask & SubstructureNotifyMask, 0);
}

// The first window readies the keys on the toolkit's connection in the
// environment's locale and leaves the process's own as it was.
TEST_F(XQueue, ReadyingTheKeysLeavesTheProcesssLocaleAsItWas)
{
    const std::string was = setlocale(LC_ALL, nullptr);
    const char *env = getenv("LC_ALL");
    const std::string envWas = env ? env : "";
    setenv("LC_ALL", "C", 1);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    owner_window(make_owner());
    vek_x11_prepare_keys();
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C.UTF-8");
    if (env)
        setenv("LC_ALL", envWas.c_str(), 1);
    else
        unsetenv("LC_ALL");
    setlocale(LC_ALL, was.c_str());
}

// Moves that neither uncover nor resize a window send its configure events
// and nothing the server would send later, so only the windows' own frame
// watch can hand them on.
TEST_F(XQueue, EventsReadDuringARequestAreHandedOnWithoutMoreData)
{
    std::vector<t_jwind *> windows;
    for (int i = 0; i < 4; ++i) {
        windows.push_back(owner_window(make_owner(60 + 250 * i, 400, 200, 100)));
        object_method(windows.back(), VEK_SYM("vis"));
    }
    ASSERT_TRUE(run_until([&] { return desktop_of(windows.back())->isShowing() && queued() == 0; }));
    vektest::pump();
    for (int round = 0; round < 3; ++round) {
        for (t_jwind *w : windows) {
            VekTopLevelWindow *top = desktop_of(w);
            top->setTopLeftPosition(top->getPosition().translated(round % 2 ? -2 : 2, 0));
        }
        XSync(toolkit_display(), False);
        ASSERT_GT(queued(), 0);
        EXPECT_TRUE(run_until([] { return queued() == 0; }, 5));
    }
    for (t_jwind *w : windows)
        object_method(w, VEK_SYM("invis"));
}

} // namespace
