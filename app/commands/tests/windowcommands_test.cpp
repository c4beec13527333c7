// The file and window commands on real patcher windows, every dialog
// answered in advance: New, Open, Save and Save As, a save that fails,
// Close of a dirty window, Quit asking each dirty window, and the template
// and example lists with the opening of their items. Needs a display.
#include "app/commands/commands_private.h"
#include "app/commands/tests/commandstest.h"
#include "environment/shell/alerts.h"
#include "environment/vekobject/vekobj.h"
#include "environment/questions.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "patcher/jpatcher_files.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "ui/windows/jwind.h"
#include "tests/support/patcherinterface.h"

#include "environment/packages/packages.h"
#include "kernel/files/searchpath.h"
#include "tests/support/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace commandstest;

// Looks up the global object bound to the symbol "vek", which receives the application-wide
// commands.
void *vek() { return gensym("vek")->thing; }

short folder_of(const std::string &native)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    path_frompathname(native.c_str(), &path, name);
    return path;
}

// Window counts are compared with before, the number of windows open when the test began. Dialogs
// are answered from a queue filled by answer(), and each question is kept in asked. Commands may
// finish later, so tests wait for a count to change and then assert it, because waiting alone
// reports no failure.
class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no display: the window tests run under Xvfb";
        before = jwind_getcount();
    }
    void TearDown() override
    {
        vek_question_clear_answers();
        // the patchers of the windows the test left open (closed ones are gone)
        for (long i = jwind_getcount(); --i >= 0;) {
            // The loop runs from the end because freeing a patcher takes its window out of the
            // list; the lower indexes stay valid.
            object *view = (object *)object_method(jwind_getat(i), gensym("getowner"));
            object *patcher = view ? (object *)object_attr_getobj(view, gensym("patcher")) : nullptr;
            // Only top-level patchers are freed here, since a subpatcher goes with its parent and
            // would otherwise be freed twice.
            if (patcher && !jpatcher_get_parentpatcher((_jpatcher *)patcher))
                object_free(patcher);
        }
        pump_for(50);
    }
    // Answers the next question with the button of a slot (1-3; 0 closes
    // it) and a file's path, keeping the question. The save-changes
    // question's slots are Save, Cancel, Don't Save.
    void answer(int button, const std::string &text = "")
    {
        // The button and text are captured by value, as the handler runs after this function has
        // returned. Several calls queue up and are used in order, one per question.
        vek_question_answer_in_advance([this, button, text](const VekQuestion &q) {
            asked.push_back(q);
            VekAnswer a;
            a.button = button;
            a.text = text;
            return a;
        });
    }
    // A patcher file in the folder, opened in a window.
    object *open_file(const std::string &name)
    {
        dir.file(name, kPatcherText);
        object *p = (object *)fileload(name.c_str(), folder_of(dir.root()));
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(p, nullptr);
        object_method(p, gensym("vis"));
        pump_for(50);
        return p;
    }
    // Finds the window whose owner is the patcher's first view. Returns null when the patcher has
    // no view or no window shows it, so tests assert the result before sending to it.
    static object *window_of(object *patcher)
    {
        object *view = (object *)jpatcher_get_firstview((_jpatcher *)patcher);
        for (long i = 0; view && i < jwind_getcount(); ++i)
            if (object_method(jwind_getat(i), gensym("getowner")) == view)
                return (object *)jwind_getat(i);
        return nullptr;
    }
    // Sets the flag without an edit, so the document's content stays what was loaded.
    static void make_dirty(object *patcher) { jpatcher_set_dirty((_jpatcher *)patcher, 1); }
    static char dirty(object *patcher) { return jpatcher_get_dirty((_jpatcher *)patcher); }

    vektest::TempFolder dir{"vek-windows"};
    std::vector<VekQuestion> asked;
    long before = 0;
};

TEST_F(WindowCommands, NewOpensAnUntitledUnlockedPatcherWindow)
{
    // Read before the command, because making the window takes this number and moves the counter
    // on by one.
    const long n = jwind_getuntitlednum();
    typedmess((object *)vek(), gensym("newjpatcher"), 0, nullptr); // as "; vek newjpatcher" sends it
    wait_for([&] { return jwind_getcount() == before + 1; });
    ASSERT_EQ(jwind_getcount(), before + 1);
    // Relies on the newest window being at index 0 of the list.
    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    ASSERT_NE(view, nullptr);
    object *patcher = (object *)object_attr_getobj(view, gensym("patcher"));
    EXPECT_EQ(std::string(object_attr_getsym(view, gensym("title"))->name), "Untitled" + std::to_string(n));
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 0);
    EXPECT_EQ(jwind_getuntitlednum(), n + 1);
    EXPECT_EQ(dirty(patcher), 0);
}

TEST_F(WindowCommands, OpenShowsTheChosenFileAndACancelledChooserOpensNothing)
{
    answer(0);
    object_method(vek(), gensym("open"));
    wait_for([&] { return asked.size() >= 1; });
    // Button 0 closes the chooser, so the window count must not have moved although the question
    // was asked.
    EXPECT_EQ(jwind_getcount(), before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, VekQuestionKind::file);
    EXPECT_FALSE(asked[0].saving);

    dir.file("chosen.vekpat", kPatcherText);
    answer(1, dir.path("chosen.vekpat"));
    typedmess((object *)vek(), gensym("open"), 0, nullptr);
    wait_for([&] { return jwind_getcount() == before + 1; });
    ASSERT_EQ(jwind_getcount(), before + 1);
    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(object_attr_getsym(view, gensym("filename"))->name, "chosen.vekpat");
}

TEST_F(WindowCommands, SaveWritesTheDocumentAndSaveAsMovesItToTheChosenFile)
{
    object *p = open_file("doc.vekpat");
    object *w = window_of(p);
    ASSERT_NE(w, nullptr);
    // Replaces the file on disk after it was loaded. Without this, the text left by open_file()
    // could pass for a successful save.
    dir.file("doc.vekpat", "stale");
    make_dirty(p);
    EXPECT_EQ((long)(t_ptr_int)object_method(w, gensym("save")), 0);
    EXPECT_NE(dir.read("doc.vekpat").find("\"patcher\""), std::string::npos) << "written, not just reported";
    EXPECT_EQ(dirty(p), 0);
    EXPECT_TRUE(asked.empty()) << "a document with a file is saved without asking";

    // Made dirty again, so that the clean state checked below must come from Save As and not from
    // the save before it.
    make_dirty(p);
    answer(1, dir.path("copy.vekpat"));
    EXPECT_EQ((long)(t_ptr_int)object_method(w, gensym("saveas")), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].saving);
    EXPECT_TRUE(dir.exists("copy.vekpat"));
    EXPECT_EQ(dirty(p), 0);
    EXPECT_STREQ(object_attr_getsym(p, gensym("filename"))->name, "copy.vekpat");
}

// The patcher-layer interface of the recent files, recording each document
// handed to it (the list itself keeps nothing yet).
class RecentFiles : public PatcherInterfaceStandIn {
public:
    struct Entry {
        std::string name;
        short path;
        unsigned int type;
    };
    std::vector<Entry> added;

    // Copies the name into a std::string, so an entry stays valid whatever the caller does with
    // its buffer afterwards.
    long recent_add(char *name, short path, unsigned int type, short) override
    {
        added.push_back({name, path, type});
        return 0;
    }
};

// Opening a file, reopening a patcher's own file and saving under a new
// name each hand the document to the recent files.
TEST_F(WindowCommands, OpenReopenAndSaveAsTellTheRecentFiles)
{
    RecentFiles recent;
    // The interface is set by address, so it has to be taken back before the local object goes out
    // of scope.
    vekpatcher_set_interface(&recent);
    const short folder = folder_of(dir.root());
    dir.file("chosen.vekpat", kPatcherText);
    answer(1, dir.path("chosen.vekpat"));
    typedmess((object *)vek(), gensym("open"), 0, nullptr);
    pump_for(50);
    ASSERT_EQ(recent.added.size(), 1u);
    EXPECT_EQ(recent.added[0].name, "chosen.vekpat");
    EXPECT_EQ(recent.added[0].path, folder);
    // The first type only has to be nonzero; it is kept to check that reopening reports the same
    // type for the same file.
    const unsigned int type = recent.added[0].type;
    EXPECT_NE(type, 0u);

    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    ASSERT_NE(view, nullptr);
    object *p = (object *)object_attr_getobj(view, gensym("patcher"));
    jpatcher_openoriginal((_jpatcher *)p);
    pump_for(50);
    ASSERT_EQ(recent.added.size(), 2u);
    EXPECT_EQ(recent.added[1].name, "chosen.vekpat");
    EXPECT_EQ(recent.added[1].type, type);

    answer(1, dir.path("copy.vekpat"));
    EXPECT_EQ((long)(t_ptr_int)object_method(window_of(p), gensym("saveas")), 0);
    // Detached before the assertions that follow, since a failing ASSERT returns at once and would
    // leave a pointer to a dead local.
    vekpatcher_set_interface(nullptr);
    ASSERT_EQ(recent.added.size(), 3u);
    EXPECT_EQ(recent.added[2].name, "copy.vekpat");
    EXPECT_EQ(recent.added[2].path, folder);
    EXPECT_TRUE(dir.exists("copy.vekpat"));
}

TEST_F(WindowCommands, AFailedSaveAlertsThenOffersSaveAsAndTheWindowStaysDirty)
{
    object *p = open_file("doc.vekpat");
    object *w = window_of(p);
    ASSERT_NE(w, nullptr);
    // an existing file in a folder that takes no new files: the atomic
    // write's temporary file cannot be made, and the file stays as it was
    jpatcher_filename((_jpatcher *)p, "version", folder_of("/proc"));
    make_dirty(p);
    // The answers must be queued in the order of the questions: first the alert about the failed
    // write, then the chooser that offers another file.
    answer(1); // the alert
    answer(0); // cancels the save-as chooser
    EXPECT_NE((long)(t_ptr_int)object_method(w, gensym("save")), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, VekQuestionKind::alert);
    EXPECT_NE(asked[0].message.find("version"), std::string::npos) << asked[0].message;
    EXPECT_EQ(asked[1].kind, VekQuestionKind::file);
    // Neither the failed write nor the cancelled chooser may clear the flag, or the changes could
    // later be lost without a question.
    EXPECT_EQ(dirty(p), 1);
}

TEST_F(WindowCommands, ClosingADirtyWindowAsksAndCancelKeepsIt)
{
    object *p = open_file("doc.vekpat");
    object *w = window_of(p);
    ASSERT_NE(w, nullptr);
    make_dirty(p);
    answer(2); // Cancel
    object_method(w, gensym("close"));
    wait_for([&] { return asked.size() >= 1; });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].message.find("doc.vekpat"), std::string::npos) << asked[0].message;
    EXPECT_EQ(jwind_getcount(), before + 1);
    EXPECT_EQ(dirty(p), 1);

    // Closing again asks again: the earlier Cancel ended only that attempt. The file is then
    // compared byte for byte with what open_file() wrote.
    answer(3); // Don't Save
    object_method(w, gensym("close"));
    wait_for([&] { return jwind_getcount() == before; });
    EXPECT_EQ(jwind_getcount(), before);
    EXPECT_EQ(dir.read("doc.vekpat"), kPatcherText) << "nothing was written";
}

TEST_F(WindowCommands, QuitAsksEachDirtyWindowAndStopsAtTheFirstCancel)
{
    object *a = open_file("a.vekpat");
    object *b = open_file("b.vekpat");
    make_dirty(a);
    make_dirty(b);
    // Which window is asked first is left open, so the test checks only counts: two windows were
    // opened, one closes, and before + 1 remain.
    answer(3); // Don't Save the first asked
    answer(2); // Cancel the second
    vek_setquitprocedure(wind_quit); // as the application does
    object_method(vek(), gensym("quitnow"));
    // Reset right after the message, so that the quit procedure doesn't stay installed for the
    // tests that follow.
    vek_setquitprocedure(nullptr);
    wait_for([&] { return asked.size() >= 2; });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(jwind_getcount(), before + 1) << "one window closed, the other stays";
    // A cancelled quit must also clear this state, or the application would go on as if it were
    // shutting down.
    EXPECT_EQ(object_attr_getchar(vek(), gensym("quitting")), 0);
}

TEST_F(WindowCommands, ExamplesAreListedFromTheirFolderAndAChosenOneOpens)
{
    char support[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(path_appsupport_vekfolder(), "", support), 0);
    const std::string examples = std::string(support) + "/Examples";
    vektest::remove_tree(examples);
    write_file(examples + "/Intro.vekpat", kPatcherText);
    write_file(examples + "/readme.txt", "x");
    write_file(examples + "/lib/helper.vekpat", kPatcherText);
    write_file(examples + "/MIDI/Notes.vekhelp", kPatcherText);
    // The lists are kept between calls, so they are dropped once the files are in place; otherwise
    // an earlier listing could be returned.
    commands_forgetlists();

    RecordingSink sink;
    sink.install();
    Menu menu("examples");
    // Only the address matters: it identifies the command to the folder watches, and the same
    // address removes them at the end.
    int command = 0;
    object_method(vek(), gensym("listexamples"), &menu, &command);
    // Shows the listing rules at once: "Intro" loses its .vekpat suffix while "Notes.vekhelp"
    // keeps its own, the text file is left out, and so is the "lib" folder with its patcher.
    EXPECT_EQ(menu.describe(), "examples[Intro MIDI[Notes.vekhelp]]");

    atom chosen[3];
    atom_setsym(chosen, gensym("Intro"));
    atom_setlong(chosen + 1, (long)menu.items[0].id);
    atom_setlong(chosen + 2, 0);
    object_method_typed(vek(), gensym("example"), 3, chosen, nullptr);
    wait_for([&] { return jwind_getcount() == before + 1; });
    ASSERT_EQ(jwind_getcount(), before + 1);
    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    EXPECT_STREQ(object_attr_getsym(view, gensym("filename"))->name, "Intro.vekpat");

    write_file(examples + "/Second.vekpat", kPatcherText);
    // Listing the folder also began watching it, so the new file should invalidate the list with
    // no further call.
    wait_for([&] { return !sink.invalidated.empty(); });
    EXPECT_FALSE(sink.invalidated.empty()) << "a change in the folder refreshes the list";
    // The watches are keyed by the address of a local variable, so they have to go before it does,
    // and before the folder is deleted.
    jcommand_unwatchall(&command);
    vektest::remove_tree(examples);
    commands_forgetlists();
}

TEST_F(WindowCommands, TemplatesAreListedFromPackagesAndOpenAsUntitledDocuments)
{
    RecordingSink sink;
    int command = 0;
    // Ties the "template" symbol to the same address that is passed to the listing, and is done
    // before the sink is installed.
    sink.commands.push_back({gensym("template"), &command});
    sink.install();
    Menu menu("templates");
    object_method(vek(), gensym("listtemplates"), &menu, &command);
    ASSERT_EQ(menu.describe(), "templates[Basic notes Synths[Pad]]");
    EXPECT_EQ(jcommand_iswatchingpath(&command, folder_of(templates_package() + "/templates")), 1);

    atom byname;
    // Here the name carries its suffix, although the menu shows the same template as "Basic".
    atom_setsym(&byname, gensym("Basic.vekpat"));
    object_method_typed(vek(), gensym("templatebyname"), 1, &byname, nullptr);
    wait_for([&] { return jwind_getcount() == before + 1; });
    ASSERT_EQ(jwind_getcount(), before + 1);
    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    object *p = (object *)object_attr_getobj(view, gensym("patcher"));
    EXPECT_EQ(std::string(object_attr_getsym(p, gensym("filepath"))->name), "") << "saving asks for a name";
    // rfind with start 0 can match only at the beginning, so this is a prefix test; the number
    // after "Untitled" is left unchecked.
    EXPECT_EQ(std::string(object_attr_getsym(view, gensym("title"))->name).rfind("Untitled", 0), 0u);
    jcommand_unwatchall(&command);
}

TEST_F(WindowCommands, NewOpensTheDefaultTemplateWhenThereIsOne)
{
    RecordingSink sink;
    int command = 0;
    sink.commands.push_back({gensym("template"), &command});
    sink.install();
    Menu menu("templates");
    object_method(vek(), gensym("listtemplates"), &menu, &command); // the menu hands over its folders
    object_attr_setsym(vek(), gensym("default_template"), gensym("Basic"));
    const long n = jwind_getuntitlednum();
    typedmess((object *)vek(), gensym("newjpatcher"), 0, nullptr);
    // Pumps for a fixed time and does not wait for the first window, because a wait would stop
    // there and miss an unwanted second one.
    pump_for(50);
    // Cleared before the first assertion, so that a failure can't leave the default template set
    // for other tests.
    object_attr_setsym(vek(), gensym("default_template"), gensym(""));
    ASSERT_EQ(jwind_getcount(), before + 1) << "the template's patcher and no other";
    object *view = (object *)object_method(jwind_getat(0), gensym("getowner"));
    object *p = (object *)object_attr_getobj(view, gensym("patcher"));
    EXPECT_EQ(jpatcher_get_count((_jpatcher *)p), 2) << "the template's boxes";
    EXPECT_EQ(std::string(object_attr_getsym(p, gensym("filepath"))->name), "") << "saving asks for a name";
    EXPECT_EQ(std::string(object_attr_getsym(view, gensym("title"))->name), "Untitled" + std::to_string(n));
    EXPECT_EQ(dirty(p), 0);
    jcommand_unwatchall(&command);
}

} // namespace

// The Extras menu lists the patchers of the search path's "extras" folder
// and nothing else.
TEST_F(WindowCommands, ExtrasListThePatchersOfTheExtrasFolder)
{
    char support[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(path_appsupport_vekfolder(), "", support), 0);
    const std::string extras = std::string(support) + "/extras";
    vektest::remove_tree(extras);
    write_file(extras + "/Mixer.vekpat", kPatcherText);
    write_file(extras + "/notes.txt", "x");
    write_file(extras + "/Sub/Deep.vekpat", kPatcherText);
    commands_forgetlists();
    short folder = path_new_from_folder(extras.c_str());
    ASSERT_NE(folder, 0);
    // The folder joins the search path only after its files are written, because this menu is
    // built from the search path and not from a fixed location.
    path_addpath(folder, 1, -1);
    RecordingSink sink;
    sink.install();
    Menu menu("extras");
    int command = 0;
    object_method(vek(), gensym("listextras"), &menu, &command);
    // Unlike the examples list, this one does not descend: "Sub/Deep.vekpat" is missing, and so is
    // the text file.
    EXPECT_EQ(menu.describe(), "extras[Mixer]");
    // Taken off the search path before the folder is deleted, so that no entry is left pointing at
    // a missing folder.
    path_removepath(folder);
    vektest::remove_tree(extras);
    commands_forgetlists();
}

// The packages' Extras menu lists each enabled package's "extras" folder.
TEST_F(WindowCommands, PackageExtrasListEachPackagesExtrasFolder)
{
    const std::string pkg = vektest::test_home().documents + "/Vek 8/Packages/ExtraPkg";
    vektest::remove_tree(pkg);
    write_file(pkg + "/package-info.json", "{\"name\": \"ExtraPkg\", \"version\": \"1.0.0\"}");
    write_file(pkg + "/extras/Tool.vekpat", kPatcherText);
    write_file(pkg + "/extras/readme.txt", "x");
    // The package is found only by a rebuild, which therefore has to come after its files exist;
    // the kept lists are dropped after that.
    packages_rebuild(0);
    commands_forgetlists();
    RecordingSink sink;
    sink.install();
    Menu menu("extras");
    int command = 0;
    object_method(vek(), gensym("listextras_packages"), &menu, &command);
    EXPECT_EQ(menu.describe(), "extras[Tool]");
    vektest::remove_tree(pkg);
    // A second rebuild, once the folder is gone, makes the package unknown again, so later tests
    // list only their own packages.
    packages_rebuild(0);
    commands_forgetlists();
}
