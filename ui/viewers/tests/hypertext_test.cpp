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
    // Shut down as the tests end, not when googletest deletes this object at program exit.
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Made in each test: a font made before the toolkit starts outlives its caches.
juce::Font font() { return juce::Font(14.0f); }
// A colour is a plain value that needs nothing from the toolkit, so unlike a font it can be a
// constant.
const juce::Colour kInk(juce::Colours::black);

// Keeps a copy of each target in the order of the clicks, so a test can compare the whole sequence
// at its end.
struct Clicks : HypertextComponent::Listener {
    std::vector<juce::String> targets;
    void linkClicked(HypertextComponent *, juce::String &target) override { targets.push_back(target); }
};

// A left-button event at p, relative to the component. The mouse-down position is given as p too,
// so a release does not tell where the press was; the component has to remember that itself.
juce::MouseEvent at(juce::Component *c, juce::Point<float> p)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                            0, 0, 0, 0, 0, c, c, now, p, now, 1, false);
}

// The middle of the glyphs of a link's first character.
juce::Point<float> middle_of(HypertextComponent &h, const HypertextComponent::Link &l)
{
    // Finds the run whose range holds the link's first character and takes the glyph at the same
    // offset in it, which counts on one glyph for each character. Glyph anchors are relative to
    // the line, so the line's origin is added. No border is added, so the point suits a component
    // whose text starts at its corner.
    const HypertextLayout &layout = h.getLayout();
    for (int i = 0; i < layout.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        for (const juce::TextLayout::Run *run : line.runs)
            if (run->stringRange.contains(l.start) && !run->glyphs.isEmpty()) {
                const juce::TextLayout::Glyph &g = run->glyphs.getReference(l.start - run->stringRange.getStart());
                return {line.lineOrigin.x + g.anchor.x + g.width / 2, line.getLineBounds().getCentreY()};
            }
    }
    // No glyph was found; the point lies outside the component.
    return {-1, -1};
}

// The cases expect one blank between runs, none before a comma or closing bracket, no second one
// after a run that ends in a blank, and nothing from a blank run at the start.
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
        // A fresh component for each case, because the spacing depends on the text already there.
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
    // The joined text is "see here and here": the first link follows the 4 characters of "see ",
    // the second the 13 of "see here and ".
    EXPECT_EQ(h.getLinks()[0]->start, 4);
    EXPECT_EQ(h.getLinks()[1]->start, 13) << "the same text twice: the second occurrence";
    // The end is the last character itself, not the place after it: 4 characters from 13 end at
    // 16.
    EXPECT_EQ(h.getLinks()[1]->end, 16);
    HypertextComponent g;
    g.appendText("here", font(), kInk);
    g.appendLink("here", "t", "", font(), kInk);
    EXPECT_EQ(g.getLinks()[0]->start, 5) << "a link's own place, not the same text before it";
    // The size comes before the points are taken, since the places of the glyphs depend on the
    // width.
    h.setSize(400, 40);
    Clicks clicks;
    h.addLinkListener(&clicks);
    // Added twice on purpose: a listener kept twice would put "first" in the list two times.
    h.addLinkListener(&clicks);
    const juce::Point<float> first = middle_of(h, *h.getLinks()[0]), second = middle_of(h, *h.getLinks()[1]);
    HypertextComponent::Link *l = nullptr;
    ASSERT_TRUE(h.isOverLink(second, &l));
    EXPECT_EQ(l, h.getLinks()[1]);
    // At x 1 the point is on the first letter of the line, left of the link at the same height.
    EXPECT_FALSE(h.isOverLink({1, first.y}, &l)) << "over \"see\"";

    h.mouseMove(at(&h, first));
    EXPECT_EQ(h.getTooltip(), "the first");
    // Three pairs of press and release follow, and just the first ends on the link where it began,
    // so one target is expected.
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
    // The size is checked straight after this call, so setBorder itself has to lay out the text
    // and resize the component.
    h.setBorder(4, 2);
    EXPECT_EQ(h.getWidth(), 200);
    // The 4 is the border of 2 above and below the text; the sum is cut to whole pixels.
    EXPECT_EQ(h.getHeight(), (int)(4 + h.getLayout().getHeight()));
    // Enough words to make the text taller than the 60 pixels of the viewport, which is what
    // brings in the scroll bar.
    for (int i = 0; i < 60; ++i)
        h.appendText("word", font(), kInk);
    h.relayout();
    EXPECT_EQ(h.getWidth(), 200 - viewport.getScrollBarThickness());
    EXPECT_GT(h.getHeight(), 60);
    // The text loses the border of 4 on both sides, hence 8, as well as the scroll bar.
    EXPECT_LE(h.getLayout().getWidth(), (float)(200 - 8 - viewport.getScrollBarThickness()));
}

} // namespace

TEST(Hypertext, TheLayoutKeptForAWidthFollowsEveryChange)
{
    HypertextComponent h;
    h.appendText("one two", font(), kInk);
    h.setSize(60, 100);
    const int lines = h.getLayout().getNumLines();
    // Nothing has changed since the last layout, so laying out again must give the same lines.
    h.relayout();
    EXPECT_EQ(h.getLayout().getNumLines(), lines);
    // more text, another justification, a clear and a border each lay it out again
    h.appendText("three four five six", font(), kInk);
    h.relayout();
    EXPECT_GT(h.getLayout().getNumLines(), lines);
    h.appendLink("seven eight nine ten", "t", {}, font(), kInk);
    // Read before relayout, so this is still the count without the link; the comparison below
    // depends on getLayout not laying out the new text by itself.
    const int more = h.getLayout().getNumLines();
    h.relayout();
    EXPECT_GT(h.getLayout().getNumLines(), more);
    // No relayout follows, so the setter has to lay out the text again. Lines set to the right
    // start away from the left edge, which makes the first origin greater than 0.
    h.setJustification(juce::Justification::centredRight);
    EXPECT_GT(h.getLayout().getLine(0).lineOrigin.x, 0.0f);
    h.clear();
    h.relayout();
    EXPECT_EQ(h.getLayout().getNumLines(), 0);
    h.appendText("one two three four", font(), kInk);
    // Again without relayout: setBorder must take in the text added since the clear, which does
    // not fit on one line at width 60.
    h.setBorder(0, 0);
    EXPECT_GT(h.getLayout().getNumLines(), 1);
}

namespace {

// Compares the two layouts exactly, with no tolerance for the floats, because the same arithmetic
// is expected of both. The counts use ASSERT since the loops index both sides alike and a shorter
// one would be read past its end. ASSERT leaves only this function; the calling test goes on.
void expect_same_lines(const HypertextLayout &mine, const juce::TextLayout &theirs, const juce::String &what)
{
    ASSERT_EQ(mine.getNumLines(), theirs.getNumLines()) << what;
    EXPECT_EQ(mine.getWidth(), theirs.getWidth()) << what;
    EXPECT_EQ(mine.getHeight(), theirs.getHeight()) << what;
    for (int i = 0; i < mine.getNumLines(); ++i) {
        const juce::TextLayout::Line &a = mine.getLine(i), &b = theirs.getLine(i);
        const juce::String where = what + " line " + juce::String(i);
        EXPECT_EQ(a.stringRange, b.stringRange) << where;
        EXPECT_EQ(a.lineOrigin, b.lineOrigin) << where;
        EXPECT_EQ(a.ascent, b.ascent) << where;
        EXPECT_EQ(a.descent, b.descent) << where;
        ASSERT_EQ(a.runs.size(), b.runs.size()) << where;
        for (int r = 0; r < a.runs.size(); ++r) {
            const juce::TextLayout::Run &ra = *a.runs[r], &rb = *b.runs[r];
            EXPECT_EQ(ra.stringRange, rb.stringRange) << where << " run " << r;
            EXPECT_TRUE(ra.font == rb.font && ra.colour == rb.colour) << where << " run " << r;
            ASSERT_EQ(ra.glyphs.size(), rb.glyphs.size()) << where << " run " << r;
            for (int k = 0; k < ra.glyphs.size(); ++k) {
                const juce::TextLayout::Glyph &ga = ra.glyphs.getReference(k), &gb = rb.glyphs.getReference(k);
                EXPECT_TRUE(ga.glyphCode == gb.glyphCode && ga.anchor == gb.anchor && ga.width == gb.width)
                    << where << " run " << r << " glyph " << k;
            }
        }
    }
}

// Counts the places where the colours differ. The loops run over the size of a, so b is expected
// to be as large.
int differing_pixels(const juce::Image &a, const juce::Image &b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return n;
}

} // namespace

TEST(Hypertext, LinesGlyphsAndPixelsAreTheToolkitLayouts)
{
    // These fonts must outlive the cases, whose runs hold pointers to them.
    const juce::Font plain = font(), bold = font().boldened(), big(22.0f), italic = font().italicised(),
                     under = font().withStyle(juce::Font::underlined);
    struct Run {
        const char *text;
        const juce::Font *font;
        juce::uint32 argb;
        bool link;
    };
    struct Case {
        const char *name;
        std::vector<Run> runs;
        // The width left for the text, without the component's border.
        int width;
        juce::Justification justification;
    } cases[] = {
        {"words and punctuation",
         {{"one two three", &plain, 0xff000000, false}, {",", &plain, 0xff000000, false},
          {"four", &bold, 0xff0000ff, true}, {"five six seven eight nine ten", &plain, 0xff000000, false}},
         90, juce::Justification::centredLeft},
        {"a word wider than the text",
         {{"short", &plain, 0xff000000, false}, {"averyveryverylongwordthatcannotfit", &big, 0xff800000, false},
          {"end", &plain, 0xff000000, false}},
         80, juce::Justification::centredLeft},
        {"styles and sizes in one line",
         {{"plain", &plain, 0xff000000, false}, {"bold", &bold, 0xff000000, false}, {"big", &big, 0xff008000, false},
          {"italic", &italic, 0xff000000, false}, {"underlined link", &under, 0xff0000ff, true}},
         400, juce::Justification::centredLeft},
        {"line breaks, tabs and runs of blanks",
         {{"first\nsecond\r\nthird", &plain, 0xff000000, false}, {"\ttabbed   spaced", &bold, 0xff000000, false},
          {"\n\nafter two breaks", &plain, 0xff000000, false}},
         120, juce::Justification::centredLeft},
        {"one word in three fonts",
         {{"same same", &plain, 0xff000000, false}, {"same", &bold, 0xff000000, false},
          {"same", &big, 0xff000000, false}, {"same", &plain, 0xff0000ff, true}},
         60, juce::Justification::centredLeft},
        {"centred", {{"one two three four five six seven", &plain, 0xff000000, false}}, 70,
         juce::Justification::centred},
        {"right", {{"one two three four five six seven", &bold, 0xff000000, false}}, 70,
         juce::Justification::centredRight},
        {"nothing", {}, 100, juce::Justification::centredLeft},
    };
    // The toolkit lays out the same attributed string at the same width, and both the structure
    // and the drawn pixels have to agree.
    for (const Case &c : cases) {
        HypertextComponent h;
        h.setJustification(c.justification);
        h.setBorder(3, 2);
        for (const Run &r : c.runs) {
            if (r.link)
                h.appendLink(r.text, "t", {}, *r.font, juce::Colour(r.argb));
            else
                h.appendText(r.text, *r.font, juce::Colour(r.argb));
        }
        // The border of 3 on each side takes 6, so a case of width 90 gets a component of 96 and
        // exactly 90 for its text.
        h.setSize(c.width + 6, 200);
        juce::TextLayout theirs;
        // Made from the component's own text, which already has the blanks put between runs, so a
        // difference can come only from the layout.
        theirs.createLayout(h.getText(), (float)c.width);
        expect_same_lines(h.getLayout(), theirs, c.name);

        // Software images keep both drawings on the same renderer whatever the platform's native
        // image type is.
        juce::Image mine(juce::Image::ARGB, h.getWidth(), h.getHeight(), true, juce::SoftwareImageType());
        juce::Image toolkit(juce::Image::ARGB, h.getWidth(), h.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g(mine);
            h.paintEntireComponent(g, false);
        }
        {
            juce::Graphics g(toolkit);
            // Drawn at (3, 2), the border given above, so that both texts start on the same pixel.
            theirs.draw(g, {3.0f, 2.0f, theirs.getWidth(), theirs.getHeight()});
        }
        EXPECT_EQ(differing_pixels(mine, toolkit), 0) << c.name;
        // Two empty images would also be equal, so the drawing is compared with a blank one too:
        // every case with runs must leave some pixels, and the case without runs none.
        const juce::Image blank(juce::Image::ARGB, h.getWidth(), h.getHeight(), true, juce::SoftwareImageType());
        EXPECT_EQ(differing_pixels(mine, blank) > 0, !c.runs.empty()) << c.name << ": what is drawn";
    }
}
