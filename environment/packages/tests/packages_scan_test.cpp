// The start-up scan of the package roots: which copies are stored under
// which names and domains, which are refused for their platform, which
// folders join the search path, and the start-up items and their order.
#include "environment/packages/packages.h"
#include "environment/packages/tests/fixture.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace pkgtest;

namespace {

// Gives def when the package or the key is missing. The default of -99 matches no expected value,
// so an absent entry cannot be taken for a stored 0.
long info_long(const char *package, const char *key, long def = -99)
{
    _dictionary *d = packages_getdescription(gensym(package));
    t_atom_long v = def;
    if (d && dictionary_hasentry(d, gensym(key)))
        dictionary_getlong(d, gensym(key), &v);
    return (long)v;
}

// A missing package, a missing key and a null symbol all give the empty string, so an expected ""
// also stands for "no such entry".
std::string info_sym(const char *package, const char *key)
{
    _dictionary *d = packages_getdescription(gensym(package));
    symbol *s = nullptr;
    return d && dictionary_getsym(d, gensym(key), &s) == 0 && s ? s->name : "";
}

} // namespace

TEST(PackageScan, StoresEachCopyUnderItsNameWithItsDomain)
{
    // "domain" tells which root the stored copy came from, and "domains" adds up the roots that
    // hold one. For "dup" that is 4 for the user's copy, and 4 + 32 = 36 for both.
    struct row {
        const char *name;
        bool stored;
        long domain, domains, removable;
        const char *version;
    } rows[] = {
        {"Foo", true, 4, 4, 1, "1.0.0"},          // named by its description, not its folder "foo"
        {"bar", true, 4, 4, 1, ""},               // a folder "renamed" whose description says "bar"
        {"plain", true, 4, 4, 1, ""},             // no description: named by its folder
        {"anylinux", true, 4, 4, 1, ""},          // "none" sets no limit, x64 listed
        {"dup", true, 4, 36, 1, "0.9.0"},         // the user's copy wins over the shared one
        {"shared only", true, 32, 32, 0, ""},
        {"Vek", true, 1, 1, 0, ""},
        {"maconly", false, 0, 0, 0, ""},
        {"armonly", false, 0, 0, 0, ""},
        {"newlinux", false, 0, 0, 0, ""},
        {"renamed", false, 0, 0, 0, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(packages_getdescription(gensym(r.name)) != nullptr, r.stored);
        // A refused package has no description, so the other columns of its row mean nothing.
        if (!r.stored)
            continue;
        EXPECT_EQ(info_long(r.name, "domain"), r.domain);
        EXPECT_EQ(info_long(r.name, "domains"), r.domains);
        EXPECT_EQ(info_long(r.name, "removable"), r.removable);
        EXPECT_EQ(info_sym(r.name, "version"), r.version);
        EXPECT_EQ(info_sym(r.name, "type"), "package");
    }
    EXPECT_EQ(info_long("Vek", "q31install"), 1);
    EXPECT_EQ(info_long("offpkg", "enable"), 0);
    EXPECT_EQ(info_long("Foo", "enable"), 1);
}

TEST(PackageScan, RefusedPlatformsAreWarnedOnTheConsole)
{
    // Must exist before the rescan, since the warnings are posted while the folders are read.
    PostCapture posts;
    packages_path_build();
    for (const char *line : {"Could not load package 'maconly', unsupported platform 'linux'.",
                             "Could not load package 'armonly', 64-bit architecture unsupported.",
                             "Could not load package 'newlinux', OS version unsupported."})
        EXPECT_TRUE(posts.contains(line)) << line;
    // The fixture has such a case, the folder "renamed" described as "bar", so this loop does have
    // a message to miss.
    for (const std::string &t : posts.texts())
        EXPECT_EQ(t.find("is different from folder name"), std::string::npos) << "name differences go to the log";
}

TEST(PackageScan, DictionaryIsSortedByNameWithoutCaseNamelessFirst)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(packages_getinfo(), &n, &keys);
    std::vector<std::string> order;
    for (long i = 0; i < n; i++) {
        // Reads the name from the description, not from the key, since a package without a name is
        // still stored under some key.
        std::string name = info_sym(keys[i]->name, "name");
        // Lowered because the order ignores case. The cast is needed: tolower is undefined for
        // negative values, which a plain char can hold.
        for (char &c : name)
            c = (char)tolower((unsigned char)c);
        // The same prefix on every name leaves their order as it is, and an empty string sorts
        // before all of them.
        order.push_back(name.empty() ? "" : "~" + name);
    }
    // Freed before the assertions, one of which can leave the test early.
    dictionary_freekeys(packages_getinfo(), n, keys);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(order);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "") << "\"vekext\" has no name in its description";
}

TEST(PackageScan, EnabledPackagesFoldersJoinTheSearchPath)
{
    const std::string u = user_packages();
    struct row {
        std::string folder;
        bool joined;
    } rows[] = {
        {u + "/foo/patchers", true},
        {u + "/plain/media", true},
        {u + "/foo/snippets", false},   // recorded, never on the search path
        {u + "/vekext/patchers", false}, // extends "Vek", which the state file disables
        {u + "/offpkg/patchers", false}, // disabled
    };
    for (const row &r : rows)
        EXPECT_EQ(on_searchpath(r.folder), r.joined) << r.folder;
    // A folder that stays off the search path still has its owner recorded.
    EXPECT_EQ(packages_pathowner(folder_id(u + "/foo/snippets")), gensym("Foo"));
    // An extension answers with the name of the package it extends, any other package with its
    // own; that is how disabling "Vek" also keeps the folders of "vekext" out.
    EXPECT_EQ(packages_getlogicalname(gensym("vekext")), gensym("Vek"));
    EXPECT_EQ(packages_getlogicalname(gensym("Foo")), gensym("Foo"));
}

TEST(PackageScan, NamesResolveWithoutCase)
{
    // The stored spelling comes back, not the one asked for. Symbols are unique for their text, so
    // comparing pointers is enough.
    EXPECT_EQ(packages_verifypackagename(gensym("foo")), gensym("Foo"));
    // An unknown name gives the empty symbol and not null.
    EXPECT_EQ(packages_verifypackagename(gensym("nothing like it")), gensym(""));
    EXPECT_EQ(packages_getpackagepath_caseinsensitive("FOO"), folder_id(user_packages() + "/foo"));
}

TEST(PackageScan, ReducedCloneMapsPackagesToVersions)
{
    // The reduced copy holds a version symbol for each name. "Vek" and "shared only" are neither
    // removable nor versioned and drop out; "plain" has no version either but is removable.
    _dictionary *d = packages_cloneinfo(1);
    symbol *v = nullptr;
    EXPECT_FALSE(dictionary_hasentry(d, gensym("Vek"))) << "built-in without a version";
    EXPECT_FALSE(dictionary_hasentry(d, gensym("shared only")));
    ASSERT_EQ(dictionary_getsym(d, gensym("Foo"), &v), 0);
    EXPECT_STREQ(v->name, "1.0.0");
    EXPECT_TRUE(dictionary_hasentry(d, gensym("plain"))) << "a removable package stays";
    // The clone belongs to the caller, unlike the dictionary that packages_getinfo returns.
    object_free(d);
}

TEST(PackageScan, SubfolderListsNameEachFolderOnce)
{
    std::vector<short> list = packages_createsubpathlist("patchers", 0);
    EXPECT_NE(std::find(list.begin(), list.end(), folder_id(user_packages() + "/foo/patchers")), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), folder_id(user_packages() + "/offpkg/patchers")), list.end());
    // adjacent_find sees only neighbouring duplicates, so a copy is sorted first.
    std::vector<short> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The name "." stands for the package folder itself.
    std::vector<short> all = packages_createsubpathlist(".", 0);
    EXPECT_NE(std::find(all.begin(), all.end(), folder_id(user_packages() + "/foo")), all.end());
}

// Within a listing scope the folders of each name are those found without
// one, in the same order: names present in some packages, in none, one that
// a package holds as a file and one it holds as a link to a folder.
TEST(PackageScan, ListedPackageFoldersGiveTheSameSubfolders)
{
    const std::string foo = user_packages() + "/foo";
    write(foo + "/tours", "a file, not a folder");
    ASSERT_EQ(symlink((foo + "/patchers").c_str(), (foo + "/linked").c_str()), 0);
    for (const char *name : {"patchers", "media", "snippets", "nonesuch", "tours", "linked", "."}) {
        // The lookup made outside any scope is the reference for the one made inside.
        std::vector<short> looked = packages_createsubpathlist(name, 0), listed;
        {
            packages_listing_scope scope;
            listed = packages_createsubpathlist(name, 0);
            packages_listing_scope inner; // shares the listings, and leaves them to the outer scope
        }
        EXPECT_EQ(listed, looked) << name;
        // Asked again once both scopes have ended, to show that nothing of them lingers in later
        // lookups.
        EXPECT_EQ(packages_createsubpathlist(name, 0), looked) << name;
    }
    // Equal lists could still be wrong in the same way, so the two special cases are also checked
    // for themselves: a link to a folder counts, a file of that name does not.
    EXPECT_NE(packages_createsubpathlist("linked", 0), std::vector<short>{});
    EXPECT_EQ(packages_createsubpathlist("tours", 0), std::vector<short>{});
    std::remove((foo + "/tours").c_str());
    // Removes the link only, not the folder it points to. The fixture package is used by other
    // tests and must be left as it was.
    std::remove((foo + "/linked").c_str());
}

TEST(StartupItems, RunInOrderAndSkipDisabledFolders)
{
    std::vector<std::string> probes;
    // The suffix has 6 characters, so "packageinit: bang", 17 long, gives its first 11,
    // "packageinit". A line made of the suffix alone has no name and is skipped.
    for (const std::string &line : startup_lines())
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ": bang") == 0)
            probes.push_back(line.substr(0, line.size() - 6));
    // the search path's "init" (its "disabled" folder skipped, "Disabled" kept), the packages' "init",
    // then the packages' "extensions"
    std::vector<std::string> expected = {"searchinit", "kept", "packageinit", "packageextension"};
    // Items within one folder have no promised order, so the first two are compared sorted. The
    // min keeps the range valid when fewer lines came out.
    std::vector<std::string> sorted_init(probes.begin(), probes.begin() + std::min<size_t>(2, probes.size()));
    std::sort(sorted_init.begin(), sorted_init.end());
    // Must stop the test on a mismatch, since the check below starts at the third element.
    ASSERT_EQ(probes.size(), expected.size()) << ::testing::PrintToString(probes);
    EXPECT_EQ(sorted_init, (std::vector<std::string>{"kept", "searchinit"}));
    EXPECT_EQ(std::vector<std::string>(probes.begin() + 2, probes.end()),
              (std::vector<std::string>{"packageinit", "packageextension"}));
}

TEST(StartupItems, MenuFilters)
{
    const t_fourcc folder = VEK_FOURCC('f', 'o', 'l', 'd'), text = VEK_FOURCC('T', 'E', 'X', 'T');
    // The two menus differ on purpose: "more" is dropped from the examples but kept in the extras,
    // and help files appear in the extras alone.
    struct row {
        t_fourcc type;
        const char *name;
        long examples, extras;
    } rows[] = {
        {text, "a.vekpat", 0, 0}, {text, "b.vekhelp", 0, 1}, {text, "c.tvkd", 0, 1},
        {text, "d.txt", 1, 1},    {folder, "lib", 1, 1},     {folder, "more", 0, 1},
    };
    for (const row &r : rows) {
        EXPECT_EQ(examples_filter(r.type, r.name) != 0, r.examples != 0) << r.name;
        EXPECT_EQ(extras_filter(r.type, r.name) != 0, r.extras != 0) << r.name;
    }
}

TEST(StartupItems, FileUsageNamesAPackageOrSaysItIsMissing)
{
    binbuf *b = binbuf_new();
    atom args[2];
    atom_setsym(args, gensym("a"));
    atom_setsym(args + 1, gensym("b"));
    // The arguments are joined to the package name with underscores, so "Foo" with a and b must
    // end as "Foo_a_b".
    fileusage_addpackage(b, gensym("Foo"), 2, args);
    long count = 0;
    atom *atoms = nullptr;
    binbuf_getatoms(b, &count, &atoms);
    std::vector<std::string> words;
    // Atoms of other types are passed over, so the comparison covers the symbols and their order
    // only.
    for (long i = 0; i < count; i++)
        if (atom_gettype(atoms + i) == ATOM_SYM)
            words.push_back(atom_getsym(atoms + i)->name);
    // The atoms are the caller's to free; the words were copied into strings before.
    sysmem_freeptr(atoms);
    EXPECT_EQ(words, (std::vector<std::string>{"#CX", "addpackage", "Foo", "Foo_a_b"}));
    PostCapture posts;
    fileusage_addpackage(b, gensym("absent"), 0, nullptr);
    EXPECT_TRUE(posts.contains("unable to locate package 'absent', could not add to standalone"));
    freeobject((object *)b);
}

TEST(PackageScan, ExportTargetsOnlyForVersionOne)
{
    // Static because the callback is a plain function pointer: a lambda converts to one only
    // without captures, and a static needs none.
    static std::vector<std::string> seen;
    auto record = [](const char *path) { seen.push_back(path); };
    packages_registerzepotargets("2.0.0", record);
    EXPECT_TRUE(seen.empty());
    packages_registerzepotargets("1.4.0", record);
    ASSERT_EQ(seen.size(), 2u);
    // The order in which the target folders are reported is left open, so both are sorted before
    // the comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen[0], user_packages() + "/exporter/zepo/targets/one");
    EXPECT_EQ(seen[1], user_packages() + "/exporter/zepo/targets/two");
}
