// Building and querying paths: rectangles, rounded rectangles, arcs, ovals,
// bubbles, extents, element records and path objects.
#include "drawtest.h"

#include <cmath>

using drawtest::Canvas;

// Builds paths on fresh canvases and checks them as element records, extents, hit tests, lengths,
// points along the path or painted coverage. Element checks go through a helper that copies the
// context's path and returns the records in a vector, which stays valid after the copy is gone.
// Other tests hold path copies directly, and each such copy has to be destroyed by the test that
// took it. Corners of straight shapes are compared exactly or nearly so, while curves get
// tolerances because they are approximated.
static std::vector<t_jgraphics_path_elem> elements(t_jgraphics *g)
{
    t_jpath *copy = jgraphics_copy_path(g);
    t_jgraphics_path_elem *elems = nullptr;
    long n = jgraphics_path_getpathelems(copy, &elems);
    // The vector takes its own copy of the records, so the buffer and the path copy can both be
    // released next.
    std::vector<t_jgraphics_path_elem> out(elems, elems + n);
    sysmem_freeptr(elems);
    jgraphics_path_destroy(copy);
    return out;
}

TEST(Path, RectanglesNormaliseNegativeSizes)
{
    Canvas a, b;
    // From x = 20 a width of -10 covers 10 to 20, so the records must match those of a rectangle
    // at 10 with width 10.
    jgraphics_rectangle(a.g, 20, 0, -10, 5);
    jgraphics_rectangle(b.g, 10, 0, 10, 5);
    std::vector<t_jgraphics_path_elem> ea = elements(a.g), eb = elements(b.g);
    // Stops the test here on a mismatch, since the loop indexes both lists by one counter.
    ASSERT_EQ(ea.size(), eb.size());
    for (size_t i = 0; i < ea.size(); i++) {
        EXPECT_EQ(ea[i].type, eb[i].type);
        EXPECT_EQ(ea[i].x1, eb[i].x1);
        EXPECT_EQ(ea[i].y1, eb[i].y1);
    }
    EXPECT_EQ(ea[0].type, JGRAPHICS_PATH_MOVETO);
    EXPECT_EQ(ea[0].x1, 10);
}

TEST(Path, RoundedRectangleCornersAndClamping)
{
    Canvas c;
    // Corner sizes of zero must give a plain rectangle, starting at the exact corner and holding
    // no curve elements.
    jgraphics_rectangle_rounded(c.g, 2, 3, 10, 8, 0, 0);
    std::vector<t_jgraphics_path_elem> e = elements(c.g);
    EXPECT_EQ(e[0].x1, 2);
    EXPECT_EQ(e[0].y1, 3);
    for (const t_jgraphics_path_elem &el : e)
        EXPECT_TRUE(el.type == JGRAPHICS_PATH_MOVETO || el.type == JGRAPHICS_PATH_LINETO ||
                    el.type == JGRAPHICS_PATH_CLOSE);

    Canvas d;
    jgraphics_rectangle_rounded(d.g, 0, 0, 20, 10, 100, 100);  // clamped to the box: an ellipse
    EXPECT_TRUE(jgraphics_in_fill(d.g, 10, 5));
    // With radii 10 and 5 around (10, 5), the point (1, 1) gives 0.81 + 0.64 = 1.45, which is
    // above 1 and so outside the ellipse.
    EXPECT_FALSE(jgraphics_in_fill(d.g, 1, 1));
    double x1, y1, x2, y2;
    jgraphics_fill_extents(d.g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 0, 0.1);
    EXPECT_NEAR(x2, 20, 0.1);
    EXPECT_NEAR(y2, 10, 0.1);
}

TEST(Path, ArcsRunFromPlusXTowardPlusY)
{
    Canvas c;
    // Half a turn around (20, 20) with y pointing down: it starts at (30, 20), passes (20, 30)
    // halfway and ends at (10, 20), which becomes the current point.
    jgraphics_arc(c.g, 20, 20, 10, 0, M_PI);
    t_jpath *p = jgraphics_copy_path(c.g);
    double x, y;
    jgraphics_path_getpointalongpath(p, 0, &x, &y);
    EXPECT_NEAR(x, 30, 1e-3);
    EXPECT_NEAR(y, 20, 1e-3);
    jgraphics_path_getpointalongpath(p, jgraphics_path_getlength(p) / 2, &x, &y);
    EXPECT_NEAR(x, 20, 0.1);
    EXPECT_NEAR(y, 30, 0.1);
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_NEAR(x, 10, 1e-3);
    EXPECT_NEAR(y, 20, 1e-3);
    EXPECT_NEAR(jgraphics_path_getlength(p), M_PI * 10, 0.1);
    jgraphics_path_destroy(p);

    // After a move the arc joins it with a line; a backward request sweeps forward.
    Canvas d;
    jgraphics_move_to(d.g, 0, 0);
    // The end angle is below the start, so it counts as one turn later: from pi/2 to 2pi, a sweep
    // of 1.5pi. The joining line runs from (0, 0) to the arc's start at (20, 30), hence the hypot
    // term in the length.
    jgraphics_arc(d.g, 20, 20, 10, M_PI / 2, 0);
    std::vector<t_jgraphics_path_elem> e = elements(d.g);
    EXPECT_EQ(e[0].type, JGRAPHICS_PATH_MOVETO);
    EXPECT_EQ(e[1].type, JGRAPHICS_PATH_LINETO);
    t_jpath *q = jgraphics_copy_path(d.g);
    EXPECT_NEAR(jgraphics_path_getlength(q), std::hypot(20, 30) + 1.5 * M_PI * 10, 0.5);
    jgraphics_path_destroy(q);

    Canvas n;
    jgraphics_arc_negative(n.g, 20, 20, 10, 0, M_PI / 2);  // backward through -3pi/2
    t_jpath *r = jgraphics_copy_path(n.g);
    EXPECT_NEAR(jgraphics_path_getlength(r), 1.5 * M_PI * 10, 0.3);
    // A quarter turn of radius 10 is about 15.7 long, and going backward from (30, 20) it ends at
    // (20, 10).
    jgraphics_path_getpointalongpath(r, M_PI * 10 / 2, &x, &y);
    EXPECT_NEAR(y, 10, 0.1);  // first through 12 o'clock
    jgraphics_path_destroy(r);
}

TEST(Path, ArcsUnderAScaleAndPieSegmentsOfAtMostOneTurn)
{
    Canvas c(80, 80);
    // The move is made before the scale, so its point must stay at (3, 7) and not be doubled when
    // the arc is added. The arc's start does scale: (20 + 10) * 2 = 60 and 20 * 2 = 40.
    jgraphics_move_to(c.g, 3, 7);
    jgraphics_scale(c.g, 2, 2);
    jgraphics_arc(c.g, 20, 20, 10, 0, M_PI / 2);
    std::vector<t_jgraphics_path_elem> e = elements(c.g);
    EXPECT_NEAR(e[0].x1, 3, 1e-4);  // put back after the round trip through user space
    EXPECT_NEAR(e[0].y1, 7, 1e-4);
    EXPECT_NEAR(e[1].x1, 60, 1e-3);  // radius 20 in context space
    EXPECT_NEAR(e[1].y1, 40, 1e-3);

    Canvas p;
    // Seven radians is more than a full turn of about 6.28. Pixel (27, 21) lies just past angle 0,
    // where an unlimited sweep would pass a second time.
    jgraphics_piesegment(p.g, 20, 20, 10, 0, 7, 0);
    jgraphics_fill(p.g);
    EXPECT_EQ(p.alpha(20, 12), 255);
    EXPECT_EQ(p.alpha(27, 21), 255);
    double area = 0;
    // Summing the coverage gives the painted area in pixels, with partly covered edge pixels
    // counted in proportion.
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            area += p.alpha(x, y) / 255.0;
    EXPECT_NEAR(area, M_PI * 100, 4);  // a whole disc, not more
}

TEST(Path, OvalIgnoresTheUserTransformEllipseFollowsIt)
{
    Canvas a, b;
    jgraphics_translate(a.g, 10, 0);
    jgraphics_oval(a.g, 0, 0, 10, 10);
    jgraphics_translate(b.g, 10, 0);
    jgraphics_ellipse(b.g, 0, 0, 10, 10);
    double x1, y1, x2, y2;
    // Both transforms are reset before the query, so the two extents are read in the same
    // coordinates and differ only by how each shape was added.
    jgraphics_identity_matrix(a.g);
    jgraphics_identity_matrix(b.g);
    jgraphics_fill_extents(a.g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 0, 0.1);
    jgraphics_fill_extents(b.g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 10, 0.1);
    EXPECT_NEAR(x2, 20, 0.1);
}

TEST(Path, BubblePutsItsArrowOnTheChosenSide)
{
    Canvas c(60, 60);
    // The 18 in the sum below is two corners of 4 plus the arrow's base of 10. The base therefore
    // spans x 25 to 35 on the top edge, with the tip above it at y = 5.
    jgraphics_bubble(c.g, 10, 20, 40, 30, 4, 30, 5, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5, 10);
    std::vector<t_jgraphics_path_elem> e = elements(c.g);
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[1].type, JGRAPHICS_PATH_LINETO);
    EXPECT_FLOAT_EQ(e[1].x1, 25);  // base centred: 10 + 4 + (40 - 18) * 0.5
    EXPECT_FLOAT_EQ(e[1].y1, 20);
    EXPECT_FLOAT_EQ(e[2].x1, 30);  // the tip
    EXPECT_FLOAT_EQ(e[2].y1, 5);
    EXPECT_FLOAT_EQ(e[3].x1, 35);
    // This point is above the body's top edge at y = 20, so only the arrow can contain it.
    EXPECT_TRUE(jgraphics_in_fill(c.g, 30, 12));

    Canvas none;
    // A box just 1 wide adds nothing at all, not even part of an outline.
    jgraphics_bubble(none.g, 0, 0, 1, 30, 4, 0, 0, JGRAPHICS_BUBBLE_SIDE_LEFT, 0.5, 10);
    EXPECT_TRUE(none.g->path.isEmpty());
}

TEST(Path, ExtentsElementsAndPathObjects)
{
    Canvas c;
    double x1, y1, x2, y2;
    // With no path the box comes back inside out, its minimum huge and its maximum hugely
    // negative, so a caller must not take it for a real rectangle.
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 1e9f);
    EXPECT_EQ(y2, -1e9f);

    jgraphics_move_to(c.g, 0, 0);
    // Both control points are at y = 20, but the curve peaks at its middle, at 0.75 * 20 = 15.
    jgraphics_curve_to(c.g, 0, 20, 20, 20, 20, 0);
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(y2, 15, 0.2);  // the flattened curve, not its control points

    Canvas e;
    jgraphics_move_to(e.g, 1, 2);
    jgraphics_line_to(e.g, 3, 4);
    jgraphics_rel_line_to(e.g, 1, 1);
    jgraphics_close_path(e.g);
    std::vector<t_jgraphics_path_elem> el = elements(e.g);
    ASSERT_EQ(el.size(), 4u);
    // Plain numbers are used here so that a renumbered element constant is noticed. A close record
    // carries 0 as its coordinate.
    EXPECT_EQ(el[0].type, 0);
    EXPECT_EQ(el[1].type, 1);
    EXPECT_EQ(el[2].x1, 4);
    EXPECT_EQ(el[3].type, 4);
    EXPECT_EQ(el[3].x1, 0);
    static_assert(sizeof(t_jgraphics_path_elem) == 28, "element records are 28 bytes");

    t_jpath *line = jgraphics_copy_path(e.g);
    t_jpath *thick = jgraphics_path_createstroked(line, 4, JGRAPHICS_LINE_JOIN_ROUND, JGRAPHICS_LINE_CAP_ROUND);
    // Every point of the path lies on y = x + 1, so the path itself encloses no area. The tested
    // point is 0.9 / sqrt(2), about 0.64, from that line and within the stroke's half width of 2.
    EXPECT_TRUE(jgraphics_juce_path_from_path(thick)->contains(2, 3.9f));
    double nx, ny;
    // The result is the distance along the path to the nearest point, here the whole first segment
    // from (1, 2) to (3, 4). The point outputs may be null.
    EXPECT_NEAR(jgraphics_path_getnearestpoint(line, 3, 4, &nx, &ny), std::hypot(2, 2), 1e-3);
    EXPECT_EQ(jgraphics_path_getnearestpoint(line, 3, 4, nullptr, nullptr), jgraphics_path_getnearestpoint(line, 3, 4, &nx, &ny));
    EXPECT_TRUE(jgraphics_path_intersectsline(line, 0, 4, 5, 0));
    EXPECT_TRUE(jgraphics_path_intersects_line(e.g, 0, 4, 5, 0));
    jgraphics_path_destroy(thick);
    jgraphics_path_destroy(line);
    jgraphics_path_destroy(nullptr);
}
