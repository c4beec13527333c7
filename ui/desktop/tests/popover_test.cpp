// Popovers: a patcher view made with the window class "jpopupholder" shows
// its canvas in a borderless window placed beside its owner's toolbar
// button, follows, hides and dismisses with the owner, and grows in.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/popover.h"
#include "kernel/data/dictionary.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace desktoptest;
using namespace viewtest;

namespace {

unsigned long transientFor(juce::Component &c)
{
    Display *d = XOpenDisplay(nullptr);
    Window parent = 0;
    if (d && c.getPeer())
        XGetTransientForHint(d, (Window)(uintptr_t)c.getPeer()->getNativeHandle(), &parent);
    if (d)
        XCloseDisplay(d);
    return parent;
}

// Owns the owner and the popover. The popover is freed first, since it refers to the owner, and
// the owner last, after the base class has cleaned up.
class PopoverTest : public ViewTest {
protected:
    void SetUp() override { owner = owner_new(); }
    void TearDown() override
    {
        if (popover)
            object_free(popover);
        popover = nullptr;
        // a closing animation's image leaves the desktop when it ends
        vektest::run_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); });
        ViewTest::TearDown();
        object_free(owner);
    }
    // A popover view of a patcher of w x h with the owner and these attributes.
    JPopupHolderComponent *make(int w, int h, const std::vector<std::pair<const char *, double>> &attrs,
                                const char *cmd = "palette")
    {
        // Both calls of doc give the same text, and the temporary strings live until the statement
        // ends, so the pointer stays valid throughout the load.
        patch = (object *)jpatcher_load_frombuffer(
            nullptr, 0, doc(w, h).c_str(), (long)doc(w, h).size(), 0, nullptr);
        _dictionary *d = dictionary_new();
        // The flag keeps the dictionary from freeing the owner when d is freed below; the fixture
        // frees it.
        dictionary_appendobject_flags(d, gensym("ownerview"), (object *)owner, DICTIONARY_FLAG_NOFREE);
        if (cmd)
            dictionary_appendsym(d, gensym("toolbarcmd"), gensym(cmd));
        // The attributes are in the dictionary before the view is made, so the bounds read
        // straight after make already reflect them.
        for (auto &a : attrs)
            dictionary_appendfloat(d, gensym(a.first), a.second);
        atom args[3];
        atom_setobj(args, patch);
        atom_setsym(args + 1, gensym("jpopupholder"));
        atom_setobj(args + 2, d);
        popover = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args);
        // The third argument points at d, so d can go only after the view has been made.
        object_free(d);
        // With no view there is no window to ask for; the callers check the holder that make
        // returns.
        object *window = popover ? (object *)object_method(popover, gensym("getholder"), nullptr) : nullptr;
        return jpopupholder_getholder(window);
    }
    static std::string doc(int w, int h)
    {
        return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, " + std::to_string(w) + ", " + std::to_string(h) +
               "], \"bgcolor\": [1, 1, 1, 1], \"boxes\": [], \"lines\": []}}";
    }
    t_owner *owner = nullptr;
    object *popover = nullptr;
    object *patch = nullptr;
};

TEST_F(PopoverTest, OpensBesideItsButtonAsTheBarAndItsWidthSay)
{
    // The border makes a 30 x 40 canvas 36 x 46. Below the button, x is its middle less half the
    // width, 110 - 18 = 92, and y its bottom, 60; above it, y is 50 - 46 = 4. Beside it, a 36 x 16
    // popover has y 55 - 8 = 47 and x 100 - 36 = 64 or 120. Drawing the arrow adds 32 to the
    // height, 46 to 78. The wide one would start at 300 - 103 = 197 when centred, but has to reach
    // 100 - 15 = 85.
    struct row {
        const char *what;
        int w, h;
        long bar;
        double inside, arrow;
        juce::Rectangle<int> bounds;
        // The popover's edge that faces the button: 0 top, 1 left, 2 bottom, 3 right.
        int side;
        juce::Point<int> tip;
    } rows[] = {
        // button (100, 50, 20, 10) in an owner at (0, 0, 600, 400); the border is 3 each side
        {"top bar inside, arrow: below, arrow up at the bottom middle", 30, 40, 1, 1, 1, {101, 60, 36, 78}, 0, {110, 60}},
        {"bottom bar: below, centred on a wide button", 30, 40, 0, 0, 0, {92, 60, 36, 46}, 0, {110, 60}},
        {"top bar: above", 30, 40, 1, 0, 0, {92, 4, 36, 46}, 2, {110, 50}},
        {"wide: centred on the owner, 15 past each side of the button", 200, 40, 0, 0, 0, {85, 60, 206, 46}, 0, {110, 60}},
        {"left bar: to its left", 30, 10, 2, 0, 0, {64, 47, 36, 16}, 3, {100, 55}},
        {"right bar: to its right", 30, 10, 3, 0, 0, {120, 47, 36, 16}, 1, {120, 55}},
    };
    for (const row &r : rows) {
        owner->button = {100, 50, 20, 10};
        owner->bar = r.bar;
        owner->rect = {0, 0, 600, 400};
        JPopupHolderComponent *h =
            make(r.w, r.h, {{"positioninsidetoolbar", r.inside}, {"drawarrow", r.arrow}});
        ASSERT_NE(h, nullptr) << r.what;
        EXPECT_EQ(h->getBounds(), r.bounds) << r.what;
        EXPECT_EQ(h->getArrowSide(), r.side) << r.what;
        EXPECT_EQ(h->getArrowTip(), r.tip) << r.what;
        object_free(popover);
        // Cleared so that TearDown does not free the same popover again after the last row.
        popover = nullptr;
    }
}

TEST_F(PopoverTest, BorderThicknessKeepsTheCanvasWhereItIsAndHostileValuesStayBounded)
{
    JPopupHolderComponent *h = make(30, 40, {}, nullptr);
    ASSERT_NE(h, nullptr);
    h->setBounds(10, 10, 36, 46);
    object *window = (object *)object_method(popover, gensym("getholder"), nullptr);
    object_attr_setfloat(window, gensym("borderthickness"), 1);
    // The border goes from 3 to 1, so each edge moves in by 2: 10 becomes 12, 36 becomes 32 and 46
    // becomes 42. The canvas inside stays at (13, 13) with its 30 x 40.
    EXPECT_EQ(h->getBounds(), juce::Rectangle<int>(12, 12, 32, 42));
    object_attr_setfloat(window, gensym("borderthickness"), 1e30);
    EXPECT_GE(h->getWidth(), 0);
    EXPECT_GE(h->getHeight(), 0);
    object_attr_setfloat(window, gensym("toolbaroffset"), 1e300);
    // Components are held to 0..1: -5 reads back as 0, and 7 and 2 as 1.
    double c[4] = {-5, 7, 0.5, 2};
    object_attr_setdouble_array(window, gensym("bordercolor"), 4, c);
    double back[4] = {};
    object_attr_getdouble_array(window, gensym("bordercolor"), 4, back);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[3], 1);
    // Setting with no atoms is refused with an error and not taken as zero.
    EXPECT_EQ(object_attr_setvalueof(window, gensym("drawarrow"), 0, nullptr), VEK_ERR_GENERIC);
}

TEST_F(PopoverTest, ShowsBorderlessBesideItsButtonFollowsHidesWithAndIsDismissedOutsideItsOwner)
{
    VEKTEST_NEEDS_DISPLAY();
    juce::Component ownerWindow;
    ownerWindow.setBounds(100, 100, 400, 300);
    ownerWindow.addToDesktop(0);
    ownerWindow.setVisible(true);
    ASSERT_TRUE(vektest::showing(ownerWindow));
    owner->component = &ownerWindow;
    owner->button = {300, 110, 20, 20};
    owner->bar = 1;
    owner->rect = {100, 100, 400, 300};
    JPopupHolderComponent *h =
        make(60, 40, {{"followownerview", 1}, {"followedges", 6}, {"positioninsidetoolbar", 1}});
    ASSERT_NE(h, nullptr);
    object *window = (object *)object_method(popover, gensym("getholder"), nullptr);
    object_attr_setchar(window, gensym("autodismiss"), 1);
    object_method(popover, gensym("vis"));
    ASSERT_TRUE(vektest::showing(*h));
    EXPECT_TRUE(h->isOnDesktop());
    EXPECT_EQ(h->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
    // The 60 x 40 canvas with its border is 66 x 46. The top is the button's bottom, 110 + 20 =
    // 130, and the right edge is 320 + 15 = 335, so x is 335 - 66 = 269.
    EXPECT_EQ(h->getBounds(), juce::Rectangle<int>(269, 130, 66, 46)) << "below the button, 15 past its right";
    EXPECT_TRUE(h->isCurrentlyModal());
    EXPECT_EQ(transientFor(*h), (unsigned long)(uintptr_t)ownerWindow.getPeer()->getNativeHandle())
        << "the window manager keeps it above its owner";

    // a click outside it, in the owner, dismisses it
    vektest::XInput input;
    // The owner's centre is (300, 250), below the popover's bottom at 176, so the click lands in
    // the owner and outside the popover.
    input.click(ownerWindow.getScreenBounds().getCentre());
    EXPECT_TRUE(vektest::run_until([&] { return !h->isOnDesktop(); }));
    EXPECT_FALSE(h->isCurrentlyModal());
    EXPECT_FALSE(object_attr_getchar(popover, gensym("visible")));

    // followed by the owner's right and top edges, hidden with it
    object_attr_setchar(window, gensym("autodismiss"), 0);
    object_method(popover, gensym("vis"));
    ASSERT_TRUE(vektest::showing(*h));
    // Measured from the right and top edges. The move below shifts the right edge from 500 to 650
    // and the left one only from 100 to 150, so following the wrong side would show.
    const juce::Point<int> offset(h->getX() - ownerWindow.getRight(), h->getY() - ownerWindow.getY());
    ownerWindow.setBounds(150, 120, 500, 300);
    EXPECT_EQ(h->getPosition(), juce::Point<int>(ownerWindow.getRight(), ownerWindow.getY()) + offset);
    ownerWindow.setVisible(false);
    EXPECT_FALSE(h->isVisible()) << "hiding the owner hides it";
    ownerWindow.setVisible(true);
    EXPECT_TRUE(h->isVisible());
    object_method(popover, gensym("invis"));
    // The owner window is a local of this test, while TearDown frees the popover later, so the
    // pointer to it is dropped here.
    owner->component = nullptr;
}

TEST_F(PopoverTest, GrowsInFromItsTopEdgeTellingItsListener)
{
    VEKTEST_NEEDS_DISPLAY();
    owner->button = {300, 110, 20, 20};
    JPopupHolderComponent *h = make(60, 40, {{"animationtime", 150}, {"animationgrowpos", 1}});
    ASSERT_NE(h, nullptr);
    object *window = (object *)object_method(popover, gensym("getholder"), nullptr);
    // Set before showing, since the start of the animation is reported too.
    object_attr_setobj(window, gensym("animationlistener"), (object *)owner);
    // Read before "vis", which shrinks the holder to its first step.
    const juce::Rectangle<int> full = h->getBounds();
    object_method(popover, gensym("vis"));
    // Checked before the message loop runs again, so this is still the animation's first step.
    EXPECT_EQ(h->getHeight(), 1) << "a strip at the top edge";
    EXPECT_EQ(h->getY(), full.getY());
    ASSERT_TRUE(vektest::run_until([&] { return heard(owner, "animationended"); }));
    EXPECT_EQ(h->getBounds(), full);
    // Exactly these two messages, in this order, with none for the steps between.
    EXPECT_EQ(take(owner), (std::vector<std::string>{"animationstarted", "animationended"}));
}

} // namespace
