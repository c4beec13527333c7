// Dependency lists of a patcher and the collective built from them: the
// abstractions found on the search path (one entry per file, naming every
// patcher that uses it), the listing, and a collective that loads again
// with every abstraction found when the package that held them is off;
// a collective opened again while it opens is refused.
#include "environment/packages/dependencylist.h"
#include "environment/packages/packages.h"
#include "environment/packages/tests/fixture.h"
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
    Project()
    {
        write(vektest::test_home().root + "/library/abs/twoabs.vekpat", boxes_patcher({"fooabs"}));
        write(folder + "/top.vekpat", boxes_patcher({"fooabs", "twoabs"}));
        path_build(&g_path_pathlist_search, folder_id(vektest::test_home().root + "/library/abs"), 0);
        top = fileload("top.vekpat", folder_id(folder));
    }
    ~Project()
    {
        if (top)
            object_free(top);
    }
};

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
    std::vector<std::string> sources = sources_of(foo);
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"top.vekpat", "twoabs.vekpat"}));
    EXPECT_NE(dependencylist_getnamed(x, gensym("twoabs.vekpat"), kDocs, 2), nullptr);
    EXPECT_EQ(dependencylist_getsize(x), 2);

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
    for (long i = 0; i < xpcoll_entrycount(c); i++)
        names.push_back(xpcoll_entryat(c, i)->filename->name);
    xpcoll_dereference(c);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fooabs.vekpat", "top.vekpat", "twoabs.vekpat"}));

    // with the package off, only the collective holds "fooabs"
    packages_enablepackage_internal(gensym("Foo"), 0, 0);
    PostCapture posts;
    fileload("top.vkf", folder_id(p.folder));
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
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
    t_dependencylist *x = dependencylist_new(p.top);
    fs::rename(vektest::test_home().root + "/library/abs/twoabs.vekpat", p.folder + "/moved.vekpat");
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("keep.vkf", folder_id(p.folder), &coll), 0);
    PostCapture posts;
    EXPECT_EQ(dependencylist_buildcollective(x, coll, 0), -1);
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
short s_reopenfolder;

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
    if (!s_reopener) {
        s_reopener = class_new("dep_reopen", (method)reopener_new, nullptr, sizeof(Reopener), nullptr, ATOM_DEFSYM, 0);
        class_register(gensym("box"), s_reopener);
    }
    const std::string folder = vektest::test_home().root + "/selfish";
    const std::string inner = "{\"patcher\": {\"fileversion\": 1, \"boxes\": ["
                              "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\"}},"
                              "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"print inner\"}},"
                              "{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"dep_reopen self.vkf\"}}],"
                              "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n";
    fs::create_directories(folder);
    s_reopenfolder = folder_id(folder);
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("self.vkf", s_reopenfolder, &coll), 0);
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
