// Cord animations through the patcher's animator: completing a pending
// cord with a wiggle time travels its loose end first only when it was
// more than 10 pixels from the port, a time of 0 animates nothing, and a
// cord drawn back is freed at the end of its task.
#include "ui/patchlines/tests/cordfixture.h"
#include "patcher/controller/jpatcheranimator.h"

namespace {

using ctest::Cords;

jpatchline_animation *record_of(_jpatchline *cord)
{
    jpatchline_view *v = jpatchline_peek_view(cord);
    return v ? (jpatchline_animation *)v->animation : nullptr;
}

TEST_F(Cords, ACompletedCordWigglesAndTravelsOnlyFromAfar)
{
    struct Case {
        double x, y;
        long wiggle;
        bool animated;
        double split;
    };
    _jbox *to = box(20, 200);
    _rect in;
    ASSERT_EQ(jbox_ioplacement(to, nullptr, 0, &in, nullptr, 0), VEK_ERR_NONE);
    const double ix = 20 + in.x + in.width / 2, iy = 200 + in.y + in.height / 2;
    for (const Case &c : {Case{ix + 100, iy - 60, 300, true, 0.25}, Case{ix + 3, iy - 4, 300, true, 0},
                          Case{ix + 100, iy - 60, 0, false, 0}}) {
        SCOPED_TRACE(c.wiggle);
        _jpatchline *cord = pending(box(20, 20), c.x, c.y);
        ASSERT_NE(cord, nullptr);
        ASSERT_EQ(jpatchline_completeconnection_animated(cord, to, 0, c.wiggle), 0);
        jpatchline_animation *r = record_of(cord);
        ASSERT_EQ(r != nullptr, c.animated);
        if (!r)
            continue;
        EXPECT_EQ(r->animateend, 1);
        EXPECT_EQ(r->retract, 0);
        EXPECT_DOUBLE_EQ(r->split, c.split);
        jpatcheranimator_step(jpatcheranimator_find(patcher), systimer_gettime() + c.wiggle + 100);
        EXPECT_EQ(record_of(cord), nullptr) << "the last step ends the animation and keeps the cord";
        EXPECT_TRUE(jpatchline_isconnected(cord));
    }
}

// Freed with a fade, the loose end draws back from where it was and the
// cord goes with the task's last step; with 0 it goes at once (the leak
// check of the sanitizer runs sees a cord left over).
TEST_F(Cords, ACordDrawnBackIsFreedAtTheEnd)
{
    for (long ms : {125L, 0L}) {
        SCOPED_TRACE(ms);
        _jpatchline *cord = pending(box(20, 20), 150, 150);
        ASSERT_NE(cord, nullptr);
        _jpatcheranimator *animator = jpatcheranimator_get(patcher);
        jpatchline_free_animated(cord, ms);
        EXPECT_EQ(jpatcheranimator_taskcount(animator), ms ? 1 : 0) << "0 frees the cord at once";
        if (ms == 0)
            continue;
        jpatchline_animation *r = record_of(cord);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->retract, 1);
        EXPECT_EQ(r->animateend, 1);
        EXPECT_DOUBLE_EQ(r->fromx, 150);
        jpatcheranimator_step(animator, systimer_gettime() + 60);
        EXPECT_EQ(jpatcheranimator_taskcount(animator), 1) << "still drawing back";
        jpatcheranimator_step(animator, systimer_gettime() + 1000);
        EXPECT_EQ(jpatcheranimator_taskcount(animator), 0) << "the last step freed the cord";
    }
}

} // namespace
