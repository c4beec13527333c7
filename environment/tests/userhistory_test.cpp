// User history: one entry per text, most recent first; the file read on
// first use renumbers the dates; searches by substring; the saved form.
#include <gtest/gtest.h>
#include "environment/tests/fixture.h"
#include "environment/userhistory.h"
#include "kernel/data/dicttext.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

namespace {

using vektest::S;

// Copies the result into a vector and frees the returned array; the symbols inside the entries
// remain usable. The starting values matter, because a search in an unknown class writes neither
// output, and -1 then gives an empty vector.
std::vector<t_userhistory_entry> search(const char *cls, const char *text)
{
    long count = -1;
    t_userhistory_entry *entries = nullptr;
    userhistory_search(S(cls), text, &count, &entries);
    std::vector<t_userhistory_entry> out(entries, entries + (count > 0 ? count : 0));
    sysmem_freeptr(entries);
    return out;
}

TEST(UserHistory, TheEarlierRunsEntriesComeBackRenumbered)
{
    // The empty text matches every entry of the class.
    std::vector<t_userhistory_entry> e = search("restored", "");
    ASSERT_EQ(e.size(), 5u);
    for (size_t i = 0; i < e.size(); i++) {
        // Newest comes first, so dates count down: index 0 has date 5 and text "e5", index 4 has
        // date 1 and "e1". Index 3 is therefore "e2", the one with another text.
        EXPECT_EQ(e[i].date, (t_atom_long)(5 - i));
        EXPECT_EQ(e[i].text, S(("e" + std::to_string(5 - i)).c_str()));
    }
    EXPECT_EQ(e[3].othertext, S("x"));
    EXPECT_EQ(e[0].othertext, S(""));
    userhistory_add(S("restored"), S("e6"), S("object"), nullptr);
    // A new entry continues after the highest restored date, so it gets 6.
    EXPECT_EQ(search("restored", "e6").at(0).date, 6);
}

TEST(UserHistory, AddingATextAgainMovesItToTheFront)
{
    userhistory_add(S("newobj"), S("metro 100"), S("object"), nullptr);
    userhistory_add(S("newobj"), S("print"), S("object"), nullptr);
    userhistory_add(S("newobj"), S("metro 100"), S("object"), nullptr);
    std::vector<t_userhistory_entry> e = search("newobj", "");
    // Three additions leave two entries. The repeated text takes a new date, 3, in place of its
    // old 1, while "print" keeps 2. Dates count separately for each class, as "restored" has
    // already reached 6.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, S("metro 100"));
    EXPECT_EQ(e[0].date, 3);
    EXPECT_EQ(e[1].text, S("print"));
}

TEST(UserHistory, SearchFindsSubstringsCaseSensitively)
{
    userhistory_add(S("searched"), S("line~"), S("object"), nullptr);
    userhistory_add(S("searched"), S("pipeline"), S("object"), nullptr);
    userhistory_add(S("searched"), S("Linear"), S("object"), nullptr);
    std::vector<t_userhistory_entry> e = search("searched", "line");
    // "pipeline" matches at its end and "line~" at its start, with the later addition first.
    // "Linear" holds "Line" with a capital, so it stays out.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, S("pipeline"));
    EXPECT_EQ(e[1].text, S("line~"));
    EXPECT_TRUE(search("searched", "LINE").empty());

    // 42 is a marker that no search result would give here, so finding it again proves the count
    // was not written.
    long count = 42;
    t_userhistory_entry *entries = nullptr;
    userhistory_search(S("neveradded"), "x", &count, &entries);
    EXPECT_EQ(count, 42); // untouched
    EXPECT_EQ(entries, nullptr);
}

TEST(UserHistory, SaveWritesEntriesInOrderWithoutEmptyOthertext)
{
    userhistory_add(S("saved"), S("first"), S("object"), nullptr);
    userhistory_add(S("saved"), S("second"), S("object"), S("note"));
    userhistory_save();
    std::string json = vektest::read_file(envtest::settings_folder() + "/" USERHISTORY_FILENAME);
    _dictionary *d = dictionary_fromjson(json.c_str());
    ASSERT_NE(d, nullptr) << json;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("saved"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 2);
    // Both entries belong to d, so they are read before d is freed. The array runs from newest to
    // oldest, as a search does.
    auto *newest = (_dictionary *)atom_getobj(av), *oldest = (_dictionary *)atom_getobj(av + 1);
    symbol *text = nullptr;
    dictionary_getsym(newest, S("text"), &text);
    EXPECT_EQ(text, S("second"));
    EXPECT_TRUE(dictionary_hasentry(newest, S("othertext")));
    EXPECT_FALSE(dictionary_hasentry(oldest, S("othertext")));
    // The save covers the other classes too, not only the one added to here.
    EXPECT_TRUE(dictionary_hasentry(d, S("restored")));
    object_free(d);
}

// What the user types into an object box joins the history of "newobj"
// when the typing ends (last here: it adds to the class the tests above
// count).
TEST(UserHistory, AnObjectBoxTextTheUserEntersIsRecorded)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    _jbox *b = newobject_sprintf(p, "@vekclass newobj @text \"+ 1\" @patching_rect 10 10 50 20");
    ASSERT_NE(b, nullptr);
    // Setting the text stands for the typing, and the "enter" message ends it, which is when the
    // entry is recorded.
    jbox_settext(b, "zl.histtyped 12");
    object_method(b, S("enter"));
    std::vector<t_userhistory_entry> e = search("newobj", "zl.histtyped");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].text, S("zl.histtyped 12"));
    EXPECT_EQ(e[0].kind, S("object"));
    // Only the patcher is freed, as the box was made inside it.
    object_free(p);
}

} // namespace
