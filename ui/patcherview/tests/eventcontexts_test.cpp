#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// Every event the toolkit dispatches runs in a kernel context of kind "ui":
// a real press on a box of a shown view reaches the view's mouse listener
// inside variant 512; a key inside 768, also when it is dispatched from
// inside a press's handler, after which the press's context is back; a
// window's paint inside 770; a window event inside 771. Outside any event
// no context is open. Needs a display.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_eventcontexts.h"

#include "kernel/eventcontext.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

std::string current()
{
    eventcontext *ec = eventcontext_get();
    return ec ? std::to_string(ec->kind) + "/" + std::to_string(ec->variant) : "none";
}

struct Client {
    object ob;
    std::vector<std::string> *heard;
};
vekclass *s_client;

void client_down(Client *x, object *, double, double, long) { x->heard->push_back("mousedown " + current()); }

Client *client()
{
    if (!s_client) {
        s_client = class_new("vtestcontextclient", nullptr, nullptr, sizeof(Client), nullptr, 0L);
        class_addmethod(s_client, (method)client_down, "mousedown", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_client);
    }
    auto *x = (Client *)object_alloc(s_client);
    x->heard = new std::vector<std::string>();
    return x;
}

// A desktop window hearing the mouse, keys, paints and resizes; a press
// can run a key through the toolkit's dispatch from inside its handler.
struct Heard : juce::Component {
    Heard()
    {
        setWantsKeyboardFocus(true);
        setOpaque(true);
        setBounds(300, 300, 120, 80);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
        toFront(true);
    }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        paints.push_back(current());
    }
    void mouseDown(const juce::MouseEvent &) override
    {
        heard.push_back("down " + current());
        if (input) {
            input->tap("a");
            heard.push_back("down again " + current());
        }
    }
    bool keyPressed(const juce::KeyPress &) override
    {
        heard.push_back("key " + current());
        return true;
    }
    void resized() override { heard.push_back("resized " + current()); }
    vektest::XInput *input = nullptr;
    std::vector<std::string> heard, paints;
};

class EventContextTest : public ViewTest {
protected:
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
        ASSERT_TRUE(input_.ready());
        patcherview_initjuce();
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        patcherview_uninitjuce();
    }
    vektest::XInput input_;
};

TEST_F(EventContextTest, APressOnABoxReachesTheViewsListenerInAMouseContext)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_TRUE(shown && canvas);
    BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(box && box->isShowing());
    Client *c = client();
    EXPECT_EQ(object_method(shown, VEK_SYM("addmouselistener"), c), nullptr);
    EXPECT_TRUE(input_.click(box->getScreenBounds().getCentre()));
    EXPECT_EQ(*c->heard, std::vector<std::string>{"mousedown 2/512"});
    EXPECT_EQ(current(), "none");
    object_method(shown, VEK_SYM("removemouselistener"), c);
    delete c->heard;
    object_free(c);
}

TEST_F(EventContextTest, KeysPaintsAndWindowEventsHaveTheirOwnAndNestedDispatchNests)
{
    Heard window;
    ASSERT_TRUE(vektest::showing(window));
    ASSERT_TRUE(vektest::run_until([&] { return window.getPeer()->isFocused() && !window.paints.empty(); }));
    for (const std::string &p : window.paints)
        EXPECT_EQ(p, "2/770");
    window.heard.clear();

    window.input = &input_;
    EXPECT_TRUE(input_.click({340, 330}));
    window.input = nullptr;
    EXPECT_EQ(window.heard, (std::vector<std::string>{"down 2/512", "key 2/768", "down again 2/512"}));
    EXPECT_EQ(current(), "none");

    // a size change from the X server: the toolkit hears a configure event
    window.heard.clear();
    {
        ::Display *d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XResizeWindow(d, (::Window)(uintptr_t)window.getPeer()->getNativeHandle(), 160, 90);
        XSync(d, False);
        XCloseDisplay(d);
    }
    ASSERT_TRUE(vektest::run_until([&] { return window.getWidth() == 160; }));
    ASSERT_FALSE(window.heard.empty());
    EXPECT_EQ(window.heard.front(), "resized 2/771");
    EXPECT_EQ(current(), "none");
}

} // namespace
