// The question seam: installed operations answer; without them, answers
// given in advance are taken in order and then every question answers as
// cancelled. A restart offered by a preference relaunches only on "OK".
#include <gtest/gtest.h>
#include "app/vekobject/vekobj.h"
#include "environment/dialogs.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"

#include <cstring>

namespace {

using vektest::S;

long s_relaunched = 0;
long s_asked = 0;
long ask_ok(const char *, const char *, const char *, const char *)
{
    s_asked++;
    return 1;
}
void relaunch() { s_relaunched++; }

TEST(QuestionSeam, AnswersInAdvanceAreTakenInOrderThenQuestionsAreCancelled)
{
    dialog_answer_clear();
    t_dialog_answer first = {}, second = {};
    first.text = "one";
    second.button = 1;
    dialog_answer_push(&first);
    dialog_answer_push(&second);
    char text[8] = "";
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 0);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(envdialog_advise("t", "x", "OK", "Cancel"), 1);
    EXPECT_EQ(envdialog_advise("t", "x", "OK", "Cancel"), 2); // none left
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 1);
    short path = 0;
    EXPECT_EQ(envdialog_choosefolder(&path, 0), 1);

    t_dialog_answer longer = {};
    longer.text = "much longer than the buffer";
    dialog_answer_push(&longer);
    EXPECT_EQ(envdialog_showtext("t", "d", text, sizeof text), 0);
    EXPECT_EQ(std::strlen(text), sizeof text - 1);
}

TEST(QuestionSeam, InstalledOperationsAnswerAndARestartRelaunchesOnOK)
{
    environment_dialog_ops ops = {};
    ops.advise = ask_ok;
    ops.relaunch = relaunch;
    environment_setdialogops(&ops);
    PostCapture posts;
    object_attr_setsym(vek_getinstance(), S("translation"), S("English (en)"));
    EXPECT_EQ(s_asked, 1);
    EXPECT_EQ(s_relaunched, 1);
    EXPECT_TRUE(posts.contains("Restart Vek to change Vek Translation.", 2));
    object_attr_setsym(vek_getinstance(), S("translation"), S("\"English (en)\"")); // the current one: nothing
    EXPECT_EQ(s_asked, 1);
    environment_setdialogops(nullptr);
    EXPECT_EQ(envdialog_advise("t", "x", "OK", "Cancel"), 2);
    object_attr_setsym(vek_getinstance(), S("translation"), S("Deutsch (de)")); // back; cancelled
    EXPECT_EQ(s_relaunched, 1);
}

} // namespace
