// Cord paths and hit tests: corners rounded by 3 (straight) or 15 (curved),
// vertical cords that stay straight when curved, the control points of a
// rising cord, bounds margins, paths dropped when the patcher reports a
// change, and the rectangle hit test by segment and along a curve.
#include "ui/patchlines/tests/cordfixture.h"
#include "kernel/time/sched.h"

#include <cmath>
#include <vector>

using namespace ctest;

namespace {

std::vector<t_jgraphics_path_elem> elems(t_jpath *path)
{
    t_jgraphics_path_elem *e = nullptr;
    long n = jgraphics_path_getpathelems(path, &e);
    std::vector<t_jgraphics_path_elem> out(e, e + n);
    sysmem_freeptr(e);
    return out;
}

long count_type(const std::vector<t_jgraphics_path_elem> &e, int type)
{
    long n = 0;
    for (const auto &x : e)
        n += x.type == type ? 1 : 0;
    return n;
}

long hit(_jpatchline *c, double x, double y, double w, double h)
{
    atom av[4], result;
    atom_setfloat(av, x), atom_setfloat(av + 1, y), atom_setfloat(av + 2, w), atom_setfloat(av + 3, h);
    atom_setlong(&result, -99);
    if (object_method_typed(c, gensym("hittest"), 4, av, &result) != VEK_ERR_NONE)
        return -99;
    return (long)atom_getlong(&result);
}

} // namespace

TEST_F(Cords, CornersAreRoundedByShape)
{
    _jbox *a = box(20, 20), *b = box(120, 150);
    _jpatchline *c = connect(a, b);
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(c, &sx, &sy);
    set_midpoints(c, {sx, 90});
    const struct {
        long curved;
        double radius;
    } cases[] = {{0, 3}, {1, 15}};
    for (const auto &k : cases) {
        set_curved_now(k.curved);
        jpatchline_notifychanged(c);
        std::vector<t_jgraphics_path_elem> e = elems(jpatchline_getpath(c));
        ASSERT_GE(e.size(), 3u);
        // the straight run down from the outlet stops short of the corner by the radius
        EXPECT_EQ(e[1].type, JGRAPHICS_PATH_LINETO);
        EXPECT_NEAR(e[1].y1, std::trunc(90.0) + 0.5 - k.radius, 0.01) << k.curved;
        EXPECT_NEAR(e[1].x1, std::trunc(sx) + 0.5, 0.01);
    }
}

TEST_F(Cords, VerticalCurvedCordStaysStraight)
{
    set_curved_now(1);
    _jpatchline *c = connect(box(50, 20), box(50, 140));
    std::vector<t_jgraphics_path_elem> e = elems(jpatchline_getpath(c));
    EXPECT_EQ(count_type(e, JGRAPHICS_PATH_CUBIC), 0);
    EXPECT_EQ(count_type(e, JGRAPHICS_PATH_LINETO), 1);
    _jpatchline *slanted = connect(box(120, 20), box(150, 140));
    EXPECT_EQ(count_type(elems(jpatchline_getpath(slanted)), JGRAPHICS_PATH_CUBIC), 1);
}

TEST(CordCurve, ControlPoints)
{
    t_jgraphics *g = jgraphics_create(nullptr);
    const struct {
        double x0, y0, x1, y1, c1x, c1y, c2x, c2y;
    } cases[] = {
        // falling: the control points hang 100 a below the start and above the end (a = 0.3)
        {20, 20, 220, 40, 20, 50, 220, 10},
        // rising: they lean 30 pixels toward each other (a = 0.3 x 1.29)
        {100, 200, 150, 100, 130, 238, 120, 61},
    };
    for (const auto &k : cases) {
        jgraphics_new_path(g);
        jgraphics_move_to(g, k.x0, k.y0);
        jpatchline_curveto(g, 0.3, 1, 0.5, k.x0, k.y0, k.x1, k.y1);
        t_jpath *p = jgraphics_copy_path(g);
        std::vector<t_jgraphics_path_elem> e = elems(p);
        jgraphics_path_destroy(p);
        ASSERT_EQ(e.size(), 2u);
        ASSERT_EQ(e[1].type, JGRAPHICS_PATH_CUBIC);
        EXPECT_FLOAT_EQ(e[1].x1, k.c1x + 0.5) << k.x0;
        EXPECT_FLOAT_EQ(e[1].y1, k.c1y + 0.5) << k.x0;
        EXPECT_FLOAT_EQ(e[1].x2, k.c2x + 0.5) << k.x0;
        EXPECT_FLOAT_EQ(e[1].y2, k.c2y + 0.5) << k.x0;
        EXPECT_FLOAT_EQ(e[1].x3, k.x1 + 0.5);
        EXPECT_FLOAT_EQ(e[1].y3, k.y1 + 0.5);
    }
    jgraphics_destroy(g);
}

TEST_F(Cords, BoundsAndRebuilds)
{
    _jpatchline *both = connect(box(60, 20), box(60, 120));
    _jpatchline *loose = pending(box(140, 20), 160, 120);
    _rect r;
    jpatchline_getbounds(both, &r);
    EXPECT_DOUBLE_EQ(r.width, 4);          // a vertical line and a margin of 2
    jpatchline_getbounds(loose, &r);
    EXPECT_GE(r.width, 6);                 // a margin of 3 with a box missing
    jpatchline_getbounds(both, nullptr);   // ignored

    // the patcher's change report drops the path; the next request rebuilds it where the box went
    t_jpath *before = jpatchline_getpath(both);
    EXPECT_EQ(jpatchline_getpath(both), before);
    _rect moved = {90, 20, 40, 20};
    jbox_set_patching_rect((_jbox *)jpatchline_get_box1(both), &moved);
    sched_pump_queue();                    // the patcher's deferred box report
    EXPECT_EQ(jpatchline_get_view(both)->path, nullptr);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(both, &sx, &sy);
    jpatchline_getendpoint(both, &ex, &ey);
    jpatchline_getbounds(both, &r);        // now a slanted cord, 30 pixels across
    EXPECT_DOUBLE_EQ(r.x, std::trunc(ex) + 0.5 - 2);
    EXPECT_DOUBLE_EQ(r.width, std::trunc(sx) - std::trunc(ex) + 4);
}

TEST_F(Cords, HitTestBySegmentAndAlongCurves)
{
    _jpatchline *c = connect(box(20, 20), box(150, 160));
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(c, &sx, &sy);
    jpatchline_getendpoint(c, &ex, &ey);
    set_midpoints(c, {sx, 80, ex, 80});
    const struct {
        double x, y;
        long segment;
    } cases[] = {
        {sx, 60, 0}, {(sx + ex) / 2, 80, 1}, {ex, 120, 2}, {(sx + ex) / 2, 120, -1}, {sx + 6, 60, -1},
    };
    for (const auto &k : cases)
        EXPECT_EQ(hit(c, k.x - 2, k.y - 2, 4, 4), k.segment) << k.x << " " << k.y;
    atom one;
    atom_setfloat(&one, 1);
    atom result;
    EXPECT_NE(object_method_typed(c, gensym("hittest"), 1, &one, &result), VEK_ERR_NONE);   // too few numbers

    // without corners the drawn curve is what is hit, not the straight line
    set_curved_now(1);
    _jpatchline *curve = connect(box(20, 120), box(180, 140));
    t_jpath *path = jpatchline_getpath(curve);
    double px = 0, py = 0;
    jgraphics_path_getpointalongpath(path, jgraphics_path_getlength(path) / 4, &px, &py);
    EXPECT_EQ(hit(curve, px - 2, py - 2, 4, 4), 0);
    jpatchline_getstartpoint(curve, &sx, &sy);
    jpatchline_getendpoint(curve, &ex, &ey);
    double qx = sx + (ex - sx) / 4, qy = sy + (ey - sy) / 4;
    EXPECT_EQ(hit(curve, qx - 2, qy - 2, 4, 4), -1);
}

// "movesegment" moves the run between two corners: a straight run only
// across itself unless the move is free; bad indices change nothing.
TEST_F(Cords, MovingASegmentBetweenTwoCorners)
{
    _jpatchline *c = connect(box(20, 20), box(150, 160));
    const struct {
        long argc;
        double args[4];
        long answer;
        std::vector<double> after;
    } cases[] = {
        {3, {1, 5, 7}, 0, {34.5, 60, 34.5, 100, 159.5, 100}},    // vertical run: sideways only
        {4, {1, 5, 7, 1}, 0, {34.5, 67, 34.5, 107, 159.5, 100}}, // free: both ways
        {3, {2, 5, 7}, 0, {29.5, 60, 29.5, 107, 159.5, 107}},    // horizontal run: up or down only
        {3, {0, 5, 7}, -1, {29.5, 60, 29.5, 100, 159.5, 100}},   // before the first corner
        {3, {3, 5, 7}, -1, {29.5, 60, 29.5, 100, 159.5, 100}},   // after the last
        {2, {1, 5}, -1, {29.5, 60, 29.5, 100, 159.5, 100}},      // too few numbers
    };
    // the first and last corners line up with the outlet (x 29.5) and inlet (159.5)
    for (const auto &k : cases) {
        set_midpoints(c, {25, 60, 25, 100, 155, 100});
        atom av[4], result;
        for (long i = 0; i < k.argc; i++)
            atom_setfloat(av + i, k.args[i]);
        EXPECT_EQ(object_method_typed(c, gensym("movesegment"), k.argc, av, &result) == VEK_ERR_NONE ? 0 : -1,
                  k.answer)
            << k.argc << " " << k.args[0];
        long ac = 0;
        atom *mid = nullptr;
        object_attr_getvalueof(c, gensym("midpoints"), &ac, &mid);
        std::vector<double> got;
        for (long i = 0; i < ac; i++)
            got.push_back(atom_getfloat(mid + i));
        sysmem_freeptr(mid);
        EXPECT_EQ(got, k.after) << k.argc << " " << k.args[0];
    }
}

TEST(CordSegments, LineAgainstRectangle)
{
    const _rect r = {10, 10, 20, 20};
    const struct {
        _pt a, b;
        long hit;
    } cases[] = {
        {{0, 20}, {40, 20}, 1},    // across
        {{0, 0}, {5, 40}, 0},      // both left
        {{0, 0}, {10, 10}, 1},     // ends on the corner
        {{15, 15}, {20, 20}, 0},   // inside, crossing no border
        {{40, 0}, {40, 40}, 0},    // both right
    };
    for (const auto &k : cases)
        EXPECT_EQ(jpatchline_lineintersectsrect(&k.a, &k.b, &r), k.hit) << k.a.x << "," << k.a.y;
}

TEST_F(Cords, CurvedSwitchAnimatesOutsideStartUp)
{
    _jpatchline *c = connect(box(20, 20), box(140, 120));
    set_curved_now(1);
    EXPECT_EQ(jpatchline_curving(), 0);
    EXPECT_EQ(jpatchline_get_curved(), 1);
    jpatchline_set_curved(0, 0);           // as from the preference, outside start-up
    EXPECT_EQ(jpatchline_get_curved(), 0);
    ASSERT_EQ(jpatchline_curving(), 1);
    // while it runs every paint rebuilds the path, still curved though the value is off
    paint(c);
    EXPECT_EQ(jpatchline_get_view(c)->curved, 1);
    EXPECT_EQ(count_type(elems(jpatchline_getpath(c)), JGRAPHICS_PATH_CUBIC), 1);
    set_curved_now(0);                     // applied at start-up: straight at once
    EXPECT_EQ(jpatchline_curving(), 0);
    paint(c);
    EXPECT_EQ(count_type(elems(jpatchline_getpath(c)), JGRAPHICS_PATH_CUBIC), 0);
}
