// The patcher document: the canonical saved form, loading it back, pastes,
// placeholders for missing classes and writing files.
#include "tests/support/startup.h"
#include "patcher/tests/docfixtures.h"
#include "tests/support/atoms.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace dtest;

namespace {

// Checks how patchers turn into documents and back: JSON text is built with the fixtures, loaded,
// pasted or read from a file, and the outcome is examined in the live patcher or in its next save.
// A saved text is either compared whole or parsed again and walked with sub(), element() and
// atoms_text(). Dictionaries from parse() stay the test's own, even after a paste, and are freed
// apart from the patcher. The lists behind records() and seen() outlive a single test, so they are
// cleared right before the step being measured.
std::string read_file(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir() promises no order, so the names are sorted to let tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string atoms_text(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE)
        return "<none>";
    return vektest::text_of(n, av);
}

TEST(PatcherDocument, EmptyPatcherSavesTheDefaults)
{
    _jpatcher *p = ptest::new_patcher();
    _dictionary *doc = parse(save(p));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(keys(doc), std::vector<std::string>{"patcher"});
    _dictionary *pd = sub(doc, "patcher");
    // The comparison covers order as well as presence, so an entry that is added, dropped or moved
    // in the saved form has to be changed at the same place here.
    const std::vector<std::string> expected = {
        "fileversion", "appversion", "classnamespace", "rect", "bglocked", "openinpresentation", "default_fontsize",
        "default_fontface", "default_fontname", "gridonopen", "gridsize", "gridsnaponopen", "objectsnaponopen",
        "statusbarvisible", "toolbarvisible", "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned",
        "bottomtoolbarpinned", "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "enablehscroll",
        "enablevscroll", "devicewidth", "description", "digest", "tags", "style", "subpatcher_template",
        "assistshowspatchername", "boxes", "lines", "dependency_cache"};
    EXPECT_EQ(keys(pd), expected);
    struct {
        const char *key, *text;
    } const values[] = {{"fileversion", "1"},       {"classnamespace", "box"}, {"rect", "0. 0. 640. 480."},
                        {"gridonopen", "1"},        {"gridsnaponopen", "1"},   {"gridsize", "15. 15."},
                        {"statusbarvisible", "2"},  {"boxanimatetime", "200"}, {"objectsnaponopen", "1"},
                        {"toolbarvisible", "1"},    {"boxes", ""},             {"lines", ""}};
    for (const auto &v : values)
        EXPECT_EQ(atoms_text(pd, v.key), v.text) << v.key;
    _dictionary *version = sub(pd, "appversion");
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    EXPECT_EQ(keys(version), (std::vector<std::string>{"major", "minor", "revision", "architecture", "modernui"}));
    // the nibbles of the version word 0x0864, high to low
    for (auto kv : {std::make_pair("major", "8"), std::make_pair("minor", "6"), std::make_pair("revision", "4"),
                    std::make_pair("architecture", "x64"), std::make_pair("modernui", "1")})
        EXPECT_EQ(atoms_text(version, kv.first), kv.second) << kv.first;
    object_free(doc);
    object_free(p);
}

// By these cases "openrect" is written each time, and "rect" is left out only when openrect has
// both a position and a size: 10 20 400 300 drops it, while 0 0 400 300 and 10 20 0 0 keep it.
TEST(PatcherDocument, OpenRectDecidesWhichRectanglesAreWritten)
{
    struct {
        const char *openrect;
        bool rect, open;
    } const cases[] = {{"0 0 400 300", true, true}, {"10 20 400 300", false, true}, {"10 20 0 0", true, true}};
    for (const auto &c : cases) {
        _jpatcher *p = ptest::new_patcher();
        long ac = 0;
        atom *av = nullptr;
        text_toatoms(c.openrect, &ac, &av);
        object_attr_setvalueof(p, gensym("openrect"), ac, av);
        // The atoms were allocated by text_toatoms() and are released once the attribute has been
        // set.
        sysmem_freeptr(av);
        _dictionary *doc = parse(save(p));
        _dictionary *pd = sub(doc, "patcher");
        EXPECT_EQ(dictionary_hasentry(pd, gensym("rect")) != 0, c.rect) << c.openrect;
        EXPECT_EQ(dictionary_hasentry(pd, gensym("openrect")) != 0, c.open) << c.openrect;
        object_free(doc);
        object_free(p);
    }
}

TEST(PatcherDocument, BoxAndCordRecordsAreInCanonicalOrder)
{
    // The cords are listed with inlet 0 first, the reverse of the order expected in the save, so a
    // save that just kept the order of the input would fail.
    _jpatcher *p = load(document({newobj("obj-1", "pemit 1", 20, 20), newobj("obj-2", "precord r 2", 20, 80)},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-2", 1)}));
    ASSERT_NE(p, nullptr);
    _dictionary *doc = parse(save(p));
    _dictionary *pd = sub(doc, "patcher");
    // The keys come out alphabetically although newobj() writes id, vekclass, text and
    // patching_rect. The inlet and outlet entries are not in the input and are added by the save.
    EXPECT_EQ(keys(element(pd, "boxes", 0, "box")),
              (std::vector<std::string>{"id", "numinlets", "numoutlets", "outlettype", "patching_rect", "text", "vekclass"}));
    EXPECT_EQ(keys(element(pd, "lines", 0, "patchline")), (std::vector<std::string>{"destination", "order", "source"}));
    // two cords between the same boxes: the higher inlet first
    EXPECT_EQ(atoms_text(element(pd, "lines", 0, "patchline"), "destination"), "obj-2 1");
    EXPECT_EQ(atoms_text(element(pd, "lines", 1, "patchline"), "destination"), "obj-2 0");
    object_free(doc);
    object_free(p);

    // outlets 0 and 1 of one box into the same box: outlet 1 first
    p = load(document({newobj("obj-1", "precord a 2", 20, 20), newobj("obj-2", "precord b 2", 20, 80)}, {}));
    _jbox *a = box(p, "obj-1"), *b = box(p, "obj-2");
    // a recorder has no outlets: give both cords a source with two
    _jbox *src = ptest::make_box(p, 0, 0, 40, 20, 1, 2, "obj-9");
    // Outlet 0 is connected before outlet 1, so finding outlet 1 first in the save shows that
    // cords are sorted and not written in the order they were made.
    jpatcher_doconnectobj(p, src, 0, a, 0);
    jpatcher_doconnectobj(p, src, 1, a, 0);
    (void)b;
    doc = parse(save(p));
    pd = sub(doc, "patcher");
    EXPECT_EQ(atoms_text(element(pd, "lines", 0, "patchline"), "source"), "obj-9 1");
    EXPECT_EQ(atoms_text(element(pd, "lines", 1, "patchline"), "source"), "obj-9 0");
    object_free(doc);
    object_free(p);
}

TEST(PatcherDocument, LoadSaveLoadIsStableByteForByte)
{
    // The inner patcher uses obj-1 and obj-2 again, as the outer one does, so the round trip also
    // covers ids that are unique only within their own patcher.
    std::string inner = body({iobox("obj-1", "inlet", 10, 10), newobj("obj-2", "precord inner", 10, 80)},
                             {cord("obj-1", 0, "obj-2", 0)});
    std::string sub_patcher = subpatcher("obj-3", "p inner", 200, 20, inner);
    std::string text = document({newobj("obj-1", "pemit hello 1", 20, 20), newobj("obj-2", "precord out", 20, 80),
                                 sub_patcher, "{\"box\": {\"id\": \"obj-4\", \"vekclass\": \"nosuchclass\", "
                                              "\"patching_position\": [300, 40], \"custom\": [1, 2]}}"},
                                {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0), cord("obj-1", 0, "obj-4", 2)});
    _jpatcher *p = load(text);
    ASSERT_NE(p, nullptr);
    // The first save is the reference, not the input text, which lacks entries that a save adds
    // and has its keys in another order. A patcher loaded from that save must give the same bytes
    // again.
    std::string first = save(p);
    _jpatcher *q = load(first);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(save(q), first);
    object_free(q);
    object_free(p);
}

TEST(PatcherDocument, MissingClassBecomesAPlaceholderThatSavesBack)
{
    PostCapture posts;
    // The record gives a position but no size, and has a "setting" key that belongs to no known
    // class. The checks below expect the position 30, 40 with a size of 100 by 20, and the key to
    // be kept for the save.
    _jpatcher *p = load(document({"{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"zorblax\", \"patching_position\": "
                                  "[30, 40], \"setting\": \"kept\"}}"},
                                 {}, "\"fileversion\": 1"));
    _jbox *b = box(p, "obj-1");
    ASSERT_NE(b, nullptr);
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 40);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 20);
    // The missing class is reported as an error, yet the load still succeeds and the box exists.
    EXPECT_TRUE(posts.contains("zorblax: no such object", POST_KIND_ERROR));
    _dictionary *doc = parse(save(p));
    _dictionary *record = element(sub(doc, "patcher"), "boxes", 0, "box");
    EXPECT_EQ(atoms_text(record, "vekclass"), "zorblax");
    EXPECT_EQ(atoms_text(record, "setting"), "kept");
    object_free(doc);
    object_free(p);
}

// A box whose one outlet sends bangs only (a typed outlet).
vekclass *s_banger;

// The class has no fields of its own, so a plain object is enough. bangout() gives it the typed
// outlet that the next test connects from.
void *banger_new(symbol *, long, atom *)
{
    object *o = (object *)object_alloc(s_banger);
    bangout(o);
    return o;
}

// An object box that made no object (its class is missing, or it has no
// text yet) takes cords into its first inlet too, from a typed outlet as
// from any: they load and save back.
TEST(PatcherDocument, PlaceholdersKeepTheCordsIntoTheirFirstInlet)
{
    // The pointer doubles as the "already registered" mark, so running the test again in the same
    // process does not register the class twice.
    if (!s_banger) {
        s_banger = class_new("pbanger", (method)banger_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), s_banger);
    }
    PostCapture quiet;
    // Two kinds of box without an object: obj-2 names a class that does not exist, and obj-3 has
    // empty text. Each gets a cord from the bang outlet into inlet 0.
    _jpatcher *p = load(document({newobj("obj-1", "pbanger", 20, 20), newobj("obj-2", "zorblax 1 2", 20, 80),
                                  "{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"\", "
                                  "\"patching_rect\": [120, 80, 40, 22]}}"},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0)}));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    EXPECT_NE(jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-3"), 0), nullptr);
    // Looking the cords up in the live patcher is not enough, since they must also be written out.
    // The save is parsed and both destinations are read from it.
    _dictionary *doc = parse(save(p));
    _dictionary *pd = sub(doc, "patcher");
    EXPECT_EQ(atoms_text(element(pd, "lines", 0, "patchline"), "destination"), "obj-2 0");
    EXPECT_EQ(atoms_text(element(pd, "lines", 1, "patchline"), "destination"), "obj-3 0");
    object_free(doc);
    object_free(p);
}

TEST(PatcherDocument, DocumentWithoutVersionGetsTheFallback)
{
    _dictionary *d = parse(document({}, {}));
    _jpatcher *p = ptest::new_patcher();
    jpatcher_pastefromdictionary(p, d);
    // The version is looked up in the caller's dictionary, not in a save of the patcher: the paste
    // adds the missing "appversion" entry to the dictionary it was given. The fallback has no
    // "modernui" key, and the query for it answers 0.
    _dictionary *version = sub(sub(d, "patcher"), "appversion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(keys(version), (std::vector<std::string>{"major", "minor", "revision", "architecture"}));
    EXPECT_EQ(atoms_text(version, "major"), "5");
    EXPECT_EQ(atoms_text(version, "minor"), "0");
    EXPECT_EQ(atoms_text(version, "revision"), "0");
    EXPECT_EQ(atoms_text(version, "architecture"), "x86");
    EXPECT_EQ(jpatcher_dictionary_modernui(sub(d, "patcher")), 0);
    object_free(d);
    object_free(p);
}

TEST(PatcherDocument, SettingsAreReadFromTheDictionary)
{
    // The grid entries are stored one higher than the attribute reads: 2 in the document gives 1,
    // and 1 gives 0. The other two settings are taken as they stand, so 50 stays 50.
    struct {
        const char *extra;
        const char *attr;
        long value;
    } const cases[] = {{"\"gridonopen\": 2", "gridonopen", 1},
                       {"\"gridonopen\": 1", "gridonopen", 0},
                       {"\"gridsnaponopen\": 2", "gridsnaponopen", 1},
                       {"\"tallnewobj\": 1", "tallnewobj", 1},
                       {"\"boxanimatetime\": 50", "boxanimatetime", 50}};
    for (const auto &c : cases) {
        _jpatcher *p = load(document({}, {}, c.extra));
        EXPECT_EQ(object_attr_getlong(p, gensym(c.attr)), c.value) << c.extra;
        // None of the texts names a file version, so the 1 is what the patcher has without one.
        EXPECT_EQ(object_attr_getlong(p, gensym("fileversion")), 1);
        object_free(p);
    }
    // The two rectangles disagree on purpose. The result takes its x, 5, from "rect" and its size,
    // 400 by 300, from "openrect".
    _jpatcher *p = load(document({}, {}, "\"openrect\": [100, 0, 400, 300], \"rect\": [5, 6, 7, 8]"));
    _rect r;
    jpatcher_get_rect(p, &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 300);
    object_free(p);
}

TEST(PatcherDocument, PastingTwiceRenamesTheSecondCopy)
{
    std::string text = document({newobj("obj-1", "pemit 7", 20, 20), newobj("obj-2", "precord r", 20, 80)},
                                {cord("obj-1", 0, "obj-2", 0)});
    _jpatcher *p = ptest::new_patcher();
    // Nothing here goes through load(), which would otherwise have registered the classes before
    // the paste.
    setup();
    for (int i = 0; i < 2; i++) {
        // The text is parsed anew for each round because a paste can write into the dictionary it
        // is given, as the version fallback does.
        _dictionary *d = parse(text);
        jpatcher_pastefromdictionary(p, d);
        object_free(d);
    }
    EXPECT_EQ(jpatcher_get_count(p), 4);
    // The ids obj-1 and obj-2 are taken by the first copy, so the second copy's boxes become obj-3
    // and obj-4, and its cord has to follow the new names.
    _jbox *second = box(p, "obj-3");
    ASSERT_NE(second, nullptr);
    _jbox *target = box(p, "obj-4");
    ASSERT_NE(target, nullptr);
    // the second cord joins the second copy's boxes
    EXPECT_NE(jpatcher_getpatchline(p, second, 0, target, 0), nullptr);
    EXPECT_NE(jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    records().clear();
    send(second, "bang");
    // Both recorders are named "r", so it is the number of lines that counts: a single one shows
    // that the second copy's bang did not reach the first copy's recorder as well.
    EXPECT_EQ(records(), std::vector<std::string>{"r 0 list 7"});
    object_free(p);
}

TEST(PatcherDocument, MalformedEntriesAreSkipped)
{
    PostCapture posts;
    // Only obj-1 can become a box: the other entries are a number, a string, a dictionary without
    // "box" and a box without a class. Neither well-formed cord can be made, as one starts at an
    // id that is not there and the other at outlet 5 of a box with one outlet.
    _jpatcher *p = load("{\"patcher\": {\"boxes\": [1, \"x\", {\"nobox\": 1}, " + newobj("obj-1", "pemit", 0, 0) +
                        ", {\"box\": {\"id\": \"obj-2\"}}], \"lines\": [3, {\"other\": 1}, " +
                        cord("obj-9", 0, "obj-1", 0) + ", " + cord("obj-1", 5, "obj-1", 0) + "]}}");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 1);
    EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
    EXPECT_TRUE(posts.contains("patchcord source not found: deleting patchcord"));
    EXPECT_TRUE(posts.contains("patchcord outlet out of range: deleting patchcord"));
    object_free(p);
}

// "pseen" notes, as each of its boxes is made, how many box records the
// document being pasted still holds.
std::vector<long> &seen()
{
    static std::vector<long> held;
    return held;
}

// Only entries that are dictionaries are counted. A record still held as text, or already given
// up, adds nothing, and a null dictionary gives 0.
long box_records(_dictionary *pd)
{
    long n = 0, held = 0;
    atom *av = nullptr;
    if (pd && dictionary_getatoms(pd, gensym("boxes"), &n, &av) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            held += atomisdictionary(av + i) ? 1 : 0;
    return held;
}

void *seen_new(symbol *, long, atom *)
{
    // The initializer runs on the first call, so the class is unknown to the loader until
    // seen_new() has been called once by hand. Tests that use "pseen" boxes do that first and free
    // the object they get.
    static vekclass *c = [] {
        vekclass *k = class_new("pseen", (method)seen_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    // During a paste the symbol "#PD" carries the dictionary being pasted, which is how a box
    // under construction can look at its own document.
    seen().push_back(box_records((_dictionary *)gensym("#PD")->thing));
    return c ? object_alloc(c) : nullptr;
}

TEST(PatcherDocument, OnlyTheLoadersOwnDocumentGivesUpEachRecordAsItsBoxStands)
{
    object_free(seen_new(nullptr, 0, nullptr)); // registers the class
    // one cord of just its ends, one with a setting of its own
    std::string three = document({newobj("obj-1", "pseen", 0, 0), newobj("obj-2", "pseen", 0, 40),
                                  newobj("obj-3", "pemit", 0, 80)},
                                 {cord("obj-3", 0, "obj-1", 0),
                                  "{\"patchline\": {\"source\": [\"obj-3\", 0], \"destination\": [\"obj-2\", 0], "
                                  "\"hidden\": 1}}"});
    TempFolder dir;
    dir.write("twice.vekpat", three);
    dir.write("main.vekpat", document({newobj("obj-1", "twice", 0, 0), newobj("obj-2", "twice", 0, 40)}, {}));
    // Each list holds one number per "pseen" box in the order they are made. The abstraction is
    // built twice with two such boxes in it, hence four numbers, and 3 means that all three
    // records were still there as dictionaries.
    struct Case {
        const char *how;
        std::vector<long> seen;
    } cases[] = {
        // the loader's own document keeps its records as text until each box is made
        {"loaded from text", {0, 0}},
        {"pasted from the caller's dictionary", {3, 3}},
        // the abstraction's document is cached for its second box: both build whole
        {"an abstraction used twice", {3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        seen().clear();
        _dictionary *d = nullptr;
        _jpatcher *p = nullptr;
        // The first letter of the description selects how the document is brought in. The load
        // from text has to stay first: it is the call that runs setup(), and the later cases need
        // "pemit" registered too.
        if (c.how[0] == 'l') {
            p = load(three);
        } else if (c.how[0] == 'p') {
            p = ptest::new_patcher();
            d = parse(three);
            jpatcher_pastefromdictionary(p, d);
        } else {
            p = (_jpatcher *)fileload("main.vekpat", dir.path);
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(seen(), c.seen);
        // The paste must leave the caller's dictionary whole, with its three box records and two
        // cords still there afterwards.
        if (d) {
            EXPECT_EQ(box_records(sub(d, "patcher")), 3);
            EXPECT_EQ(count(sub(d, "patcher"), "lines"), 2);
        }
        // The abstraction case is left out because its outer patcher holds just the two "twice"
        // boxes, not the three boxes looked for here.
        if (c.how[0] != 'a') {
            std::string saved = save(p);
            _jpatcher *q = load(saved);
            EXPECT_EQ(jpatcher_get_count(q), 3);
            EXPECT_NE(jpatcher_getpatchline(q, box(q, "obj-3"), 0, box(q, "obj-1"), 0), nullptr);
            void *hidden = jpatcher_getpatchline(q, box(q, "obj-3"), 0, box(q, "obj-2"), 0);
            ASSERT_NE(hidden, nullptr);
            // The cord with a setting of its own must keep it through the save and the second
            // load, not only its two ends.
            EXPECT_EQ(object_attr_getlong(hidden, gensym("hidden")), 1);
            object_free(q);
        }
        if (d)
            object_free(d);
        object_free(p);
    }
}

// Gives the bare list without brackets, so that a case can put other entries before or after the
// records inside the array.
std::string joined(const std::vector<std::string> &records)
{
    std::string out;
    for (const std::string &r : records)
        out += (out.empty() ? "" : ", ") + r;
    return out;
}

// The loader's own document keeps its box and cord records as text and
// parses each as its box or cord is made: the same documents loaded whole
// from a dictionary build the same patcher, box for box and cord for cord.
TEST(PatcherDocument, RecordsReadOneAtATimeBuildWhatTheWholeDocumentBuilds)
{
    std::string inner = body({iobox("obj-1", "inlet", 10, 10), newobj("obj-2", "precord inner", 10, 80)},
                             {cord("obj-1", 0, "obj-2", 0)});
    std::string boxes = joined({newobj("obj-1", "pemit hello 1", 20, 20), newobj("obj-2", "precord out", 20, 80),
                                subpatcher("obj-3", "p inner", 200, 20, inner),
                                "{\"box\": {\"text\": \"precord caf\\u00e9 \\\"q\\\"\", \"patching_rect\": [300, 40, "
                                "80, 22], \"id\": \"obj-4\", \"vekclass\": \"newobj\"}}"});
    std::string lines = joined({cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0),
                                "{\"patchline\": {\"order\": 1, \"hidden\": 1, \"destination\": [\"obj-4\", 0], "
                                "\"source\": [\"obj-1\", 0]}}"});
    // The cases vary where and how the arrays stand: lines ahead of boxes, entries of other types
    // between the records, control bytes and blanks, and keys given twice, where the later array
    // has to win over the earlier value.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"boxes then lines", "{\"patcher\": {\"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}}"},
        {"lines first, boxes after other keys",
         "{\"patcher\": {\"lines\": [" + lines + "], \"rect\": [0, 0, 400, 300], \"boxes\": [" + boxes +
             "], \"bglocked\": 1}}"},
        {"empty arrays", "{\"patcher\": {\"boxes\": [], \"lines\": []}}"},
        {"records that are not dictionaries",
         "{\"patcher\": {\"boxes\": [1, \"x\", [" + newobj("obj-8", "precord no", 0, 0) + "], " + boxes +
             ", null, {}], \"lines\": [3, [], " + lines + "]}}"},
        {"a later value replaces the records",
         "{\"patcher\": {\"boxes\": [" + newobj("obj-7", "precord gone", 0, 0) + "], \"lines\": 5, \"boxes\": [" +
             boxes + "], \"lines\": [" + lines + "]}}"},
        {"records with blanks and control bytes",
         "{\"patcher\": {\"boxes\": [ \r\n" + newobj("obj-1", "precord\x01 a", 1, 2) + " ,\t" +
             newobj("obj-2", "precord b", 1.5e1, -0.25) + "\n], \"lines\": [" + cord("obj-1", 0, "obj-2", 0) +
             "]}}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        _jpatcher *p = load(c.text);
        _dictionary *d = parse(c.text);
        ASSERT_NE(d, nullptr);
        // The same text is built a second way, from a dictionary parsed in full. Equal saves then
        // show that reading record by record changes nothing in the result.
        _jpatcher *q = (_jpatcher *)jpatcher_load_fromdictionary(nullptr, 0, d, 0, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(save(p), save(q));
        object_free(q);
        object_free(p);
        object_free(d);
    }

    // from a file, whose pages go back as its records are read
    std::vector<std::string> chain, cords;
    // Makes 400 boxes and 399 cords, each joining a box to the next, which is far more text than
    // the cases above have.
    for (int i = 1; i <= 400; i++) {
        chain.push_back(newobj("obj-" + std::to_string(i), "pemit " + std::to_string(i), 20, 30 * i));
        if (i > 1)
            cords.push_back(cord("obj-" + std::to_string(i - 1), 0, "obj-" + std::to_string(i), 0));
    }
    std::string text = document(chain, cords);
    TempFolder dir;
    dir.write("chain.vekpat", text);
    _jpatcher *p = (_jpatcher *)fileload("chain.vekpat", dir.path);
    _dictionary *d = parse(text);
    _jpatcher *q = (_jpatcher *)jpatcher_load_fromdictionary(nullptr, 0, d, 0, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    // The count is checked before the saves are compared, because two patchers that had both lost
    // the same boxes would still save alike.
    ASSERT_EQ(jpatcher_get_count(p), 400);
    EXPECT_EQ(save(p), save(q));
    object_free(q);
    object_free(p);
    object_free(d);
}

// A fault anywhere in the text fails the load before any box is made, with
// the description a reading of the whole text gives.
TEST(PatcherDocument, AFaultAnywhereFailsTheLoadBeforeAnyBoxIsMade)
{
    // Without this the loader would not know "pseen", and seen() would stay empty however many
    // boxes it made, so the last check below would prove nothing.
    object_free(seen_new(nullptr, 0, nullptr)); // registers the class
    std::string good = joined({newobj("obj-1", "pseen", 0, 0), newobj("obj-2", "pseen", 0, 40)});
    std::string cords = joined({cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-1", 0)});
    // In each text %B becomes two sound box records and %L, where present, two sound cords. The
    // fault comes after the boxes, so a loader that built as it read would already have made some
    // of them.
    const char *cases[] = {
        "{\"patcher\": {\"boxes\": [%B, {\"box\": {\"id\": \"obj-3\", \"text\": \"x\" \"y\"}}], \"lines\": [%L]}}",
        "{\"patcher\": {\"boxes\": [%B], \"lines\": [%L, {\"patchline\": {\"source\": [\"obj-1\", 0x]}}]}}",
        "{\"patcher\": {\"boxes\": [%B], \"lines\": [%L]}, \"after\": [1, }",
        // the description names the last key read, here the last record's
        "{\"patcher\": {\"boxes\": [%B] \"lines\": [%L]}}",
        "{\"patcher\": {\"boxes\": [%B, {\"box\": {\"id\": \"obj-3\", \"n\": 1e999}}]}}",
        "{\"patcher\": {\"boxes\": [%B, {\"box\": {\"id\": \"obj-3\", \"text\": \"\\q\"}}]}}",
        "{\"patcher\": {\"boxes\": [%B, {\"box\": {\"id\": \"obj-3\"",
    };
    for (const char *shape : cases) {
        std::string text = shape;
        text.replace(text.find("%B"), 2, good);
        // The last three texts have no %L, and replace() throws when it is given npos as a
        // position.
        if (text.find("%L") != std::string::npos)
            text.replace(text.find("%L"), 2, cords);
        SCOPED_TRACE(text);
        // A plain reading of the whole text supplies the expected description, so no message is
        // spelled out here. The description is taken before the reader is freed, and the check on
        // the type makes sure that the text really is faulty.
        _jsonreader *reader = jsonreader_new();
        atom whole = {};
        jsonreader_parse_len(reader, text.data(), (long)text.size(), &whole);
        char why[256];
        jsonreader_errorstring(reader, text.c_str(), why);
        object_free(reader);
        ASSERT_EQ(whole.a_type, ATOM_NOTHING) << "the text parses: " << why;
        PostCapture posts;
        // Drops the number left by the call that registered the class and leaves the list empty
        // for this text.
        seen().clear();
        EXPECT_EQ(load(text), nullptr);
        EXPECT_TRUE(posts.contains(why)) << why;
        EXPECT_TRUE(seen().empty());
    }
}

TEST(PatcherDocument, SavingWritesTheFileAndAdoptsIt)
{
    TempFolder dir;
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0)}, {}));
    // A patcher with unsaved changes is needed to show that a successful save clears the mark.
    jpatcher_set_dirty(p, 1);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "saved.vekpat", dir.path, 0), 0);
    EXPECT_EQ(read_file(dir.dir + "/saved.vekpat"), save(p));
    EXPECT_EQ(jpatcher_get_filename(p), gensym("saved.vekpat"));
    EXPECT_EQ(jpatcher_get_name(p), gensym("saved"));
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    struct stat st;
    ASSERT_EQ(stat((dir.dir + "/saved.vekpat").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u); // a document is readable by others, as new files are

    // a target that cannot be replaced (a folder of that name): reported,
    // nothing adopted, still dirty, and the folder is left as it was
    jpatcher_set_dirty(p, 1);
    ASSERT_EQ(mkdir((dir.dir + "/other.vekpat").c_str(), 0700), 0);
    PostCapture posts;
    // A refused save must leave the patcher as it was, so the name from the first save and the
    // dirty mark set again above are both expected to remain.
    EXPECT_NE(jpatcher_saveto(p, nullptr, "other.vekpat", dir.path, 0), 0);
    EXPECT_EQ(jpatcher_get_filename(p), gensym("saved.vekpat"));
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    bool reported = false;
    // Only the start of the message is compared, together with its kind, since the rest may name
    // the cause.
    for (const auto &l : posts.lines())
        reported |= l.text.find("jpatcher_saveto: error") == 0 && l.kind == POST_KIND_ERROR;
    EXPECT_TRUE(reported);
    struct stat folder;
    EXPECT_EQ(stat((dir.dir + "/other.vekpat").c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    // saving over the file replaces it whole; no temporary file stays behind
    newobject_fromboxtext(p, "pemit again");
    // The added box makes the document differ from the one on disk, so matching text shows that
    // the file was really written again. In the folder listing below, ".keep" comes from
    // TempFolder itself.
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "saved.vekpat", dir.path, 0), 0);
    EXPECT_EQ(read_file(dir.dir + "/saved.vekpat"), save(p));
    EXPECT_EQ(entries(dir.dir), (std::vector<std::string>{".keep", "other.vekpat", "saved.vekpat"}));
    object_free(p);
}

TEST(PatcherDocument, SavingThroughALinkKeepsTheLinkAndTheMode)
{
    TempFolder dir;
    ASSERT_EQ(mkdir((dir.dir + "/real").c_str(), 0700), 0);
    std::string real = dir.dir + "/real/doc.vekpat";
    // The stream is a temporary that closes at the end of the statement, so the file exists with
    // its old text before its mode is changed.
    std::ofstream(real) << "old";
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The target is relative to the folder holding the link, so "real/doc.vekpat" leads to the
    // file just made.
    ASSERT_EQ(symlink("real/doc.vekpat", (dir.dir + "/doc.vekpat").c_str()), 0);
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0)}, {}));
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "doc.vekpat", dir.path, 0), 0);
    struct stat st;
    // lstat() looks at the link itself and shows that it was not replaced by a plain file, while
    // the later stat() follows it to the document.
    ASSERT_EQ(lstat((dir.dir + "/doc.vekpat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(real), save(p));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask removes the file type bits, leaving the permissions to compare. They must be the
    // 0640 set above, not the mode a new file would get.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The listing is of the target's folder, where no temporary file may be left beside the
    // document.
    EXPECT_EQ(entries(dir.dir + "/real"), (std::vector<std::string>{"doc.vekpat"}));
    object_free(p);
}

TEST(PatcherDocument, ARuntimeTargetWritesNothingAndSaysSo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Switching to a runtime target changes the state of the whole process, so it is done in a
    // child where the other tests cannot be affected. The patcher is loaded before the switch. The
    // four results are folded into the exit status, since that is what the parent checks.
    EXPECT_EXIT(
        {
            TempFolder dir;
            _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0)}, {}));
            vektest::start(VEK_TARGET_RUNTIME_APP | VEK_TARGET_RUNTIME_ANY);
            jpatcher_set_dirty(p, 1);
            PostCapture posts;
            bool refused = jpatcher_saveto(p, nullptr, "run.vekpat", dir.path, 0) != 0;
            bool said = posts.contains("jpatcher_saveto: nothing to write for run.vekpat", POST_KIND_ERROR);
            bool kept = jpatcher_get_dirty(p) == 1 && jpatcher_get_filename(p) != gensym("run.vekpat");
            bool nothing = entries(dir.dir) == std::vector<std::string>{".keep"};
            std::exit(refused && said && kept && nothing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PatcherDocument, HostileDocumentsLoadWhatTheyCan)
{
    // Wraps an empty body in 60 subpatchers, giving 61 levels of patcher in one document.
    std::string deep = body({}, {});
    for (int i = 0; i < 60; i++)
        deep = body({subpatcher("obj-1", "p d", 0, 0, deep)}, {});
    // The texts go from broken JSON to sound JSON with wrong types, repeated ids and outlet or
    // inlet numbers out of range. The last one is cut after 90 characters, which falls inside the
    // key "patching_rect".
    const std::string cases[] = {
        "{",
        "{\"patcher\": 5}",
        "{\"patcher\": {\"boxes\": 5, \"lines\": \"x\", \"rect\": [\"a\"], \"gridsize\": [1]}}",
        document({"{\"box\": {\"id\": 3, \"vekclass\": 7, \"text\": 9, \"patching_rect\": [1]}}",
                  "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"\"}}",
                  newobj("obj-3", "p", 0, 0), newobj("obj-3", "pemit", 9, 9)},
                 {cord("obj-3", 0, "obj-3", 0), cord("obj-3", -1, "obj-2", 0), cord("obj-3", 0, "obj-2", 1000000000000),
                  "{\"patchline\": {\"source\": [\"obj-3\"], \"destination\": 4, \"midpoints\": [1, 2, 3]}}"}),
        "{\"patcher\": " + deep + "}",
        document({newobj("obj-1", "pemit", 0, 0)}, {cord("obj-1", 0, "obj-1", 0)}).substr(0, 90),
    };
    // what loads saves; what this system saved loads and saves back the same
    // (a placeholder grows the inlets the first document's cords asked for,
    // so only the second save is the fixed point)
    PostCapture quiet;
    for (const std::string &text : cases) {
        // A null result is accepted for any of these texts. What is tested is that the load
        // returns, and that whatever it does build can be saved.
        _jpatcher *p = load(text);
        if (!p)
            continue;
        _jpatcher *q = load(save(p));
        ASSERT_NE(q, nullptr) << text;
        // The first save feeds q, q's save feeds r, and only the saves of q and r are compared.
        std::string second = save(q);
        _jpatcher *r = load(second);
        ASSERT_NE(r, nullptr) << text;
        EXPECT_EQ(save(r), second) << text;
        for (_jpatcher *x : {p, q, r})
            object_free(x);
    }
}

} // namespace
