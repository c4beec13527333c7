// Boxes dragged into and out of cords, in a window under the real pointer
// and keyboard: a lone box Shift-dragged with its first inlet onto a cord
// goes into the connection at the release, and a box Shift-dragged out of
// its cords leaves its source joined to its destination; each is one undo
// step.
#include "ui/patcherview/tests/realinput.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/controller/jpatcheranimator.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/patcherview_eventcontexts.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "environment/preferences.h"
#include "environment/builtinprefs.h"
#include "kernel/files/path.h"
#include "ui/clue/jclue.h"
#include "kernel/files/loader.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace viewtest;

std::vector<double> numbers(object *o, const char *attr)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    object_attr_getvalueof(o, gensym(attr), &ac, &av);
    for (long i = 0; i < ac; i++)
        out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

long shift_down() { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown() ? 1 : 0; }

class CordInsertTest : public RealInputTest {
protected:
    // Shift as the application reads it: the toolkit's modifier state.
    void SetUp() override
    {
        RealInputTest::SetUp();
        keys_.shiftkeydown = shift_down;
        loading_set_interface(&keys_);
    }
    void TearDown() override
    {
        loading_set_interface(nullptr);
        RealInputTest::TearDown();
    }
    vek_loading_interface keys_ = {};
    PatcherComponent *show(const std::string &doc)
    {
        load(doc);
        PatcherComponent *canvas = nullptr;
        shown_ = showInWindow(&canvas);
        canvas_ = canvas;
        return canvas;
    }
    _jpatcher *p() const { return (_jpatcher *)patcher(); }
    _jpatchercontroller *controller() const { return (_jpatchercontroller *)jpatcher_get_controller(p()); }
    _jpatchline *line(const char *from, long outlet, const char *to, long inlet) const
    {
        return jpatcher_getpatchline(p(), boxnamed(from), outlet, boxnamed(to), inlet);
    }
    long cords() const
    {
        long n = 0;
        for (void *l = jpatcher_get_firstline(p()); l; l = jpatchline_get_nextline((_jpatchline *)l))
            n++;
        return n;
    }
    _rect rect(const char *id) const
    {
        _rect r;
        jbox_get_rect_for_view(boxnamed(id), view(), &r);
        return r;
    }
    // Presses the box at a point of its body, moves it with the button
    // down (Shift held when asked) so that the centre of its first inlet
    // lands on the patcher point, and releases it.
    void dragInletTo(const char *id, double x, double y, bool shift)
    {
        BoxComponent *box = canvas_->getBoxComponent((object *)boxnamed(id));
        ASSERT_NE(box, nullptr);
        _rect r = rect(id), in;
        ASSERT_EQ(jbox_ioplacement(boxnamed(id), nullptr, 0, &in, nullptr, 0), VEK_ERR_NONE);
        const int m = box->getMarginForScreen();
        const juce::Point<int> grip = box->localPointToGlobal(juce::Point<int>(m + 12, m + 12));
        const juce::Point<int> by((int)std::lround(x - (r.x + in.x + in.width / 2)),
                                  (int)std::lround(y - (r.y + in.y + in.height / 2)));
        if (shift)
            key("Shift_L", true);
        to(grip);
        button(true);
        for (int step = 1; step <= 4; step++)
            to(grip + by * step / 4);
        settle();
        button(false);
        if (shift)
            key("Shift_L", false);
        settle();
    }
    object *shown_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

// A lone box Shift-dropped onto a cord with corners: the cord's source
// feeds its first inlet and its first outlet the cord's destination, both
// cords taking the old one's corners, split where the box landed; one
// undo brings the old cord and place back. Without Shift, or with a cord
// of its own, the box only moves.
TEST_F(CordInsertTest, AShiftDraggedLoneBoxGoesIntoTheCordItIsDroppedOn)
{
    struct Case {
        const char *name;
        bool shift, ownCord, inserted;
    };
    for (const Case &c : {Case{"Shift", true, false, true}, Case{"no Shift", false, false, false},
                          Case{"a cord of its own", true, true, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {
            "{\"patchline\": {\"source\": [\"src\", 0], \"destination\": [\"dst\", 0], "
            "\"midpoints\": [49.5, 90, 249.5, 90, 249.5, 150, 49.5, 150]}}"};
        if (c.ownCord)
            lines.push_back(cord("mid", 1, "other", 0));
        ASSERT_NE(show(document({testbox("src", 40, 30, 60, 22), testbox("dst", 40, 200, 60, 22),
                                 testbox("mid", 300, 220, 60, 22, 1, 2), testbox("other", 400, 300, 60, 22)},
                                lines)),
                  nullptr);
        _jpatchline *old = line("src", 0, "dst", 0);
        ASSERT_NE(old, nullptr);
        const long before = cords();
        canvas_->deselectAll();
        dragInletTo("mid", 249.5, 120, c.shift);
        EXPECT_NE(rect("mid").x, 300) << "the box moved";
        if (!c.inserted) {
            EXPECT_EQ(line("src", 0, "dst", 0), old);
            EXPECT_EQ(cords(), before);
            EXPECT_EQ(line("src", 0, "mid", 0), nullptr);
            continue;
        }
        _jpatchline *first = line("src", 0, "mid", 0), *second = line("mid", 0, "dst", 0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(line("src", 0, "dst", 0), nullptr) << "the old cord went";
        EXPECT_EQ(cords(), before + 1);
        EXPECT_EQ(numbers((object *)first, "midpoints"), (std::vector<double>{49.5, 90, 249.5, 90}));
        EXPECT_EQ(numbers((object *)second, "midpoints"), (std::vector<double>{249.5, 150, 49.5, 150}));
        jpatchercontroller_undo(controller());
        pump();
        EXPECT_EQ(cords(), before);
        EXPECT_EQ(rect("mid").x, 300) << "one step undoes the move and the insertion";
        _jpatchline *back = line("src", 0, "dst", 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(numbers((object *)back, "midpoints").size(), 8u);
        EXPECT_EQ(line("src", 0, "mid", 0), nullptr);
    }
}

// A box between a source and a destination, Shift-dragged away: the source
// is joined to the destination with the corners of both cords and the box
// keeps no cord; one undo brings both cords and the place back. A plain
// drag keeps the box in its cords.
TEST_F(CordInsertTest, AShiftDraggedBoxLeavesItsCordsJoined)
{
    for (bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "Shift" : "no Shift");
        ASSERT_NE(show(document({testbox("src", 40, 30, 60, 22), testbox("mid", 40, 110, 60, 22),
                                 testbox("dst", 40, 200, 60, 22)},
                                {"{\"patchline\": {\"source\": [\"src\", 0], \"destination\": [\"mid\", 0], "
                                 "\"midpoints\": [49.5, 70, 49.5, 80]}}",
                                 "{\"patchline\": {\"source\": [\"mid\", 0], \"destination\": [\"dst\", 0], "
                                 "\"midpoints\": [49.5, 160]}}"})),
                  nullptr);
        BoxComponent *mid = canvas_->getBoxComponent((object *)boxnamed("mid"));
        ASSERT_NE(mid, nullptr);
        canvas_->setSelectedBoxes({mid});
        const _rect r = rect("mid");
        dragInletTo("mid", r.x + 200, r.y + 40, shift);
        EXPECT_NE(rect("mid").x, 40) << "the box moved";
        if (!shift) {
            EXPECT_NE(line("src", 0, "mid", 0), nullptr);
            EXPECT_NE(line("mid", 0, "dst", 0), nullptr);
            EXPECT_EQ(line("src", 0, "dst", 0), nullptr);
            continue;
        }
        _jpatchline *joined = line("src", 0, "dst", 0);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(numbers((object *)joined, "midpoints"), (std::vector<double>{49.5, 70, 49.5, 80, 49.5, 160}));
        EXPECT_EQ(cords(), 1);
        jpatchercontroller_undo(controller());
        pump();
        EXPECT_EQ(rect("mid").x, 40) << "one step undoes the move and the extraction";
        EXPECT_NE(line("src", 0, "mid", 0), nullptr);
        EXPECT_NE(line("mid", 0, "dst", 0), nullptr);
        EXPECT_EQ(line("src", 0, "dst", 0), nullptr);
    }
}

// The real pointer entering a sizing handle of a selected box shows the
// handle's hint in the clue window while the layout bubbles are on, and
// leaving it clears the window.
TEST_F(CordInsertTest, ASizingHandleShowsItsHintUnderTheRealPointer)
{
    short folder = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_frompathname(VEK_TEST_SOURCE_DIR "/app/interfaces/vekclues.json", &folder, name), 0);
    ASSERT_EQ(jclue_readclues(name, folder), VEK_ERR_NONE);
    const char *head = nullptr, *hint = nullptr;
    jclue_getmessage("jpatcher", "growbox", &head, &hint);
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(show(document({testbox("obj-1", 60, 60, 80, 30)})), nullptr);
    canvas_->setSelectedBoxes({canvas_->getBoxComponent((object *)boxnamed("obj-1"))});
    settle();
    ASSERT_GT(canvas_->getSizingHandles().size(), 0);
    const juce::Point<int> onHandle = canvas_->getSizingHandles()[0]->getScreenBounds().getCentre();
    const char before = g_pref_layoutbubbles;
    g_pref_layoutbubbles = 1;
    to(onHandle + juce::Point<int>(-40, -40));
    jclue_writetext(0, "", "before");
    to(onHandle);
    settle();
    const char *headline = nullptr, *text = nullptr;
    jclue_getlast(&headline, &text);
    EXPECT_STREQ(text, hint);
    to(onHandle + juce::Point<int>(-40, -40));
    settle();
    jclue_getlast(&headline, &text);
    EXPECT_STREQ(text, "") << "leaving clears it";
    g_pref_layoutbubbles = before;
}

// A cord drawn from an outlet with the real pointer and released on the
// empty canvas draws back, Shift held at the release slowing it from 125
// to 2000 ms, and goes at its end. Released on an
// inlet (a user-interface event), the new cord wiggles for "wiggletime"
// and stays. The animator is stepped by hand past each duration.
TEST_F(CordInsertTest, AbandonedCordsDrawBackAndCompletedOnesWiggle)
{
    patcherview_initjuce(); /* the events' contexts, as in the application */
    struct Case {
        const char *name;
        const char *end; /* "empty" or "shift": abandoned; "inlet": completed */
        bool fadingAfterOneSecond;
    };
    for (const Case &c : {Case{"released on the empty canvas", "empty", false},
                          Case{"released with Shift", "shift", true},
                          Case{"released on an inlet", "inlet", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(show(document({testbox("obj-1", 40, 40, 60, 22), testbox("obj-2", 40, 200, 60, 22)})), nullptr);
        BoxComponent *from = canvas_->getBoxComponent((object *)boxnamed("obj-1"));
        BoxComponent *to_ = canvas_->getBoxComponent((object *)boxnamed("obj-2"));
        const int m = from->getMarginForScreen();
        _rect out, in;
        ASSERT_EQ(jbox_ioplacement(boxnamed("obj-1"), nullptr, 0, &out, nullptr, 1), VEK_ERR_NONE);
        ASSERT_EQ(jbox_ioplacement(boxnamed("obj-2"), nullptr, 0, &in, nullptr, 0), VEK_ERR_NONE);
        const juce::Point<int> outlet =
            from->localPointToGlobal(juce::Point<int>(m + (int)(out.x + out.width / 2), m + (int)(out.y + 1)));
        const juce::Point<int> inlet =
            to_->localPointToGlobal(juce::Point<int>(m + (int)(in.x + in.width / 2), m + (int)(in.y + 1)));
        to(outlet);
        button(true);
        /* up and right, where no port lies ahead to take the cord */
        to(outlet + juce::Point<int>(60, -20));
        to(outlet + juce::Point<int>(120, -40));
        ASSERT_EQ(canvas_->getPendingLines().size(), 1u);
        object *cord = canvas_->getPendingLines().front();
        const std::string end = c.end;
        if (end == "inlet") {
            to(inlet + juce::Point<int>(0, -20));
            to(inlet);
        }
        if (end == "shift")
            key("Shift_L", true);
        to(end == "inlet" ? inlet : outlet + juce::Point<int>(124, -42));
        button(false);
        settle();
        if (end == "shift")
            key("Shift_L", false);
        EXPECT_TRUE(canvas_->getPendingLines().empty());
        _jpatcheranimator *animator = jpatcheranimator_find(p());
        if (end == "inlet") {
            _jpatchline *made = line("obj-1", 0, "obj-2", 0);
            ASSERT_EQ((object *)made, cord);
            const long wiggle = (long)preferences_getlong("wiggletime");
            jpatchline_view *v = jpatchline_peek_view(made);
            ASSERT_NE(v, nullptr);
            auto *record = (jpatchline_animation *)v->animation;
            ASSERT_EQ(record != nullptr, wiggle > 0);
            if (record) {
                EXPECT_EQ(record->animateend, 1);
                EXPECT_EQ(record->retract, 0);
                EXPECT_EQ(record->split, 0) << "dropped on the inlet: no travel";
            }
            jpatcheranimator_step(animator, systimer_gettime() + wiggle + 1000);
            EXPECT_EQ(v->animation, nullptr);
            EXPECT_EQ(line("obj-1", 0, "obj-2", 0), made) << "the cord stays";
            continue;
        }
        ASSERT_NE(animator, nullptr);
        jpatcheranimator_step(animator, systimer_gettime() + 1000);
        PatchlineComponent *fading = canvas_->getFadingPatchlineComponent(cord);
        EXPECT_EQ(fading != nullptr, c.fadingAfterOneSecond);
        if (fading) {
            EXPECT_TRUE(fading->isVisible());
            EXPECT_EQ(((jpatchline_animation *)jpatchline_peek_view((_jpatchline *)cord)->animation)->retract, 1);
        }
        jpatcheranimator_step(animator, systimer_gettime() + 2500);
        EXPECT_EQ(canvas_->getFadingPatchlineComponent(cord), nullptr) << "the cord went at the end";
        EXPECT_EQ(cords(), 0);
    }
    patcherview_uninitjuce();
}

} // namespace
