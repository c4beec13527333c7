// Moving many boxes of a patcher shown in a window asks the X server the
// same few things whatever the number of boxes: the canvas knows whether it
// shows, and the bounds of moved boxes and their cords change in one pass.
// Counted at the toolkit's X calls that wait for the server. Needs a display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"

#include "tests/support/ui/loop.h"

using namespace viewtest;

namespace {

struct XCallCounter {
    using GetProperty = juce::X11Symbols::XGetWindowProperty;
    using Sync = juce::X11Symbols::XSync;
    static inline long calls = 0;
    static inline GetProperty getProperty = nullptr;
    static inline Sync sync = nullptr;
    XCallCounter()
    {
        auto *x = juce::X11Symbols::getInstance();
        getProperty = x->xGetWindowProperty, sync = x->xSync;
        x->xGetWindowProperty = [](::Display *d, ::Window w, Atom p, long o, long l, Bool del, Atom t, Atom *at,
                                   int *af, unsigned long *n, unsigned long *a, unsigned char **v) {
            calls++;
            return getProperty(d, w, p, o, l, del, t, at, af, n, a, v);
        };
        x->xSync = [](::Display *d, Bool discard) {
            calls++;
            return sync(d, discard);
        };
    }
    ~XCallCounter()
    {
        auto *x = juce::X11Symbols::getInstance();
        x->xGetWindowProperty = getProperty, x->xSync = sync;
    }
};

std::string grid(int n)
{
    std::vector<std::string> boxes, lines;
    for (int i = 0; i < n; i++) {
        boxes.push_back(testbox("obj-" + std::to_string(i), 20 + 70 * (i % 12), 20 + 40 * (i / 12), 50, 20));
        if (i)
            lines.push_back(cord("obj-" + std::to_string(i - 1), 0, "obj-" + std::to_string(i), 0));
    }
    return document(boxes, lines);
}

class RoundTripTest : public ViewTest {
protected:
    void SetUp() override { VEKTEST_NEEDS_DISPLAY(); }
    long movesOf(int n)
    {
        load(grid(n));
        PatcherComponent *canvas = nullptr;
        if (!showInWindow(&canvas) || !canvas)
            return -1;
        canvas->selectWithin(true, false, nullptr, false);
        EXPECT_EQ((int)canvas->getSelectedBoxes().size(), n);
        vektest::pump();
        XCallCounter counter;
        counter.calls = 0;
        for (int step = 0; step < 3; step++) {
            canvas->beginMoveSelectedBoxes();
            canvas->moveBoxes(1, 1);
            canvas->endMoveBoxes(false);
        }
        const long calls = counter.calls;
        _rect r;
        jbox_get_patching_rect(boxnamed(("obj-" + std::to_string(n - 1)).c_str()), &r);
        EXPECT_EQ(r.x, 20 + 70 * ((n - 1) % 12) + 3);
        return calls;
    }
};

TEST_F(RoundTripTest, MovingBoxesMakesAsManyServerRoundTripsForTenBoxesAsForAThousand)
{
    const long ten = movesOf(10);
    const long thousand = movesOf(1000);
    ASSERT_GE(ten, 0);
    EXPECT_EQ(thousand, ten);
}

} // namespace
