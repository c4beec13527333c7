// File choosers with type lists: the save chooser's choice of types and
// the name it shows, the type of the file saved, what open choosers show,
// several items chosen, and chosen names that are too long or not UTF-8.
#include <gtest/gtest.h>
#include "environment/filepanels.h"
#include "environment/questions.h"
#include "environment/tests/fixture.h"
#include "kernel/linklist.h"
#include "kernel/sysmem.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <unistd.h>

#include <fstream>

namespace {

// Makes a type list entry from a four-character code. The kind must be set along with the value,
// as it says which member of value is in use.
t_filetype code(const char *c)
{
    t_filetype t;
    t.kind = FILETYPE_KIND_TYPE;
    fileformat_cstrtofiletype(c, &t.value.type);
    return t;
}

// Owns a type list for the length of a test. The memory comes cleared, so count starts at 0 and
// grows with each entry. The entries sit in the struct's own array, so pass no more than it holds.
// Don't copy a List, since both copies would free the same memory.
struct List {
    explicit List(std::vector<t_filetype> entries)
    {
        list = (t_filetypelist *)sysmem_newptrclear(sizeof(t_filetypelist));
        for (const t_filetype &e : entries)
            list->entries[list->count++] = e;
    }
    ~List() { sysmem_freeptr(list); }
    t_filetypelist *list;
};

class FilePanels : public ::testing::Test {
protected:
    // Registered once for all tests here. Tpa1 and Tpa2 share the description "D" so that their
    // extensions can be joined into one choice, while Tpb1 has its own; the texts expected below
    // depend on this.
    static void SetUpTestSuite()
    {
        fileformat_add(gensym(".e1"), gensym("Tpa1"), 0, gensym("D"), gensym(""));
        fileformat_add(gensym(".e2"), gensym("Tpa2"), 0, gensym("D"), gensym(""));
        fileformat_add(gensym(".f1"), gensym("Tpb1"), 0, gensym("F"), gensym(""));
    }
    void SetUp() override { vek_question_clear_answers(); }
    void TearDown() override { vek_question_clear_answers(); }
    static std::vector<std::string> descriptions(const std::vector<VekFileType> &types)
    {
        std::vector<std::string> out;
        for (const VekFileType &t : types)
            out.push_back(t.description);
        return out;
    }
    vektest::TempFolder tmp;
};

TEST_F(FilePanels, SaveChoicesJoinADescriptionsExtensionsPutTheDefaultNamesFirstAndOfferAnyFileForText)
{
    // In the first row two codes become one choice because both are "D". In the second, "x.f1"
    // moves F before D although the list has D first. The extension is cut from the shown name
    // when types are offered, but stays when any file may be saved: "notes.txt" is shown whole.
    struct row {
        const char *what;
        std::vector<const char *> codes;
        const char *name;
        std::vector<std::string> choices;
        const char *shown;
        bool anyfile;
    } rows[] = {
        {"one description, two codes", {"Tpa1", "Tpa2"}, "x.e1", {"D (*.e1, *.e2)"}, "x", false},
        {"the default name's type first", {"Tpa1", "Tpb1"}, "x.f1", {"F (*.f1)", "D (*.e1)"}, "x", false},
        {"a name without a dot keeps the order", {"Tpa1", "Tpb1"}, "plain", {"D (*.e1)", "F (*.f1)"}, "plain", false},
        {"TEXT alone: any file", {"TEXT"}, "notes.txt", {"File (*.*)"}, "notes.txt", true},
        {"no types: any file", {}, "a.b", {"File (*.*)"}, "a.b", true},
    };
    for (const row &r : rows) {
        std::vector<t_filetype> entries;
        for (const char *c : r.codes)
            entries.push_back(code(c));
        List l(entries);
        bool anyfile = false;
        // Must come before the check of the shown name, because this call sets anyfile, which
        // decides whether the extension stays.
        EXPECT_EQ(descriptions(filepanels_savetypes(l.list, r.name, &anyfile)), r.choices) << r.what;
        EXPECT_EQ(anyfile, r.anyfile) << r.what;
        EXPECT_EQ(filepanels_shownname(r.name, anyfile), r.shown) << r.what;
    }
}

TEST_F(FilePanels, TheSaveChooserIsAskedWithTheChoicesAndAnswersTheTypeOfTheExtensionChosen)
{
    List l({code("Tpa1"), code("Tpb1")});
    VekQuestion seen;
    const std::string folder = tmp.folder("out");
    // Captured by reference, so that the question can be examined afterwards. That works because
    // the chooser asks before this test function returns.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        seen = q;
        VekAnswer a;
        a.button = 1;
        a.text = folder + "/chosen.f1";
        return a;
    });
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    // Starts as a type that is not in the list, so finding Tpb1 afterwards proves it was set from
    // the ".f1" of the chosen name and not from the default name "draft.e1".
    t_filetype type = code("TEXT");
    ASSERT_EQ(cocoa_utils_savedialog_filetypelist(nullptr, name, &path, &type, l.list, 0, "draft.e1"), 0);
    EXPECT_TRUE(seen.saving);
    EXPECT_EQ(seen.filename, "draft");
    EXPECT_EQ(descriptions(seen.fileTypes), (std::vector<std::string>{"D (*.e1)", "F (*.f1)"}));
    EXPECT_STREQ(name, "chosen.f1");
    EXPECT_EQ(path, path_new_from_folder(folder.c_str()));
    EXPECT_EQ(type.kind, FILETYPE_KIND_TYPE);
    EXPECT_EQ(type.value.type, code("Tpb1").value.type);

    // A bare number answers with that button, here 2 for cancel. This chooser returns -1 when
    // cancelled, unlike the one for several items, which returns 1.
    vek_question_answer_in_advance(2);
    EXPECT_EQ(cocoa_utils_savedialog_filetypelist(nullptr, name, &path, &type, l.list, 0, "draft.e1"), -1);
    EXPECT_STREQ(name, "chosen.f1") << "a cancelled chooser leaves the outputs";
}

TEST_F(FilePanels, ChosenNamesTooLongAreRefusedByNameAndOthersAreConformedToUtf8)
{
    const std::string folder = tmp.folder("names");
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    // Longer than a file name may be, so the split must be refused instead of storing the first
    // part, which could be the name of a different file.
    const std::string longname(600, 'n');
    PostCapture posts;
    EXPECT_EQ(filepanels_splitchosen(folder + "/" + longname, &path, name), 1);
    bool named = false;
    for (const std::string &t : posts.texts())
        named = named || t.find(longname) != std::string::npos;
    EXPECT_TRUE(named) << "the error names it";
    EXPECT_STREQ(name, "") << "never cut into another name";
    // The byte 0xff never occurs in UTF-8. It is replaced by a single "?", and the name is
    // accepted.
    ASSERT_EQ(filepanels_splitchosen(folder + "/bad\xff" "name.txt", &path, name), 0);
    EXPECT_STREQ(name, "bad?name.txt");
}

TEST_F(FilePanels, OpenChoosersShowMatchingFilesFoldersAndLinksToThem)
{
    const std::string d = tmp.folder("shown");
    std::ofstream(d + "/a.txt") << "a";
    std::ofstream(d + "/b.bin") << "b";
    tmp.folder("shown/sub");
    // The links have no extension, so whether they are shown must depend on their targets: a
    // folder, a matching file, a file that does not match, and nothing at all.
    ASSERT_EQ(symlink((d + "/sub").c_str(), (d + "/tosub").c_str()), 0);
    ASSERT_EQ(symlink((d + "/a.txt").c_str(), (d + "/toa").c_str()), 0);
    ASSERT_EQ(symlink((d + "/b.bin").c_str(), (d + "/tob").c_str()), 0);
    ASSERT_EQ(symlink((d + "/gone").c_str(), (d + "/dangling").c_str()), 0);
    // Patterns ignore case ("*.TXT" shows a.txt) and are separated by semicolons, with spaces
    // allowed. An empty pattern shows every file. Folders are shown whatever the pattern, so that
    // the user can still go into them.
    struct row {
        const char *patterns, *item;
        bool shown;
    } rows[] = {
        {"*.TXT", "a.txt", true},  {"*.txt", "b.bin", false}, {"*.txt", "sub", true},
        {"*.txt", "tosub", true},  {"*.txt", "toa", true},    {"*.txt", "tob", false},
        {"*.txt", "dangling", false}, {"", "b.bin", true},    {"*.x; *.bin", "b.bin", true},
    };
    for (const row &r : rows)
        EXPECT_EQ(vek_question_file_shown(r.patterns, d + "/" + r.item), r.shown) << r.patterns << " " << r.item;
}

TEST_F(FilePanels, SeveralItemsGiveRecordsAFolderAsFoldWithoutAName)
{
    const std::string d = tmp.folder("several");
    std::ofstream(d + "/one.e1") << "x";
    VekQuestion seen;
    // The answer holds a file and the folder it lies in, to get one record of each sort from a
    // single question.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        seen = q;
        VekAnswer a;
        a.button = 1;
        a.paths = {d + "/one.e1", d};
        a.text = a.paths[0];
        return a;
    });
    const t_fourcc types[] = {code("Tpa1").value.type};
    _linklist *list = nullptr;
    ASSERT_EQ(cocoa_utils_openmultiplefiledialog("Pick", 0, &list, nullptr, types, 1, 7), 0);
    EXPECT_TRUE(seen.multiple);
    EXPECT_TRUE(seen.folders && seen.filesToo);
    EXPECT_EQ(seen.patterns, "*.e1");
    ASSERT_NE(list, nullptr);
    // The file's record has its name and the type of its extension. The folder's record has an
    // empty name, the type 'fold' and the id of the chosen folder itself, not of its parent.
    ASSERT_EQ(linklist_getsize(list), 2);
    auto *file = (t_filepanel_item *)linklist_getindex(list, 0);
    auto *folder = (t_filepanel_item *)linklist_getindex(list, 1);
    EXPECT_STREQ(file->name, "one.e1");
    EXPECT_EQ(file->type, code("Tpa1").value.type);
    EXPECT_STREQ(folder->name, "");
    EXPECT_EQ(folder->type, VEK_FOURCC('f', 'o', 'l', 'd'));
    EXPECT_EQ(folder->path, path_new_from_folder(d.c_str()));
    // The caller owns the list and frees it. The variable still holds the old pointer after this,
    // so the null checked at the end must have been written by the cancelled call.
    object_free(list);

    vek_question_answer_in_advance(2);
    EXPECT_EQ(cocoa_utils_openmultiplefiledialog("Pick", 0, &list, nullptr, types, 1, 7), 1);
    EXPECT_EQ(list, nullptr);
}

} // namespace
