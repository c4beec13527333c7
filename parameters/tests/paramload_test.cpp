// Loading parameters into their hub: unique long names, the linear value
// normalised, the initial value applied when it is due, a deleted box
// brought back by undo, and what a write of "valueof" does in each
// setting context.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramload.h"
#include "parameters/hub/paramhub.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/atoms.h"

#include <string>

namespace {

using namespace ptest;
using vektest::A;
using vektest::AF;

// Gives one JSON member without a comma at its end, so callers append further members with ", ".
// The name goes in unescaped, so it must hold no quote or backslash.
std::string longname(const char *name) { return std::string("\"parameter_longname\": \"") + name + "\""; }

// Names are settled in the order of the boxes: the first "volume" keeps its name and the later two
// take [1] and [2]. The lowest free number wins, so the second "osc[7]" ends as "osc[1]" and not
// as "osc[8]".
TEST(ParamLoad, LongNamesAreMadeUnique)
{
    std::string volume = longname("volume");
    _jpatcher *p = load(document({param_box("obj-1", "number", volume), param_box("obj-2", "number", volume),
                                  param_box("obj-3", "number", volume), param_box("obj-4", "number", longname("osc[7]")),
                                  param_box("obj-5", "number", longname("osc[7]")),
                                  param_box("obj-6", "number", "", "\"varname\": \"cutoff\""),
                                  param_box("obj-7", "number", "")}));
    ASSERT_NE(p, nullptr);
    const struct { const char *id, *name; } names[] = {{"obj-1", "volume"}, {"obj-2", "volume[1]"},
                                                       {"obj-3", "volume[2]"}, {"obj-4", "osc[7]"},
                                                       {"obj-5", "osc[1]"},      // searched from the base
                                                       {"obj-6", "cutoff"},       // the scripting name
                                                       {"obj-7", "number[5]"}};   // the box name made for it
    for (const auto &n : names) {
        t_param_object *x = param_of(p, n.id);
        ASSERT_NE(x, nullptr) << n.id;
        EXPECT_STREQ(x->parameter_longname->name, n.name) << n.id;
        // These are symbol pointers, so equality means the same symbol. With no short name in the
        // document, the short name follows the long name after it was made unique: for obj-2 both
        // are "volume[1]".
        EXPECT_EQ(x->parameter_shortname, x->parameter_longname) << n.id;
        EXPECT_TRUE(x->initialized) << n.id;
    }
    // the name table and the reverse table agree on every parameter
    symbol *key = param_object_patcher_to_hashtab_name(p);
    _hashtab *table = param_hub_nametable(key), *reverse = param_hub_reversetable(key);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(hashtab_getsize(table), 7);
    for (const auto &n : names) {
        // Starts at null so that a failed lookup shows as a mismatch. The key is the parameter's
        // address passed as a symbol pointer, not a name.
        symbol *back = nullptr;
        hashtab_lookupsym(reverse, (symbol *)param_of(p, n.id), &back);
        EXPECT_EQ(back, gensym(n.name));
    }
    object_free(p);
}

// A patcher loaded with arguments gives them to the '#' arguments of its
// parameters' names: those saved in its "parameters" and those a box
// brings without a saved entry.
TEST(ParamLoad, ArgumentsReachTheNamesOfParameters)
{
    std::string doc = document({param_box("obj-1", "number", longname("#1")),
                                param_box("obj-2", "number", longname("#2 gain"))});
    // The search starts one character before the end, so it passes over the closing brace of the
    // whole document and stops at the one before it. The text becomes the last member of the
    // object which that brace closes, and its leading comma needs a member ahead of it.
    doc.insert(doc.rfind('}', doc.size() - 2),
               ", \"parameters\": {\"obj-1\": [\"#1\", \"#1 level\", 0]}");
    _dictionary *d = dictionary_fromjson(doc.c_str());
    atom args[3];   // "#0" first, as a load by name gives
    atom_setsym(args, gensym("1009"));
    atom_setsym(args + 1, gensym("alpha"));
    atom_setlong(args + 2, 7);
    auto *p = (_jpatcher *)jpatcher_load_fromdictionary(nullptr, 0, d, 3, args);
    object_free(d);
    ASSERT_NE(p, nullptr);
    // obj-1 has a saved entry with a short name of its own, so "#1" and "#1 level" become "alpha"
    // and "alpha level". obj-2 has none, and its short name repeats the long one; the integer
    // argument 7 is written out as text.
    const struct { const char *id, *longname, *shortname; } names[] = {{"obj-1", "alpha", "alpha level"},
                                                                        {"obj-2", "7 gain", "7 gain"}};
    for (const auto &n : names) {
        t_param_object *x = param_of(p, n.id);
        ASSERT_NE(x, nullptr) << n.id;
        EXPECT_STREQ(x->parameter_longname->name, n.longname) << n.id;
        EXPECT_STREQ(x->parameter_shortname->name, n.shortname) << n.id;
    }
    object_free(p);
}

// The cut comes before the suffix: 1000 characters become 255, and the second box then adds "[1]",
// 258 in all. Cutting afterwards would lose the suffix and leave two equal names.
TEST(ParamLoad, NamesFromDocumentsAreBounded)
{
    std::string huge(1000, 'n');
    _jpatcher *p = load(document({param_box("obj-1", "number", longname(huge.c_str())),
                                  param_box("obj-2", "number", longname(huge.c_str()))}));
    t_param_object *first = param_of(p, "obj-1"), *second = param_of(p, "obj-2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->parameter_longname->name), huge.substr(0, 255));
    EXPECT_EQ(std::string(second->parameter_longname->name), huge.substr(0, 255) + "[1]");
    object_free(p);
}

TEST(ParamLoad, TheLinearValueIsNormalised)
{
    // Three steps up to the maximum of 10 leave the values 0, 5 and 10, and 6.2 lies nearest to 5.
    std::string integer = longname("steps") + ", \"parameter_type\": 1, \"parameter_mmax\": 10, \"parameter_steps\": 3, "
                                              "\"parameter_vekval\": 6.2";
    // An enum holds an index. Four entries allow 0 to 3, so the saved 7 is brought down to 3.
    std::string menu = longname("menu") + ", \"parameter_type\": 2, \"parameter_enum\": [\"a\", \"b\", \"c\", \"d\"], "
                                          "\"parameter_vekval\": 7";
    _jpatcher *p = load(document({param_newobj("obj-1", "ptest_valued", integer),
                                  param_newobj("obj-2", "ptest_valued", menu)}));
    ASSERT_NE(param_of(p, "obj-1"), nullptr);
    EXPECT_EQ(param_of(p, "obj-1")->tarnval, 5);
    EXPECT_EQ(param_of(p, "obj-2")->tarnval, 3);
    object_free(p);
}

TEST(ParamLoad, TheInitialValueWaitsForTheHubDuringALoad)
{
    std::string initial = longname("level") + ", \"parameter_initial_enable\": 1, \"parameter_initial\": [42]";
    _jpatcher *p = load(document({param_newobj("obj-1", "ptest_valued", initial + ", \"parameter_type\": 0")}));
    auto *o = (Valued *)object_of(p, "obj-1");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->value, 42);
    EXPECT_EQ(o->sets, 1);   // once, by the hub after it gathered, not by the parameter before
    t_param_hub *hub = parameter_get_hub_for_patcher(p, 0);
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(object_method(hub, gensym("has_gathered")));

    // a box added to the running patcher takes its initial value at once
    std::string text = param_newobj("obj-2", "ptest_valued", longname("added") + ", \"parameter_type\": 0, "
                                                                 "\"parameter_initial_enable\": 1, "
                                                                 "\"parameter_initial\": [7]");
    _dictionary *d = dictionary_fromjson(text.c_str());
    auto *added = (_jbox *)newobject_fromdictionary(p, d);
    object_free(d);
    ASSERT_NE(added, nullptr);
    auto *v = (Valued *)jbox_get_object(added);
    EXPECT_EQ(v->value, 7);
    // The hub has gathered by now, so nothing is left to wait for; a count of 2 would mean that
    // both the parameter and the hub applied the value.
    EXPECT_EQ(v->sets, 1);
    object_free(p);
}

// Boxes made one after the other from a record the caller holds: each
// takes the saved settings (a speed limit of 0 read as 1, the box's own
// attribute settings beside them) and the record stays as it was.
TEST(ParamLoad, BoxesMadeFromAHeldRecordTakeItsSavedSettingsAndLeaveIt)
{
    _jpatcher *p = load(document({}));
    ASSERT_NE(p, nullptr);
    // The second turn uses another name because the boxes of the first turn are still in the
    // patcher; a further "volume" there would come out as "volume[2]".
    for (bool others : {false, true}) {
        SCOPED_TRACE(others ? "with the box's own settings" : "parameter settings alone");
        std::string record = "{\"box\": {\"id\": \"obj-9\", \"vekclass\": \"number\", "
                             "\"patching_rect\": [10, 10, 50, 22], \"parameter_enable\": 1, "
                             "\"saved_attribute_attributes\": {" +
                             std::string(others ? "\"patching_rect\": {\"label\": \"Where\"}, " : "") +
                             "\"valueof\": {" + longname(others ? "pan" : "volume") +
                             ", \"parameter_speedlim\": 0, \"parameter_units\": \"dB\"}}}}";
        _dictionary *d = dictionary_fromjson(record.c_str());
        ASSERT_NE(d, nullptr);
        char *before = nullptr;
        ASSERT_EQ(dictionary_stringify(d, &before), VEK_ERR_NONE);
        // The second box is numbered because the first one still holds the name. Had the corrected
        // speed limit of 1 been written back into the record, the text comparison after the loop
        // would fail.
        const char *want[] = {others ? "pan" : "volume", others ? "pan[1]" : "volume[1]"};
        for (const char *name : want) {
            auto *b = (_jbox *)newobject_fromdictionary(p, d);
            ASSERT_NE(b, nullptr);
            t_param_object *x = object_parameter_get(jbox_get_object(b));
            ASSERT_NE(x, nullptr);
            EXPECT_STREQ(x->parameter_longname->name, name);
            EXPECT_EQ(getf(x, "parameter_speedlim"), 1.0);
            EXPECT_EQ(text(get(x, "parameter_units")), "dB");
            long ac = 0;
            atom *av = nullptr;
            object_attr_attr_getvalueof(b, gensym("patching_rect"), gensym("label"), &ac, &av);
            // The two sides must agree: with the box's own settings the label "Where" is there,
            // without them it is not. The count is tested first, so av is read only when it holds
            // one atom.
            EXPECT_EQ(ac == 1 && av->a_type == ATOM_SYM && av->a_w.w_sym == gensym("Where"), others) << name;
            sysmem_freeptr(av);
        }
        char *after = nullptr;
        ASSERT_EQ(dictionary_stringify(d, &after), VEK_ERR_NONE);
        EXPECT_STREQ(after, before);
        sysmem_freeptr(before);
        sysmem_freeptr(after);
        object_free(d);
    }
    object_free(p);
}

TEST(ParamLoad, ABoxBroughtBackByUndoKeepsItsParameter)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", longname("first")),
                                  param_box("obj-2", "number", longname("volume"))}));
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    t_param_object *before = param_of(p, "obj-2");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->parameter_index, 1);
    set(before, "parameter_unitstyle", 4.0);
    atom doomed;
    atom_setobj(&doomed, box(p, "obj-2"));
    ASSERT_EQ(jpatchercontroller_removeobjects(c, 1, &doomed), 0);
    // The old parameter is read here after its box has gone, so removal has to detach the object
    // and leave it allocated: its owner is cleared and its mark becomes 2.
    EXPECT_EQ(before->parameter_bogus, 2);
    EXPECT_EQ(before->owner, nullptr);
    jpatchercontroller_undo(c);
    t_param_object *after = param_of(p, "obj-2");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_STREQ(after->parameter_longname->name, "volume");
    EXPECT_EQ(after->parameter_index, 1);   // its place among the host's parameters
    // The 4 was set on the running box and is not in the loaded document, so undo must restore the
    // state at removal, not the one at loading.
    EXPECT_EQ(after->parameter_unitstyle, 4);
    EXPECT_EQ(after->parameter_bogus, 0);
    t_param_hub *hub = parameter_get_hub_for_patcher(p, 0);
    EXPECT_EQ(hub->curdata->index_table[1], after);
    // Still two names: the removed box gave its name up, which is also why the restored one is
    // "volume" and not "volume[1]".
    EXPECT_EQ(hashtab_getsize(param_hub_nametable(param_object_patcher_to_hashtab_name(p))), 2);
    object_free(p);
}

TEST(ParamLoad, WritesOfValueofFollowTheSettingContext)
{
    _jpatcher *p = load(document({param_box("obj-1", "flonum", longname("num")),
                                  param_newobj("obj-2", "ptest_valued", longname("blob"))}));
    void *num = object_of(p, "obj-1");
    auto *blob = (Valued *)object_of(p, "obj-2");
    t_param_object *n = object_parameter_get(num), *b = object_parameter_get(blob);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->parameter_type, PARAM_TYPE_BLOB);
    struct Case {
        long variant;   // 0: none open
        double num;     // the number box's value afterwards
        long blobsets;  // values the blob owner got
    } cases[] = {{0, 11, 1}, {0x904, 11, 0}, {0x902 | PARAM_CONTEXT_NOTIFY, 11, 1}};
    double next = 11;
    // The order counts, as the first case leaves the 11 which the later ones expect to find. They
    // try to write 16, and the number box keeps 11 under both contexts; the blob's owner is passed
    // over under 0x904 but gets its value under 0x902 with the notify flag.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.variant);
        long sets = blob->sets;
        // A context belongs to one parameter, so each of the two gets its own. They are closed
        // below in the reverse order of opening.
        eventcontext *en = k.variant ? eventcontext_begin(EVENTCONTEXT_PARAMETER, k.variant, 0, n) : nullptr;
        eventcontext *eb = k.variant ? eventcontext_begin(EVENTCONTEXT_PARAMETER, k.variant, 0, b) : nullptr;
        set(num, "valueof", k.variant ? next + 5 : next);
        set(blob, "valueof", 3.0);
        if (eb)
            eventcontext_end(eb);
        if (en)
            eventcontext_end(en);
        EXPECT_EQ(value_of(num), k.num);
        EXPECT_EQ(blob->sets - sets, k.blobsets);
    }
    EXPECT_EQ(n->parameter_automation_value, 11);   // set by the write with no context open
    EXPECT_EQ(object_parameter_getenable_savestate(), -1);   // no box being made
    object_free(p);
}

} // namespace
