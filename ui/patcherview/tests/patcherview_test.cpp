// The view object: creation from a patcher, showing, the zoom and
// visible-area attributes, the patcher's reports as scripting makes them,
// and the reports that must change nothing.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "kernel/files/loader.h"
#include "tests/support/ui/loop.h"

#include <cstdio>

using namespace viewtest;

namespace {

// Checks that a view's canvas follows its patcher and that its zoom and scroll attributes give
// exact, stable results. Changes enter by three ways: script messages to the patcher, attributes
// set on the view, and notifications sent to the view directly. The results are read from the
// canvas's components and from the same attributes. Box components sit 7 pixels left of and above
// the box's own corner, which explains the positions expected here. The last test needs a display,
// and runs its final step in a child process.
class PatcherViewTest : public ViewTest {
protected:
    void script(const std::string &text)
    {
        // text_toatoms allocates the array, since it is given a null pointer and a zero count, and
        // it is freed here once the message is sent. The pump follows so that the canvas is
        // checked after pending work has run.
        atom *av = nullptr;
        long ac = 0;
        text_toatoms(text.c_str(), &ac, &av);
        typedmess(patcher(), gensym("script"), ac, av);
        sysmem_freeptr(av);
        pump();
    }
    double zoom() const { return object_attr_getfloat(view(), gensym("zoomfactor")); }
    std::vector<double> rect(const char *name) const
    {
        // The order is left, top, width, height. The zeros are what a test sees if the attribute
        // writes nothing.
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(view(), gensym(name), 4, r);
        return {r[0], r[1], r[2], r[3]};
    }
};

TEST_F(PatcherViewTest, IsMadeOnlyForAPatcher)
{
    // The first argument has to be a patcher object: a number in its place and no argument at all
    // both give null instead of a half-made view.
    atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a), nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("patcherview"), 0, nullptr), nullptr);
}

TEST_F(PatcherViewTest, HasAComponentForEveryBoxAndCordAndNoWindowWithTheEmptyClass)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 20, 80, 60, 22)}, {cord("obj-1", 0, "obj-2", 0)}));
    EXPECT_EQ(canvas()->getBoxComponents().size(), 2u);
    EXPECT_EQ(canvas()->getPatchlineComponents().size(), 1u);
    object *window = nullptr;
    object_method(view(), gensym("getholder"), &window);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(object_attr_getlong(view(), gensym("viewownswindow")), 0);
    EXPECT_EQ(object_attr_getobj(view(), gensym("patcher")), patcher());
}

TEST_F(PatcherViewTest, ShowingAFreshlyLoadedPatcherLeavesItClean)
{
    // The text is far too long for a box 30 wide, so showing it gives the view a reason to adjust
    // the box; such an adjustment must not count as an edit by the user.
    load(document({box("newobj", "obj-1", 20, 20, 30, 22, "\"text\": \"print a-rather-long-name\""),
                   box("message", "obj-2", 20, 60, 50, 22, "\"text\": \"hello\"")},
                  {cord("obj-2", 0, "obj-1", 0)}));
    patcherview_dovisible(view(), 0);
    pump();
    EXPECT_EQ(object_attr_getchar(patcher(), gensym("dirty")), 0);
    EXPECT_EQ(object_attr_getchar(view(), gensym("visible")), 1);
}

TEST_F(PatcherViewTest, ZoomNearOneIsOneAndASmallChangeIsNone)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    struct row {
        double set, read;
    };
    // The rows build on each other. 2.0005 is ignored because the zoom is already 2.0, while 0.996
    // comes after 0.5, so its 1.0 is a real snap to one and not a small change left out.
    for (const row &r : {row{1.003, 1.0}, row{2.0, 2.0}, row{2.0005, 2.0}, row{0.5, 0.5}, row{0.996, 1.0}}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), r.set);
        EXPECT_EQ(zoom(), r.read) << "set " << r.set;
    }
}

// Without scroll bars half the viewport is zoom 2; with them, the fit
// leaves the bars' room when the rectangle does not cover the content.
TEST_F(PatcherViewTest, AVisibleRectangleHalfTheViewportZoomsToFitIt)
{
    for (bool bars : {false, true}) {
        const std::string scroll = bars ? "1" : "0";
        load(document({testbox("obj-1", 20, 20, 60, 22)}, {},
                      "\"enablehscroll\": " + scroll + ", \"enablevscroll\": " + scroll));
        juce::Viewport &v = canvas()->getViewport();
        const double w = v.getWidth(), h = v.getHeight(), t = v.getScrollBarThickness();
        // Width and height are half the viewport's, so either direction alone would ask for zoom
        // 2.
        const double r[4] = {10, 10, w / 2, h / 2};
        atom av[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(av + i, r[i]);
        object_attr_setvalueof(view(), gensym("visiblecanvasrect"), 4, av);
        // The smaller ratio wins so that the whole rectangle fits. For a viewport of 400 by 300
        // with bars 15 thick, the height gives 285 / 150 = 1.9 and the width 385 / 200 = 1.925, so
        // the zoom is 1.9.
        EXPECT_EQ(zoom(), bars ? std::min((h - t) / (h / 2), (w - t) / (w / 2)) : 2.0) << "scroll bars " << bars;
        const std::vector<double> shown = rect("visiblecanvasrect");
        // Scrolling moves by whole pixels, and at a zoom near 2 one pixel is about half a patcher
        // unit, hence the tolerance.
        EXPECT_NEAR(shown[0], 10, 0.5);
        EXPECT_EQ(rect("unclippedcanvasrect"), shown);
    }
    // A rectangle needs four numbers; three are refused with an error.
    atom three[3];
    for (atom &a : three)
        atom_setfloat(&a, 5);
    load(document({}));
    EXPECT_NE(object_attr_setvalueof(view(), gensym("visiblecanvasrect"), 3, three), VEK_ERR_NONE);
}

TEST_F(PatcherViewTest, ScriptedBoxesAppearMoveAndVanish)
{
    load(document({box("vtestbox", "obj-1", 20, 20, 60, 22, "\"varname\": \"first\"")}));
    // The name given here, "added", is how the later script lines and jpatcher_getnamedbox find
    // the box; "first" comes from the varname in the document.
    script("newdefault added 100 50 vtestbox");
    _jbox *added = jpatcher_getnamedbox((_jpatcher *)patcher(), gensym("added"));
    ASSERT_NE(added, nullptr);
    BoxComponent *c = canvas()->getBoxComponent((object *)added);
    ASSERT_NE(c, nullptr);
    // The script's 100 50 less the 7 pixel margin gives 93 43; after the move, 150 70 gives 143 63
    // in the same component.
    EXPECT_EQ(c->getPosition(), juce::Point<int>(93, 43));
    EXPECT_TRUE(c->isVisible());

    script("move added 150 70");
    EXPECT_EQ(c->getPosition(), juce::Point<int>(143, 63));

    script("connect first 0 added 0");
    EXPECT_EQ(canvas()->getPatchlineComponents().size(), 1u);

    script("delete added");
    EXPECT_EQ(canvas()->getBoxComponent((object *)added), nullptr);
    EXPECT_EQ(canvas()->getBoxComponents().size(), 1u);
    // Deleting a box must also take away the cord that was attached to it, though the script names
    // only the box.
    EXPECT_EQ(canvas()->getPatchlineComponents().size(), 0u);
}

TEST_F(PatcherViewTest, ReportsThatNameNothingOrTooLittleChangeNothing)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    BoxComponent *c = component("obj-1");
    const juce::Rectangle<int> before = c->getBounds();
    atom av[2];
    // These reports name an existing box but call for no change in its component, so both its
    // identity and its bounds must stay the same.
    for (const char *name : {"varname_set", "showcaption", "nosuchchange"}) {
        atom_setsym(av, gensym(name));
        atom_setobj(av + 1, boxnamed("obj-1"));
        object_method_typed(view(), gensym("boxnotify"), 2, av, nullptr);
        EXPECT_EQ(component("obj-1"), c) << name;
        EXPECT_EQ(c->getBounds(), before) << name;
    }
    // "free" would remove a component, but with one atom there is no object to remove. Both
    // handlers must check the count before they read a second atom.
    atom_setsym(av, gensym("free"));
    object_method_typed(view(), gensym("linenotify"), 1, av, nullptr);
    object_method_typed(view(), gensym("boxnotify"), 1, av, nullptr);
    EXPECT_EQ(component("obj-1"), c);
}

TEST_F(PatcherViewTest, TheExtentCoversBoxesAtNegativeCoordinates)
{
    load(document({testbox("obj-1", -50, -30, 60, 22), testbox("obj-2", 600, 500, 60, 22)}));
    PatcherComponent *c = canvas();
    c->doUpdateBounds(true);
    // The content's origin moves to the leftmost and topmost box, so patcher point -50, -30
    // becomes content point 0, 0.
    const juce::Point<int> origin = c->getZoomController().toContent(-50, -30);
    EXPECT_EQ(origin, juce::Point<int>(0, 0));
    // The boxes reach right to 600 + 60 = 660 and down to 500 + 22 = 522. The parts left of and
    // above zero add 50 and 30, so the content is at least 710 by 552.
    EXPECT_GE(c->getContent().getWidth(), 660 + 50);
    EXPECT_GE(c->getContent().getHeight(), 522 + 30);
    EXPECT_EQ(component("obj-1")->getPosition(), juce::Point<int>(-7, -7));
}

// A zoom keeps the patcher point at the centre of the visible area where
// it was (the selection's centre when boxes are selected, as far as the
// content lets the view scroll), so zooming in from the top-left pushes
// the top-left boxes out of view by design; the point never drifts.
TEST_F(PatcherViewTest, ZoomKeepsTheVisibleCentreOrTheSelectionsCentreInPlace)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 200, 100, 80, 22),
                   testbox("obj-3", 700, 500, 60, 22)}));
    PatcherComponent *c = canvas();
    // 487 - 15 = 472 and 303 - 15 = 288, which puts the centre at 236, 144 from the view position
    // with no rounding.
    c->setSize(487, 303); // an even visible area beside the 15-pixel bars: its centre is a whole pixel
    pump();
    PatcherViewport &v = c->getViewport();
    const ZoomController &z = c->getZoomController();
    auto centre = [&v] {
        return v.getViewPosition() + juce::Point<int>(v.getMaximumVisibleWidth() / 2, v.getMaximumVisibleHeight() / 2);
    };
    // The zoom goes up and down several times without a reset, so that small errors would add up
    // if there were any drift.
    for (double to : {1.25, 1.5, 2.0, 1.0, 3.0, 1.25}) {
        // The patcher point has to be taken before the zoom changes, because z converts with the
        // current zoom. Converting it back afterwards shows where that point has gone.
        const juce::Point<double> mid = z.toPatcher(centre().x, centre().y);
        object_attr_setfloat(view(), gensym("zoomfactor"), to);
        pump();
        const juce::Point<int> off = z.toContent(mid.x, mid.y) - centre();
        EXPECT_LE(std::abs(off.x) + std::abs(off.y), 2) << "zoom " << to << " moved the centre by " << off.x << ", "
                                                         << off.y;
    }
    c->setSelectedBoxes({component("obj-2")});
    object_attr_setfloat(view(), gensym("zoomfactor"), 2.0);
    pump();
    // The box obj-2 covers 200 to 280 across and 100 to 122 down, so its centre is 240, 111. Two
    // pixels in total are allowed for rounding.
    const juce::Point<int> off = z.toContent(240, 111) - centre();
    EXPECT_LE(std::abs(off.x) + std::abs(off.y), 2) << "the selection is off centre by " << off.x << ", " << off.y;
}

} // namespace

namespace {

// "unfocusall" takes the focus from the view's window only in a host
// program; target flags can only be added, so that case runs in a child
// process of its own.
TEST_F(PatcherViewTest, UnfocusAllTakesTheFocusFromTheWindowOnlyInAHostProgram)
{
    VEKTEST_NEEDS_DISPLAY();
    // In this style the child starts the test program anew and runs this test from its beginning,
    // so it opens its own window and display connection instead of sharing the parent's after a
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    load(document({testbox("obj-1", 40, 40, 60, 22)}));
    PatcherComponent *shown = nullptr;
    object *windowed = showInWindow(&shown);
    ASSERT_NE(shown, nullptr);
    BoxComponent *c = shown->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(focus(c));
    object_method(windowed, gensym("unfocusall"));
    EXPECT_TRUE(c->hasKeyboardFocus(false)) << "the editor keeps its focus";
    auto host = [&] {
        vek_core_init(VEK_TARGET_VFT);
        object_method(windowed, gensym("unfocusall"));
        // Focus must have left the box and must not have landed on another component of the
        // program.
        const bool gone = !c->hasKeyboardFocus(false) && !juce::Component::getCurrentlyFocusedComponent();
        std::fprintf(stderr, gone ? "gone\n" : "kept\n");
        // Leaves at once, without destructors or exit handlers, so that teardown cannot change the
        // exit code. The line above is already out, as stderr is unbuffered.
        std::_Exit(0);
    };
    // debug builds of the toolkit print their banner first
    EXPECT_EXIT(host(), ::testing::ExitedWithCode(0), "(^|\n)gone\n");
}

} // namespace
