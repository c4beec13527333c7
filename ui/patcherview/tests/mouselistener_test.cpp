// Objects listening to the mouse over a canvas: a real press on a box in a
// shown patcher reaches every listener as "mousedown" and "mouseup" in
// patcher coordinates; removing a listener removes only its own adapter.
// Needs a display (the events go through the X server).
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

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
        VEKTEST_NEEDS_DISPLAY();
        ASSERT_TRUE(input_.ready());
    }
    // A real press and release, handled by the toolkit before it returns.
    void click(juce::Point<int> at) { EXPECT_TRUE(input_.click(at)); }
    vektest::XInput input_;
};

TEST_F(MouseListenerTest, EveryListenerHearsAPressUntilItIsRemoved)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_TRUE(shown && canvas);
    BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(box && box->isShowing());
    const juce::Point<int> centre = box->getScreenBounds().getCentre();

    Listener *first = listener(), *second = listener();
    for (Listener *l : {first, second})
        EXPECT_EQ(object_method(shown, VEK_SYM("addmouselistener"), l), nullptr);
    click(centre);
    const std::vector<std::string> press = {"mousedown 50 31", "mouseup 50 31"};
    EXPECT_EQ(*first->heard, press);
    EXPECT_EQ(*second->heard, press);

    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), first), 0);
    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), first), -1);
    click(centre);
    EXPECT_EQ(first->heard->size(), 2u) << "a removed listener still hears the mouse";
    EXPECT_EQ(second->heard->size(), 4u);
    EXPECT_EQ((t_ptr_int)object_method(shown, VEK_SYM("removemouselistener"), second), 0);
    free_listener(first);
    free_listener(second);
}

} // namespace
