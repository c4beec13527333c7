// The recovery log: when it is written and deleted, its name and content,
// the steps it holds, and restoring a killed program's unsaved edits.
#include "patcher/controller/tests/controllertest.h"
#include "kernel/data/dicttext.h"
#include "patcher/jpatcher_files.h"
#include "tests/support/posts.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <csignal>
#include <ostream>
#include <regex>

using namespace ctest;

namespace {

// Reads the serial numbers of one stack in the order the dictionary holds them, which is newest
// first as append_stack writes them. append_stack leaves out the key of a stack with no steps, so
// an absent key has to come back as an empty vector; the tests compare with {} for that.
std::vector<t_atom_long> serials(_dictionary *d, const char *stack)
{
    std::vector<t_atom_long> out;
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(dtest::sub(d, "undo"), gensym(stack), &n, &av);
    for (long i = 0; i < n; i++) {
        // Stays -1 for a step without a serial number, which no stacked step can have, since
        // undomanager_stack counts upward from the base serial.
        t_atom_long s = -1;
        dictionary_getlong((_dictionary *)atom_getobj(av + i), gensym("serialnumber"), &s);
        out.push_back(s);
    }
    return out;
}

// One drag gives one step with serial 1, above the saved serial 0, so there is something to write.
// Undoing it brings the current serial back to the base serial, which is the saved one; no step
// lies between the two, and the next queue pass removes the file and clears the name.
TEST_F(Edit, LogAppearsAfterAnEditAndGoesWhenUndoneToTheSavedState)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    EXPECT_TRUE(logs().empty()); // written on the next main-thread pass
    run_queue();
    ASSERT_EQ(logs().size(), 1u);
    std::string name = logs()[0];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(stack-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(\[\d+\])?\.log)"))) << name;
    EXPECT_EQ(name, jpatchercontroller_getlogname(c));
    _dictionary *d = dictionary_fromjson(log_text(name).c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(dtest::sub(d, "undo"), gensym("savedserialnumber")));
    EXPECT_EQ(serials(d, "undostack"), (std::vector<t_atom_long>{1}));
    object_free(d);

    jpatchercontroller_undo(c);
    run_queue();
    EXPECT_TRUE(logs().empty());
    EXPECT_STREQ(jpatchercontroller_getlogname(c), "");
}

// Nothing is undone here: the step stays on the undo stack, and it is the saved serial that moves
// up to meet it.
TEST_F(Edit, SavingDeletesTheLog)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    run_queue();
    ASSERT_EQ(logs().size(), 1u);
    // Clearing the dirty flag stands for a save: it makes the newest step's serial the saved one.
    // The file goes only on the queue pass after it.
    jpatcher_set_dirty(p, 0);
    run_queue();
    EXPECT_TRUE(logs().empty());
}

// An associated object that forbids saving anything of its patcher.
struct NoSave {
    // The object header has to be the first member, because object_alloc and the message calls
    // treat the start of the memory as a plain object.
    object ob;
};
long nosave_answer(NoSave *) { return 1; }

TEST_F(Edit, NoLogForAPatcherThatMayNotBeSaved)
{
    // A function-local static, so the class is made and registered once per process even when the
    // test is repeated.
    static vekclass *k = [] {
        vekclass *c = class_new("nosaveowner", nullptr, nullptr, sizeof(NoSave), nullptr, ATOM_CANT, 0);
        class_addmethod(c, (method)nosave_answer, "nosave", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    NoSave *owner = (NoSave *)object_alloc(k);
    jpatcher_setassoc(p, owner);
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    run_queue();
    EXPECT_TRUE(logs().empty());
    // Detached before it is freed, as the patcher outlives this test body and would otherwise keep
    // a pointer to a dead owner.
    jpatcher_setassoc(p, nullptr);
    object_free(owner);
}

// A log name must be a bare file name. A parent step, a lone ".." and an absolute path must each
// leave the name empty and post the refused text, so a name cannot lead reading, writing or
// deleting out of the log folder.
TEST_F(Edit, LogNameOutsideTheLogFolderIsRefused)
{
    PostCapture posts;
    for (const char *bad : {"../stack.log", "..", "/tmp/x.log"}) {
        jpatchercontroller_setlogname(c, bad);
        EXPECT_STREQ(jpatchercontroller_getlogname(c), "") << bad;
        EXPECT_TRUE(posts.contains(std::string("recovery log name refused: ") + bad)) << bad;
    }
    // The test never creates this file, so the name is accepted on its form alone.
    jpatchercontroller_setlogname(c, "stack-2020-01-01_00-00-00.log");
    EXPECT_STREQ(jpatchercontroller_getlogname(c), "stack-2020-01-01_00-00-00.log");
    // Leaves the controller without a name that has no file behind it.
    jpatchercontroller_setlogname(c, "");
}

TEST_F(Edit, NoLogWithCrashRecoveryNever)
{
    set_recovery("Never");
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    run_queue();
    // Called directly because undomanager_armlog does not even queue the write when recovery is
    // not allowed. Running the queue alone would therefore not show that the writer itself holds
    // back too.
    undomanager_doupdatelogfile(jpatchercontroller_getundomanager(c));
    EXPECT_TRUE(logs().empty());
    EXPECT_EQ(undomanager_loadfromlogfile(jpatchercontroller_getundomanager(c)), -1);
}

// Log names carry the time to the second, so two controllers that make a log within one second
// would collide. The second must get "[1]" before the extension.
TEST_F(Edit, SecondLogOfTheSameSecondIsNumbered)
{
    _jpatcher *q = ptest::new_patcher();
    _jpatchercontroller *d = (_jpatchercontroller *)jpatcher_get_controller(q);
    // The clock may tick between the two calls, which gives two plain names and proves nothing
    // about numbering. Up to three tries make that unlikely to decide the result.
    for (int attempt = 0; attempt < 3; attempt++) {
        ASSERT_EQ(jpatchercontroller_createlogfile(c), 0);
        ASSERT_EQ(jpatchercontroller_createlogfile(d), 0);
        std::string first = jpatchercontroller_getlogname(c), second = jpatchercontroller_getlogname(d);
        // Cuts the four characters of ".log" and puts the number there:
        // "stack-2020-01-01_00-00-00.log" must be paired with "stack-2020-01-01_00-00-00[1].log".
        if (first.substr(0, first.size() - 4) + "[1].log" == second)
            break;
        EXPECT_NE(first, second); // crossed into the next second: try again
        object_free(q);
        remove_logs();
        // The files are gone by now, so the name is cleared as well and the next try starts from a
        // controller without a log.
        jpatchercontroller_setlogname(c, "");
        q = ptest::new_patcher();
        d = (_jpatchercontroller *)jpatcher_get_controller(q);
        // Fails on the third try, when attempt is 2, and leaves the test before the loop can end
        // without a match.
        ASSERT_LT(attempt, 2);
    }
    object_free(q); // a freed controller deletes its log
    EXPECT_EQ(logs(), (std::vector<std::string>{jpatchercontroller_getlogname(c)}));
}

TEST_F(Edit, LogHoldsTheStepsBetweenTheSavedAndTheCurrentState)
{
    // The second box needs four inlets: the loop joins outlet i % 2 to inlet i / 2, which gives
    // eight different cords from 0-0 to 1-3 and so eight steps with serials 1 to 8.
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2", 4, 4);
    for (long i = 0; i < 8; i++)
        drag_cord(a, i % 2, b, i / 2);
    jpatcher_set_savedserial(p, 5);
    _undomanager *m = jpatchercontroller_getundomanager(c);
    // With 5 saved and 8 current, the steps in (5, 8] are on the undo stack: 8, 7, 6. After five
    // undos the current serial is 3, so (3, 5] picks 4 and 5 from the redo stack, whose top is the
    // step undone last. Steps 6 to 8 are on it too but lie outside the range.
    struct {
        long undos;
        std::vector<t_atom_long> undo, redo;
    } cases[] = {{0, {8, 7, 6}, {}}, {5, {}, {4, 5}}};
    // Both cases work on the same undo manager, so the undos add up and the order of the cases
    // matters: the second goes on from where the first left the stacks.
    for (auto &k : cases) {
        for (long i = 0; i < k.undos; i++)
            jpatchercontroller_undo(c);
        _dictionary *d = dictionary_new();
        ASSERT_EQ(undomanager_appendtodictionary(m, d, 0), 0);
        EXPECT_EQ(serials(d, "undostack"), k.undo);
        EXPECT_EQ(serials(d, "redostack"), k.redo);
        object_free(d);
    }
    // Two redos raise the current serial from 3 to 5, the saved one. The range is then empty
    // although both stacks still hold steps, and the call reports -1.
    for (long i = 0; i < 2; i++)
        jpatchercontroller_redo(c); // back at the saved state: nothing to write
    _dictionary *d = dictionary_new();
    EXPECT_EQ(undomanager_appendtodictionary(m, d, 0), -1);
    object_free(d);
}

TEST_F(Edit, RevertUndoesEveryStepSinceTheSaveAndDropsTheRedoStack)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2", 4, 4);
    drag_cord(a, 0, b, 0);
    jpatcher_set_dirty(p, 0);
    // These drags make steps 2 to 6 on top of the saved step 1. Reverting must undo five of them
    // and stop there, so one cord is left.
    for (long i = 1; i < 6; i++)
        drag_cord(a, i % 2, b, i / 2);
    jpatchercontroller_revertchanges(c);
    EXPECT_EQ(cords(), 1);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    // Each undone step passes through the redo stack, so the revert has to clear that stack at its
    // end for this to hold.
    EXPECT_EQ(jpatchercontroller_canredo(c), 0);
    // Step 1 was made before the save, so it is not reverted and can still be undone.
    EXPECT_EQ(jpatchercontroller_canundo(c), 1);
}

// The document both runs open: two boxes to join.
std::string document()
{
    // The logged step names its boxes by id, so the second run has to load the same obj-1 and
    // obj-2 for the step to find them.
    return dtest::document({dtest::newobj("obj-1", "pemit 1", 20, 20), dtest::newobj("obj-2", "precord r", 20, 100)},
                           {});
}

// Makes one edit and ends the process with a signal that cannot be caught, so no destructor runs.
// An ordinary exit that freed the controller would take the log away with it.
void edit_and_die()
{
    _jpatcher *q = dtest::load(document());
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(q);
    jpatchercontroller_connectobjects(k, dtest::box(q, "obj-1"), 0, dtest::box(q, "obj-2"), 0, gensym("connect"));
    // The edit only arms the write; without this pass the process would die with nothing on disk.
    run_queue(); // the log is written
    std::raise(SIGKILL);
}

TEST_F(Edit, KilledProgramsUnsavedEditsAreRestoredFromItsLog)
{
    // In this style gtest starts the test binary again for the child and runs the test up to the
    // death statement, instead of going on from a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(edit_and_die(), ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(logs().size(), 1u);

    _jpatcher *q = dtest::load(document());
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(q);
    _jbox *a = dtest::box(q, "obj-1"), *b = dtest::box(q, "obj-2");
    // The loaded document has no cord, so the one found after reading can only have come from the
    // log.
    EXPECT_EQ(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    jpatchercontroller_setlogname(k, logs()[0].c_str());
    // Name and saved serial are both set before reading. Serial 0 says that the document shows the
    // state before step 1, so that step has to be replayed.
    jpatcher_set_savedserial(q, 0);
    undomanager_loadfromlogfile(jpatchercontroller_getundomanager(k));
    EXPECT_NE(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    EXPECT_EQ(jpatcher_get_dirty(q), 1);
    EXPECT_GT(jpatchercontroller_topserialnumber(k), 0);
    // The message for the user is looked for only after the patcher has been told that loading is
    // finished.
    jpatcher_notifyloadfinished_fun(q, nullptr);
    const char *message = nullptr;
    jpatcher_get_obtrusiveerror(q, 0, nullptr, &message, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(message, "Unsaved changes were restored! Revert or undo to rollback.");
    // The restored step keeps its serial on the undo stack. Undoing it brings the current serial
    // down to the saved 0, which is why the patcher is no longer dirty.
    jpatchercontroller_undo(k); // undo reaches back to the saved state
    EXPECT_EQ(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    EXPECT_EQ(jpatcher_get_dirty(q), 0);
    object_free(q);
}

TEST_F(Edit, PatcherDocumentWithUndoStepsGivesThemToItsController)
{
    // The step is written by hand with both of its call lists: newlines makes the cord again on
    // redo, removelines takes it away on undo. Both messages are among those replayable() lets
    // through.
    std::string undo = R"("undo": {"savedserialnumber": 0, "undostack": [{"name": "Connect", "serialnumber": 1,
        "do_invocations": [{"message": "newlines", "arguments": [{"patchline": {"source": ["obj-1", 0],
            "destination": ["obj-2", 0]}}]}],
        "undo_invocations": [{"message": "removelines", "arguments": [{"type": "jpatchline", "box1": "obj-1",
            "outletnum": 0, "box2": "obj-2", "inletnum": 0}]}]}]})";
    // The document already holds the cord, because a step on the undo stack is one that has been
    // done. The undo and redo below must then work from the calls in the text alone.
    _jpatcher *q = dtest::load(dtest::document({dtest::newobj("obj-1", "pemit 1", 20, 20),
                                                dtest::newobj("obj-2", "precord r", 20, 100)},
                                               {dtest::cord("obj-1", 0, "obj-2", 0)}, undo));
    ASSERT_NE(q, nullptr);
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(q);
    EXPECT_STREQ(jpatchercontroller_topundoname(k), "Connect");
    _jbox *a = dtest::box(q, "obj-1"), *b = dtest::box(q, "obj-2");
    ASSERT_NE(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    jpatchercontroller_undo(k);
    EXPECT_EQ(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    jpatchercontroller_redo(k);
    EXPECT_NE(jpatcher_getpatchline(q, a, 0, b, 0), nullptr);
    object_free(q);
}

TEST_F(Edit, LogMadeAfterUndoingPastTheSaveUndoesOnReading)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2");
    drag_cord(a, 0, b, 0);
    jpatcher_set_dirty(p, 0); // saved with the cord
    jpatchercontroller_undo(c);
    _dictionary *d = dictionary_new();
    // The save was at serial 1 and the undo brought the current serial to 0, so the range (0, 1]
    // holds one step, and it sits on the redo stack.
    undomanager_appendtodictionary(jpatchercontroller_getundomanager(c), d, 0);

    _jpatcher *q = ptest::new_patcher(); // the saved document: the boxes and the cord
    // The boxes carry the ids the recorded calls name, or undoing the step could not find the
    // cord's ends.
    _jbox *qa = ptest::make_box(q, 20, 20, 60, 20, 1, 2, "obj-1"), *qb = ptest::make_box(q, 20, 100, 60, 20, 1, 2, "obj-2");
    jpatcher_connectobj(q, qa, 0, qb, 0, 0, 0, 0);
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(q);
    undomanager_fromdictionary(jpatchercontroller_getundomanager(k), d);
    object_free(d);
    // The saved serial 1 is above the base serial 0 in the dictionary, so the document still shows
    // a step that had been undone. Reading must run that step's undo calls: the cord goes, the
    // patcher is dirty, and the step can be redone.
    jpatcher_set_savedserial(q, 1);
    undomanager_loadfromlogfile(jpatchercontroller_getundomanager(k)); // no file: the stacks as given
    EXPECT_EQ(jpatcher_getpatchline(q, qa, 0, qb, 0), nullptr);
    EXPECT_EQ(jpatcher_get_dirty(q), 1);
    EXPECT_EQ(jpatchercontroller_canredo(k), 1);
    object_free(q);
}

// What a patcher restored from a log shows: where its box is and the steps
// on each stack.
struct Restored {
    double x;
    t_atom_long undos, redos;
    // Exact comparison of the positions works because the tests that use it move the box to whole
    // numbers, which a double holds exactly.
    bool operator==(const Restored &o) const { return x == o.x && undos == o.undos && redos == o.redos; }
};

// gtest finds this through the type's namespace and prints the three values when a comparison
// fails, instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Restored &r)
{
    return out << "x " << r.x << ", " << r.undos << " undo, " << r.redos << " redo";
}

// The saved document (obj-1 at 20, 20) opened again and given the log text.
Restored restore(const std::string &text)
{
    // Each call writes the same file name. Freeing the patcher at the end deletes the file, so
    // repeated calls do not see each other's text.
    write_log("stack-restored.log", text);
    _jpatcher *q = ptest::new_patcher();
    _jbox *b = ptest::make_box(q, 20, 20, 60, 20, 1, 1, "obj-1");
    _jpatchercontroller *k = (_jpatchercontroller *)jpatcher_get_controller(q);
    jpatchercontroller_setlogname(k, "stack-restored.log");
    jpatcher_set_savedserial(q, 0);
    _undomanager *m = jpatchercontroller_getundomanager(k);
    undomanager_loadfromlogfile(m);
    // Read before the patcher is freed, since the box and the undo manager go with it.
    Restored r = {patching_rect(b).x, undomanager_getsize(m, 0), undomanager_getsize(m, 1)};
    object_free(q); // its log goes with it
    return r;
}

// The log's text now, "" when there is none.
std::string live_log(_jpatchercontroller *c)
{
    return *jpatchercontroller_getlogname(c) ? log_text(jpatchercontroller_getlogname(c)) : std::string();
}

// The steps the log would hold in the one-document form the log had when
// every write replaced it.
std::string whole_form(_jpatchercontroller *c)
{
    _dictionary *d = dictionary_new();
    std::string text;
    t_handle h = nullptr;
    // Stays empty when the current state is the saved one, as undomanager_appendtodictionary then
    // returns -1. That matches live_log, which is empty when there is no log.
    if (undomanager_appendtodictionary(jpatchercontroller_getundomanager(c), d, 0) == 0 &&
        dictionary_serializeblob(d, &h) == VEK_ERR_NONE && h)
        text.assign(*h);
    // The text has been copied out of the handle by now. It is released on its own, because the
    // dictionary does not own it.
    if (h)
        sysmem_freehandle(h);
    object_free(d);
    return text;
}

// Goes through the controller so that the move is recorded as a step. It starts from the box's
// present position, so three moves of 10 take x from 20 to 50.
void move_by(_jpatchercontroller *c, _jbox *b, double dx)
{
    _rect r = patching_rect(b);
    r.x += dx;
    atom a;
    atom_setobj(&a, b);
    jpatchercontroller_setboxrect(c, 1, &a, gensym("patching_rect"), &r);
}

// Edits (e), undos (u) and redos (r), the log written after each: the log
// only grows, by a line a change; read back it restores what the log of
// the one-document form restores; and cut anywhere in its last line it
// restores the state before that change (only the line's end missing, the
// change is whole).
TEST_F(Edit, LogGrowsByALineAChangeAndACutLastLineRestoresTheStateBefore)
{
    // The sequences cover plain edits, undo and redo, an edit that drops a redo step, and, in
    // "eeuuee", a return to the saved state halfway, where the log disappears and later begins
    // anew.
    for (const char *actions : {"eee", "eeeuur", "eeue", "eeuuee", "eeeuuree"}) {
        SCOPED_TRACE(actions);
        // The patcher of the last case goes first and then any log left, so each case starts at
        // serial 0 with an empty folder. Both p and c are set again, as c belonged to the freed
        // patcher.
        object_free(p);
        remove_logs();
        p = ptest::new_patcher();
        c = (_jpatchercontroller *)jpatcher_get_controller(p);
        _jbox *b = box(20, 20, "obj-1");
        std::vector<std::string> logs_after, expected_after;
        for (const char *a = actions; *a; a++) {
            if (*a == 'e')
                move_by(c, b, 10);
            else if (*a == 'u')
                jpatchercontroller_undo(c);
            else
                jpatchercontroller_redo(c);
            // Run after each action so that each change gets its own write; several changes before
            // one pass would share it and the line count below would not hold.
            run_queue();
            logs_after.push_back(live_log(c));
            expected_after.push_back(whole_form(c));
        }
        const size_t n = logs_after.size();
        for (size_t k = 0; k < n; k++) {
            SCOPED_TRACE("after " + std::string(actions, k + 1));
            EXPECT_EQ(logs_after[k].empty(), expected_after[k].empty());
            // Growth is checked only between two logs that both exist. In "eeuuee" the fourth
            // action leaves no log, so the fifth one's file has nothing to continue.
            if (k > 0 && !logs_after[k - 1].empty() && !logs_after[k].empty()) {
                EXPECT_EQ(logs_after[k].compare(0, logs_after[k - 1].size(), logs_after[k - 1]), 0)
                    << "the log is appended to";
                EXPECT_EQ(std::count(logs_after[k].begin() + (long)logs_after[k - 1].size(), logs_after[k].end(), '\n'),
                          1);
            }
            // Both texts go through the same reader, so the lines of the growing log must add up
            // to the same position and stack sizes as the one document.
            EXPECT_EQ(restore(logs_after[k]), restore(expected_after[k]));
        }
        EXPECT_EQ(restore(logs_after[n - 1]).x, patching_rect(b).x);
        const std::string &last = logs_after[n - 1], &before = logs_after[n - 2];
        ASSERT_FALSE(before.empty());
        const Restored was = restore(before);
        // The cuts run from none of the last line to all but its final character and newline. If
        // the earlier log has 100 bytes and the last 150, cuts at 100 to 148 must give the earlier
        // state, and the cut at 149 below the later one.
        for (size_t cut = before.size(); cut + 1 < last.size(); cut++)
            ASSERT_EQ(restore(last.substr(0, cut)), was) << "cut at " << cut << " of " << last.size();
        EXPECT_EQ(restore(last.substr(0, last.size() - 1)), restore(last));
    }
}

// A log of the one-document form, as every write replaced it whole, still
// restores its edits.
TEST_F(Edit, LogOfTheOneDocumentFormStillRestores)
{
    // The text is fixed here, so a change to the writer cannot change what the reader is tested
    // on. Its one step moves obj-1 from x 20 to x 50 and it has no "journal" key.
    const std::string text = "{\n\t\"undo\" : {\n\t\t\"savedserialnumber\" : 0,\n\t\t\"undostack\" : [ {\n"
                             "\t\t\t\"name\" : \"Move Box\",\n\t\t\t\"serialnumber\" : 1,\n"
                             "\t\t\t\"do_invocations\" : [ {\n\t\t\t\t\"message\" : \"setboxrect\",\n"
                             "\t\t\t\t\"arguments\" : [ \"patching_rect\", 2, { \"type\" : \"jbox\", \"id\" : \"obj-1\" }, "
                             "50.0, 60.0, 60.0, 20.0 ]\n\t\t\t} ],\n"
                             "\t\t\t\"undo_invocations\" : [ {\n\t\t\t\t\"message\" : \"setboxrect\",\n"
                             "\t\t\t\t\"arguments\" : [ \"patching_rect\", 1, { \"type\" : \"jbox\", \"id\" : \"obj-1\" }, "
                             "20.0, 20.0, 60.0, 20.0 ]\n\t\t\t} ]\n\t\t} ]\n\t}\n}\n";
    EXPECT_EQ(restore(text), (Restored{50, 1, 0}));
    // and a torn one restores nothing rather than part of a step
    EXPECT_EQ(restore(text.substr(0, text.size() / 2)), (Restored{20, 0, 0}));
}

// A damaged log may name any message: a step replays only when each of its
// calls is one of the controller's edits with arguments of the kinds they
// record, so one bad call drops the whole step and runs nothing of it.
TEST_F(Edit, LogStepsThatAreNotEditsAreRefusedWhole)
{
    // Builds a log with one step whose do call comes from the case, while its undo call is always
    // a good one. A refused do call must still lose the step as a whole, so the undo count is 0
    // and not 1.
    auto log = [](const std::string &message, const std::string &arguments) {
        return R"({"journal": 1, "undo": {"savedserialnumber": 0, "undostack": [{"name": "Move", "serialnumber": 1,
            "do_invocations": [{"message": ")" + message + R"(", "arguments": [)" + arguments + R"(]}],
            "undo_invocations": [{"message": "setboxrects", "arguments": ["patching_rect", "obj-1", 20, 20, 60, 20]}]}]}})";
    };
    struct {
        const char *message, *arguments;
        // The first two are calls that fit, one with a plain id and one with a dictionary naming
        // the box. The rest fail on the message, on a dictionary where setboxrects wants an id, on
        // a word among the numbers, and on a box with two numbers instead of four.
        Restored expected;
    } const cases[] = {
        {"setboxrects", R"("patching_rect", "obj-1", 50.0, 60.0, 60.0, 20.0)", {50, 1, 0}},
        {"setboxrect", R"("patching_rect", 2, {"type": "jbox", "id": "obj-1"}, 50.0, 60.0, 60.0, 20.0)", {50, 1, 0}},
        {"undo", "", {20, 0, 0}},
        {"canceltransaction", "1", {20, 0, 0}},
        {"setboxrects", R"("patching_rect", {"id": "obj-1"}, 50.0, 60.0, 60.0, 20.0)", {20, 0, 0}},
        {"setboxrects", R"("patching_rect", "obj-1", 50.0, "sixty", 60.0, 20.0)", {20, 0, 0}},
        {"setboxrects", R"("patching_rect", "obj-1", 50.0, 60.0)", {20, 0, 0}},
    };
    for (const auto &t : cases) {
        // A new capture for each case, because several share the message setboxrects and an
        // earlier refusal would otherwise count for a later case.
        PostCapture posts;
        EXPECT_EQ(restore(log(t.message, t.arguments)), t.expected) << t.message << " " << t.arguments;
        bool refused = t.expected.undos == 0;
        // Checked both ways: a refused call must post this line, and an accepted one must not.
        EXPECT_EQ(posts.contains(std::string("undo step refused: \"") + t.message + "\" is not an edit to replay"),
                  refused)
            << t.message << " " << t.arguments;
    }
}

// Steps that leave the stacks (redo steps a new edit drops) stay in the
// file until they outweigh what it still describes: then the file starts
// afresh, so it stays about the size of the steps it holds.
TEST_F(Edit, LogStartsAfreshWhenMostOfItNoLongerDescribesTheStacks)
{
    _jbox *b = box(20, 20, "obj-1");
    // Becomes the argument list of one setboxrects call: the attribute name, then an id and four
    // numbers for each of the thousand boxes, 5001 atoms in all.
    std::vector<atom> move = {atom()};
    atom_setsym(&move[0], gensym("patching_rect"));
    for (long i = 0; i < 1000; i++) {
        _jbox *o = box((double)(i % 40) * 80, 100 + (double)(i / 40) * 30, ("obj-" + std::to_string(i + 2)).c_str());
        move.resize(move.size() + 5);
        // Taken after the resize, which may move the vector's memory and leave earlier pointers
        // dangling.
        atom *v = move.data() + move.size() - 5;
        atom_setsym(v, jbox_get_id(o));
        atom_setfloat(v + 1, patching_rect(o).x + 3.25), atom_setfloat(v + 2, patching_rect(o).y + 1.5);
        atom_setfloat(v + 3, 60), atom_setfloat(v + 4, 20);
    }
    move_by(c, b, 10); // stays: the log always has this step
    run_queue();
    size_t largest = 0, step = 0;
    for (int round = 0; round < 30; round++) {
        size_t before = live_log(c).size();
        object_method(c, gensym("setboxrects"), (void *)(t_ptr_int)move.size(), move.data());
        run_queue();
        // The growth of the file by this one write. The smaller size is subtracted because the
        // file may just have started afresh: from 900000 bytes down to 50000 this gives 0, where
        // plain unsigned subtraction would wrap to a huge number.
        step = std::max(step, live_log(c).size() - std::min(before, live_log(c).size()));
        jpatchercontroller_undo(c); // the next move drops it from the redo stack
        run_queue();
        largest = std::max(largest, live_log(c).size());
    }
    ASSERT_GT(step, 30000u) << "a move of a thousand boxes is a large step";
    // For steps of 70000 bytes the limit is 1048576 + 210000 = 1258576, while a file that kept all
    // thirty would pass 2100000.
    EXPECT_LT(largest, (size_t)(1 << 20) + 3 * step) << "30 steps of " << step << " bytes were dropped";
    EXPECT_EQ(restore(live_log(c)), restore(whole_form(c)));
    // Only the first move counts: 20 + 10 = 30. The last large move is still on the live redo
    // stack, but its serial is above the current one and so outside the range between saved and
    // current.
    EXPECT_EQ(restore(live_log(c)), (Restored{30, 1, 0}));
}

} // namespace
