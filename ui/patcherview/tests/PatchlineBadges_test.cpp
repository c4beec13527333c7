// Watchpoint badges and the message dot on the canvas: the badge made and
// dropped with the watchpoint or the disabled state, its colours, label and
// alpha, where it is drawn at all, and the dot's run to the badge and on.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineBadges.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "kernel/msgstack.h"
#include "patcher/jpatchline.h"
#include "patcher/wiretap.h"
#include "tests/support/ui/loop.h"

using namespace viewtest;

namespace {

// The tests load two boxes joined by one vertical cord, change the cord's object through
// attributes and messages, and then ask its component for the badge, the dot or the bubble.
// Pointers from getBadge() and getAnimation() hold only while the cord keeps those parts, so a
// null result is how the tests see that a part was dropped. Painting also depends on the global
// g_vek_trace, which Tracing sets for one scope.
class PatchlineBadgesTest : public ViewTest {
protected:
    PatchlineComponent *load_cord()
    {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 150, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0)}));
        pump();
        return canvas()->getPatchlineComponents().front().get();
    }
    // Writes the id and the flags in a single attribute set, id first, so the cord never sees one
    // without the other. Note that lookFor() takes them the other way round, and that {0, 0} takes
    // the watchpoint's badge away.
    void set_info(PatchlineComponent *c, t_atom_long id, t_atom_long flags)
    {
        t_atom_long v[2] = {id, flags};
        object_attr_setlong_array(c->getObject(), gensym("wiretap_info"), 2, v);
    }
    // The badge painted alone on white, at its centre and at its rim.
    std::pair<rgb, rgb> painted(PatchlineBadgeComponent *b)
    {
        juce::Image image(juce::Image::ARGB, b->getWidth(), b->getHeight(), true);
        {
            // The Graphics lives in its own block so that drawing has ended before the pixels are
            // read. On the 18-pixel badge (8, 8) lies near the centre and (1, 8) one pixel in from
            // the left edge, on the ring.
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            b->paint(g, juce::AffineTransform());
        }
        return {pixel(image, 8, 8), pixel(image, 1, 8)};
    }
    // Sets the trace flag for a scope and puts the former value back at its end, also when a
    // failed ASSERT leaves the test early. Without that, one test's setting would reach the next.
    struct Tracing {
        explicit Tracing(long on) : was(g_vek_trace) { g_vek_trace = on; }
        ~Tracing() { g_vek_trace = was; }
        long was;
    };
};

// Compares red, green and blue separately and leaves alpha out. The limit is inclusive: with the
// default 12, a channel of 212 matches 200 and 213 does not.
bool near(rgb a, juce::Colour c, int tolerance = 12)
{
    return std::abs(a.r - c.getRed()) <= tolerance && std::abs(a.g - c.getGreen()) <= tolerance &&
           std::abs(a.b - c.getBlue()) <= tolerance;
}

TEST_F(PatchlineBadgesTest, ABadgeShowsWhileTheCordHasAWatchpointOrIsDisabled)
{
    PatchlineComponent *c = load_cord();
    EXPECT_EQ(c->getBadge(), nullptr);
    set_info(c, 3, 2);
    PatchlineBadgeComponent *b = c->getBadge();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getParentComponent(), &canvas()->getCordLayer());
    // at the middle of the vertical cord, 18 units square
    double x1, y1, x2, y2;
    c->getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    EXPECT_NEAR(b->getBounds().getCentreX(), (x1 + x2) / 2 + 1, 1.5);
    EXPECT_EQ(b->getWidth(), 18);
    // The watchpoint goes first, so that the badge seen further down can come from the disabled
    // state alone. b is not to be used after this, since the cord has dropped its badge.
    set_info(c, 0, 0);
    EXPECT_EQ(c->getBadge(), nullptr);
    object_attr_setlong(c->getObject(), gensym("disabled"), 1);
    pump();
    ASSERT_NE(c->getBadge(), nullptr);
    object_attr_setlong(c->getObject(), gensym("disabled"), 0);
    pump();
    EXPECT_EQ(c->getBadge(), nullptr);
}

TEST_F(PatchlineBadgesTest, ACordLoadedWithAWatchpointShowsItsBadge)
{
    std::string c = cord("obj-1", 0, "obj-2", 0);
    // Inserting two characters before the end puts the keys inside the inner object, which relies
    // on the text from cord() closing with two brackets.
    c.insert(c.size() - 2, ", \"watchpoint_id\": 3, \"watchpoint_flags\": 2");
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 150, 60, 22)}, {c}));
    pump();
    PatchlineComponent *l = canvas()->getPatchlineComponents().front().get();
    void *w = jpatchline_get_wiretap((_jpatchline *)l->getObject());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(l->getBadge(), nullptr);
    EXPECT_TRUE(l->getBadge()->isVisible());
}

TEST_F(PatchlineBadgesTest, ColoursLabelsAndAlphaFollowTheFlagsAndTracing)
{
    using B = PatchlineBadgeComponent;
    load_cord();
    struct Case {
        bool disabled;
        t_atom_long flags, id;
        bool tracing;
        juce::Colour outer, inner, text;
        const char *label;
        float size;
    };
    const juce::Colour grey(85, 85, 85), none = juce::Colours::transparentBlack;
    // Bit 1 is the monitor and bit 2 the break; with both, 3 gives a monitor ring round a break
    // disc. 5 has the monitor bit too but shows the post colour alone. A two-digit id drops the
    // font from 14 to 12, and a disabled cord shows "x" in place of its id.
    const Case cases[] = {
        {false, 2, 3, true, B::breakColour, none, juce::Colours::white, "3", 14},
        {false, 3, 3, true, B::monitorColour, B::breakColour, juce::Colours::white, "3", 14},
        {false, 5, 12, true, B::postColour, none, juce::Colours::white, "12", 12},
        {false, 1, 7, true, B::monitorColour, none, juce::Colours::white, "7", 14},
        {false, 0, 4, true, B::disabledColour, none, grey, "4", 14},
        {true, 3, 4, true, B::breakColour, none, juce::Colours::white, "x", 14},
        {false, 2, 3, false, B::breakColour.withMultipliedAlpha(0.4f), none, juce::Colours::white.withAlpha(0.4f), "3",
         14},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.label) + " flags " + std::to_string(k.flags));
        B::look l = B::lookFor(k.disabled, true, k.flags, k.id, k.tracing);
        EXPECT_EQ(l.label, juce::String(k.label));
        EXPECT_EQ(l.outer, k.outer);
        EXPECT_EQ(l.inner, k.inner);
        EXPECT_EQ(l.text, k.text);
        EXPECT_EQ(l.fontSize, k.size);
    }
}

TEST_F(PatchlineBadgesTest, TheChannelBadgeFontShrinksWithTheCount)
{
    // The size goes by the number of characters: one gives 14, two 12, three 10, and an empty text
    // is treated like one character.
    const std::pair<const char *, float> cases[] = {{"8", 14}, {"16", 12}, {"128", 10}, {"", 14}};
    for (const auto &k : cases)
        EXPECT_EQ(PatchlineInfoBadgeComponent::fontSizeFor(k.first), k.second) << k.first;
    PatchlineComponent *c = load_cord();
    c->showTemporaryBadge(true);
    ASSERT_NE(c->getTemporaryBadge(), nullptr);
    EXPECT_EQ(c->getTemporaryBadge()->getWidth(), 18);
    c->showTemporaryBadge(false);
    EXPECT_EQ(c->getTemporaryBadge(), nullptr);
}

TEST_F(PatchlineBadgesTest, PaintsTheBreakCircleAndHidesAnEnabledCordsBadgeWhenLockedUnlessTracing)
{
    PatchlineComponent *c = load_cord();
    set_info(c, 3, 3);
    PatchlineBadgeComponent *b = c->getBadge();
    ASSERT_NE(b, nullptr);
    {
        Tracing on(1);
        auto [centre, rim] = painted(b);
        // The centre may fall on a white stroke of the label instead of the disc, so a high red
        // value is accepted as well.
        EXPECT_TRUE(near(centre, PatchlineBadgeComponent::breakColour, 40) || centre.r > 200); // label drawn over it
        EXPECT_TRUE(near(rim, PatchlineBadgeComponent::monitorColour));
    }
    {
        Tracing off(0);
        auto [centre, rim] = painted(b);
        // 0.4 of the ring over white
        const juce::Colour m = PatchlineBadgeComponent::monitorColour;
        // The ring's alpha of 0.4 keeps 0.6 of the white: a green of 155 would come out as 255 -
        // 0.4 * 100 = 215.
        EXPECT_NEAR(rim.g, 255 - 0.4 * (255 - m.getGreen()), 12);
        object_attr_setlong(view(), gensym("locked"), 1);
        pump();
        // The badge still exists when locked, but its paint() leaves the white untouched while
        // tracing is off.
        auto [c2, rim2] = painted(b);
        EXPECT_EQ(rim2.r, 255);
        EXPECT_EQ(rim2.g, 255);
        // a disabled cord's badge shows when locked too
        object_attr_setlong(c->getObject(), gensym("disabled"), 1);
        pump();
        auto [c3, rim3] = painted(c->getBadge());
        EXPECT_LT(rim3.g, 250);
    }
}

TEST_F(PatchlineBadgesTest, TheDotRunsToTheBadgeRestsThereFollowsAMovedBoxAndRunsOnOnce)
{
    PatchlineComponent *c = load_cord();
    set_info(c, 1, 3);
    // The argument travels as a pointer-sized integer because object_method() passes its arguments
    // untyped. 1 starts a run that stops at the badge, 0 later lets it go on.
    object_method(c->getObject(), gensym("pulsate"), (void *)(t_ptr_int)1);
    PatchlineMessageAnimation *a = c->getAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isTimerRunning());
    EXPECT_EQ(a->getTimerInterval(), PatchlineMessageAnimation::frameMs);
    const float badge = c->getBadge()->getPathPosition();
    EXPECT_NEAR(a->getEndPosition(), badge, 0.01);
    const juce::uint32 t0 = juce::Time::getMillisecondCounter();
    // step() takes an absolute time, so the run can be tested without waiting. Half the way after
    // 125 ms means the run to the badge lasts 250 ms, and at 300 ms the dot has arrived and the
    // timer changes to the hold interval.
    a->step(t0 + 125);
    EXPECT_NEAR(a->getDotPosition(), badge / 2, 2.0);
    a->step(t0 + 300);
    EXPECT_TRUE(a->isRestartPending());
    EXPECT_EQ(a->getTimerInterval(), PatchlineMessageAnimation::holdMs);
    EXPECT_NEAR(a->getDotPosition(), badge, 0.01);

    // moving the lower box down lengthens the cord: the resting dot moves with the badge
    _rect r = {40, 250, 60, 22};
    jbox_set_patching_rect(boxnamed("obj-2"), &r);
    pump();
    const float moved = c->getBadge()->getPathPosition();
    // The cord grows by 100 pixels and the badge sits at its middle, so it should move by about
    // 50; 20 leaves ample room.
    EXPECT_GT(moved, badge + 20);
    EXPECT_NEAR(a->getDotPosition(), moved, 0.01);
    const juce::Rectangle<int> placed = a->getBounds();
    EXPECT_NEAR(placed.getCentreY(), c->getBadge()->getBounds().getCentreY(), 2);

    // the break ends: one run from the badge to the end, then the dot goes
    object_method(c->getObject(), gensym("pulsate"), (void *)(t_ptr_int)0);
    EXPECT_FALSE(a->isBreakpointMode());
    // 400 ms ahead is past the end of the second run, so the cord lets go of the animation and a
    // is no longer valid.
    a->step(juce::Time::getMillisecondCounter() + 400);
    pump();
    EXPECT_EQ(c->getAnimation(), nullptr);
}

TEST_F(PatchlineBadgesTest, AWatchpointMessageShowsItsLastMessageInABubbleAtTheBadge)
{
    VEKTEST_NEEDS_DISPLAY();
    load_cord();
    PatcherComponent *shown = nullptr;
    object *window = showInWindow(&shown);
    ASSERT_NE(window, nullptr);
    // The window has a PatcherComponent of its own, so the cord component must come from it and
    // not from canvas().
    PatchlineComponent *c = shown->getPatchlineComponents().front().get();
    set_info(c, 2, 1);
    ASSERT_TRUE(vektest::run_until([&] { return c->getBadge() && c->getBadge()->isShowing(); }));
    shown->getTopLevelComponent()->toFront(true);
    ASSERT_TRUE(vektest::run_until([] { return juce::Process::isForegroundProcess(); }));
    void *w = jpatchline_get_wiretap((_jpatchline *)c->getObject());
    // an empty last message shows nothing
    const int windows = juce::Desktop::getInstance().getNumComponents();
    object_attr_touch(w, gensym("lastmessage"));
    EXPECT_EQ(c->getWatchpointBubble(), nullptr);
    {
        Tracing on(1);
        atom a[2];
        atom_setsym(a, gensym("set"));
        atom_setfloat(a + 1, 2.5);
        object_method(w, gensym("monitor"), gensym("foo"), (void *)(t_ptr_int)2, a);
    }
    auto *bubble = dynamic_cast<MyBubbleMessageComponent *>(c->getWatchpointBubble());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getText(), "foo set 2.5");
    EXPECT_TRUE(bubble->isOnDesktop());
    // it hides itself and goes
    EXPECT_TRUE(vektest::run_until([&] {
        return c->getWatchpointBubble() == nullptr && juce::Desktop::getInstance().getNumComponents() == windows;
    }));
    // The window is freed last, as the cord component being polled belongs to its view.
    object_free(window);
}

} // namespace
