// The device window inside a host (a stand-in host): the device area and
// its visible part place the window and shift the canvas, the scale factor
// becomes the view's zoom, the window shows above the host's window, and
// hostile rectangles give no negative size. Audio input needs no
// permission here: a request is answered granted, later, on the main thread.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/hostwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace desktoptest;

namespace {

// Sends the device window attributes and messages through the object interface and reads the
// result back from the JUCE components. The fixture makes an owner whose component is content,
// then a "tarnwind" object that takes the owner as its argument, so the owner has to exist first.
// The rects helper feeds the geometry that both fixture tests rely on, and take(owner) returns
// what the window told its owner. The permission test stands apart, with an owner as its client
// and no window.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = owner_new();
        owner->component = &content;
        atom a;
        atom_setobj(&a, owner);
        window = (object *)object_new_typed(gensym("nobox"), gensym("tarnwind"), 1, &a);
    }
    void TearDown() override
    {
        // The window was built around the owner, so it goes while the owner still exists.
        if (window)
            object_free(window);
        object_free(owner);
    }
    // Eight numbers: x, y, width and height of the device area, then the same four for its visible
    // part, measured from the area's own corner.
    void rects(std::vector<t_atom_long> v) { object_attr_setlong_array(window, gensym("devicerects"), (long)v.size(), v.data()); }
    t_owner *owner = nullptr;
    object *window = nullptr;
    juce::Component content;
};

TEST_F(HostWindowTest, TheVisiblePartOfTheDeviceAreaPlacesTheWindowAndShiftsTheCanvas)
{
    ASSERT_NE(window, nullptr);
    TarnDeviceComponent *c = tarnwind_getcomponent(window);
    ASSERT_NE(c, nullptr);
    // The visible part starts 20 down in an area at y 200, so the window lands at 200 + 20 = 220
    // and is 150 high. The canvas keeps its full height of 170 and moves to y -20, which brings
    // its row 20 to the window's top.
    rects({100, 200, 400, 170, 0, 20, 400, 150});
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(100, 220, 400, 150));
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, -20, 400, 170));
    object_attr_setfloat(window, gensym("scalefactor"), 1.5);
    EXPECT_EQ(owner->zoom, 1.5) << "the view's zoom";

    // The position lies near the ends of the int range, the widths are negative, and 1000000000000
    // does not fit a 32-bit int.
    rects({2000000000, -2000000000, -50, 1000000000000LL, 0, 0, -7, 1000000000000LL});
    EXPECT_GE(c->getWidth(), 0);
    EXPECT_GE(c->getHeight(), 0);
    EXPECT_GE(content.getWidth(), 0);
    // The sum is computed in int, so this holds only if the bottom edge stays in range as well.
    EXPECT_GE(c->getY() + c->getHeight(), c->getY()) << "no overflow";

    EXPECT_EQ(object_method(window, gensym("close")), nullptr);
    EXPECT_EQ(take(owner).back(), "close") << "closing closes the view, with no question of its own";
}

TEST_F(HostWindowTest, ShowsAboveTheHostsWindowAtTheVisiblePart)
{
    VEKTEST_NEEDS_DISPLAY();
    juce::Component host;
    host.setBounds(50, 60, 600, 500);
    host.addToDesktop(0);
    host.setVisible(true);
    ASSERT_TRUE(vektest::showing(host));
    // The host's peer, and with it the native handle, exists only once the host is on the desktop.
    // The attribute takes an object pointer, so the handle is passed as one.
    object_attr_setobj(window, gensym("nativehandle"), (object *)host.getPeer()->getNativeHandle());
    rects({100, 200, 400, 170, 0, 20, 400, 150});
    object_method(window, gensym("vis"));
    auto *c = dynamic_cast<TarnDeviceWindowComponent *>(tarnwind_getcomponent(window));
    ASSERT_NE(c, nullptr);
    juce::Component *holder = c->getHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(vektest::showing(*holder));
    EXPECT_EQ(content.getParentComponent(), c);
    const juce::Point<int> origin = host.getScreenPosition();
    // The rectangles count from the host's corner and the holder's bounds from the screen's, so
    // the host's screen position is added.
    EXPECT_EQ(holder->getBounds(), juce::Rectangle<int>(100, 220, 400, 150) + origin);
    EXPECT_EQ(c->getScreenPosition(), origin + juce::Point<int>(100, 220));
    Display *d = XOpenDisplay(nullptr);
    Window parent = 0;
    // The hint names the window this one is to stay above. Parent starts at 0, so a missing hint
    // fails the comparison below.
    XGetTransientForHint(d, (Window)(uintptr_t)holder->getPeer()->getNativeHandle(), &parent);
    XCloseDisplay(d);
    EXPECT_EQ(parent, (Window)(uintptr_t)host.getPeer()->getNativeHandle()) << "kept above the host's window";

    object_method(window, gensym("invis"));
    EXPECT_EQ(c->getHolder(), nullptr);
    // The canvas belongs to the fixture, so hiding must hand it back without a parent.
    EXPECT_EQ(content.getParentComponent(), nullptr);
}

TEST(AudioPermission, BothQueriesAnswerYesAndARequestIsGrantedLaterOnTheMainThread)
{
    t_owner *client = owner_new();
    EXPECT_EQ(avauthchecker_hasaudioauthorization(), 1);
    EXPECT_EQ(avauthchecker_hasrequestedaudioauthorization(), 1);
    avauthchecker_requestaudioauthorization((object *)client);
    // Nothing has run the message loop since the request, so an answer already recorded here would
    // have been sent from inside the call.
    EXPECT_TRUE(take(client).empty()) << "the answer comes later";
    ASSERT_TRUE(vektest::run_until([&] { return heard(client, "audiocaptureauth 1"); }));
    object_free(client);
}

} // namespace
