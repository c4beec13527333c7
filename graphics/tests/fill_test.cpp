// Filling, stroking, painting and clipping, checked by reading pixels back.
#include "drawtest.h"

#include <cmath>

using drawtest::Canvas;

TEST(Fill, FillClearsThePathPreserveKeepsItAndFillRulesDiffer)
{
    Canvas c;
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    jgraphics_fill_preserve(c.g);
    EXPECT_FALSE(c.g->path.isEmpty());
    jgraphics_fill(c.g);
    EXPECT_TRUE(c.g->path.isEmpty());

    // Two overlapping squares: even-odd leaves the overlap empty.
    for (int rule : {0, 1}) {
        Canvas d;
        jgraphics_set_fill_rule(d.g, (t_jgraphics_fill_rule)rule);
        jgraphics_rectangle(d.g, 0, 0, 20, 20);
        jgraphics_rectangle(d.g, 10, 10, 20, 20);
        jgraphics_fill(d.g);
        EXPECT_EQ(d.alpha(5, 5), 255);
        EXPECT_EQ(d.alpha(15, 15), rule == 0 ? 255 : 0) << rule;
    }
}

TEST(Fill, StrokeWidthFollowsTheTransform)
{
    struct Case {
        double sx, sy;
        double width;  // expected target pixels across a vertical line
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {2, 0.5, std::sqrt(2.125)}};
    for (const Case &k : cases) {
        Canvas c(60, 60);
        jgraphics_scale(c.g, k.sx, k.sy);
        jgraphics_move_to(c.g, 10, 10);
        jgraphics_line_to(c.g, 10, 80);
        jgraphics_stroke(c.g);
        double coverage = 0;
        for (int x = 0; x < 60; x++)
            coverage += c.alpha(x, 30) / 255.0;
        EXPECT_NEAR(coverage, k.width, 0.05) << k.sx << " " << k.sy;
    }
    // A zoomed context scales the stroke through its base transform.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 60, 60);
    t_jgraphics *g = jgraphics_create_zoomed(s, 3);
    jgraphics_move_to(g, 10, 2);
    jgraphics_line_to(g, 10, 18);
    jgraphics_stroke(g);
    double coverage = 0;
    for (int x = 0; x < 60; x++)
        coverage += s->image.getPixelAt(x, 30).getAlpha() / 255.0;
    EXPECT_NEAR(coverage, 3, 0.05);
    EXPECT_EQ(s->image.getPixelAt(30, 30).getAlpha(), 255);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

TEST(Fill, DashesScaleWithTheUserTransformAndIgnoreTheOffset)
{
    Canvas c(80, 10);
    jgraphics_scale(c.g, 2, 2);
    double dashes[2] = {4, 2};
    jgraphics_set_dash(c.g, dashes, 2, 3);
    jgraphics_move_to(c.g, 0, 2);
    jgraphics_line_to(c.g, 36, 2);
    jgraphics_stroke(c.g);
    // 8 pixels on, 4 off, starting with the first dash at x = 0.
    for (int x = 0; x < 72; x++)
        EXPECT_EQ(c.alpha(x, 4) > 127, (x % 12) < 8) << x;
}

TEST(Fill, CapsAndJoinsReachTheStroke)
{
    Canvas butt, square;
    for (Canvas *c : {&butt, &square}) {
        jgraphics_set_line_width(c->g, 4);
        jgraphics_set_line_cap(c->g, c == &butt ? JGRAPHICS_LINE_CAP_BUTT : JGRAPHICS_LINE_CAP_SQUARE);
        jgraphics_move_to(c->g, 10, 10);
        jgraphics_line_to(c->g, 20, 10);
        jgraphics_stroke(c->g);
    }
    EXPECT_EQ(butt.alpha(9, 10), 0);
    EXPECT_EQ(square.alpha(9, 10), 255);

    Canvas miter, bevel;
    for (Canvas *c : {&miter, &bevel}) {
        jgraphics_set_line_width(c->g, 6);
        jgraphics_set_line_join(c->g, c == &miter ? JGRAPHICS_LINE_JOIN_MITER : JGRAPHICS_LINE_JOIN_BEVEL);
        jgraphics_move_to(c->g, 5, 20);
        jgraphics_line_to(c->g, 20, 20);
        jgraphics_line_to(c->g, 20, 35);
        jgraphics_stroke(c->g);
    }
    EXPECT_EQ(miter.alpha(22, 17), 255);  // the outer corner
    EXPECT_LT(bevel.alpha(22, 17), 128);
}

TEST(Fill, PaintCoversTheClipAndClipTruncates)
{
    Canvas c;
    jgraphics_clip(c.g, 10.7, 10.2, 5.9, 5.9);
    jgraphics_paint(c.g);  // the path is empty: paint needs none
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(10, 10, 5, 5));

    Canvas n;
    jgraphics_clip(n.g, 10, 10, -5, 5);
    jgraphics_paint(n.g);
    EXPECT_TRUE(n.covered().isEmpty());
}

TEST(Fill, FastCallsRoundAndUseTheLastSolidColour)
{
    Canvas c;
    jgraphics_rectangle_fill_fast(c.g, 0.5, 0.5, 10, 10);
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(1, 1, 10, 10));

    Canvas z;
    jgraphics_rectangle_fill_fast(z.g, 2, 2, 0, 10);
    EXPECT_TRUE(z.covered().isEmpty());

    Canvas s;
    jgraphics_set_source_rgba(s.g, 0, 0, 1, 1);
    t_jpattern *grad = jgraphics_pattern_create_linear(0, 0, 40, 0);
    jgraphics_pattern_add_color_stop_rgba(grad, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(grad, 1, 0, 1, 0, 1);
    jgraphics_set_source(s.g, grad);
    jgraphics_pattern_destroy(grad);
    jgraphics_rectangle_fill_fast(s.g, 0, 0, 10, 10);
    EXPECT_EQ(s.at(5, 5), juce::Colours::blue);

    Canvas o;
    jgraphics_scale(o.g, 2, 2);
    jgraphics_rectangle_draw_fast(o.g, 2, 2, 10, 10, 1);  // a 2-pixel frame of (4, 4, 20, 20)
    EXPECT_EQ(o.alpha(4, 10), 255);
    EXPECT_EQ(o.alpha(5, 10), 255);
    EXPECT_EQ(o.alpha(6, 10), 0);
    EXPECT_EQ(o.covered(), juce::Rectangle<int>(4, 4, 20, 20));

    Canvas l;
    jgraphics_line_draw_fast(l.g, 0, 10, 30, 10, 2);
    EXPECT_EQ(l.covered_in_column(15), 2);
}

TEST(Fill, DiagonalHatchingRunsDownToTheLeft)
{
    Canvas c(20, 100);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_move_to(c.g, 1, 1);
    jgraphics_diagonal_line_fill(c.g, 5, 0, 0, 20, 100);
    EXPECT_TRUE(c.g->path.isEmpty());
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);  // restored
    // Lines start at x = 0, 12.5, 25, ... on the top edge and fall at 45 degrees,
    // 5 pixels thick: at y = 10 the ones from 12.5 and 25 cross x = 2.5 and 15.
    EXPECT_EQ(c.alpha(2, 10), 255);
    EXPECT_EQ(c.alpha(15, 10), 255);
    EXPECT_EQ(c.alpha(9, 10), 0);
    EXPECT_EQ(c.alpha(10, 90), 255);  // from x = 100, still below the limit of 200
    Canvas none;
    jgraphics_diagonal_line_fill(none.g, 0, 0, 0, 20, 100);  // no spacing: nothing, and it returns
    EXPECT_TRUE(none.covered().isEmpty());
}
