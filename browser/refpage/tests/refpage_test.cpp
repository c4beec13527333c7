// Reference names from the name table, Zepo class names, the lookups that
// answer nothing, help by class name (directly, from an object, from
// pcontrol through the lower layers' road) and the service's end.
#include "browser/refpage/refpage.h"
#include "browser/unibrowser/unibrowser.h"
#include "kernel/appinterfaces.h"
#include "kernel/vek.h"
#include "objects/patcherboxes.h"
#include "tests/support/kernel.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    // Start-up for the tests below: object_refpage_init makes the provider and installs the
    // interface_refpage road, without which the provider check and the calls through the road
    // would have nothing behind them.
    object_refpage_init();
    unibrowser_initclass();
});

symbol *S(const char *s) { return gensym(s); }

TEST(Refpage, ReferenceNamesComeFromTheHelpNameOfTheFamily)
{
    // The third argument is the help name that the reference name is drawn from. Entries with the
    // same help name form one family here, so rfb, entered with rfa as its second argument,
    // answers "rffamily".
    nametab_add(S("rfa"), S("rfa"), S("rffamily"), 0);
    nametab_add(S("rfb"), S("rfa"), S("rffamily"), 0);
    nametab_add(S("zvl.qt.movie"), S("zvl.qt.movie"), S("zvl.movie"), 0);
    // These two entries share the help name rfwfamily, and the presence of mc.wrapper~ there is
    // what turns mc.rfw into "mc.rfwfamily". The entry mc.rfz below has a help name of its own
    // with no wrapper under it, so it shows the opposite result.
    nametab_add(S("mc.rfw"), S("mc.rfw"), S("rfwfamily"), 0);
    nametab_add(S("mc.wrapper~"), S("mc.wrapper~"), S("rfwfamily"), 0);
    nametab_add(S("mc.rfy"), S("mc.rfy"), S("mc.rfyhelp"), 0);
    nametab_add(S("mc.rfz"), S("mc.rfz"), S("rfzfamily"), 0);
    // The prefix is "mcs.", not "mc.", so this name takes the plain family rule and gets no
    // prefix.
    nametab_add(S("mcs.rfs"), S("mcs.rfs"), S("rfsfamily"), 0);
    const struct {
        const char *name, *reference;
    } cases[] = {
        {"jpatcher", "patcher"},          // no entry: the patcher's page
        {"rfnoentry", "rfnoentry"},       // no entry: its own
        {"rfb", "rffamily"},              // the family's help name
        {"zvl.qt.movie", "zvl.qt.movie"}, // always its own
        {"mc.rfw", "mc.rfwfamily"},       // the wrapper shares the family: "mc." before it
        {"mc.rfy", "mc.rfy"},             // the help name has "mc." already: not doubled
        {"mc.rfz", "mc.rfz"},             // no wrapper in the family: its own
        {"mcs.rfs", "rfsfamily"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(object_refpage_objname2objname(S(c.name))->name, c.reference) << c.name;
}

TEST(Refpage, ZepoClassNamesAndTheirReferencePages)
{
    const struct {
        const char *name_space, *classname;
        bool zepo;
        const char *rest;
        long refpage;
    } cases[] = {
        {nullptr, "zepo_abc", true, "abc", 0}, {"zepo", "zepo_abc", true, "abc", 0},
        {"box", "zepo_abc", false, "", -1},    {"other", "zepo_abc", false, "", -1},
        {nullptr, "zepoabc", false, "", -1},   {"zepo", "abc", false, "", -1},
        {nullptr, nullptr, false, "", -1},
    };
    for (const auto &c : cases) {
        // A null name space is passed on as a null symbol, not as a symbol made from text, because
        // "no name space" is a case of its own.
        symbol *ns = c.name_space ? S(c.name_space) : nullptr;
        // Starting from the empty symbol gives the refused rows a known value to compare, so a
        // refusal that left part of the class name in rest would show up.
        symbol *rest = S("");
        EXPECT_EQ(object_classname_iszepo(ns, c.classname, &rest), c.zepo) << c.name_space << " " << c.classname;
        EXPECT_STREQ(rest->name, c.rest) << c.classname;
        // The page result follows the recognition: 0 for the two accepted rows, -1 for the rest.
        // The 0 means that the name was recognised, not that a page was opened.
        EXPECT_EQ(classname_openrefpage_ex(ns, c.classname), c.refpage) << c.name_space << " " << c.classname;
    }
    // This form fixes the name space to "box", so the name that gives 0 with a null name space
    // gives -1 here.
    EXPECT_EQ(classname_openrefpage("zepo_abc"), -1) << "in the name space box";
    EXPECT_EQ(openrefpage("zepo_abc"), -1);
    EXPECT_EQ(interface_refpage_openrefpage("metro"), -1) << "the road of the layers below";
}

TEST(Refpage, ClassInformationIsNeverHeld)
{
    // The provider doubles as the object handed to the lookups below, so the assertion has to stop
    // the test before a null one is used.
    object *o = (object *)object_refpage_provider();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(object_classname(o), S("classinfo_provider"));
    EXPECT_EQ(object_refpage_get_class_info_fromclassname(S("metro")), nullptr);
    EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(S("box"), S("metro")), nullptr);
    EXPECT_EQ(object_refpage_get_class_info(o, S("box"), S("metro")), nullptr);
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(o, S("metro")), nullptr);
    // The fallback lookup is asked with and without an object because only the first path binds
    // the matrix library; the answer is null either way.
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(nullptr, S("metro")), nullptr);
}

TEST(Refpage, HelpByClassNameSaysThereIsNoneWithItsHelpName)
{
    nametab_add(S("rfhelped"), S("rfhelped"), S("rfhelptopic"), 0);
    PostCapture posts;
    EXPECT_EQ(classname_openhelp("rfhelped"), -1);
    EXPECT_EQ(classname_openhelp("rfplain"), -1);
    // This call fails without a word although rfhelped has a help name. Five calls are made in
    // this test and four lines are expected, the missing one being this.
    EXPECT_EQ(classname_openhelp_ex(S("zepo"), "rfhelped"), -1);
    EXPECT_EQ(interface_refpage_classname_openhelp_ex(nullptr, "rfroad"), -1);
    // The name is longer than the message can carry: of the 2000 characters the post shows the
    // first 1023, and the call still ends normally.
    const std::string longname(2000, 'x');
    classname_openhelp(longname.c_str());
    // An assertion rather than an expectation, since the lines below index four texts and would
    // read past the end if fewer were posted.
    ASSERT_EQ(posts.lines().size(), 4u) << "nothing in the name space zepo";
    EXPECT_EQ(posts.texts()[0], "no help file found for rfhelptopic");
    EXPECT_EQ(posts.texts()[1], "no help file found for rfplain");
    EXPECT_EQ(posts.texts()[2], "no help file found for rfroad");
    EXPECT_EQ(posts.texts()[3], "no help file found for " + std::string(1023, 'x'));
    for (const PostedLine &l : posts.lines())
        EXPECT_EQ(l.kind, POST_KIND_ERROR);
}

// An object's help goes by its class name; an object without a usable
// one names no help file. pcontrol's "help" comes here the same way.
TEST(Refpage, HelpOfAnObjectAndOfPcontrolGoByTheClassName)
{
    // The class must exist before the box can be made from its name.
    pcontrol_initclass();
    void *pc = object_new_typed(S("box"), S("pcontrol"), 0, nullptr);
    ASSERT_TRUE(pc);
    // This object has a class, but not one that can name a help file. It therefore gets the other
    // message, "no help file for ", with nothing after the last blank.
    object *bogus = (object *)object_new_typed(S("box"), S("jbogus"), 0, nullptr);
    ASSERT_TRUE(bogus) << "the patcher layer's stand-in for a box that failed";
    PostCapture posts;
    object_openhelp((object *)pc);
    interface_refpage_object_openhelp((object *)pc);
    object_openhelp(bogus);
    // The entry gives the later message a name different from the one sent, so the text
    // "rfpctopic" proves that pcontrol's argument went through the name table too.
    nametab_add(S("rfpcfamily"), S("rfpcfamily"), S("rfpctopic"), 0);
    atom a;
    atom_setsym(&a, S("rfpcfamily"));
    typedmess(pc, S("help"), 1, &a);
    EXPECT_EQ(posts.lines().size(), 3u) << "pcontrol's help comes later";
    // The help message is only queued by typedmess. Running the queues here delivers it, and the
    // fourth text appears after the three posted directly.
    vektest::pump_queues();
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"no help file found for pcontrol", "no help file found for pcontrol",
                                                        "no help file for ", "no help file found for rfpctopic"}));
    object_free(bogus);
    object_free(pc);
}

TEST(Refpage, AQueryForTheDocumentationMakesNothingAndSaysNothing)
{
    LogCapture log;
    // The level is set before the queries so that low-level log messages are let through to the
    // capture.
    veklogger_setlevel(VEKLOG_TRACE);
    PostCapture posts;
    // The blank becomes %20 and the "#" of the text %23, while the "#" that opens "#search/" stays
    // as it is because only the text is encoded.
    classname_openquery("a b#c");
    classname_openquery(std::string(3000, 'y').c_str());
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_TRUE(log.contains("no browser window for kind \"\" at \"#search/a%20b%23c\"")) << log.text();
    EXPECT_TRUE(log.contains("at \"#search/yyyy")) << "a long text is cut, not refused";
}

// Stands for "vek": counts "killjargon".
struct Jargon {
    // The object header comes first because an instance is handled through an object pointer, and
    // class_new is given the size of this whole struct.
    object ob;
};
long s_killed = 0;
void jargon_kill(Jargon *, symbol *, long, atom *) { ++s_killed; }

TEST(Refpage, TheEndOfTheServiceFreesTheProviderAndDropsTheGlossary)
{
    vekclass *c = class_new("rfvekstandin", nullptr, nullptr, sizeof(Jargon), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)jargon_kill, "killjargon", ATOM_GIMME, 0);
    class_register(S("nobox"), c);
    object *standin = (object *)object_alloc(c);
    object *vek = (object *)VEK_SYM("vek")->thing;
    VEK_SYM("vek")->thing = standin;
    object_refpage_free();
    VEK_SYM("vek")->thing = vek;
    EXPECT_EQ(s_killed, 1);
    EXPECT_EQ(object_refpage_provider(), nullptr);
    object_free(standin);
    // Starting the service again also leaves a provider for other tests, which may run after this
    // one when the order is shuffled.
    object_refpage_init();
    EXPECT_NE(object_refpage_provider(), nullptr) << "and starts again";
}

} // namespace
