// Callout bubbles: a text of 250 pixels stays on one line and one of 251
// wraps at 250; beside a target the bubble opens on the side with the
// most room (left near the right edge, its arrow pointing right; below on
// a tie); it follows its target and deletes itself when the target hides
// or goes; its timeout waits while the pointer rests on it.
#include "ui/widgets/ActivityIndicator.h"
#include "ui/widgets/MyBubbleComponent.h"
#include "ui/widgets/popup.h"
#include "ui/widgets/tests/widgettest.h"
#include "ui/widgets/widgets.h"

using namespace widgettest;

namespace {

struct Bubble : MyBubbleMessageComponent {
    using MyBubbleMessageComponent::MyBubbleMessageComponent;
};

// A text whose width in the bubble's font is exactly `width`, made of
// narrow and wide letters; empty when no mix hits it.
juce::String text_of_width(int width)
{
    const juce::Font font = widget_systemfont(13.0f, juce::Font::bold);
    for (int wide = 0; wide < 40; ++wide)
        for (int narrow = 0; narrow < 120; ++narrow) {
            const juce::String s = juce::String::repeatedString("W", wide) + juce::String::repeatedString("i", narrow);
            if (font.getStringWidth(s) == width)
                return s;
        }
    return {};
}

juce::Rectangle<int> screen_area()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

TEST(MyBubbleMessageComponent, KeepsTwoHundredFiftyPixelsOnOneLineAndWrapsWiderTextAtTwoHundredFifty)
{
    const juce::String exact = text_of_width(250), over = text_of_width(251);
    ASSERT_TRUE(exact.isNotEmpty() && over.isNotEmpty());
    Bubble b;
    b.updateTextLayout(exact);
    EXPECT_FALSE(b.isWrapped());
    int w = 0, h = 0;
    b.getContentSize(w, h);
    EXPECT_EQ(w, 250 + 8);
    b.updateTextLayout(over);
    EXPECT_TRUE(b.isWrapped());
    b.updateTextLayout(juce::String::repeatedString("watch value ", 8));
    b.getContentSize(w, h);
    EXPECT_LE(w, 250 + 8);
    EXPECT_GT(h, (int)std::ceil(widget_systemfont(13.0f, juce::Font::bold).getHeight()) * 3 / 2); // two lines or more
    b.updateTextLayout("a\nb");
    EXPECT_FALSE(b.isWrapped()); // line feeds become spaces on one line
}

TEST(MyBubbleMessageComponent, OpensOnTheSideWithTheMostRoomTiesGoingBelow)
{
    WIDGETTEST_NEEDS_DISPLAY();
    const juce::Rectangle<int> area = screen_area();
    {
        // near the right edge, more room on the left than anywhere else
        Bubble b;
        b.setShowArrow(true);
        b.updateTextLayout("value");
        const juce::Rectangle<int> target(area.getRight() - 60, area.getCentreY() - 10, 40, 20);
        b.setPosition(target);
        EXPECT_LT(b.getRight(), target.getX());
        const juce::Rectangle<float> path = b.getBubblePath().getBounds();
        // the arrow's tip is the path's rightmost point, 10 pixels left of the target
        EXPECT_NEAR(b.getX() + path.getRight(), target.getX() - 10, 1.0);
        EXPECT_GT(path.getRight(), (float)b.getContentArea().getRight());
    }
    {
        // a target as wide as the screen and centred: equal room above and below, none at the sides
        Bubble b;
        b.setShowArrow(true);
        b.updateTextLayout("value");
        const int h = 20;
        const juce::Rectangle<int> target(area.getX(), area.getY() + (area.getHeight() - h) / 2, area.getWidth(), h);
        ASSERT_EQ(target.getY() - area.getY(), area.getBottom() - target.getBottom());
        b.setPosition(target);
        EXPECT_GT(b.getY(), target.getBottom());
    }
}

TEST(MyBubbleContentComponent, FollowsItsTargetAndDeletesItselfWhenTheTargetHides)
{
    juce::Component parent, target;
    parent.setSize(300, 300);
    target.setBounds(10, 10, 50, 20);
    parent.addAndMakeVisible(target);
    juce::Component::SafePointer<Bubble> b(new Bubble());
    b->updateTextLayout("value");
    b->showContentAt(&target); // placed and following it, shown or not
    EXPECT_FALSE(b->showContentAt(&target));
    const juce::Point<int> before = b->getPosition();
    target.setTopLeftPosition(110, 10);
    ASSERT_NE(b.getComponent(), nullptr);
    Bubble placed;
    placed.updateTextLayout("value");
    placed.setPosition(target.getScreenBounds());
    EXPECT_EQ(b->getBounds(), placed.getBounds());
    EXPECT_NE(b->getPosition(), before);
    target.setVisible(false);
    EXPECT_EQ(b.getComponent(), nullptr);

    target.setVisible(true);
    juce::Component::SafePointer<Bubble> gone(new Bubble());
    gone->showContentAt(&target);
    {
        juce::Component doomed;
        target.addAndMakeVisible(doomed);
        gone->showContentAt(&doomed); // lets the first target go
    }
    EXPECT_EQ(gone.getComponent(), nullptr);
}

TEST(MyBubbleContentComponent, ATimeoutWaitsWhileThePointerRestsOnTheBubble)
{
    WIDGETTEST_NEEDS_DISPLAY();
    juce::Component content;
    content.setSize(200, 100);
    Window window(content, {200, 200, 200, 100});
    Input input;
    input.move_to({10, 10});
    juce::Component::SafePointer<PopupComponent> b(new PopupComponent(&content)); // 1,500 ms, 250 ms fade
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    b->showAt(&content, "resting");
    ASSERT_TRUE(b->isVisible());
    input.move_to(b->getScreenBounds().getCentre());
    settle(2200);
    ASSERT_NE(b.getComponent(), nullptr); // kept while the pointer is on it
    input.move_to({10, 10});
    settle(900);
    EXPECT_NE(b.getComponent(), nullptr); // the timeout starts again on leaving
    EXPECT_TRUE(settle_until([&] { return b.getComponent() == nullptr; }, 1500));
}

TEST(ActivityIndicator, LightsForOneHundredSeventyFiveMillisecondsAfterTheLastLighting)
{
    juce::Component owner;
    ActivityIndicator light(&owner, juce::Colours::yellow, juce::Colours::grey);
    juce::Image im(juce::Image::ARGB, 20, 20, true);
    auto centre = [&] {
        juce::Graphics g(im);
        light.paint(g, 20, 20);
        return im.getPixelAt(8, 11);
    };
    EXPECT_EQ(centre(), juce::Colour(juce::Colours::grey));
    light.light();
    EXPECT_EQ(centre(), juce::Colour(juce::Colours::yellow));
    settle(120);
    light.light();
    settle(120);
    EXPECT_TRUE(light.isLit());
    EXPECT_TRUE(settle_until([&] { return !light.isLit(); }, 400));
}

} // namespace
