// The search path: building lists with the scan rules, removal, the
// file-name cache with its watch and rescans, preference entries with
// "veksearchpaths.txt", text preference files and the kernel object's
// messages.
#include "kernel/files/tests/filetest.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using filetest::pathname;
using filetest::Tree;

// Copies the folder ids in list order, so that one comparison checks both membership and order; a
// null list gives an empty vector.
std::vector<short> ids(t_pathlink *list)
{
    std::vector<short> out;
    for (t_pathlink *n = list; n; n = n->next)
        out.push_back(n->path);
    return out;
}

// The node is the list's own and not a copy, so look it up again after a build or removal; null
// means the folder is not listed.
const t_pathlink *node(t_pathlink *list, short id)
{
    for (t_pathlink *n = list; n; n = n->next)
        if (n->path == id)
            return n;
    return nullptr;
}

// Evaluates a saved preferences file's "vek" messages as the loader would.
class LoaderInterface : public vekcore_default_interface {
public:
    long loads = 0;
    // The messages take effect as they are dispatched, so there is no object to hand back and the
    // result is null even after a good read.
    object *primload(char *name, short path) override
    {
        loads++;
        binbuf *b = binbuf_new();
        if (binbuf_read(b, name, path, 0) == 0) {
            long count = 0;
            atom *atoms = nullptr;
            binbuf_getatoms(b, &count, &atoms);
            // Runs one step past the last atom so that a final message without a semicolon is
            // dispatched too. For "vek setsearchpath 7 path label;" the semicolon is atom 5 and
            // start is 0, which gives 5 - 0 - 2 = 3 arguments beginning at atom 2.
            for (long start = 0, i = 0; i <= count; i++) {
                if (i < count && atoms[i].a_type != ATOM_SEMI)
                    continue;
                // The length test comes first: it keeps the reads of the first two atoms inside
                // the message, and skips empty messages and an empty file, where atoms may still
                // be null.
                if (i - start >= 2 && atom_getsym(atoms + start) == gensym("vek"))
                    dispatch(atom_getsym(atoms + start + 1), i - start - 2, atoms + start + 2);
                start = i + 1;
            }
            sysmem_freeptr(atoms);
        }
        freeobject(b);
        return nullptr;
    }
    // Looks the selector up in the table, which ends at a null name, and calls the function with a
    // null receiver; an unknown selector does nothing. Static, so tests can send a message without
    // a preferences file.
    static void dispatch(symbol *sel, long argc, atom *argv)
    {
        for (const path_vekmessage *m = path_vekmessages(); m->name; m++)
            if (sel == gensym(m->name))
                ((void (*)(void *, symbol *, long, atom *))m->fn)(nullptr, sel, argc, argv);
    }
};

// The path lists are globals shared by the whole process, so they are reset on both sides of each
// test. TearDown runs before the member t is destroyed, so the lists let go of the tree's folders
// first.
class SearchPath : public ::testing::Test {
protected:
    void SetUp() override { path_searchpath_reset_for_test(); }
    void TearDown() override { path_searchpath_reset_for_test(); }
    Tree t;
};

TEST_F(SearchPath, RecursiveBuildsFollowTheScanRules)
{
    t.file("root/b/x.txt");
    t.folder("root/a/deep");
    t.folder("root/.hidden/h");
    t.folder("root/node_modules/m");
    t.folder("root/pack.vko");
    t.file("root/file.txt");
    short root = t.id("root"), a = t.id("root/a"), deep = t.id("root/a/deep"), b = t.id("root/b");
    path_build(&g_path_pathlist_search, root, 1);
    // Depth first and by name: a comes before b although b was made first, and deep follows its
    // parent a directly. The hidden folder, node_modules and pack.vko are not entered.
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{root, a, deep, b}));
    const t_pathlink *n = node(g_path_pathlist_search, deep);
    ASSERT_NE(n, nullptr);
    // root is the folder the build started from, parent the one directly above; for deep the two
    // differ.
    EXPECT_EQ(n->root, root);
    EXPECT_EQ(n->parent, a);
    EXPECT_EQ(n->recursive, 1);

    path_build(&g_path_pathlist_search, root, 0);   // once only
    path_build(&g_path_pathlist_search, a, 1);      // already reached: stays under the first root
    EXPECT_EQ(ids(g_path_pathlist_search).size(), 4u);
    EXPECT_EQ(node(g_path_pathlist_search, a)->root, root);

    short hidden = t.id("root/.hidden");
    path_build(&g_path_pathlist_search, hidden, 1);   // added explicitly, it enters
    EXPECT_NE(node(g_path_pathlist_search, hidden), nullptr);
    EXPECT_NE(node(g_path_pathlist_search, t.id("root/.hidden/h")), nullptr);   // its own scan finds h
}

// The scan looks up only what may be a folder: links are taken as their
// targets, files of every kind are passed over.
TEST_F(SearchPath, RecursiveBuildsTakeLinksAsTheirTargets)
{
    t.folder("root/real/inner");
    t.file("root/real/inner/x.txt");
    t.file("root/f.txt");
    // This link leads to inner, which the scan also reaches through real. The expected list holds
    // inner once, after real, and has no separate entry for the link.
    ASSERT_EQ(symlink(t.path("root/real/inner").c_str(), t.path("root/tofolder").c_str()), 0);
    // Relative targets are resolved from the link's own folder, so this one names root/f.txt and
    // the next a file that does not exist.
    ASSERT_EQ(symlink("f.txt", t.path("root/tofile").c_str()), 0);
    ASSERT_EQ(symlink("missing", t.path("root/dangling").c_str()), 0);
    short root = t.id("root"), real = t.id("root/real"), inner = t.id("root/real/inner");
    path_build(&g_path_pathlist_search, root, 1);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{root, real, inner}));
}

// The support folder's resource folders: each name the packages give that
// is a folder there, or a link to one, enters with its subfolders, in the
// names' order; absent names and files are passed over.
class ResourceNames : public vekcore_default_interface {
public:
    void *packages_getsearchpaths() override { return (void *)names; }
    // Not in alphabetical order, b before a, so the expected list can tell the order of the names
    // from a sorted one. The null ends the array.
    const char *names[6] = {"vektest-res-b", "vektest-res-absent", "vektest-res-file", "vektest-res-link",
                            "vektest-res-a", nullptr};
};

// Works in the real support folder and not in the temporary tree, so it has to clear up its own
// entries there.
TEST_F(SearchPath, ResourceFoldersAreThoseOfTheNamesPresent)
{
    // The calls to mkdir, symlink and the rest take plain paths, so the volume prefix is cut off.
    std::string support = pathname(path_getsupportpath()).substr(std::strlen("Linux:"));
    std::string b = support + "/vektest-res-b", a = support + "/vektest-res-a", link = support + "/vektest-res-link",
                file = support + "/vektest-res-file";
    // rmdir takes only empty folders, so sub has to go before b. Results are ignored because any
    // of the entries may be absent, and unlink removes the link itself, not the folder it names.
    auto clear = [&] {
        rmdir((b + "/sub").c_str());
        for (const std::string &dir : {b, a})
            rmdir(dir.c_str());
        for (const std::string &entry : {link, file})
            unlink(entry.c_str());
    };
    clear();   /* what a run stopped halfway left */
    t.folder("target/inner");
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((b + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(symlink(t.path("target").c_str(), link.c_str()), 0);
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ResourceNames names;
    // names is a local, so the interface is taken out again right after the one call that needs
    // it.
    vekcore_set_interface(&names);
    path_buildresources();
    vekcore_set_interface(nullptr);
    short ib = 0, isub = 0, ilink = 0, iinner = 0, ia = 0;
    EXPECT_EQ(path_getpath(path_getsupportpath(), "vektest-res-b", &ib), 0);
    EXPECT_EQ(path_getpath(ib, "sub", &isub), 0);
    EXPECT_EQ(path_getpath(path_getsupportpath(), "vektest-res-link", &ilink), 0);
    EXPECT_EQ(path_getpath(ilink, "inner", &iinner), 0);
    EXPECT_EQ(path_getpath(path_getsupportpath(), "vektest-res-a", &ia), 0);
    // The support folder itself comes first, then each name present with its subfolders behind it:
    // b and sub, the link and the inner of its target, then a.
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{path_getsupportpath(), ib, isub, ilink, iinner, ia}));
    clear();
}

TEST_F(SearchPath, RemovalByRootParentAndChildren)
{
    t.folder("one/a/b");
    t.folder("two/c");
    short one = t.id("one"), a = t.id("one/a"), b = t.id("one/a/b"), two = t.id("two"), c = t.id("two/c");
    path_addpath(one, 1, 0);
    path_addpath(two, 1, 0);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{one, a, b, two, c}));
    // Takes the nodes whose parent is one, which is a alone; the grandchild b stays listed without
    // its parent.
    path_removechildren(&g_path_pathlist_search, one, 0);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{one, b, two, c}));
    // The final 1 takes c out together with two.
    path_remove(&g_path_pathlist_search, two, 1);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{one, b}));
    // b still has one as its root, so it goes now even though its parent left the list earlier.
    path_removepath(one);   // every node whose root it is
    EXPECT_TRUE(ids(g_path_pathlist_search).empty());

    // Added with a trailing slash and removed below without one: both spellings must reach the
    // same folder.
    path_addnamed(PATH_PREF_SEARCH, (t.path("one/a") + "/").c_str(), 1);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{a, b}));
    path_removenamed(0, t.path("one/a").c_str());
    EXPECT_TRUE(ids(g_path_pathlist_search).empty());
    // Goes to the help list, not the search list, and the 0 leaves two/c out.
    path_addnamed(PATH_PREF_HELP, t.path("two").c_str(), 0);
    EXPECT_EQ(ids(g_path_pathlist_help), (std::vector<short>{two}));
}

TEST_F(SearchPath, DefaultPathIsOneFolder)
{
    // Kept so that the last line can put back the default that was in force before the test.
    short saved = path_getdefault();
    t.folder("d/sub");
    path_setdefault(t.id("d"), 0);
    EXPECT_EQ(path_getdefault(), t.id("d"));
    EXPECT_EQ(ids(g_path_pathlist_default), (std::vector<short>{t.id("d")}));
    path_setdefault(3, 0);   // only table paths
    EXPECT_EQ(path_getdefault(), t.id("d"));
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_STARTUP, 0, 0, nullptr);
    path_setdefault(t.id("d/sub"), 0);   // not during start-up
    // Has to end before the default is restored: within the start-up context path_setdefault is
    // ignored, and saved would not come back.
    eventcontext_end(ec);
    EXPECT_EQ(path_getdefault(), t.id("d"));
    path_setdefault(saved, 0);
}

// Calls the cache's poll until a change arrives (the watch is asynchronous).
long wait_for_change(object *cache)
{
    // Up to 300 polls with 10 ms between them, about three seconds in all; the first non-zero
    // count is returned, and 0 means that no change was seen in time.
    for (int i = 0; i < 300; i++) {
        if (long n = pathcache_fast_poll(cache))
            return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Gives the folder's id, or 0 when the lookup fails. The name is copied because the lookup takes a
// writable buffer, and it must be shorter than VEK_PATH_MAX; an empty types list means no filter
// by type.
short find(const char *name, std::vector<t_fourcc> types = {})
{
    char buf[VEK_PATH_MAX];
    std::strcpy(buf, name);
    short path = 0;
    t_fourcc type = 0;
    return locatefile_extended(buf, &path, &type, types.data(), (short)types.size()) == 0 ? path : 0;
}

TEST_F(SearchPath, CacheFollowsChangesOnDisk)
{
    t.file("lib/one.txt");
    t.file("lib/sub/two.txt");
    short lib = t.id("lib"), sub = t.id("lib/sub");
    path_build(&g_path_pathlist_search, lib, 1);
    path_buildcache();
    object *cache = (object *)path_getcache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(pathcache_fast_containsfolder(cache, lib));
    EXPECT_TRUE(path_insearchpath(sub));
    EXPECT_EQ(find("two.txt"), sub);
    // Not there yet, so the hit further down must come from the watch having noticed the new file.
    EXPECT_EQ(find("three.txt"), 0);

    t.file("lib/sub/three.txt");
    EXPECT_EQ(wait_for_change(cache), 1);
    EXPECT_EQ(find("three.txt"), sub);

    t.file("lib/new/deeper/four.txt");   // a new subtree of a recursive root
    // The new subtree brings more than one folder, so the count is held only to being above zero,
    // unlike the exact 1 for a single file.
    ASSERT_GT(wait_for_change(cache), 0);
    short fresh = t.id("lib/new/deeper");
    EXPECT_EQ(find("four.txt"), fresh);
    const t_pathlink *n = node(g_path_pathlist_search, fresh);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->root, lib);

    filetest::remove_tree(t.path("lib/new"));   // gone with its descendants
    ASSERT_GT(wait_for_change(cache), 0);
    EXPECT_EQ(node(g_path_pathlist_search, fresh), nullptr);
    EXPECT_EQ(find("four.txt"), 0);
    EXPECT_FALSE(pathcache_fast_containsfolder(cache, fresh));

    // No poll stands between this removal and the checks: the cache must drop the folder along
    // with the list, without waiting for the watch.
    path_removepath(lib);   // the cache follows the list
    EXPECT_FALSE(pathcache_fast_containsfolder(cache, lib));
    EXPECT_EQ(find("one.txt"), 0);
}

TEST_F(SearchPath, CacheAnswersByTypeAndOrder)
{
    t.file("p1/song.vekpat");
    t.file("p2/song.vekpat");
    t.file("p2/notes.txt");
    t.folder("p2/folder");
    t.folder(".dot");
    // A cache of the test's own, filled by hand and freed at the end, so the global search list
    // plays no part in the answers.
    object *cache = pathcache_fast_new(0);
    short p1 = t.id("p1"), p2 = t.id("p2");
    // p2 goes in before p1, so the answer below shows that the order of adding decides and not the
    // order of names.
    EXPECT_EQ(pathcache_fast_addfolder(cache, p2), 0);
    EXPECT_EQ(pathcache_fast_addfolder(cache, p1), 0);
    EXPECT_EQ(pathcache_fast_addfolder(cache, p1), -1);   // cached already
    EXPECT_EQ(pathcache_fast_addfolder(cache, t.id(".dot")), -1);   // filtered
    char name[VEK_PATH_MAX] = "song.vekpat";
    short path = 0;
    t_fourcc type = 0;
    ASSERT_EQ(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, p2);   // the folder cached first
    EXPECT_EQ(type, kTypeJson);
    const t_fourcc text[] = {kTypeText}, fold[] = {kTypeFolder};
    // The name matches but its type is kTypeJson, so a lookup restricted to text fails.
    EXPECT_NE(pathcache_fast_locatefile(cache, name, &path, &type, text, 1), 0);
    std::strcpy(name, "folder");
    // A folder is not found by an unfiltered lookup; it has to be asked for by type, as the next
    // line does.
    EXPECT_NE(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(pathcache_fast_locatefile(cache, name, &path, &type, fold, 1), 0);
    // With p2 gone, its song.vekpat no longer hides the one in p1.
    pathcache_fast_removefolder(cache, p2);
    std::strcpy(name, "song.vekpat");
    ASSERT_EQ(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, p1);
    // The file can be located although its folder is not cached: containsfolder still says no for
    // p2 below.
    EXPECT_EQ(pathcache_fast_addfile(cache, p2, "single.txt"), 0);   // one file of an uncached folder
    std::strcpy(name, "single.txt");
    EXPECT_EQ(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    EXPECT_FALSE(pathcache_fast_containsfolder(cache, p2));
    EXPECT_EQ(pathcache_fast_removefile(cache, p2, "single.txt"), 0);
    EXPECT_NE(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    _atomarray *paths = (_atomarray *)object_method(cache, gensym("getpaths"));
    ASSERT_NE(paths, nullptr);
    // Only p1 is left: p2 was removed, and adding its single file did not bring it back as a
    // folder. The caller frees the array.
    EXPECT_EQ(atomarray_getsize(paths), 1);
    object_free(paths);
    PostCapture posts;
    pathcache_fast_dump(cache);
    EXPECT_TRUE(posts.contains("pathcache: 1 folders"));
    object_free(cache);
}

TEST_F(SearchPath, EntryNumbers)
{
    // The steps build on each other and must stay in this order: each stores an entry that later
    // ones find taken.
    struct {
        long index, reading, flags, expected;
    } steps[] = {
        {-1, 0, 1, 1},   // no entries yet: an index below 1 is 1
        {7, 0, 1, 7},
        {2, 1, 1, 5},    // while reading, user entries start at 5
        {0, 0, 1, 1},
        {30, 0, 1, 30},  // grows to exactly the index
        {3, 1, 0x11, 3}, // the application's own entries stay put
    };
    for (const auto &s : steps) {
        // The call returns the number to use and makes room for it; the entry counts as taken once
        // the string is set, here "Linux:/e7" for 7.
        long n = path_expandsearchnames(s.index, s.reading, s.flags);
        EXPECT_EQ(n, s.expected) << s.index;
        path_setprefstring(PATH_PREF_SEARCH, n, gensym(("Linux:/e" + std::to_string(n)).c_str()), s.flags, nullptr, 0);
    }
    // 5 and 7 were filled by the steps above, which leaves 6 as the first free number from 5 on.
    EXPECT_EQ(path_expandsearchnames(5, 1, 1), 6);   // 5 is taken: the next free one
    EXPECT_EQ(path_getprefsize(PATH_PREF_SEARCH), 30);
    EXPECT_EQ(path_getprefsize(PATH_PREF_STARTUP), 1);
    symbol *s = nullptr;
    EXPECT_EQ(path_getprefstring(PATH_PREF_SEARCH, 7, &s), 0);
    EXPECT_STREQ(s->name, "Linux:/e7");
    EXPECT_EQ(path_getprefstring(PATH_PREF_SEARCH, 8, &s), 0);
    EXPECT_STREQ(s->name, "<none>");
    EXPECT_EQ(path_getprefstring(PATH_PREF_SEARCH, 500, &s), 0);   // capped at the count
    EXPECT_STREQ(s->name, "Linux:/e30");
    EXPECT_EQ(path_getprefstring(PATH_PREF_STARTUP, 1, &s), 0);
    EXPECT_STREQ(s->name, "vek-startup");
    long flags = 0;
    path_getprefflags(PATH_PREF_SEARCH, 3, &flags);
    EXPECT_EQ(flags, 0x11);
}

TEST_F(SearchPath, SetSearchPathSavesAndComesBackAtStartup)
{
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    std::string file = path_native(prefs) + "/veksearchpaths.txt";
    // Removes what an earlier run may have left, so that the text read below was written by this
    // test.
    std::remove(file.c_str());
    t.folder("mine/sub");
    t.folder("flat/sub");
    std::string mine = "Linux:" + t.path("mine"), flat = "Linux:" + t.path("flat");
    atom args[3];
    // The arguments are entry number, folder and an optional label; the second message below
    // leaves the label out.
    atom_setlong(args, 7);
    atom_setsym(args + 1, gensym(mine.c_str()));
    atom_setsym(args + 2, gensym("My Folder"));
    path_setsearchpath(gensym("setsearchpath"), 3, args);
    EXPECT_EQ(ids(g_path_pathlist_search), (std::vector<short>{t.id("mine"), t.id("mine/sub")}));
    atom_setlong(args, 0);
    atom_setsym(args + 1, gensym(flat.c_str()));
    // Sent through the message table, as a line of the preferences file would be. Without
    // recursion flat/sub stays out of the list.
    LoaderInterface::dispatch(gensym("setsearchpath_nonrecursive"), 2, args);
    EXPECT_EQ(node(g_path_pathlist_search, t.id("flat/sub")), nullptr);
    symbol *s = nullptr;
    path_getprefstring(PATH_PREF_SEARCH, 1, &s);
    EXPECT_EQ(std::string(s->name), flat);   // index 0 is entry 1
    symbol *label = nullptr;
    path_getpreflabel(PATH_PREF_SEARCH, 7, &label);
    EXPECT_STREQ(label->name, "My Folder");

    std::ifstream in(file);
    std::stringstream saved;
    saved << in.rdbuf();
    // The label is quoted because it contains a space. The leading "vek" and the closing semicolon
    // are what LoaderInterface splits and dispatches on when the file is read back.
    EXPECT_NE(saved.str().find("vek setsearchpath 7 " + mine + " \"My Folder\";\n"), std::string::npos)
        << saved.str();
    EXPECT_EQ(saved.str().find(flat), std::string::npos) << "entries below 5 are the application's own";

    // the next start reads the file back: the entry returns with its folder
    path_searchpath_reset_for_test();
    LoaderInterface loader;
    vekcore_set_interface(&loader);
    path_initprefs();
    vekcore_set_interface(nullptr);
    EXPECT_EQ(loader.loads, 1);
    // 7 is not below 5, so the saved entry keeps its number while the file is read.
    path_getprefstring(PATH_PREF_SEARCH, 7, &s);
    EXPECT_EQ(std::string(s->name), mine);
    EXPECT_NE(node(g_path_pathlist_search, t.id("mine/sub")), nullptr);
    // Entry 1 held flat before the reset; that was not saved, so start-up's own entry stands here,
    // as it does in 2 to 4.
    path_getpreflabel(PATH_PREF_SEARCH, 1, &label);
    EXPECT_STREQ(label->name, "User Library");
    path_getpreflabel(PATH_PREF_SEARCH, 2, &label);
    EXPECT_STREQ(label->name, "Global Library");
    path_getpreflabel(PATH_PREF_SEARCH, 3, &label);
    EXPECT_STREQ(label->name, "Examples");
    path_getpreflabel(PATH_PREF_SEARCH, 4, &label);
    EXPECT_STREQ(label->name, "Snapshots");
    EXPECT_NE(node(g_path_pathlist_search, path_getapppath()), nullptr);
    EXPECT_STREQ(path_gethelpname()->name, "Q31:/help");
    short library = 0;
    EXPECT_EQ(path_getpath(path_uservekfolder(), "Library", &library), 0);
    EXPECT_NE(node(g_path_pathlist_search, library), nullptr);
}

TEST_F(SearchPath, EntryNumbersBeyondTheFolderTableAreRefused)
{
    t.folder("far");
    std::string far = "Linux:" + t.path("far");
    struct {
        // A double, so that one table serves both kinds of atom: 1e9 is sent as a float and the
        // others as whole numbers.
        double index;
        bool refused;
    } cases[] = {{1e9, true}, {40000, true}, {32768, true}, {32767, false}};
    for (const auto &c : cases) {
        // Each case starts from empty lists, so the folder and the entry count checked below are
        // its own doing.
        path_searchpath_reset_for_test();
        PostCapture posts;
        atom args[2];
        if (c.index == 1e9)
            atom_setfloat(args, c.index);
        else
            atom_setlong(args, (t_atom_long)c.index);
        atom_setsym(args + 1, gensym(far.c_str()));
        path_setsearchpath(gensym("setsearchpath"), 2, args);
        // The number is printed whole, so the float 1e9 must appear as 1000000000.
        std::string why = "setsearchpath: entry " + std::to_string((long)c.index) + " is out of range (1 to 32767)";
        // The three checks go together: a refusal posts the error, lists no folder and makes no
        // entries, while 32767 posts nothing, lists the folder and grows the list to 32767.
        EXPECT_EQ(posts.contains(why, POST_KIND_ERROR), c.refused) << c.index;
        EXPECT_EQ(node(g_path_pathlist_search, t.id("far")) == nullptr, c.refused) << c.index;
        EXPECT_EQ(path_getprefsize(PATH_PREF_SEARCH) == 32767, !c.refused) << c.index; // no entries made for a refusal
    }
}

TEST_F(SearchPath, NothingIsSavedForARuntimeTarget)
{
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    std::string file = path_native(prefs) + "/veksearchpaths.txt";
    // Must be gone beforehand: the failing stat at the end then shows that path_setsearchpath
    // wrote no file.
    std::remove(file.c_str());
    filetest::TargetFlags runtime(VEK_TARGET_RUNTIME_APP | VEK_TARGET_RUNTIME_ANY);
    atom args[2];
    // A user entry, not below 5, so being one of the application's own is not what keeps it from
    // being saved.
    atom_setlong(args, 9);
    atom_setsym(args + 1, gensym(("Linux:" + t.path()).c_str()));
    path_setsearchpath(gensym("setsearchpath"), 2, args);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
}

TEST_F(SearchPath, TextPreferences)
{
    // Writes the same four lines on each call, so the test can save identical text twice.
    auto write_sample = [this] {
        binbuf *b = textpreferences_open();
        // One letter for each argument: s a symbol, l a whole number, f a float. "sls" with
        // setoption, 3 and "a b" becomes vek setoption 3 "a b"; with the quotes added for the
        // space. textpreferences_addraw leaves out the leading vek.
        textpreferences_add(b, "sls", gensym("setoption"), 3, gensym("a b"));
        textpreferences_addraw(b, "sf", gensym("raw"), 1.5);
        textpreferences_addoption(b, "sl", gensym("opt"), 1);
        textpreferences_addrect(b, "window", 1, 2, 300, 400);
        return textpreferences_close(b, "prefs.txt", t.id());
    };
    ASSERT_EQ(write_sample(), 0);
    EXPECT_EQ(t.read("prefs.txt"), "vek setoption 3 \"a b\";\nraw 1.5;\nvek setoption opt 1;\nvek window 1 2 300 400;\n");
    // the same text again leaves the file alone; a change replaces it
    struct stat first, again;
    std::string native = t.path() + "/prefs.txt";
    ASSERT_EQ(stat(native.c_str(), &first), 0);
    ASSERT_EQ(write_sample(), 0);
    ASSERT_EQ(stat(native.c_str(), &again), 0);
    // The inode number identifies the file itself: it stays the same when the file is left alone
    // and differs once a new file has taken over the name.
    EXPECT_EQ(again.st_ino, first.st_ino);
    binbuf *changed = textpreferences_open();
    textpreferences_addrect(changed, "window", 1, 2, 300, 401);
    ASSERT_EQ(textpreferences_close(changed, "prefs.txt", t.id()), 0);
    ASSERT_EQ(stat(native.c_str(), &again), 0);
    EXPECT_NE(again.st_ino, first.st_ino);
    EXPECT_EQ(t.read("prefs.txt"), "vek window 1 2 300 401;\n");
    EXPECT_EQ(textpreferences_read("prefs.txt", t.id(), 0), 0);   // only the preferences folder is read
    PostCapture posts;
    EXPECT_EQ(textpreferences_read("missing.txt", 0, 0), -1);
    EXPECT_EQ(textpreferences_read("missing.txt", 0, 1), -1);   // the default hook answers
}

// An object that records the selectors it receives.
struct receiver {
    // Stays first, so that a pointer to the receiver is also a pointer to its object header.
    object ob;
    symbol *last;
};
// Kept for the life of the process, so that the class is made and registered once even if the test
// is repeated.
vekclass *s_receiverclass;

void receiver_anything(receiver *x, symbol *s, long, atom *)
{
    x->last = s;
}

TEST_F(SearchPath, KernelObjectMessages)
{
    const char *expected[] = {"setsearchpath", "setsearchpath_nonrecursive", "sethelppath", "setactionpath",
                              "sendapppath", "dumppathcache"};
    size_t i = 0;
    for (const path_vekmessage *m = path_vekmessages(); m->name; m++, i++) {
        // Stops before expected is read past its end if the table has grown; the check after the
        // loop catches a table that is too short.
        ASSERT_LT(i, 6u);
        EXPECT_STREQ(m->name, expected[i]);
        EXPECT_NE(m->fn, nullptr);
    }
    EXPECT_EQ(i, 6u);

    if (!s_receiverclass) {
        s_receiverclass = class_new("filetest_receiver", nullptr, nullptr, sizeof(receiver), nullptr, 0, 0);
        class_addmethod(s_receiverclass, (method)receiver_anything, "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), s_receiverclass);
    }
    receiver *r = (receiver *)object_alloc(s_receiverclass);
    // Cleared so that the check after the message can tell whether anything arrived.
    r->last = nullptr;
    symbol *name = gensym("filetest_apppath_receiver");
    // sendapppath is given a symbol and reaches the receiver through its thing. The binding is
    // undone before the object is freed, or the symbol would point at freed memory.
    name->thing = r;
    atom a;
    atom_setsym(&a, name);
    LoaderInterface::dispatch(gensym("sendapppath"), 1, &a);
    ASSERT_NE(r->last, nullptr);
    // The path arrives as the selector itself, with a slash at the end, which is why the receiver
    // records selectors and ignores the arguments.
    EXPECT_EQ(std::string(r->last->name), filetest::pathname(path_getapppath()) + "/");
    name->thing = nullptr;
    object_free(r);

    t.folder("help/sub");
    atom_setsym(&a, gensym(("Linux:" + t.path("help")).c_str()));
    LoaderInterface::dispatch(gensym("sethelppath"), 1, &a);
    EXPECT_EQ(ids(g_path_pathlist_help), (std::vector<short>{t.id("help"), t.id("help/sub")}));
    EXPECT_EQ(std::string(path_gethelpname()->name), "Linux:" + t.path("help"));
    EXPECT_EQ(path_setactionpath(gensym("x")), 0);
    long count = 5;
    // Any non-null address will do, as it is not read through: finding null afterwards shows that
    // the call set it.
    short *paths = (short *)&count;
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 0);
    EXPECT_EQ(paths, nullptr);
}

} // namespace
