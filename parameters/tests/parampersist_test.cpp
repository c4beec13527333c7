// What the hub keeps in documents and hands the host: "parameters" by box
// path in document key order, names, order and overrides back after a
// reopen, the restore bracket landing values once, the device blob round
// trip with Int and Enum values rounded, and the values dictionary.
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/restorecache.h"
#include "parameters/core/paramvalue.h"
#include "kernel/data/dicttext.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ptest;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

t_param_hub *hub_of(_jpatcher *p) { return parameter_get_hub_for_patcher(p, 0); }

// The "parameters" entry of a saved document, owned by the caller; null without.
_dictionary *saved_parameters(_jpatcher *p)
{
    _dictionary *doc = dictionary_fromjson(save(p).c_str());
    object *patcher = nullptr, *params = nullptr;
    _dictionary *out = nullptr;
    if (doc && dictionary_getdictionary(doc, gensym("patcher"), &patcher) == VEK_ERR_NONE &&
        dictionary_getdictionary((_dictionary *)patcher, gensym("parameters"), &params) == VEK_ERR_NONE)
        out = dictionary_clone((_dictionary *)params);
    if (doc)
        object_free(doc);
    return out;
}

std::vector<std::string> keys_of(_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

std::string entry_text(_dictionary *d, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != VEK_ERR_NONE)
        return "<none>";
    return text(std::vector<atom>(av, av + ac));
}

TEST(ParamPersist, TheDocumentKeepsNamesAndOrderByBoxPath)
{
    _jpatcher *p = load(document({
        param_box("obj-2", "number", named("two", "\"parameter_shortname\": \"t\", \"parameter_order\": 3")),
        param_box("obj-10", "number", named("ten")),
        param_box("obj-1", "number", named("one", "\"parameter_unitstyle\": 4")),
    }));
    ASSERT_NE(p, nullptr);
    t_param_object *one = param_of(p, "obj-1");
    ASSERT_NE(one, nullptr);
    one->overrides = dictionary_fromjson("{\"b\": 1, \"a\": 2}");
    _dictionary *params = saved_parameters(p);
    ASSERT_NE(params, nullptr);
    // character order: a path before its longer names, "obj-10" before "obj-2"
    EXPECT_EQ(keys_of(params), (std::vector<std::string>{"obj-1", "obj-10", "obj-2", "parameter_overrides",
                                                          "inherited_shortname"}));
    EXPECT_EQ(entry_text(params, "obj-2"), "two t 3");
    EXPECT_EQ(entry_text(params, "inherited_shortname"), "1");
    object *ov = nullptr;
    ASSERT_EQ(dictionary_getdictionary(params, gensym("parameter_overrides"), &ov), VEK_ERR_NONE);
    object *first = nullptr;
    ASSERT_EQ(dictionary_getdictionary((_dictionary *)ov, gensym("obj-1"), &first), VEK_ERR_NONE);
    EXPECT_EQ(keys_of((_dictionary *)first), (std::vector<std::string>{"a", "b"}));
    object_free(params);

    // reopened: the names, order and overrides come back to the same boxes
    std::string text = save(p);
    object_free(p);
    _jpatcher *again = load(text);
    ASSERT_NE(again, nullptr);
    t_param_object *two = param_of(again, "obj-2");
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->parameter_longname->name, "two");
    EXPECT_EQ(two->parameter_order, 3);
    t_param_object *back = param_of(again, "obj-1");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->overrides, nullptr);
    EXPECT_TRUE(dictionary_hasentry(back->overrides, gensym("a")));
    // each saved entry serves once
    t_param_hub *hub = hub_of(again);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(object_method(hub, gensym("getcachedvalsforboxpath"), gensym("obj-2"), nullptr), nullptr);
    object_free(again);

    // boxes inside a subpatcher, between the top's, go by their full path
    std::string inner = "{\"boxes\": [" + param_box("obj-7", "number", named("deep")) + ", " +
                        param_box("obj-8", "number", named("deeper")) + "], \"lines\": []}";
    _jpatcher *nested = load(document({param_box("obj-1", "number", named("top")),
                                       "{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"p inner\", "
                                       "\"patching_rect\": [10, 80, 60, 22], \"patcher\": " + inner + "}}",
                                       param_box("obj-4", "number", named("last"))}));
    ASSERT_NE(nested, nullptr);
    params = saved_parameters(nested);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(keys_of(params), (std::vector<std::string>{"obj-1", "obj-3::obj-7", "obj-3::obj-8", "obj-4",
                                                          "inherited_shortname"}));
    EXPECT_EQ(entry_text(params, "obj-3::obj-8"), "deeper deeper 0");
    object_free(params);
    object_free(nested);

    // a patcher without parameters writes no "parameters"
    _jpatcher *plain = load(document({"{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"number\", "
                                      "\"patching_rect\": [10, 10, 50, 22]}}"}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(saved_parameters(plain), nullptr);
    object_free(plain);
}

TEST(ParamPersist, ADeletedBoxsPathGivesBackItsParameterInAPasteReplace)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("one")),
                                  param_box("obj-2", "number", named("volume", "\"parameter_order\": 4"))}));
    ASSERT_NE(p, nullptr);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    atom doomed;
    atom_setobj(&doomed, box(p, "obj-2"));
    ASSERT_EQ(jpatchercontroller_removeobjects(c, 1, &doomed), 0);
    t_param_hub *hub = hub_of(p);
    ASSERT_NE(hub, nullptr);
    auto ask = [hub](const char *path) {
        return (_atomarray *)object_method(hub, gensym("getcachedvalsforboxpath"), gensym(path), nullptr);
    };
    EXPECT_EQ(ask("obj-2"), nullptr);   // neither loading nor replacing
    jpatchercontroller_begintransaction(c, "Paste Replace");
    EXPECT_EQ(ask("obj-1"), nullptr);   // its box is still there
    _atomarray *back = ask("obj-2");
    ASSERT_NE(back, nullptr);
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(back, &ac, &av);
    ASSERT_GE(ac, 3);
    EXPECT_STREQ(atom_getsym(av)->name, "volume");
    EXPECT_EQ(atom_getlong(av + 2), 4);
    object_free(back);   // with the values it kept
    jpatchercontroller_canceltransaction(c, 0);
    object_free(p);
}

// A document's entry may hold arrays and dictionaries where names belong;
// the entry is consumed, so what the box is handed must be its own.
TEST(ParamPersist, ASavedEntryWithObjectsInItHandsTheBoxCopies)
{
    for (const char *entry : {"[\"vol\", \"v\", 1, [5, 6]]", "[[1, 2], {\"a\": 1}, 1, {\"b\": 2}]"}) {
        std::string doc = document({param_box("obj-1", "number", named("vol"))});
        doc.insert(doc.find("\"boxes\""), std::string("\"parameters\": {\"obj-1\": ") + entry + "}, ");
        _jpatcher *p = load(doc);
        ASSERT_NE(p, nullptr) << entry;
        t_param_object *x = param_of(p, "obj-1");
        ASSERT_NE(x, nullptr) << entry;
        EXPECT_EQ(x->parameter_order, 1) << entry;
        object_free(p);
    }
}

TEST(ParamPersist, ValuesSetInARestoreLandOnceAtItsEnd)
{
    _jpatcher *p = load(document({param_newobj("obj-1", "ptest_valued", named("level", "\"parameter_type\": 0"))}));
    ASSERT_NE(p, nullptr);
    auto *o = (Valued *)object_of(p, "obj-1");
    t_param_hub *hub = hub_of(p);
    t_param_object *level = param_of(p, "obj-1");
    ASSERT_TRUE(o && hub && level);
    long before = o->sets;
    LogCapture log;
    object_method(hub, gensym("beginrestore"));
    for (double v : {5., 9., 12.})
        param_hub_automation_set(hub, level, v, 0, 0, 0, 1);
    EXPECT_EQ(o->sets, before);
    object_method(hub, gensym("endrestore"));
    EXPECT_EQ(o->sets, before + 1);
    EXPECT_EQ(o->value, 12);
    EXPECT_FALSE(log.contains("called without begin"));
    object_method(hub, gensym("endrestore"));
    EXPECT_TRUE(log.contains("param_hub_endrestore called without begin: THIS IS BAD"));

    // the values dictionary: written by long name, restored through one bracket
    _dictionary *values = dictionary_new();
    ASSERT_EQ(object_method(hub, gensym("getvaluedictionary"), values), nullptr);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(values, gensym("parameter_values"), &inner), VEK_ERR_NONE);
    double saved = 0;
    EXPECT_EQ(dictionary_getfloat((_dictionary *)inner, gensym("level"), &saved), VEK_ERR_NONE);
    EXPECT_EQ(saved, 12);
    dictionary_appendfloat((_dictionary *)inner, gensym("level"), 30);
    before = o->sets;
    EXPECT_EQ(object_method(hub, gensym("setvaluedictionary"), values), nullptr);
    EXPECT_EQ(o->value, 30);
    EXPECT_EQ(o->sets, before + 1);
    _dictionary *none = dictionary_new();
    EXPECT_EQ((t_ptr_int)object_method(hub, gensym("setvaluedictionary"), none), -1);
    object_free(none);
    object_free(values);
    object_free(p);
}

// A values dictionary restores the same in any key order and with any
// other entries among the values; numbers are taken as longs, floats or
// number symbols.
TEST(ParamPersist, AValuesDictionaryRestoresInAnyOrder)
{
    _jpatcher *p = load(document({
        param_newobj("obj-1", "ptest_valued", named("a", "\"parameter_type\": 0")),
        param_newobj("obj-2", "ptest_valued", named("b", "\"parameter_type\": 0")),
        param_newobj("obj-3", "ptest_valued", named("c", "\"parameter_type\": 0, \"parameter_mmax\": 100")),
    }));
    ASSERT_NE(p, nullptr);
    t_param_hub *hub = hub_of(p);
    Valued *o[3] = {(Valued *)object_of(p, "obj-1"), (Valued *)object_of(p, "obj-2"), (Valued *)object_of(p, "obj-3")};
    ASSERT_TRUE(hub && o[0] && o[1] && o[2]);
    struct entry {
        const char *key;
        const char *value;   // "L4" a long, "S6" a symbol, else a float
    };
    struct row {
        const char *name;
        std::vector<entry> entries;
        double a, b, c;   // the values after the restore
    };
    const row rows[] = {
        {"in order", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 1, 2, 3},
        {"reversed", {{"c", "30"}, {"b", "20"}, {"a", "10"}}, 10, 20, 30},
        {"another key first", {{"x", "99"}, {"a", "4"}, {"b", "5"}, {"c", "6"}}, 4, 5, 6},
        {"longs and symbols", {{"a", "L7"}, {"b", "S8.5"}, {"c", "9"}}, 7, 8.5, 9},
        {"one missing", {{"a", "11"}, {"c", "13"}}, 11, 8.5, 13},
        {"not a number", {{"a", "Sloud"}, {"b", "14"}, {"c", "15"}}, 11, 14, 15},
        {"clipped in order", {{"a", "1"}, {"b", "2"}, {"c", "250"}}, 1, 2, 100},
        {"clipped by name", {{"c", "-4"}, {"b", "3"}, {"a", "2"}}, 2, 3, 0},
    };
    for (const row &r : rows) {
        _dictionary *d = dictionary_new();
        for (const entry &e : r.entries) {
            if (e.value[0] == 'L')
                dictionary_appendlong(d, gensym(e.key), std::atol(e.value + 1));
            else if (e.value[0] == 'S')
                dictionary_appendsym(d, gensym(e.key), gensym(e.value + 1));
            else
                dictionary_appendfloat(d, gensym(e.key), std::atof(e.value));
        }
        EXPECT_EQ(param_hub_restore_params_fromdictionary(hub, d), VEK_ERR_NONE) << r.name;
        EXPECT_EQ(o[0]->value, r.a) << r.name;
        EXPECT_EQ(o[1]->value, r.b) << r.name;
        EXPECT_EQ(o[2]->value, r.c) << r.name;
        object_free(d);
    }
    object_free(p);
}

// The values dictionary lists the host's files by long name, with their
// paths, whether or not a stored-only value is read on the way.
TEST(ParamPersist, TheValuesDictionaryListsTheHostsFiles)
{
    const char *file = "\"parameter_type\": 4, \"parameter_invisible\": 2";
    const struct {
        const char *what;
        bool stored;
    } rows[] = {{"no stored-only value", false}, {"a stored-only value between the files", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> boxes = {param_newobj("obj-1", "ptest_valued", named("a", file)),
                                          param_newobj("obj-3", "ptest_valued", named("c", file))};
        if (r.stored)
            boxes.push_back(param_newobj("obj-2", "ptest_valued",
                                         named("b", "\"parameter_type\": 0, \"parameter_invisible\": 1")));
        _jpatcher *p = load(document(boxes));
        ASSERT_NE(p, nullptr);
        t_param_hub *hub = hub_of(p);
        ASSERT_NE(hub, nullptr);
        param_hub_openfileref(hub, gensym("a"), "x.wav", "/s/x.wav", "/s/x.wav");
        _dictionary *d = dictionary_new();
        ASSERT_EQ(param_hub_save_params_todictionary(hub, d), VEK_ERR_NONE);
        object *files = nullptr;
        ASSERT_EQ(dictionary_getdictionary(d, gensym("fileref"), &files), VEK_ERR_NONE);
        symbol *path = nullptr;
        EXPECT_EQ(dictionary_getentrycount((_dictionary *)files), 2);
        EXPECT_EQ(dictionary_getsym((_dictionary *)files, gensym("a"), &path), VEK_ERR_NONE);
        EXPECT_STREQ(path ? path->name : "", "/s/x.wav");
        EXPECT_EQ(dictionary_getsym((_dictionary *)files, gensym("c"), &path), VEK_ERR_NONE);
        EXPECT_EQ(dictionary_hasentry(d, gensym("blob")) != 0, r.stored);
        object_free(d);
        object_free(p);
    }
}

// Stored past its expected size, names stored again take their new atoms,
// and the objects held are freed once (sanitizer builds see leaks and double frees).
TEST(ParamPersist, TheRestoreCacheKeepsEachNamesLatestAtoms)
{
    auto name = [](int i) { return gensym(("cached" + std::to_string(i)).c_str()); };
    _dictionary *kept = dictionary_new();
    {
        param_restorecache cache(2);
        for (int i = 0; i < 100; i++) {
            atom a[2];
            atom_setlong(a, i);
            atom_setlong(a + 1, -i);
            cache.store(name(i), i % 2 + 1, a);
        }
        atom obj[2];
        atom_setobj(obj, dictionary_new());
        atom_setobj(obj + 1, kept);
        cache.store(name(3), 2, obj);
        atom_setobj(obj, dictionary_new());
        cache.store(name(3), 2, obj);     // the first dictionary is freed, the kept one stays
        atom_setobj(obj, kept);
        cache.store(name(3), 1, obj);
        atom three[3];
        for (int k = 0; k < 3; k++)
            atom_setfloat(three + k, k + 0.5);
        cache.store(name(4), 3, three);   // longer than before
        for (int i = 0; i < 100; i++) {
            long ac = 0;
            atom *av = nullptr;
            ASSERT_TRUE(cache.find(name(i), &ac, &av)) << i;
            if (i == 3) {
                ASSERT_EQ(ac, 1);
                EXPECT_EQ(av[0].a_w.w_obj, (object *)kept);
            } else if (i == 4) {
                ASSERT_EQ(ac, 3);
                EXPECT_EQ(atom_getfloat(av + 2), 2.5);
            } else {
                ASSERT_EQ(ac, i % 2 + 1) << i;
                EXPECT_EQ(atom_getlong(av), i);
                if (ac == 2) {
                    EXPECT_EQ(atom_getlong(av + 1), -i);
                }
            }
        }
        long ac = 0;
        atom *av = nullptr;
        EXPECT_FALSE(cache.find(gensym("cached100"), &ac, &av));
        EXPECT_FALSE(cache.find(nullptr, &ac, &av));
    } // frees the kept dictionary
}

TEST(ParamPersist, RestoreVariantsAndBackToDefault)
{
    const std::string initial = ", \"parameter_initial_enable\": 1, \"parameter_initial\": [5]";
    _jpatcher *p = load(document({
        param_newobj("obj-1", "ptest_valued", named("a", "\"parameter_type\": 0" + initial)),
        param_newobj("obj-2", "ptest_valued", named("b", "\"parameter_type\": 0" + initial)),
    }));
    ASSERT_NE(p, nullptr);
    t_param_hub *hub = hub_of(p);
    auto *a = (Valued *)object_of(p, "obj-1");
    auto *b = (Valued *)object_of(p, "obj-2");
    ASSERT_TRUE(hub && a && b);
    EXPECT_EQ(a->value, 5);   // the load's quick set-up applied the initial value

    // a nested "beginrestore" makes the whole restore run once more at the end
    object_method(hub, gensym("beginrestore"));
    param_hub_automation_set(hub, param_of(p, "obj-1"), 9, 0, 0, 0, 1);
    object_method(hub, gensym("beginrestore"));
    long sets = a->sets;
    object_method(hub, gensym("endrestore"));
    EXPECT_EQ(a->sets, sets + 2);
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(hub->rerestore, 0u);

    // an abandoned restore applies nothing
    object_method(hub, gensym("beginrestore"));
    param_hub_automation_set(hub, param_of(p, "obj-1"), 11, 0, 0, 0, 1);
    sets = a->sets;
    object_method(hub, gensym("endrestorepreset_invalid"));
    EXPECT_EQ(a->sets, sets);
    EXPECT_FALSE(param_hub_restoreopen(hub));

    // back to default for one box's parameter, then for all
    param_object_set_automation_value(param_of(p, "obj-1"), 20);
    param_object_set_automation_value(param_of(p, "obj-2"), 20);
    ASSERT_EQ(a->value, 20);
    atom chosen;
    atom_setobj(&chosen, box(p, "obj-2"));
    object_method(hub, gensym("backtodefault_selected"), (void *)1, &chosen);
    EXPECT_EQ(a->value, 20);
    EXPECT_EQ(b->value, 5);
    object_method(p, gensym("backtodefault"));
    EXPECT_EQ(a->value, 5);

    // the values as JSON: the caller owns the text and restores from it
    param_object_set_automation_value(param_of(p, "obj-2"), 7);
    t_handle json = nullptr;
    object_method(hub, gensym("saveparamstojson"), &json);
    ASSERT_NE(json, nullptr);
    std::string text = *json;
    sysmem_freehandle(json);
    EXPECT_NE(text.find("\"b\""), std::string::npos) << text;
    param_object_set_automation_value(param_of(p, "obj-2"), 3);
    object_method(hub, gensym("restoreparamsfromjson"), (void *)text.c_str());
    EXPECT_EQ(b->value, 7);
    object_free(p);
}

TEST(ParamPersist, TheDeviceBlobRoundTripsAndRoundsIntegers)
{
    // Stored Only parameters travel in the blob
    const std::string stored = "\"parameter_invisible\": 1, \"parameter_mmin\": -100, \"parameter_mmax\": 100";
    _jpatcher *p = load(document({
        param_newobj("obj-1", "ptest_valued", named("count", "\"parameter_type\": 1, " + stored)),
        param_newobj("obj-2", "ptest_valued", named("mode", "\"parameter_type\": 2, \"parameter_enum\": "
                                                              "[\"a\", \"b\", \"c\", \"d\"], " + stored)),
        param_newobj("obj-3", "ptest_valued", named("gain", "\"parameter_type\": 0, " + stored)),
    }));
    ASSERT_NE(p, nullptr);
    t_param_hub *hub = hub_of(p);
    ASSERT_NE(hub, nullptr);
    auto *count = (Valued *)object_of(p, "obj-1");
    auto *mode = (Valued *)object_of(p, "obj-2");
    auto *gain = (Valued *)object_of(p, "obj-3");
    const struct {
        const char *blob;
        double count, mode, gain;
    } cases[] = {
        {"{\"count\": [2.5], \"mode\": [2.5], \"gain\": [2.5]}", 3, 3, 2.5},
        {"{\"count\": [-2.5], \"mode\": [1.4], \"gain\": [-2.5]}", -3, 1, -2.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.blob);
        EXPECT_EQ(object_method(hub, gensym("setblob"), c.blob, (void *)(t_ptr_int)std::strlen(c.blob)), nullptr);
        EXPECT_EQ(count->value, c.count);
        EXPECT_EQ(mode->value, c.mode);
        EXPECT_EQ(gain->value, c.gain);
    }
    // what getblob hands out reads back the same
    void *bytes = nullptr;
    long size = 0;
    ASSERT_EQ(object_method(hub, gensym("getblob"), &bytes, &size), nullptr);
    ASSERT_NE(bytes, nullptr);
    _dictionary *blob = dictionary_new();
    ASSERT_EQ(dictionary_deserializeblob(blob, size, (const char *)bytes), VEK_ERR_NONE);
    EXPECT_EQ(keys_of(blob), (std::vector<std::string>{"count", "gain", "mode"}));
    object_free(blob);
    gain->sets = 0;
    EXPECT_EQ(object_method(hub, gensym("blobtest")), nullptr);
    EXPECT_EQ(gain->value, -2.5);
    EXPECT_EQ(gain->sets, 1);
    // a blob that is no JSON object is refused
    EXPECT_EQ((t_ptr_int)object_method(hub, gensym("setblob"), "[1, 2", (void *)(t_ptr_int)5), -1);
    EXPECT_EQ((t_ptr_int)object_method(hub, gensym("setblob"), nullptr, (void *)(t_ptr_int)0), -1);
    object_free(p);
}

// "level", a Float without an update limit, and "count", a stored-only Int.
_jpatcher *level_and_count()
{
    const std::string stored = "\"parameter_invisible\": 1, \"parameter_mmax\": 100";
    return load(document({
        param_newobj("obj-1", "ptest_valued",
                     named("level", "\"parameter_type\": 0, \"parameter_mmax\": 100, \"parameter_speedlim\": 0")),
        param_newobj("obj-2", "ptest_valued", named("count", "\"parameter_type\": 1, " + stored)),
    }));
}

TEST(ParamPersist, HostThreadsMeetRestoresOnTheMainThreadSafely)
{
    _jpatcher *p = level_and_count();
    ASSERT_NE(p, nullptr);
    t_param_hub *hub = hub_of(p);
    t_param_object *level = param_of(p, "obj-1");
    ASSERT_TRUE(hub && level);
    std::atomic<bool> done{false};
    std::atomic<long> sets{0};
    std::thread host([&] {
        const char *blob = "{\"count\": [4]}";
        // during a restore the host thread stores into the cache; outside
        // one it writes the ramp, and a set without a ramp, due now, ticks
        // at once
        for (int i = 0; !done; i++) {
            double now = 0;
            object_getftime(level, &now);
            param_hub_automation_set(hub, level, i % 100, now, i % 2 ? 0 : 10, 0, 1);
            object_method(hub, gensym("setblob"), blob, (void *)(t_ptr_int)std::strlen(blob));
            sets++;
        }
    });
    // the restores go on until the host thread has set values among them
    for (int i = 0; i < 300 || (sets < 300 && i < 100000); i++) {
        object_method(hub, gensym("beginrestore"));
        void *bytes = nullptr;
        long size = 0;
        object_method(hub, gensym("getblob"), &bytes, &size);
        if (i % 3 == 0)
            object_method(hub, gensym("endrestorepreset_invalid"));
        else
            object_method(hub, gensym("endrestore"));
        std::this_thread::sleep_for(std::chrono::microseconds(20));   // room for ticks between restores
    }
    done = true;
    host.join();
    EXPECT_FALSE(param_hub_restoreopen(hub));
    run_queue();
    auto *levels = (Valued *)object_of(p, "obj-1");
    EXPECT_GT(levels->offmain, 0) << "the host thread's own ticks reached the box";
    EXPECT_EQ(levels->overlap, 1) << "the box took two values at once";

    // outside a restore, a host thread's blob reaches the box on the main thread
    auto *count = (Valued *)object_of(p, "obj-2");
    const double before = count->value;
    std::thread([&] {
        const char *blob = "{\"count\": [7]}";
        EXPECT_EQ(object_method(hub, gensym("setblob"), blob, (void *)(t_ptr_int)std::strlen(blob)), nullptr);
    }).join();
    EXPECT_EQ(count->value, before);
    run_queue();
    EXPECT_EQ(count->value, 7);
    object_free(p);
}

// A host thread's value without a ramp, set while "endrestore" applies the
// restored values, is not ticked on the host thread in the middle of the
// restore: it reaches the box on the main thread once the restore is done.
TEST(ParamPersist, AnImmediateHostValueDuringARestoreWaitsForTheMainThread)
{
    _jpatcher *p = level_and_count();
    ASSERT_NE(p, nullptr);
    t_param_hub *hub = hub_of(p);
    t_param_object *level = param_of(p, "obj-1");
    auto *levels = (Valued *)object_of(p, "obj-1"), *counts = (Valued *)object_of(p, "obj-2");
    ASSERT_TRUE(hub && level && levels && counts);
    run_queue();
    // while the restore sets "count", a host thread sets "level" to 55 now
    bool once = true;
    std::function<void()> host = [&] {
        if (!once || !param_hub_inrestore(hub))
            return;
        once = false;
        std::thread([&] {
            double now = 0;
            object_getftime(level, &now);
            param_hub_automation_set(hub, level, 55, now, 0, 0, 1);
        }).join();
    };
    counts->taking = &host;
    const long before = levels->sets;
    _dictionary *values = dictionary_fromjson("{\"blob\": {\"count\": [4]}}");
    param_hub_restore_params_fromdictionary(hub, values);
    object_free(values);
    counts->taking = nullptr;
    EXPECT_FALSE(once) << "the host thread set its value during the restore";
    EXPECT_EQ(counts->value, 4);
    EXPECT_EQ(levels->offmain, 0) << "the host thread ticked in the middle of the restore";
    run_queue();
    EXPECT_EQ(levels->value, 55);
    EXPECT_GT(levels->sets, before);
    EXPECT_EQ(levels->offmain, 0);
    EXPECT_EQ(param_object_automation_value(level), 55);
    object_free(p);
}

// Parameter boxes of every kind saved byte for byte as stored: settings of
// each type, a box with none, a plain box, a name collision, an object box
// and a line; saving the saved text again gives the same bytes.
TEST(ParamPersist, ASavedPatcherOfParameterBoxesKeepsItsBytes)
{
    const std::string dir = std::string(VEK_TEST_SOURCE_DIR) + "/parameters/tests/patchers/";
    _jpatcher *p = load(vektest::read_file(dir + "saved.vekpat"));
    ASSERT_NE(p, nullptr);
    const std::string text = save(p);
    object_free(p);
    EXPECT_EQ(text, vektest::read_file(dir + "saved.expected"));
    _jpatcher *again = load(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save(again), text);
    object_free(again);
}

} // namespace
