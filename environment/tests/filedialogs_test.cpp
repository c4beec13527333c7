// File dialogs: the folders remembered per key (read at start-up, written
// at shutdown), where each kind of dialog starts, the one-shot settings and
// the test switch that suppresses every dialog.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/filedialogs.h"
#include "environment/questions.h"
#include "environment/tests/fixture.h"
#include "tests/support/tempfolder.h"

#include <cstring>
#include <string>

namespace {

// The remembered folders outlive a single test, so the tests take neighbouring keys (kKey, kKey +
// 1 and so on) to keep a folder chosen in one from being the starting folder in another.
constexpr t_fourcc kKey = VEK_FOURCC('T', 'E', 'S', 'T');
constexpr t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kBinary = VEK_FOURCC('v', 'e', 'k', 'b');

short folder_id(const std::string &native) { return path_new_from_folder(native.c_str()); }

/* The next file question chooses NAME in FOLDER (result 0) or is cancelled. */
void answer(short result, const std::string &folder = "", const std::string &name = "a.txt")
{
    // The values are captured by copy because the answer is given later, when answer() has
    // returned and its arguments are gone. Button 1 accepts and 2 cancels. A question for folders
    // gets the folder itself, other questions get a file in it.
    vek_question_answer_in_advance([=](const VekQuestion &q) {
        VekAnswer a;
        a.button = result ? 2 : 1;
        a.text = q.folders ? folder : folder + "/" + name;
        return a;
    });
}

class FileDialogs : public ::testing::Test {
protected:
    // Answers wait in a queue shared by all tests. Clearing it on both sides keeps an answer that
    // was never taken from reaching the next test's dialog.
    void SetUp() override { vek_question_clear_answers(); }
    void TearDown() override { vek_question_clear_answers(); }
    // Must stay declared before one and two, whose initialisers create their folders in it;
    // members are initialised in the order of declaration.
    vektest::TempFolder tmp;
    std::string one = tmp.folder("one"), two = tmp.folder("two");
    char name[VEK_FILENAME_MAX] = "untitled";
    short path = 0;
    t_fourcc type = 0;
};

TEST_F(FileDialogs, TheEarlierRunsFoldersAreRemembered)
{
    // Both keys come from the dialog paths file that the fixture writes before the kernel starts.
    // The folder for "gone" is never created, so that entry gives 0.
    EXPECT_EQ(fileutils_getdialogpath(fileutils_keyfromtext("TXT")), folder_id(envtest::remembered_folder()));
    EXPECT_EQ(fileutils_getdialogpath(fileutils_keyfromtext("gone")), 0); // its folder no longer exists
    // Shorter texts are padded with spaces to four characters.
    EXPECT_EQ(fileutils_keyfromtext("TXT"), VEK_FOURCC('T', 'X', 'T', ' '));
}

TEST_F(FileDialogs, AnOpenDialogStartsWhereTheLastOfItsKeyEnded)
{
    answer(0, one);
    dialog_setkey(kKey);
    ASSERT_EQ(open_dialog(name, &path, &type, &kText, 1), 0);
    EXPECT_EQ(path, folder_id(one));
    EXPECT_EQ(type, kText);
    answer(0, two);
    dialog_setkey(kKey);
    ASSERT_EQ(open_dialog(name, &path, &type, &kText, 1), 0);
    // dialog_lastfolder() is where the last dialog started, not where it ended: the second one
    // started in "one", left by the first, and then chose "two".
    EXPECT_EQ(dialog_lastfolder(), folder_id(one));
    // a one-shot folder wins over the remembered one, once
    opendialog_pathset(folder_id(one));
    // The key remembers "two" by now, so a start in "one" can only come from the one-shot folder.
    answer(1);
    dialog_setkey(kKey);
    EXPECT_EQ(open_dialog(name, &path, &type, &kText, 1), 1);
    EXPECT_EQ(dialog_lastfolder(), folder_id(one));
}

TEST_F(FileDialogs, SaveDialogsRememberButStartOnlyInAOneShotFolder)
{
    answer(0, one);
    dialog_setkey(kKey + 1);
    ASSERT_EQ(saveasdialog_extended(name, &path, &type, &kText, 1), 0);
    EXPECT_EQ(fileutils_getdialogpath(kKey + 1), folder_id(one));
    answer(0, two);
    dialog_setkey(kKey + 1);
    saveasdialog_extended(name, &path, &type, &kText, 1);
    // The key does remember a folder, as checked above, but a save dialog does not start there, so
    // the starting folder is 0.
    EXPECT_EQ(dialog_lastfolder(), 0);
    // a cancelled save forgets the folder
    answer(1);
    dialog_setkey(kKey + 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, &kText, 1), 1);
    EXPECT_EQ(fileutils_getdialogpath(kKey + 1), 0);

    g_vek_setdlgtofilepath = 0;
    saveasdialog_pathset(folder_id(two), 0); // changes nothing while the switch is off
    answer(1);
    saveasdialog_extended(name, &path, &type, &kText, 1);
    EXPECT_EQ(dialog_lastfolder(), 0);
    // With 1 as the second argument the folder is taken even while the switch is off.
    saveasdialog_pathset(folder_id(two), 1);
    answer(1);
    saveasdialog_extended(name, &path, &type, &kText, 1);
    EXPECT_EQ(dialog_lastfolder(), folder_id(two));
    // The switch is global, so it is put back for the tests that follow.
    g_vek_setdlgtofilepath = 1;
}

TEST_F(FileDialogs, SaveAsReportsTheChosenFormat)
{
    short format = 0;
    answer(0, one, "p.vkb");
    ASSERT_EQ(saveas_dialog(name, &path, &format), 0);
    EXPECT_EQ(format, 2);
    EXPECT_STREQ(name, "p.vkb");
    answer(0, one, "p.txt");
    ASSERT_EQ(saveas_dialog(name, &path, &format), 0);
    EXPECT_EQ(format, 0);
    // A value that no format here gives, so that finding it again after the cancelled dialog
    // proves the output was not touched.
    format = 5;
    answer(1);
    EXPECT_EQ(saveas_dialog(name, &path, &format), 1);
    EXPECT_EQ(format, 5);
}

TEST_F(FileDialogs, ChoosingAFolderRemembersItUnderFold)
{
    constexpr t_fourcc kFold = VEK_FOURCC('f', 'o', 'l', 'd');
    answer(0, two);
    dialog_setkey(kKey + 2);
    ASSERT_EQ(getfolder(&path), 0);
    EXPECT_EQ(path, folder_id(two));
    EXPECT_EQ(fileutils_getdialogpath(kFold), folder_id(two));
    // The folder is filed under 'fold' whatever key was set, so the key set above stays without
    // one. The next folder dialog starts from 'fold' as well.
    EXPECT_EQ(fileutils_getdialogpath(kKey + 2), 0);
    dialog_setkey(0);
    answer(1);
    getfolder(&path);
    EXPECT_EQ(dialog_lastfolder(), folder_id(two));
}

TEST_F(FileDialogs, SuppressedDialogsAnswerCancelledAndChangeNothing)
{
    // While this is set the four dialogs return 1 without asking, so the queued answer stays in
    // place. It must be cleared again before the last open_dialog(), which takes that answer.
    g_vek_testing_dialogsuppress = 1;
    answer(0, one);
    dialog_setkey(kKey + 3);
    short format = 1;
    EXPECT_EQ(open_dialog(name, &path, &type, &kText, 1), 1);
    EXPECT_EQ(saveas_dialog(name, &path, &format), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, &kText, 1), 1);
    EXPECT_EQ(getfolder(&path), 1);
    g_vek_testing_dialogsuppress = 0;
    EXPECT_EQ(fileutils_getdialogpath(kKey + 3), 0);
    ASSERT_EQ(open_dialog(name, &path, &type, &kText, 1), 0); // the answer was never taken
    EXPECT_EQ(path, folder_id(one));
}

TEST_F(FileDialogs, SavedFoldersLeaveOutCancelledKeys)
{
    answer(0, one);
    dialog_setkey(VEK_FOURCC('k', 'e', 'p', 't'));
    open_dialog(name, &path, &type, &kText, 1);
    answer(1);
    dialog_setkey(VEK_FOURCC('c', 'n', 'c', 'l'));
    open_dialog(name, &path, &type, &kText, 1);
    // Called directly so the file can be read while the tests still run. It should hold "kept"
    // from this test and TXT from the earlier run, while the cancelled key has no folder to save.
    fileutils_saveprefs();
    std::string text = vektest::read_file(envtest::settings_folder() + "/" FILEDIALOGS_FILENAME);
    EXPECT_NE(text.find("setdialogpath kept"), std::string::npos) << text;
    EXPECT_NE(text.find("setdialogpath TXT"), std::string::npos) << text;
    EXPECT_EQ(text.find("cncl"), std::string::npos) << text;
}

} // namespace
