// The environment's questions on the one question road: answers given in
// advance are taken in order and then every question answers as cancelled;
// each question carries what the presenter needs to show it. A restart
// offered by a preference relaunches only on "OK".
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/dialogs.h"
#include "environment/questions.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"

#include <cstring>

namespace {

using vektest::S;

// Nothing resets this count, so the restart test's expected 1 holds only while no earlier test of
// the program has relaunched.
long s_relaunched = 0;
long relaunch()
{
    s_relaunched++;
    return 0;
}

// Builds an answerer that copies the question into seen before answering, so a test can inspect it
// after the dialog call has returned. It keeps both pointers, not copies: text and seen must live
// until the answer has been taken.
VekQuestionAnswerer answer_text(const char *text, VekQuestion *seen = nullptr)
{
    return [text, seen](const VekQuestion &q) {
        if (seen)
            *seen = q;
        VekAnswer a;
        a.button = 1;
        a.text = text;
        return a;
    };
}

TEST(QuestionSeam, AnswersInAdvanceAreTakenInOrderThenQuestionsAreCancelled)
{
    // The answers are shared by the whole program: one left by an earlier test would be taken
    // first and shift those that follow.
    vek_question_clear_answers();
    VekQuestion seen;
    vek_question_answer_in_advance(answer_text("one", &seen));
    vek_question_answer_in_advance(1);
    char text[8] = "";
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 0);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(seen.kind, VekQuestionKind::text);
    EXPECT_TRUE(seen.hasField);
    EXPECT_EQ(seen.text, "d");
    EXPECT_EQ(envdialog_advise("t", "x", "OK", "Cancel"), 1);
    // Cancelled reads differently by question: advise gives the button's number, here 2 for
    // Cancel, while showtext and choosefolder give 1, with 0 for success.
    EXPECT_EQ(envdialog_advise("t", "x", "OK", "Cancel"), 2); // none left
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 1);
    short path = 0;
    EXPECT_EQ(envdialog_choosefolder(&path, 0), 1);

    // The answer has 27 characters and text has 8 bytes, so 7 characters and the terminator fit; a
    // cut answer still counts as success.
    vek_question_answer_in_advance(answer_text("much longer than the buffer"));
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 0);
    EXPECT_EQ(std::strlen(text), sizeof text - 1);
    vek_question_answer_in_advance(2); // the field's text is not taken when cancelled
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 1);
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

TEST(QuestionSeam, FileQuestionsCarryTheirFolderAndTypesAndSplitTheAnswer)
{
    const char *home = "/tmp";
    short start = path_new_from_folder(home);
    ASSERT_NE(start, 0);
    t_fourcc types[] = {VEK_FOURCC('T', 'E', 'X', 'T'), VEK_FOURCC('v', 'e', 'k', 'b')};
    t_filetypelist *list = filetypelist_from_types(types, 2);
    VekQuestion seen;
    // One full path answers the question and is split by savefile: "p.vkb" goes to name, /tmp to
    // path with the same id as start, and the .vkb ending picks types[1].
    vek_question_answer_in_advance(answer_text("/tmp/p.vkb", &seen));
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    t_dialog_typeinfo info = {1, 0};
    ASSERT_EQ(envdialog_savefile(name, &path, &info, list, start, "untitled", "Save", nullptr, 1), 0);
    EXPECT_EQ(seen.kind, VekQuestionKind::file);
    EXPECT_TRUE(seen.saving);
    EXPECT_EQ(seen.folder, home);
    EXPECT_EQ(seen.filename, "untitled");
    EXPECT_NE(seen.patterns.find("*.txt"), std::string::npos) << seen.patterns;
    EXPECT_NE(seen.patterns.find("*.vkb"), std::string::npos) << seen.patterns;
    EXPECT_STREQ(name, "p.vkb");
    EXPECT_EQ(path, start);
    EXPECT_EQ(info.notype, 0);
    EXPECT_EQ(info.type, types[1]);

    vek_question_answer_in_advance(answer_text("/no/such/folder/a.txt")); // its folder is gone: cancelled
    EXPECT_EQ(envdialog_getfile(name, &path, &info, list, start, nullptr, nullptr), 1);
    vek_question_answer_in_advance(answer_text(home, &seen));
    // A folder question takes the whole answer as the folder, with no file name split off.
    ASSERT_EQ(envdialog_choosefolder(&path, 0), 0);
    EXPECT_TRUE(seen.folders);
    EXPECT_EQ(path, start);
    sysmem_freeptr(list);
}

TEST(QuestionSeam, ARestartRelaunchesOnOK)
{
    environment_setrelaunch(relaunch);
    long asked = 0;
    vek_question_answer_in_advance([&asked](const VekQuestion &) {
        asked++;
        VekAnswer a;
        a.button = 1;
        return a;
    });
    PostCapture posts;
    object_attr_setsym(vek_getinstance(), S("translation"), S("English (en)"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s_relaunched, 1);
    EXPECT_TRUE(posts.contains("Restart Vek to change Vek Translation.", 2));
    // Quotes around the name make no difference: it matches the current value, so no question is
    // asked.
    object_attr_setsym(vek_getinstance(), S("translation"), S("\"English (en)\"")); // the current one: nothing
    EXPECT_EQ(asked, 1);
    object_attr_setsym(vek_getinstance(), S("translation"), S("Deutsch (de)")); // back; not shown: cancelled
    EXPECT_EQ(s_relaunched, 1);
    // The callback is global; left set, it could still be called by later tests.
    environment_setrelaunch(nullptr);
}

} // namespace
