// Dependency lists of a patcher and the collective built from them: the
// abstractions found on the search path (one entry per file, naming every
// patcher that uses it), the listing, and a collective that loads again
// with every abstraction found when the package that held them is off;
// a collective opened again while it opens is refused.
#include "environment/packages/dependencylist.h"
#include "environment/packages/packages.h"
#include "environment/packages/tests/fixture.h"
#include "environment/questions.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_dependencies.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "tests/support/home.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace pkgtest;

namespace {

// Builds the JSON of a patcher with one newobj box per text and no lines. Ids count from 1 and a
// comma goes before each box but the first: {"fooabs", "twoabs"} gives obj-1 and obj-2. The texts
// go in unescaped, so a text holding a quote or a backslash would break the JSON.
std::string boxes_patcher(const std::vector<std::string> &texts)
{
    std::string boxes;
    for (size_t i = 0; i < texts.size(); i++)
        boxes += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                 "\", \"vekclass\": \"newobj\", \"text\": \"" + texts[i] + "\"}}";
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": [" + boxes + "], \"lines\": []}}\n";
}

// A top patcher using "fooabs" (package Foo) and "twoabs" (the library),
// which uses "fooabs" too.
struct Project {
    std::string folder = vektest::test_home().root + "/project";
    void *top = nullptr;
    // The order matters: the library file is written and its folder put on the search path before
    // top.vekpat is loaded, so that both names can be found when its boxes are made.
    Project()
    {
        write(vektest::test_home().root + "/library/abs/twoabs.vekpat", boxes_patcher({"fooabs"}));
        write(folder + "/top.vekpat", boxes_patcher({"fooabs", "twoabs"}));
        path_build(&g_path_pathlist_search, folder_id(vektest::test_home().root + "/library/abs"), 0);
        top = fileload("top.vekpat", folder_id(folder));
    }
    // The top patcher may be null here, because a test that fails its first ASSERT_NE returns
    // early and still runs this destructor.
    ~Project()
    {
        if (top)
            object_free(top);
    }
};

// Passing a null array asks dependency_getsources to supply one, which the caller then frees; the
// names are copied into strings first. A failed call gives an empty list.
std::vector<std::string> sources_of(t_dependency *d)
{
    long n = 0;
    symbol **s = nullptr;
    std::vector<std::string> out;
    if (dependency_getsources(d, &n, &s) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(s[i]->name);
    sysmem_freeptr(s);
    return out;
}

// The file types a lookup by name may match; passed to dependencylist_getnamed together with their
// count, 2.
const t_fourcc kDocs[] = {VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('T', 'E', 'X', 'T')};

} // namespace

TEST(DependencyList, OneEntryPerFileNamingEveryUser)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    t_dependencylist *x = dependencylist_new(p.top);
    t_dependency *foo = dependencylist_getnamed(x, gensym("fooabs"), kDocs, 2);
    ASSERT_NE(foo, nullptr) << "a name without its suffix matches the file";
    EXPECT_STREQ(dependency_getname(foo)->name, "fooabs.vekpat");
    EXPECT_EQ(dependency_getpath(foo), folder_id(user_packages() + "/foo/patchers"));
    // The order of the sources is not part of what is checked, so they are sorted first. The top
    // patcher uses the file directly, twoabs.vekpat through its own box.
    std::vector<std::string> sources = sources_of(foo);
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"top.vekpat", "twoabs.vekpat"}));
    EXPECT_NE(dependencylist_getnamed(x, gensym("twoabs.vekpat"), kDocs, 2), nullptr);
    // Three uses make two entries: top uses fooabs and twoabs, and twoabs uses fooabs again, which
    // adds a source to the existing entry instead of a new entry.
    EXPECT_EQ(dependencylist_getsize(x), 2);

    // With an array supplied, the count going in is its capacity. The entry has two sources and
    // the array one slot, so the call must return -1 rather than write past the end.
    long count = 1;
    symbol *one[1];
    symbol **into = one;
    EXPECT_EQ(dependency_getsources(foo, &count, &into), -1) << "too small a buffer is refused";

    PostCapture posts;
    dependencylist_dumpall(x);
    EXPECT_TRUE(posts.contains("dependencies: 2 total\n"));
    EXPECT_TRUE(posts.contains("  name=fooabs.vekpat\n"));
    EXPECT_TRUE(posts.contains("    sources=[top.vekpat, twoabs.vekpat]\n") ||
                posts.contains("    sources=[twoabs.vekpat, top.vekpat]\n"));
    // A list made with dependencylist_new belongs to the caller. It is freed here, before the
    // Project destructor frees the patcher it was made from.
    object_free(x);
}

TEST(DependencyList, CollectiveLoadsAgainWithEveryDependency)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    ASSERT_EQ(jpatcher_buildcollective(p.top, "top.vkf", folder_id(p.folder)), 0);
    t_xpcoll *c = xpcoll_open("top.vkf", folder_id(p.folder), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    std::vector<std::string> names;
    // The names are copied into strings while the collective is still held, so nothing is read
    // from its entries after the dereference below.
    for (long i = 0; i < xpcoll_entrycount(c); i++)
        names.push_back(xpcoll_entryat(c, i)->filename->name);
    xpcoll_dereference(c);
    std::sort(names.begin(), names.end());
    // The top patcher is an entry itself, next to its two dependencies, and fooabs.vekpat is
    // stored once although two patchers use it.
    EXPECT_EQ(names, (std::vector<std::string>{"fooabs.vekpat", "top.vekpat", "twoabs.vekpat"}));

    // with the package off, only the collective holds "fooabs"
    packages_enablepackage_internal(gensym("Foo"), 0, 0);
    PostCapture posts;
    fileload("top.vkf", folder_id(p.folder));
    // The package is turned on again before anything is checked, so that later tests find it
    // enabled whatever the outcome here.
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
    // Neither top.vekpat nor twoabs.vekpat has a box that prints, so the bangs come from fooabs:
    // one from its box in top and one from its box inside twoabs.
    EXPECT_EQ(posts.count("bang"), 2u) << ::testing::PrintToString(posts.console());
    for (const std::string &line : posts.console())
        EXPECT_EQ(line.find("fooabs: No such object"), std::string::npos) << line;
}

TEST(DependencyList, MissingFileFailsTheBuildAndKeepsTheOldCollective)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    ASSERT_EQ(jpatcher_buildcollective(p.top, "keep.vkf", folder_id(p.folder)), 0);
    const std::string before = read(p.folder + "/keep.vkf");
    // The list is made while twoabs.vekpat is still in place. Moving the file afterwards leaves an
    // entry whose file can't be found, which is the failure the build has to report.
    t_dependencylist *x = dependencylist_new(p.top);
    fs::rename(vektest::test_home().root + "/library/abs/twoabs.vekpat", p.folder + "/moved.vekpat");
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("keep.vkf", folder_id(p.folder), &coll), 0);
    PostCapture posts;
    EXPECT_EQ(dependencylist_buildcollective(x, coll, 0), -1);
    // Abandoning marks the write as failed but does not finish it: endwrite is still called,
    // returns -1 and leaves the earlier keep.vkf as it was. The collective is freed only after
    // that.
    xpcoll_abandonwrite(coll);
    EXPECT_EQ(xpcoll_endwrite(coll), -1);
    xpcoll_free(coll);
    object_free(x);
    fs::rename(p.folder + "/moved.vekpat", vektest::test_home().root + "/library/abs/twoabs.vekpat");
    EXPECT_EQ(read(p.folder + "/keep.vkf"), before);
    EXPECT_TRUE(posts.contains("could not build a collective: 'twoabs.vekpat' was not found"));
}

// A box that opens a collective while it is made, as a patcher's object
// opening its own document would.
struct Reopener {
    object ob;
};
vekclass *s_reopener;
// The box gets only the file name as its argument, so the test passes the folder through this
// static. It must be set before the collective is opened.
short s_reopenfolder;

// Opens the collective named by the box's argument before the object itself is allocated, so the
// second open falls inside the first. Its result is ignored: the box is made even when the open is
// refused.
void *reopener_new(symbol *name)
{
    xpcoll_open(name->name, s_reopenfolder, VEK_FOURCC('v', 'k', '@', 'c'), 1, 0, nullptr);
    return object_alloc(s_reopener);
}

// A collective whose patcher holds a box that opens the collective again:
// refused by name where it comes round, the patcher loads once, and the
// open ends.
TEST(DependencyList, ACollectiveOpenedAgainWhileItOpensIsRefused)
{
    // The class is kept in a static and registered once, so running the test again in the same
    // process does not register it a second time.
    if (!s_reopener) {
        s_reopener = class_new("dep_reopen", (method)reopener_new, nullptr, sizeof(Reopener), nullptr, ATOM_DEFSYM, 0);
        class_register(gensym("box"), s_reopener);
    }
    const std::string folder = vektest::test_home().root + "/selfish";
    // The loadbang is wired to the print box, so each load of this patcher posts one "bang" and
    // the number of bangs tells how often it was loaded. The third box is the one that opens
    // self.vkf again.
    const std::string inner = "{\"patcher\": {\"fileversion\": 1, \"boxes\": ["
                              "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\"}},"
                              "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"print inner\"}},"
                              "{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"dep_reopen self.vkf\"}}],"
                              "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n";
    fs::create_directories(folder);
    s_reopenfolder = folder_id(folder);
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("self.vkf", s_reopenfolder, &coll), 0);
    // The handle is sized to the text alone, without a terminating zero, so its size is exactly
    // the length of the JSON.
    t_handle h = sysmem_newhandle((long)inner.size());
    std::memcpy(*h, inner.data(), inner.size());
    EXPECT_TRUE(xpcoll_addhandle(coll, h, "inner.vekpat", VEK_FOURCC('J', 'S', 'O', 'N'), 0, 0,
                                 XPCENTRY_FLAG_LOAD | XPCENTRY_FLAG_MAIN, 0));
    sysmem_freehandle(h);
    ASSERT_EQ(xpcoll_endwrite(coll), 0);
    xpcoll_free(coll);

    PostCapture posts;
    xpcoll_open("self.vkf", s_reopenfolder, VEK_FOURCC('v', 'k', '@', 'c'), 1, 0, nullptr);
    EXPECT_EQ(posts.count(folder + "/self.vkf: opened again while it opens, refused"), 1u)
        << ::testing::PrintToString(posts.texts());
    EXPECT_EQ(posts.count("bang"), 1u) << ::testing::PrintToString(posts.texts());
    std::vector<void *> opened;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the vector
    // travels through the second argument. Patchers are only collected here and freed after the
    // walk, so the walk never goes over a patcher that has just been freed.
    patcher_eachdo([](void *p, void *arg) -> long {
        symbol *name = object_attr_getsym(p, gensym("filename"));
        if (name && std::string(name->name) == "inner.vekpat")
            ((std::vector<void *> *)arg)->push_back(p);
        return 0;
    }, &opened);
    EXPECT_EQ(opened.size(), 1u);
    for (void *p : opened)
        object_free(p);
}

namespace {

// Turns each record of an array into one line of key=value pairs in the dictionary's own order,
// such as "name=fooabs.vekpat type=JSON implicit=1". A missing key gives {"absent"}, while an
// empty array gives an empty list, so tests can tell the two apart.
std::vector<std::string> records_text(_dictionary *d, const char *key)
{
    std::vector<std::string> out;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE)
        return {"absent"};
    for (long i = 0; i < n; i++) {
        if (!atomisdictionary(av + i)) {
            out.push_back("not a record");
            continue;
        }
        _dictionary *e = (_dictionary *)atom_getobj(av + i);
        std::string line;
        long m = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(e, &m, &keys);
        for (long k = 0; k < m; k++) {
            // The value holds a full path that depends on the test's home folder, so it is left
            // out of the line and checked separately where it matters.
            if (keys[k] == gensym("bootpath"))
                continue;
            atom a;
            dictionary_getatom(e, keys[k], &a);
            // A value that is not a long is read as a symbol, so records with other kinds of
            // values do not suit this helper.
            line += std::string(k ? " " : "") + keys[k]->name + "=" +
                    (atom_gettype(&a) == ATOM_LONG ? std::to_string(atom_getlong(&a)) : atom_getsym(&a)->name);
        }
        dictionary_freekeys(e, m, keys);
        out.push_back(line);
    }
    return out;
}

// Writes the text to a file and loads it from there. The result may be null, and the caller frees
// it.
void *load_text(const std::string &folder, const std::string &name, const std::string &text)
{
    write(folder + "/" + name, text);
    return fileload(name.c_str(), folder_id(folder));
}

} // namespace

// The explicit records: read from "dependencies" (what is not a record is
// skipped, a name held twice kept once), listed by "dependency dump",
// written back as read, and gone when a document without them is read.
TEST(DependencyList, ExplicitRecordsAreReadDumpedAndWritten)
{
    const std::string folder = vektest::test_home().root + "/explicit";
    void *p = load_text(folder, "explicit.vekpat",
                        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": [], \"dependencies\": ["
                        "{\"name\": \"sounds\", \"type\": \"fold\"}, 7, {\"name\": \"notes.txt\", \"type\": \"TEXT\"},"
                        "{\"name\": \"sounds\", \"type\": \"fold\"}, {\"type\": \"TEXT\"}]}}\n");
    ASSERT_NE(p, nullptr);
    // Of the five elements two remain: the number 7 is no record, the second "sounds" repeats a
    // name, and the last record has no name.
    EXPECT_EQ(jpatcher_getnumdependencies((_jpatcher *)p), 2);
    symbol *name = nullptr;
    // Starts at a non-zero value so that the check for 0 below proves the failed call cleared it.
    // Index 2 is one past the last of the two records.
    t_fourcc type = 1;
    EXPECT_EQ(jpatcher_getdependencyat((_jpatcher *)p, 2, &name, &type), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(type, 0u);
    // Type 0 matches the record already held as TEXT, so the name counts as present and is not
    // added again.
    EXPECT_EQ(jpatcher_adddependency((_jpatcher *)p, gensym("notes.txt"), 0), -1) << "any type matches";

    PostCapture posts;
    atom a[2];
    atom_setsym(a, gensym("dump"));
    object_method_typed(p, gensym("dependency"), 1, a, nullptr);
    EXPECT_EQ(posts.console(), (std::vector<std::string>{"patcher dependencies:", "  sounds (fold)", "  notes.txt (TEXT)"}));

    _dictionary *d = dictionary_new();
    jpatcher_savedependencies((_jpatcher *)p, d);
    EXPECT_EQ(records_text(d, "dependencies"), (std::vector<std::string>{"name=sounds type=fold", "name=notes.txt type=TEXT"}));
    object_free(d);

    // what the patcher writes into its file reads back the same
    t_handle h = nullptr;
    ASSERT_EQ(jpatcher_savetohandle((_jpatcher *)p, &h), 0);
    // Built from the handle's size, so the text need not end with a zero.
    std::string saved(*h, (size_t)sysmem_handlesize(h));
    sysmem_freehandle(h);
    void *again = load_text(folder, "again.vekpat", saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(jpatcher_getnumdependencies((_jpatcher *)again), 2);
    object_free(again);

    d = dictionary_new();
    // Restoring replaces the list instead of adding to it: the empty dictionary has no
    // "dependencies", so both records go.
    jpatcher_restoredependencies((_jpatcher *)p, d);
    EXPECT_EQ(jpatcher_getnumdependencies((_jpatcher *)p), 0);
    posts.clear();
    object_method_typed(p, gensym("dependency"), 1, a, nullptr);
    EXPECT_EQ(posts.console(), (std::vector<std::string>{"patcher dependencies:"})) << "the heading alone";
    jpatcher_savedependencies((_jpatcher *)p, d);
    // An empty list writes no key at all, unlike "dependency_cache", which is written as an empty
    // array.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("dependencies")));
    object_free(d);
    object_free(p);
}

// "dependency_cache": the found files by name in byte order, implicit ones
// marked; the top patcher only; an empty array when there are none.
TEST(DependencyList, CacheListsTheFoundFilesOfTheTopPatcherOnly)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    _dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_doappenddependencycachetodictionary(p.top, d, 1), 0);
    EXPECT_EQ(records_text(d, "dependency_cache"),
              (std::vector<std::string>{"name=fooabs.vekpat type=JSON implicit=1", "name=twoabs.vekpat type=JSON implicit=1"}));
    // the search path's folders have negative ids: their files carry their path
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, gensym("dependency_cache"), &n, &av);
    // Must stop the test on failure, since the second element is read next. Byte order puts
    // twoabs.vekpat there.
    ASSERT_EQ(n, 2);
    const char *bootpath = "";
    dictionary_getstring((_dictionary *)atom_getobj(av + 1), gensym("bootpath"), &bootpath);
    EXPECT_EQ(std::string(bootpath), vektest::test_home().root + "/library/abs/twoabs.vekpat");
    object_free(d);

    void *sub = nullptr;
    // One dictionary serves both calls: the refused call for the subpatcher must leave it without
    // the key, and the call for the top patcher then adds it.
    d = dictionary_new();
    void *patcher = load_text(p.folder, "withsub.vekpat",
                              "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
                              "\"vekclass\": \"newobj\", \"text\": \"p inner\", \"patcher\": {\"fileversion\": 1, "
                              "\"boxes\": [], \"lines\": []}}}], \"lines\": []}}\n");
    ASSERT_NE(patcher, nullptr);
    long index = 0;
    sub = object_subpatcher(jbox_getobject((_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher)), &index, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jpatcher_doappenddependencycachetodictionary(sub, d, 1), -1);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("dependency_cache")));
    EXPECT_EQ(jpatcher_doappenddependencycachetodictionary(patcher, d, 1), 0);
    EXPECT_EQ(records_text(d, "dependency_cache"), std::vector<std::string>{});
    object_free(d);
    object_free(patcher);
}

// The list kept on a patcher is made once and kept while nothing changes;
// "cleardependencylist" lets the next use make it again.
TEST(DependencyList, PatcherKeepsItsListWhileUnchanged)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    t_dependencylist *first = jpatcher_getdependencylist(p.top);
    ASSERT_NE(first, nullptr);
    // The same pointer twice shows that the list was kept and not rebuilt. The patcher holds on to
    // it, so the test does not free it.
    EXPECT_EQ(jpatcher_getdependencylist(p.top), first);
    EXPECT_EQ(dependencylist_getsize(first), 2);
    EXPECT_EQ(object_method(p.top, gensym("getdependencylist")), (void *)first);
    atom a;
    atom_setsym(&a, gensym("cleardependencylist"));
    object_method_typed(p.top, gensym("dependency"), 1, &a, nullptr);
    // Reads the kept list without making one, so null shows it was dropped; the next call makes it
    // again. The new pointer is not compared with the first, since a new list could land at the
    // same address.
    EXPECT_EQ(jpatcher_getdependencycache((_jpatcher *)p.top), nullptr);
    EXPECT_NE(jpatcher_getdependencylist(p.top), nullptr);
}

// "dependency build" asks where to write and builds the collective there;
// cancelled, it does nothing.
TEST(DependencyList, BuildMessageWritesTheCollectiveOrReportsTheFailure)
{
    Project p;
    ASSERT_NE(p.top, nullptr);
    auto choose = [&](const std::string &name) {
        const std::string chosen = p.folder + "/" + name;
        // The path is captured by value because the answer is called later, when the question
        // comes up and this helper has already returned.
        vek_question_answer_in_advance([chosen](const VekQuestion &) { return VekAnswer(1, chosen); });
    };
    atom a;
    atom_setsym(&a, gensym("build"));
    choose("built.vkf");
    object_method_typed(p.top, gensym("dependency"), 1, &a, nullptr);
    EXPECT_TRUE(exists(p.folder + "/built.vkf"));

    PostCapture posts;
    vek_question_answer_in_advance(2); // cancelled: nothing happens
    posts.clear();
    object_method_typed(p.top, gensym("dependency"), 1, &a, nullptr);
    EXPECT_TRUE(posts.texts().empty()) << ::testing::PrintToString(posts.texts());
    // No answer left over means the question was really asked and took the cancel; otherwise the
    // silence checked above could just mean that the message did nothing.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}
