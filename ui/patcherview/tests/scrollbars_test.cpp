// The canvas's scroll bars under "setscrollbarmode": fading 11-pixel bars
// over the content, or 15-pixel bars that take their room; the width
// follows "refreshscrollbarmode", the fading at once.
#include "ui/patcherview/tests/viewtest.h"
#include "environment/preferences.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/windows/jwind.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherLookAndFeel.h"

using namespace viewtest;

namespace {

class ScrollBarsTest : public ViewTest {
protected:
    void SetUp() override { saved_ = preferences_getlong("setscrollbarmode"); }
    void TearDown() override
    {
        preferences_setlong("setscrollbarmode", saved_);
        ViewTest::TearDown();
    }
    // A 300 x 200 canvas over boxes reaching (960, 722).
    PatcherViewport &open(long mode)
    {
        preferences_setlong("setscrollbarmode", mode);
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 900, 700, 60, 22)}));
        canvas()->setSize(300, 200);
        pump();
        return canvas()->getViewport();
    }
    t_atom_long saved_ = 2;
};

TEST_F(ScrollBarsTest, TheModeGivesTheFadeOutTimeAndTheWidth)
{
    // mode 2 asks the system, which here cannot say: bars always shown
    struct {
        long mode;
        int fade, width;
    } cases[] = {{0, 700, 11}, {1, 0, 15}, {2, 0, 15}, {3, 0, 15}};
    for (auto &k : cases) {
        PatcherViewport &v = open(k.mode);
        ASSERT_EQ(preferences_getlong("setscrollbarmode"), k.mode) << "stored as it came";
        PatcherLookAndFeel *look = PatcherLookAndFeel::instance;
        ASSERT_TRUE(look);
        EXPECT_EQ(&v.getLookAndFeel(), look) << "one look serves every canvas";
        EXPECT_EQ(look->getScrollbarFadeOutTime(), k.fade) << k.mode;
        EXPECT_EQ(look->getDefaultScrollbarWidth(), k.width) << k.mode;
        EXPECT_EQ(v.getScrollBarThickness(), k.width) << k.mode;
        EXPECT_EQ(v.barsFade(), k.fade > 0) << k.mode;
        // fading bars lie over the content; the others take their width
        const int room = k.fade > 0 ? 0 : k.width;
        EXPECT_EQ(v.getMaximumVisibleWidth(), 300 - room) << k.mode;
        EXPECT_EQ(v.getMaximumVisibleHeight(), 200 - room) << k.mode;
        juce::ScrollBar &bar = v.getShownScrollBar(true);
        EXPECT_TRUE(bar.isVisible()) << k.mode;
        EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(300 - k.width, 0, k.width, 200 - k.width)) << k.mode;
        EXPECT_EQ((bool)bar.getProperties()["fadesOut"], k.fade > 0) << k.mode;
    }
}

TEST_F(ScrollBarsTest, AFadingBarFollowsTheViewAndFadesOutUntilItMovesAgain)
{
    PatcherViewport &v = open(0);
    auto &bar = dynamic_cast<FadingScrollBar &>(v.getShownScrollBar(false));
    // the bar scrolls the view, and the view the bar
    bar.setCurrentRangeStart(120);
    // the bar tells its listeners later
    EXPECT_TRUE(vektest::run_until([&] { return v.getViewPosition().x == 120; }));
    v.setViewPosition(200, 50);
    EXPECT_EQ(bar.getCurrentRangeStart(), 200);
    EXPECT_EQ(v.getShownScrollBar(true).getCurrentRangeStart(), 50);
    EXPECT_EQ(bar.getAlpha(), 1.0f);
    EXPECT_TRUE(vektest::run_until([&] { return bar.getAlpha() == 0.0f; })) << "faded after 700 ms and 130 more";
    v.setViewPosition(100, 50);
    EXPECT_EQ(bar.getAlpha(), 1.0f) << "a moved thumb brings it back";
    EXPECT_TRUE(bar.isFading());
    // with the content inside the view there is nothing to scroll
    load(document({testbox("obj-1", 40, 30, 60, 22)}));
    canvas()->setSize(300, 200);
    pump();
    EXPECT_FALSE(canvas()->getViewport().getShownScrollBar(true).isVisible());
    EXPECT_FALSE(canvas()->getViewport().getShownScrollBar(false).isVisible());
}

TEST_F(ScrollBarsTest, ANewModeActsOnTheFadeAtOnceAndOnTheWidthAfterTheRefresh)
{
    PatcherViewport &v = open(0);
    auto &bar = dynamic_cast<FadingScrollBar &>(v.getShownScrollBar(true));
    preferences_setlong("setscrollbarmode", 1);
    EXPECT_FALSE(bar.fadesOut()) << "the fade-out time is asked anew";
    EXPECT_EQ(v.getScrollBarThickness(), 11) << "the width waits for the refresh";
    object_method(view(), gensym("refreshscrollbarmode"));
    EXPECT_FALSE(v.barsFade());
    EXPECT_EQ(v.getScrollBarThickness(), 15);
    EXPECT_EQ(v.getMaximumVisibleWidth(), 285);
    EXPECT_EQ(v.getShownScrollBar(true).getAlpha(), 1.0f);
    preferences_setlong("setscrollbarmode", 0);
    object_method(view(), gensym("refreshscrollbarmode"));
    EXPECT_TRUE(v.barsFade());
    EXPECT_EQ(v.getMaximumVisibleWidth(), 300);
    // a view that does not scroll on an axis shows no bar for it
    object_attr_setchar(view(), gensym("enablehscroll"), 0);
    pump();
    EXPECT_FALSE(v.getShownScrollBar(false).isVisible());
    EXPECT_TRUE(v.getShownScrollBar(true).isVisible());
}

// Content taller than the view: a bar that takes room makes the content
// wider by its thickness when the boxes reach under it, and narrower by it
// when they leave its room free; fading bars take nothing away.
TEST_F(ScrollBarsTest, TheExtentAllowsForTheBars)
{
    struct {
        long mode;
        double right;
        int width;
    } cases[] = {{1, 290, 315}, {1, 200, 285}, {0, 295, 311}, {0, 200, 300}};
    for (auto &k : cases) {
        preferences_setlong("setscrollbarmode", k.mode);
        load(document({testbox("obj-1", k.right - 40, 30, 40, 22), testbox("obj-2", 40, 700, 60, 22)}));
        canvas()->setSize(300, 200);
        pump();
        EXPECT_EQ(canvas()->getContent().getWidth(), k.width) << k.mode << " " << k.right;
        EXPECT_EQ(canvas()->getContent().getHeight(), 722) << k.mode << " " << k.right;
    }
}

// In a window: the refresh that every open window hears gives its canvas
// the new bars, and the real pointer resting on a fading bar holds it.
TEST_F(ScrollBarsTest, OpenWindowsFollowTheRefreshAndAPointerOnTheBarHoldsIt)
{
    VEKTEST_NEEDS_DISPLAY();
    preferences_setlong("setscrollbarmode", 1);
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 1400, 1100, 60, 22)}));
    PatcherComponent *shown = nullptr;
    ASSERT_NE(showInWindow(&shown), nullptr);
    ASSERT_NE(shown, nullptr);
    PatcherViewport &v = shown->getViewport();
    EXPECT_FALSE(v.barsFade());
    preferences_setlong("setscrollbarmode", 0);
    jwind_refreshscrollbarmode();
    ASSERT_TRUE(v.barsFade());
    EXPECT_EQ(v.getScrollBarThickness(), 11);
    juce::ScrollBar &bar = v.getShownScrollBar(true), &other = v.getShownScrollBar(false);
    ASSERT_TRUE(bar.isShowing());
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    EXPECT_TRUE(pointer.move_to(bar.getScreenBounds().getCentre()));
    v.setViewPosition(10, 10);
    EXPECT_TRUE(vektest::run_until([&] { return other.getAlpha() == 0.0f; }));
    EXPECT_EQ(bar.getAlpha(), 1.0f) << "the bar under the pointer stays";
    EXPECT_TRUE(pointer.move_to(shown->getScreenBounds().getCentre()));
    EXPECT_TRUE(vektest::run_until([&] { return bar.getAlpha() == 0.0f; }));
}

} // namespace
