// The operator help bubble: operator names as file names, a help patcher
// answered in place of a bubble, the bubble's text and height, its boxes,
// and the documentation its link and button open.
#include "browser/helpover/helpover.h"
#include "browser/xmltree/xmltree.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"
#include "tests/support/queues.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    // The bubble's text is read through the "xmltree_document" class, so that module is started
    // too.
    xmltree_init();
    helpover_initclass();
});
::testing::Environment *const s_juce = vektest::release_juce_at_end(); // the height measures text

symbol *S(const char *s) { return gensym(s); }

// Stands in for the kernel object "vek", keeping what "showdoc" receives.
struct DocTarget {
    object ob;
};
// One entry for each "showdoc" received, holding its arguments as text. ShowdocTarget empties it
// at the start of a test.
std::vector<std::vector<std::string>> s_showdoc;

void doctarget_showdoc(DocTarget *, symbol *, long ac, atom *av)
{
    std::vector<std::string> args;
    for (long i = 0; i < ac; i++)
        args.push_back(atom_getsym(av + i)->name);
    s_showdoc.push_back(args);
}

struct HelpName {
    object ob;
};
// 256 is the size of the buffer helpover_new passes in.
void helpname_helpname(HelpName *, char *buffer) { std::snprintf(buffer, 256, "%s", "oru.expr"); }

void *target_new() { return nullptr; }

// Registers the class on first use and answers the same one afterwards, so several tests can share
// it.
vekclass *target_class(const char *name, method fn, const char *message)
{
    vekclass *c = class_findbyname(S("nobox"), S(name));
    if (c)
        return c;
    c = class_new(name, (method)target_new, nullptr, sizeof(object), nullptr, 0L);
    // A message beginning with "s", as "showdoc" does, takes a symbol and atoms; others take raw
    // arguments.
    class_addmethod(c, fn, message, message[0] == 's' ? ATOM_GIMME : ATOM_CANT, 0L);
    class_register(S("nobox"), c);
    return c;
}

// While it lives, the symbol "vek" points at a recording object, which is where opendoc looks for
// its documentation browser.
struct ShowdocTarget {
    object *target;
    void *old;
    ShowdocTarget()
    {
        target = (object *)object_alloc(target_class("helpovertest_vek", (method)doctarget_showdoc, "showdoc"));
        old = S("vek")->thing;
        S("vek")->thing = target;
        s_showdoc.clear();
    }
    ~ShowdocTarget()
    {
        // The old object is put back before the target is freed, so the symbol doesn't point at
        // freed memory.
        S("vek")->thing = (object *)old;
        object_free(target);
    }
};

// Class names in patcher order, which runs from the rearmost box to the front one.
std::vector<std::string> classes_of(_jpatcher *p)
{
    std::vector<std::string> out;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        out.push_back(jbox_get_vekclass(b)->name);
    return out;
}

TEST(Helpover, OperatorNamesAsFileNames)
{
    // The last two names aren't in the table and must come back unchanged; "===" also shows that a
    // name merely starting with "==" doesn't match.
    const struct {
        const char *op, *file;
    } cases[] = {{"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"}, {"%", "mod"}, {">", "gt"},
                 {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"}, {"sin", "sin"},
                 {"===", "==="}};
    for (const auto &c : cases)
        EXPECT_STREQ(map_objectname_to_filename(S(c.op))->name, c.file) << c.op;
}

TEST(Helpover, TheTextShowsTheDescriptionWithoutItsTags)
{
    // The first case covers dropped tags, joined white space and double quotes turned into single
    // ones. "<digest/>" has no text and is shown whole, escaped. "a & b" must be escaped exactly
    // once.
    const struct {
        const char *name, *description, *text;
    } cases[] = {
        {"==", "Compares <m>a</m> and\n  <o>b</o> for \"equality\"",
         "<a href=\"doc\" title=\"Open Operator Documentation\">==</a><br /><br />Compares a and b for 'equality'<br />"},
        {"<", "<digest/>", "<a href=\"doc\" title=\"Open Operator Documentation\">&lt;</a><br /><br />&lt;digest/&gt;<br />"},
        {"x", "a & b", "<a href=\"doc\" title=\"Open Operator Documentation\">x</a><br /><br />a &amp; b<br />"},
        {"y", "TEXT_HERE", "<a href=\"doc\" title=\"Open Operator Documentation\">y</a><br /><br /><br />"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(helpover_markuptext(S(c.name), c.description), c.text) << c.description;
}

TEST(Helpover, AShortDescriptionStillGetsThreeLines)
{
    // The first two texts fall under the two-line minimum and so measure the same, while the long
    // run of letters wraps past it.
    const double one = helpover_height("x"), two = helpover_height("x x"), many = helpover_height(std::string(60, 'w').append(" ").append(std::string(200, 'w')).c_str());
    EXPECT_EQ(one, two);
    // Three lines of more than 9 units each, plus the fixed 36, come to more than 63.
    EXPECT_GT(one, 36 + 3 * 9);
    EXPECT_GT(many, one);
}

TEST(Helpover, AHelpPatcherIsAnsweredInPlaceOfABubble)
{
    vektest::TempFolder folder;
    // The name is what help_patcher builds from "dsp.oru" and "==".
    folder.file("dsp.oru-eq.vekhelp", "{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}\n");
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
    auto *loaded = (object *)object_new(S("nobox"), S("helpover"), nullptr, S("dsp.oru"), nullptr, S("=="), "d");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(object_classname(loaded), S("jpatcher"));
    object_free(loaded);
    // "!=" maps to "noteq", for which the folder holds no file, so the same name space now gives a
    // bubble.
    auto *bubble = (object *)object_new(S("nobox"), S("helpover"), nullptr, S("dsp.oru"), nullptr, S("!="), "d");
    ASSERT_TRUE(bubble);
    EXPECT_EQ(object_classname(bubble), S("helpover"));
    object_free(bubble);
}

TEST(Helpover, TheBubbleIsMadeAndItsLinkOpensTheDocumentation)
{
    // Declared first, so it is still in place when the host patcher is freed at the end.
    ShowdocTarget target;
    _jpatcher *host = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    _jbox *plain = newobject_sprintf(host, "@vekclass newobj @text \"t b\" @patching_rect 10 10 40 20");
    ASSERT_TRUE(plain);
    // No owner view is given, and "vis" isn't sent: the boxes are made by the constructor alone.
    auto *x = (object *)object_new(S("nobox"), S("helpover"), nullptr, S("zvl.oru"), plain, S("+"), "Adds two.");
    ASSERT_TRUE(x);
    // the bubble's own patcher: the background first, the button and its letter in front
    auto *patcher = helpover_patcher(x);
    std::vector<std::string> boxes = classes_of(patcher);
    // Guards the index size - 2 below.
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes.front(), "helpoverui");
    EXPECT_EQ(boxes[boxes.size() - 2], "tarn.button");
    _rect r;
    jpatcher_get_rect(patcher, &r);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, helpover_height("Adds two."));
    object_method(x, S("linkaction"));
    // opendoc defers both the message and the bubble's free, so neither happens until the queues
    // run.
    vektest::pump_queues();
    vektest::pump_queues();
    EXPECT_EQ(s_showdoc, (std::vector<std::vector<std::string>>{{"oru_common_operators.vekvig.xml"}}));
    object_free(host); // the bubble went when the link was followed
}

TEST(Helpover, TheButtonOpensTheDocumentationWithTheHelpName)
{
    ShowdocTarget target;
    _jpatcher *host = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    _jbox *box = newobject_sprintf(host, "@vekclass newobj @text \"t b\" @patching_rect 10 10 40 20");
    ASSERT_TRUE(box);
    vekclass *c = object_class(jbox_get_object(box));
    // Gives the object in the box a "helpname", which helpover_new looks for when the bubble is
    // made; the method must therefore be added first.
    class_addmethod(c, (method)helpname_helpname, "helpname", ATOM_CANT, 0L);
    auto *x = (object *)object_new(S("nobox"), S("helpover"), nullptr, S("zvl.oru"), box, S("*"), "Multiplies.");
    ASSERT_TRUE(x);
    auto *patcher = helpover_patcher(x);
    object *button = nullptr;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(patcher); b; b = (_jbox *)jbox_get_nextobject(b))
        if (jbox_get_vekclass(b) == S("tarn.button"))
            button = (object *)jbox_get_object(b);
    ASSERT_TRUE(button);
    // Sends the notice tarnbutton_mouseup sends after a click, without needing a view or a mouse.
    object_notify(button, S("modified"), nullptr);
    vektest::pump_queues();
    vektest::pump_queues();
    EXPECT_EQ(s_showdoc, (std::vector<std::vector<std::string>>{{"oru_common_operators.vekvig.xml", "", "oru.expr"}}));
    // a box that goes first takes its bubble with it
    auto *y = (object *)object_new(S("nobox"), S("helpover"), nullptr, S("zvl.oru"), box, S("-"), "Subtracts.");
    ASSERT_TRUE(y);
    // Freeing the host frees the box, whose "free" notice makes the second bubble queue its own
    // end; the pump below carries it out.
    object_free(host);
    vektest::pump_queues();
}

} // namespace
