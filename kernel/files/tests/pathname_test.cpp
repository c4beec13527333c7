// Path names: every kind and style of path_nameconform both ways, the
// volume rules of this platform, and the small name utilities.
#include "kernel/files/tests/filetest.h"

#include <cstring>
#include <vector>

#include <strings.h>

namespace {

using filetest::conform;
using filetest::pathname;

std::string native(short id)
{
    return path_native(id);
}

// A project that answers "getprojectpath" with a folder id.
struct fakeproject {
    // Has to be the first member: the result of object_alloc is cast to fakeproject * and later
    // handed on as a plain object *.
    object ob;
    short folder;
};
// Made the first time the project test runs and then kept, so repeating that test in the same
// process does not register the class twice.
vekclass *s_projectclass;

// The folder id travels in the pointer value itself, which is no address. Widening it through
// t_ptr_int keeps the sign, so a negative id survives being cut back to a short.
void *project_getpath(fakeproject *x)
{
    return (void *)(t_ptr_int)x->folder;
}

// Answers the path code's questions about the current project and about packages. The test fills
// in both fields before installing it; left alone, they mean no project and no package.
class ProjectInterface : public vekcore_default_interface {
public:
    // Borrowed: the test that sets it also frees it.
    object *project = nullptr;
    short package = 0;
    object *event_getproject(object **) override { return project; }
    short packages_getpackagepath_caseinsensitive(const char *name) override
    {
        // An unknown package gives 0. Case is ignored, so "mypkg" and "MyPkg" both match, and the
        // converted name takes its spelling from the folder on disk, not from the request.
        return strcasecmp(name, "mypkg") == 0 ? package : 0;
    }
};

TEST(PathNameConform, KindsToAbsoluteAndBack)
{
    const filetest::Home &h = filetest::home();
    std::string app = native(path_getapppath());
    std::string temp = native(path_tempfolder());
    std::string user = native(path_uservekfolder());
    // An empty name would turn an expected value such as "Linux:" + app + "/help" into a name at
    // the volume's root, so stop before the table is built from it.
    ASSERT_FALSE(app.empty());
    ASSERT_FALSE(temp.empty());
    ASSERT_FALSE(user.empty());
    struct {
        std::string src;
        // In the rows, styles 2, 3 and 4 write colons, slashes and backslashes. Type 0 keeps the
        // kind of name, 1 asks for a full name with its volume, 3 for a native name without one,
        // and 2, 4 and 6 to 9 fold a known folder back into its short prefix: "/x" in the home
        // folder becomes "~/x" with type 7.
        long style, type;
        std::string dst;
    } cases[] = {
        {h.home + "/a.txt", 3, 1, "Linux:" + h.home + "/a.txt"},
        {"Linux:" + h.home + "/a.txt", 3, 3, h.home + "/a.txt"},
        {"Linux:/home/ann/a.txt", 2, 0, "Linux:home:ann:a.txt"},
        {"Linux:/home/ann/a.txt", 4, 0, "Linux:\\home\\ann\\a.txt"},
        {"Linux:home:ann", 3, 0, "Linux:/home/ann"},
        {"./patchers/a.vekpat", 3, 1, "Linux:" + app + "/patchers/a.vekpat"},
        {":patchers:a.vekpat", 3, 1, "Linux:" + app + "/patchers/a.vekpat"},
        {"Linux:" + app + "/x/y", 3, 2, "./x/y"},
        {"~/x", 3, 1, "Linux:" + h.home + "/x"},
        {"~", 3, 1, "Linux:" + h.home + "/"},
        {"Linux:" + h.home + "/x", 3, 7, "~/x"},
        {h.home + "/x", 3, 7, "~/x"},
        {"Desktop:/x", 3, 1, "Linux:" + h.desktop + "/x"},
        {"desktop:/x", 3, 1, "Linux:" + h.desktop + "/x"},
        {"Linux:" + h.desktop + "/x", 3, 6, "Desktop:/x"},
        {"desktop:/x", 3, 0, "desktop:/x"},
        {"DESKTOP:/x", 3, 1, "DESKTOP:/x"},         // only the first letter's case is free
        {"Tempfolder:/t.txt", 3, 1, "Linux:" + temp + "/t.txt"},
        {"Tempfolder:/t.txt", 3, 3, temp + "/t.txt"},
        {temp + "/t.txt", 3, 8, "Tempfolder:/t.txt"},
        {"Uservek:/u", 3, 1, "Linux:" + user + "/u"},
        {"Linux:" + user + "/u", 3, 9, "Uservek:/u"},
        {"Q31:/help", 3, 1, "Linux:" + app + "/help"},
        {"Linux:" + app + "/help", 3, 4, "Q31:/help"},
        {"Linux:/a/../b", 3, 1, "Linux:/b"},
        {"Linux:/a/./b", 3, 1, "Linux:/a/b"},
        {"Linux:/../x", 3, 1, "Linux:/"},          // ".." above the volume ends the walk
        {"/", 3, 1, "Linux:/"},
        {"Linux:/", 3, 3, "/"},
        {"/usr/lib", 1, 5, "/usr/lib"},               // native names pass unchanged
        {"Linux:/usr/lib", 1, 5, "/usr/lib"},
        {"Data:/x/y", 3, 3, "/media/Data/x/y"},      // a volume not mounted
        {"", 3, 0, ""},
        {"plain.txt", 3, 0, "plain.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conform(c.src, c.style, c.type), c.dst) << c.src << " style " << c.style << " type " << c.type;
}

TEST(PathNameConform, NamesOutsideTheTargetFolderFail)
{
    const filetest::Home &h = filetest::home();
    struct {
        std::string src;
        long type;
    } cases[] = {
        {"Linux:/etc/x", 7},          // not in the home folder
        {"Linux:/etc/x", 2},          // not in the application folder
        {"Linux:/etc/x", 6},
        {"Linux:" + h.home + "x/y", 7}, // shares the home's text but lies beside it
        {"~/x", 6},                   // a virtual kind other than the target
        {"Desktop:/x", 2},
        {"./x", 4},
        {"Project:/x", 1},            // no current project
        {"Patcher:/x", 1},            // no current patcher
        {"Package:/nopackage/x", 1},
    };
    for (const auto &c : cases) {
        // Filled beforehand so that the empty string checked below must come from the call. A
        // buffer that started out empty would pass even if a failure left it untouched.
        char out[VEK_PATH_MAX] = "junk";
        EXPECT_EQ(path_nameconform(c.src.c_str(), out, 3, c.type), -1) << c.src << " type " << c.type;
        EXPECT_STREQ(out, "") << c.src;
    }
    char out[VEK_PATH_MAX];
    // A null source or a null buffer gives the same -1 as a name that cannot be converted. The
    // buffer starts uninitialized here, so its contents are not examined.
    EXPECT_EQ(path_nameconform(nullptr, out, 3, 1), -1);
    EXPECT_EQ(path_nameconform("/x", nullptr, 3, 1), -1);
}

TEST(PathNameConform, MountedVolumesStandForVolumes)
{
    std::vector<volumemount> mounts = {{"/media/ann/Data", "Data"}, {"/mnt/Stick", "Stick"}};
    // Takes the address of a local vector, which has to outlive its use. The checks up to the
    // reset are EXPECTs, which do not return early, so a failing row cannot skip it.
    path_setvolumes_for_test(&mounts);
    struct {
        std::string src;
        // Type 1 puts the volume name in place of the mount point, type 3 does the reverse:
        // "/media/ann/Data/x/y" loses "/media/ann/Data" and gains "Data:", giving "Data:/x/y". The
        // mount point alone still gets a slash, "Data:/".
        long type;
        std::string dst;
    } cases[] = {
        {"/media/ann/Data/x/y", 1, "Data:/x/y"},
        {"/media/ann/Data", 1, "Data:/"},
        {"/mnt/Stick/a", 1, "Stick:/a"},
        {"Data:/x/y", 3, "/media/ann/Data/x/y"},
        {"Stick:/a", 3, "/mnt/Stick/a"},
        {"/media/ann/Database/x", 1, "Linux:/media/ann/Database/x"}, // not that mount point
        {"/media/other/x", 1, "Linux:/media/other/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conform(c.src, 3, c.type), c.dst) << c.src;
    path_setvolumes_for_test(nullptr);
}

TEST(PathNameConform, PluginDescriptionsRoundTrip)
{
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    std::string settings = pathname(prefs);
    struct {
        // The prefix selects both the folder and the file extension. A slash inside a plug-in name
        // becomes "&#47;" so that it cannot split the file name. In "A&#47;B" the ampersand itself
        // becomes "&#38;", giving "A&#38;#47;B"; otherwise the way back would produce "A/B".
        std::string name, folder, file;
    } cases[] = {
        {"Q31_VST3:/My Synth", "VST3s", "My Synth.vst3info"},
        {"Q31_AU:/Acme/Verb Hall", "AudioUnits", "Acme&#47;Verb Hall.auinfo"},
        {"Q31_VST:/A&#47;B", "VSTs", "A&#38;#47;B.vstinfo"},
    };
    for (const auto &c : cases) {
        std::string abs = conform(c.name, 3, 1);
        EXPECT_EQ(abs, settings + "/" + c.folder + "/" + c.file) << c.name;
        EXPECT_EQ(conform(abs, 3, 11), c.name) << abs;
    }
    EXPECT_EQ(conform("Q31_VST3:/", 3, 1), settings + "/VST3s/");
    // A name already of the target kind is still tidied: the description's extension is dropped.
    EXPECT_EQ(conform("Q31_AU:/x.auinfo", 3, 11), "Q31_AU:/x");
}

TEST(PathNameConform, ProjectPatcherAndPackageFolders)
{
    filetest::Tree t;
    short proj = t.id("proj"), pkg = t.id("packages/MyPkg");
    if (!s_projectclass) {
        s_projectclass = class_new("filetest_project", nullptr, nullptr, sizeof(fakeproject), nullptr, 0, 0);
        class_addmethod(s_projectclass, (method)project_getpath, "getprojectpath", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_projectclass);
    }
    fakeproject *p = (fakeproject *)object_alloc(s_projectclass);
    // Returning here is harmless to later tests, since the interface has not been installed yet.
    ASSERT_NE(p, nullptr);
    p->folder = proj;
    ProjectInterface iface;
    iface.project = (object *)p;
    iface.package = pkg;
    vekcore_set_interface(&iface);
    EXPECT_EQ(conform("Project:/a/b.txt", 3, 1), "Linux:" + t.path("proj/a/b.txt"));
    EXPECT_EQ(conform("Linux:" + t.path("proj/a"), 3, 13), "Project:/a");
    EXPECT_EQ(conform("Package:/mypkg/help/x.vekhelp", 3, 1), "Linux:" + t.path("packages/MyPkg/help/x.vekhelp"));
    EXPECT_EQ(conform("Package:/mypkg/help/x.vekhelp", 3, 0), "Package:/mypkg/help/x.vekhelp");
    // Uninstall first, then free: iface still points to the project, and iface itself ends with
    // this test.
    vekcore_set_interface(nullptr);
    object_free(p);
    // With the interface gone there is no current project, so the name that converted above now
    // fails, which conform reports as "<error>".
    EXPECT_EQ(conform("Project:/a", 3, 1), "<error>");
}

TEST(PathNameUtilities, SeparatorsAndKinds)
{
    struct {
        const char *name;
        short has;
        // Not the same as has: "a/b" contains a separator yet sets 0 here, while "a\\b", "/a/b"
        // and names with a volume set 1.
        char flag;
        // Kind tells how a relative name begins: 1 for a colon, 2 for a dot, 0 when it is not
        // relative. Style is -1 where no style fits, as for a backslash name without a volume.
        short relative, kind, style;
        // Not derived from the style: "Vol:\\a" has style 4 but reports ':'.
        char sep;
    } cases[] = {
        {"a.txt", 0, 0, 0, 0, -1, 0},
        {":a:b", 1, 1, 1, 1, 2, ':'},
        {"./a/b", 1, 1, 1, 2, 3, '/'},
        {".\\a", 1, 1, 1, 2, -1, '\\'},
        {"/a/b", 1, 1, 0, 0, 3, '/'},
        {"a/b", 1, 0, 0, 0, 3, '/'},
        {"Vol:/a", 1, 1, 0, 0, 3, '/'},
        {"Vol:\\a", 1, 1, 0, 0, 4, ':'},
        {"Vol:a:b", 1, 1, 0, 0, 2, ':'},
        {"a\\b", 1, 1, 0, 0, -1, '\\'},
    };
    for (const auto &c : cases) {
        // Preset to a value that no row expects, so a call that forgets to write its output is
        // noticed even where 0 is the answer.
        char flag = 9;
        short kind = 9;
        EXPECT_EQ(path_namehasseparators(c.name, &flag), c.has) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
        EXPECT_EQ(path_nameisrelative(c.name, &kind), c.relative) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(path_getstyle(c.name), c.style) << c.name;
        EXPECT_EQ(path_getseparator(c.name), c.sep) << c.name;
    }
    char flag = 9;
    EXPECT_EQ(path_namehasseparators(nullptr, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST(PathNameUtilities, SplittingAndLastNames)
{
    struct {
        // A trailing separator is ignored, so "Linux:/home/" splits into "Linux:/" and "home". A
        // folder directly at the root keeps its slash. A name without separators lands in folder,
        // not file, yet is still its own last name.
        const char *name, *folder, *file, *last;
    } cases[] = {
        {"Linux:/home/a.txt", "Linux:/home", "a.txt", "a.txt"},
        {"Linux:/home/", "Linux:/", "home", "home"},
        {"Linux:/a.txt", "Linux:/", "a.txt", "a.txt"},
        {"/a.txt", "/", "a.txt", "a.txt"},
        {"Vol:a:b", "Vol:a", "b", "b"},
        {"plain", "plain", "", "plain"},
    };
    for (const auto &c : cases) {
        char folder[VEK_PATH_MAX], file[VEK_PATH_MAX], last[VEK_PATH_MAX];
        ASSERT_EQ(path_splitnames(c.name, folder, file), 0);
        EXPECT_STREQ(folder, c.folder) << c.name;
        EXPECT_STREQ(file, c.file) << c.name;
        path_lastname(c.name, last);
        EXPECT_STREQ(last, c.last) << c.name;
    }
    struct {
        const char *name;
        // Decides which separator is appended. One that is already there is not doubled, and an
        // empty name stays empty.
        long style;
        const char *out;
    } finals[] = {{"Linux:/a", 3, "Linux:/a/"}, {"Linux:/a/", 3, "Linux:/a/"}, {"V:a", 2, "V:a:"},
                  {"V:\\a", 4, "V:\\a\\"},     {"", 3, ""}};
    for (const auto &f : finals) {
        char buf[VEK_PATH_MAX];
        // The function edits its argument in place, so it needs a writable copy with room for one
        // more character.
        std::strcpy(buf, f.name);
        path_finalseparator(buf, f.style);
        EXPECT_STREQ(buf, f.out) << f.name;
    }
}

TEST(PathNameUtilities, Normalize)
{
    struct {
        const char *in;
        // The separator to split at. With '/', "Vol:/a/b/../c" drops "b" together with the ".."
        // and becomes "Vol:/a/c"; a ".." directly below the volume has nothing to drop and leaves
        // "Vol:/".
        char sep;
        const char *out;
    } cases[] = {
        {"Vol:/a/b/../c", '/', "Vol:/a/c"}, {"Vol:/a/./b", '/', "Vol:/a/b"}, {"Vol:/a..b/c", '/', "Vol:/a..b/c"},
        {"Vol:/a/..", '/', "Vol:/"},        {"Vol:/..", '/', "Vol:/"},      {"/a/../b", '/', "/b"},
        {"Vol:a:b:..:c", ':', "Vol:a:c"},   {"Vol:/a/b", '/', "Vol:/a/b"},
        /* only a "." or ".." between separators or at the end is folded; a
         * name without one keeps even its doubled separators */
        {"/a/b/.", '/', "/a/b"},            {"Vol:/a/b/..//", '/', "Vol:/a"}, {"Vol:/a//./b", '/', "Vol:/a/b"},
        {"Vol:/a//b", '/', "Vol:/a//b"},    {"./a/b", '/', "./a/b"},        {"Vol:/a/.../b", '/', "Vol:/a/.../b"},
        {"Vol:/a/.b/c.", '/', "Vol:/a/.b/c."}, {"..", '/', "../"},
    };
    for (const auto &c : cases) {
        char buf[VEK_PATH_MAX];
        std::strcpy(buf, c.in);
        path_normalize(buf, c.sep);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(PathNameUtilities, PluginNamesAndUrls)
{
    // Includes text that already looks like an escape, whole or broken off. Such names must come
    // back unchanged rather than decoded once too often.
    for (const char *name : {"plain", "a/b:c\\d", "x&#47;y", "&#;&#12", "&amp;"}) {
        char safe[VEK_PATH_MAX], back[VEK_PATH_MAX];
        path_sanitizeplugname(name, safe);
        EXPECT_EQ(std::strpbrk(safe, "/:\\"), nullptr) << name;
        path_desanitizeplugname(safe, back);
        EXPECT_STREQ(back, name);
    }
    filetest::Tree t;
    t.file("with space/page one.html");
    // A bare file name is looked up through the search path, so the folder has to be on it before
    // path_tourl is called.
    path_searchpath_add(t.id("with space"), 0);
    char url[VEK_PATH_MAX];
    // The part from "#" or "?" on is set aside for the lookup and appended as it was. Hence the
    // space in the file name becomes "%20" while the one in "#part 2" stays.
    ASSERT_EQ(path_tourl("page one.html#part 2", url), 0);
    EXPECT_EQ(std::string(url), "file://" + t.path("with%20space/page%20one.html") + "#part 2");
    ASSERT_EQ(path_tourl("page one.html?q=1", url), 0);
    EXPECT_EQ(std::string(url), "file://" + t.path("with%20space/page%20one.html") + "?q=1");
    EXPECT_EQ(path_tourl("missing.html", url), -1);
    // The search path is shared by the whole process, so take the folder off again before the tree
    // goes away.
    path_removepath(t.id("with space"));
}

} // namespace
