// The recent and favourite object lists: their bound, moves to the front,
// one save per main-thread pass, and their form in the simple preferences.
#include "browser/objdb/objectcollection.h"
#include "environment/simpleprefs.h"
#include "kernel/vek.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { simpleprefs_init(); });

// Takes a std::string so that the numbers made with std::to_string can be passed directly.
symbol *S(const std::string &s) { return gensym(s.c_str()); }

// Joins the names with spaces, front first, and frees the block that objectcollection_getlist made
// for the caller.
std::string list_of(t_objectcollection *x, const char *name)
{
    long n = 0;
    symbol **items = nullptr;
    objectcollection_getlist(x, S(name), &n, &items);
    std::string out;
    for (long i = 0; i < n; i++)
        out += (i ? " " : "") + std::string(items[i]->name);
    sysmem_freeptr(items);
    return out;
}

// The list expected after inserting from, from + 1 and so on up to to: numbered(2, 4) gives "4 3
// 2".
std::string numbered(int from, int to)
{
    std::string out;
    for (int i = to; i >= from; i--)
        out += (i == to ? "" : " ") + std::to_string(i);
    return out;
}

TEST(ObjectCollections, RecentKeepsTwentyMovesToTheFrontAndSavesOncePerPass)
{
    // The collections last as long as the process, so each test uses a name space of its own.
    t_objectcollection *x = objectcollection_get(S("octest1"), S("newobj"));
    for (int i = 1; i <= 20; i++)
        ASSERT_EQ(objectcollection_insert_limited(x, S("recent"), S(std::to_string(i))), 1);
    // Lets the save set by the 20 inserts run first; otherwise it would be counted among the later
    // ones.
    vektest::pump_queues();
    long saves = objectcollection_savecount();
    EXPECT_EQ(objectcollection_insert_limited(x, S("recent"), S("20")), 0) << "already first";
    EXPECT_EQ(objectcollection_insert_limited(x, S("recent"), S("")), 0);
    vektest::pump_queues();
    EXPECT_EQ(objectcollection_savecount(), saves) << "nothing changed, nothing saved";

    EXPECT_EQ(objectcollection_insert_limited(x, S("recent"), S("21")), 1);
    EXPECT_EQ(list_of(x, "recent"), numbered(2, 21)) << "the 21st drops the oldest";
    // The list starts 21 20 19 18 17, and 17 is taken out of the middle. The length stays 20, so
    // the oldest name, 2, is still there.
    EXPECT_EQ(objectcollection_insert_limited(x, S("recent"), S("17")), 1); /* at position 5 */
    EXPECT_EQ(list_of(x, "recent"), "17 21 20 19 18 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2");
    vektest::pump_queues();
    EXPECT_EQ(objectcollection_savecount(), saves + 1) << "two changes in one pass, one save";

    // More than the 20 that "recent" may hold, in a list with another name.
    for (int i = 1; i <= 25; i++)
        objectcollection_insert_limited(x, S("favorite"), S(std::to_string(i)));
    EXPECT_EQ(list_of(x, "favorite"), numbered(1, 25)) << "favourites have no bound";
}

TEST(ObjectCollections, TheSimplePreferencesHoldTheListsInOrderAndGiveThemBack)
{
    objectcollection_addtext(S("octest2"), S("newobj"), S("recent"), S("metro 100"));
    // Added last, so "print" must be the first atom of the saved list.
    objectcollection_addtext(S("octest2"), S("newobj"), S("recent"), S("print"));
    objectcollection_get(S("octest2"), S("empty")); /* no lists: not saved */
    // Called directly, so the preferences can be read without waiting for the queued save.
    objectcollection_save();
    _dictionary *prefs = simpleprefs_dictionary();
    object *all = nullptr, *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(prefs, S("objectcollection"), &all), 0);
    ASSERT_EQ(dictionary_getdictionary((_dictionary *)all, S("octest2|newobj"), &sub), 0);
    EXPECT_FALSE(dictionary_hasentry((_dictionary *)all, S("octest2|empty")));
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_copyatoms((_dictionary *)sub, S("recent"), &n, &av), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(av), S("print"));
    EXPECT_EQ(atom_getsym(av + 1), S("metro 100"));
    sysmem_freeptr(av);

    /* a saved form read back: order kept, a key without "|" skipped */
    _dictionary *saved = dictionary_new();
    _dictionary *one = dictionary_new();
    atom items[3];
    // Not in alphabetical order, so a restore that sorted the names would show.
    atom_setsym(items, S("c")), atom_setsym(items + 1, S("a")), atom_setsym(items + 2, S("b"));
    dictionary_appendatoms(one, S("favorite"), 3, items);
    dictionary_appenddictionary(saved, S("octest3|newobj"), (object *)one);
    dictionary_appenddictionary(saved, S("nobar"), (object *)dictionary_new());
    // Puts the hand-made form in place of the one just saved. "octest3" has had no lists so far,
    // so what is found there afterwards came from the restore.
    dictionary_appenddictionary(prefs, S("objectcollection"), (object *)saved);
    objectcollection_restore();
    EXPECT_EQ(list_of(objectcollection_get(S("octest3"), S("newobj")), "favorite"), "c a b");
}

TEST(ObjectCollections, AMadeBoxIsKeptByItsClassUnlessItIsAnEmptyObjectBox)
{
    object *p = (object *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    // The rows share one list and run in order: the refused box leaves it empty, "inlet" starts
    // it, and the last box goes in front. That box is recorded as "newobj" and not as "+ 1".
    struct row {
        const char *box;
        long changed;
        const char *list;
    } rows[] = {
        {"@vekclass newobj @text \"\" @patching_rect 0 0 50 20", 0, ""},
        {"@vekclass inlet @patching_rect 0 40 30 30", 1, "inlet"},
        {"@vekclass newobj @text \"+ 1\" @patching_rect 0 80 50 20", 1, "newobj inlet"},
    };
    for (const row &r : rows) {
        _jbox *b = newobject_sprintf((_jpatcher *)p, "%s", r.box);
        ASSERT_NE(b, nullptr) << r.box;
        EXPECT_EQ(objectcollection_addobject(S("octest4"), S("recent"), (object *)b), r.changed) << r.box;
        EXPECT_EQ(list_of(objectcollection_get(S("octest4"), S("newobj")), "recent"), r.list) << r.box;
    }
    object_free(p);
}

} // namespace
