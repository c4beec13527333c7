// The patcher browser over a category owner of the test's own (rows of its
// own, filter tabs with sub-categories, details, drag names), shown over a
// host view without a window: what the result views are answered, the
// query cycle, the remembered tab, the list/grid switch, closing and the
// hand-over text.
#include "browser/owners/owner_internal.h"
#include "browser/markup/markup.h"
#include "browser/model/browsermodel.h"
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/ResultsComponent.h"
#include "browser/slideout/patcherbrowser.h"
#include "kernel/atom.h"
#include "kernel/atomarray.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "kernel/time/tests/itmtest.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "tests/support/posts.h"
#include "tests/support/queues.h"
#include "tests/support/tempfolder.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using unibrowser::t_categoryowner;

namespace {

// Messages that reached the test owner, in order. Tests clear it just before the action they study
// and then compare the entire vector, so an extra, missing or reordered call fails as well.
std::vector<std::string> s_log;
// Read again on each filtertab call, so a test can change the tabs between two openings. An entry
// needs at least its label, because t[0] is read without a size check.
std::vector<std::vector<std::string>> s_tabs; // label, then sub-categories
vektest::TempFolder *s_folder = nullptr;       // holds the rows' files
const char *kRows[] = {"kick.wav", "snare.wav", "hat.wav", "ride.wav", "tom.wav"};

vekclass *s_owner = nullptr;

_dictionary *tabs()
{
    _atomarray *list = atomarray_new(0, nullptr);
    // With this flag the array frees its tab dictionaries when it is freed itself, so nothing here
    // has to release them.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (const auto &t : s_tabs) {
        _dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, gensym("label"), gensym(t[0].c_str()));
        // A tab with a label alone gets no "subcategories" key at all, rather than an empty list.
        // "All" and "Hits" take that path, while "Loops" yields three atoms.
        if (t.size() > 1) {
            std::vector<atom> subs(t.size() - 1);
            // Starts at 1 to step over the label, so t[1], "a" for Loops, lands in subs[0].
            for (size_t i = 1; i < t.size(); ++i)
                atom_setsym(&subs[i - 1], gensym(t[i].c_str()));
            dictionary_appendatoms(tab, gensym("subcategories"), (long)subs.size(), subs.data());
        }
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(list, &a);
    }
    _dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, gensym("tabs"), (object *)list);
    return d;
}

object *owner_new(symbol *, symbol *)
{
    // Needs s_owner, so register_owner must have run before a browser asks for this owner.
    auto *x = (t_categoryowner *)object_alloc(s_owner);
    x->label = gensym("Drums");
    x->kind = gensym("audiofile");
    x->detailsheight = 60;
    x->rowheight = 20;
    x->omnistring = gensym("kind:audio");
    x->results_classname = gensym("results");
    // Lives as long as the owner, because makedetails hands out a pointer into it. The class's
    // free function deletes it.
    x->text = new std::string;
    return (object *)x;
}

void register_owner()
{
    // The class pointer doubles as the mark that registration is done, so a repeated call changes
    // nothing.
    if (s_owner)
        return;
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // cast to method.
    vekclass *c = class_new("pbtest_categoryowner", nullptr, (method)+[](t_categoryowner *x) { delete x->text; },
                            sizeof(t_categoryowner), nullptr, ATOM_CANT, 0L);
    // These are registered as ATOM_CANT, so they receive raw C arguments with no type check. A
    // changed parameter list here must match what the browser passes.
    const std::pair<method, const char *> methods[] = {
        {(method)+[](t_categoryowner *, _dictionary **out) {
             s_log.push_back("filtertab");
             *out = tabs();
         }, "filtertab"},
        {(method)+[](t_categoryowner *, long tab, long sub, _dictionary **out) {
             // Logged before the range check, so the log shows the indices exactly as the browser
             // sent them.
             s_log.push_back("ouc " + std::to_string(tab) + " " + std::to_string(sub));
             *out = dictionary_new();
             if (tab >= 0 && tab < (long)s_tabs.size()) {
                 dictionary_appendsym(*out, gensym("category"), gensym(s_tabs[(size_t)tab][0].c_str()));
                 // The sub-category index counts from 0 after the label: tab 1, sub 1 reads
                 // s_tabs[1][2], which is "b". For a tab without sub-categories and sub 0, 0 + 1 <
                 // 1 is false and the key is left out.
                 if (sub + 1 < (long)s_tabs[(size_t)tab].size())
                     dictionary_appendsym(*out, gensym("subcategory"), gensym(s_tabs[(size_t)tab][(size_t)sub + 1].c_str()));
             }
         }, "ouc_dictionary"},
        {(method)+[](t_categoryowner *, symbol *text, _dictionary *, const void **) {
             // A null text and an empty one both log "query " with its trailing blank, which is
             // why the expected lists carry that blank.
             s_log.push_back(std::string("query ") + (text ? text->name : ""));
         }, "query"},
        {(method)+[](t_categoryowner *, long *count, long *fields) {
             *count = (long)(sizeof kRows / sizeof *kRows);
             *fields = 1;
         }, "results"},
        {(method)+[](t_categoryowner *, long i, char **row) { row[0] = (char *)kRows[i]; }, "nthresult"},
        {(method)+[](t_categoryowner *, long i, long, char **, _dictionary *, const char **name, char *,
                     _dictionary **details, symbol **kind) {
             *name = kRows[i];
             *kind = i == 4 ? nullptr : gensym("audiofile");
             *details = dictionary_new();
             // Each row reports the folder where SetUpTestSuite wrote a file of the same name. Row
             // 4 was given a null kind above, which later leaves it without a drag object.
             dictionary_appendstring(*details, gensym("path"), s_folder->root().c_str());
         }, "filter"},
        {(method)+[](t_categoryowner *x, _dictionary *r, const char **text, char *mustfree) {
             // Stays null when there is no record or the record has no file name, and the text
             // then reads "none". The string remains the owner's, hence the zero in mustfree.
             symbol *f = nullptr;
             if (r)
                 dictionary_getsym(r, gensym("filename"), &f);
             *x->text = std::string("<b>") + (f ? f->name : "none") + "</b>";
             *text = x->text->c_str();
             *mustfree = 0;
         }, "makedetails"},
        {(method)+[](t_categoryowner *, object *, long row, symbol *file, symbol **out) {
             *out = gensym((std::string("named ") + file->name + " " + std::to_string(row)).c_str());
         }, "getname"},
        {(method)+[](t_categoryowner *) { s_log.push_back("close"); }, "close"},
        {(method)+[](t_categoryowner *, symbol *, long, atom *) { s_log.push_back("reveal"); }, "reveal"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    // A typed method, so it sees the atoms that follow the message name. Logging their number lets
    // a test check that the name itself is not passed along as an argument.
    class_addmethod(c, (method)+[](t_categoryowner *, symbol *, long argc, atom *) {
        s_log.push_back("reveal " + std::to_string(argc));
    }, "reveal", ATOM_GIMME, 0L);
    unibrowser::categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    s_owner = c;
    // Ties the name that open() passes to patcherbrowser_open to the constructor above.
    unibrowser::categoryowner_register(gensym("browser_pbtest"), owner_new);
}

class PatcherBrowser : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        browsermodel_initclass();
        markup_initclass();
        results_initclass();
        photogrid2_initclass();
        patcherbrowser_initclass();
        register_owner();
        // White and a light grey, far enough apart for the row colour test to tell even rows from
        // odd ones.
        const _jrgba light = {1, 1, 1, 1}, dark = {0.8, 0.8, 0.8, 1};
        jcolor_new(gensym("patcherbrowser_results_lightrowbg"), &light, &light, 0, nullptr, nullptr, nullptr);
        jcolor_new(gensym("patcherbrowser_results_darkrowbg"), &dark, &dark, 0, nullptr, nullptr, nullptr);
        // Must exist before a browser opens, since the owner's filter method reads its root for
        // each row. The files hold just four bytes, as these tests never play them.
        s_folder = new vektest::TempFolder("vek-pbtest");
        for (const char *f : kRows)
            s_folder->file(f, "RIFF");
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        // Set afresh for each test, because one of them replaces the tabs.
        s_tabs = {{"All"}, {"Loops", "a", "b", "c"}, {"Hits"}};
        s_log.clear();
        load(viewtest::document({}));
    }
    void TearDown() override
    {
        // The browser goes before the base fixture takes the host view down. A test may have
        // closed it already, in which case the lookup answers null.
        if (object *b = patcherbrowser_find(view()))
            object_free(b);
        viewtest::ViewTest::TearDown();
    }
    object *open()
    {
        // The pump after this call gives work queued by the opening a turn, so tests see the
        // browser after it and not halfway.
        object *b = patcherbrowser_open(view(), gensym("browser_pbtest"), gensym(""));
        viewtest::pump();
        return b;
    }
    // Asks for a text the way a result view does, through an out pointer and a flag saying whether
    // the caller must free it. A null pointer comes back as "(null)", which keeps it apart from
    // the empty text that rows out of range answer.
    std::string item(object *b, const char *message, long row, long selected = 0)
    {
        char *text = nullptr;
        char mustfree = 0;
        // object_method passes its arguments untyped, so the integers are widened to pointer size
        // first.
        object_method(b, gensym(message), (void *)(t_atom_long)row, (void *)(t_atom_long)selected, &text, nullptr,
                      nullptr, &mustfree);
        // Copied before the release below, which may free the memory text points at.
        std::string s = text ? text : "(null)";
        if (mustfree)
            sysmem_freeptr(text);
        return s;
    }
    long count(object *b, const char *message)
    {
        // Starts at -1 so that a message nobody answers cannot pass for a count of 0.
        t_atom_long n = -1;
        object_method(b, gensym(message), &n);
        return (long)n;
    }
};

TEST_F(PatcherBrowser, OpeningQueriesTheFirstTabAndAnswersTheRows)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(patcherbrowser_find(view()), b);
    // The order matters: the tabs are fetched first, then the filter dictionary for tab 0 and sub
    // 0, and the query runs last with an empty text.
    EXPECT_EQ(s_log, (std::vector<std::string>{"filtertab", "ouc 0 0", "query "}));
    EXPECT_EQ(count(b, "results_count"), 5);
    EXPECT_EQ(count(b, "filtertab_count"), 3);
    struct Case {
        long row;
        std::string text;
    } cases[] = {{0, "kick.wav"}, {4, "tom.wav"}, {5, ""}, {-1, ""}};
    // Five rows make 0 to 4 valid. Rows 5 and -1 lie just outside on either side and must answer
    // an empty text, not a null pointer.
    for (const Case &k : cases)
        EXPECT_EQ(item(b, "results_getitem", k.row), k.text) << k.row;
    // bg is indexed by the row number itself, so the loop below must stay with rows 0 and 1.
    _jrgba bg[2], sel, text;
    for (long row : {0L, 1L})
        object_method(b, gensym("results_itemcolors"), (void *)(t_atom_long)row, (void *)0, &bg[row], &sel, &text);
    _jrgba light = {}, dark = {}, off = {};
    jcolor_getcolor(gensym("patcherbrowser_results_lightrowbg"), &light, &off);
    jcolor_getcolor(gensym("patcherbrowser_results_darkrowbg"), &dark, &off);
    EXPECT_EQ(std::memcmp(&bg[0], &light, sizeof light), 0) << "row 0 is light";
    EXPECT_EQ(std::memcmp(&bg[1], &dark, sizeof dark), 0);
    EXPECT_EQ(sel.alpha, 0);
    // drags: named by the owner's getname; a record without a kind gives none
    object *o = nullptr;
    object_method(b, gensym("results_getdrag"), (void *)1, &o);
    ASSERT_NE(o, nullptr);
    // The owner's getname builds this from its prefix, the file name and the row, so it proves
    // that row 1 was passed through.
    EXPECT_STREQ(((symbol *)object_method(o, gensym("getname"), nullptr))->name, "named snare.wav 1");
    EXPECT_EQ(object_attr_getsym(o, gensym("dragrole")), gensym("audiofile"));
    // Reset so that the object from row 1 cannot be mistaken for an answer to row 4.
    o = nullptr;
    object_method(b, gensym("results_getdrag"), (void *)4, &o);
    EXPECT_EQ(o, nullptr);
}

TEST_F(PatcherBrowser, TheSelectedTabShowsItsSubcategory)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    // The sub-category is added just for the selected row of the tab it belongs to: Loops reads
    // "Loops c" when selected and "Loops" when not. "All" has no sub-categories, and row 9 does
    // not exist.
    struct Case {
        long row, selected, sub;
        std::string text;
    } cases[] = {
        {1, 1, 0, "Loops"}, {1, 1, 2, "Loops c"}, {1, 0, 2, "Loops"}, {0, 1, 2, "All"}, {9, 1, 2, ""},
    };
    for (const Case &k : cases) {
        // Puts each case on the same starting tab, whatever the case before it chose.
        object_method(b, gensym("filtertab_itemselected"), (void *)(t_atom_long)0);
        if (k.sub) {
            // the sub-category menu answers the (sub + 1)th item
            const long sub = k.sub;
            // Menu results count from 1, because 0 means that nothing was picked. For sub 2 the
            // answer is 3, the third item, "c".
            vekpopup_setanswerer([sub](const juce::PopupMenu &) { return (int)sub + 1; });
            _rect r = {0, 0, 10, 10};
            object_method(b, gensym("filtertab_itemsubmenupopup"), (void *)1, &r);
            // The answerer is shared by all popup menus, so it must not outlive the call it was
            // set for.
            vekpopup_setanswerer(nullptr);
        }
        EXPECT_EQ(item(b, "filtertab_getitem", k.row, k.selected), k.text) << k.row << " sub " << k.sub;
    }
}

TEST_F(PatcherBrowser, ARememberedTabThatIsGoneFallsBackToTheFirst)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    // Answer 2 picks the second item of Loops, "b", which the owner later sees as sub 1.
    vekpopup_setanswerer([](const juce::PopupMenu &) { return 2; });
    _rect r = {0, 0, 10, 10};
    object_method(b, gensym("filtertab_itemsubmenupopup"), (void *)1, &r);
    vekpopup_setanswerer(nullptr);
    // The choice has to outlive the browser object, since the next opening creates a new one.
    object_free(b);
    // the same tabs: Loops and its sub-category b come back
    s_log.clear();
    b = open();
    EXPECT_EQ(s_log, (std::vector<std::string>{"filtertab", "ouc 1 1", "query "}));
    object_free(b);
    // Loops is gone
    s_tabs = {{"All"}, {"Hits"}};
    s_log.clear();
    b = open();
    // Index 1 is now Hits, so a remembered bare index would give "ouc 1 1" or "ouc 1 0". Falling
    // back to "ouc 0 0" shows that the missing tab was noticed.
    EXPECT_EQ(s_log, (std::vector<std::string>{"filtertab", "ouc 0 0", "query "}));
}

TEST_F(PatcherBrowser, ClicksOutsideCloseItButNotWhileASubmenuIsUp)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    // Sends the outside click while the menu is still up, then answers 0 as if the menu had been
    // dismissed without a choice.
    vekpopup_setanswerer([b](const juce::PopupMenu &) {
        object_method(b, gensym("clickinscreen"));
        return 0;
    });
    _rect r = {0, 0, 10, 10};
    object_method(b, gensym("filtertab_itemsubmenupopup"), (void *)1, &r);
    vekpopup_setanswerer(nullptr);
    EXPECT_EQ(patcherbrowser_find(view()), b) << "still open";
    s_log.clear();
    // This click frees the browser, so b is stale until the next open() assigns it.
    object_method(b, gensym("clickinscreen"));
    EXPECT_EQ(patcherbrowser_find(view()), nullptr);
    EXPECT_EQ(s_log, std::vector<std::string>{"close"}) << "the owner is told";
    // shrinking, then the mouse-up, frees it
    b = open();
    // A mouse-up alone leaves the browser open. The same message closes it once shrink has come
    // first.
    object_method(b, gensym("mouseup"));
    EXPECT_EQ(patcherbrowser_find(view()), b);
    object_method(b, gensym("shrink"));
    object_method(b, gensym("mouseup"));
    EXPECT_EQ(patcherbrowser_find(view()), nullptr);
    // the host view going takes the browser with it
    object *host = view();
    b = open();
    ASSERT_NE(b, nullptr);
    load(viewtest::document({}));
    EXPECT_EQ(patcherbrowser_find(host), nullptr);
}

TEST_F(PatcherBrowser, ADatabaseUpdateReloadsTabsAndQueriesAgain)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    s_log.clear();
    object_method(b, gensym("notify"), gensym("nobox"), gensym("update"), nullptr, nullptr);
    // Reloading the tabs asks for the filter dictionary and queries once, and the update itself
    // then does both again, hence the repeated pair.
    EXPECT_EQ(s_log, (std::vector<std::string>{"filtertab", "ouc 0 0", "query ", "ouc 0 0", "query "}))
        << "the tabs reloaded keep their selection, then the first query";
    s_log.clear();
    object_method(b, gensym("notify"), gensym("nobox"), gensym("searchtext"), nullptr, gensym("snare"));
    // A new search text leads straight to the query; neither the tabs nor the filter dictionary
    // are asked for again.
    EXPECT_EQ(s_log, (std::vector<std::string>{"query snare"}));
}

TEST_F(PatcherBrowser, DetailsLinksReachOnlyWhatTheOwnerAnswers)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    s_log.clear();
    atom av[2];
    atom_setsym(av, gensym("reveal"));
    atom_setlong(av + 1, 3);
    object_method_typed(b, gensym("detailsaction"), 2, av, nullptr);
    // Two atoms went in, the action's name and one argument. The browser uses the first as the
    // message, so the owner counts one.
    EXPECT_EQ(s_log, std::vector<std::string>{"reveal 1"});
    PostCapture posts;
    // The test owner has no method of this name, so the browser must post a complaint that names
    // it and send nothing on.
    atom_setsym(av, gensym("deletefile"));
    object_method_typed(b, gensym("detailsaction"), 2, av, nullptr);
    bool named = false;
    for (const std::string &t : posts.texts())
        named = named || t.find("deletefile") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(s_log, std::vector<std::string>{"reveal 1"}) << "nothing reached the owner";
}

TEST_F(PatcherBrowser, TheHandOverTextIsCutToFitAtACharacter)
{
    // Larger than the longest text allowed below, so the cut comes from the function's own limit
    // and not from the buffer.
    char out[300];
    struct Case {
        // The escaped "kind%3Aaudio%20" takes 15 characters, so 240 x's fill exactly 255 and the
        // two-byte characters, 6 characters each once escaped, start right at the limit.
        std::string search;
        std::string expect_prefix;
    } cases[] = {
        {"snare", "#browse/kind%3Aaudio%20snare"},
        {std::string(400, 'x'), "#browse/kind%3Aaudio%20xxx"},
        {std::string(240, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "#browse/kind%3Aaudio%20xxx"},
        {"\xc3\xa9\xc3\xa9", "#browse/kind%3Aaudio%20%C3%A9%C3%A9"},
    };
    for (const Case &k : cases) {
        patcherbrowser_browsefragment("kind:audio", k.search.c_str(), out, sizeof out);
        const std::string s = out;
        EXPECT_EQ(s.compare(0, k.expect_prefix.size(), k.expect_prefix), 0) << s;
        // The 8 characters taken off are "#browse/", so the limit of 255 applies to what follows
        // it.
        EXPECT_LE(s.size() - 8, 255u);
        const size_t pct = s.rfind('%');
        // The last percent sign needs two characters after it: with the sign at 7, the text must
        // be at least 10 long.
        EXPECT_TRUE(pct == std::string::npos || pct + 2 < s.size()) << "no cut escape: " << s;
        const juce::String decoded = juce::URL::removeEscapeChars(juce::String(s.substr(8)));
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(decoded.toRawUTF8(), 1 << 20)) << s;
        // A cut between %C3 and %A9 leaves whole escapes but half a character, which the check on
        // the percent sign cannot see.
        EXPECT_FALSE(decoded.containsChar(juce::juce_wchar(0xFFFD))) << "no half character: " << s;
    }
}

TEST_F(PatcherBrowser, TheSelectionSurvivesASwitchBetweenListAndGrid)
{
    object *b = open();
    ASSERT_NE(b, nullptr);
    object *list = (object *)object_attr_getobj(b, gensym("resultsview"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(object_classname(list), gensym("results"));
    atom a;
    atom_setlong(&a, 3);
    // Set on the list itself, not on the browser, so the switch has to carry it over from the old
    // view to the new one.
    object_attr_setvalueof(list, gensym("selected"), 1, &a);
    s_log.clear();
    object_method(b, gensym("clickscreen_mousedown"), nullptr); // the grid's click area
    // The switch puts another object in place, so the view must be fetched again and the list
    // pointer is not used after this.
    object *grid = (object *)object_attr_getobj(b, gensym("resultsview"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(object_classname(grid), gensym("photogrid"));
    ASSERT_EQ(s_log.size(), 1u) << "no tabs in grid mode: the query goes at once";
    EXPECT_EQ(s_log[0].compare(0, 5, "query"), 0);
    // The grid loads its results over several passes of the queue, one result each. Five rows fit
    // well within 20.
    for (int i = 0; i < 20; ++i)
        vektest::pump_queues();
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(grid, gensym("selected"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 3);
    // Reading the attribute allocated the atoms, and the caller has to release them.
    sysmem_freeptr(av);
}

} // namespace
