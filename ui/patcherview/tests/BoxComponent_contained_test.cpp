// Components that a box class embeds in its box: their place at each zoom,
// with and without the view's transform; the clicks they take only in a
// locked view; who deletes them; the progress bar of a box; and the calls
// a class gets when its box component moves or shows.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"

#include <cstdlib>

using namespace viewtest;

namespace {

using Held = juce::Component::SafePointer<juce::Component>;

class ContainedTest : public ViewTest {
protected:
    void SetUp() override { load(document({testbox("obj-1", 40, 30, 100, 22)})); }
    void contain(juce::Component *c, bool follows = true)
    {
        object_method(view(), follows ? VEK_SYM("setcontainedcomponent") : VEK_SYM("setcontainedcomponentnotransform"),
                      boxnamed("obj-1"), c);
    }
    juce::Component *contained()
    {
        juce::Component *out = nullptr;
        void *answer = object_method(view(), VEK_SYM("getcontainedcomponent"), boxnamed("obj-1"), &out);
        EXPECT_EQ(answer, (void *)out);
        return out;
    }
};

// The box is 100 x 22 at (40, 30): its component has a margin of 7 units,
// inside which the contained component covers the box exactly.
TEST_F(ContainedTest, SitsOnTheBoxAtEveryZoomWithOrWithoutTheTransform)
{
    struct row {
        bool follows;
        double zoom;
        juce::Rectangle<int> own, inBox;
    };
    const row rows[] = {
        {true, 1.0, {7, 7, 100, 22}, {7, 7, 100, 22}},
        {true, 2.0, {7, 7, 100, 22}, {14, 14, 200, 44}},
        {false, 1.0, {7, 7, 100, 22}, {7, 7, 100, 22}},
        {false, 2.0, {14, 14, 200, 44}, {14, 14, 200, 44}},
    };
    for (const row &r : rows) {
        auto *c = new juce::Component;
        contain(c, r.follows);
        object_attr_setfloat(view(), gensym("zoomfactor"), r.zoom);
        pump();
        const char *how = r.follows ? "following the zoom" : "in pixels";
        ASSERT_EQ(contained(), c);
        EXPECT_EQ(c->getParentComponent(), component("obj-1"));
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->getBounds(), r.own) << how << " at zoom " << r.zoom;
        EXPECT_EQ(c->getBoundsInParent(), r.inBox) << how << " at zoom " << r.zoom;
        object_attr_setfloat(view(), gensym("zoomfactor"), 1.0);
        pump();
    }
}

// A click on the box reaches the contained component only while the view
// is locked, and then with the settings the component had of its own.
TEST_F(ContainedTest, TakesClicksOnlyInALockedViewWithItsOwnSettings)
{
    auto *c = new juce::Component;
    c->setInterceptsMouseClicks(true, false);
    contain(c);
    BoxComponent *box = component("obj-1");
    const juce::Point<int> onBox(50, 15);
    struct row {
        char locked;
        bool self, children;
        juce::Component *hit;
    };
    for (const row &r : {row{0, false, false, box}, row{1, true, false, c}, row{0, false, false, box}}) {
        object_attr_setchar(view(), gensym("locked"), r.locked);
        bool self = !r.self, children = !r.children;
        c->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, r.self) << "locked " << (int)r.locked;
        EXPECT_EQ(children, r.children) << "locked " << (int)r.locked;
        EXPECT_EQ(box->getComponentAt(onBox), r.hit) << "locked " << (int)r.locked;
    }
}

// The box component deletes what it holds when it is replaced or goes,
// but not what the class took back or deleted itself.
TEST_F(ContainedTest, IsDeletedWithItsBoxUnlessForgottenOrGoneBefore)
{
    Held first(new juce::Component), second(new juce::Component);
    contain(first);
    contain(second);
    EXPECT_EQ(first, nullptr) << "a replaced component is kept";
    EXPECT_EQ(contained(), second.getComponent());

    object_method(view(), VEK_SYM("forgetcontainedcomponent"), boxnamed("obj-1"));
    EXPECT_EQ(contained(), nullptr);
    ASSERT_NE(second, nullptr) << "a forgotten component was deleted";
    EXPECT_EQ(second->getParentComponent(), nullptr);
    delete second.getComponent();

    Held early(new juce::Component);
    contain(early);
    delete early.getComponent();
    EXPECT_EQ(contained(), nullptr);

    Held last(new juce::Component);
    contain(last);
    object_free(boxnamed("obj-1"));
    pump();
    EXPECT_EQ(last, nullptr) << "the component outlived its box";
}

// Without a box component every message does nothing and answers null.
TEST_F(ContainedTest, ABoxTheViewDoesNotShowHasNone)
{
    object *other = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    _jbox *stranger = newobject_sprintf((_jpatcher *)other, "@vekclass vtestbox @patching_rect 0 0 50 20");
    ASSERT_NE(stranger, nullptr);
    juce::Component *out = (juce::Component *)this;
    EXPECT_EQ(object_method(view(), VEK_SYM("getcontainedcomponent"), stranger, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object_method(view(), VEK_SYM("isboxshowing"), stranger), nullptr);
    object_method(view(), VEK_SYM("forgetcontainedcomponent"), stranger);
    object_method(view(), VEK_SYM("stopprogress"), stranger);
    object_free(other);
}

// The progress bar covers the box, follows its value, and goes when asked.
TEST_F(ContainedTest, AProgressBarCoversTheBoxUntilStopped)
{
    double value = 0.25, other = 0.75;
    BoxComponent *box = component("obj-1");
    object_attr_setfloat(view(), gensym("zoomfactor"), 2.0);
    pump();
    object_method(view(), VEK_SYM("startprogress"), boxnamed("obj-1"), &value);
    juce::ProgressBar *bar = box->getProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParentComponent(), box);
    EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(14, 14, 200, 44));
    object_method(view(), VEK_SYM("startprogress"), boxnamed("obj-1"), &other);
    EXPECT_EQ(box->getProgressBar(), bar) << "a second start made a second bar";
    object_method(view(), VEK_SYM("stopprogress"), boxnamed("obj-1"));
    EXPECT_EQ(box->getProgressBar(), nullptr);
    EXPECT_EQ(box->getNumChildComponents(), 0);
}

// A box class that places something over its box: it records the calls
// that tell it where its component went and whether it shows.
struct WatchBox {
    _jbox box;
};
vekclass *s_watchbox;
std::vector<std::string> s_watched;

void *watchbox_new(symbol *, long argc, atom *argv)
{
    return new_own_box(s_watchbox, argc, argv);
}
void watchbox_free(WatchBox *x) { jbox_free(&x->box); }
void watchbox_rect(WatchBox *, object *) { s_watched.push_back("rect"); }
void watchbox_visibility(WatchBox *, object *, long shown) { s_watched.push_back("visible " + std::to_string(shown)); }

std::string watchbox(const std::string &id, double x, double y)
{
    if (!s_watchbox) {
        s_watchbox = class_new("vwatchbox", (method)watchbox_new, (method)watchbox_free, sizeof(WatchBox), nullptr,
                               ATOM_GIMME, 0L);
        class_setflags(s_watchbox, CLASS_FLAG_BOX);
        jbox_initclass(s_watchbox, 0);
        class_addmethod(s_watchbox, (method)watchbox_rect, "boxscreenrectchanged", ATOM_CANT, 0L);
        class_addmethod(s_watchbox, (method)watchbox_visibility, "boxvisibilitychanged", ATOM_CANT, 0L);
        class_register(VEK_SYM("box"), s_watchbox);
    }
    return box("vwatchbox", id, x, y, 80, 40);
}

class WatchTest : public ViewTest {};

TEST_F(WatchTest, AClassHearsWhenItsBoxMovesOrIsHidden)
{
    load(document({watchbox("obj-1", 40, 30)}));
    EXPECT_FALSE(s_watched.empty()) << "placing the new component told the class nothing";
    s_watched.clear();
    jbox_set_patching_position(boxnamed("obj-1"), 100, 60);
    pump();
    EXPECT_EQ(s_watched, std::vector<std::string>{"rect"});
    s_watched.clear();
    object_method(view(), VEK_SYM("setcontainedcomponent"), boxnamed("obj-1"), new juce::Component);
    EXPECT_FALSE(s_watched.empty()) << "a new contained component told the class nothing";
    s_watched.clear();
}

// Shown on screen, hiding and showing the box tells the class each time.
TEST_F(WatchTest, AShownBoxTellsWhenItStopsAndStartsShowing)
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    load(document({watchbox("obj-1", 40, 30)}));
    PatcherComponent *canvas = nullptr;
    ASSERT_TRUE(showInWindow(&canvas) && canvas);
    BoxComponent *c = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(c && c->isShowing());
    s_watched.clear();
    c->setVisible(false);
    c->setVisible(true);
    EXPECT_EQ(s_watched, (std::vector<std::string>{"visible 0", "visible 1"}));
    s_watched.clear();
}

} // namespace
