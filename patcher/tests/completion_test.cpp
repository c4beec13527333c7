// The completion queries of the object box: the caret's mode, the
// candidates of the box's name space, a class's attributes, putting a name
// into the text, and the ranking of candidates.
#include "patcher/tests/docfixtures.h"
#include "patcher/completion.h"
#include "kernel/attr.h"
#include "kernel/external.h"

#include <string>
#include <vector>

namespace {

// Checks the completion queries against small classes registered once and a patcher holding a
// single cliptick box. Most tests go through the fixture's query helper, which sends the box
// autocompletion_query and returns the found names as strings; others hand the box straight to the
// functions for the caret's mode, the name replacement and the attribute list. The ranking test
// needs no patcher and works on plain arrays of symbols. Expectations rest on the exact names
// registered here, so another class with a similar name can change a result.
struct Metro {
    object ob;
    t_atom_long active, interval, ticks;
};

// Looks cliptick up by name when a box is made, so register_tick_classes has to run before the
// document is loaded.
void *metro_new(symbol *, long, atom *) { return object_alloc(class_findbyname(gensym("box"), gensym("cliptick"))); }

/* "cliptick" with "active" and "interval", a read-only "ticks"; and a
 * second class whose name extends it, both once. */
void register_tick_classes()
{
    // SetUp runs before each fixture test while the classes stay registered, so only the first
    // call may get past this flag.
    static bool done;
    if (done)
        return;
    done = true;
    for (const char *name : {"cliptick", "cliptick.more", "Cliptickle"}) {
        vekclass *c = class_new(name, (method)metro_new, nullptr, sizeof(Metro), nullptr, ATOM_GIMME, 0);
        class_addattr(c, attr_offset_new("active", gensym("long"), 0, nullptr, nullptr, offsetof(Metro, active)));
        class_addattr(c, attr_offset_new("interval", gensym("long"), 0, nullptr, nullptr, offsetof(Metro, interval)));
        // Differs from the two attributes above by ATTR_READONLY alone, which is what the
        // attribute test relies on to see it left out.
        class_addattr(c, attr_offset_new("ticks", gensym("long"), ATTR_READONLY, nullptr, nullptr,
                                         offsetof(Metro, ticks)));
        class_register(gensym("box"), c);
    }
    // These three live in a name space of their own, so a test can compare the whole result list.
    // For the word "al", Alpha and alphabet begin with it in different case, and beta_al has it
    // after an underscore.
    vekclass *other = class_new("Alpha", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    class_register(gensym("clipdomain"), other);
    vekclass *other2 = class_new("alphabet", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    class_register(gensym("clipdomain"), other2);
    vekclass *other3 = class_new("beta_al", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    class_register(gensym("clipdomain"), other3);
    // No class is registered here under this name, so finding it shows that the object-name table
    // is searched as well as the classes.
    nametab_add(gensym("cliptabname"), gensym("cliptabname.vekpat"), gensym(""), 0);
}

struct Complete : ::testing::Test {
    _jpatcher *p = nullptr;
    _jbox *b = nullptr;
    void SetUp() override
    {
        dtest::setup();
        register_tick_classes();
        p = dtest::load(dtest::document({dtest::newobj("obj-1", "cliptick 100", 10, 10)}, {}));
        b = dtest::box(p, "obj-1");
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override { object_free(p); }
    // Copies the names into strings before the arrays are freed. The caller owns both arrays and
    // the history table; the table can be null and is an object, so it goes to object_free rather
    // than sysmem_freeptr.
    std::vector<std::string> query(const char *word, long mode)
    {
        long n = 0;
        symbol **names = nullptr, **kinds = nullptr;
        _hashtab *history = nullptr;
        long sort = 0;
        // The mode is cast to a pointer because the untyped call passes pointer-sized arguments.
        object_method(b, gensym("autocompletion_query"), word, (void *)mode, &n, &names, &kinds, &history, &sort);
        // It starts at 0, so the 1 must have been written by the query.
        EXPECT_EQ(sort, 1);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(names[i]->name);
        sysmem_freeptr(names), sysmem_freeptr(kinds);
        if (history)
            object_free(history);
        return out;
    }
};

bool has(const std::vector<std::string> &v, const std::string &s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(Complete, ClassesWaitingForTheirFirstUseAreCandidates)
{
    // Static, so the address given to class_defer stays valid after the test returns.
    static const t_class_deferred row = {"box", "cliplater", [] {
        class_register(gensym("box"), class_new("cliplater", nullptr, nullptr, sizeof(object), nullptr, 0));
    }};
    class_defer(&row, 1);
    EXPECT_TRUE(has(query("clipl", COMPLETION_NAME), "cliplater"));
}

TEST_F(Complete, TokenModeFollowsTheCaretAndTheWords)
{
    // Caret 3 in "  metro 500" lies inside the name, mode 0; caret 9 lies inside 500, mode 1. Once
    // the text has an @ word, a caret beyond the name gives 2 even before that word: in "metro 1 2
    // @x" caret 7 is just after the 1. At the very end of "metro" it still counts as in the name.
    const struct {
        const char *text;
        long caret, mode;
    } cases[] = {
        {"  metro 500", 3, 0}, {"  metro 500", 9, 1}, {"metro @active 1", 9, 2},
        {"metro @active 1", 6, 2}, {"metro @active 1", 4, 0}, {"metro", 5, 0}, {"metro 1 2 @x", 7, 2},
    };
    for (const auto &c : cases) {
        char *trimmed = nullptr;
        EXPECT_EQ(completion_tokenmode(b, c.text, c.caret, &trimmed), c.mode) << c.text << " at " << c.caret;
        EXPECT_EQ(std::string(trimmed), std::string(c.text).substr(std::string(c.text).find_first_not_of(' ')));
        sysmem_freeptr(trimmed);
    }
}

TEST_F(Complete, ReplacingTheNameKeepsTheArguments)
{
    // The first word is replaced, leading spaces go and the rest stays: "m 1 2" becomes "metro 1
    // 2". Empty text yields the bare name.
    const struct {
        const char *text, *expected;
    } cases[] = {{"met 100", "metro 100"}, {"  met", "metro"}, {"", "metro"}, {"m 1 2", "metro 1 2"}};
    for (const auto &c : cases) {
        char *out = nullptr;
        long start = -1, end = -1;
        completion_replacenametext(b, gensym("metro"), c.text, 3, &out, &start, &end);
        EXPECT_STREQ(out, c.expected);
        // Start and end meet just after the five letters of "metro"; the -1 they began with would
        // show if they were not set.
        EXPECT_EQ(start, 5);
        EXPECT_EQ(end, 5);
        sysmem_freeptr(out);
    }
}

TEST_F(Complete, NameBeginningsInModeZeroOnlyAndTheTable)
{
    std::vector<std::string> begins = query("clipt", COMPLETION_NAME);
    EXPECT_TRUE(has(begins, "cliptick"));
    EXPECT_TRUE(has(begins, "Cliptickle")) << "the database ignores case";
    EXPECT_TRUE(has(begins, "cliptabname")) << "the object-name table";
    std::vector<std::string> inside = query("more", COMPLETION_ARGUMENTS);
    EXPECT_TRUE(has(inside, "cliptick.more")) << "a dot before the word";
    EXPECT_FALSE(has(query("clipt", COMPLETION_ARGUMENTS), "cliptick")) << "begins with it: mode 0's";
    // "tabna" starts at the fifth letter of cliptabname, with no dot or underscore before it.
    EXPECT_TRUE(has(query("tabna", COMPLETION_ARGUMENTS), "cliptabname")) << "inside a table name";
    EXPECT_FALSE(has(query("c", COMPLETION_NAME), "cliptabname")) << "one character finds nothing in the table";
}

TEST_F(Complete, PatcherNameSpaceOffersOnlyItsClasses)
{
    // Set on the patcher, yet it decides what the box's query offers. TearDown frees this patcher,
    // so the next test starts with a new one.
    object_attr_setsym(p, gensym("classnamespace"), gensym("clipdomain"));
    // The lists are compared whole, so order counts: alphabet shares the case of "al" and comes
    // before Alpha.
    EXPECT_EQ(query("al", COMPLETION_NAME), (std::vector<std::string>{"alphabet", "Alpha"}));
    EXPECT_EQ(query("al", COMPLETION_ARGUMENTS), (std::vector<std::string>{"beta_al"}));
    EXPECT_TRUE(query("zz", COMPLETION_NAME).empty());
}

TEST_F(Complete, AttributesLeaveOutTheReadOnly)
{
    long n = 0;
    completion_attribute *records = nullptr;
    completion_getattributeinfo(b, gensym("cliptick"), &n, &records);
    std::vector<std::string> names;
    for (long i = 0; i < n; i++)
        names.push_back(records[i].name->name);
    EXPECT_TRUE(has(names, "active"));
    EXPECT_TRUE(has(names, "interval"));
    EXPECT_FALSE(has(names, "ticks"));
    for (long i = 0; i < n; i++)
        EXPECT_EQ(records[i].marked, 0);
    sysmem_freeptr(records);
    // Both variables still hold the earlier result, the pointer to memory already freed, so the
    // checks below show that an unknown class resets them.
    completion_getattributeinfo(b, gensym("nosuchclass"), &n, &records);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(records, nullptr);
}

TEST(CompletionRank, ExactThenRecentThenCaseThenWinners)
{
    // In the second case ametr is the most recently used, 9, but follows Metrc and metrb because
    // it does not begin with the word. In the third, metrb leads because it is the first winner in
    // the candidates' order; metra and metrc then keep the order they came in.
    const struct {
        const char *word;
        std::vector<const char *> names;
        std::vector<std::pair<const char *, long>> history;
        std::vector<const char *> winners;
        std::vector<std::string> expected;
    } cases[] = {
        // the exact name first even over names used since
        {"metro", {"metronome", "metro", "metrox"}, {{"metronome", 9}, {"metrox", 5}}, {}, {"metro", "metronome", "metrox"}},
        // no exact name: most recent beginning with the word, then the others used before
        {"metr", {"metra", "metrb", "Metrc", "ametr"}, {{"metrb", 3}, {"Metrc", 7}, {"ametr", 9}}, {},
         {"Metrc", "metrb", "ametr", "metra"}},
        // nothing used before: the first winner in the same case leads
        {"metr", {"metra", "metrb", "metrc"}, {}, {"metrc", "metrb"}, {"metrb", "metra", "metrc"}},
        // same case before other case, other case before the rest
        {"metr", {"xmetr", "Metra", "metrb"}, {}, {}, {"metrb", "Metra", "xmetr"}},
    };
    for (const auto &c : cases) {
        std::vector<symbol *> names, kinds;
        for (const char *n : c.names)
            names.push_back(gensym(n)), kinds.push_back(gensym(n));
        // Cases without history pass a null table instead of an empty one.
        _hashtab *h = nullptr;
        if (!c.history.empty()) {
            h = hashtab_new(0);
            for (auto &[n, r] : c.history)
                hashtab_storelong(h, gensym(n), r);
        }
        // The set has no order, so the order in which a case lists its winners cannot matter.
        std::unordered_set<symbol *> winners;
        for (const char *w : c.winners)
            winners.insert(gensym(w));
        // Sorts both arrays in place. Each kind was filled with the same symbol as its name, so a
        // pair that came apart would show as unequal below.
        completion_rank((long)names.size(), names.data(), kinds.data(), c.word, h, &winners);
        std::vector<std::string> got;
        for (size_t i = 0; i < names.size(); i++) {
            got.push_back(names[i]->name);
            EXPECT_EQ(names[i], kinds[i]) << "a kind stays with its name";
        }
        EXPECT_EQ(got, c.expected);
        if (h)
            object_free(h);
    }
}

} // namespace
