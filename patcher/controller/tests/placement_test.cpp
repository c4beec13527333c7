// The placement edits of the controller: lining up, aligning, distributing,
// snapping, moving, the drawing order, and the undo of each.
#include "patcher/controller/tests/controllertest.h"
#include "graphics/font.h"

#include <string>
#include <vector>

using namespace ctest;

namespace {

// Sets the rectangle on the box itself and not by a controller message, so a test can arrange its
// boxes before the edit it checks.
void place(_jbox *b, double x, double y, double w, double h)
{
    _rect r = {x, y, w, h};
    jbox_set_rect_for_sym(b, gensym("patching_rect"), &r);
}

// Sends the controller a list message: a leading rectangle name, then words and numbers, then the boxes.
long edit(_jpatchercontroller *c, const char *msg, std::vector<atom> head, const std::vector<_jbox *> &boxes)
{
    // head is passed by value, so the boxes are appended to a copy and the caller's list stays as
    // it was.
    for (_jbox *b : boxes) {
        atom a;
        atom_setobj(&a, b);
        head.push_back(a);
    }
    // The count travels as a pointer-sized argument, and the result is cast back to a signed long
    // so that a refusal can be compared with -1.
    return (long)(t_ptr_int)object_method(c, gensym(msg), (void *)(t_ptr_int)head.size(), head.data());
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom num(double f)
{
    atom a;
    atom_setfloat(&a, f);
    return a;
}

} // namespace

// Each row: boxes (x, y, w, h), the message and its mode, and the expected rectangles after.
TEST_F(Edit, RowEditsPlaceBoxesAndUndoAsOneStep)
{
    // Without a mode, "alignboxes" picks the axis from the layout and lines up on the first box.
    // In the first row the x values spread over 190 and the y values over 20, so all take y 50; in
    // the second the boxes form a column and take x 30. "align_center" uses the middle of the
    // whole span: 0 to 300 gives 150, so the widths 100 and 50 start at 100 and 125.
    // "align_bottom" takes the lowest bottom, 70, so a height of 20 starts at 50.
    struct Case {
        const char *msg, *mode;
        std::vector<_rect> before, after;
        const char *step;
    } cases[] = {
        {"alignboxes", nullptr, {{10, 50, 60, 20}, {100, 60, 60, 20}, {200, 40, 60, 20}},
         {{10, 50, 60, 20}, {100, 50, 60, 20}, {200, 50, 60, 20}}, "Align"},
        {"alignboxes", nullptr, {{30, 10, 60, 20}, {20, 100, 60, 20}, {25, 200, 60, 20}},
         {{30, 10, 60, 20}, {30, 100, 60, 20}, {30, 200, 60, 20}}, "Align"},
        {"alignboxes_specific", "align_center", {{0, 0, 100, 20}, {250, 40, 50, 20}},
         {{100, 0, 100, 20}, {125, 40, 50, 20}}, "Align Horizontal Centers"},
        {"alignboxes_specific", "align_bottom", {{0, 0, 100, 20}, {250, 40, 50, 30}},
         {{0, 50, 100, 20}, {250, 40, 50, 30}}, "Align Bottom Edges"},
        // widths add up to more than the span: packed edge to edge from the leftmost, sorted by x
        {"distribute", "distribute_horizontally", {{50, 0, 100, 20}, {0, 10, 100, 20}, {120, 20, 100, 20}},
         {{100, 0, 100, 20}, {0, 10, 100, 20}, {200, 20, 100, 20}}, "Distribute Horizontally"},
        {"distribute", "distribute_vertically", {{0, 0, 10, 20}, {0, 200, 10, 20}, {0, 30, 10, 40}},
         {{0, 0, 10, 20}, {0, 200, 10, 20}, {0, 90, 10, 40}}, "Distribute Vertically"},
    };
    // The vertical distribution leaves equal gaps between neighbours, taken in order of position
    // and not of the list. The span is 0 to 220 and the heights add up to 80, so 140 is left for
    // two gaps of 70: the box at y 30 moves to 20 + 70 = 90, and the last stays at 200. In the
    // horizontal row the widths total 300 in a span of 220, which leaves no room for gaps.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.msg) + " " + (k.mode ? k.mode : ""));
        std::vector<_jbox *> boxes;
        for (const _rect &r : k.before) {
            // The ids start again at obj-1 in each row, which works because the row before deleted
            // its boxes.
            boxes.push_back(box(0, 0, ("obj-" + std::to_string(boxes.size() + 1)).c_str()));
            place(boxes.back(), r.x, r.y, r.width, r.height);
        }
        std::vector<atom> head = {sym("patching_rect")};
        if (k.mode)
            head.push_back(sym(k.mode));
        edit(c, k.msg, head, boxes);
        // The name on top of the undo stack shows that the edit was recorded, and under the label
        // given for its mode.
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.step);
        for (size_t i = 0; i < boxes.size(); i++) {
            EXPECT_DOUBLE_EQ(patching_rect(boxes[i]).x, k.after[i].x) << i;
            EXPECT_DOUBLE_EQ(patching_rect(boxes[i]).y, k.after[i].y) << i;
        }
        // A single undo has to bring back all the boxes of the row, which proves that they moved
        // as one step.
        jpatchercontroller_undo(c);
        for (size_t i = 0; i < boxes.size(); i++) {
            EXPECT_DOUBLE_EQ(patching_rect(boxes[i]).x, k.before[i].x) << i;
            EXPECT_DOUBLE_EQ(patching_rect(boxes[i]).y, k.before[i].y) << i;
        }
        jpatchercontroller_redo(c);
        EXPECT_DOUBLE_EQ(patching_rect(boxes.back()).y, k.after.back().y);
        // The patcher and its controller serve all rows, so the boxes are removed to leave the
        // next row only its own.
        for (_jbox *b : boxes)
            jpatcher_deleteobj(p, b);
    }
}

TEST_F(Edit, ApplyGridRoundsHalvesAwayFromZeroAndSnapsSizesOnRequest)
{
    // On a grid of 15, 22.5 is 1.5 cells and rounds to 2, giving 30, while 22.4 falls just short
    // and gives 15. Below zero, -7.5 is -0.5 cells and rounds to -1, giving -15, not 0.
    _jbox *a = box(22.5, 7.4, "obj-1"), *b = box(22.4, -7.5, "obj-2");
    place(a, 22.5, 7.4, 37, 22);
    place(b, 22.4, -7.5, 38, 23);
    // The numbers are the grid's width, its height and whether sizes snap too. With 0 for the
    // last, the width of 37 stays.
    edit(c, "applygrid", {sym("patching_rect"), num(15), num(15), num(0)}, {a, b});
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 30);
    EXPECT_DOUBLE_EQ(patching_rect(b).x, 15);
    EXPECT_DOUBLE_EQ(patching_rect(a).y, 0);
    EXPECT_DOUBLE_EQ(patching_rect(b).y, -15);
    EXPECT_DOUBLE_EQ(patching_rect(a).width, 37);
    jpatchercontroller_undo(c);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 22.5);
    EXPECT_DOUBLE_EQ(patching_rect(b).y, -7.5);

    // With size snapping on and a grid of 10, the width 37 becomes 40 and the height 22 becomes
    // 20.
    edit(c, "applygrid", {sym("patching_rect"), num(10), num(10), num(1)}, {a});
    EXPECT_DOUBLE_EQ(patching_rect(a).width, 40);
    EXPECT_DOUBLE_EQ(patching_rect(a).height, 20);
}

TEST_F(Edit, PlacementEditsRefuseTooFewArguments)
{
    _jbox *a = box(10, 10, "obj-1"), *b = box(40, 30, "obj-2");
    // Two kinds of refusal are told apart. Aligning one box or distributing two returns 0, as
    // there is nothing to arrange, while the malformed lists further down return -1.
    EXPECT_EQ(edit(c, "alignboxes", {sym("patching_rect")}, {a}), 0);
    EXPECT_EQ(edit(c, "alignboxes_specific", {sym("patching_rect"), sym("align_left")}, {a}), 0);
    EXPECT_EQ(edit(c, "distribute", {sym("patching_rect"), sym("distribute_horizontally")}, {a, b}), 0);
    EXPECT_EQ(edit(c, "setboxrect", {sym("patching_rect"), num(1)}, {a}), -1);
    // A symbol stands here where the move expects a number.
    EXPECT_EQ(edit(c, "moveboxes", {sym("patching_rect"), sym("x"), num(1)}, {a}), -1);
    EXPECT_EQ(edit(c, "sizeboxes", {sym("patching_rect"), num(5), num(5)}, {a}), -1);
    // No refused edit may leave a step behind. This also relies on the fixture's box() recording
    // none.
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 10);
    EXPECT_DOUBLE_EQ(patching_rect(a).width, 60);
}

// A loaded box fits its text to its width when first shown ("fixwidth"),
// unless a rectangle was set for it before then: that one stands.
TEST_F(Edit, ARectangleSetBeforeTheFirstViewDropsThePendingTextFit)
{
    jfont_init(); // measuring, so the pending fit would change the width
    // Both runs load the same box, 40 wide with a fit pending, and differ only in whether a
    // rectangle is set before the first view.
    for (bool setfirst : {false, true}) {
        SCOPED_TRACE(setfirst ? "rectangle set first" : "no rectangle set");
        _jbox *b = newobject_sprintf(p, "@vekclass newobj @text \"print a text longer than its box\" "
                                        "@patching_rect 10 10 40 22 @fixwidth 1");
        ASSERT_NE(b, nullptr);
        if (setfirst) {
            // This message wants the rectangle's name, a number, the box and then x, y, width and
            // height. The edit helper puts boxes last, so the list is built by hand.
            std::vector<atom> av = {sym("patching_rect"), num(1)};
            atom a;
            atom_setobj(&a, b);
            av.push_back(a);
            for (double v : {10.0, 10.0, 300.0, 22.0})
                av.push_back(num(v));
            object_method(c, gensym("setboxrect"), (void *)(t_ptr_int)av.size(), av.data());
        }
        // This is the point where a pending fit is carried out, so the rectangle has to be set
        // before it.
        jpatcher_update_boxes_before_vis(p);
        // The fitted width depends on the font, so only a lower bound well above the loaded 40 is
        // checked. The width that was set must survive exactly.
        if (setfirst)
            EXPECT_DOUBLE_EQ(patching_rect(b).width, 300);
        else
            EXPECT_GT(patching_rect(b).width, 100) << "the first view fits the width to the text";
    }
}

TEST_F(Edit, FinishedDragIsOneStepWithOldAndNewRectangles)
{
    _jbox *a = box(10, 10, "obj-1"), *b = box(100, 10, "obj-2");
    // The old rectangles have to be read before the first move, because the finishing calls take
    // them as the state that undo returns to.
    _rect olda = patching_rect(a), oldb = patching_rect(b);
    // The transaction has to be open before the finishing calls and stay open until both boxes are
    // done. It is what joins them into one step, and without it the finishing call returns -1.
    jpatchercontroller_begintransaction(c, "Move");
    atom boxes[2];
    atom_setobj(boxes, a), atom_setobj(boxes + 1, b);
    // Five steps of (4, 2) add up to (20, 10), so the first box goes from x 10 to 30 and the
    // second from x 100 to 120 and from y 10 to 20.
    for (int step = 0; step < 5; step++) // the drag's steps move without recording
        jpatchercontroller_moveboxes(c, 2, boxes, gensym("patching_rect"), 4, 2);
    jpatchercontroller_finishmoveorsizebox(c, a, gensym("patching_rect"), &olda, 0);
    jpatchercontroller_finishmoveorsizebox(c, b, gensym("patching_rect"), &oldb, 0);
    jpatchercontroller_endtransaction(c);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 30);
    EXPECT_DOUBLE_EQ(patching_rect(b).y, 20);
    // Neither the five moves nor the second box adds a step of its own.
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);
    jpatchercontroller_undo(c);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 10);
    EXPECT_DOUBLE_EQ(patching_rect(b).y, 10);
    jpatchercontroller_redo(c);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 30);
    EXPECT_DOUBLE_EQ(patching_rect(b).x, 120);
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, a, gensym("patching_rect"), &olda, 0), -1); // no transaction
}

// A finished move of many boxes is one step holding one call a side, which
// undo and redo replay for every box, also after the step went through its
// dictionary form (the recovery log's).
TEST_F(Edit, MoveOfAThousandBoxesIsOneCallASideAndUndoesEveryBox)
{
    const long n = 1000;
    std::vector<_jbox *> boxes;
    std::vector<_rect> before;
    for (long i = 0; i < n; i++) {
        // Forty boxes to a row, 80 apart across and 30 down, so boxes of 60 by 20 do not overlap.
        // Index 41, for example, lands at (80, 30) with the id obj-42.
        boxes.push_back(box((double)(i % 40) * 80, (double)(i / 40) * 30, ("obj-" + std::to_string(i + 1)).c_str()));
        before.push_back(patching_rect(boxes.back()));
    }
    auto moved = [&](long i) { return _rect{before[i].x + 7, before[i].y - 3, before[i].width, before[i].height}; };
    // Takes a function from index to expected rectangle, so the same check serves both the start
    // and the moved state. It stops at the first box that differs and names it.
    auto at = [&](auto rect_of_i) {
        for (size_t i = 0; i < boxes.size(); i++) {
            _rect want = rect_of_i((long)i), r = patching_rect(boxes[i]);
            // Exact comparison works because all positions and offsets are whole numbers, which a
            // double holds without rounding.
            if (r.x != want.x || r.y != want.y || r.width != want.width)
                return ::testing::AssertionFailure() << "box " << i << " at " << r.x << ", " << r.y;
        }
        return ::testing::AssertionSuccess();
    };
    auto start = [&](long i) { return before[i]; };

    jpatchercontroller_begintransaction(c, "Move Boxes");
    for (size_t i = 0; i < boxes.size(); i++) {
        _rect r = moved((long)i);
        // The boxes are moved directly, so the finishing calls below are what puts the move into
        // the transaction.
        jbox_set_rect_for_sym(boxes[i], gensym("patching_rect"), &r);
    }
    // The index is unsigned, so it is tested before it is lowered: the body sees 999 down to 0 and
    // the loop ends without using a wrapped value.
    for (size_t i = boxes.size(); i-- > 0;) // the view finishes from the last box to the first
        ASSERT_EQ(jpatchercontroller_finishmoveorsizebox(c, boxes[i], gensym("patching_rect"), &before[i], 0), 0);
    // The step is looked at while its transaction is still open, since gettransaction returns the
    // current one.
    _undoable_command *step = jpatchercontroller_gettransaction(c);
    for (long side : {UNDOABLE_UNDO, UNDOABLE_DO}) {
        // A thousand finishing calls must have merged into a single message for each side, not one
        // for each box.
        ASSERT_EQ(undoable_command_count(step, side), 1);
        EXPECT_EQ(undoable_command_message(step, side, 0), gensym("setboxrects"));
    }
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);

    jpatchercontroller_undo(c);
    EXPECT_TRUE(at(start));
    jpatchercontroller_redo(c);
    EXPECT_TRUE(at(moved));

    // the same step read back from its dictionary form
    _dictionary *d = dictionary_new();
    ASSERT_EQ(undomanager_appendtodictionary(jpatchercontroller_getundomanager(c), d, 1), 0);
    ASSERT_EQ(jpatchercontroller_restoreundofromdictionary(c, d), 0);
    // The dictionary is freed before the restored step is replayed, so the step has to work
    // without it.
    object_free(d);
    jpatchercontroller_undo(c);
    EXPECT_TRUE(at(start));
    jpatchercontroller_redo(c);
    EXPECT_TRUE(at(moved));
}

TEST_F(Edit, SetBoxRectsSetsManyRectanglesAsOneStep)
{
    _jbox *a = box(10, 10, "obj-1"), *b = box(100, 10, "obj-2");
    // After the rectangle's name come groups of five: a box id, x, y, width and height. Boxes are
    // named by id here, not by object, and an unknown id does not stop the groups after it.
    std::vector<atom> av = {sym("patching_rect"), sym("obj-1"), num(20), num(30), num(70), num(25),
                            sym("obj-9"), num(0), num(0), num(1), num(1), // no such box: skipped
                            sym("obj-2"), num(200), num(40), num(60), num(20)};
    EXPECT_EQ((long)(t_ptr_int)object_method(c, gensym("setboxrects"), (void *)(t_ptr_int)av.size(), av.data()), 0);
    EXPECT_DOUBLE_EQ(patching_rect(a).y, 30);
    EXPECT_DOUBLE_EQ(patching_rect(a).width, 70);
    EXPECT_DOUBLE_EQ(patching_rect(b).x, 200);
    // Both rectangles were set without an open transaction, yet they make one step.
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);
    jpatchercontroller_undo(c);
    EXPECT_DOUBLE_EQ(patching_rect(a).x, 10);
    EXPECT_DOUBLE_EQ(patching_rect(a).width, 60);
    EXPECT_DOUBLE_EQ(patching_rect(b).x, 100);
    jpatchercontroller_redo(c);
    EXPECT_DOUBLE_EQ(patching_rect(b).y, 40);
    // Dropping the last height leaves obj-2 with three numbers. The call then returns -1 and the
    // undo stack keeps its one step, although the group for obj-1 is complete.
    av.pop_back(); // a box's rectangle cut short
    EXPECT_EQ((long)(t_ptr_int)object_method(c, gensym("setboxrects"), (void *)(t_ptr_int)av.size(), av.data()), -1);
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);
}

TEST_F(Edit, OrderEditsUndoToTheExactPreviousOrder)
{
    for (const char *id : {"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"})
        box(10, 10, id);
    const std::vector<std::string> before = box_order(p);
    // The second and fourth of five boxes have neighbours on both sides, so each of the four
    // messages can change the order. Undo must put both back in their separate places, not next to
    // each other.
    _jbox *second = jpatcher_getboxfromid(p, gensym("obj-2")), *fourth = jpatcher_getboxfromid(p, gensym("obj-4"));
    for (const char *msg : {"bringtofront", "sendtoback", "bringforward", "sendbackward"}) {
        SCOPED_TRACE(msg);
        edit(c, msg, {}, {second, fourth}); // not adjacent
        const std::vector<std::string> after = box_order(p);
        EXPECT_NE(after, before);
        jpatchercontroller_undo(c);
        EXPECT_EQ(box_order(p), before);
        jpatchercontroller_redo(c);
        EXPECT_EQ(box_order(p), after);
        // The extra undo returns to the starting order, so the next message is compared with the
        // same state.
        jpatchercontroller_undo(c);
    }
    // Moving a box into the background changes its flag and may change its place in the order, so
    // undo is checked for both.
    edit(c, "includebg", {}, {second});
    EXPECT_EQ(jbox_get_background(second), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jbox_get_background(second), 0);
    EXPECT_EQ(box_order(p), before);

    atom odd[3] = {sym("obj-1"), sym("obj-2"), sym("obj-3")};
    EXPECT_EQ(jpatchercontroller_setzorder_imp(c, nullptr, 3, odd), -1);
}
