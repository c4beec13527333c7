// File lookup: the order of the places searched, suffix completion, names
// with folder parts, the restricted mode, folders by name and absolute
// names, and the older entry points.
#include "kernel/files/tests/loadtest.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filetest::Tree;

constexpr t_fourcc TEXT = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc JSON = VEK_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc VEKB = VEK_FOURCC('v', 'e', 'k', 'b');

struct found {
    std::string name;
    short path = 0;
    t_fourcc type = 0;
    short result = 0;
};

found locate(const char *name, std::vector<t_fourcc> types = {}, long flags = -1)
{
    char buf[VEK_PATH_MAX];
    std::snprintf(buf, sizeof buf, "%s", name);
    found f;
    f.result = flags < 0 ? locatefile_extended(buf, &f.path, &f.type, types.data(), (short)types.size())
                         : locatefile_extended_flags(buf, &f.path, &f.type, types.data(), (short)types.size(), flags);
    f.name = buf;
    return f;
}

class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileformat_init();
        path_searchpath_clear();
        t.file("first/a.txt", "a");
        t.file("first/abs.vekpat", "{}");
        t.file("second/a.txt", "a");
        t.file("second/b.vekpat", "{}");
        t.file("second/b.txt", "b");
        t.file("second/only.txt", "o");
        t.file("second/p.pat", "max v2;");
        t.file("second/bin.pat", std::string("\x02\x00\x00\x00pvek", 8));
        t.file("def/a.txt", "a");
        t.folder("second/patches");
        saved = path_getdefault();
    }
    void TearDown() override
    {
        path_searchpath_clear();
        locatefile_setcollectiveexclusive(0);
        if (saved)
            path_setdefault(saved, 0);
    }
    Tree t;
    short saved = 0;
};

TEST_F(Lookup, PlacesInOrderWithCompletion)
{
    path_searchpath_add(t.id("first"), 0);
    path_searchpath_add(t.id("second"), 0);
    path_setdefault(t.id("def"), 0);
    struct {
        const char *name;
        std::vector<t_fourcc> types;
        const char *found, *folder;
    } cases[] = {
        {"a.txt", {}, "a.txt", "def"},            // the default path first
        {"b", {JSON}, "b.vekpat", "second"},      // completed with the type's suffixes
        {"b", {TEXT, JSON}, "b.txt", "second"},   // the types' order decides
        {"b.vekpat", {TEXT}, "b.vekpat", ""},     // there, but of no wanted type: not found
        {"b.txt", {TEXT}, "b.txt", "second"},     // ends with a wanted suffix: not completed
        {"abs", {JSON}, "abs.vekpat", "first"},   // search folders in their order
        {"b", {}, "b", ""},                       // no types, no completion
        {"none", {TEXT}, "none", ""},
    };
    for (const auto &c : cases) {
        found f = locate(c.name, c.types);
        EXPECT_EQ(f.name, c.found) << c.name;   // a failure gives the name back
        EXPECT_EQ(f.result == 0, *c.folder != 0) << c.name;
        if (*c.folder) {
            EXPECT_EQ(f.path, t.id(c.folder)) << c.name;
        }
    }
    EXPECT_EQ(locate("b", {JSON}).type, JSON);

    // the file-name cache answers for the folders it holds
    path_buildcache();
    found f = locate("only", {TEXT});
    EXPECT_EQ(f.name, "only.txt");
    EXPECT_EQ(f.path, t.id("second"));
    path_searchpath_reset_for_test();
}

TEST_F(Lookup, NamesWithFolderParts)
{
    path_searchpath_add(t.id("second"), 0);
    found f = locate(("Linux:" + t.path("first/a.txt")).c_str());
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "a.txt");
    EXPECT_EQ(f.path, t.id("first"));
    f = locate("first/only.txt");   // not where it points: not searched for as only.txt
    EXPECT_NE(f.result, 0);
    EXPECT_EQ(f.name, "first/only.txt");
    EXPECT_NE(locate(t.path("first/b.vekpat").c_str()).result, 0);
}

TEST_F(Lookup, RestrictedModeSearchesOnlyTheSupportFolders)
{
    path_searchpath_add(t.id("second"), 0);
    PostCapture posts;
    locatefile_setcollectiveexclusive(1);
    found f = locate("only.txt");
    EXPECT_NE(f.result, 0);
    EXPECT_TRUE(posts.contains("only.txt: no such file in collective", POST_KIND_ERROR));
    locatefile_setcollectiveexclusive(0);
    EXPECT_EQ(locate("only.txt").result, 0);
    posts.clear();
    EXPECT_NE(locate("only.txt", {}, LOCATEFILE_COLLECTIVES_AND_SUPPORT).result, 0);
    EXPECT_TRUE(posts.contains("only.txt: no such file in collective", POST_KIND_ERROR));
    EXPECT_EQ(locate("only.txt", {}, LOCATEFILE_SKIP_DEFAULTPATH).result, 0);
}

TEST_F(Lookup, OlderEntryPoints)
{
    path_searchpath_add(t.id("second"), 0);
    short path = 0, binary = -1;
    EXPECT_EQ(locatefile("bin.pat", &path, &binary), 0);
    EXPECT_EQ(binary, 1);
    EXPECT_EQ(locatefile("p.pat", &path, &binary), 0);
    EXPECT_EQ(binary, 0);
    EXPECT_EQ(path, t.id("second"));
    EXPECT_EQ(locatefile("b.vekpat", &path, &binary), 1);   // not a patcher file type

    EXPECT_EQ(locatefiletype("b.vekpat", &path, JSON, 0), 0);
    EXPECT_EQ(locatefiletype("b.vekpat", &path, TEXT, 0), 1);
    EXPECT_EQ(locatefiletype("b.vekpat", &path, 0, 0), 0);
    t_fourcc type = 0;
    const t_fourcc patchers[] = {VEKB, TEXT};
    EXPECT_EQ(locatefilelist("p.pat", &path, &type, patchers, 2), 0);
    EXPECT_EQ(type, TEXT);   // ".pat" is ambiguous: the content decides
    EXPECT_EQ(locatefilelist("b.vekpat", &path, &type, patchers, 2), 1);

    char out[VEK_PATH_MAX];
    EXPECT_EQ(locateanyfile(("somewhere/else/" + std::string("only.txt")).c_str(), out, &path), 0);
    EXPECT_STREQ(out, "only.txt");   // cut to its last part, then searched for
    EXPECT_EQ(locateanyfile(t.path("first/a.txt").c_str(), out, &path), 0);
    EXPECT_EQ(path, t.id("first"));
}

TEST_F(Lookup, FoldersByNameAndAbsoluteNames)
{
    path_searchpath_add(t.id("second"), 1);
    short path = 0;
    EXPECT_EQ(nameinpath("patches", &path), 0);
    EXPECT_EQ(path, t.id("second/patches"));
    EXPECT_EQ(nameinpath("Patches", &path), -1);   // case-sensitive
    EXPECT_EQ(nameinpath("", &path), -1);
    EXPECT_EQ(path_nameinpath("patches", t.id("second"), &path), 0);
    EXPECT_EQ(path_nameinpath("patches", t.id("first"), &path), -1);

    symbol *abs = nullptr;
    const t_fourcc text[] = {TEXT};
    EXPECT_EQ(path_absolutepath(&abs, gensym("only.txt"), text, 1), 0);
    EXPECT_EQ(abs, gensym(("Linux:" + t.path("second/only.txt")).c_str()));
    // a folder of the search path answers its own name, not an item inside it
    EXPECT_EQ(path_absolutepath(&abs, gensym("patches"), nullptr, 0), 0);
    EXPECT_EQ(abs, gensym(("Linux:" + t.path("second/patches")).c_str()));
    EXPECT_NE(path_absolutepath(&abs, gensym("nowhere.txt"), text, 1), 0);
    EXPECT_EQ(abs, nullptr);
    EXPECT_EQ(path_absolutepath(&abs, gensym(("Linux:" + t.path("first/a.txt")).c_str()), nullptr, 0), 0);

    // a file-type list of suffixes completes a bare name
    t_filetypelist *list = filetypelist_from_types(nullptr, 0);
    atom suffix;
    atom_setsym(&suffix, gensym(".txt"));
    filetypelist_addtypes(list, 1, &suffix, 1);
    char out[VEK_PATH_MAX];
    EXPECT_EQ(path_absolutepath_filetypelist(out, "only", list), 0);
    EXPECT_EQ(std::string(out), "Linux:" + t.path("second/only.txt"));
    sysmem_freeptr(list);

    PostCapture posts;
    atom on;
    atom_setlong(&on, 1);
    for (const path_vekmessage *m = fileformat_vekmessages(); m->name; m++)
        if (std::strcmp(m->name, "useslowbutcompletesearching") == 0)
            ((void (*)(void *, symbol *, long, atom *))m->fn)(nullptr, gensym(m->name), 1, &on);
    EXPECT_EQ(locatefile_getslowsearch(), 1);
    EXPECT_EQ(locate("only.txt").result, 0);
    locatefile_setslowsearch(0);
}

// The walk's listings tell a name absent without asking the system, and
// answer as the system does after names come and go, even when a folder's
// time is set back over a change; a folder changed too lately keeps none.
TEST_F(Lookup, ListingsOfTheWalkAnswerAsTheSystem)
{
    t.file("walk/x.txt", "x");
    t.file("walk/sub/y.txt", "y");
    t.file("walk/sub/deeper/z.txt", "z");
    t.file("walk/fresh/w.txt", "w");
    t.file("walk/sub/Mixed.txt", "m");
    t.file("walk/odd/\xc3\xa9t\xc3\xa9.txt", "e");   // a listing of other than ASCII names tells nothing
    struct stat old;
    auto set_back = [this](const char *rel, const timespec *to) {
        timespec times[2] = {{0, UTIME_OMIT}, to ? *to : timespec{time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, t.path(rel).c_str(), times, 0), 0) << rel;
    };
    for (const char *rel : {"walk", "walk/sub", "walk/sub/deeper", "walk/odd"})
        set_back(rel, nullptr);
    ASSERT_EQ(stat(t.path("walk/sub/deeper").c_str(), &old), 0);
    path_searchpath_add(t.id("walk"), 1);

    auto check = [this](const char *step, std::vector<std::pair<const char *, const char *>> cases) {
        for (const auto &[name, folder] : cases) {
            found f = locate(name);
            EXPECT_EQ(f.result == 0, *folder != 0) << step << ": " << name;
            if (*folder) {
                EXPECT_EQ(f.path, t.id(folder)) << step << ": " << name;
            }
        }
    };
    long before = folderlisting_answers();
    check("walked", {{"x.txt", "walk"}, {"y.txt", "walk/sub"}, {"z.txt", "walk/sub/deeper"},
                     {"w.txt", "walk/fresh"}, {"none.txt", ""}, {"Mixed.txt", "walk/sub"},
                     {"\xc3\xa9t\xc3\xa9.txt", "walk/odd"}, {"mixed.txt", ""}, {"x~1.txt", ""}});
    EXPECT_GT(folderlisting_answers(), before);   // the listings did answer

    timespec now;   // the change time set below is then unlike the one kept
    do
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec == old.st_ctim.tv_sec && now.tv_nsec == old.st_ctim.tv_nsec);
    t.file("walk/sub/new.txt", "n");
    ASSERT_EQ(unlink(t.path("walk/x.txt").c_str()), 0);
    t.file("walk/sub/deeper/late.txt", "l");
    set_back("walk/sub/deeper", &old.st_mtim);   // the time kept, the change time not
    t.file("walk/fresh/v.txt", "v");
    check("changed", {{"new.txt", "walk/sub"}, {"x.txt", ""}, {"late.txt", "walk/sub/deeper"},
                      {"v.txt", "walk/fresh"}, {"z.txt", "walk/sub/deeper"}, {"none.txt", ""}});
    path_searchpath_reset_for_test();
}

TEST_F(Lookup, FolderOfThePatcherBeingBuilt)
{
    loadtest::World w;   // a stand-in patcher class answering "toppatcher" and "vol"
    w.write("inner/near.txt", "n");
    path_setdefault(t.id("def"), 0);
    _dictionary *d = dictionary_new();
    _dictionary *p = dictionary_new();
    dictionary_appendlong(p, gensym("vol"), w.tree.id("inner"));
    dictionary_appenddictionary(d, gensym("patcher"), (object *)p);
    atom a;
    atom_setobj(&a, p);
    void *patcher = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    ASSERT_TRUE(patcher);
    EXPECT_NE(locate("near.txt").result, 0);
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x400, 0, patcher);
    found f = locate("near.txt");
    eventcontext_end(ec);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, w.tree.id("inner"));
    EXPECT_EQ(path_getdefault(), t.id("def"));   // the default path is put back
    object_free(patcher);
    object_free(d);
}

} // namespace
