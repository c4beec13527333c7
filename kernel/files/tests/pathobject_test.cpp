// Path objects and file references: registration and equality, aliases
// (symbolic links), packages, resolving names, potential names, system
// paths and the path-list walk.
#include "kernel/files/tests/filetest.h"

#include <cstring>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using filetest::Tree;

TEST(PathObjects, RegistrationAndEquality)
{
    Tree t;
    t.folder("a/b");
    t_pathobject x, y;
    ASSERT_EQ(pathobject_fromstring(&x, ("Linux:" + t.path("a")).c_str()), 0);
    // Reaches the same folder by another route, through "a/b" and back up, so equality cannot rest
    // on the text that was passed in.
    ASSERT_EQ(pathobject_fromstring(&y, (t.path("a/b") + "/..").c_str()), 0);
    EXPECT_EQ(x.id, 0);
    EXPECT_EQ(pathobject_equal(&x, &y), 1);
    EXPECT_EQ(pathobject_lookup(&x), 0);   // not registered yet
    // Registers the folder and returns its id, which is negative. Asking again through y must find
    // that entry instead of making a second one.
    short id = pathobject_genpath_dir(&x);
    EXPECT_LT(id, 0);
    EXPECT_EQ(pathobject_genpath_dir(&y), id);
    EXPECT_EQ(pathobject_lookup(&y), id);
    EXPECT_EQ(pathobject_equal(&x, nullptr), 0);
    EXPECT_EQ(x.key, pathobject_revlowerhash(t.path("a").c_str()));
    // Lower case first, then reversed: "/A/Bc" becomes "/a/bc" and then "cb/a/".
    EXPECT_STREQ(pathobject_revlowerhash("/A/Bc")->name, "cb/a/");

    // a folder replaced by another at the same name is another folder
    std::string old = t.path("a/b");
    t_pathobject before;
    ASSERT_EQ(pathobject_fromnative(&before, old), 0);
    short oldid = pathobject_genpath_dir(&before);
    // Moved, not deleted: the old folder stays in existence, so the file system cannot give its
    // inode number to the new folder of the same name.
    rename(old.c_str(), (old + "-moved").c_str());
    // Creates the missing folder "a/b" again along with the file.
    t.file("a/b/x.txt");
    t_pathobject after;
    ASSERT_EQ(pathobject_fromnative(&after, old), 0);
    EXPECT_EQ(pathobject_equal(&before, &after), 0);
    EXPECT_NE(pathobject_genpath_dir(&after), oldid);

    EXPECT_EQ(pathobject_fromstring(&x, t.path("a/b/x.txt").c_str()), -1); // a file is no folder
    EXPECT_EQ(pathobject_fromstring(&x, t.path("none").c_str()), -1);
}

TEST(PathObjects, FileReferencesAndAliases)
{
    Tree t;
    // Five bytes, the size expected further down.
    t.file("dir/real.txt", "hello");
    t.folder("dir/sub");
    t.folder("dir/thing.vko");
    symlink(t.path("dir/real.txt").c_str(), t.path("dir/alias.txt").c_str());
    symlink(t.path("dir/sub").c_str(), t.path("dir/subalias").c_str());
    symlink(t.path("dir/nothing").c_str(), t.path("dir/broken").c_str());
    short dir = t.id("dir");

    t_fileref ref;
    ASSERT_EQ(fileref_frompath(&ref, dir, "real.txt"), 0);
    EXPECT_EQ(ref.flags & FILEREF_FOLDER, 0);
    EXPECT_EQ(fileref_getfiletype(&ref, 0), kTypeText);
    EXPECT_EQ(fileref_folderid(&ref), dir);
    t_uint64 mod = 0, size = 0;
    ASSERT_EQ(fileref_getdatesandsize(&ref, &mod, nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_GT(mod, (t_uint64)kEpoch1904);

    ASSERT_EQ(fileref_frompath(&ref, dir, "alias.txt"), 0);   // resolved: the target's own name
    EXPECT_STREQ(ref.name->name, "real.txt");
    ASSERT_EQ(fileref_frompath(&ref, dir, "subalias"), 0);
    EXPECT_EQ(fileref_getfiletype(&ref, 0), kTypeFolder);
    EXPECT_EQ(fileref_frompath(&ref, dir, "broken"), 0);       // unresolvable: stays a link
    EXPECT_EQ(fileref_frompath(&ref, dir, "none"), -1);
    // Refused even though the path leads to an existing file: the name has to lie in the given
    // folder, not climb out of it.
    EXPECT_EQ(fileref_frompath(&ref, dir, "../dir/real.txt"), -1);

    // A process-wide switch. While it is off, a reference to a link keeps the link's own name. It
    // is turned on again below because the other tests count on it.
    g_path_resolvealiases = false;
    ASSERT_EQ(fileref_frompath(&ref, dir, "alias.txt"), 0);
    EXPECT_STREQ(ref.name->name, "alias.txt");
    g_path_resolvealiases = true;

    ASSERT_EQ(fileref_frompath(&ref, dir, "thing.vko"), 0);
    EXPECT_EQ(fileref_ispackage(&ref), 1);
    // On disk this is a folder, but its extension makes it a package with a type of its own. The
    // plain folder "sub" below reports kTypeFolder.
    EXPECT_EQ(fileref_getfiletype(&ref, 0), VEK_FOURCC('k', 'W', 'o', 'X'));
    ASSERT_EQ(fileref_frompath(&ref, dir, "sub"), 0);
    EXPECT_EQ(fileref_ispackage(&ref), 0);
    EXPECT_EQ(fileref_getfiletype(&ref, 0), kTypeFolder);

    ASSERT_EQ(fileref_frompath(&ref, 0, ("Linux:" + t.path("dir/real.txt")).c_str()), 0); // path 0: a full name
    EXPECT_STREQ(ref.name->name, "real.txt");
}

TEST(PathObjects, ResolvingAndParsing)
{
    Tree t;
    t.file("dir/a.txt");
    t.folder("dir/sub");
    t.folder("dir/pack.vko");
    symlink(t.path("dir/a.txt").c_str(), t.path("dir/alink.txt").c_str());
    symlink(t.path("dir/sub").c_str(), t.path("dir/sublink").c_str());
    short dir = t.id("dir");
    struct {
        const char *name;
        // A name that leads to a folder moves into the folder id and leaves the name empty; one
        // that leads to a file keeps the folder it is in.
        short folder;
        const char *out;
    } cases[] = {
        {"a.txt", dir, "a.txt"},
        {"sub", t.id("dir/sub"), ""},
        {"pack.vko", dir, "pack.vko"},   // a package is a file
        {"alink.txt", dir, "a.txt"},     // a link: what it names
        {"sublink", t.id("dir/sub"), ""},
    };
    for (const auto &c : cases) {
        char name[VEK_PATH_MAX];
        // path_resolvefile reads the name from this buffer and writes the result back into it, so
        // each row needs a fresh, full-sized copy.
        std::strcpy(name, c.name);
        short out = 0;
        ASSERT_EQ(path_resolvefile(name, dir, &out), 0) << c.name;
        EXPECT_EQ(out, c.folder) << c.name;
        EXPECT_STREQ(name, c.out) << c.name;
    }
    char name[VEK_PATH_MAX] = "missing";
    short out = 0;
    EXPECT_EQ(path_resolvefile(name, dir, &out), -1);

    t_pathobject po;
    char file[VEK_PATH_MAX];
    // Splits a full name into a folder object and a file name. The object carries no id until
    // pathobject_genpath_dir supplies one.
    ASSERT_EQ(pathobject_parse(t.path("dir/a.txt").c_str(), &po, file, 0), 0);
    EXPECT_STREQ(file, "a.txt");
    EXPECT_EQ(pathobject_genpath_dir(&po), dir);
    ASSERT_EQ(pathobject_parse(("Linux:" + t.path("dir/sub")).c_str(), &po, file, 0), 0);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(pathobject_genpath_dir(&po), t.id("dir/sub"));

    // a link is followed whether or not references resolve theirs as made
    struct {
        const char *name;
        const char *file;
        short folder;
    } links[] = {{"dir/alink.txt", "a.txt", dir}, {"dir/sublink", "", t.id("dir/sub")}};
    for (bool resolve : {true, false}) {
        // Parsing must give the same answer under both settings, unlike fileref_frompath, which
        // keeps a link's name while the switch is off.
        g_path_resolvealiases = resolve;
        for (const auto &l : links) {
            ASSERT_EQ(pathobject_parse(t.path(l.name).c_str(), &po, file, 0), 0) << l.name << resolve;
            EXPECT_STREQ(file, l.file) << l.name << resolve;
            EXPECT_EQ(pathobject_genpath_dir(&po), l.folder) << l.name << resolve;
        }
    }
    g_path_resolvealiases = true;
}

TEST(PathObjects, SystemPathsAndUnicode)
{
    Tree t;
    t.file("dir/é.txt");
    short dir = t.id("dir");
    char out[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(dir, "é.txt", out), 0);
    EXPECT_EQ(std::string(out), t.path("dir/é.txt"));
    ASSERT_EQ(path_toabsolutesystempath(dir, "new.txt", out), 0);   // potential: need not exist
    ASSERT_EQ(path_toabsoluteplatformpath(dir, "é.txt", out, 0), 0);
    EXPECT_EQ(std::string(out), t.path("dir/é.txt"));
    // Unlike the system path above, the platform path is made for existing items, so the same new
    // name fails here.
    EXPECT_EQ(path_toabsoluteplatformpath(dir, "new.txt", out, 0), -1);
    std::string deep(600, 'd');
    EXPECT_EQ(path_toabsolutesystempath(dir, deep.c_str(), out), -1);   // never cut to 511

    unsigned short *units = nullptr;
    long count = 0;
    // Allocates the array of units; the caller owns it and releases it with sysmem_freeptr once
    // the name has been converted back.
    ASSERT_EQ(path_topotentialunicodename(dir, "é.txt", &units, &count), 0);
    short back = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_fromunicodepathname(units, &back, name, 1), 0);
    EXPECT_EQ(back, dir);
    EXPECT_STREQ(name, "é.txt");
    sysmem_freeptr(units);

    _filestruct *f = nullptr;
    ASSERT_EQ(path_opensysfile("é.txt", dir, &f, PATH_READ_PERM), 0);
    short folder = 0;
    // Recovers folder and name from the open file alone, so this has to happen before it is
    // closed.
    ASSERT_EQ(path_infoforopensysfile(f, name, &folder), 0);
    EXPECT_EQ(folder, dir);
    EXPECT_STREQ(name, "é.txt");
    sysfile_close(f);
}

// A reference's name is the item's canonical one, however it was written:
// links on the way are followed, a final one only when asked, and "." /
// ".." and doubled slashes are resolved as the system resolves them.
TEST(PathObjects, ReferencesAreMadeUnderTheCanonicalName)
{
    Tree t;
    t.file("dir/sub/f.txt");
    // The link's name comes first and its target second, the reverse of symlink.
    t.link("dir/lsub", t.path("dir/sub"));
    t.link("dir/lf", t.path("dir/sub/f.txt"));
    t.link("dir/broken", t.path("dir/nothing"));
    char buf[PATH_MAX];
    // The tree may itself lie behind a link, so the expected names start from its resolved path.
    // Otherwise correct canonical names would differ from the table.
    ASSERT_NE(realpath(t.path("dir").c_str(), buf), nullptr);
    const std::string dir = buf, file = dir + "/sub/f.txt";
    struct {
        const char *name;
        // Concerns just the last component. "dir/lsub/f.txt" resolves to the real file either way,
        // while "dir/lf" without following stays "dir/lf".
        bool follow;
        std::string out;   // empty: no reference
    } cases[] = {
        {"dir/sub/f.txt", true, file},
        {"dir/lsub/f.txt", true, file},
        {"dir/lsub/f.txt", false, file},
        {"dir/lf", true, file},
        {"dir/lf", false, dir + "/lf"},
        {"dir/broken", false, dir + "/broken"},
        {"dir/broken", true, ""},
        {"dir/sub//f.txt//", true, file},
        {"dir/./sub/f.txt", false, file},
        {"dir/sub/../sub/f.txt", true, file},
        {"dir/lsub/../sub/f.txt", false, file},
        {"dir/sub", true, dir + "/sub"},
        {"dir/missing/f.txt", true, ""},
        {"dir/sub/f.txt/x", true, ""},
        {"dir/sub/none", false, ""},
    };
    for (const auto &c : cases) {
        platref ref;
        bool made = platref_make(&ref, t.path(c.name), c.follow);
        ASSERT_EQ(made, !c.out.empty()) << c.name << " " << c.follow;
        if (!made)
            continue;
        struct stat st;
        // lstat does not follow a final link. For "dir/lf" made without following, the device and
        // inode compared below must be those of the link, not of its target.
        ASSERT_EQ(lstat(c.out.c_str(), &st), 0) << c.out;
        EXPECT_EQ(ref.path, c.out) << c.name << " " << c.follow;
        EXPECT_EQ(ref.dev, st.st_dev) << c.name;
        EXPECT_EQ(ref.ino, st.st_ino) << c.name;
    }
    // The root has no parent folder and no last component, so it is checked apart from the table,
    // with and without following.
    for (bool follow : {true, false}) {
        platref root;
        ASSERT_TRUE(platref_make(&root, "/", follow));
        EXPECT_EQ(root.path, "/");
    }
}

TEST(PathObjects, PathListWalk)
{
    // Declared from the tail forward so that each link can point to the next. The list runs a, b,
    // c with the ids -1, -2, -3.
    t_pathlink c = {-3, -3, 0, nullptr, 0, 0}, b = {-2, -2, 0, &c, 0, 0}, a = {-1, -1, 0, &b, 0, 0};
    short id = 0;
    std::vector<short> seen;
    // The id is both position and result: 0 asks for the first entry, and each returned id asks
    // for the one after it. After -3 the call fails and ends the loop.
    while (path_getnext(&a, &id) == 0)
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<short>{-1, -2, -3}));
    // An id that is not in the list has no successor, so the walk fails instead of starting over.
    id = -7;
    EXPECT_EQ(path_getnext(&a, &id), -1);
    id = 0;
    EXPECT_EQ(path_getnext(nullptr, &id), -1);
}

} // namespace
