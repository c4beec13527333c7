// The hypertext component on its own: spacing of runs, links found by
// position in the laid-out text, clicks that need press and release on the
// same link, and the width left for a viewport's scroll bar.
#include "ui/viewers/HypertextComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The toolkit's message manager for the program's tests.
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Made in each test: a font made before the toolkit starts outlives its caches.
juce::Font font() { return juce::Font(14.0f); }
const juce::Colour kInk(juce::Colours::black);

struct Clicks : HypertextComponent::Listener {
    std::vector<juce::String> targets;
    void linkClicked(HypertextComponent *, juce::String &target) override { targets.push_back(target); }
};

juce::MouseEvent at(juce::Component *c, juce::Point<float> p)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                            0, 0, 0, 0, 0, c, c, now, p, now, 1, false);
}

// The middle of the glyphs of a link's first character.
juce::Point<float> middle_of(HypertextComponent &h, const HypertextComponent::Link &l)
{
    const juce::TextLayout &layout = h.getLayout();
    for (int i = 0; i < layout.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        for (const juce::TextLayout::Run *run : line.runs)
            if (run->stringRange.contains(l.start) && !run->glyphs.isEmpty()) {
                const juce::TextLayout::Glyph &g = run->glyphs.getReference(l.start - run->stringRange.getStart());
                return {line.lineOrigin.x + g.anchor.x + g.width / 2, line.getLineBounds().getCentreY()};
            }
    }
    return {-1, -1};
}

TEST(Hypertext, RunsAreSpacedLikeWords)
{
    struct Case {
        std::vector<const char *> runs;
        const char *text;
    } cases[] = {
        {{"one", "two"}, "one two"},
        {{"one", ",", "two"}, "one, two"},
        {{"one ", "two"}, "one two"},
        {{"   ", "one"}, "one"},
        {{"(one", ")", "two"}, "(one) two"},
    };
    for (const Case &c : cases) {
        HypertextComponent h;
        for (const char *r : c.runs)
            h.appendText(r, font(), kInk);
        EXPECT_EQ(h.getText().getText(), c.text) << c.text;
    }
}

TEST(Hypertext, ALinkClicksOnlyWhenPressedAndReleasedOnIt)
{
    HypertextComponent h;
    h.appendText("see", font(), kInk);
    h.appendLink("here", "first", "the first", font(), kInk);
    h.appendText("and", font(), kInk);
    h.appendLink("here", "second", "", font(), kInk);
    ASSERT_EQ(h.getLinks().size(), 2);
    EXPECT_EQ(h.getLinks()[0]->start, 4);
    EXPECT_EQ(h.getLinks()[1]->start, 13) << "the same text twice: the second occurrence";
    EXPECT_EQ(h.getLinks()[1]->end, 16);
    h.setSize(400, 40);
    Clicks clicks;
    h.addLinkListener(&clicks);
    h.addLinkListener(&clicks);
    const juce::Point<float> first = middle_of(h, *h.getLinks()[0]), second = middle_of(h, *h.getLinks()[1]);
    HypertextComponent::Link *l = nullptr;
    ASSERT_TRUE(h.isOverLink(second, &l));
    EXPECT_EQ(l, h.getLinks()[1]);
    EXPECT_FALSE(h.isOverLink({1, first.y}, &l)) << "over \"see\"";

    h.mouseMove(at(&h, first));
    EXPECT_EQ(h.getTooltip(), "the first");
    h.mouseDown(at(&h, first));
    h.mouseUp(at(&h, first));
    h.mouseDown(at(&h, first));
    h.mouseUp(at(&h, second)); // released on another link
    h.mouseDown(at(&h, second));
    h.mouseUp(at(&h, {1, first.y})); // released outside every link
    EXPECT_EQ(clicks.targets, std::vector<juce::String>{"first"}) << "one listener, added once";
}

TEST(Hypertext, TextOverflowingItsViewportLeavesRoomForTheScrollBar)
{
    juce::Viewport viewport;
    viewport.setSize(200, 60);
    HypertextComponent h(&viewport);
    h.appendText("short", font(), kInk);
    h.setBorder(4, 2);
    EXPECT_EQ(h.getWidth(), 200);
    EXPECT_EQ(h.getHeight(), (int)(4 + h.getLayout().getHeight()));
    for (int i = 0; i < 60; ++i)
        h.appendText("word", font(), kInk);
    h.relayout();
    EXPECT_EQ(h.getWidth(), 200 - viewport.getScrollBarThickness());
    EXPECT_GT(h.getHeight(), 60);
    EXPECT_LE(h.getLayout().getWidth(), (float)(200 - 8 - viewport.getScrollBarThickness()));
}

} // namespace

TEST(Hypertext, TheLayoutKeptForAWidthFollowsEveryChange)
{
    HypertextComponent h;
    h.appendText("one two", font(), kInk);
    h.setSize(60, 100);
    const int lines = h.getLayout().getNumLines();
    h.relayout();
    EXPECT_EQ(h.getLayout().getNumLines(), lines);
    // more text, another justification, a clear and a border each lay it out again
    h.appendText("three four five six", font(), kInk);
    h.relayout();
    EXPECT_GT(h.getLayout().getNumLines(), lines);
    h.appendLink("seven eight nine ten", "t", {}, font(), kInk);
    const int more = h.getLayout().getNumLines();
    h.relayout();
    EXPECT_GT(h.getLayout().getNumLines(), more);
    h.setJustification(juce::Justification::centredRight);
    EXPECT_GT(h.getLayout().getLine(0).lineOrigin.x, 0.0f);
    h.clear();
    h.relayout();
    EXPECT_EQ(h.getLayout().getNumLines(), 0);
    h.appendText("one two three four", font(), kInk);
    h.setBorder(0, 0);
    EXPECT_GT(h.getLayout().getNumLines(), 1);
}
