// Path ids and names, opening files by path id, and file lookup over the
// default and search lists.
#include "kernel/files/tests/filetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises path ids, name conversion, file access by id, types by suffix and file lookup, using
// real files in temporary trees. Folders become negative short ids through path_new_from_folder,
// and the other calls take such an id together with a name. Lookup tests go through locate(),
// which gives locatefile_extended a private buffer because the call rewrites the name. The search
// list, the default path and the volume list are process-wide, so tests clear or restore what they
// change, and the test that fills the folder table does so in a child process.
const t_fourcc JSON = VEK_FOURCC('J', 'S', 'O', 'N'), TEXT = VEK_FOURCC('T', 'E', 'X', 'T'),
               ELFX = VEK_FOURCC('E', 'L', 'F', 'X'), FOLD = VEK_FOURCC('f', 'o', 'l', 'd');

using filetest::pathname;
using filetest::Tree;

TEST(PathIds, StableNeverReusedOneIdPerFolder)
{
    // These answers hold only while there is no default path, so they are skipped if something has
    // already set one.
    if (path_getdefault() == 0) { // id 0 with an empty default list fails everywhere
        char out[VEK_PATH_MAX];
        EXPECT_EQ(path_topotentialname(0, "a", out, 0), -1);
        EXPECT_EQ(path_toabsolutesystempath(0, "a", out), -1);
        EXPECT_EQ(path_exists(0, ""), 0);
    }
    Tree t;
    t.folder("a");
    t.folder("b");
    short a = t.id("a"), b = t.id("b");
    EXPECT_LT(a, 0);
    EXPECT_LT(b, 0);
    EXPECT_NE(a, b);
    // The id belongs to the folder and not to its spelling: a trailing slash, a "..", the "Linux:"
    // prefix and a symbolic link all lead to the same one.
    EXPECT_EQ(path_new_from_folder((t.root() + "/a/").c_str()), a);
    EXPECT_EQ(path_new_from_folder((t.root() + "/b/../a").c_str()), a);
    EXPECT_EQ(path_new_from_folder(("Linux:" + t.root() + "/a").c_str()), a);
    symlink((t.root() + "/a").c_str(), (t.root() + "/link").c_str());
    EXPECT_EQ(path_new_from_folder((t.root() + "/link").c_str()), a);
    // A missing folder, a plain file and null all give 0, which is why real ids can be tested
    // against 0.
    EXPECT_EQ(path_new_from_folder((t.root() + "/none").c_str()), 0);
    EXPECT_EQ(path_new_from_folder(t.file("f.txt").c_str()), 0);
    EXPECT_EQ(path_new_from_folder(nullptr), 0);
}

TEST(PathIds, SameFolderFromManyThreadsGetsOneId)
{
    Tree t;
    std::vector<std::string> folders;
    for (int i = 0; i < 8; i++)
        folders.push_back(t.folder("f" + std::to_string(i)));
    // One slot per thread, made before the threads start, so each thread appends only to its own
    // vector and no lock is needed.
    std::vector<std::vector<short>> ids(4);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; k++)
        threads.emplace_back([&, k] {
            for (const std::string &f : folders)
                ids[k].push_back(path_new_from_folder(f.c_str()));
        });
    for (std::thread &th : threads)
        th.join();
    // All four threads name the same eight folders in the same order, so whichever registers a
    // folder first, the lists must come out equal.
    for (int k = 1; k < 4; k++)
        EXPECT_EQ(ids[k], ids[0]);
}

/* Fills the folder table of a child process: the first folder left out is
 * named once, in the console, and later ones are left out silently. */
TEST(PathIds, AFullTableNamesTheFirstFolderLeftOutOnce)
{
    Tree t;
    std::string filler = t.folder("filler"), left = t.folder("left"), later = t.folder("later");
    // The return value becomes the child's exit code and tells which step failed, 2 to 5; 0 means
    // that everything held.
    auto child = [&]() -> int {
        t_pathobject po;
        if (pathobject_fromnative(&po, filler) != 0)
            return 2;
        short id;
        do {
            // Clearing the id makes each round register the same folder as a new entry. The loop
            // ends at -32767, the last id, or at 0 if registration fails early, which is reported
            // as 3.
            po.id = 0;
            id = path_newfrompathobject(&po);
        } while (id != 0 && id != -32767);
        if (id != -32767)
            return 3;
        // Capturing starts only once the table is full, so the one line expected comes from the
        // two refused folders.
        PostCapture posts;
        if (path_new_from_folder(left.c_str()) != 0 || path_new_from_folder(later.c_str()) != 0)
            return 4;
        std::vector<PostedLine> lines = posts.lines();
        std::string want = "the folder table is full (32767 folders): " + left + " and the folders after it are left out";
        return lines.size() == 1 && lines[0].text == want && lines[0].kind == POST_KIND_ERROR ? 0 : 5;
    };
    // Ids are never given back, so filling the table in the test process itself would leave none
    // for later tests.
    EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}

TEST(PathNames, ConversionsBothWays)
{
    Tree t;
    std::string file = t.file("docs/a.vekpat");
    short docs = t.id("docs");
    char out[VEK_PATH_MAX];
    EXPECT_EQ(pathname(docs, "a.vekpat"), "Linux:" + file);
    EXPECT_EQ(pathname(docs, ""), "Linux:" + t.root() + "/docs");
    // Names an item only if it exists, unlike path_topotentialname with a last argument of 0,
    // which just joins folder and name. With 1 that call requires the item too.
    EXPECT_EQ(pathname(docs, "missing.vekpat"), "<error>");
    ASSERT_EQ(path_topotentialname(docs, "missing.vekpat", out, 0), 0);
    EXPECT_EQ(std::string(out), "Linux:" + t.root() + "/docs/missing.vekpat");
    EXPECT_EQ(path_topotentialname(docs, "missing.vekpat", out, 1), -1);
    ASSERT_EQ(path_toabsolutesystempath(docs, "a.vekpat", out), 0);
    EXPECT_EQ(std::string(out), file);
    EXPECT_EQ(pathname(-32000, "a"), "<error>");
    EXPECT_EQ(pathname(path_new_from_folder("/"), "tmp"), "Linux:/tmp");

    struct {
        std::string name;
        short path;
        std::string file;
    } cases[] = {
        {file, docs, "a.vekpat"},
        {"Linux:" + file, docs, "a.vekpat"},
        {t.root() + "/docs", docs, ""},                 // a folder gives its own id
        {"Linux:" + t.root() + "/docs/", docs, ""},
    };
    for (const auto &c : cases) {
        short path = 0;
        // Starts as "junk" to show that a folder's name clears the file part instead of leaving
        // the buffer untouched.
        char name[512] = "junk";
        EXPECT_EQ(path_frompathname(c.name.c_str(), &path, name), 0) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(std::string(name), c.file) << c.name;
    }
    short path = 0;
    char name[512];
    EXPECT_EQ(path_frompathname((t.root() + "/nofolder/a.txt").c_str(), &path, name), -1);
    // a name that does not exist yet is split only by the potential form
    EXPECT_EQ(path_frompathname((t.root() + "/docs/new.txt").c_str(), &path, name), -1);
    ASSERT_EQ(path_frompotentialpathname((t.root() + "/docs/new.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, docs);
    EXPECT_EQ(std::string(name), "new.txt");
    EXPECT_EQ(path_frompotentialpathname((t.root() + "/nofolder/a.txt").c_str(), &path, name), -1);
    // A bare name has no folder part to take an id from, so it is refused, not searched for.
    EXPECT_EQ(path_frompathname("a.txt", &path, name), -1);
}

TEST(PathNames, AppPathIsTheProgramsFolder)
{
    char exe[4096];
    // readlink writes no terminator, so one byte is held back for the zero set below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    // Keeps what stands before the last slash: "/opt/x/test" gives "/opt/x".
    std::string folder(exe, std::string(exe).rfind('/'));
    short app = path_getapppath();
    ASSERT_LT(app, 0);
    EXPECT_EQ(path_getapppath(), app);
    char out[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(app, "", out), 0);
    EXPECT_EQ(std::string(out), folder);
}

TEST(PathFiles, CreateWriteReopenRead)
{
    Tree t;
    short dir = t.id();
    _filestruct *f = nullptr;
    ASSERT_EQ(path_createsysfile("data.txt", dir, TEXT, &f), 0);
    long count = 5;
    ASSERT_EQ(sysfile_write(f, &count, "hello"), VEK_ERR_NONE);
    EXPECT_EQ(path_closesysfile(f), 0);
    EXPECT_EQ(path_exists(dir, "data.txt"), 1);
    EXPECT_EQ(path_exists(dir, "nothing.txt"), 0);
    // An empty name asks about the folder itself.
    EXPECT_EQ(path_exists(dir, ""), 1);

    ASSERT_EQ(path_opensysfile("data.txt", dir, &f, PATH_READ_PERM), 0);
    char buffer[16] = {};
    // The count goes in as the room available and comes back as the bytes read: 16 are asked for,
    // 5 exist, and the string is cut to 5.
    count = sizeof buffer;
    sysfile_read(f, &count, buffer);
    EXPECT_EQ(std::string(buffer, (size_t)count), "hello");
    path_closesysfile(f);

    ASSERT_EQ(path_createsysfile("data.txt", dir, TEXT, &f), 0); // an existing file is reused as it is
    path_closesysfile(f);
    struct stat st;
    ASSERT_EQ(stat((t.root() + "/data.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5);

    t.folder("sub");
    EXPECT_EQ(path_opensysfile("missing.txt", dir, &f, PATH_READ_PERM), -1);
    EXPECT_EQ(path_opensysfile("sub", dir, &f, PATH_READ_PERM), -1); // a folder is not a file
    EXPECT_EQ(path_opensysfile("data.txt", -32000, &f, PATH_RW_PERM), -1);
    EXPECT_EQ(path_closesysfile(nullptr), -1);
}

// Suffixes match without regard to case, as "a.VEKHELP" shows, and only the last part of a name
// counts: the dot in "dir.d/file" belongs to the folder, so the type is 0.
TEST(PathTypes, BySuffix)
{
    struct {
        const char *name;
        t_fourcc type;
    } cases[] = {
        {"a.vekpat", JSON}, {"a.VEKHELP", JSON}, {"a.json", JSON},    {"a.txt", TEXT},
        {"x.vkl_x86_64", ELFX}, {"s.mid", VEK_FOURCC('M', 'i', 'd', 'i')}, {"noext", 0},
        {"a.unknown", 0},   {"dir.d/file", 0},   {nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(path_typeofname(c.name), c.type) << (c.name ? c.name : "null");
}

// locatefile_extended with a fresh name buffer; "" when not found.
struct located {
    std::string name;
    short path;
    t_fourcc type;
};
located locate(const char *name, std::vector<t_fourcc> types = {})
{
    // Full path size, not the length of the name, because completion can lengthen it: "b" comes
    // back as "b.vekpat".
    char buffer[VEK_PATH_MAX];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    located r{"", 0, 0};
    if (locatefile_extended(buffer, &r.path, &r.type, types.data(), (short)types.size()) == 0)
        r.name = buffer;
    return r;
}

// Every test starts with an empty search list and the same files. The name top.txt exists both at
// the top and in other, so the id returned shows which folder was searched first.
class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_searchpath_clear();
        t.file("top.txt");
        t.file("sub/b.vekpat");
        t.file("sub/deeper/c.json");
        t.file("sub/help.vekhelp");
        t.file(".hidden/d.txt");
        t.file("node_modules/e.txt");
        t.file("flat/f.txt");
        t.file("flat/under/g.txt");
        t.file("other/top.txt");
    }
    void TearDown() override { path_searchpath_clear(); }
    Tree t;
};

TEST_F(Locate, RecursiveSearchSkipsHiddenAndNodeModules)
{
    path_searchpath_add(t.id(), 1);
    struct {
        const char *name;
        std::vector<t_fourcc> types;
        std::string found, folder;
    } cases[] = {
        {"top.txt", {}, "top.txt", ""},
        {"b.vekpat", {}, "b.vekpat", "sub"},
        {"c.json", {JSON}, "c.json", "sub/deeper"},
        {"b", {JSON}, "b.vekpat", "sub"},             // completed by suffix
        {"c", {TEXT, JSON}, "c.json", "sub/deeper"},
        {"b", {TEXT}, "", ""},
        {"b", {}, "", ""},                            // no types, no completion
        {"b.vekpat", {TEXT}, "", ""},                 // there, but not of a wanted type
        {"help", {JSON}, "", ""},                     // help files are never completed
        {"help.vekhelp", {JSON}, "help.vekhelp", "sub"},
        {"d.txt", {}, "", ""},
        {"e.txt", {}, "", ""},
        {"g.txt", {}, "g.txt", "flat/under"},
        {"deeper", {FOLD}, "deeper", "sub"},
        {"deeper", {}, "", ""},                       // folders only when asked for
        {"", {}, "", ""},
    };
    for (const auto &c : cases) {
        located r = locate(c.name, c.types);
        EXPECT_EQ(r.name, c.found) << c.name;
        if (!c.found.empty()) {
            EXPECT_EQ(r.path, t.id(c.folder)) << c.name;
            // A found name without a known suffix can only be a folder in these cases, so "deeper"
            // is expected as FOLD.
            EXPECT_EQ(r.type, path_typeofname(c.found.c_str()) ? path_typeofname(c.found.c_str()) : FOLD) << c.name;
        }
    }
}

TEST_F(Locate, FlatFoldersDefaultFirstAndFullNames)
{
    path_searchpath_add(t.id("flat"), 0);
    path_searchpath_add(t.id("flat"), 1); // listed once, as added first
    EXPECT_EQ(locate("f.txt").name, "f.txt");
    // The second, recursive add does not change the first entry, so flat/under stays unsearched.
    EXPECT_EQ(locate("g.txt").name, "");

    path_searchpath_add(t.id(), 0);
    path_searchpath_add(t.id("other"), 0);
    EXPECT_EQ(locate("top.txt").path, t.id()); // search folders in the order added
    short saved = path_getdefault();
    path_setdefault(t.id("other"), 0);
    EXPECT_EQ(path_getdefault(), t.id("other"));
    EXPECT_EQ(locate("top.txt").path, t.id("other")); // the default path comes first
    if (saved)
        path_setdefault(saved, 0);

    // A full name is resolved directly: sub is not among the search folders, yet its file is
    // found. The wanted types still apply, as the TEXT case shows.
    located r = locate(("Linux:" + t.root() + "/sub/b.vekpat").c_str(), {JSON});
    EXPECT_EQ(r.name, "b.vekpat");
    EXPECT_EQ(r.path, t.id("sub"));
    EXPECT_EQ(locate((t.root() + "/sub/b.vekpat").c_str(), {TEXT}).name, "");
    EXPECT_EQ(locate((t.root() + "/sub/none.vekpat").c_str()).name, "");

    // Nothing found earlier may be remembered once the list is cleared, so f.txt is gone as well.
    path_searchpath_clear();
    EXPECT_EQ(locate("f.txt").name, "");
}

TEST_F(Locate, RootIsNeverBuiltRecursively)
{
    PostCapture posts;
    path_searchpath_add(path_new_from_folder("/"), 1);
    EXPECT_TRUE(posts.contains("cannot build search path from root directory", POST_KIND_ERROR));
    // The refused add lists nothing at all, not even the root's own items.
    EXPECT_EQ(locate("tmp", {FOLD}).name, "");
    path_searchpath_add(path_new_from_folder("/"), 0);
    // Without recursion the root is accepted, and its tmp folder is found with the root's id as
    // the path.
    EXPECT_EQ(locate("tmp", {FOLD}).path, path_new_from_folder("/"));
}

// The root and each volume's mount point are roots; a folder beneath a
// mount point, or one where no volume is mounted, is not.
TEST(PathRoots, TheRootAndMountPointsOfVolumes)
{
    Tree t;
    t.folder("Data/sub");
    std::vector<volumemount> mounts = {{t.root() + "/Data", "Data"}};
    struct {
        const std::vector<volumemount> *mounts;
        std::string folder;
        // Roots answer -1 and not 1, so callers should test for nonzero.
        short root;
    } cases[] = {
        {nullptr, "/", -1},
        {nullptr, t.root(), 0},
        {nullptr, t.root() + "/Data", 0},
        {&mounts, "/", -1},
        {&mounts, t.root() + "/Data", -1},
        {&mounts, t.root() + "/Data/sub", 0},
        {&mounts, t.root(), 0},
    };
    for (const auto &c : cases) {
        // Set for each case, so the same Data folder is tried as an ordinary folder and as a mount
        // point.
        path_setvolumes_for_test(c.mounts);
        EXPECT_EQ(path_isroot(path_new_from_folder(c.folder.c_str())), c.root) << c.folder << (c.mounts ? " mounted" : "");
    }
    // Removes the test's volumes before the local vector goes out of scope.
    path_setvolumes_for_test(nullptr);
}

} // namespace
