// Patchers shown on tabs: "showontab" puts a subpatcher's entry on its
// parent's or its top-level patcher's list, in the order of their boxes,
// with the host's own entry first while any other is listed.
#include "patcher/tests/docfixtures.h"
#include "patcher/tests/viewfixtures.h"
#include "patcher/jpatcher_tabs.h"

#include <string>
#include <vector>

using namespace dtest;
using namespace mtest;

namespace {

// Loads a small tree of nested patchers, switches their tab setting through attributes and reads a
// host's list back as plain names, so that a test can compare membership and order in one step.
// Each test builds its own tree and works with borrowed pointers to the inner patchers, which are
// of no use once the top patcher is freed. Titles matter to the expected names, because the host's
// own entry is its title or name followed by "(root)".
_jpatcher *inner_of(_jbox *holder) { return (_jpatcher *)jbox_get_object(holder); }

/* "p a" at x 200 holding "p b"; "p c" at x 50. */
_jpatcher *family()
{
    // One body serves both "p b" and "p c", so these two differ only in name, place and depth.
    std::string b = body({newobj("obj-1", "pemit 1", 10, 10)}, {});
    std::string a = body({subpatcher("obj-1", "p b", 10, 10, b)}, {});
    return load(document({subpatcher("obj-1", "p a", 200, 20, a), subpatcher("obj-2", "p c", 50, 20, b)}, {}));
}

/* The names of a host's tabs, in order. */
std::vector<std::string> tabs_of(_jpatcher *host)
{
    // A host without a list yields an empty vector here; tests that care whether the list itself
    // is gone ask jpatcher_gettablist for null instead.
    std::vector<std::string> names;
    if (_linklist *list = jpatcher_gettablist(host))
        for (long i = 0, n = linklist_getsize(list); i < n; ++i)
            names.push_back(object_attr_getsym(linklist_getindex(list, i), gensym("tabname"))->name);
    return names;
}

// Mode 1 asks for the parent's list, 2 for the top-level patcher's, and 0 takes the patcher off.
void showontab(_jpatcher *p, long mode) { object_attr_setlong(p, gensym("showontab"), mode); }

} // namespace

TEST(PatcherTabs, ShowOnTabChoosesTheHostAndMovesBetweenHosts)
{
    _jpatcher *top = family();
    ASSERT_NE(top, nullptr);
    jpatcher_set_title(top, gensym("top"));
    _jpatcher *a = inner_of(box(top, "obj-1")), *b = inner_of(box(a, "obj-1"));
    showontab(top, 1);
    EXPECT_EQ(object_attr_getlong(top, gensym("showontab")), 1) << "stored";
    EXPECT_EQ(jpatcher_gettablist(top), nullptr) << "a top-level patcher is on no tab";

    showontab(b, 1);
    EXPECT_EQ(tabs_of(a), (std::vector<std::string>{"a (root)", "b"}));
    // By now "a" hosts "b", so this request must neither list "a" on top nor disturb its own list.
    showontab(a, 1);
    EXPECT_EQ(jpatcher_gettablist(top), nullptr) << "a host is on no tab";
    EXPECT_EQ(tabs_of(a), (std::vector<std::string>{"a (root)", "b"}));
    showontab(b, 2);
    EXPECT_EQ(jpatcher_gettablist(a), nullptr) << "only the root was left: the list goes";
    // "a" no longer hosts anything, yet its earlier request does not bring it onto this list.
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"top (root)", "b"}));
    showontab(b, 0);
    EXPECT_EQ(jpatcher_gettablist(top), nullptr);
    EXPECT_EQ(object_attr_getlong(b, gensym("showontab")), 0);
    object_free(top);
}

TEST(PatcherTabs, TabsFollowTheirBoxesLeftToRightAndTheRootStandsFirstWhileShown)
{
    _jpatcher *top = family();
    LogView *view = add_view(top);
    jpatcher_set_title(top, gensym("top"));
    _jpatcher *a = inner_of(box(top, "obj-1")), *c = inner_of(box(top, "obj-2"));
    showontab(a, 1);
    showontab(c, 1);
    // "c" stands at x 50 and "a" at x 200, so "c" leads although "a" was put on a tab first.
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"top (root)", "c", "a"}));

    auto changes = [&] {
        long n = 0;
        for (const std::string &s : log_of(view))
            n += s == "patchernotify tabschanged";
        return n;
    };
    // Setting up the tabs may already have logged changes, so later counts are taken relative to
    // this one.
    const long before = changes();
    // Moving "a" from x 200 to 10 takes it past "c" at 50, which swaps the two entries and is
    // reported once.
    _rect r = {10, 20, 60, 20};
    jbox_set_patching_rect(box(top, "obj-1"), &r);
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"top (root)", "a", "c"}));
    EXPECT_EQ(changes() - before, 1);
    r.y = 90;
    jbox_set_patching_rect(box(top, "obj-1"), &r); // still left of "c": no change reported
    EXPECT_EQ(changes() - before, 1);

    object_attr_setlong(top, gensym("showrootpatcherontab"), 0);
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"a", "c"}));
    object_attr_setlong(top, gensym("showrootpatcherontab"), 1);
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"top (root)", "a", "c"}));
    EXPECT_TRUE(object_attr_getdisabled(top, gensym("showontab"))) << "a host is shown on no tab";
    drop_view(view);
    object_free(top);
}

TEST(PatcherTabs, LookupsMatchTheTitleFirstAndTheNameOfUntitledPatchers)
{
    _jpatcher *top = family();
    _jpatcher *a = inner_of(box(top, "obj-1")), *c = inner_of(box(top, "obj-2"));
    EXPECT_EQ(object_method(top, gensym("gettabpatcherbyname"), gensym("a")), nullptr) << "no tabs";
    showontab(a, 1);
    showontab(c, 1);
    jpatcher_set_title(c, gensym("a")); // c's title is a's name
    struct row {
        const char *name;
        _jpatcher *want;
    };
    // "a" finds "c" by its title, while "c" finds nothing because a titled patcher no longer
    // answers to its name.
    for (const row &r : {row{"a", c}, row{"c", nullptr}, row{"zz", nullptr}})
        EXPECT_EQ(object_method(top, gensym("gettabpatcherbyname"), gensym(r.name)), r.want) << r.name;
    // An empty title counts as none, so "c" goes by its name again and "a" is free to match the
    // other patcher.
    jpatcher_set_title(c, gensym(""));
    EXPECT_EQ(object_method(top, gensym("gettabpatcherbyname"), gensym("a")), a);
    // Index 0 is the host's own entry, so 1 is the leftmost box's patcher, "c"; 5 lies past the
    // three entries and gives null.
    EXPECT_EQ(object_method(top, gensym("gettabpatcherbyindex"), (void *)1), c);
    EXPECT_EQ(object_method(top, gensym("gettabpatcherbyindex"), (void *)5), nullptr);

    // An entry made with no patcher has neither title nor name to show and falls back to a fixed
    // one.
    t_patchertabimpl *bare = patchertabimpl_new(nullptr, 1);
    EXPECT_STREQ(object_attr_getsym(bare, gensym("tabname"))->name, "unnamed");
    object_free(bare);
    object_free(top);
}

TEST(PatcherTabs, ASavedTabSettingComesBackWithTheFile)
{
    _jpatcher *top = family();
    _jpatcher *a = inner_of(box(top, "obj-1"));
    showontab(inner_of(box(a, "obj-1")), 1); // a hosts b
    // The parent of "c" is itself the top-level patcher, so mode 2 lands on the list of top.
    showontab(inner_of(box(top, "obj-2")), 2);
    const std::string text = save(top);
    object_free(top);

    top = load(text);
    ASSERT_NE(top, nullptr);
    jpatcher_set_title(top, gensym("top"));
    // The old pointer went with the first tree, so "a" has to be looked up again in the reloaded
    // one.
    a = inner_of(box(top, "obj-1"));
    jpatcher_set_title(a, gensym("a"));
    EXPECT_EQ(tabs_of(a), (std::vector<std::string>{"a (root)", "b"}));
    EXPECT_EQ(tabs_of(top), (std::vector<std::string>{"top (root)", "c"})) << "a host is on no tab itself";
    object_free(top);
}
