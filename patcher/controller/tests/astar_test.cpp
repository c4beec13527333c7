// The A* search and routing a cord around boxes with it.
#include "patcher/controller/astar.h"
#include "patcher/controller/tests/controllertest.h"
#include "patcher/jpatchline.h"

using namespace ctest;

namespace {

// Flattens the found path to x, y, x, y. The count n is in cells, so 2 * n longs are read, and the
// array is the caller's to free. With n at 0 the result is empty, which is how the time limit test
// recognises a missing path.
std::vector<long> path_of(_astar *s)
{
    long n = 0, *cells = nullptr;
    astar_getpath(s, &n, &cells);
    std::vector<long> out(cells, cells + 2 * n);
    sysmem_freeptr(cells);
    return out;
}

// An owner whose step cost makes a wall of cells expensive.
struct Walled {
    object ob;
    long wallx;
};

// Takes the generic cost and multiplies it by 100 in column wallx for y from -4 to 4, so an
// orthogonal step into the wall costs 1000 where it would cost 10. The wall is dear but not
// closed: a search can still enter it if there is no other way.
long walled_cost(Walled *x, _astar *s, _astarnode *node, long px, long py, long)
{
    long cost = astar_movementcost(s, node, px, py);
    return px == x->wallx && py > -5 && py < 5 ? cost * 100 : cost;
}

Walled *make_walled(long wallx)
{
    static vekclass *c = [] {
        vekclass *k = class_new("astarwalled", nullptr, nullptr, sizeof(Walled), nullptr, ATOM_CANT, 0);
        class_addmethod(k, (method)walled_cost, "movementcost", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Walled *w = (Walled *)object_alloc(c);
    w->wallx = wallx;
    return w;
}

TEST(AStar, StartAtTheGoalIsAOneCellPath)
{
    // With no owner the search uses its generic costs; the second argument is the time limit in
    // milliseconds.
    _astar *s = astar_new(nullptr, 1000);
    EXPECT_EQ(astar_process(s, 3, 4, 3, 4), 0);
    EXPECT_EQ(path_of(s), (std::vector<long>{3, 4}));
    astar_free(s);
}

TEST(AStar, PathsTakeOnlyOrthogonalStepsWhenAskedAndDiagonalsOtherwise)
{
    for (long orthogonal : {0, 1}) {
        _astar *s = astar_new(nullptr, 1000);
        astar_setorthogonal(s, orthogonal);
        ASSERT_EQ(astar_process(s, 0, 0, 4, 4), 0);
        std::vector<long> p = path_of(s);
        ASSERT_GE(p.size(), 4u);
        bool diagonal = false;
        // Starts at the second cell and compares each with the one before. The larger of the two
        // distances must be 1, which rules out both jumps and repeated cells.
        for (size_t i = 2; i < p.size(); i += 2) {
            long dx = std::labs(p[i] - p[i - 2]), dy = std::labs(p[i + 1] - p[i - 1]);
            EXPECT_EQ(std::max(dx, dy), 1);
            diagonal |= dx == 1 && dy == 1;
        }
        EXPECT_EQ(diagonal, orthogonal == 0);
        // From 0,0 to 4,4 orthogonal steps need 4 + 4 = 8 moves, 9 cells with the start; diagonals
        // need 4 moves, 5 cells.
        EXPECT_EQ(p.size() / 2, orthogonal ? 9u : 5u);
        astar_free(s);
    }
}

TEST(AStar, OwnersCostIsUsedAndTheGoalInsideAnObstacleIsReached)
{
    Walled *w = make_walled(5);
    _astar *s = astar_new(w, 1000);
    astar_setorthogonal(s, 1);
    // Straight through the wall costs 9 * 10 + 1000 = 1090. Going out to y = 5 and back takes 20
    // steps, 200 in all, so the detour must win.
    ASSERT_EQ(astar_process(s, 0, 0, 10, 0), 0);
    std::vector<long> p = path_of(s);
    for (size_t i = 0; i < p.size(); i += 2)
        if (p[i] == 5) {
            EXPECT_TRUE(p[i + 1] <= -5 || p[i + 1] >= 5) << p[i + 1]; // around the wall
        }
    astar_free(s);

    s = astar_new(w, 1000); // the goal in the wall costs only the approach
    astar_setorthogonal(s, 1);
    ASSERT_EQ(astar_process(s, 0, 0, 5, 0), 0);
    // Every route pays the dear step into the goal once, so the straight line stays cheapest: 5
    // steps and the start make 6 cells, 12 numbers.
    EXPECT_EQ(path_of(s).size(), 12u);
    astar_free(s);
    object_free(w);
}

TEST(AStar, TiesExpandTheNewestFirstAndGenericCostsFollowTheRules)
{
    _astar *s = astar_new(nullptr, 1000);
    astar_setorthogonal(s, 1);
    ASSERT_EQ(astar_process(s, 0, 0, 2, 0), 0);
    // A zeroed node stands at 0,0, so the next two calls price a diagonal and a straight step. The
    // diagonal costs 14 even though this search was set to orthogonal steps.
    _astarnode n = {};
    EXPECT_EQ(astar_movementcost(s, &n, 1, 1), 14);
    EXPECT_EQ(astar_movementcost(s, &n, 0, 1), 10);
    // Measured to the goal 2,0 of the search just run, which is why that search comes first: (3 +
    // 3) * 10 = 60.
    EXPECT_EQ(astar_heuristiccost(s, -1, 3), 60);
    astar_free(s);
    _astarnode a = {}, b = {};
    a.f = 5, b.f = 5;
    // On equal f the answer is 1, so the first argument wins the tie; once b is cheaper, 4 against
    // 5, it is 0.
    EXPECT_EQ(astarnode_cmpfun(&a, &b), 1);
    b.f = 4;
    EXPECT_EQ(astarnode_cmpfun(&a, &b), 0);
}

TEST(AStar, SearchPastItsTimeLimitFailsWithNoPath)
{
    _astar *s = astar_new(nullptr, 0);
    long r = 0;
    // Stops at the first non-zero answer; the 200 tries only bound the loop should a search finish
    // inside the limit.
    for (int i = 0; i < 200 && r == 0; i++) // a far goal on an unbounded grid takes more than 0 ms
        r = astar_process(s, 0, 0, 30000, 30000);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(path_of(s).size(), 0u);
    astar_free(s);
}

TEST_F(Edit, RoutedCordGoesAroundTheBoxInItsWayAsOneStep)
{
    _jbox *a = box(100, 20, "obj-1"), *b = box(100, 300, "obj-2");
    // Spans x 40 to 240 and y 140 to 180, right across the straight line between the two boxes at
    // x = 100.
    _jbox *wall = ptest::make_box(p, 40, 140, 200, 40, 1, 1, "obj-3");
    _jbox *panel = ptest::make_box(p, 0, 0, 400, 400, 1, 1, "obj-4"); // behind both: ignored
    jbox_sendtoback(panel);
    drag_cord(a, 0, b, 0);
    _jpatchline *l = cord(a, 0, b, 0);
    atom al;
    atom_setobj(&al, l);
    jpatchercontroller_route_imp(c, gensym("route"), 1, &al);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Auto-Route Patch Cords");
    double mids[64];
    long n = object_attr_getdouble_array(l, gensym("midpoints"), 64, mids);
    // Midpoints are x, y pairs, so 4 numbers are two corners, the fewest that can lead a cord
    // sideways.
    ASSERT_GE(n, 4);
    _rect r;
    jbox_get_patching_rect(wall, &r);
    bool around = false;
    // Looks at the x of each corner only. One corner left of the wall's left edge or right of its
    // right edge shows that the cord passes beside it.
    for (long i = 0; i + 1 < n; i += 2)
        around |= mids[i] < r.x || mids[i] > r.x + r.width;
    EXPECT_TRUE(around);
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(l, &sx, &sy);
    EXPECT_EQ(mids[0], sx); // leaves the outlet vertically
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatchline_get_nummidpoints(cord(a, 0, b, 0)), 0);
    (void)panel;
}

TEST_F(Edit, RouteWithOneTurnHasTwoCornersAtTheEnds)
{
    // The boxes differ in x and nothing stands between them, so down, across and down again is
    // enough.
    _jbox *a = box(20, 20, "obj-1"), *b = box(300, 200, "obj-2");
    drag_cord(a, 0, b, 0);
    _jpatchline *l = cord(a, 0, b, 0);
    atom al;
    atom_setobj(&al, l);
    jpatchercontroller_route_imp(c, gensym("route"), 1, &al);
    double mids[64], sx, sy, ex, ey;
    long n = object_attr_getdouble_array(l, gensym("midpoints"), 64, mids);
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    ASSERT_EQ(n, 4);
    // The first corner lies under the outlet and the second above the inlet, so both end pieces
    // are vertical.
    EXPECT_EQ(mids[0], sx);
    EXPECT_EQ(mids[2], ex);
    EXPECT_EQ(mids[1], mids[3]); // one horizontal run
}

} // namespace
