// The plug-in's editor in its window and as a box view, on the display.
#include "audio/plugins/tests/pluginhost.h"

#include <gtest/gtest.h>

using namespace plugintest;

namespace {

// The object header must come first, because the kernel handles a Client through an object
// pointer. The count goes up in client_notify and shows whether a way of closing the editor was
// announced.
struct Client {
    object ob;
    long closings;
};
vekclass *s_client = nullptr;

// Receives every notification of the object the client is attached to, so it filters by message.
// Comparing pointers is enough because gensym gives the same symbol for the same text.
void client_notify(Client *c, symbol *, symbol *msg, void *, void *)
{
    if (msg == gensym("windowclosing"))
        c->closings++;
}

Client *client_new()
{
    // Each test makes its own client, but the class is registered once per process and reused from
    // the static pointer.
    if (!s_client) {
        s_client = class_new("plugintestclient", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(s_client, (method)client_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_client);
    }
    return (Client *)object_alloc(s_client);
}

// Attaches a client to the wrapper around each test. The base SetUp runs first because the
// attachment needs x, and TearDown detaches while x is still there.
class Editor : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        client = client_new();
        object_attach_byptr(client, x);
    }
    void TearDown() override
    {
        object_detach_byptr(client, x);
        object_free(client);
        WrapperTest::TearDown();
    }
    juce::Component *component()
    {
        // The start value is neither null nor a real component, so a null result proves that the
        // message wrote null and did not just leave the variable alone.
        juce::Component *c = (juce::Component *)1;
        object_method(x, gensym("getcomponent"), &c);
        return c;
    }
    std::vector<double> rect()
    {
        // The order is left, top, width, height, as the expected values below show.
        double r[4] = {};
        object_attr_getdouble_array(x, gensym("windowrect"), 4, r);
        return {r[0], r[1], r[2], r[3]};
    }

    Client *client = nullptr;
};

TEST_F(Editor, OpensAtItsPlaceSizedToThePluginsOwnEditorAndMovesOnlyWhenAsked)
{
    EXPECT_EQ(component(), nullptr);
    // The last two arguments are the position. On the first open zeros give the default place, 100
    // 100.
    object_method(x, gensym("openeditor"), (void *)0, (void *)0, (void *)0); // answers nothing
    ASSERT_NE(jpluginwrapper_window(x), nullptr);
    auto *window = jpluginwrapper_window(x);
    EXPECT_EQ(window->getName(), "VekTestGain");
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFFADD8E6));
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(component(), nullptr);
    EXPECT_EQ(component()->getWidth(), 320);
    EXPECT_EQ(rect(), (std::vector<double>{100, 100, 320, 120}));
    // Opening again with zeros keeps both the window and its place. With 30 40 the same window
    // moves and keeps its size.
    object_method(x, gensym("openeditor"), (void *)0, (void *)0, (void *)0);
    EXPECT_EQ(jpluginwrapper_window(x), window);
    EXPECT_EQ(rect()[0], 100);
    object_method(x, gensym("openeditor"), (void *)0, (void *)30, (void *)40);
    EXPECT_EQ(rect(), (std::vector<double>{30, 40, 320, 120}));
    // the owner's close tells no client
    object_method(x, gensym("closeeditor"));
    EXPECT_EQ(jpluginwrapper_window(x), nullptr);
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(client->closings, 0);
    // With no window left the attribute answers 0 0 500 200 and not the last place, 30 40.
    EXPECT_EQ(rect(), (std::vector<double>{0, 0, 500, 200}));
}

TEST_F(Editor, TheUsersCloseTellsTheClientsAndTheNextOpenMakesANewEditor)
{
    object_method(x, gensym("openeditor"), (void *)0, (void *)0, (void *)0);
    ASSERT_NE(jpluginwrapper_window(x), nullptr);
    (jpluginwrapper_window(x))->closeButtonPressed();
    EXPECT_EQ(client->closings, 1);
    EXPECT_EQ(jpluginwrapper_window(x), nullptr);
    EXPECT_EQ(component(), nullptr);
    object_method(x, gensym("openeditor"), (void *)0, (void *)0, (void *)0);
    EXPECT_NE(component(), nullptr);
    // The message "close" also removes the editor but is not announced, so the count stays at the
    // 1 of the user's close.
    object_method(x, gensym("close"));
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(client->closings, 1);
}

// The handler takes doubles, so it is fetched with zgetfn and called through its exact type
// instead of as pointer-sized arguments of object_method.
typedef void (*offsetfn)(object *, double, double);

TEST_F(Editor, TheEditorViewGivesItsViewportAndKeepsScrollFlagsAsBits)
{
    object *view = (object *)object_method(x, gensym("geteditor"));
    ASSERT_NE(view, nullptr);
    juce::Component *viewport = nullptr;
    object_method(view, gensym("patchercomponent"), &viewport);
    ASSERT_NE(dynamic_cast<juce::Viewport *>(viewport), nullptr);
    auto *editor = dynamic_cast<juce::GenericAudioProcessorEditor *>(((juce::Viewport *)viewport)->getViewedComponent());
    ASSERT_NE(editor, nullptr);
    // A viewport as large as its content would have no room to scroll, and the offset below would
    // be held at 0.
    viewport->setSize(50, 50); // a box smaller than the editor
    ((offsetfn)zgetfn(view, gensym("updateoffset")))(view, -12.7, -3.2);
    // Offsets are cut toward zero, not rounded: -12.7 gives -12 where rounding would give -13.
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(-12, -3));
    // The value 5 is stored as 1, and setting the horizontal flag must leave the vertical one at
    // 0.
    object_attr_setlong(view, gensym("enablehscroll"), 5);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablehscroll")), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablevscroll")), 0);
    EXPECT_TRUE(((juce::Viewport *)viewport)->isHorizontalScrollBarShown());
    EXPECT_FALSE(((juce::Viewport *)viewport)->isVerticalScrollBarShown());
    // the view does not depend on the window, nor the window on the view
    juce::Component parent;
    // With the viewport inside a parent, freeing the view must also take it out of there, or the
    // parent would keep a child that no longer exists.
    parent.addAndMakeVisible(viewport);
    object_free(view);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

} // namespace
