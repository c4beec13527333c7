// The lesson window's geometry and stepping rules: where the media and the
// controls go for a movie or a page in a view, which step "previous" makes
// current, and the default drawer width for a display.
#include <gtest/gtest.h>
#include "ui/lessons/lessonwindow.h"

namespace {

TEST(LessonWindow, MediaFitsTheView)
{
    struct {
        double W, H, mw, mh;
        bool movie;
        double x, y, w, h, countery, commenty;
    } const cases[] = {
        {250, 600, 1280, 720, true, 0, 36, 250, 140.625, 176.625, 250.625}, // room to spare: full width
        {250, 250, 1280, 720, true, 0, 36, 206, 116, 152, 226},             // fitted to the height
        {486, 700, 640, 800, false, 0, 36, 486, 566, 602, 676},             // a page keeps the width
    };
    for (const auto &c : cases) {
        const LessonLayout l = lessonwindow_layout(c.W, c.H, c.mw, c.mh, c.movie);
        EXPECT_EQ(l.media[0], c.x);
        EXPECT_EQ(l.media[1], c.y);
        EXPECT_EQ(l.media[2], c.w) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(l.media[3], c.h) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(l.counter[1], c.countery);
        EXPECT_DOUBLE_EQ(l.comment[1], c.commenty);
        EXPECT_DOUBLE_EQ(l.comment[3], c.H - c.commenty);
        EXPECT_DOUBLE_EQ(l.next[0], c.W - 85.5);
        EXPECT_DOUBLE_EQ(l.previous[0], 14.5);
    }
}

TEST(LessonWindow, PreviousRestartsOrGoesBack)
{
    struct {
        long current;
        double start, stop, time;
        long want;
    } const cases[] = {
        {2, 20000, 40000, 30000, 2}, // 10 s into a 20 s step: the step again
        {2, 20000, 40000, 22000, 1}, // 2 s in: the step before
        {0, 0, 20000, 2000, 0},      // the first step, early: stays
        {1, 10000, 10000, 10000, 0}, // an empty step goes back
    };
    for (const auto &c : cases)
        EXPECT_EQ(lessonwindow_previousstep(c.current, c.start, c.stop, c.time), c.want) << c.time;
}

TEST(LessonWindow, DrawerWidthFollowsTheDisplay)
{
    const std::pair<double, long> cases[] = {{1280, 486}, {1000, 380}, {1316, 500}, {3840, 500}};
    for (const auto &c : cases)
        EXPECT_EQ(lessonwindow_drawerwidth(c.first), c.second) << c.first;
}

} // namespace
