// Parameter banks: made from the mapping indices, inserted with
// placeholders filling gaps, edited by pairs with their errors, deleted with
// renumbering, queried by the host, and saved with the patcher.
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/parambanks.h"
#include "parameters/hub/paramhub.h"
#include "kernel/data/dictionary.h"
#include "patcher/controller/bankedits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/posts.h"

#include <string>
#include <vector>

namespace {

using namespace ptest;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// "index name: slot slot ...", placeholders marked with a star.
std::vector<std::string> banks(t_param_hub *h)
{
    std::vector<std::string> out;
    _linklist *l = param_banks_getbanks(h);
    for (long i = 0; i < linklist_getsize(l); ++i) {
        auto *b = (t_param_bank *)linklist_getindex(l, i);
        // An unnamed bank leaves a blank before the colon, so "0 : Volume" is bank 0 with an empty
        // name.
        std::string s = std::to_string(b->index) + (b->placeholder ? "*" : "") + " " + b->name->name + ":";
        for (symbol *p : b->params)
            s += std::string(" ") + p->name;
        out.push_back(s);
    }
    return out;
}

std::vector<atom> syms(std::vector<const char *> names)
{
    // The atoms live in the returned vector, so callers keep it in a variable while they pass its
    // data pointer on.
    std::vector<atom> v(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        atom_setsym(&v[i], gensym(names[i]));
    return v;
}

struct Banks : ::testing::Test {
    void SetUp() override
    {
        // Mapping indices count from 1 in banks of eight: index 1 is bank 0 slot 0, and index 10
        // is (10 - 1) / 8 = bank 1, (10 - 1) % 8 = slot 1.
        p = load(document({param_box("obj-1", "number", named("Volume", "\"parameter_mapping_index\": 1")),
                           param_box("obj-2", "number", named("Pan", "\"parameter_mapping_index\": 2")),
                           param_box("obj-3", "number", named("Cut", "\"parameter_mapping_index\": 10")),
                           param_box("obj-4", "number", named("Hid", "\"parameter_invisible\": 2"))}));
        // The hub belongs to this patcher, so a test that loads another patcher must fetch the hub
        // again before using it.
        h = parameter_get_hub_for_patcher(p, 0);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override
    {
        // Runs the queued work while the patcher still exists; the tests that free a patcher
        // themselves after saving it keep the same order.
        run_queue();
        object_free(p);
    }
    _jpatcher *p = nullptr;
    t_param_hub *h = nullptr;
};

TEST_F(Banks, MappingIndicesMakeTheFirstBanks)
{
    EXPECT_EQ(banks(h), (std::vector<std::string>{"0 : Volume Pan - - - - - -", "1 : - Cut - - - - - -"}));
    EXPECT_EQ((long)(t_ptr_int)object_method(h, gensym("getbankcount")), 2);
    t_int32 ids[10];
    object_method(h, gensym("getbankparameters"), (void *)1, (void *)10, ids);
    // Ten ids are asked of a bank with eight slots. The dashes give -1, and so do the two places
    // past the last slot.
    std::vector<t_int32> got(ids, ids + 10), want{-1, 0, -1, -1, -1, -1, -1, -1, -1, -1};
    // Looked up and not written as a number, because the hub index of "Cut" is the hub's own
    // choice.
    want[1] = (t_int32)param_hub_get_param_index(h, gensym("Cut"));
    EXPECT_EQ(got, want);
    atom names[3];
    object_method(h, gensym("getbankparamnames"), (void *)0, (void *)3, names);
    EXPECT_STREQ(atom_getsym(names + 1)->name, "Pan");
    EXPECT_STREQ(atom_getsym(names + 2)->name, "-");
}

TEST_F(Banks, NewBanksFillGapsWithPlaceholdersAndShiftOnInsert)
{
    auto five = syms({"Pan"});
    // Banks 0 and 1 exist, so asking for 5 adds placeholders at 2, 3 and 4 before the new bank: 2
    // + 3 + 1 = 6 banks.
    EXPECT_EQ(param_banks_newbank(h, nullptr, 5, gensym("Five"), 1, five.data()), 0);
    EXPECT_EQ(banks(h)[2], "2* : - - - - - - - -");
    EXPECT_EQ(banks(h).size(), 6u);
    EXPECT_EQ(param_banks_newbank(h, nullptr, 3, gensym("Three"), 0, nullptr), 0);   // takes the placeholder's place
    EXPECT_EQ(banks(h)[3], "3 Three: - - - - - - - -");
    EXPECT_EQ(banks(h).size(), 6u);
    // Index 1 holds a real bank, not a placeholder, so the new one is inserted there: the old bank
    // 1 becomes 2, "Three" moves from 3 to 4 and "Five" from 5 to 6.
    EXPECT_EQ(param_banks_newbank(h, nullptr, 1, gensym("One"), 0, nullptr), 0);   // shifts the rest up
    EXPECT_EQ(banks(h), (std::vector<std::string>{"0 : Volume Pan - - - - - -", "1 One: - - - - - - - -",
                                                  "2 : - Cut - - - - - -", "3* : - - - - - - - -",
                                                  "4 Three: - - - - - - - -", "5* : - - - - - - - -",
                                                  "6 Five: Pan - - - - - - -"}));
    EXPECT_EQ(param_banks_newbank(h, nullptr, 1, nullptr, 0, nullptr), -1);   // no name
    PostCapture posts;
    // The index is refused before any gap is filled, and the size of 7 checked afterwards shows
    // that the list did not grow.
    EXPECT_EQ(param_banks_newbank(h, nullptr, 1000000000, gensym("Far"), 0, nullptr), -1);   // no billion placeholders
    EXPECT_TRUE(posts.contains("bad index for parameter bank"));
    EXPECT_EQ(banks(h).size(), 7u);
}

TEST_F(Banks, EditsApplyPairsUntilTheFirstError)
{
    PostCapture posts;
    struct Case {
        std::vector<atom> av;
        const char *post;
    } cases[] = {
        {{}, "edit bank: incorrect number of arguments, expected a multiple of 2 (index/name pairs)"},
        {{}, "edit bank: bad argument, index must be between 0 and 7"},
        {{}, "edit bank: bad argument, expected symbol, got float"},
    };
    // Three atoms: the pair 3 and "Volume" is complete and is applied, then the lone 4 has no name
    // and brings the first message.
    cases[0].av.resize(3), atom_setlong(&cases[0].av[0], 3), atom_setsym(&cases[0].av[1], gensym("Volume")),
        atom_setlong(&cases[0].av[2], 4);
    // The second pair asks for slot 9, past the last slot 7, after the first pair has already been
    // written.
    cases[1].av.resize(4), atom_setlong(&cases[1].av[0], 3), atom_setsym(&cases[1].av[1], gensym("Volume")),
        atom_setlong(&cases[1].av[2], 9), atom_setsym(&cases[1].av[3], gensym("Pan"));
    // The second pair has a valid slot, but a float stands where the parameter's name belongs.
    cases[2].av.resize(4), atom_setlong(&cases[2].av[0], 3), atom_setsym(&cases[2].av[1], gensym("Volume")),
        atom_setlong(&cases[2].av[2], 4), atom_setfloat(&cases[2].av[3], 1.5);
    // The cases share one bank without a reset. Each first pair writes the same name to slot 3, so
    // the expected text is the same after each round.
    for (Case &c : cases) {
        posts.clear();
        // The call answers 0 although the list has an error: the pairs before it stay applied, and
        // only the posted message tells of the rest. The name "-" leaves the bank's name alone.
        EXPECT_EQ(param_banks_editbank(h, nullptr, 0, gensym("-"), (long)c.av.size(), c.av.data()), 0);
        EXPECT_TRUE(posts.contains(c.post)) << c.post;
        EXPECT_EQ(banks(h)[0], "0 : Volume Pan - Volume - - - -") << c.post;   // name kept, slot 3 set
    }
    // A list of names alone, without indices, fills the slots from 0 on. "Cut" moves from slot 1
    // to slot 0, and a name that is not found leaves a dash.
    auto named_slots = syms({"Cut", "Nothing", "Hid"});
    posts.clear();
    EXPECT_EQ(param_banks_editbank(h, nullptr, 1, gensym("Second"), 3, named_slots.data()), 0);
    EXPECT_EQ(banks(h)[1], "1 Second: Cut - - - - - - -");
    EXPECT_TRUE(posts.contains("parameter 'Nothing' not found"));
    EXPECT_TRUE(posts.contains("parameter 'Hid' not found"));   // hidden: no hub index
    EXPECT_EQ(param_banks_editbank(h, nullptr, 7, gensym("x"), 0, nullptr), -1);
    EXPECT_TRUE(posts.contains("cannot edit missing bank 7"));
    EXPECT_EQ(param_banks_editbank(h, nullptr, -1, gensym("x"), 0, nullptr), -1);
}

TEST_F(Banks, DeletingRenumbersAndMissingBanksArePosted)
{
    // Index -1 appends: with banks 0 and 1 present, the new one gets index 2.
    param_banks_newbank(h, nullptr, -1, gensym("Last"), 0, nullptr);
    ASSERT_EQ(banks(h).size(), 3u);
    EXPECT_EQ(param_banks_deletebank(h, nullptr, 1), 0);
    EXPECT_EQ(banks(h), (std::vector<std::string>{"0 : Volume Pan - - - - - -", "1 Last: - - - - - - - -"}));
    PostCapture posts;
    // A missing bank with a positive index is posted and still answers 0, while a negative index
    // answers -1. Callers cannot take 0 to mean that something was deleted.
    EXPECT_EQ(param_banks_deletebank(h, nullptr, 7), 0);
    EXPECT_TRUE(posts.contains("cannot delete missing bank 7"));
    EXPECT_EQ(param_banks_deletebank(h, nullptr, -1), -1);
    EXPECT_EQ(param_banks_getbankname(h, -3), gensym(""));   // a negative index asks bank 0
    EXPECT_STREQ(param_banks_getbankname(h, 1)->name, "Last");
}

TEST_F(Banks, BanksAreSavedWithThePatcherAndComeBack)
{
    auto slots = syms({"Pan", "Volume"});
    param_banks_newbank(h, nullptr, -1, gensym("Mine"), 2, slots.data());
    // The dictionary belongs to the caller, who frees it below. Its keys are the bank indices as
    // text, so the appended bank is found under "2".
    _dictionary *d = param_banks_todictionary(h);
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    EXPECT_TRUE(dictionary_entryisdictionary(d, gensym("2")));
    object_free(d);
    std::string saved = save(p);
    EXPECT_NE(saved.find("\"parameterbanks\""), std::string::npos);
    EXPECT_NE(saved.find("\"Mine\""), std::string::npos);
    run_queue();
    object_free(p);
    // Both members are replaced: the old hub went with its patcher, and TearDown will free the
    // patcher loaded here.
    p = load(saved);
    h = parameter_get_hub_for_patcher(p, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(banks(h).back(), "2 Mine: Pan Volume - - - - - -");

    // a dictionary whose entries lack "parameters" empties the list
    _dictionary *bad = dictionary_new();
    _dictionary *e = dictionary_new();
    dictionary_appendlong(e, gensym("index"), 0);
    dictionary_appendsym(e, gensym("name"), gensym("x"));
    dictionary_appenddictionary(bad, gensym("0"), (object *)e);
    atom a;
    atom_setobj(&a, bad);
    // The call reports success even though the entry cannot make a bank, so the emptied list is
    // the only sign of the bad input.
    EXPECT_EQ(object_attr_setvalueof(h, gensym("parameterbanks_state"), 1, &a), VEK_ERR_NONE);
    EXPECT_TRUE(banks(h).empty());
    object_free(bad);
}

// Banks nobody touched in this run are saved too: those made from the
// mapping indices, and those a document brought, which come back the same
// after a save and a load; "parameterbanks" stands after the box paths
// and before "inherited_shortname".
TEST_F(Banks, UntouchedBanksAreSavedInTheirPlace)
{
    auto keys_in_order = [](const std::string &text, std::vector<std::string> keys) {
        size_t at = 0;
        for (const std::string &k : keys) {
            // Each search starts where the last key was found, so a key that stands only earlier
            // in the text does not count.
            size_t next = text.find("\"" + k + "\"", at);
            if (next == std::string::npos)
                return false;
            at = next;
        }
        return true;
    };
    // Gives up the fixture's patcher, which leaves h pointing at a hub that is gone. It must not
    // be used until it is fetched again near the end.
    object_free(p);
    // Index 3 falls in bank 0 at slot 2, so the saved list has to start with two dashes and then
    // "Volume".
    p = load(document({param_box("obj-1", "number", named("Volume", "\"parameter_mapping_index\": 3"))}));
    std::string made = save(p);   // no bank asked for
    EXPECT_TRUE(keys_in_order(made, {"obj-1", "parameterbanks", "inherited_shortname"})) << made;
    EXPECT_NE(made.find("\"-\", \"-\", \"Volume\""), std::string::npos) << made;
    run_queue();
    object_free(p);

    std::string doc =
        document({param_box("obj-1", "number", named("Volume")), param_box("obj-2", "number", named("Pan"))});
    // The search starts one character before the end and so skips the outermost closing brace. The
    // text goes in before the brace found next, as further members of the inner object.
    doc.insert(doc.rfind('}', doc.size() - 2),
               ", \"parameters\": {\"obj-1\": [\"Volume\", \"Volume\", 0], \"obj-2\": [\"Pan\", \"Pan\", 0], "
               "\"parameterbanks\": {\"0\": {\"index\": 0, \"name\": \"Mix\", \"parameters\": "
               "[\"Pan\", \"Volume\", \"-\", \"-\", \"-\", \"-\", \"-\", \"-\"]}, "
               "\"1\": {\"index\": 1, \"name\": \"Solo\", \"parameters\": "
               "[\"-\", \"-\", \"-\", \"-\", \"-\", \"-\", \"-\", \"Pan\"]}}, \"inherited_shortname\": 1}");
    p = load(doc);
    ASSERT_NE(p, nullptr);
    // The test has not fetched this patcher's hub, so the banks are saved without having been read
    // or edited through it.
    std::string saved = save(p);
    EXPECT_TRUE(keys_in_order(saved, {"obj-2", "parameterbanks", "Mix", "Solo", "inherited_shortname"})) << saved;
    run_queue();
    object_free(p);
    p = load(saved);
    h = parameter_get_hub_for_patcher(p, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(banks(h), (std::vector<std::string>{"0 Mix: Pan Volume - - - - - -", "1 Solo: - - - - - - - Pan"}));
    // Saving the reloaded patcher must give the same text to the byte, so nothing may drift from
    // one round trip to the next.
    EXPECT_EQ(save(p), saved);
}

} // namespace

namespace {

// The controller's bank edits: each one undo step whose undo restores the
// banks as they were, and whose redo makes the edit again.
TEST_F(Banks, ControllerBankEditsAreUndoSteps)
{
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    // Kept as text and not as pointers into the hub, so the copy stays valid while the banks are
    // edited, deleted and restored.
    const std::vector<std::string> start = banks(h);
    auto slot = syms({"Cut"});
    EXPECT_EQ(jpatchercontroller_newbank(c, 1, gensym("Mid"), 1, slot.data()), 0);
    EXPECT_EQ(banks(h)[1], "1 Mid: Cut - - - - - - -");
    // A dash in the middle of the names empties that slot and keeps the position of the ones after
    // it, so "Volume" lands in slot 2.
    auto edited = syms({"Pan", "-", "Volume"});
    EXPECT_EQ(jpatchercontroller_editbank(c, 1, gensym("-"), 3, edited.data()), 0);
    EXPECT_EQ(banks(h)[1], "1 Mid: Pan - Volume - - - - -");
    EXPECT_EQ(jpatchercontroller_deletebank(c, 0), 0);
    EXPECT_EQ(banks(h)[0], "0 Mid: Pan - Volume - - - - -");
    // Here a missing bank answers -1, where param_banks_deletebank answers 0. The failed call must
    // not add an undo step, because the next undo has to bring back bank 0.
    EXPECT_EQ(jpatchercontroller_deletebank(c, 9), -1);

    jpatchercontroller_undo(c);   // the deletion
    EXPECT_EQ(banks(h)[0], start[0]);
    jpatchercontroller_undo(c);   // the edit
    EXPECT_EQ(banks(h)[1], "1 Mid: Cut - - - - - - -");
    jpatchercontroller_undo(c);   // the new bank
    EXPECT_EQ(banks(h), start);
    // Two redos make the new bank and its edit again. The deletion is not redone, so "Mid" is
    // still at index 1.
    jpatchercontroller_redo(c);
    jpatchercontroller_redo(c);
    EXPECT_EQ(banks(h)[1], "1 Mid: Pan - Volume - - - - -");
}

} // namespace
