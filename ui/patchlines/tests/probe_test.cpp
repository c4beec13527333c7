// The moving dashes of a probed signal cord: "showprobe" steps the phase
// through 32 and back to 0, asks for a redraw at speed 0 only at phase 0,
// "exitprobe" ends the dashes; a message cord has none.
#include "ui/patchlines/tests/cordfixture.h"

using namespace ctest;

namespace {

// "showprobe" takes a double: called directly, as a probe listener calls it.
void showprobe(_jpatchline *c, char *redraw, double speed)
{
    method m = object_method_direct_getmethod(c, gensym("showprobe"));
    ASSERT_NE(m, nullptr);
    ((void (*)(void *, char *, double))m)(c, redraw, speed);
}

signed char phase(_jpatchline *c)
{
    const jpatchline_view *v = jpatchline_peek_view(c);
    return v ? v->probephase : 0;
}

TEST_F(Cords, ShowprobeStepsTheDashesOfASignalCordOnly)
{
    _jpatchline *sig = connect(box(10, 10, "signal"), box(10, 100));
    for (int i = 1; i <= 32; i++) {
        char redraw = 0;
        showprobe(sig, &redraw, 1.0);
        EXPECT_EQ(redraw, 1);
        EXPECT_EQ(phase(sig), i % 32);
    }
    // speed 0: a redraw only while the phase is 0
    char redraw = 0;
    showprobe(sig, &redraw, 0.0);
    EXPECT_EQ(redraw, 1);
    showprobe(sig, &redraw, 1.0);
    redraw = 0;
    showprobe(sig, &redraw, 0.0);
    EXPECT_EQ(redraw, 0);
    object_method(sig, gensym("exitprobe"), &redraw);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(phase(sig), 0);

    _jpatchline *msg = connect(box(100, 10), box(100, 100));
    redraw = 0;
    showprobe(msg, &redraw, 1.0);
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(phase(msg), 0);
}

} // namespace
