// Adding files to a project: a name is listed once whatever its case, the
// first patcher is toplevel, "autolocalize" copies a file from outside
// into its category folder and leaves one inside where it is, "before"
// places the item, and the commands "addnewfile" and "addexistingfile"
// work through the answerable file dialogs.
#include "environment/filedialogs.h"
#include "environment/projects/project_internal.h"
#include "environment/projects/tests/projectfixture.h"
#include "environment/questions.h"
#include "kernel/appinterfaces.h"

#include <gtest/gtest.h>

using namespace projtest;

namespace {

// The smallest patcher text these tests need: valid JSON with no boxes or lines, and so no
// dependencies that could add further items to the lists being compared.
const char *const kPatcher = R"({"patcher": {"fileversion": 1, "boxes": [], "lines": []}})";

// Returns what project_add_file returns: 1 for a file newly listed, 0 for one that was listed
// already.
long add(object *p, const vektest::TempFolder &tmp, const char *name, const char *folder)
{
    return project_add_file((t_project *)p, name, folder_id(tmp.path(folder)), nullptr, nullptr);
}

// Gives the names in list order, so the comparisons check the placing of items as well as their
// presence.
std::vector<std::string> names(object *p, long cat)
{
    std::vector<std::string> out;
    for (const auto &e : (*((t_project *)p)->items)[cat])
        out.push_back(e.first->name);
    return out;
}

TEST(ProjectAdd, ListedOnceAndPlaced)
{
    vektest::TempFolder tmp;
    tmp.file("Add/patchers/main.vekpat", kPatcher);
    // On a file system that ignores case this writes the first file again. The expectations hold
    // either way, because the second name must be refused.
    tmp.file("Add/patchers/MAIN.vekpat", kPatcher);
    tmp.file("Add/patchers/second.vekpat", kPatcher);
    tmp.file("Add/patchers/third.vekpat", kPatcher);
    write_project(tmp, "Add", "Add", R"({"name": "Add", "autoorganize": 0})");
    object *p = project_new(gensym("Add"), folder_id(tmp.path("Add")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    EXPECT_EQ(add(p, tmp, "main.vekpat", "Add/patchers"), 1);
    EXPECT_EQ(add(p, tmp, "main.vekpat", "Add/patchers"), 0) << "listed already";
    EXPECT_EQ(add(p, tmp, "MAIN.vekpat", "Add/patchers"), 0) << "listed already, in another case";
    EXPECT_EQ(add(p, tmp, "second.vekpat", "Add/patchers"), 1);
    // The third file names the second as the one to stand before, so the order becomes main,
    // third, second, although it was added last.
    EXPECT_EQ(project_add_file((t_project *)p, "third.vekpat", folder_id(tmp.path("Add/patchers")),
                               gensym("second.vekpat"), nullptr),
              1);
    EXPECT_EQ(names(p, 0), (std::vector<std::string>{"main.vekpat", "third.vekpat", "second.vekpat"}));
    EXPECT_EQ(project_spec_find((t_project *)p, gensym("main.vekpat"), nullptr)->toplevel, 1);
    EXPECT_EQ(project_spec_find((t_project *)p, gensym("second.vekpat"), nullptr)->toplevel, 0);
    // The item is found by its name alone, as no category is passed.
    object_method(p, gensym("deleteitem"), nullptr, gensym("second.vekpat"));
    EXPECT_EQ(names(p, 0), (std::vector<std::string>{"main.vekpat", "third.vekpat"}));
    EXPECT_TRUE(tmp.exists("Add/patchers/second.vekpat")) << "removing an item deletes no file";
    // The "add" message reports a name already listed as -1, where project_add_file itself answers
    // 0.
    EXPECT_EQ(object_method(p, gensym("add"), gensym("main.vekpat"),
                            (void *)(t_ptr_int)folder_id(tmp.path("Add/patchers"))),
              (void *)(t_ptr_int)-1);
    object_free(p);
}

TEST(ProjectAdd, AutolocalizeCopiesFilesFromOutsideOnly)
{
    vektest::TempFolder tmp;
    tmp.file("Loc/stuff/inside.txt", "in");
    tmp.file("elsewhere/outside.txt", "out");
    tmp.file("elsewhere/remote.vekpat", kPatcher);
    write_project(tmp, "Loc", "Loc", R"({"name": "Loc", "autoorganize": 0})");
    object *p = project_new(gensym("Loc"), folder_id(tmp.path("Loc")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    // Switched on for the first two files and off again for the third, so one project shows both
    // behaviours.
    object_attr_setlong(p, gensym("autolocalize"), 1);
    EXPECT_EQ(add(p, tmp, "outside.txt", "elsewhere"), 1);
    EXPECT_EQ(tmp.read("Loc/data/outside.txt"), "out") << "copied into its category folder";
    // The source must still be there with its content: the file is copied, not moved.
    EXPECT_EQ(tmp.read("elsewhere/outside.txt"), "out");
    EXPECT_EQ(add(p, tmp, "inside.txt", "Loc/stuff"), 1);
    EXPECT_FALSE(tmp.exists("Loc/data/inside.txt")) << "a file inside the project is not copied";
    object_attr_setlong(p, gensym("autolocalize"), 0);
    // With copying off, the outside file is listed all the same, and the item has to keep the
    // folder it came from.
    EXPECT_EQ(add(p, tmp, "remote.vekpat", "elsewhere"), 1);
    dataspec *remote = project_spec_find((t_project *)p, gensym("remote.vekpat"), nullptr);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->local, 1);
    EXPECT_EQ(remote->path, folder_id(tmp.path("elsewhere"))) << "found nowhere else: it remembers its folder";
    EXPECT_FALSE(tmp.exists("Loc/patchers/remote.vekpat"));
    object_free(p);
}

// The application's file dialogs, which ask through the answerable questions.
class Dialogs : public interface_dialog {
public:
    short open_dialog(char *name, short *path, unsigned int *outtype, unsigned int *typelist, short n) override
    {
        return ::open_dialog(name, path, outtype, typelist, n);
    }
    void saveas_promptset(const char *prompt) override { ::saveas_promptset(prompt); }
    void saveas_autoextension(bool on) override { ::saveas_autoextension(on ? 1 : 0); }
    void saveas_setselectedtype(unsigned int type) override { ::saveas_setselectedtype(type); }
    short saveasdialog_extended(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                short n) override
    {
        return ::saveasdialog_extended(name, path, outtype, typelist, n);
    }
    short saveasdialog_extended_filetypelist(char *, short *, _filetype *, const _filetypelist *) override { return 1; }
    short getfolder(short *) override { return 1; }
    void dialog_setkey(unsigned int key) override { ::dialog_setkey(key); }
};

// Runs a command without arguments and returns its result. The atom starts at 0, so a command that
// sets no result reads as 0 and not as leftover memory.
long command(object *p, const char *name)
{
    atom rv;
    atom_setlong(&rv, 0);
    object_handlecommand(p, gensym(name), 0, nullptr, &rv);
    return atom_getlong(&rv);
}

TEST(ProjectAdd, CommandsGoThroughTheFileDialogs)
{
    vektest::TempFolder tmp;
    tmp.file("Cmd/data/taken.txt", "mine");
    tmp.file("elsewhere/chosen.txt", "chosen");
    write_project(tmp, "Cmd", "Cmd", R"({"name": "Cmd", "autoorganize": 0})");
    object *p = project_new(gensym("Cmd"), folder_id(tmp.path("Cmd")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    Dialogs dialogs;
    set_dialog_interface(&dialogs);
    std::vector<std::string> asked;
    // Queues the answer to one save dialog and records what was asked. The path is captured by
    // value because it is a temporary at the call; the list is captured by reference, so it must
    // outlive the queued answers.
    auto save_as = [&](const std::string &path) {
        vek_question_answer_in_advance([&asked, path](const VekQuestion &q) {
            asked.push_back(q.saving ? "save " + q.filename : q.message);
            VekAnswer a(1, path);
            a.paths = {path};
            return a;
        });
    };
    // into the project folder itself: the file goes to its category folder;
    // a name there already asks, and No offers the dialog again
    save_as(tmp.path("Cmd/taken.txt"));
    // Answers are used in the order they were queued: the first save dialog picks taken.txt, this
    // one replies 2 (No) to the overwrite question, and the next dialog picks fresh.txt.
    vek_question_answer_in_advance([&asked](const VekQuestion &q) {
        asked.push_back(q.message + " " + q.informative);
        return VekAnswer(2);
    });
    save_as(tmp.path("Cmd/fresh.txt"));
    EXPECT_EQ(command(p, "addnewfile"), 1);
    // No answer may be left over. Together with the three recorded questions this shows that the
    // dialog was offered exactly twice.
    EXPECT_EQ(vek_question_pending_answers(), 0);
    vek_question_clear_answers();
    ASSERT_EQ(asked.size(), 3u);
    // Only the start of the suggested name is compared, so whatever follows "New File" does not
    // matter.
    EXPECT_EQ(asked[0].rfind("save New File", 0), 0u) << asked[0];
    EXPECT_EQ(asked[1], "File exists for category 'data'. Would you like to overwrite?");
    EXPECT_EQ(tmp.read("Cmd/data/taken.txt"), "mine") << "No leaves the file there";
    EXPECT_TRUE(tmp.exists("Cmd/data/fresh.txt"));
    EXPECT_TRUE(project_spec_find((t_project *)p, gensym("fresh.txt"), nullptr));

    save_as(tmp.path("elsewhere/chosen.txt"));
    EXPECT_EQ(command(p, "addexistingfile"), 1);
    vek_question_clear_answers();
    EXPECT_TRUE(project_spec_find((t_project *)p, gensym("chosen.txt"), nullptr));
    // The dialogs object is local to this test, so the application must stop pointing to it before
    // it goes out of scope.
    set_dialog_interface(nullptr);
    object_free(p);
}

} // namespace
