// Text layouts: the rectangle, justification and wrapping rules, one-line
// cuts with and without ellipsis, glyph queries, measuring, drawing in the
// layout's colour, and outlines.
#include "drawtest.h"

#include <memory>

using drawtest::Canvas;

namespace {

// These tests drive text layouts through their C calls. Layout pairs a layout with a font and
// destroys both when the test ends; a test fills it with set() or settext and then reads the
// result back. box() and chars() turn the per-glyph queries into a rectangle and a string, and
// bounds() joins the boxes of the whole text. Expected positions are worked out from the rectangle
// passed in and from the ascent and height reported by the font, so they do not depend on fixed
// font numbers.
struct Layout {
    Layout() : l(jtextlayout_create()), font(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                                         JGRAPHICS_FONT_WEIGHT_NORMAL, 12)) {}
    ~Layout()
    {
        jtextlayout_destroy(l);
        jfont_destroy(font);
    }
    void set(const char *text, double x, double y, double w, double h, long just, long flags = 0)
    {
        jtextlayout_set(l, text, font, x, y, w, h, (t_jgraphics_text_justification)just,
                        (t_jgraphics_textlayout_flags)flags);
    }
    _rect box(long i) const
    {
        // Zeroed first, because a failed EXPECT_EQ does not end the test and the rectangle is
        // returned either way.
        _rect r = {};
        EXPECT_EQ(jtextlayout_getcharbox(l, i, &r), 0);
        return r;
    }
    // The bounding box of every glyph, white space included.
    _rect bounds() const
    {
        // The union starts from glyph 0, so the layout must hold at least one glyph.
        _rect all = box(0);
        for (long i = 1; i < jtextlayout_getnumchars(l); i++) {
            _rect r = box(i);
            // The far edges are taken before x and y move, since width and height are derived from
            // them: a box from 10 to 15 joined with one from 15 to 21 gives a right edge of 21 and
            // a width of 11.
            double right = std::max(all.x + all.width, r.x + r.width), bottom = std::max(all.y + all.height, r.y + r.height);
            all.x = std::min(all.x, r.x), all.y = std::min(all.y, r.y);
            all.width = right - all.x, all.height = bottom - all.y;
        }
        return all;
    }
    std::u32string chars() const
    {
        std::u32string s;
        for (long i = 0; i < jtextlayout_getnumchars(l); i++) {
            long c = 0;
            jtextlayout_getchar(l, i, &c);
            s += (char32_t)c;
        }
        return s;
    }
    t_jtextlayout *l;
    t_jfont *font;
};

}  // namespace

TEST(TextLayout, RectangleAndJustification)
{
    Layout t;
    t.set("Hello", 0, 0, 100, 0, 1);
    EXPECT_EQ(jtextlayout_getnumchars(t.l), 0);            // a zero side: empty
    t.set("Hello", 0, 0, 0, 20, 1);
    EXPECT_EQ(jtextlayout_getnumchars(t.l), 0);

    t.set("Hello", 10, 5, 100, 50, JGRAPHICS_TEXT_JUSTIFICATION_LEFT);
    ASSERT_EQ(jtextlayout_getnumchars(t.l), 5);
    EXPECT_EQ(t.box(0).x, 10);
    t_jgraphics_font_extents e;
    jfont_extents(t.font, &e);
    EXPECT_EQ(t.box(0).y + e.ascent, std::round(5 + e.ascent));  // the first baseline is rounded

    t.set("Hello", 10, 0, 100, 50, JGRAPHICS_TEXT_JUSTIFICATION_RIGHT);
    _rect last = t.box(4);
    // The right edge of the rectangle is 10 + 100.
    EXPECT_NEAR(last.x + last.width, 110, 0.01);

    t.set("Hello", 10, 20, 100, 60, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED);
    _rect all = t.bounds();
    // The centre of the rectangle is 10 + 100 / 2 across and 20 + 60 / 2 down.
    EXPECT_NEAR(all.x + all.width / 2, 60, 0.5);
    EXPECT_NEAR(all.y + all.height / 2, 50, 0.5);

    t.set("Hello", 0, 0, 100, 60, JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM | JGRAPHICS_TEXT_JUSTIFICATION_LEFT);
    all = t.bounds();
    EXPECT_NEAR(all.y + all.height, 60, 0.5);
    EXPECT_EQ(all.x, 0);
}

TEST(TextLayout, WrappingAndOneLineCuts)
{
    Layout t;
    const char *text = "one two three four five six";
    t.set(text, 0, 0, 50, 200, 1);
    double w = 0, h = 0;
    long lines = 0;
    // A count of -1 measures through the last glyph. White space is left out, so spaces at line
    // ends do not count against the limit of 50.
    jtextlayout_measuretext(t.l, 0, -1, 0, &w, &h, &lines);
    EXPECT_GE(lines, 3);
    EXPECT_LE(w, 50);
    EXPECT_EQ(t.chars().size(), 27u);                      // every character placed

    t.set(text, 0, 0, 50, 200, 1, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    jtextlayout_measuretext(t.l, 0, -1, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_LE(w, 50);
    const std::u32string cut = t.chars();
    EXPECT_EQ(cut.find(U"..."), std::u32string::npos);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // cut text is a prefix.
    EXPECT_EQ(std::u32string(U"one two three four five six").rfind(cut, 0), 0u);  // a plain prefix

    // The ellipsis flag is passed alone and one line is still expected. jtextlayout_set chooses
    // the one-line branch by testing NOWRAP, so the two flags must share a bit.
    t.set(text, 0, 0, 50, 200, 1, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_measuretext(t.l, 0, -1, 1, &w, &h, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_LE(w, 50.5);
    const std::u32string ends = t.chars();
    EXPECT_EQ(ends.substr(ends.size() - 3), U"...");

    t.set("short", 0, 0, 100, 30, JGRAPHICS_TEXT_JUSTIFICATION_RIGHT, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    _rect last = t.box(4);
    EXPECT_NEAR(last.x + last.width, 100, 0.5);            // one line, still justified
}

TEST(TextLayout, GlyphQueriesAndMeasuring)
{
    Layout t;
    // Five bytes of UTF-8 make four characters, as c3 a9 encodes one. Index 4 is therefore the
    // first one out of range below.
    jtextlayout_settext(t.l, "a\xc3\xa9 b", t.font);
    EXPECT_EQ(t.chars(), U"a\u00e9 b");
    t_jgraphics_font_extents e;
    jfont_extents(t.font, &e);
    _rect r = t.box(0);
    EXPECT_EQ(r.x, 0);
    // settext puts the baseline at 0, so the top of a glyph lies one ascent above it, at a
    // negative y.
    EXPECT_NEAR(r.y, -e.ascent, 1e-4);
    EXPECT_NEAR(r.height, e.height, 1e-4);
    EXPECT_GT(r.width, 0);

    double w = -1, h = -1;
    long lines = -1;
    jtextlayout_measuretext(t.l, 0, 0, 1, &w, &h, &lines);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(lines, 1);                                   // over the whole layout
    double two = 0, all = 0;
    jtextlayout_measuretext(t.l, 0, 2, 1, &two, nullptr, nullptr);
    jtextlayout_measuretext(t.l, 0, -1, 1, &all, nullptr, nullptr);
    EXPECT_LT(two, all);
    // A start of 99 is clamped to the glyph count, 4, which leaves an empty range of width 0.
    jtextlayout_measuretext(t.l, 99, -1, 1, &w, nullptr, nullptr);
    EXPECT_EQ(w, 0);

    long c = 0;
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &c), -1);
    EXPECT_EQ(jtextlayout_getchar(t.l, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getcharbox(t.l, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getcharbox(t.l, 4, &r), -1);
    EXPECT_EQ(jtextlayout_getnumchars(nullptr), 0);
    jtextlayout_destroy(nullptr);
}

TEST(TextLayout, DrawsInItsColourAndKeepsTheSource)
{
    Canvas c(100, 30);
    Layout t;
    t.set("HHHH", 5, 5, 90, 20, 1);
    _jrgba blue = {0, 0, 1, 1};
    jtextlayout_settextcolor(t.l, &blue);
    // Green differs from the layout's blue, so a pixel shows which of the two colours was used.
    jgraphics_set_source_rgba(c.g, 0, 1, 0, 1);
    jtextlayout_draw(t.l, c.g);
    const juce::Rectangle<int> ink = c.covered();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.getX(), 5);
    // One pixel in from the left edge of the ink, at mid-height, lands in the stem of the first H
    // and avoids its blended edge.
    juce::Colour inside = c.at(ink.getX() + 1, ink.getCentreY());
    EXPECT_GT(inside.getBlue(), 200);
    EXPECT_LT(inside.getGreen(), 50);
    jgraphics_rectangle(c.g, 0, 28, 100, 2);                // the context's own source is back
    jgraphics_fill(c.g);
    EXPECT_GT(c.at(50, 29).getGreen(), 200);

    // The same layout is drawn into a second context, so its glyphs must survive the first draw.
    // The doubled size comes from the context's scale alone.
    Canvas scaled(200, 60);
    jgraphics_scale(scaled.g, 2, 2);
    jtextlayout_draw(t.l, scaled.g);
    EXPECT_NEAR(scaled.covered().getWidth(), 2 * ink.getWidth(), 2);

    t_jpath *p = jtextlayout_createpath(t.l);
    EXPECT_FALSE(jgraphics_juce_path_from_path(p)->isEmpty());
    jgraphics_path_destroy(p);
    // A null layout still yields a path object, empty, which the caller has to destroy.
    p = jtextlayout_createpath(nullptr);
    EXPECT_TRUE(jgraphics_juce_path_from_path(p)->isEmpty());
    jgraphics_path_destroy(p);
    t_jtextlayout *bg = jtextlayout_withbgcolor(c.g, &blue);
    EXPECT_EQ(jtextlayout_getnumchars(bg), 0);
    jtextlayout_destroy(bg);
}
