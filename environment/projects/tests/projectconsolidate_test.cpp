// Consolidation gathers a project's items into their category folders
// (copying files found outside, moving the ones inside), puts unlisted
// files in "_DeletedItems", leaves filtered folders and links alone and
// moves nothing when an open document refuses to close; "archive" writes
// a consolidated copy that unpacks to the same files; "exporttvkd" and
// "savecoll" need exactly one toplevel patcher.
#include "environment/packages/vekzlib.h"
#include "environment/projects/project_internal.h"
#include "environment/projects/tests/projectfixture.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/fileformat.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace projtest;

namespace {

// Its length matters as well as its text: the consolidation test takes strlen of it as the size
// main.vekpat must still have after the move.
const char *const kPatcher = R"({"patcher": {"fileversion": 1, "boxes": [], "lines": []}})";

// Sums up a folder as a map from relative path to one short string: "@" for a link, "/" for a
// folder, else the size in bytes. The iterator does not descend into linked folders by default, so
// a link to a folder gives one entry. Equal maps mean equal names and sizes; file contents are not
// compared.
std::map<std::string, std::string> tree(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(folder).string();
        // Links are tested first because is_directory looks through them: "away" leads to a folder
        // and would otherwise be entered as "/".
        if (it->is_symlink())
            files[rel] = "@";
        else if (it->is_directory())
            files[rel] = "/";
        else
            files[rel] = std::to_string(fs::file_size(it->path()));
    }
    return files;
}

// The answer is whatever the command leaves in rv. It starts at 0, so a command that sets nothing
// reads as 0, the same as one that reports failure.
long command(object *p, const char *name)
{
    atom rv;
    atom_setlong(&rv, 0);
    object_handlecommand(p, gensym(name), 0, nullptr, &rv);
    return atom_getlong(&rv);
}

// A sound file of 44 bytes: a RIFF header and no samples.
std::string wav()
{
    // The length has to be given because the header contains zero bytes; built from the bare
    // literal the string would stop at the first of them, after five characters.
    std::string h("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0", 44);
    return h;
}

// A project of a dozen files: a patcher in a folder of no category, a
// sound file outside the project, unlisted files, a folder the project
// ignores and links leading out.
struct ConFixture {
    vektest::TempFolder tmp;
    object *p = nullptr;
    ConFixture()
    {
        // sound files are a kind the application's start-up registers
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio file"), gensym("audiofile"));
        tmp.file("Con/stuff/main.vekpat", kPatcher);
        tmp.file("Con/junk.txt", "unlisted");
        tmp.file("Con/old/notes.txt", "unlisted too");
        // An empty marker file is enough: the expected tree keeps this folder and its unlisted
        // keep.txt in place, while junk.txt and old are moved away.
        tmp.file("Con/ignored/.vekignore", "");
        tmp.file("Con/ignored/keep.txt", "kept");
        tmp.file("Con/openactions.txt", "");
        tmp.file("outside/beep.wav", wav());
        tmp.file("outside/secret.txt", "not the project's");
        // One link leads to a file and one to a folder. Both targets lie in outside, so following
        // either would show up as a changed outside tree or as extra archive entries.
        tmp.link("Con/secret.txt", tmp.path("outside/secret.txt"));
        tmp.link("Con/away", tmp.path("outside"));
        write_project(tmp, "Con", "Con", R"({"name": "Con", "autoorganize": 0})");
        p = project_new(gensym("Con"), folder_id(tmp.path("Con")), PROJECT_QUIETLOAD);
        // A constructor can't report a failed open, so p stays null and each test using the
        // fixture asserts f.p before going on. The destructor allows for the null too.
        if (!p)
            return;
        // Both items are added with the folder they lie in now. The folder id is a short, widened
        // to pointer size because the message passes its arguments as pointers.
        object_method(p, gensym("add"), gensym("main.vekpat"), (void *)(t_ptr_int)folder_id(tmp.path("Con/stuff")));
        object_method(p, gensym("add"), gensym("beep.wav"), (void *)(t_ptr_int)folder_id(tmp.path("outside")));
        // the project file lists what was added, as a saved project does
        _dictionary *d = project_serialize(p);
        // This replaces the project file written above, so its size now depends on what the
        // serializer puts out.
        dictionary_write(d, "Con.vekproj", folder_id(tmp.path("Con")));
        object_free(d);
    }
    ~ConFixture()
    {
        // The destructor body runs before the members are destroyed, so the project goes while tmp
        // still exists.
        if (p)
            object_free(p);
    }
    dataspec *item(const char *name) { return project_spec_find((t_project *)p, gensym(name), nullptr); }
};

TEST(ProjectConsolidate, GathersItemsAndSetsTheRestAside)
{
    ConFixture f;
    ASSERT_TRUE(f.p);
    ASSERT_TRUE(f.item("main.vekpat"));
    ASSERT_TRUE(f.item("beep.wav"));
    // Taken before the command, so the comparison afterwards shows that beep.wav was copied and
    // that nothing was written or removed through the links.
    std::map<std::string, std::string> outside = tree(f.tmp.path("outside"));
    EXPECT_EQ(command(f.p, "consolidate"), 1);
    // The whole tree is listed, so an extra entry fails as surely as a missing one. "stuff" is
    // absent because the folder must be gone once main.vekpat has left it, while old/notes.txt
    // keeps its subfolder below _DeletedItems. openactions.txt stays at the root although the
    // project does not list it. Sizes are those of the fixture's texts: "unlisted" gives 8,
    // "unlisted too" 12 and "kept" 4.
    std::map<std::string, std::string> want = {
        {"Con.vekproj", "-"},
        {"openactions.txt", "0"},
        {"patchers", "/"},
        {"patchers/main.vekpat", std::to_string(std::strlen(kPatcher))},
        {"media", "/"},
        {"media/beep.wav", "44"},
        {"_DeletedItems", "/"},
        {"_DeletedItems/junk.txt", "8"},
        {"_DeletedItems/old", "/"},
        {"_DeletedItems/old/notes.txt", "12"},
        {"ignored", "/"},
        {"ignored/.vekignore", "0"},
        {"ignored/keep.txt", "4"},
        {"secret.txt", "@"},
        {"away", "@"},
    };
    std::map<std::string, std::string> got = tree(f.tmp.path("Con"));
    // The project file's size is not fixed, so only its presence counts. Assigning here would also
    // create a missing entry, which means this comparison does not prove that the file exists.
    got["Con.vekproj"] = "-";
    EXPECT_EQ(got, want);
    EXPECT_EQ(tree(f.tmp.path("outside")), outside) << "nothing outside the project moves";
    // The item was added with the id of the outside folder; after the copy it must count as local
    // and no longer carry that id.
    EXPECT_EQ(f.item("beep.wav")->local, 1);
    EXPECT_EQ(f.item("beep.wav")->path, 0);
}

TEST(ProjectConsolidate, RefusedCloseMovesNothing)
{
    ConFixture f;
    ASSERT_TRUE(f.p);
    dataspec *item = f.item("main.vekpat");
    ASSERT_TRUE(item);
    // an open document whose user keeps it when asked to close
    object *stays = (object *)object_new_typed(gensym("nobox"), gensym("linklist"), 0, nullptr);
    ASSERT_TRUE(stays);
    // The pointer and the open count are set together, so the project sees one open item. A plain
    // list takes the document's place.
    item->patcher = stays;
    ((t_project *)f.p)->openitemcount++;
    std::map<std::string, std::string> before = tree(f.tmp.path("Con"));
    // The result is left unchecked; what counts is that the tree and the item's document pointer
    // are the same afterwards.
    command(f.p, "consolidate");
    EXPECT_EQ(tree(f.tmp.path("Con")), before);
    EXPECT_EQ(item->patcher, stays);
    // Both changes are undone before the list is freed, since the fixture frees the project later
    // and its item must not point to a freed object by then.
    item->patcher = nullptr;
    ((t_project *)f.p)->openitemcount--;
    object_free(stays);
}

// Answers the save dialog without a window. Only saveasdialog_extended accepts, by returning 0;
// the other prompts return 1 and fill in nothing. The name and key it was given are kept for the
// test to check.
class ArchiveDialog : public interface_dialog {
public:
    // The folder id returned as the user's choice; a test sets it before running the command.
    short place = 0;
    std::string offered;
    unsigned int key = 0;
    short open_dialog(char *, short *, unsigned int *, unsigned int *, short) override { return 1; }
    void saveas_promptset(const char *) override {}
    void saveas_autoextension(bool) override {}
    void saveas_setselectedtype(unsigned int) override {}
    short saveasdialog_extended(char *name, short *path, unsigned int *, unsigned int *, short) override
    {
        // The name buffer is left as it came, so the file is written under the offered name and
        // can be found by it later.
        offered = name;
        *path = place;
        return 0;
    }
    short saveasdialog_extended_filetypelist(char *, short *, _filetype *, const _filetypelist *) override
    {
        return 1;
    }
    short getfolder(short *) override { return 1; }
    void dialog_setkey(unsigned int k) override { key = k; }
};

TEST(ProjectConsolidate, ArchiveUnpacksToTheConsolidatedFiles)
{
    vekzlib_initclass();
    ConFixture f;
    ASSERT_TRUE(f.p);
    f.tmp.folder("archives");
    f.tmp.folder("unpacked");
    ArchiveDialog dialog;
    dialog.place = folder_id(f.tmp.path("archives"));
    set_dialog_interface(&dialog);
    std::time_t before = std::time(nullptr);
    long ok = command(f.p, "archive");
    std::time_t after = std::time(nullptr);
    // The interface points to a local object, so it is withdrawn before the first assertion that
    // could leave the test early.
    set_dialog_interface(nullptr);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dialog.key, VEK_FOURCC('p', 'Z', 'I', 'P'));
    bool named = false;
    // The offered name carries the time to the second, and the clock may tick while the command
    // runs. Each second from before to after is tried: a start at second 10 and an end at second
    // 12 give three accepted names.
    for (std::time_t t = before; t <= after; t++) {
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "Con_%Y%m%d_%H%M%S.vekzip", std::localtime(&t));
        named = named || dialog.offered == stamp;
    }
    EXPECT_TRUE(named) << dialog.offered;
    EXPECT_EQ(tree(f.tmp.path("Con")).count("stuff/main.vekpat"), 1u) << "the project itself is left as it is";

    std::string archive = f.tmp.path("archives/" + dialog.offered);
    ASSERT_TRUE(fs::exists(archive));
    std::string folder, name, why;
    ASSERT_TRUE(vekzlib_unpackproject(archive, f.tmp.path("unpacked"), folder, name, why)) << why;
    // ".vekzip" has 7 characters, so this leaves the stem. The project file inside the archive is
    // expected to take the archive's name, not to stay Con.vekproj.
    std::string base = dialog.offered.substr(0, dialog.offered.size() - 7);
    EXPECT_EQ(name, base + ".vekproj");
    std::map<std::string, std::string> got = tree(folder);
    EXPECT_EQ(got.count("patchers/main.vekpat"), 1u);
    EXPECT_EQ(got.count("media/beep.wav"), 1u) << "the archive holds the file from outside";
    EXPECT_EQ(got.count("stuff/main.vekpat"), 0u);
    for (const auto &e : got) {
        EXPECT_NE(e.second, "@") << "no link is archived: " << e.first;
        // rfind with position 0 can only match at the start, so this rejects "away" and everything
        // below it but not a name that has the word further on.
        EXPECT_NE(e.first.rfind("away", 0), 0u) << "nothing is archived through a link: " << e.first;
        EXPECT_NE(e.first, "secret.txt") << "nothing is archived through a link";
    }
}

TEST(ProjectConsolidate, ExportAndCollectiveNeedOneToplevelPatcher)
{
    vektest::TempFolder tmp;
    tmp.file("Two/patchers/a.vekpat", kPatcher);
    tmp.file("Two/patchers/b.vekpat", kPatcher);
    write_project(tmp, "Two", "Two",
                  R"({"name": "Two", "contents": {"patchers": {
                      "a.vekpat": {"kind": "patcher", "local": 1, "toplevel": 1},
                      "b.vekpat": {"kind": "patcher", "local": 1, "toplevel": 1}}}})");
    object *p = project_new(gensym("Two"), folder_id(tmp.path("Two")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    EXPECT_EQ(object_commandenabled(p, gensym("exporttvkd")), 0);
    // Both commands are run although the menu check gives 0 for the export, so the refusal must
    // come from the command itself. A new capture in each round makes the count of 1 apply to one
    // command.
    for (const char *cmd : {"exporttvkd", "savecoll"}) {
        PostCapture posts;
        command(p, cmd);
        EXPECT_EQ(posts.count("Project needs to have exactly one top-level patcher."), 1u) << cmd;
        EXPECT_FALSE(posts.contains("Successfully built project Two to collective.")) << cmd;
    }
    EXPECT_FALSE(tmp.exists("Two/Two.vkf"));
    object_free(p);

    tmp.file("One/patchers/a.vekpat", kPatcher);
    tmp.file("One/data/notes.txt", "notes");
    write_project(tmp, "One", "One",
                  R"({"name": "One", "autoorganize": 0, "contents": {"patchers": {"a.vekpat": {"kind": "patcher", "local": 1, "toplevel": 1}},
                      "data": {"notes.txt": {"kind": "textfile", "local": 1}}}})");
    object *one = project_new(gensym("One"), folder_id(tmp.path("One")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(one);
    EXPECT_EQ(object_commandenabled(one, gensym("exporttvkd")), 1);
    PostCapture posts;
    EXPECT_EQ(command(one, "savecoll"), 1);
    EXPECT_TRUE(posts.contains("Successfully built project One to collective."));
    EXPECT_TRUE(tmp.exists("One/One.vkf")) << "the message follows the written collective";

    // the export writes the toplevel patcher with a project of the other items
    ArchiveDialog dialog;
    dialog.place = folder_id(tmp.folder("exported"));
    set_dialog_interface(&dialog);
    PostCapture exporting;
    EXPECT_EQ(command(one, "exporttvkd"), 1);
    set_dialog_interface(nullptr);
    EXPECT_EQ(dialog.offered, "One.tvkd");
    EXPECT_EQ(dialog.key, VEK_FOURCC('t', 'v', 'k', 'd'));
    EXPECT_TRUE(exporting.contains(
        "No Vek for Tarn device type specified in the Project Inspector, exporting as Audio Effect"));
    ASSERT_TRUE(tmp.exists("exported/One.tvkd"));
    _dictionary *doc = nullptr;
    ASSERT_EQ(dictionary_read("One.tvkd", folder_id(tmp.path("exported")), &doc), 0);
    object *pd = nullptr, *proj = nullptr, *contents = nullptr;
    // The path down is patcher, project, contents, then one dictionary for each category. Each
    // pointer starts null and is asserted before the next step uses it. They belong to doc and go
    // with it.
    dictionary_getdictionary(doc, gensym("patcher"), &pd);
    ASSERT_TRUE(pd);
    dictionary_getdictionary((_dictionary *)pd, gensym("project"), &proj);
    ASSERT_TRUE(proj) << "the device document holds its project";
    dictionary_getdictionary((_dictionary *)proj, gensym("contents"), &contents);
    ASSERT_TRUE(contents);
    // Names are gathered across the categories, so the check does not depend on where notes.txt
    // was filed.
    std::vector<std::string> listed;
    for (const std::string &c : keys((_dictionary *)contents)) {
        object *cat = nullptr;
        dictionary_getdictionary((_dictionary *)contents, gensym(c.c_str()), &cat);
        for (const std::string &n : keys((_dictionary *)cat))
            listed.push_back(n);
    }
    EXPECT_EQ(listed, std::vector<std::string>{"notes.txt"}) << "the toplevel patcher is the document itself";
    t_atom_long type = 0;
    // The project file names no device type, so the value must be the one the export chose when it
    // posted its message.
    dictionary_getlong((_dictionary *)proj, gensym("tvkdtype"), &type);
    EXPECT_EQ(type, (t_atom_long)VEK_FOURCC('a', 'a', 'a', 'a'));
    object_free(doc);
    object_free(one);
}

} // namespace

namespace {

// A downloaded archive is unpacked into the default project folder and
// opened when the vek object lets unpacked projects open; unpacking it a
// second time replaces nothing.
TEST(ProjectConsolidate, UnpackedArchiveOpensAsAProject)
{
    vekzlib_initclass();
    vektest::TempFolder tmp;
    tmp.file("Song/Song.vekproj", R"({"name": "Song", "autoorganize": 0, "contents": {"patchers": {"main.vekpat":
                                      {"kind": "patcher", "local": 1, "toplevel": 1}}}})");
    tmp.file("Song/patchers/main.vekpat", kPatcher);
    tmp.folder("downloads");
    object *zip = (object *)object_new_typed(gensym("nobox"), gensym("vekzlib"), 0, nullptr);
    ASSERT_TRUE(zip);
    // A null result means the archive was written; the source folder comes first and the archive
    // path second.
    ASSERT_EQ(object_method(zip, gensym("vekzip"), tmp.path("Song").c_str(), tmp.path("downloads/Song.vekzip").c_str()),
              nullptr);
    object_free(zip);
    object *vek = (object *)gensym("vek")->thing;
    ASSERT_TRUE(vek) << "the vek object";
    object_attr_setlong(vek, gensym("openvekzip"), 1);
    std::string into = project_native(project_get_defaultpath(nullptr));
    ASSERT_FALSE(into.empty());
    // A Song folder left by an earlier run would make the first unpacking refuse, just as the
    // second one below is meant to.
    fs::remove_all(into + "/Song");
    object *p = project_unpack("Song.vekzip", folder_id(tmp.path("downloads")));
    ASSERT_TRUE(p) << "the downloaded project opens";
    EXPECT_STREQ(object_attr_getsym(p, gensym("name"))->name, "Song");
    EXPECT_TRUE(project_spec_find((t_project *)p, gensym("main.vekpat"), nullptr));
    EXPECT_TRUE(fs::exists(into + "/Song/patchers/main.vekpat"));
    object_free(p);
    // The capture starts after the first unpacking, so the single post counted below comes from
    // the refusal.
    PostCapture posts;
    EXPECT_FALSE(project_unpack("Song.vekzip", folder_id(tmp.path("downloads")))) << "the folder is there already";
    EXPECT_EQ(posts.texts().size(), 1u) << "the refusal is named once";
    // This folder is the default project folder's and not part of tmp, so it is removed by hand.
    fs::remove_all(into + "/Song");
}

} // namespace
