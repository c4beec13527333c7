// The small widgets in a patcher view: a "closebutton" box shows its own
// button in each view, painted in the box's colours, and tells its
// clients "mousedown" once per real click; a box popup shows the later of
// two texts sent from another thread in one update, follows the box and
// goes with it; typing in a box hides the cursor until the mouse moves.
// Needs a display.
#include "ui/patcherview/tests/realinput.h"
#include "tests/support/ui/loop.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/MouseHider.h"
#include "ui/widgets/popup.h"
#include "ui/widgets/widgets.h"
#include "kernel/files/loader.h"
#include "patcher/jpatcher.h"

#include <thread>

using namespace viewtest;

namespace {

struct Client {
    object ob;
    long mousedowns;
};
vekclass *s_client;

void *client_notify(Client *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == gensym("mousedown"))
        ++x->mousedowns;
    return nullptr;
}

Client *client_new()
{
    if (!s_client) {
        s_client = class_new("vtestclosebuttonclient", nullptr, nullptr, sizeof(Client), nullptr, 0L);
        class_addmethod(s_client, (method)client_notify, "notify", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_client);
    }
    auto *x = (Client *)object_alloc(s_client);
    x->mousedowns = 0;
    return x;
}

class WidgetsInAView : public RealInputTest {
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        vekwidgets_init(); /* as the application's start-up step does */
    }
    void click(juce::Point<int> p)
    {
        to(p);
        button(true);
        button(false);
        settle(juce::MouseEvent::getDoubleClickTimeout()); // the next is a click of its own
    }
    PatcherComponent *show(const std::string &doc)
    {
        load(doc);
        PatcherComponent *canvas = nullptr;
        shown_ = showInWindow(&canvas);
        return canvas;
    }
    object *shown_ = nullptr;
};

TEST_F(WidgetsInAView, ACloseButtonBoxPaintsInItsColoursAndNotifiesOnceAClick)
{
    PatcherComponent *canvas =
        show(document({box("closebutton", "obj-1", 40, 40, 20, 20, "\"bgcolor\": [1.0, 0.0, 0.0, 1.0]")}, {},
                      "\"locked\": 1"));
    ASSERT_NE(canvas, nullptr);
    BoxComponent *component = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_NE(component, nullptr);
    auto *button = dynamic_cast<CloseButton *>(component->getContainedComponent());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBox(), (object *)boxnamed("obj-1"));
    const juce::Image im = button->createComponentSnapshot(button->getLocalBounds());
    EXPECT_EQ(im.getPixelAt(button->getWidth() / 2, 3), juce::Colour(juce::Colours::red));

    Client *c = client_new();
    ASSERT_EQ(object_attach_byptr(c, boxnamed("obj-1")), VEK_ERR_NONE);
    const juce::Point<int> centre = button->getScreenBounds().getCentre();
    click(centre);
    EXPECT_EQ(c->mousedowns, 1);
    click(centre);
    EXPECT_EQ(c->mousedowns, 2);
    object_detach_byptr(c, boxnamed("obj-1"));
    object_free(c);
}

TEST_F(WidgetsInAView, APopupShowsTheLaterOfTwoTextsFromAnotherThreadInOneUpdate)
{
    // a patcher whose first view is in a window, where popups point
    const std::string doc = document({box("newobj", "obj-1", 40, 40, 80, 22, "\"text\": \"print p\"")});
    auto *p = (object *)jpatcher_load_frombuffer("popups", 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("vis"));
    PatcherComponent *canvas = nullptr;
    ASSERT_TRUE(vektest::run_until([&] {
        if (object *first = (object *)jpatcher_get_firstview((_jpatcher *)p))
            object_method(first, gensym("patchercomponent"), &canvas);
        return canvas && vektest::mapped(*canvas);
    }));
    _jbox *b = jpatcher_getboxfromid((_jpatcher *)p, gensym("obj-1"));
    object *print = (object *)jbox_getobject(b);
    auto *popper = (Popper *)popup_new();
    std::thread([&] {
        popup_show(popper, print, "first");
        popup_show(popper, print, "second");
    }).join();
    ASSERT_TRUE(vektest::run_until([&] { return popper->getUpdateCount() >= 1; }));
    settle(100); // and no second update
    EXPECT_EQ(popper->getUpdateCount(), 1);
    ASSERT_NE(popper->getBubble(), nullptr);
    EXPECT_EQ(popper->getBubble()->getText(), "second");
    EXPECT_EQ(popper->getBubble()->getBoxComponent(), canvas->getBoxComponent((object *)b));
    EXPECT_TRUE(popper->getBubble()->isVisible());

    // the box goes: so does its bubble
    object_free(b);
    EXPECT_TRUE(vektest::run_until([&] { return popper->getBubble() == nullptr; }));
    popup_free(popper);
    object_free(p);

    popup_show(nullptr, nullptr, "nothing");
    popup_free(nullptr);
    for (bool elsewhere : {false, true}) { // freed before its update runs, here or from another thread
        void *pending = popup_new();
        popup_show(pending, nullptr, "never shown");
        if (elsewhere)
            std::thread([pending] { popup_free(pending); }).join();
        else
            popup_free(pending);
        settle();
    }
}

TEST_F(WidgetsInAView, TypingInABoxHidesTheCursorUntilTheMouseMoves)
{
    PatcherComponent *canvas = show(document({box("newobj", "obj-1", 40, 40, 80, 22, "\"text\": \"print p\"")}));
    ASSERT_NE(canvas, nullptr);
    BoxComponent *component = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_NE(component, nullptr);
    const juce::Point<int> at = component->getScreenBounds().getCentre();
    to(at);
    click(at); // selects the box
    tap("Return"); // and starts editing it
    ASSERT_TRUE(component->isEditing());
    MouseHider *hider = MouseHider::getInstance();
    to(at + juce::Point<int>(10, 0));
    EXPECT_FALSE(hider->isHidden());
    tap("x");
    EXPECT_TRUE(hider->isHidden());
    to(at + juce::Point<int>(20, 0));
    EXPECT_FALSE(hider->isHidden());
    tap("Escape");
}

} // namespace
