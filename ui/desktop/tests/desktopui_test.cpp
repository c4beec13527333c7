// Desktop overlays (their owner paints them, answers their hit tests, and
// is called no more once freed; fades in and out by their timer) and
// captions (shown after a delay beside a rectangle, kept in the window,
// gone when the mouse leaves).
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/desktopui.h"

using namespace desktoptest;

namespace {

// Gives each test a fresh recording owner, and an overlay once the test calls make with its fade
// times. The overlay refers to the owner, so TearDown destroys the overlay first. ui is still null
// there if a test ended before make, and owner is null if the test freed it itself.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override { owner = owner_new(); }
    void TearDown() override
    {
        jdesktopui_destroy(ui);
        if (owner)
            object_free(owner);
    }
    DesktopUIComponent *make(long in, long out)
    {
        // The fractions tell rounding from cutting off: 100.4 and 100.6 round to 100 and 101,
        // while cutting off would give 100 twice.
        ui = jdesktopui_new((object *)owner, 0, {100.4, 100.6, 80, 60});
        jdesktopui_setfadetimes(ui, in, out);
        return jdesktopui_component(ui);
    }
    t_owner *owner = nullptr;
    t_jdesktopui *ui = nullptr;
};

TEST_F(OverlayTest, FadesInAndOutOverItsTimesAndResumesAHalfDoneFade)
{
    VEKTEST_NEEDS_DISPLAY();
    DesktopUIComponent *c = make(200, 400);
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(100, 101, 80, 60)) << "rounded to the nearest";
    EXPECT_FALSE(c->isVisible());
    // Both bits of the mask must be set; other style flags are left open.
    EXPECT_EQ(c->getPeer()->getStyleFlags() & 0x402, 0x402);

    // The clock is read before the call and again after it, so the end of the fade must lie
    // between the two readings plus 200, however long the call itself takes.
    juce::uint32 before = juce::Time::getMillisecondCounter();
    jdesktopui_setvisible(ui, 1);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->getFadeAlpha(), 0.0f) << "an invisible overlay starts from nothing";
    EXPECT_GE(c->getFadeEnd(), before + 200);
    EXPECT_LE(c->getFadeEnd(), juce::Time::getMillisecondCounter() + 200);
    float seen = 0;
    // Runs the message loop until the fade ends and keeps the last alpha strictly between 0 and 1.
    // A jump straight to 1 would leave seen at 0.
    ASSERT_TRUE(vektest::run_until([&] {
        if (c->getFadeAlpha() > 0 && c->getFadeAlpha() < 1)
            seen = c->getFadeAlpha();
        return !c->isFading();
    }));
    EXPECT_GE(juce::Time::getMillisecondCounter(), before + 200);
    EXPECT_GT(seen, 0) << "it went through the alphas between";
    EXPECT_EQ(c->getFadeAlpha(), 1.0f);
    EXPECT_EQ(c->getAlpha(), 1.0f) << "the window's own opacity";
    EXPECT_TRUE(vektest::run_until([&] { return heard(owner, "paint"); })) << "the owner paints with a context";
    EXPECT_FALSE(heard(owner, "paint without a context"));

    jdesktopui_setvisible(ui, 1);
    EXPECT_FALSE(c->isFading()) << "showing a shown overlay changes nothing";

    before = juce::Time::getMillisecondCounter();
    jdesktopui_setvisible(ui, 0);
    // The loop may notice the fade a little below 0.5, so the alpha actually reached is read below
    // and used for the sums.
    ASSERT_TRUE(vektest::run_until([&] { return c->getFadeAlpha() <= 0.5f; }));
    EXPECT_TRUE(c->isVisible());
    const float half = c->getFadeAlpha();
    // A component keeps its opacity in 8 bits, so it can differ from the float by up to one step
    // of 255.
    EXPECT_NEAR(c->getAlpha(), half, 1.0 / 255);
    const juce::uint32 resumed = juce::Time::getMillisecondCounter();
    jdesktopui_setvisible(ui, 1);
    // Only the missing part of the fade-in is left: caught at 0.48, that is 200 * 0.52 = 104 ms.
    const juce::uint32 expected = (juce::uint32)(200 * (1.0f - half));
    EXPECT_GE(c->getFadeEnd(), resumed + expected) << "the rest of the fade-in: 100 ms from 0.5";
    EXPECT_LE(c->getFadeEnd(), juce::Time::getMillisecondCounter() + expected);
    ASSERT_TRUE(vektest::run_until([&] { return !c->isFading(); }));
    EXPECT_EQ(c->getFadeAlpha(), 1.0f);

    before = juce::Time::getMillisecondCounter();
    jdesktopui_setvisible(ui, 0);
    ASSERT_TRUE(vektest::run_until([&] { return !c->isFading(); }));
    // Starting from full alpha, the fade-out takes its whole 400 ms.
    EXPECT_GE(juce::Time::getMillisecondCounter(), before + 400);
    EXPECT_FALSE(c->isVisible()) << "faded out and hidden";
}

TEST_F(OverlayTest, HitTestsAreTheOwnersOrTheWholeRectangleAndAFreedOwnerIsCalledNoMore)
{
    VEKTEST_NEEDS_DISPLAY();
    // With both times zero there is no fade to wait for.
    DesktopUIComponent *c = make(0, 0);
    EXPECT_TRUE(c->hitTest(5, 5));
    EXPECT_FALSE(c->hitTest(50, 5)) << "the owner's answer";
    t_owner *plain = owner_new(true);
    t_jdesktopui *other = jdesktopui_new((object *)plain, 0, {0, 0, 80, 60});
    EXPECT_TRUE(jdesktopui_component(other)->hitTest(50, 5)) << "without hittest: the whole rectangle";
    // Destroyed before its owner, in the same order as in TearDown.
    jdesktopui_destroy(other);
    object_free(plain);

    // The overlay is on screen when its owner goes, the case in which a paint could still reach
    // the freed object.
    jdesktopui_setvisible(ui, 1);
    ASSERT_TRUE(vektest::showing(*c));
    object_free(owner);
    // Keeps TearDown from freeing the owner a second time.
    owner = nullptr;
    EXPECT_EQ(c->getOwner(), nullptr);
    // Painting into an image runs the paint code at once, without waiting for the window system to
    // ask for it.
    juce::Image image(juce::Image::ARGB, 80, 60, true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);   // calls nobody
    EXPECT_TRUE(c->hitTest(50, 5));
    EXPECT_EQ(jdesktopui_get_jgraphics(ui), nullptr);

    // Starts with values other than zero, so a sum of 0 shows that the call cleared the rectangle
    // and did not just leave it alone.
    _rect r = {1, 2, 3, 4};
    jdesktopui_getrect(nullptr, &r);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0) << "a null handle gives nothing";
    jdesktopui_setvisible(nullptr, 1);
}

TEST(CaptionTest, LabelsARectangleAfterADelayInsideTheWindowAndGoesWhenTheMouseLeaves)
{
    VEKTEST_NEEDS_DISPLAY();
    t_owner *view = owner_new();   // a view with its window rectangle
    view->rect = {0, 0, 300, 200};
    object *caption = (object *)object_new(gensym("nobox"), gensym("caption"));
    ASSERT_NE(caption, nullptr);

    vektest::XInput input;
    // The pointer goes inside the labelled rectangle (280 to 300 across, 90 to 110 down) before
    // the caption is asked for, as a pointer outside counts as having left.
    input.move_to({290, 100});
    _rect labelled = {280, 90, 20, 20};
    _jrgba text = {1, 1, 1, 1}, bg = {0, 0, 0.5, 1};
    // The message passes its arguments untyped, so the plain numbers are cast to pointer width.
    object_method(caption, gensym("show"), view, &labelled, "Caption text", &text, &bg, (void *)2, (void *)1);
    DesktopCaptionContainer *box = caption_getcontainer(caption);
    DesktopCaption *c = box->getCaption();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isOnDesktop()) << "not yet";
    // The labelled rectangle already ends at 280 + 20 = 300, the window's right edge, so the
    // caption has no room further right.
    EXPECT_EQ(c->getRight(), 300) << "pulled left into the window";
    EXPECT_EQ(c->getHeight(), 26);
    // The condition is never true, so this only runs the message loop for 0.1 s, well inside the
    // delay.
    vektest::run_until([] { return false; }, 0.1);
    EXPECT_FALSE(c->isOnDesktop()) << "it waits half a second";
    ASSERT_TRUE(vektest::run_until([&] { return c->isShowing(); }));
    // x = 100 is far left of the rectangle's edge at 280, so the pointer has left it.
    input.move_to({100, 100});
    EXPECT_TRUE(vektest::run_until([&] { return box->getCaption() == nullptr; }));
    object_free(view);
    object_free(caption);
}

} // namespace
