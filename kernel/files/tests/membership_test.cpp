// Folder tests and search-path membership: essentially empty folders,
// ancestry, known locations, project folders, single files and folders
// added by the user, and the small printing helpers.
#include "kernel/files/tests/filetest.h"

#include <cstring>

namespace {

using filetest::Tree;

// Checks folder tests, additions to the search path and the printing helpers against real folders
// in a temporary tree. The search list is a process-wide global, so the fixture resets it before
// and after each test. Tests that need search folders first build the list with path_build, and
// then ask questions about it, add to it or print it. Folders are passed around as short ids
// obtained from the tree, while path_addfile and path_addfolders take written names, with or
// without the "Linux:" prefix.
class Membership : public ::testing::Test {
protected:
    void SetUp() override { path_searchpath_reset_for_test(); }
    void TearDown() override { path_searchpath_reset_for_test(); }
    Tree t;
};

TEST_F(Membership, EssentiallyEmptyAndAncestry)
{
    // Emptiness is judged through all levels: hidden files and nested empty folders do not count,
    // but one visible file two folders down makes both e and sub non-empty.
    t.file("e/.hidden");
    t.folder("e/sub/inner");
    short e = t.id("e"), sub = t.id("e/sub"), inner = t.id("e/sub/inner");
    EXPECT_EQ(path_folder_is_essentially_empty(e), 1);
    t.file("e/sub/inner/visible.txt");
    EXPECT_EQ(path_folder_is_essentially_empty(e), 0);
    EXPECT_EQ(path_folder_is_essentially_empty(sub), 0);
    // An id that no folder has counts as empty instead of failing.
    EXPECT_EQ(path_folder_is_essentially_empty(-32000), 1);

    EXPECT_EQ(path_inpath(inner, e), 1);
    // A folder lies within itself, while id 0 lies within nothing.
    EXPECT_EQ(path_inpath(e, e), 1);
    EXPECT_EQ(path_inpath(e, inner), 0);
    EXPECT_EQ(path_inpath(0, e), 0);
    EXPECT_EQ(path_inpath(inner, path_new_from_folder("/")), 1);

    EXPECT_EQ(path_namesfolder(e, "sub", 0), 1);
    EXPECT_EQ(path_namesfolder(e, ".hidden", 0), 0);
    t.folder("e/p.vko");
    EXPECT_EQ(path_namesfolder(e, "p.vko", 0), 1);
    // With the last argument 1, a folder whose name ends in .vko is no longer taken for a folder.
    EXPECT_EQ(path_namesfolder(e, "p.vko", 1), 0);
}

TEST_F(Membership, KnownLocationsAndProjects)
{
    for (short known : {path_getapppath(), path_userfolder(), path_userdocfolder(), path_desktopfolder(),
                        path_tempfolder(), path_appsupport_vekfolder()})
        EXPECT_EQ(path_isknownlocation(known), 1);
    t.file("proj/song.vekproj");
    t.folder("proj/sub");
    EXPECT_EQ(path_isknownlocation(t.id("proj")), 0);
    EXPECT_EQ(path_inprojectfolder_test(t.id("proj")), 0);   // no format registry types project files here
    EXPECT_EQ(path_inprojectfolder(path_userfolder()), 0);
}

TEST_F(Membership, SingleFilesAndFolders)
{
    t.file("lib/a.txt");
    t.file("loose/b.txt");
    // The refusals below depend on lib being a search folder already, so it is listed and cached
    // first.
    path_build(&g_path_pathlist_search, t.id("lib"), 1);
    path_buildcache();
    EXPECT_EQ(path_canaddpath(t.id("lib")), 0);   // already a search folder
    EXPECT_EQ(path_addfile(t.path("lib/a.txt").c_str()), -1);
    EXPECT_EQ(path_canaddpath(t.id("loose")), 1);
    // Makes this one file findable under the id of loose, although loose was not listed as a
    // search folder.
    EXPECT_EQ(path_addfile(("Linux:" + t.path("loose/b.txt")).c_str()), 0);
    char name[VEK_PATH_MAX] = "b.txt";
    short path = 0;
    t_fourcc type = 0;
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, t.id("loose"));
    // The answer is the new folder's id, or 0 both when the file has not moved and when it is
    // found nowhere, so 0 alone does not tell these apart.
    EXPECT_EQ(updatepath_pathhaschanged("b.txt", t.id("loose")), 0);   // still where it was
    EXPECT_EQ(updatepath_pathhaschanged("b.txt", t.id("lib")), t.id("loose"));
    EXPECT_EQ(updatepath_pathhaschanged("none.txt", t.id("lib")), 0);
    EXPECT_EQ(path_removefile(t.path("loose/b.txt").c_str()), 0);
    // The lookup uses this buffer for input and output, so the name is written again before it is
    // reused.
    std::strcpy(name, "b.txt");
    EXPECT_NE(locatefile_extended(name, &path, &type, nullptr, 0), 0);

    short user = path_uservekfolder();
    ASSERT_NE(user, 0);
    short inside = 0;
    ASSERT_EQ(path_createfolder(user, "mine", &inside), 0);
    EXPECT_EQ(path_canaddpath(inside), 0);   // inside the application's user folder
    std::string mine = path_native(inside) + "/c.txt";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before path_addfile looks at it.
    std::ofstream(mine) << "c";
    EXPECT_EQ(path_addfile(mine.c_str()), -1);
    EXPECT_EQ(path_addfile(t.path("nofolder/x.txt").c_str()), -1);

    t.folder("added/one");
    atom folders[2];
    atom_setsym(folders, gensym(t.path("added/one").c_str()));
    atom_setsym(folders + 1, gensym(t.path("lib").c_str()));   // a search folder already
    EXPECT_EQ(path_addfolders(2, folders), 1);
    EXPECT_EQ(path_insearchpath(t.id("added/one")), 1);
    symbol *label = nullptr;
    // The size itself serves as the index, and the entry there is the folder just added.
    long size = path_getprefsize(PATH_PREF_SEARCH);
    path_getpreflabel(PATH_PREF_SEARCH, size, &label);
    EXPECT_STREQ(label->name, "one");
}

TEST_F(Membership, MarksPrintingAndSubfolders)
{
    t.folder("m/a/b");
    t.folder("m/c");
    short m = t.id("m"), a = t.id("m/a"), b = t.id("m/a/b"), c = t.id("m/c");
    path_build(&g_path_pathlist_search, m, 1);
    path_settemp_children(g_path_pathlist_search, m, 0, 3);
    long marks[4] = {};
    int i = 0;
    // The list runs depth first, m, a, b, c, which is the order the marks below rely on; the array
    // has room for exactly these four.
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
        marks[i++] = n->mark;
    EXPECT_EQ(marks[0], 0);   // m
    EXPECT_EQ(marks[1], 3);   // a
    EXPECT_EQ(marks[2], 0);   // b: a grandchild, not recursive
    EXPECT_EQ(marks[3], 3);   // c
    path_settemp_children(g_path_pathlist_search, m, 1, 5);
    // Two links on from m is b, which the recursive form now reaches.
    EXPECT_EQ(g_path_pathlist_search->next->next->mark, 5);
    (void)a;
    (void)b;
    (void)c;

    PostCapture posts;
    path_printlist(g_path_pathlist_search);
    EXPECT_TRUE(posts.contains(" Linux:" + t.path("m/a/b")));
    t_handle text = path_tobuffer(g_path_pathlist_search);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(*text), "Linux:" + t.path("m") + "\nLinux:" + t.path("m/a") + "\nLinux:" + t.path("m/a/b") +
                                      "\nLinux:" + t.path("m/c") + "\n");
    // The text belongs to the caller, who frees the handle.
    sysmem_freehandle(text);
    path_printnamed("c");
    EXPECT_TRUE(posts.contains(" Linux:" + t.path("m/c")));
    path_printnamed("zz");
    EXPECT_TRUE(posts.contains(" <no named path>"));

    short made = 0;
    // With the create argument 0 a missing folder is an error; with 1 it is made and its id
    // returned.
    EXPECT_EQ(preferences_subpath("new", m, 0, &made), -1);
    EXPECT_EQ(preferences_subpath("new", m, 1, &made), 0);
    EXPECT_EQ(made, t.id("m/new"));
}

} // namespace
