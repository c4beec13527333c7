// Rounding, point, segment and rectangle tests.
#include "drawtest.h"

// Checks the geometry helpers against fixed results, choosing inputs at halves, edges and corners
// where a small change of rule would show. The calls share no state, so the tests may run in any
// order.
TEST(Geometry, RoundCarriesHalvesUpByTheBias)
{
    struct Case {
        double in;
        // The last two halves bracket the bias: 0.4999999 stays at 0 but 0.49999999 reaches 1, so
        // it lies between 1e-8 and 1e-7.
        long out;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {0.4999999, 0}, {0.49999999, 1}, {-0.6, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_round(c.in), c.out) << c.in;
}

TEST(Geometry, PointsInRectanglesAndRoundedRectangles)
{
    // The left and top edges belong to a rectangle, the right and bottom ones do not.
    EXPECT_EQ(jgraphics_ptinrect({10, 10}, {0, 0, 10, 10}), 0);
    EXPECT_EQ(jgraphics_ptinrect({0, 0}, {0, 0, 10, 10}), 1);
    const _rect r = {0, 0, 100, 100};
    EXPECT_EQ(jgraphics_ptinroundedrect({0.1, 0.1}, r, 20, 20), 0);
    EXPECT_EQ(jgraphics_ptinroundedrect({50, 0.1}, r, 20, 20), 1);
    // The sizes are radii: around the corner's centre (10, 40), 0.95 squared plus 0.625 squared is
    // about 1.29, over 1 and so outside.
    EXPECT_EQ(jgraphics_ptinroundedrect({0.5, 15}, r, 10, 40), 0);
    EXPECT_EQ(jgraphics_ptinroundedrect({30, 30}, r, 80, 80), 1);
    EXPECT_EQ(jgraphics_ptinroundedrect({100, 50}, r, 0, 0), 0);
}

TEST(Geometry, SegmentsAgainstRectangles)
{
    const _rect r = {10, 10, 20, 20};
    double x = 0, y = 0;
    // The segment starts inside and leaves at the right edge, 10 + 20 = 30.
    EXPECT_EQ(jgraphics_line_intersects_rect(20, 20, 50, 20, r, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 20);
    EXPECT_EQ(jgraphics_line_intersects_rect(0, 0, 5, 0, r, &x, &y), 0);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, 2, 0, 0, 10, 0), 1);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, -2, 0, 0, 10, 0), 0);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 0, 5, 2, 0, 0, 10, 0), 0);  // on the line
}

TEST(Geometry, RectangleOverlapAndContainment)
{
    const _rect a = {0, 0, 10, 10}, touching = {10, 0, 5, 5}, point = {5, 5, 0, 0}, empty = {0, 0, 0, 0};
    EXPECT_EQ(jgraphics_rectintersectsrect(&a, &touching), 0);
    // These tests give -1 for true, so callers should compare with 0 and not with 1.
    EXPECT_EQ(jgraphics_rectintersectsrect(&a, &point), -1);
    EXPECT_EQ(jgraphics_rectintersectsrect(&empty, &a), 0);  // only the first size must be positive
    EXPECT_EQ(jgraphics_rectcontainsrect(&a, &a), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&touching, &a), 0);
}
