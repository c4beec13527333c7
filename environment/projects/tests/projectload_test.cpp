// Making and loading projects: the folder-name check, the next free name
// for a new project (an existing folder is never deleted), the open
// actions that may reach only the project and its patchers, and queries
// and document paths that write nothing outside the allowed folders.
#include "environment/projects/tests/projectfixture.h"
#include "kernel/appinterfaces.h"
#include "environment/projects/project_internal.h"
#include "kernel/data/dicttext.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace projtest;

namespace {

// Builds small project folders on disk, turns them into project objects by loading, by name, from
// the menu, from a device document or by cloning, and compares attributes, posted text and files
// with what the rules allow. Each test owns a TempFolder and frees its projects before that folder
// goes. The dialog interface, symbol bindings and the user's documents folder are shared by the
// whole process, so the tests that touch them clean up after themselves. Documents open and close
// through queues, which have to run before a result can be checked.
TEST(ProjectLoad, ProjectFileMustSitInItsFolder)
{
    vektest::TempFolder tmp;
    // Both folders hold the same Song.vekproj, so only the folder's name can decide. "song
    // project" passes although it differs in case and carries an extra word; "Other" is refused.
    write_project(tmp, "song project", "Song", "{\"name\": \"Song\"}");
    write_project(tmp, "Other", "Song", "{\"name\": \"Song\"}");
    object *p = project_load("Song.vekproj", folder_id(tmp.path("song project")));
    ASSERT_TRUE(p);
    // Loading a project that is already loaded answers the same object, not a second one, which is
    // why one object_free at the end is enough.
    EXPECT_EQ(project_load("Song.vekproj", folder_id(tmp.path("song project"))), p);
    // Capture starts after the good loads, because texts() is compared as a whole and must hold
    // just the two lines of the refusal.
    PostCapture posts;
    EXPECT_FALSE(project_load("Song.vekproj", folder_id(tmp.path("Other"))));
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{
                  "project 'Song.vekproj' is probably not in its project folder (which should have the same name)",
                  "to avoid unwanted side effects, project 'Song.vekproj' will not be loaded."}));
    object_free(p);
}

TEST(ProjectLoad, NewProjectTakesTheNextFreeName)
{
    vektest::TempFolder tmp;
    tmp.file("Song/keep.txt", "mine");
    short place = folder_id(tmp.root());
    PostCapture posts;
    // The buffer goes in with the wanted name and comes back with the one used, so it has the full
    // VEK_PATH_MAX size and not that of the literal.
    char name[VEK_PATH_MAX] = "Song";
    object *first = project_newatpath(name, place, PROJECT_QUIETLOAD, 0);
    ASSERT_TRUE(first);
    EXPECT_STREQ(name, "Song-1");
    EXPECT_TRUE(posts.contains("The project Song already exists. Using the name Song-1 instead"));
    // A fresh buffer is needed, since name now reads Song-1. Song is still taken by the kept
    // folder and Song-1 by the first project, so the search ends at Song-2.
    char again[VEK_PATH_MAX] = "Song";
    object *second = project_newatpath(again, place, PROJECT_QUIETLOAD, 0);
    EXPECT_STREQ(again, "Song-2");
    EXPECT_EQ(tmp.read("Song/keep.txt"), "mine");
    char bad[VEK_PATH_MAX] = "../escape";
    EXPECT_FALSE(project_newatpath(bad, place, 0, 0));
    object_free(first);
    object_free(second);
}

// The File menu's dialog answered in advance with an existing folder's name.
class AnsweringDialog : public interface_dialog {
public:
    short place = 0;
    short open_dialog(char *, short *, unsigned int *, unsigned int *, short) override { return 1; }
    void saveas_promptset(const char *) override {}
    void saveas_autoextension(bool) override {}
    void saveas_setselectedtype(unsigned int) override {}
    // Answers as if the user had typed Song and accepted: name and folder are filled in and 0 is
    // returned. The dialogs that return 1 fill in nothing, so the new project can only come from
    // this answer.
    short saveasdialog_extended(char *name, short *path, unsigned int *, unsigned int *, short) override
    {
        std::snprintf(name, VEK_PATH_MAX, "Song");
        *path = place;
        return 0;
    }
    short saveasdialog_extended_filetypelist(char *, short *, _filetype *, const _filetypelist *) override
    {
        return 1;
    }
    short getfolder(short *) override { return 1; }
    void dialog_setkey(unsigned int) override {}
};

TEST(ProjectLoad, NewProjectFromTheMenuKeepsAnExistingFolder)
{
    vektest::TempFolder tmp;
    tmp.file("Song/keep.txt", "mine");
    AnsweringDialog dialog;
    dialog.place = folder_id(tmp.root());
    set_dialog_interface(&dialog);
    object *p = project_newfrommenu();
    // The interface is a global pointer to an object on this stack, so it is cleared before the
    // assertion, which may leave the test early.
    set_dialog_interface(nullptr);
    ASSERT_TRUE(p);
    EXPECT_STREQ(object_attr_getsym(p, gensym("name"))->name, "Song-1");
    EXPECT_EQ(tmp.read("Song/keep.txt"), "mine");
    object_free(p);
}

// A box-less object standing for something outside the project.
struct outsider {
    object ob;
    long heard;
};
// The static initializer runs once, so the class is registered a single time however often a test
// asks for it. The unary plus turns the lambda, which captures nothing, into a plain function
// pointer that can be cast to method.
vekclass *outsider_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("projtest_outsider", nullptr, nullptr, sizeof(outsider), nullptr, ATOM_CANT, 0);
        class_addmethod(k, (method)+[](outsider *x) { x->heard++; }, "poke", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ProjectOpenActions, ReachOnlyTheProjectAndItsPatchers)
{
    vektest::TempFolder tmp;
    auto *o = (outsider *)object_alloc(outsider_class());
    // Binding the object to the symbol gives the text "projtest_target poke;" a real receiver.
    // Without it heard would stay 0 even if open actions could reach anything.
    gensym("projtest_target")->thing = (object *)o;
    write_project(tmp, "Acts", "Acts",
                  R"({"name": "Acts", "sortmode": 0,
                      "openactions_internal": "project sortmode 2; projtest_target poke;"})");
    // Here the refused message comes first, while in the internal actions it comes last. viewmode
    // turning 1 shows that a refusal skips one message and the rest still runs.
    tmp.file("Acts/openactions.txt", "projtest_target poke;\nproject viewmode 1;\n");
    PostCapture posts;
    object *p = project_new(gensym("Acts"), folder_id(tmp.path("Acts")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    EXPECT_EQ(o->heard, 0);
    EXPECT_EQ(object_attr_getlong(p, gensym("sortmode")), 2);
    EXPECT_EQ(object_attr_getlong(p, gensym("viewmode")), 1);
    EXPECT_EQ(posts.count("openactions_internal: message to projtest_target refused: open actions reach only the "
                          "project and its patchers"),
              1u);
    EXPECT_EQ(posts.count("openactions.txt: message to projtest_target refused: open actions reach only the "
                          "project and its patchers"),
              1u);
    object_free(p);
    // The symbol outlives the test, so its binding is removed before the object it points to is
    // freed.
    gensym("projtest_target")->thing = nullptr;
    object_free(o);
}

TEST(ProjectFolders, QueriesChangeNothing)
{
    vektest::TempFolder tmp;
    char name[VEK_PATH_MAX] = "Quiet";
    object *p = project_newatpath(name, folder_id(tmp.root()), PROJECT_QUIETLOAD, 0);
    ASSERT_TRUE(p);
    std::string before = tmp.path("Quiet");
    long own = (long)object_method(p, gensym("getprojectpath"));
    EXPECT_EQ((long)object_method(p, gensym("getprojectpath_default")), own);
    EXPECT_EQ(object_attr_getlong(p, gensym("devpathtype")), 0);
    EXPECT_FALSE(tmp.exists("Quiet/.tvkd_devpath"));
    // a document's devpath does nothing for a project that is no device
    object_attr_setsym(p, gensym("devpath"), gensym("../../../../outside"));
    // The attribute still reads "." and not the text just set, so the value is dropped rather than
    // kept for later.
    EXPECT_STREQ(object_attr_getsym(p, gensym("devpath"))->name, ".");
    EXPECT_FALSE(tmp.exists("outside"));
    object_free(p);
}

} // namespace

namespace {

// A device document's patcher, as far as a device project reads it.
struct devicepatcher {
    object ob;
    object *project;
};
vekclass *device_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("projtest_device", nullptr, nullptr, sizeof(devicepatcher), nullptr, ATOM_CANT, 0);
        class_addmethod(k, (method)+[](devicepatcher *x, object *p) { x->project = p; }, "embedproject", ATOM_CANT,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::string docs_folder()
{
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    path_topathname(path_userdocfolder(), "", full);
    path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT);
    return native;
}

TEST(ProjectFolders, DevelopmentPathIsMadeOnlyInTheUsersDocuments)
{
    vektest::TempFolder tmp;
    auto *dev = (devicepatcher *)object_alloc(device_class());
    object_obex_storelong(dev, gensym("##tvkd##"), 1);
    object_obex_storesym(dev, gensym("##devicename##"), gensym("Dev"));
    object *p = project_newfromdevicepatcher(gensym("Dev"), (object *)dev);
    ASSERT_TRUE(p);
    EXPECT_EQ(dev->project, p);
    EXPECT_TRUE(object_method(p, gensym("isdevice")));
    object_attr_setlong(p, gensym("devpathtype"), 5);
    EXPECT_EQ(object_attr_getlong(p, gensym("devpathtype")), 0);
    object_attr_setlong(p, gensym("devpathtype"), 2);
    PostCapture posts;
    std::string outside = tmp.path("elsewhere/dev");
    object_attr_setsym(p, gensym("devpath"), gensym(outside.c_str()));
    EXPECT_FALSE(tmp.exists("elsewhere"));
    bool refused = false;
    for (const std::string &t : posts.texts())
        refused = refused || t.find("lies outside the project folder and the user's documents") != std::string::npos;
    EXPECT_TRUE(refused);
    // The ".." stays within the documents folder: devwork/x/../dev comes down to devwork/dev, and
    // that is where the marker file is expected. The test does not make x first.
    std::string inside = docs_folder() + "/devwork/x/../dev";
    object_attr_setsym(p, gensym("devpath"), gensym(inside.c_str()));
    EXPECT_EQ(::access((docs_folder() + "/devwork/dev/.tvkd_devpath").c_str(), F_OK), 0);
    // the default-mode query neither switches the development path off nor makes a folder
    short def = (short)(t_ptr_int)object_method(p, gensym("getdefaultpath"));
    // Removed first so that the check below can tell: if the folder is there again, the query made
    // it.
    path_deletefolder(def, "Dev Project"); /* made with the project, empty */
    object_method(p, gensym("getprojectpath_default"));
    EXPECT_EQ(object_attr_getlong(p, gensym("devpathtype")), 2);
    EXPECT_FALSE(def && path_exists(def, "Dev Project"));
    object_free(p);
    object_free(dev);
    vektest::remove_tree(docs_folder() + "/devwork");
}

} // namespace

namespace {

TEST(ProjectLoad, CloneTakesItsNewName)
{
    vektest::TempFolder tmp;
    write_project(tmp, "A", "A",
                  R"({"name": "A", "searchpath": {"0": {"bootpath": "/gone", "label": "", "recursive": 0,
                      "enabled": 1, "includeincollective": 0}}})");
    tmp.folder("copies");
    object *a = project_new(gensym("A"), folder_id(tmp.path("A")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(a);
    object *b = (object *)object_method(a, gensym("clone"), gensym("B"), (void *)(t_ptr_int)folder_id(tmp.path("copies")));
    ASSERT_TRUE(b);
    EXPECT_FALSE(tmp.exists("copies/B/A.vekproj"));
    _dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("B.vekproj", folder_id(tmp.path("copies/B")), &d), 0);
    symbol *name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    EXPECT_STREQ(name->name, "B");
    object *sp = nullptr;
    dictionary_getdictionary(d, gensym("searchpath"), &sp);
    // The project file of A lists slot 0 with the folder /gone. The copy's file must not carry
    // that entry along.
    EXPECT_FALSE(dictionary_hasentry((_dictionary *)sp, gensym("0")));
    object_free(d);
    EXPECT_FALSE(object_method(a, gensym("clone"), gensym("../B2"), (void *)(t_ptr_int)folder_id(tmp.path("copies"))));
    object_free(b);
    object_free(a);
}

// The project's toplevel patcher opens after loading, and its boxes find
// an abstraction that only the project's folder holds.
TEST(ProjectLoad, ToplevelPatcherFindsItsAbstractionThroughTheProject)
{
    vektest::TempFolder tmp;
    tmp.file("Band/patchers/main.vekpat",
             R"({"patcher": {"fileversion": 1, "boxes": [
               {"box": {"id": "obj-1", "vekclass": "newobj", "patching_rect": [10, 10, 80, 22], "text": "bandhelper"}}],
               "lines": []}})");
    tmp.file("Band/patchers/bandhelper.vekpat",
             R"({"patcher": {"fileversion": 1, "boxes": [
               {"box": {"id": "obj-1", "vekclass": "newobj", "patching_rect": [10, 10, 80, 22], "text": "loadbang"}},
               {"box": {"id": "obj-2", "vekclass": "newobj", "patching_rect": [10, 50, 80, 22], "text": "print inside"}}],
               "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})");
    write_project(tmp, "Band", "Band",
                  R"({"name": "Band", "contents": {"patchers": {"main.vekpat": {"kind": "patcher", "local": 1,
                      "toplevel": 1}}}})");
    PostCapture posts;
    object *p = project_load("Band.vekproj", folder_id(tmp.path("Band")));
    ASSERT_TRUE(p);
    // Opening is queued, so the main loop is turned until the helper's loadbang has printed bang
    // through its print box. After 50 turns the loop gives up and the next check reports the
    // console.
    for (int i = 0; i < 50 && !posts.contains("bang"); i++)
        vek_mainloop_runonce(10);
    EXPECT_TRUE(posts.contains("bang")) << ::testing::PrintToString(posts.console());
    for (const std::string &line : posts.texts())
        EXPECT_EQ(line.find("No such object"), std::string::npos) << line;
    object_free(p);
    for (int i = 0; i < 5; i++)
        vek_mainloop_runonce(10);
}

} // namespace

// Reloading closes the documents the project opened and reads the project
// file again; a patcher that refuses to close keeps the project as it was.
TEST(ProjectLoad, ReloadClosesOpenDocumentsFirst)
{
    vektest::TempFolder tmp;
    tmp.file("Re/patchers/main.vekpat", R"({"patcher": {"fileversion": 1, "boxes": [], "lines": []}})");
    write_project(tmp, "Re", "Re",
                  R"({"name": "Re", "sortmode": 0, "contents": {"patchers": {"main.vekpat":
                      {"kind": "patcher", "local": 1, "toplevel": 1}}}})");
    object *p = project_load("Re.vekproj", folder_id(tmp.path("Re")));
    ASSERT_TRUE(p);
    vektest::pump_queues();
    auto *x = (t_project *)p;
    ASSERT_EQ(x->openitemcount, 1) << "the toplevel patcher opens with the project";
    // Items are kept per category as pairs of name and dataspec, so [0][0] is the first item of
    // the patchers category.
    object *doc = (*x->items)[0][0].second->patcher;
    // The pointer cannot be examined once the patcher is freed, so a watcher made beforehand
    // records the deletion.
    object *watch = objectdeletionwatcher_new(doc);
    tmp.file("Re/Re.vekproj", R"({"name": "Re", "sortmode": 2, "contents": {"patchers": {"main.vekpat":
                                  {"kind": "patcher", "local": 1, "toplevel": 1}}}})");
    object_method(p, gensym("reloadproject"));
    vektest::pump_queues();
    EXPECT_TRUE(objectdeletionwatcher_wasobjectdeleted(watch)) << "the open patcher was closed";
    object_free(watch);
    // The project is fetched anew by file and folder. p and x are not used after the reload, which
    // may have replaced the object.
    object *again = project_load("Re.vekproj", folder_id(tmp.path("Re")));
    ASSERT_TRUE(again);
    EXPECT_EQ(object_attr_getlong(again, gensym("sortmode")), 2) << "the project file was read again";

    // a document that stays open when asked to close (its user kept it)
    vektest::pump_queues();
    dataspec *item = (*((t_project *)again)->items)[0][0].second;
    ASSERT_TRUE(item->patcher);
    object *real = item->patcher;
    // An outsider has no method but poke, so a request to close leaves it in place, like a patcher
    // whose user kept it open.
    auto *stays = (outsider *)object_alloc(outsider_class());
    item->patcher = (object *)stays;
    // The changed file says 1 and lists no contents, so a reload that went ahead would show up in
    // sortmode and in the item.
    tmp.file("Re/Re.vekproj", R"({"name": "Re", "sortmode": 1})");
    object_method(again, gensym("reloadproject"));
    vektest::pump_queues();
    EXPECT_EQ(project_load("Re.vekproj", folder_id(tmp.path("Re"))), again) << "the refusal keeps the project";
    EXPECT_EQ(object_attr_getlong(again, gensym("sortmode")), 2);
    EXPECT_EQ(item->patcher, (object *)stays);
    // The real patcher goes back before anything is freed; otherwise again would be left holding a
    // pointer to the freed outsider.
    item->patcher = real;
    object_free(stays);
    object_free(again);
}
