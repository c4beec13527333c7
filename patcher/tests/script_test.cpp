// Scripting a patcher: making boxes by name, argument patterns that must
// match exactly, connecting, sending, moving, flags, finding boxes by class,
// replacing and deleting.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"
#include "kernel/data/dicttext.h"

#include <algorithm>
#include <tuple>

using namespace dtest;

namespace {

// Sends the patcher "script" with the atoms of a text, plus extra atoms.
void script(_jpatcher *p, const std::string &text, std::vector<atom> extra = {})
{
    // The text is split into atoms, and extra supplies what text cannot carry, such as a
    // dictionary, or what the parser should not touch. The extra atoms come last.
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text.c_str());
    std::vector<atom> all(av, av + ac);
    all.insert(all.end(), extra.begin(), extra.end());
    sysmem_freeptr(av);
    typedmess(p, gensym("script"), (long)all.size(), all.data());
}

_jbox *named(_jpatcher *p, const char *name) { return jpatcher_getnamedbox(p, gensym(name)); }

// Reads the text from the dictionary the box saves itself to, so the tests compare what would be
// stored, including its quoting. A box that saves no text gives an empty string.
std::string text_of(_jbox *b)
{
    _dictionary *d = dictionary_new();
    jbox_appendtodictionary(b, d);
    symbol *s = nullptr;
    dictionary_getsym(d, gensym("text"), &s);
    object_free(d);
    return s ? s->name : "";
}

_rect rect_of(_jbox *b)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(b, &r);
    return r;
}

// Only the pointer is wrapped; the caller still owns the object and frees it after the script has
// run.
atom obj(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// A patcher with a recorder named "r" and an emitter named "e" (boxes obj-1, obj-2).
_jpatcher *two_boxes()
{
    _jpatcher *p = load(document({newobj("obj-1", "precord r", 10, 100), newobj("obj-2", "pemit 7", 10, 10)}, {}));
    // The scripting name is set apart from the box text. The "r" in "precord r" is just the label
    // at the front of its records, which happens to be the same; a box made with "precord z"
    // records under z.
    jbox_set_varname(box(p, "obj-1"), gensym("r"));
    jbox_set_varname(box(p, "obj-2"), gensym("e"));
    return p;
}

TEST(Script, NewdefaultMakesANamedObjectBoxAtItsPosition)
{
    _jpatcher *p = two_boxes();
    // The two numbers after the name are the position, and everything behind them becomes the text
    // of the box, so 100 is an argument of metro.
    script(p, "newdefault n 10 20 metro 100");
    _jbox *n = named(p, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(text_of(n), "metro 100");
    EXPECT_EQ(rect_of(n).x, 10);
    EXPECT_EQ(rect_of(n).y, 20);
    EXPECT_EQ(jbox_get_hidden(n), 0);
    // without a position, and with a double quote in the text
    atom quoted;
    // Passed as a ready atom so the parser in script() does not take the quotes apart. In the box
    // text the symbol is quoted because of its space, with its own quotes escaped.
    atom_setsym(&quoted, gensym("say \"hi\""));
    script(p, "newdefault q precord", {quoted});
    ASSERT_NE(named(p, "q"), nullptr);
    EXPECT_EQ(jbox_get_vekclass(named(p, "q")), gensym("precord"));
    EXPECT_EQ(text_of(named(p, "q")), "precord \"say \\\"hi\\\"\"");
    // a name that is taken gets the first free suffix
    script(p, "newdefault r 0 0 precord one");
    script(p, "newdefault r 0 0 precord two");
    EXPECT_EQ(text_of(named(p, "r[1]")), "precord one");
    EXPECT_EQ(text_of(named(p, "r[2]")), "precord two");
    // The box that had the name first keeps it; only the new ones are renamed.
    EXPECT_EQ(named(p, "r"), box(p, "obj-1"));
    object_free(p);
}

TEST(Script, HiddenModeHidesNewBoxesAndCords)
{
    _jpatcher *p = two_boxes();
    script(p, "hidden newdefault h 0 0 precord");
    ASSERT_NE(named(p, "h"), nullptr);
    EXPECT_EQ(jbox_get_hidden(named(p, "h")), 1);

    _dictionary *d = dictionary_fromtext("@vekclass newobj @text \"precord x\"");
    script(p, "hidden new x newobject", {obj(d)});
    // The dictionary is freed before the box is looked at, so the box may not depend on it.
    object_free(d);
    ASSERT_NE(named(p, "x"), nullptr);
    EXPECT_EQ(text_of(named(p, "x")), "precord x");
    EXPECT_EQ(jbox_get_hidden(named(p, "x")), 1);
    // Hidden creation holds for one message only. If it stayed on, boxes made later would be
    // hidden too.
    EXPECT_EQ(p->p_hiddencreation, 0);

    script(p, "hidden connect e 0 r 0");
    _jpatchline *l = jpatcher_getpatchline(p, named(p, "e"), 0, named(p, "r"), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(jpatchline_get_hidden(l), 1);
    object_free(p);
}

TEST(Script, NewTakesTheNameFromTheBoxThatHadIt)
{
    _jpatcher *p = two_boxes();
    _dictionary *d = dictionary_fromtext("@vekclass newobj @text \"precord y\"");
    script(p, "new r newobject", {obj(d)});
    object_free(d);
    // Where "newdefault" would pick a suffix, "new" moves the name to the new box. The old one
    // stays in the patcher under its id, without a name.
    EXPECT_EQ(text_of(named(p, "r")), "precord y");
    EXPECT_EQ(jbox_get_varname(box(p, "obj-1")), gensym(""));
    object_free(p);
}

// Calls that do not match a pattern, name nothing or are unknown change nothing and post nothing.
TEST(Script, MismatchedOrUnknownCallsDoNothingSilently)
{
    _jpatcher *p = two_boxes();
    _rect before = rect_of(named(p, "e"));
    // The patterns are strict: 0.5 and even 0.0 are floats where an integer is needed. "nth"
    // counts from one, so 0 names nothing, and 2 is past the only precord here. "newdefault n 10
    // 20" has a position but no class.
    for (const char *text : {"connect e 0 r 0.5", "connect e 0.0 r 0", "move e 1.5 2", "frobnicate e", "hidden",
                             "hidden 5", "5 move e 1 2", "delete nosuch", "size nosuch 10 10", "nth t precord 0",
                             "nth t precord 2", "offsetfrom e nosuch 1 5 0", "send nosuch 1", "newdefault n 10 20",
                             "newdefault n 10 20.5 precord", "class c precord nothere"}) {
        PostCapture posts;
        script(p, text);
        // The text after the check is only evaluated when the check fails, and then there is at
        // least one posted line to show.
        EXPECT_TRUE(posts.lines().empty()) << text << ": " << posts.lines()[0].text;
        EXPECT_EQ(jpatcher_get_count(p), 2) << text;
        EXPECT_EQ(linklist_getsize(p->p_lines), 0) << text;
        EXPECT_EQ(jbox_get_varname(box(p, "obj-1")), gensym("r")) << text;
        EXPECT_EQ(rect_of(named(p, "e")).y, before.y) << text;
    }
    object_free(p);
}

TEST(Script, ConnectAndDisconnectReportWhatTheyCannotDo)
{
    _jpatcher *p = two_boxes();
    PostCapture posts;
    script(p, "connect e 0 r 0");
    ASSERT_NE(jpatcher_getpatchline(p, named(p, "e"), 0, named(p, "r"), 0), nullptr);
    records().clear();
    // The emitter sends its argument 7 down the cord, so the record shows that the cord really
    // carries messages and is not merely listed.
    send(named(p, "e"), "bang");
    EXPECT_EQ(records(), std::vector<std::string>{"r 0 list 7"});
    script(p, "connect e 0 r 0"); // already there: silent
    // Has to come before the failing calls, because the capture keeps every line posted during the
    // test.
    EXPECT_TRUE(posts.lines().empty());
    // These have the right types, so they get past the pattern, and the connection itself fails.
    // That is reported, while a pattern mismatch is silent.
    script(p, "connect e 5 r 0");
    script(p, "connect e -1 r 0");
    EXPECT_TRUE(posts.contains("script connect: can't make connection (e 5 -> r 0)"));
    EXPECT_TRUE(posts.contains("script connect: can't make connection (e -1 -> r 0)"));
    script(p, "disconnect e 0 r 0");
    EXPECT_EQ(jpatcher_getpatchline(p, named(p, "e"), 0, named(p, "r"), 0), nullptr);
    script(p, "disconnect e 0 r 0");
    EXPECT_TRUE(posts.contains("script disconnect: connection not found"));

    // Makes the cord that was just removed and colours it in one step. The colour number counts
    // from one, so 3 is table index 2.
    script(p, "connectcolor e 0 r 0 3");
    _jpatchline *l = jpatcher_getpatchline(p, named(p, "e"), 0, named(p, "r"), 0);
    ASSERT_NE(l, nullptr);
    _jrgba got, want;
    jpatchline_getcolor(l, &got);
    set_jrgba_from_boxcolor_index(2, &want);
    EXPECT_EQ(std::make_tuple(got.red, got.green, got.blue), std::make_tuple(want.red, want.green, want.blue));
    object_free(p);
}

TEST(Script, SendChoosesTheSelectorFromTheAtoms)
{
    _jpatcher *p = two_boxes();
    script(p, "connect e 0 r 0");
    // The first atom after the name decides: a symbol is the selector itself, one whole number is
    // sent as "int", several numbers as "list", and nothing at all sends nothing. The last case is
    // heard through the cord, as the emitter answers "bang" with its 7.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"send r", {}},
        {"send r 5", {"r 0 int 5"}},
        {"send r 5 6", {"r 0 list 5 6"}},
        {"send r set 3", {"r 0 set 3"}},
        {"send e", {}},
        {"send e bang", {"r 0 list 7"}},
    };
    for (const auto &c : cases) {
        records().clear();
        script(p, c.first);
        EXPECT_EQ(records(), c.second) << c.first;
    }
    // "sendpatchline" speaks to the cord itself
    _jpatchline *l = jpatcher_getpatchline(p, named(p, "e"), 0, named(p, "r"), 0);
    script(p, "sendpatchline e 0 r 0 hidden 1");
    EXPECT_EQ(jpatchline_get_hidden(l), 1);
    script(p, "sendpatchline e 0 r 0 5"); // no selector: refused
    EXPECT_EQ(jpatchline_get_hidden(l), 1);
    object_free(p);
}

TEST(Script, GeometryFollowsTheNamedBoxes)
{
    _jpatcher *p = two_boxes();
    _jbox *e = named(p, "e");
    // Taken once before the steps, since the steps move e only and r stays where it is.
    _rect r0 = rect_of(named(p, "r"));
    struct step {
        const char *text;
        double x, y, w, h; // e's expected rectangle; a negative size means unchanged
    };
    // The steps build on each other: the offset 5 -10 starts from 30 40 and gives 35 30. For
    // "offsetfrom", 1 measures from the right and bottom edges of the other box, 0 from its left
    // and top edges.
    const step steps[] = {
        {"move e 30 40", 30, 40, -1, -1},
        {"offset e 5 -10", 35, 30, -1, -1},
        {"size e 80 30", 35, 30, 80, 30},
        {"offsetfrom e r 1 5 0", r0.x + r0.width + 5, r0.y + r0.height, 80, 30},
        {"offsetfrom e r 0 0 7", r0.x, r0.y + 7, 80, 30},
    };
    for (const step &s : steps) {
        _rect before = rect_of(e);
        script(p, s.text);
        _rect r = rect_of(e);
        EXPECT_EQ(r.x, s.x) << s.text;
        EXPECT_EQ(r.y, s.y) << s.text;
        EXPECT_EQ(r.width, s.w < 0 ? before.width : s.w) << s.text;
        EXPECT_EQ(r.height, s.h < 0 ? before.height : s.h) << s.text;
    }
    object_free(p);
}

TEST(Script, FlagsAndDrawingOrder)
{
    _jpatcher *p = two_boxes();
    _jbox *e = named(p, "e");
    // Each setting is switched on before it is switched off, so the second message of a pair has
    // something to undo. "background" takes a number, and 5 reads back as 1.
    const std::vector<std::tuple<const char *, char (*)(_jbox *), char>> cases = {
        {"hide e", jbox_get_hidden, 1},          {"show e", jbox_get_hidden, 0},
        {"ignoreclick e", jbox_get_ignoreclick, 1}, {"respondtoclick e", jbox_get_ignoreclick, 0},
        {"background e 5", jbox_get_background, 1}, {"background e 0", jbox_get_background, 0},
    };
    for (const auto &c : cases) {
        script(p, std::get<0>(c));
        EXPECT_EQ(std::get<1>(c)(e), std::get<2>(c)) << std::get<0>(c);
    }
    script(p, "bringtofront e");
    // The front is the end of the box list and the back is index 0.
    EXPECT_EQ(jpatcher_getnthobject(p, jpatcher_get_count(p) - 1), e);
    script(p, "sendtoback e");
    EXPECT_EQ(jpatcher_getnthobject(p, 0), e);
    object_free(p);
}

TEST(Script, ClassAndNthNameBoxesOfThisPatcherOnly)
{
    // The inner patcher also holds a precord, with the same id as an outer box, to show that the
    // search does not go down into subpatchers.
    std::string inner = body({newobj("obj-1", "precord deep", 0, 0)}, {});
    _jpatcher *p = load(document({newobj("obj-1", "precord a", 0, 0), newobj("obj-2", "pemit 1", 0, 0),
                                  newobj("obj-3", "precord b", 0, 0), subpatcher("obj-4", "p sub", 0, 0, inner)},
                                 {}));
    // the n-th precord in box-list order
    std::vector<_jbox *> precords;
    // Collects the expected boxes from the list itself, so the test does not assume an order; the
    // loop ends at the first null.
    for (long i = 0; _jbox *b = jpatcher_getnthobject(p, i); i++)
        if (jbox_get_vekclass(b) == gensym("precord"))
            precords.push_back(b);
    ASSERT_EQ(precords.size(), 2u);
    script(p, "nth t precord 2");
    EXPECT_EQ(named(p, "t"), precords[1]);
    // Counting from one, a third precord would exist only if the one in the subpatcher were
    // included, so no box gets the name.
    script(p, "nth u precord 3");
    EXPECT_EQ(named(p, "u"), nullptr);

    // Two boxes have this class, and the argument b has to pick obj-3 over obj-1.
    script(p, "class c precord b");
    EXPECT_EQ(named(p, "c"), box(p, "obj-3"));
    script(p, "class d precord deep");
    EXPECT_EQ(named(p, "d"), nullptr);
    script(p, "class s p sub"); // a box holding a subpatcher matches by text
    EXPECT_EQ(named(p, "s"), box(p, "obj-4"));
    object_free(p);
}

TEST(Script, DeleteReplaceAndPastereplace)
{
    _jpatcher *p = two_boxes();
    script(p, "connect e 0 r 0");
    _dictionary *d = dictionary_fromtext("@vekclass newobj @text \"precord z\"");
    script(p, "replace r newobject", {obj(d)});
    object_free(d);
    // Looked up again by name, because the box found under it before the replacement is no longer
    // the one in use.
    _jbox *r = named(p, "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text_of(r), "precord z");
    EXPECT_EQ(jbox_get_id(r), gensym("obj-1"));
    EXPECT_EQ(jpatcher_get_count(p), 2);
    records().clear();
    send(named(p, "e"), "bang");
    // The cord was made to the old box. The label z shows that the new box took over the
    // connection as well as the name and id.
    EXPECT_EQ(records(), std::vector<std::string>{"z 0 list 7"});

    script(p, "newdefault k 0 0 precord k");
    // Copies k over r: r gets k's text but keeps its own name and id, and k stays, so the count is
    // three. The unknown name is passed over without stopping the rest.
    script(p, "pastereplace k r nosuch");
    EXPECT_EQ(text_of(named(p, "r")), "precord k");
    EXPECT_EQ(jbox_get_id(named(p, "r")), gensym("obj-1"));
    EXPECT_NE(named(p, "k"), named(p, "r"));
    EXPECT_EQ(jpatcher_get_count(p), 3);

    script(p, "delete k");
    EXPECT_EQ(named(p, "k"), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 2);
    object_free(p);
}

// "pscriptbang TEXT...": on its load bang, sends its patcher "script" with its arguments.
vekclass *s_scriptbang;
struct ScriptBang {
    object ob;
    void *patcher;
    long argc;
    atom argv[8];
};

void *scriptbang_new(symbol *, long argc, atom *argv)
{
    ScriptBang *x = (ScriptBang *)object_alloc(s_scriptbang);
    // "#P" is bound to the patcher being filled only while its boxes are made, so it has to be
    // kept now for the load bang later.
    x->patcher = gensym("#P")->thing;
    // The struct has room for eight atoms; any beyond that are dropped.
    x->argc = argc < 8 ? argc : 8;
    std::copy(argv, argv + x->argc, x->argv);
    return x;
}

void scriptbang_loadbang(ScriptBang *x) { typedmess(x->patcher, gensym("script"), x->argc, x->argv); }

TEST(Script, LoadBangsSurviveBoxesDeletedByAScript)
{
    setup();
    if (!s_scriptbang) {
        s_scriptbang = class_new("pscriptbang", (method)scriptbang_new, nullptr, sizeof(ScriptBang), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_scriptbang, (method)scriptbang_loadbang, "loadbang", 0);
        class_register(gensym("box"), s_scriptbang);
    }
    // the boxes on either side of the scripting box go while the load bangs run
    std::string json = document({newobj("obj-1", "pemit 1", 0, 0), newobj("obj-2", "pscriptbang delete v1", 0, 0),
                                 newobj("obj-3", "pscriptbang delete v3", 0, 0), newobj("obj-4", "pemit 3", 0, 0)},
                                {});
    for (const char *id : {"obj-1", "obj-4"}) {
        // Inside this loop the string hides the function of the same name; the checks after the
        // loop use the function again.
        std::string named = id == std::string("obj-1") ? "v1" : "v3";
        // Puts the scripting name in front of the box's id, so it is there when the patcher loads.
        // The search depends on the exact spacing that document() writes.
        size_t at = json.find("\"id\": \"" + std::string(id) + "\"");
        json.insert(at, "\"varname\": \"" + named + "\", ");
    }
    _jpatcher *p = load(json);
    ASSERT_NE(p, nullptr);
    // Each scripting box deletes a plain one during the walk over the boxes, so the walk must not
    // touch a box that has gone. The two scripting boxes are what remains.
    jpatcher_loadbang(p);
    EXPECT_EQ(named(p, "v1"), nullptr);
    EXPECT_EQ(named(p, "v3"), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 2);
    object_free(p);
}

// A stand-in controller: "SELECTOR COUNT" for every message it gets.
vekclass *s_controller;
struct Controller {
    object ob;
    // The vector belongs to the test, which must keep it alive as long as the controller can get
    // messages.
    std::vector<std::string> *heard;
};

void controller_any(Controller *x, symbol *s, long argc, atom *)
{
    x->heard->push_back(std::string(s->name) + " " + std::to_string(argc));
}

TEST(Script, DuplicateRunsAsATransactionThatLeavesNoUndoStep)
{
    _jpatcher *p = two_boxes();
    if (!s_controller) {
        s_controller = class_new("pscriptcontroller", nullptr, nullptr, sizeof(Controller), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_controller, (method)controller_any, "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), s_controller);
    }
    Controller *c = (Controller *)object_alloc(s_controller);
    std::vector<std::string> heard;
    c->heard = &heard;
    // The patcher's own controller is put back before the substitute is freed, or the patcher
    // would be left with a pointer to freed memory.
    object *saved = p->p_controller;
    p->p_controller = (object *)c;
    // Neither argument names a box, so not even a transaction is begun.
    script(p, "duplicate nosuch 5");
    EXPECT_TRUE(heard.empty());
    script(p, "duplicate r nosuch e");
    // Of the three names two exist, hence "duplicate 2". The transaction is closed by cancelling
    // it, which is what keeps an undo step from being recorded.
    EXPECT_EQ(heard, (std::vector<std::string>{"begintransaction 1", "duplicate 2", "canceltransaction 0"}));
    p->p_controller = saved;
    object_free(c);
    object_free(p);
}

TEST(Script, ValidateArgsNeedsExactTypes)
{
    atom av[3];
    atom_setsym(av, gensym("a"));
    atom_setlong(av + 1, 1);
    atom_setfloat(av + 2, 0.5);
    // A count of 0 asks for no types, so any arguments pass, even none.
    EXPECT_EQ(jpatcher_script_validate_args(3, av, 0), 1);
    EXPECT_EQ(jpatcher_script_validate_args(0, nullptr, 0), 1);
    // The count is a minimum: the third atom is not looked at when two types are asked for, while
    // two atoms for three types fail below.
    EXPECT_EQ(jpatcher_script_validate_args(3, av, 2, ATOM_SYM, ATOM_LONG), 1);
    EXPECT_EQ(jpatcher_script_validate_args(3, av, 3, ATOM_SYM, ATOM_LONG, ATOM_FLOAT), 1);
    // A float is not accepted where an integer is asked for; nothing is converted.
    EXPECT_EQ(jpatcher_script_validate_args(3, av, 3, ATOM_SYM, ATOM_LONG, ATOM_LONG), 0);
    EXPECT_EQ(jpatcher_script_validate_args(2, av, 3, ATOM_SYM, ATOM_LONG, ATOM_FLOAT), 0);
}

} // namespace
