// The native view box: an X11 child window at its owner's box in a patcher
// view, hidden until asked, placed as asked, telling the owner (when it
// listens) about moves and visibility; errors for a second view; a foreign
// window that goes away leaves the box empty.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/glbox.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "tests/support/posts.h"

#include <X11/Xlib.h>

using namespace desktoptest;
using namespace viewtest;

namespace {

class GlBoxTest : public ViewTest {
protected:
    // With the X error handler the toolkit installs in a standalone
    // application such as vek (a test program has the fatal default).
    void SetUp() override
    {
        glboxes_register();
        before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    void TearDown() override
    {
        if (gl)
            object_free(gl);
        ViewTest::TearDown();
        vektest::toolkit_catch_up();
        XSetErrorHandler(before);
    }
    object *gl = nullptr;
    XErrorHandler before = nullptr;
};

TEST_F(GlBoxTest, PutsANativeWindowAtItsBoxAndTellsItsOwnerOfMovesAndVisibility)
{
    VEKTEST_NEEDS_DISPLAY();
    EXPECT_EQ(object_new(gensym("nobox"), gensym("jglbox"), nullptr), nullptr) << "no owner, no box";
    load(document({box("vglowner", "gl", 20, 30, 120, 80)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    object *owner = (object *)boxnamed("gl");
    gl = (object *)object_new(gensym("nobox"), gensym("jglbox"), owner);
    ASSERT_NE(gl, nullptr);
    unsigned long native = 12345;
    object_method(gl, gensym("nativewindow"), &native);
    EXPECT_EQ(native, 12345u) << "before any view, nothing";

    object_method(gl, gensym("newpatcherview"), shown);
    GLBoxComponent *c = jglbox_getcomponent(gl);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getParentComponent(), canvas->getBoxComponent(owner)) << "at its box";
    EXPECT_FALSE(c->isVisible()) << "hidden until asked";
    object_method(gl, gensym("nativewindow"), &native);
    EXPECT_NE(native, 12345u);
    EXPECT_EQ(native, c->getHostWindowID());
    object_method(gl, gensym("setvisible"), (void *)1);
    EXPECT_TRUE(c->isVisible());
    _rect r = {2.7, 3.2, 50, 40};
    object_method(gl, gensym("setrect"), &r);
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(2, 3, 50, 40));

    juce::Component *window = canvas->getTopLevelComponent();
    gl_heard().clear();
    window->setVisible(false);
    window->setVisible(true);
    std::vector<std::string> visibility;
    for (const std::string &m : gl_heard())
        if (m != "boxscreenrectchanged")
            visibility.push_back(m);
    EXPECT_EQ(visibility, (std::vector<std::string>{"patcherview_invis", "patcherview_vis"}));
    gl_heard().clear();
    window->setSize(window->getWidth() + 30, window->getHeight() + 20);   // the canvas grows with it
    EXPECT_EQ(gl_heard(), (std::vector<std::string>{"boxscreenrectchanged"}));

    // a foreign window drawn in it, then gone: the box stays and the program goes on
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window foreign = XCreateSimpleWindow(d, (Window)native, 0, 0, 50, 40, 0, 0, 0);
    XMapWindow(d, foreign);
    XSync(d, False);
    XDestroyWindow(d, foreign);
    XSync(d, False);
    XCloseDisplay(d);
    vektest::run_until([] { return false; }, 0.2);
    EXPECT_EQ(jglbox_getcomponent(gl), c);
    EXPECT_TRUE(c->isShowing());

    PostCapture posts;
    object_method(gl, gensym("newpatcherview"), shown);
    EXPECT_TRUE(posts.contains("ERROR GLBoxComponent should be NULL"));
    EXPECT_NE(jglbox_getcomponent(gl), c) << "it goes on with the new one";
}

TEST_F(GlBoxTest, AnOwnerWithoutTheMethodsIsToldNothing)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({box("vglplain", "gl", 20, 30, 120, 80)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    gl = (object *)object_new(gensym("nobox"), gensym("jglbox"), (object *)boxnamed("gl"));
    object_method(gl, gensym("newpatcherview"), shown);
    gl_heard().clear();
    juce::Component *window = canvas->getTopLevelComponent();
    window->setSize(window->getWidth() + 30, window->getHeight() + 20);
    window->setVisible(false);
    EXPECT_TRUE(gl_heard().empty());
    object_method(gl, gensym("freepatcherview"), shown);
    EXPECT_EQ(jglbox_getcomponent(gl), nullptr);
}

} // namespace
