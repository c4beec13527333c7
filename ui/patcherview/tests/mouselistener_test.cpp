// Objects listening to the mouse over a canvas: a real press on a box in a
// shown patcher reaches every listener as "mousedown" and "mouseup" in
// patcher coordinates; removing a listener removes only its own adapter.
// Needs a display (the events go through the X server).
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <sstream>

using namespace viewtest;

namespace {

struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

vekclass *s_listener;

void listener_heard(Listener *x, const char *name, double px, double py)
{
    std::ostringstream s;
    s << name << " " << px << " " << py;
    x->heard->push_back(s.str());
}
void listener_down(Listener *x, object *, double px, double py, long) { listener_heard(x, "mousedown", px, py); }
void listener_up(Listener *x, object *, double px, double py, long) { listener_heard(x, "mouseup", px, py); }

Listener *listener()
{
    if (!s_listener) {
        s_listener = class_new("vtestlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0L);
        class_addmethod(s_listener, (method)listener_down, "mousedown", ATOM_CANT, 0L);
        class_addmethod(s_listener, (method)listener_up, "mouseup", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_listener);
    }
    auto *x = (Listener *)object_alloc(s_listener);
    x->heard = new std::vector<std::string>();
    return x;
}

void free_listener(Listener *x)
{
    delete x->heard;
    object_free(x);
}

class MouseListenerTest : public ViewTest {
protected:
    void SetUp() override
    {
        const char *d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no display: the window tests run under Xvfb";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override
    {
        if (display_)
            XCloseDisplay(display_);
        ViewTest::TearDown();
    }
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(150); }
    // A real press and release, then the events handled: until the last
    // listener has heard the release (a loaded X server is slow), at most 3 s.
    void click(juce::Point<int> at, const Listener *last)
    {
        const size_t before = last->heard->size();
        XTestFakeMotionEvent(display_, -1, at.x, at.y, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
        const juce::uint32 end = juce::Time::getMillisecondCounter() + 3000;
        while (last->heard->size() < before + 2 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        settle();
    }
    Display *display_ = nullptr;
};

TEST_F(MouseListenerTest, EveryListenerHearsAPressUntilItIsRemoved)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_TRUE(shown && canvas);
    settle();
    BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(box && box->isShowing());
    const juce::Point<int> centre = box->getScreenBounds().getCentre();

    Listener *first = listener(), *second = listener();
    for (Listener *l : {first, second})
        EXPECT_EQ(object_method(shown, VEK_SYM("addmouselistener"), l), nullptr);
    click(centre, second);
    const std::vector<std::string> press = {"mousedown 50 31", "mouseup 50 31"};
    EXPECT_EQ(*first->heard, press);
    EXPECT_EQ(*second->heard, press);

    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), first), 0);
    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), first), -1);
    click(centre, second);
    EXPECT_EQ(first->heard->size(), 2u) << "a removed listener still hears the mouse";
    EXPECT_EQ(second->heard->size(), 4u);
    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), second), 0);
    free_listener(first);
    free_listener(second);
}

} // namespace
