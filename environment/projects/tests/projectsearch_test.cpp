// Lookups through a project and its search path: the kernel's lookup asks
// the project of the current event first, completing names from the
// project's folders; the search-path messages keep the project's own
// folder first and entries at their slots.
#include "environment/projects/tests/projectfixture.h"
#include "kernel/files/searchpath.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace projtest;

namespace {

// Asks a project for files and folders in two ways: through the kernel's lookup while the project
// is that of the current event, and directly through project_locatefile_flags and messages. Files
// and folders are written first and the project is made after, so that it finds them when it is
// set up. A lookup result of 0 means found, and the name buffer may come back completed. Later
// tests edit the search path by slot number, counted from 1, and hand the project files to copy.
const t_fourcc kPatcherTypes[] = {VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('v', 'e', 'k', 'b'),
                                  VEK_FOURCC('T', 'E', 'X', 'T')};

// A project in the folder of its name, with the files already there.
object *make_project(vektest::TempFolder &tmp, const char *name)
{
    return project_new(gensym(name), folder_id(tmp.folder(name)), PROJECT_QUIETLOAD);
}

// Gives the found file as a native slash-style path, so it can be compared with tmp.path(). If
// either conversion fails the comparison fails too, instead of reading a buffer that was not
// filled.
std::string found_file(short path, const char *name)
{
    char full[VEK_PATH_MAX];
    char native[VEK_PATH_MAX];
    if (path_topathname(path, name, full) != 0 || path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT))
        return "";
    return native;
}

TEST(ProjectLookup, OldSuffixFindsTheProjectsPatcher)
{
    vektest::TempFolder tmp;
    tmp.file("Synths/patchers/synth.vekpat", "{\"patcher\": {}}");
    object *p = make_project(tmp, "Synths");
    ASSERT_TRUE(p);
    char name[VEK_PATH_MAX] = "synth.pat";
    short path = 0;
    t_fourcc type = 0;
    {
        // The project belongs to the current event only inside this block; the lookup after it
        // runs without a project.
        InProject in(p);
        ASSERT_EQ(event_getproject(nullptr), p);
        ASSERT_EQ(locatefile_extended(name, &path, &type, kPatcherTypes, 3), 0);
    }
    EXPECT_STREQ(name, "synth.vekpat");
    EXPECT_EQ(found_file(path, name), tmp.path("Synths/patchers/synth.vekpat"));
    // outside the project's event the file is not on any search path
    char outside[VEK_PATH_MAX] = "synth.vekpat";
    // The name is already complete here, so the failure comes from the missing project and not
    // from the old suffix.
    EXPECT_NE(locatefile_extended(outside, &path, &type, kPatcherTypes, 3), 0);
    object_free(p);
}

TEST(ProjectLookup, ItemsAnswerBeforeTheFolders)
{
    vektest::TempFolder tmp;
    tmp.file("Items/code/tool.js", "post()");
    tmp.file("elsewhere/tool.txt", "x");
    object *p = make_project(tmp, "Items");
    ASSERT_TRUE(p);
    EXPECT_EQ((long)object_method(p, gensym("add"), gensym("tool.txt"), (void *)(t_ptr_int)folder_id(tmp.path("elsewhere"))),
              0);
    char name[VEK_PATH_MAX] = "tool.txt";
    short path = 0;
    ASSERT_EQ(project_locatefile_flags(p, name, &path, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(found_file(path, name), tmp.path("elsewhere/tool.txt"));
    char missing[VEK_PATH_MAX] = "nothing.txt";
    EXPECT_NE(project_locatefile_flags(p, missing, &path, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_STREQ(missing, "nothing.txt");
    object_free(p);
}

TEST(ProjectLookup, FilteredFoldersAreNotCached)
{
    vektest::TempFolder tmp;
    const char *hidden[] = {"node_modules", "CVS", "packages", ".git", "discarded", "duplicates_2024", "ignored"};
    // Each file is named after its folder, as in CVS/CVS.txt, so the names are distinct and a
    // failure shows which folder was let through.
    for (const char *h : hidden)
        tmp.file(std::string("F/") + h + "/" + h + ".txt", "x");
    tmp.file("F/ignored/.vekignore", "");
    // Without one file that must be found, a project that cached nothing at all would pass.
    tmp.file("F/data/seen.txt", "x");
    object *p = make_project(tmp, "F");
    ASSERT_TRUE(p);
    for (const char *h : hidden) {
        char name[VEK_PATH_MAX];
        std::snprintf(name, sizeof name, "%s.txt", h);
        short path = 0;
        EXPECT_NE(project_locatefile_flags(p, name, &path, nullptr, nullptr, 0, nullptr, 0), 0) << h;
    }
    char name[VEK_PATH_MAX] = "seen.txt";
    short path = 0;
    EXPECT_EQ(project_locatefile_flags(p, name, &path, nullptr, nullptr, 0, nullptr, 0), 0);
    object_free(p);
}

TEST(ProjectLookup, FolderNamesAreFoundAmongTheProjectsFolders)
{
    vektest::TempFolder tmp;
    tmp.file("Named/media/loops/beat.wav", "RIFF");
    object *p = make_project(tmp, "Named");
    ASSERT_TRUE(p);
    short path = 0;
    {
        InProject in(p);
        ASSERT_EQ(nameinpath("loops", &path), 0);
    }
    EXPECT_EQ(path, folder_id(tmp.path("Named/media/loops")));
    // the file layer's question for the default folders reaches the project
    object_method(p, gensym("getdefaultpath"));
    short projects = project_getdefaultpotentialvol(0);
    ASSERT_NE(projects, 0);
    EXPECT_EQ((short)(t_ptr_int)object_method(p, gensym("getdefaultpotentialvol"), (void *)0), projects);
    object_free(p);
}

TEST(ProjectSearchPath, SlotsKeepTheirPlaces)
{
    vektest::TempFolder tmp;
    for (const char *f : {"one", "two", "three", "four"})
        tmp.folder(f);
    object *p = make_project(tmp, "Slots");
    ASSERT_TRUE(p);
    auto size = [&] { return (long)object_method(p, gensym("pathslot_getprefsize")); };
    auto slotpath = [&](long slot) {
        symbol *s = nullptr;
        object_method(p, gensym("pathslot_getpath"), (void *)slot, &s);
        return std::string(s ? s->name : "");
    };
    ASSERT_EQ(size(), 1);
    symbol *label = nullptr;
    object_method(p, gensym("pathslot_getname"), (void *)1, &label);
    EXPECT_STREQ(label->name, "project default");
    // size() + 1 appends: one goes to slot 2, two to slot 3 and three to slot 4, behind the
    // project's own entry in slot 1.
    for (const char *f : {"one", "two", "three"})
        object_method(p, gensym("pathslot_addslot"), (void *)(t_ptr_int)(size() + 1), gensym(tmp.path(f).c_str()),
                      (void *)0, gensym(f));
    ASSERT_EQ(size(), 4);
    EXPECT_TRUE(object_method(p, gensym("pathslot_isreadonly"), (void *)1));
    EXPECT_FALSE(object_method(p, gensym("pathslot_isreadonly"), (void *)2));
    EXPECT_TRUE(object_method(p, gensym("pathslot_isincludedincollective"), (void *)1));
    object_method(p, gensym("pathslot_setpath"), (void *)3, gensym(tmp.path("four").c_str()));
    EXPECT_NE(slotpath(3).find("/four"), std::string::npos);
    // adding a folder that is already there moves it
    object_method(p, gensym("pathslot_addslot"), (void *)2, gensym(tmp.path("three").c_str()), (void *)0,
                  gensym("again"));
    // The count stays 4 because the folder three left slot 4 when it was put into slot 2; a plain
    // insert would give 5.
    EXPECT_EQ(size(), 4);
    EXPECT_NE(slotpath(2).find("/three"), std::string::npos);
    object_method(p, gensym("pathslot_removeslot"), (void *)1);
    EXPECT_EQ(size(), 4); // the project's own entry stays
    object_method(p, gensym("pathslot_removeslot"), (void *)4);
    EXPECT_EQ(size(), 3);
    object_free(p);
}

} // namespace

namespace {

// A file the project's patchers use is copied into its category's folder,
// and only there: a name that climbs out, or a category folder that is a
// link out of the project, copies nothing.
TEST(ProjectFileUsage, UsedFilesAreCopiedOnlyInsideTheProject)
{
    vektest::TempFolder tmp;
    tmp.file("Copies/Copies.vekproj", "{}");
    tmp.file("src/used.txt", "x");
    tmp.file("src/climb.txt", "x");
    tmp.file("src/a/b/keep", "x");
    object *p = make_project(tmp, "Copies");
    ASSERT_TRUE(p);
    // Captures p by reference, so after p is set to the second project the same lambda speaks to
    // that one. The folder id travels as a pointer-sized integer because message arguments are
    // passed as pointers.
    auto addfile = [&p](const char *name, const std::string &folder) {
        object_method(p, gensym("addfiletype"), (void *)0, gensym(name), (void *)(t_ptr_int)folder_id(folder));
    };
    addfile("used.txt", tmp.path("src"));
    std::string copied;
    // Which category takes a text file is not fixed here. The loop finds out, and the name is used
    // again below to put the link in the right place.
    for (const char *cat : {"code", "data", "media", "other", "patchers", "docs"})
        if (tmp.exists(std::string("Copies/") + cat + "/used.txt"))
            copied = cat;
    ASSERT_FALSE(copied.empty()) << "the used file was not copied into the project";

    // From src/a/b the name leads to src/climb.txt, which exists, so a missing source is not what
    // stops the copy. Joined to a category folder such as Copies/code, it would land two levels
    // up, at climb.txt beside Copies.
    addfile("../../climb.txt", tmp.path("src/a/b"));
    EXPECT_FALSE(tmp.exists("climb.txt"));
    EXPECT_FALSE(tmp.exists("Copies/climb.txt"));

    object_free(p);

    // a project whose category folder is a link out of it
    tmp.file("Linked/Linked.vekproj", "{}");
    // The link has to be in place before the project is made. It carries the category name found
    // above, so a copy that followed it would end up as outside/used.txt.
    ASSERT_EQ(std::system(("mkdir '" + tmp.path("outside") + "' && ln -s '" + tmp.path("outside") + "' '" +
                           tmp.path("Linked/" + copied) + "'").c_str()),
              0);
    p = make_project(tmp, "Linked");
    ASSERT_TRUE(p);
    addfile("used.txt", tmp.path("src"));
    EXPECT_FALSE(tmp.exists("outside/used.txt"));
    object_free(p);
}

} // namespace
