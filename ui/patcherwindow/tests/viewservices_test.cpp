// The view's owner and window services and its drawers: an owner's hooks
// go first, file drags are the owner's, the saved rectangle counts the bars
// above the canvas, the native window is the one that shows the canvas, and
// the drawer's views, width, click screen and temporary windows.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherwindow/patcherwindow.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/accessors.h"
#include "tests/support/ui/loop.h"

#include <string>
#include <vector>

namespace {

using viewtest::document;

// An owner that answers the rectangle hooks and takes file drops.
struct Owner {
    // The object header is the first member, so a pointer to an Owner can be passed around as a
    // plain object pointer, as newowner does with its cast.
    object ob;
};
// Shared by the hooks, which append to it, and the tests, which compare the whole list. Order and
// repeats therefore count, and SetUp must empty it before each test.
std::vector<std::string> s_heard;
// Answers with x 1, y 2, width 3, height 4. The four differ, so a test that reads back a width of
// 3 knows the value came from here and from the right field.
long owner_getrect(Owner *, object *, _rect *r)
{
    *r = {1, 2, 3, 4};
    return 1;
}
long owner_setwindowrect(Owner *, object *, _rect *r)
{
    // The width is cut to a whole number, so that 102.0 is recorded as "102" and the text can be
    // compared exactly.
    s_heard.push_back("setwindowrect " + std::to_string((long)r->width));
    return 1;
}
long owner_dropfiles(Owner *, object *, _pt *, long, atom *) { return 1; }
void tempwin_vis(Owner *, object *) { s_heard.push_back("vis"); }
void tempwin_invis(Owner *, object *) { s_heard.push_back("invis"); }

// Creates an instance of one of two small classes: one with the rectangle and drop hooks, or one
// that only hears "vis" and "invis". The caller owns the result and frees it with object_free.
object *newowner(bool hooks)
{
    const char *name = hooks ? "ft_viewowner" : "ft_tempwindow";
    // The class registry outlives a single test, so each class is registered on first use and
    // found by name after that.
    if (!class_findbyname(gensym("nobox"), gensym(name))) {
        vekclass *c = class_new(name, nullptr, nullptr, sizeof(Owner), nullptr, 0);
        if (hooks) {
            class_addmethod(c, (method)owner_getrect, "getrect", ATOM_CANT, 0);
            class_addmethod(c, (method)owner_setwindowrect, "setwindowrect", ATOM_CANT, 0);
            class_addmethod(c, (method)owner_dropfiles, "dropfiles", ATOM_CANT, 0);
        } else {
            class_addmethod(c, (method)tempwin_vis, "vis", ATOM_CANT, 0);
            class_addmethod(c, (method)tempwin_invis, "invis", ATOM_CANT, 0);
        }
        class_register(gensym("nobox"), c);
    }
    return (object *)object_alloc(class_findbyname(gensym("nobox"), gensym(name)));
}

class ViewServicesTest : public frametest::FrameTest {
protected:
    void SetUp() override { s_heard.clear(); }
    // Reads a four-value attribute of the view in the order x, y, width, height. The array starts
    // at zero, so values the call doesn't write come back as 0.
    _rect rectof(const char *attr) const
    {
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(view(), gensym(attr), 4, v);
        return {v[0], v[1], v[2], v[3]};
    }
};

TEST_F(ViewServicesTest, AnOwnersHooksGoFirstAndFileDragsAreItsOwn)
{
    load(document({}));
    _pt p{0, 0};
    // Methods return a pointer-sized value, so the result goes through t_ptr_int before it is
    // compared as a number.
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("isinterestedinfiledrag"), &p, (void *)0, nullptr), 0)
        << "no owner";
    object *owner = newowner(true);
    atom a;
    atom_setobj(&a, owner);
    EXPECT_EQ(object_attr_setvalueof(view(), gensym("owner"), 1, &a), VEK_ERR_NONE);
    EXPECT_EQ(rectof("rect").width, 3) << "the owner's rectangle";
    // The atoms become 100, 101, 102 and 103. The third is the width, which is why the hook is
    // expected to record 102.
    atom r[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(r + i, 100 + i);
    object_attr_setvalueof(view(), gensym("windowrect"), 4, r);
    EXPECT_EQ(s_heard, std::vector<std::string>{"setwindowrect 102"});
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("isinterestedinfiledrag"), &p, (void *)0, nullptr), 1)
        << "an owner that takes dropped files";
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("dropfiles"), &p, (void *)0, nullptr), 1);
    // The owner's class has no "dragenter" method, unlike "dropfiles" just above, so the view
    // answers 0.
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("dragenter"), &p, (void *)0, nullptr), 0)
        << "no hook, nothing";
    atom none;
    atom_setobj(&none, nullptr);
    // An atom holding a null object is refused as an owner: the setter must return an error.
    EXPECT_NE(object_attr_setvalueof(view(), gensym("owner"), 1, &none), VEK_ERR_NONE);
    object_free(owner);
}

TEST_F(ViewServicesTest, TheSavedRectangleCountsTheBarsAboveTheCanvas)
{
    frametest::group({}, {"ft_one"}, {}, {});
    load(document({}));
    PatcherFrameComponent &frame = frameAround(300, 200);
    frame.setToolbarMode(1, false);
    // Called directly so that the layout takes in the new toolbar mode before any rectangle is
    // read.
    frame.resized();
    // This local hides the fixture's view() function, hence the this-> in the calls below.
    _rect view{}, saved{};
    object_method(this->view(), gensym("getsaverect"), &saved, (void *)0);
    view = rectof("rect");
    const long bars = (long)(t_ptr_int)object_method(this->view(), gensym("frame_topbarsheight"));
    EXPECT_GT(bars, 0) << "a top toolbar shows";
    // The top edge moves up by the bars and the height grows by the same amount, so the bottom
    // edge stays put. With bars of 30, a view at y 50 and height 200 is saved as y 20 and height
    // 230.
    EXPECT_EQ(saved.y, view.y - bars);
    EXPECT_EQ(saved.height, view.height + bars);
    EXPECT_EQ(saved.width, view.width);
}

TEST_F(ViewServicesTest, ADrawerShowsOneToolViewAndIsZeroWideWhileClosed)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(300, 200);
    // tool views with an owner: they make no window of their own
    object *owner = newowner(false);
    // The view's constructor arguments: the patcher to show, then the owner.
    atom args[2];
    atom_setobj(args, patcher());
    atom_setobj(args + 1, owner);
    object *first = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    object *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_TRUE(first && second);
    object_method(view(), gensym("opendrawerwithpatcherview"), first);
    // Starts at -1 so that a call which writes nothing fails the check below.
    long width = -1;
    object_method(view(), gensym("getdrawerwidth"), &width);
    EXPECT_GT(width, 0);
    EXPECT_TRUE(patcherview_get_visible(first));
    object_method(view(), gensym("opendrawerwithpatcherview"), second);
    EXPECT_FALSE(patcherview_get_visible(first)) << "the first view is hidden";
    EXPECT_TRUE(patcherview_get_visible(second));
    object_method(view(), gensym("closepatcherdrawer"));
    // The variable still holds the open drawer's positive width, so the 0 expected below has to be
    // written by this call.
    object_method(view(), gensym("getdrawerwidth"), &width);
    EXPECT_NE(frame.getDrawer(), nullptr);
    EXPECT_EQ(width, 0) << "closed, though the drawer is there";

    object *current = nullptr;
    object_method(second, gensym("currenttabpatcherview"), &current);
    EXPECT_EQ(current, second) << "a view without a window of its own";
    object_method(view(), gensym("currenttabpatcherview"), &current);
    EXPECT_EQ(current, view()) << "no tabs: the window's own view";

    object_method(view(), gensym("addclickscreen"), owner, (void *)0, (void *)0, (void *)0, (void *)0);
    EXPECT_NE(frame.getClickScreen(), nullptr);
    object_method(view(), gensym("removeclickscreen"));
    // The second removal finds no click screen left and must leave things as they are.
    object_method(view(), gensym("removeclickscreen"));
    EXPECT_EQ(frame.getClickScreen(), nullptr);
    // The views were created with this owner, so they are freed before it.
    object_free(second);
    object_free(first);
    object_free(owner);
}

TEST_F(ViewServicesTest, TemporaryWindowsFollowTheViewsActivation)
{
    load(document({}));
    object *w = newowner(false);
    object_method(view(), gensym("addtempwindow"), w);
    object_method(view(), gensym("processactive"), (void *)1);
    object_method(view(), gensym("processactive"), (void *)0);
    object_method(view(), gensym("removetempwindow"), w);
    // The window is no longer on the view's list, so this activation adds no second "vis". The
    // list holds one entry for the first activation and one for the deactivation.
    object_method(view(), gensym("processactive"), (void *)1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"vis", "invis"}));
    object_free(w);
}

TEST_F(ViewServicesTest, TheViewShowsADragItWouldTake)
{
    load(document({}));
    object_method(view(), gensym("dragactive"), (void *)1);
    EXPECT_TRUE(canvas()->isDragActive());
    object_method(view(), gensym("dragactive"), (void *)0);
    EXPECT_FALSE(canvas()->isDragActive());
}

TEST_F(ViewServicesTest, TheNativeWindowOfAViewInsideAnotherIsTheOuterWindow)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "needs a window";
    load(document({}));
    juce::Component outer;
    outer.setBounds(100, 100, 300, 200);
    outer.addToDesktop(0);
    outer.setVisible(true);
    // The canvas becomes a child of a component that is on the desktop, so it has no native window
    // of its own and the handle must come from the outer peer.
    outer.addAndMakeVisible(canvas());
    ASSERT_TRUE(vektest::run_until([&] { return canvas()->isShowing(); }));
    void *handle = nullptr;
    object_method(view(), gensym("nativewindow"), &handle);
    EXPECT_EQ(handle, outer.getPeer()->getNativeHandle());
    // The outer component is a local that does not own the canvas, so the canvas is detached
    // before the local is destroyed.
    outer.removeChildComponent(canvas());
}

TEST_F(ViewServicesTest, AWindowThatCannotGrowGivesTheDrawerTheRoomToTheDisplaysEdge)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "needs a window";
    load(document({}));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    object *window = nullptr;
    object_method(shownView(), gensym("getholder"), &window);
    ASSERT_NE(window, nullptr);
    object_attr_setchar(window, gensym("hasgrow"), 0);
    PatcherComponent *shown = nullptr;
    object_method(shownView(), gensym("patchercomponent"), &shown);
    const juce::Rectangle<int> display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(shown->getScreenPosition())->totalArea;
    juce::Component *top = shown->getTopLevelComponent();
    // The shift that leaves 100 pixels between the canvas's right edge and the display's. On a
    // display ending at 1920 with the canvas ending at 900, dx is 920 and the edge lands on 1820.
    const int dx = display.getRight() - 100 - shown->getScreenBounds().getRight();
    top->setTopLeftPosition(top->getX() + dx, top->getY());
    // The window system may apply the move later, so the loop runs until the new position is seen;
    // the drawer width depends on it.
    ASSERT_TRUE(vektest::run_until([&] { return shown->getScreenBounds().getRight() == display.getRight() - 100; }));
    // The drawer is given 60 of the 100 free pixels, not all of them.
    EXPECT_EQ(object_attr_getlong(shownView(), gensym("drawerwidth")), 60);
}

} // namespace

namespace {

TEST_F(ViewServicesTest, AnOpenPatcherIsFoundByItsFileName)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "needs a window";
    load(viewtest::document({}));
    object_attr_setsym(patcher(), gensym("filename"), gensym("ft_open.vekpat"));
    ASSERT_NE(showFramed(), nullptr);
    // The result is the patcher object itself, not its window or view, hence the comparison
    // through void pointers.
    EXPECT_EQ(jpatcher_windowalreadyopen("ft_open.vekpat", 0), (void *)patcher()) << "any folder";
    EXPECT_EQ(jpatcher_windowalreadyopen("ft_other.vekpat", 0), nullptr);
    EXPECT_EQ(jpatcher_windowalreadyopen("ft_open.vekpat", 32000), nullptr) << "another folder";
}

} // namespace

namespace {

TEST_F(ViewServicesTest, CanvasAndScreenPointsConvertThroughTheAccessorsBothWays)
{
    load(viewtest::document({}));
    canvas()->setBounds(0, 0, 400, 300);
    // A zoom other than 1 makes a one-sided conversion show: if only one direction applied it, 30
    // would come back as 60 or 15, far outside the tolerance of 0.5.
    object_attr_setfloat(view(), gensym("zoomfactor"), 2.0);
    double sx = -1, sy = -1, x = -1, y = -1;
    ASSERT_EQ(patcherview_canvas_to_screen(view(), 30, 40, &sx, &sy), VEK_ERR_NONE);
    EXPECT_EQ(patcherview_screen_to_canvas(view(), sx, sy, &x, &y), VEK_ERR_NONE);
    EXPECT_NEAR(x, 30, 0.5);
    EXPECT_NEAR(y, 40, 0.5);
}

} // namespace
