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

// A tall or wide shape the clip cuts is filled within the bounds of its
// part inside the clip: every pixel equals the fill JUCE makes over the
// whole clip, however the shape meets the clip (a band crossing it, one
// passing beside it, one holding it whole, a hole over it, curves crossing
// it, bulging into it from chords outside it and passing beside it, at a
// zoom, where path and clip go through the context's transform, and a
// shallow band the clip cuts at its side).
TEST(Fill, AShapeTheClipCutsPaintsAsFillingItOverTheWholeClip)
{
    using Point = juce::Point<double>;
    struct Case {
        const char *name;
        std::vector<std::vector<Point>> polygons;
        bool evenodd, curve;
        double zoom;
        _rect clip;
        juce::Point<int> inked, blank; // a pixel of the result with ink, one without (x < 0: none)
    } cases[] = {
        {"a band across", {{{4, 196}, {8, 196}, {196, 8}, {192, 4}}}, false, false, 1, {110, 20, 60, 140}, {130, 70}, {150, 40}},
        {"a band beside", {{{4, 4}, {8, 4}, {196, 192}, {192, 196}}}, false, false, 1, {130, 20, 60, 60}, {-1, 0}, {150, 40}},
        {"a triangle round it", {{{0, 0}, {200, 0}, {0, 200}}}, false, false, 1, {20, 20, 50, 60}, {40, 70}, {-1, 0}},
        {"a hole over it", {{{2, 2}, {198, 2}, {198, 198}, {2, 198}}, {{40, 10}, {160, 10}, {160, 190}, {40, 190}}},
         true, false, 1, {20, 30, 150, 120}, {30, 100}, {100, 100}},
        {"a curve", {{{4, 196}, {196, 4}, {100, 196}}}, false, true, 1, {110, 20, 60, 140}, {-1, 0}, {-1, 0}},
        {"a curve bulging into it", {{{20, 190}, {300, 100}, {-100, 100}}}, false, true, 1, {60, 60, 80, 110},
         {100, 130}, {-1, 0}},
        {"a curve beside it", {{{4, 196}, {40, 150}, {80, 196}}}, false, true, 1, {110, 20, 60, 140}, {-1, 0},
         {130, 100}},
        {"zoomed", {{{3, 130}, {6, 130}, {130, 6}, {127, 3}}}, false, false, 1.5, {70, 13, 41, 90}, {130, 70}, {150, 40}},
        {"a shallow band cut at the side", {{{4, 20}, {196, 8}, {196, 11}, {4, 23}}}, false, false, 1, {150, 0, 30, 200},
         {160, 12}, {160, 20}},
    };
    for (const Case &k : cases) {
        Canvas drawn(200, 200), whole(200, 200);
        for (Canvas *c : {&drawn, &whole}) {
            jgraphics_destroy(c->g);
            c->g = jgraphics_create_zoomed(c->surface, k.zoom);
            jgraphics_set_fill_rule(c->g, k.evenodd ? JGRAPHICS_FILL_RULE_EVEN_ODD : JGRAPHICS_FILL_RULE_WINDING);
            jgraphics_set_source_rgba(c->g, 0.2, 0.3, 0.9, 0.8);
            jgraphics_clip(c->g, k.clip.x, k.clip.y, k.clip.width, k.clip.height);
            for (const std::vector<Point> &poly : k.polygons) {
                jgraphics_move_to(c->g, poly[0].x, poly[0].y);
                if (k.curve)
                    jgraphics_curve_to(c->g, poly[1].x, poly[1].y, poly[2].x, poly[2].y, poly[0].x + 4, poly[0].y);
                else
                    for (size_t i = 1; i < poly.size(); i++)
                        jgraphics_line_to(c->g, poly[i].x, poly[i].y);
                jgraphics_close_path(c->g);
            }
        }
        jgraphics_fill(drawn.g);
        juce::Graphics *gfx = jgraphics_gfx(whole.g);
        whole.g->path.setUsingNonZeroWinding(!k.evenodd);
        gfx->setColour(whole.g->state->colour);
        gfx->fillPath(whole.g->path, whole.g->state->base);
        int differing = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 200; x++)
                differing += drawn.at(x, y) != whole.at(x, y);
        EXPECT_EQ(differing, 0) << k.name;
        if (k.inked.x >= 0) {
            EXPECT_GT(drawn.alpha(k.inked.x, k.inked.y), 0) << k.name;
        }
        if (k.blank.x >= 0) {
            EXPECT_EQ(drawn.alpha(k.blank.x, k.blank.y), 0) << k.name;
        }
    }
}
