// The editor's box queries: snapping, the nearest box, z-order, straight
// cords, connectability, attribute queries, spans and the next box.
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/tests/controllertest.h"
#include "patcher/jpatchline.h"
#include "tests/support/posts.h"

using namespace ctest;

namespace {

std::vector<atom> list_of(std::initializer_list<_jbox *> boxes)
{
    std::vector<atom> out;
    for (_jbox *b : boxes) {
        atom a;
        atom_setobj(&a, b);
        out.push_back(a);
    }
    return out;
}

// The queries shorten a list in place and lower the count, while the vector keeps its size. Only
// the first n entries are therefore valid results.
std::vector<_jbox *> boxes_in(long n, const std::vector<atom> &list)
{
    std::vector<_jbox *> out;
    for (long i = 0; i < n; i++)
        out.push_back((_jbox *)atom_getobj(&list[i]));
    return out;
}

TEST_F(Edit, SnappingTakesEdgesWithinTheMarginBothEndsIncluded)
{
    // The box covers x 100 to 160 and y 50 to 70, with its centre at (130, 60). Those are the
    // values that the cases snap to. At a margin of 5, x 95 still reaches the left edge and 94.99
    // does not. The edge value 7 matches no edge, so the point stays put even on the box's corner.
    _jbox *a = box(100, 50, "obj-1"); // 60 x 20
    struct {
        double x, y, margin;
        long edge;
        bool snaps;
        double expect;
    } cases[] = {
        {95, 0, 5, SNAP_LEFT, true, 100},     {94.99, 0, 5, SNAP_LEFT, false, 94.99},
        {105, 0, 5, SNAP_LEFT, true, 100},    {0, 73, 3, SNAP_BOTTOM, true, 70},
        {162, 0, 2, SNAP_RIGHT, true, 160},   {130, 0, 1, SNAP_HCENTER, true, 130},
        {0, 58, 2, SNAP_VCENTER, true, 60},   {100, 50, 5, 7, false, 100},
    };
    for (auto &k : cases) {
        // The point is passed by address and overwritten on a snap, so each case works on a fresh
        // copy.
        double x = k.x, y = k.y;
        _jbox *got = jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, k.margin, 0, nullptr, k.edge);
        EXPECT_EQ(got, k.snaps ? a : nullptr) << k.x << " " << k.y << " edge " << k.edge;
        // Only the coordinate that the edge can change is compared: x for left, right and
        // horizontal centre, y for the others.
        bool isx = k.edge == SNAP_LEFT || k.edge == SNAP_RIGHT || k.edge == SNAP_HCENTER || k.edge == 7;
        EXPECT_DOUBLE_EQ(isx ? x : y, k.expect);
    }
    // With its only candidate excluded, the query finds nothing, although x 95 snapped above.
    std::vector<atom> excluded = list_of({a});
    double x = 95, y = 0;
    EXPECT_EQ(jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, 5, 1, excluded.data(), SNAP_LEFT), nullptr);
}

TEST_F(Edit, NearestBoxIsTheFrontmostUnderThePointElseTheClosestEarlierOne)
{
    _jbox *big = ptest::make_box(p, 0, 0, 200, 200), *small = ptest::make_box(p, 10, 10, 20, 20);
    _jbox *left = ptest::make_box(p, 300, 0, 10, 10), *right = ptest::make_box(p, 320, 0, 10, 10);
    // The point (15, 15) lies inside both boxes, so the drawing order decides.
    jbox_bringtofront(small);
    std::vector<atom> all = list_of({small, big, left, right});
    _jbox *got = nullptr;
    EXPECT_EQ(jpatcher_nearestbox(p, nullptr, 4, all.data(), &got, 15, 15), 0);
    EXPECT_EQ(got, small); // in front, though smaller
    // x 315 is 5 away from the right edge of one box and from the left edge of the other, so the
    // order in the list settles it.
    std::vector<atom> two = list_of({left, right});
    jpatcher_nearestbox(p, nullptr, 2, two.data(), &got, 315, 5);
    EXPECT_EQ(got, left); // a tie: the earlier box
    // Beyond some distance no box counts as near, and the result is reset to null instead of
    // keeping the previous answer.
    jpatcher_nearestbox(p, nullptr, 2, two.data(), &got, 200000, 5);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(jpatcher_nearestbox(p, nullptr, 2, two.data(), nullptr, 0, 0), -1);

    // The order from back to front is now big, left, right, small. The flag 1 sorts the frontmost
    // first and 0 the backmost first.
    jbox_sendtoback(big);
    std::vector<atom> order = list_of({big, right, small});
    jpatcher_sortboxes_byzorder(p, 1, 3, order.data());
    EXPECT_EQ(boxes_in(3, order), (std::vector<_jbox *>{small, right, big}));
    jpatcher_sortboxes_byzorder(p, 0, 3, order.data());
    EXPECT_EQ(boxes_in(3, order), (std::vector<_jbox *>{big, right, small}));
}

TEST_F(Edit, StraightCordsLineUpOnlyWhenRunningDownWithoutCorners)
{
    // The cord from a to b runs down with its ends 3 pixels apart in x, so a margin of 5 accepts
    // it and a margin of 2 does not.
    _jbox *a = box(100, 20, "obj-1"), *b = box(103, 100, "obj-2"), *up = box(100, 0, "obj-3");
    drag_cord(a, 0, b, 0);
    drag_cord(b, 1, up, 1); // runs upwards: never used
    // The port starts at 7 and the side at -1, values that are not expected back, so the checks
    // show that the call wrote both.
    long port = 7, side = -1;
    double tx = 0, ty = 0, fx = 0, fy = 0;
    jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 1, 0, 5, &port, &tx, &ty, &side, &fx, &fy);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(side, 1);
    double ex = 0, ey = 0;
    jpatchline_getendpoint(cord(a, 0, b, 0), &ex, &ey);
    // The target is the cord's own end point, so its x must match exactly.
    EXPECT_EQ(tx, ex);
    jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 3, 0, 5, &port, &tx, &ty, &side, &fx, &fy);
    EXPECT_EQ(port, -1); // mode 3 ignores port 0
    jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 1, 0, 2, &port, &tx, &ty, &side, &fx, &fy);
    EXPECT_EQ(port, -1); // 3 pixels off vertical
    // The midpoints are x, y pairs, here (101, 60) and (104, 60). With these corners the cord no
    // longer gives a port.
    double mids[4] = {101, 60, 104, 60};
    object_attr_setdouble_array(cord(a, 0, b, 0), gensym("midpoints"), 4, mids);
    jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 1, 1, 5, &port, &tx, &ty, &side, &fx, &fy);
    EXPECT_EQ(port, -1);
}

TEST_F(Edit, ConnectabilityAndPositionFilters)
{
    _jbox *src = box(0, 0, "obj-1", 1, 1), *noins = box(0, 100, "obj-2", 1, 1), *two = box(100, 100, "obj-3", 2, 2);
    std::vector<atom> l = list_of({noins, two});
    // The count goes in as the list's length and comes back as the number of boxes kept.
    long n = 2;
    EXPECT_EQ(jpatcher_inletcanconnect(p, src, 1, &n, l.data()), 0); // only two has inlet 1
    EXPECT_EQ(boxes_in(n, l), (std::vector<_jbox *>{two}));
    l = list_of({src, noins, two});
    n = 3;
    // The box two has an outlet 0 as well, but it is dropped from its own list of sources.
    jpatcher_outletcanconnect(p, two, 0, &n, l.data()); // whose outlet 0 reaches two
    EXPECT_EQ(boxes_in(n, l), (std::vector<_jbox *>{src, noins}));
    // An empty list is a valid question and returns 0, while a null box returns -1.
    n = 0;
    EXPECT_EQ(jpatcher_outletcanconnect(p, two, 0, &n, l.data()), 0);
    EXPECT_EQ(jpatcher_inletcanconnect(p, nullptr, 0, &n, l.data()), -1);

    l = list_of({src, noins, two});
    n = 3;
    jpatcher_boxverticalposition(p, 1, 0, &n, l.data(), 20); // bottoms strictly above 20: none (src's is 20)
    EXPECT_EQ(n, 0);
    l = list_of({src, noins, two});
    n = 3;
    // The boxes at y 100 to 120 stay, and src, which ends at y 20, goes.
    jpatcher_boxverticalposition(p, 0, 1, &n, l.data(), 100);
    EXPECT_EQ(boxes_in(n, l), (std::vector<_jbox *>{noins, two}));

    // the inlets of two lie at y 100, those of high near 0; a line through a centre does not count
    _jbox *high = box(300, 0, "obj-4");
    _rect port;
    // The inlet's rectangle is relative to its box, so the box's y of 100 is added to get the
    // centre in the patcher. This lets the second line run exactly through it.
    jbox_ioplacement(two, nullptr, 0, &port, nullptr, 0);
    double cy = 100 + port.y + port.height * 0.5;
    // Each line is given as x1, y1, x2, y2: two horizontal ones, at y 90 and through the inlet's
    // centre, and a vertical one at x -20.
    double below[4] = {-1000, 90, 1000, 90}, through[4] = {-1000, cy, 1000, cy}, right[4] = {-20, -1000, -20, 1000};
    l = list_of({high, two});
    n = 2;
    // The point (500, 150) picks the side of each line that counts: below y 90 and right of x -20.
    // The inlet of high lies above the first line, so only two is left.
    jpatcher_hasconnectableinletbetweenlines(p, nullptr, src, 0, &n, l.data(), 500, 150, below, right);
    EXPECT_EQ(boxes_in(n, l), (std::vector<_jbox *>{two}));
    // The list still begins with two, the one box kept by the call before, so a count of 1 asks
    // about that box alone.
    n = 1;
    jpatcher_hasconnectableinletbetweenlines(p, nullptr, src, 0, &n, l.data(), 500, 150, through, right);
    EXPECT_EQ(n, 0);
}

TEST_F(Edit, AttributeQueriesCompareEqualLessOrGreater)
{
    _jbox *a = box(10, 10, "obj-1"), *b = box(50, 50, "obj-2");
    atom rect[4];
    // These are the exact position and size of the first box, so a test for equality over all four
    // values keeps only that one.
    atom_setfloat(rect, 10), atom_setfloat(rect + 1, 10), atom_setfloat(rect + 2, 60), atom_setfloat(rect + 3, 20);
    std::vector<atom> l = list_of({a, b});
    long n = 2;
    jpatcher_queryattr(p, gensym("patching_rect"), 0, 0, 4, rect, &n, l.data());
    EXPECT_EQ(boxes_in(n, l), (std::vector<_jbox *>{a}));
    {
        // An array can be tested for equality but not for order. The query then keeps no box and
        // posts its message once for each of the two.
        PostCapture posts;
        l = list_of({a, b}), n = 2;
        jpatcher_queryattr(p, gensym("patching_rect"), -1, 0, 4, rect, &n, l.data());
        EXPECT_EQ(n, 0);
        EXPECT_EQ(posts.count("jpatcher_queryattr: can't test array attr in this way"), 2u);
    }
    object_attr_setlong(a, gensym("ignoreclick"), 0);
    object_attr_setlong(b, gensym("ignoreclick"), 1);
    atom one;
    atom_setlong(&one, 1);
    // The boxes hold 0 and 1 and are tested against 1. Op -1 is strictly less and keeps the 0. Op
    // 1 includes equality, as it keeps the box that holds exactly 1. Inverting op 1 or op 0 leaves
    // the box with 0.
    struct {
        long op, invert;
        std::vector<_jbox *> expect;
    } cases[] = {{-1, 0, {a}}, {1, 0, {b}}, {1, 1, {a}}, {0, 1, {a}}};
    for (auto &k : cases) {
        l = list_of({a, b}), n = 2;
        jpatcher_queryattr(p, gensym("ignoreclick"), k.op, k.invert, 1, &one, &n, l.data());
        EXPECT_EQ(boxes_in(n, l), k.expect) << k.op << " " << k.invert;
    }
    // A test without values to compare is refused.
    EXPECT_EQ(jpatcher_queryattr(p, gensym("ignoreclick"), 0, 0, 0, &one, &n, l.data()), -1);
    l = list_of({a, b}), n = 2;
    // Boxes that lack the message are filtered out, here both of them.
    jpatcher_understands(p, gensym("no such message"), &n, l.data());
    EXPECT_EQ(n, 0);
}

TEST_F(Edit, SpanCoversTheBoxesAndTheCordsBetweenThem)
{
    _jbox *a = box(10, 10, "obj-1");
    std::vector<atom> one = list_of({a});
    _rect r;
    jpatcher_boxspan(p, nullptr, 1, one.data(), &r);
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({10, 10, 60, 20}));
    _jbox *b = box(10, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    // The cord leaves its column at y 50, runs out to x 300 and returns at y 80, far past the
    // boxes, which end at x 70.
    double mids[8] = {15, 50, 300, 50, 300, 80, 15, 80};
    object_attr_setdouble_array(cord(a, 0, b, 0), gensym("midpoints"), 8, mids);
    std::vector<atom> both = list_of({a, b});
    jpatcher_boxspan(p, nullptr, 2, both.data(), &r);
    EXPECT_EQ(r.x + r.width, 300); // the bend sticks out
    // The bottom still comes from the second box, 100 + 20.
    EXPECT_EQ(r.y + r.height, 120);
    // A count of 0 with no list means the whole patcher, and the cord's bend is included here too.
    jpatcher_boxspan(p, nullptr, 0, nullptr, &r); // all boxes
    EXPECT_EQ(r.x + r.width, 300);
}

TEST_F(Edit, NextBoxPrefersOverlappingBoxesAheadOfIt)
{
    // The start box covers x 100 to 160 and y 200 to 220. Going up, the box at y 20 wins because
    // it shares x 110 to 160 with it, although the one at y 170 is much closer but begins at x
    // 300.
    _jbox *s = box(100, 200, "obj-1");
    _jbox *far_over = box(110, 20, "obj-2");   // above, overlapping horizontally, far
    _jbox *near_off = box(300, 170, "obj-3");  // above, not overlapping, near
    _jbox *same_top = box(400, 200, "obj-4");  // top equal: no candidate upwards
    _jbox *below = box(100, 300, "obj-5");
    _jbox *got = nullptr;
    jpatcher_findnextbox(p, nullptr, s, NEXTBOX_UP, 0, nullptr, &got);
    EXPECT_EQ(got, far_over);
    jpatcher_findnextbox(p, nullptr, s, NEXTBOX_DOWN, 0, nullptr, &got);
    EXPECT_EQ(got, below);
    // Going right, the overlap is measured in y: same_top shares the whole height of the start
    // box, while near_off ends at y 190.
    jpatcher_findnextbox(p, nullptr, s, NEXTBOX_RIGHT, 0, nullptr, &got);
    EXPECT_EQ(got, same_top);
    // Nothing above this box overlaps x 400 to 460, so the choice falls back to the nearest box,
    // which ends at x 360 and y 190.
    jpatcher_findnextbox(p, nullptr, same_top, NEXTBOX_UP, 0, nullptr, &got);
    EXPECT_EQ(got, near_off);
}

} // namespace
