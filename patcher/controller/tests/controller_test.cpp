// Transactions, undo and redo, the dirty state and the cord edits of the
// editing controller.
#include "patcher/controller/tests/controllertest.h"
#include "patcher/jpatchline.h"

using namespace ctest;

namespace {

// All four numbers in one vector, so that a single comparison covers place and size.
std::vector<double> rect_of(_jbox *b)
{
    _rect r;
    jbox_get_patching_rect(b, &r);
    return {r.x, r.y, r.width, r.height};
}

// The numbers are x, y pairs, so the buffer has room for 128 points. A count of zero or a negative
// result gives an empty vector.
std::vector<double> midpoints(_jpatchline *l)
{
    double v[256];
    long n = object_attr_getdouble_array(l, gensym("midpoints"), 256, v);
    return std::vector<double>(v, v + (n > 0 ? n : 0));
}

// Two cords end at b, at different inlets, so that undo has to pick the right one by both of its
// ends.
TEST_F(Edit, DraggedCordIsOneStepThatUndoRemovesAndRedoRestores)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2"), *other = box(200, 20, "obj-3");
    ptest::make_box(p, 0, 0, 1, 1); // an unrelated box
    jpatchercontroller_connectobjects(c, other, 0, b, 1, gensym("connect"));
    // The connection just made is a step of its own, so the count is compared with this and not
    // with zero.
    long before = (long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0);
    ASSERT_EQ(drag_cord(a, 1, b, 0), 0);
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Connect");
    EXPECT_EQ(cords(), 2);

    jpatchercontroller_undo(c);
    EXPECT_EQ(cord(a, 1, b, 0), nullptr);
    EXPECT_NE(cord(other, 0, b, 1), nullptr); // exactly that cord
    EXPECT_EQ(cords(), 1);
    EXPECT_STREQ(jpatchercontroller_topredoname(c), "Connect");

    jpatchercontroller_redo(c);
    // Looked up by its ends again: undo removed the first cord, so a pointer kept from before
    // could not be used.
    _jpatchline *l = cord(a, 1, b, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(jpatchline_isconnected(l));
    EXPECT_EQ(cords(), 2);
    EXPECT_EQ(jpatchercontroller_canredo(c), 0);
}

// A connection that fails must not leave an empty step behind, or the user's next undo would seem
// to do nothing.
TEST_F(Edit, RefusedConnectionLeavesNoStep)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2", 1);
    EXPECT_NE(drag_cord(a, 0, b, 5), 0); // no inlet 5
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(cords(), 0);
    // Plain numbers do not describe a connection; the arguments are refused with -1 before
    // anything is made.
    atom bad[2];
    atom_setlong(bad, 1), atom_setlong(bad + 1, 2);
    EXPECT_EQ(jpatchercontroller_completeconnection_imp(c, nullptr, 2, bad), -1);
}

// Dirty means that the patcher stands at another step than the saved one, not that something was
// once edited. So undo can clean a patcher, and can also dirty it.
TEST_F(Edit, DirtyStateFollowsTheUndoStack)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    object_method(p, gensym("clean")); // the boxes were made outside the controller
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    drag_cord(a, 0, b, 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    jpatchercontroller_redo(c);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);

    jpatcher_set_dirty(p, 0); // saving marks the current step saved
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    // The saved state now includes the cord, so going back before it is a change and redo is the
    // way to clean.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    jpatchercontroller_redo(c);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    jpatcher_set_dirty(p, 1); // "dirty" still forces it
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
}

// Covers the answers callers get with nothing recorded and no transaction open: empty names,
// serial 0, and -1 from what needs a step or an open transaction.
TEST_F(Edit, NewPatcherIsCleanAndEmptyStacksAnswerNothing)
{
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "");
    EXPECT_EQ(jpatchercontroller_topundocategory(c), gensym(""));
    EXPECT_EQ(undomanager_undo(jpatchercontroller_getundomanager(c)), -1);
    jpatchercontroller_undo(c); // still safe
    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), -1);
    EXPECT_EQ(jpatchercontroller_renametransaction_localized(c, gensym("connect")), -1);
}

// Transactions count their depth. The first end lowers it from 2 to 1 and stacks nothing; the
// second closes the outer one, which becomes a single step with both cords under the outer name.
TEST_F(Edit, NestedTransactionsMakeOneStepNamedByTheOuter)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    jpatchercontroller_begintransaction(c, "outer");
    jpatchercontroller_begintransaction(c, "inner");
    EXPECT_EQ(jpatchercontroller_insidetransaction(c), 1);
    drag_cord(a, 0, b, 0);
    drag_cord(a, 1, b, 1);
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0); // still open
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "outer");
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(cords(), 0);

    // an empty transaction leaves the stacks alone
    jpatchercontroller_begintransaction(c, "nothing");
    // Nothing was recorded, so no step is stacked and the redo stack is not cleared: the undone
    // "outer" step can still be redone.
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(jpatchercontroller_canredo(c), 1);
}

// Joining needs the flag and the same name. Four transactions end up as three steps: the two
// called typing together, then two called other.
TEST_F(Edit, CoalescedTransactionOfTheSameNameJoinsTheLastStep)
{
    _jbox *a = box(20, 20, "obj-1", 3, 3), *b = box(20, 100, "obj-2", 3, 3);
    // Three inlets and outlets per box allow a different cord for each call, as a repeated
    // connection would record nothing.
    auto step = [&](const char *name, long outlet, long inlet) {
        jpatchercontroller_begintransaction(c, name);
        ASSERT_EQ(drag_cord(a, outlet, b, inlet), 0);
        jpatchercontroller_endtransaction(c);
    };
    step("typing", 0, 0);
    // The flag applies to the next transaction alone, so it has to be set before that one begins.
    jpatchercontroller_coalesce_next_transaction(c);
    step("typing", 1, 1); // at once after the last end: joins it
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 2); // stacked again: a new serial
    jpatchercontroller_coalesce_next_transaction(c);
    step("other", 2, 2); // another name: a step of its own, and the flag is gone
    step("other", 0, 1);
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 3);
    // Three undos remove four cords, since the joined step takes two with it.
    for (int i = 0; i < 3; i++)
        jpatchercontroller_undo(c);
    EXPECT_EQ(cords(), 0);
}

// Only the cancel that closes the outermost transaction reverts. An inner one can't take back its
// part, so its cord stays until the outer cancel, which then leaves no step.
TEST_F(Edit, CancelWithRevertUndoesWhatWasRecordedOnlyAtTheOutermostLevel)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    jpatchercontroller_begintransaction(c, "drag");
    jpatchercontroller_begintransaction(c, "inner");
    drag_cord(a, 0, b, 0);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0); // depth 2: only lowers it
    EXPECT_EQ(cords(), 1);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    EXPECT_EQ(cords(), 0);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(jpatchercontroller_insidetransaction(c), 0);
}

// The three cords get serials 1, 2 and 3. Undo makes 2 the top again, and the next step gets 4, so
// the number of an undone step is not given out twice.
TEST_F(Edit, NewStepClearsTheRedoStack)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    for (long i = 0; i < 2; i++)
        drag_cord(a, i, b, i);
    drag_cord(a, 0, b, 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatchercontroller_canredo(c), 1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 2);
    drag_cord(a, 1, b, 0);
    EXPECT_EQ(jpatchercontroller_canredo(c), 0);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 4); // serials only grow
}

// A drag sets the rectangle many times. The step keeps the first undo value (10) and the last do
// value (40), and drops what lies between, so long drags stay small.
TEST_F(Edit, RepeatedRectanglesOfOneStepKeepTheFirstAndTheLast)
{
    _jbox *a = box(10, 10, "obj-1");
    atom ab;
    atom_setobj(&ab, a);
    jpatchercontroller_begintransaction(c, "drag");
    for (double v : {20.0, 30.0, 40.0}) {
        _rect r = {v, v, 60, 20};
        jpatchercontroller_setboxrect(c, 1, &ab, gensym("patching_rect"), &r);
    }
    jpatchercontroller_endtransaction(c);
    _undomanager *m = jpatchercontroller_getundomanager(c);
    // The step is written to a dictionary, because its lists of invocations can be counted there.
    _dictionary *d = dictionary_new();
    ASSERT_EQ(undomanager_appendtodictionary(m, d, 1), 0);
    long n = 0;
    atom *steps = nullptr;
    dictionary_getatoms(dtest::sub(d, "undo"), gensym("undostack"), &n, &steps);
    ASSERT_EQ(n, 1);
    // Borrowed from d, so d may be freed only after the counts below.
    _dictionary *step = (_dictionary *)atom_getobj(steps);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(dtest::count(step, "do_invocations"), 1);
    EXPECT_EQ(dtest::count(step, "undo_invocations"), 1);
    object_free(d);
    jpatchercontroller_undo(c);
    EXPECT_EQ(rect_of(a), (std::vector<double>{10, 10, 60, 20}));
    jpatchercontroller_redo(c);
    EXPECT_EQ(rect_of(a), (std::vector<double>{40, 40, 60, 20}));
}

// The second, identical call also answers 0, but adds neither a cord nor a step. Without a name
// the step is called "New Object".
TEST_F(Edit, ConnectObjectsMakesOneCordAndOneStep)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    EXPECT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    EXPECT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    EXPECT_EQ(cords(), 1);
    EXPECT_EQ(undomanager_getsize(jpatchercontroller_getundomanager(c), 0), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "New Object");
}

// A cord of three segments between two boxes; its midpoints as the cord keeps them.
std::vector<double> bent_cord(Edit &e, _jbox *a, _jbox *b)
{
    e.drag_cord(a, 0, b, 0);
    _jpatchline *l = e.cord(a, 0, b, 0);
    // Four points as x, y pairs: 30, 60, then 100, 60, then 100, 150, then 210, 150. They are set
    // on the cord itself, not through the controller.
    std::vector<double> set = {30, 60, 100, 60, 100, 150, 210, 150};
    object_attr_setdouble_array(l, gensym("midpoints"), 8, set.data());
    return midpoints(l);
}

// The step that deletes a cord has to record its bends as well as its ends, or undo would bring
// back a straight cord.
TEST_F(Edit, RemovedCordComesBackWithItsMidpoints)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(200, 200, "obj-2");
    std::vector<double> mids = bent_cord(*this, a, b);
    ASSERT_EQ(mids.size(), 8u);
    _jpatchline *l = cord(a, 0, b, 0);
    atom al;
    atom_setobj(&al, l);
    jpatchercontroller_removelines(c, 1, &al);
    EXPECT_EQ(cords(), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Delete Patch Cord");
    jpatchercontroller_undo(c);
    ASSERT_NE(cord(a, 0, b, 0), nullptr);
    EXPECT_EQ(midpoints(cord(a, 0, b, 0)), mids);
    jpatchercontroller_redo(c);
    EXPECT_EQ(cords(), 0);
}

TEST_F(Edit, AlignLinesAndMidpointMovesUndoTheirMidpoints)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(200, 200, "obj-2");
    std::vector<double> mids = bent_cord(*this, a, b);
    _jpatchline *l = cord(a, 0, b, 0);
    atom al;
    atom_setobj(&al, l);
    jpatchercontroller_alignlines_imp(c, gensym("alignlines"), 1, &al);
    // Makes sure that aligning changed something; otherwise the comparison after undo would prove
    // nothing.
    EXPECT_NE(midpoints(l), mids);
    jpatchercontroller_undo(c);
    EXPECT_EQ(midpoints(cord(a, 0, b, 0)), mids);

    // a drag of midpoints is one step inside the gesture's transaction
    l = cord(a, 0, b, 0);
    atom_setobj(&al, l);
    jpatchercontroller_begintransaction(c, "drag");
    jpatchercontroller_movelines(c, 1, 1, &al, 5, 0);
    // The two moves of 5 add up to 10 within one transaction, and one undo takes back both.
    jpatchercontroller_movelines(c, 0, 1, &al, 5, 0);
    jpatchercontroller_endtransaction(c);
    // Entry 2 is the x of the second point.
    EXPECT_EQ(midpoints(l)[2], mids[2] + 10);
    jpatchercontroller_undo(c);
    EXPECT_EQ(midpoints(cord(a, 0, b, 0)), mids);
}

// Worked through: the cord from b to d moves d from 90 to 57, under b's first outlet. As b is then
// fixed, the cord from a no longer pulls it to 20.
TEST_F(Edit, LiningUpConnectionsMovesTheDestinationUnderTheOutlet)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(57, 100, "obj-2"), *d = box(90, 180, "obj-3");
    jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr);
    jpatchercontroller_connectobjects(c, b, 0, d, 0, nullptr);
    atom boxes[3];
    atom_setobj(boxes, a), atom_setobj(boxes + 1, b), atom_setobj(boxes + 2, d);
    // the newest cord comes first: it fixes b, so the older one leaves b alone
    jpatchercontroller_alignconnections_imp(c, nullptr, 3, boxes);
    EXPECT_EQ(rect_of(b)[0], 57);
    EXPECT_EQ(rect_of(d)[0], 57);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Line Up Connections");
    jpatchercontroller_undo(c);
    EXPECT_EQ(rect_of(b)[0], 57);
    EXPECT_EQ(rect_of(d)[0], 90);
}

// A recorded step names its boxes by id and not by pointer. Undo removed the cord first, so
// deleting b takes no cord with it, and redo then connects the new box.
TEST_F(Edit, RecordedStepFindsBoxesMadeAgainById)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    jpatchercontroller_undo(c);
    jpatcher_deleteobj(p, b); // a new box takes its id
    // b is assigned again because the old pointer is dead after the deletion.
    b = box(20, 100, "obj-2");
    jpatchercontroller_redo(c);
    EXPECT_NE(cord(a, 0, b, 0), nullptr);
}

} // namespace

namespace {

// Dirtiness travels up and saving travels down: an edit in the subpatcher shows in q, and cleaning
// q also marks the subpatcher's current step as saved.
TEST_F(Edit, SavingCleansTheSubpatchersSavedWithThePatcher)
{
    std::string inner = dtest::body({dtest::newobj("obj-1", "pemit 1", 20, 20), dtest::newobj("obj-2", "precord r", 20, 100)}, {});
    _jpatcher *q = dtest::load(dtest::document({dtest::subpatcher("obj-1", "p inner", 20, 20, inner)}, {}));
    ASSERT_NE(q, nullptr);
    long index = 0;
    _jpatcher *sub = (_jpatcher *)object_subpatcher(jbox_getobject(dtest::box(q, "obj-1")), &index, nullptr);
    ASSERT_NE(sub, nullptr);
    // The subpatcher has a controller of its own, so its steps are made and undone through k.
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(sub);
    jpatchercontroller_connectobjects(k, dtest::box(sub, "obj-1"), 0, dtest::box(sub, "obj-2"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(q), 1); // an edit below shows at the top
    jpatcher_set_dirty(q, 0);
    EXPECT_EQ(jpatcher_get_dirty(q), 0);
    EXPECT_EQ(jpatcher_get_dirty(sub), 0);
    // Leaves the step that counted as saved in the subpatcher, and the change shows at the top
    // again.
    jpatchercontroller_undo(k);
    EXPECT_EQ(jpatcher_get_dirty(q), 1);
    object_free(q);
}

} // namespace
