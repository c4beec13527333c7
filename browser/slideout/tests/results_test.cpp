// The results list against a controller that logs what it is asked: the
// prefixed message names, clicks at the sub-menu edge, selections, drags,
// previews, menus and the frame, in a patcher view without a window.
#include "browser/slideout/PlayCircleComponent.h"
#include "browser/slideout/ResultsComponent.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/files/loader.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/time/tests/itmtest.h"
#include "patcher/jpatcher.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A controller of `rows` rows named "row<n>.aif"; rows in `submenus` have a
// sub-menu, rows in `nodrag` give no drag object, rows with a preview get a
// play button. Every message is logged as "<prefix>_<word> <row>".
struct Controller {
    // The header comes first, since the fixture casts between Controller and object pointers.
    object ob;
    // The containers are held by pointer because object_alloc's memory is cast without running
    // constructors; SetUp creates them and the class's free method deletes them.
    std::vector<std::string> *log;
    std::set<long> *submenus, *nodrag;
    long rows;
    double framealpha;
    bool previews;
    // What getdrag hands out for a row. SetUp points it at the controller itself, so it is not
    // freed separately.
    object *dragged;

    // A negative row is left out of the entry: ("count", -1) logs "results_count", while
    // ("getitem", 3) logs "results_getitem 3".
    void heard(const char *prefix, const char *word, long row)
    {
        log->push_back(std::string(prefix) + "_" + word + (row >= 0 ? " " + std::to_string(row) : ""));
    }
    // the words asked, without rows, that were not under this prefix
    std::vector<std::string> foreign(const char *prefix) const
    {
        // The underscore is part of the comparison, so a longer word that merely starts with the
        // prefix still counts as foreign. The "chose" entries written by contextmenu have no
        // prefix and would be returned as well.
        std::vector<std::string> out;
        for (const std::string &s : *log)
            if (s.compare(0, std::strlen(prefix) + 1, std::string(prefix) + "_") != 0)
                out.push_back(s);
        return out;
    }
    // The underscore before the word keeps "contextmenu" from matching "results_getcontextmenu". A
    // word that begins a longer one does match it: "itemsubmenu" would find both the count and the
    // popup entries.
    std::vector<std::string> heardOf(const char *word) const
    {
        std::vector<std::string> out;
        for (const std::string &s : *log)
            if (s.find(std::string("_") + word) != std::string::npos)
                out.push_back(s);
        return out;
    }
};

// A handler is not told the name of the message that called it. Making one set of functions per
// prefix lets each log the prefix it was registered under: 0 gives "results", any other value
// "filtertab".
template <int P> struct Words {
    static const char *prefix() { return P ? "filtertab" : "results"; }
    static void count(Controller *x, t_atom_long *n)
    {
        x->heard(prefix(), "count", -1);
        *n = x->rows;
    }
    // The text is a fresh sysmem block that includes the terminating zero, and setting mustfree
    // passes its ownership to the caller.
    static void getitem(Controller *x, long row, long, char **text, void *, void *, char *mustfree)
    {
        x->heard(prefix(), "getitem", row);
        const std::string s = "row" + std::to_string(row) + ".aif";
        *text = (char *)sysmem_newptr((long)s.size() + 1);
        std::memcpy(*text, s.c_str(), s.size() + 1);
        *mustfree = 1;
    }
    // The background is blue for a selected row and white otherwise. The frame is red with an
    // adjustable alpha, so a test can make it vanish or cover the background.
    static void itemcolors(Controller *x, long row, long selected, _jrgba *bg, _jrgba *frame, _jrgba *text)
    {
        x->heard(prefix(), "itemcolors", row);
        *bg = selected ? _jrgba{0, 0, 1, 1} : _jrgba{1, 1, 1, 1};
        *frame = {1, 0, 0, x->framealpha};
        *text = {0, 0, 0, 1};
    }
    // A count above zero is what marks a row as having a sub-menu; the click test depends on this
    // to turn the left edge of row 2 into a button.
    static void submenucount(Controller *x, long row, t_atom_long *n)
    {
        x->heard(prefix(), "itemsubmenucount", row);
        *n = x->submenus->count(row) ? 3 : 0;
    }
    static void submenupopup(Controller *x, long row, _rect *) { x->heard(prefix(), "itemsubmenupopup", row); }
    static void selected(Controller *x, long row) { x->heard(prefix(), "itemselected", row); }
    static void dblclick(Controller *x, long row) { x->heard(prefix(), "itemdblclick", row); }
    static void displayinfo(Controller *x, long row) { x->heard(prefix(), "displayinfo", row); }
    // Without previews the caller's pointer is left as it was. Otherwise a new button is handed
    // over, with this controller as its owner, and no pointer to it is kept here.
    static void preview(Controller *x, long row, juce::Component **c)
    {
        x->heard(prefix(), "previewcomponent", row);
        if (x->previews)
            *c = new PlayCircleComponent((object *)x);
    }
    static void filename(Controller *x, long row, const char **name)
    {
        x->heard(prefix(), "rowfilename", row);
        // The name must outlive this call, because the caller receives a bare pointer. Slots are
        // reused modulo 64, so row 65 would replace the name of row 1; with eight rows there is no
        // overlap.
        static std::string names[64];
        names[row % 64] = "row" + std::to_string(row) + ".aif";
        *name = names[row % 64].c_str();
    }
    static void getdrag(Controller *x, long row, object **o)
    {
        x->heard(prefix(), "getdrag", row);
        // For a refused row the caller's pointer stays untouched, so it must have been set to null
        // beforehand to read as "no object".
        if (!x->nodrag->count(row))
            *o = x->dragged;
    }
    static void getcontextmenu(Controller *x, long row, t_atom_long *count, symbol ***items)
    {
        x->heard(prefix(), "getcontextmenu", row);
        // The array is static because the caller reads it after this function has returned.
        static symbol *menu[2];
        menu[0] = gensym("Reveal");
        menu[1] = gensym("Rename");
        *count = 2;
        *items = menu;
    }
    static void contextmenu(Controller *x, long row, long id)
    {
        x->heard(prefix(), "contextmenu", row);
        // The chosen id gets an entry of its own, as heard() has room for a row but not for a
        // second number.
        x->log->push_back("chose " + std::to_string(id));
    }
    // Registers the same handlers under "<prefix>_<word>", for example "filtertab_getdrag".
    static void add(vekclass *c)
    {
        const std::pair<const char *, method> words[] = {
            {"count", (method)count},
            {"getitem", (method)getitem},
            {"itemcolors", (method)itemcolors},
            {"itemsubmenucount", (method)submenucount},
            {"itemsubmenupopup", (method)submenupopup},
            {"itemselected", (method)selected},
            {"itemdblclick", (method)dblclick},
            {"displayinfo", (method)displayinfo},
            {"previewcomponent", (method)preview},
            {"rowfilename", (method)filename},
            {"getdrag", (method)getdrag},
            {"getcontextmenu", (method)getcontextmenu},
            {"contextmenu", (method)contextmenu},
        };
        for (const auto &w : words)
            class_addmethod(c, w.second, (std::string(prefix()) + "_" + w.first).c_str(), ATOM_CANT, 0);
    }
};

// One class answers to both prefixes, so a message sent under the wrong one is logged and can be
// found by foreign() instead of going unanswered.
vekclass *controller_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("resultstest_controller", nullptr, (method)+[](Controller *x) {
            delete x->log;
            delete x->submenus;
            delete x->nodrag;
        }, sizeof(Controller), nullptr, ATOM_CANT, 0);
        Words<0>::add(k);
        Words<1>::add(k);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The position is relative to c, which is both the event's component and its original one. Tests
// pass 2 as clicks for a double click and rightButtonModifier for a right click.
juce::MouseEvent click(juce::Component *c, int x, int y, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const juce::Point<float> p((float)x, (float)y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, c, c,
                            juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks, false);
}

class ResultsBox : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite() { results_initclass(); }
    void SetUp() override
    {
        // The controller must be ready before show() loads a box, as loading already leads to
        // questions about rows.
        ctl_ = (Controller *)object_alloc(controller_class());
        ctl_->log = new std::vector<std::string>;
        ctl_->submenus = new std::set<long>;
        ctl_->nodrag = new std::set<long>;
        ctl_->rows = 8;
        ctl_->framealpha = 0;
        ctl_->previews = false;
        ctl_->dragged = (object *)ctl_;
        // The box attribute "controllername" is this symbol's name, and the controller is found
        // through the symbol's thing.
        gensym("resultstest_ctl")->thing = (object *)ctl_;
    }
    void TearDown() override
    {
        // The base class is torn down first, so that anything it closes can still reach the
        // controller. The symbol is then cleared before the object goes, so the name never leads
        // to freed memory.
        viewtest::ViewTest::TearDown();
        gensym("resultstest_ctl")->thing = nullptr;
        object_free(ctl_);
    }
    // A results box in a view, its list filled.
    ResultsComponent *show(const std::string &prefix = "results", bool multiselect = false)
    {
        // Loading again replaces what the previous call showed, which the preview test uses to get
        // new rows. The result is null if the box or its component is not there, so tests assert
        // on it before use.
        load(viewtest::document({viewtest::box(
            "results", "r", 0, 0, 200, 200,
            "\"controllername\": \"resultstest_ctl\", \"prefix\": \"" + prefix + "\", \"multiselect\": " +
                (multiselect ? "1" : "0"))}));
        BoxComponent *bc = component("r");
        auto *c = bc ? dynamic_cast<ResultsComponent *>(bc->getContainedComponent()) : nullptr;
        if (c) {
            c->setBounds(0, 0, 200, 200);
            // The list asks for its row count again here, after the bounds are set, and the pump
            // lets pending updates create the row components.
            c->list().updateContent();
            viewtest::pump();
        }
        return c;
    }
    object *box() { return (object *)jbox_get_object(boxnamed("r")); }
    // A JUCE list box has components just for rows on or near the screen, so this gives null for a
    // row scrolled out of view or past the end.
    ResultsRowComponent *row(ResultsComponent *c, int n)
    {
        return dynamic_cast<ResultsRowComponent *>(c->list().getComponentForRowNumber(n));
    }
    // Starts from a null pointer so that the getter supplies the atom array, which is copied and
    // then released here.
    std::vector<long> selected()
    {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(box(), gensym("selected"), &ac, &av);
        std::vector<long> out;
        for (long i = 0; i < ac; ++i)
            out.push_back((long)atom_getlong(av + i));
        sysmem_freeptr(av);
        return out;
    }
    // An empty vector sends a count of zero, which deselects all rows.
    void select(const std::vector<long> &rows)
    {
        std::vector<atom> av(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            atom_setlong(&av[i], rows[i]);
        object_attr_setvalueof(box(), gensym("selected"), (long)av.size(), av.data());
    }
    Controller *ctl_ = nullptr;
};

TEST_F(ResultsBox, EveryMessageCarriesTheBoxPrefix)
{
    // The prefix is not the default one, so a message name with "results" written into it would
    // turn up in foreign().
    ResultsComponent *c = show("filtertab");
    ASSERT_NE(c, nullptr);
    ctl_->previews = true;
    (void)c->createComponentSnapshot(c->getLocalBounds());
    row(c, 1)->mouseDown(click(row(c, 1), 50, 5));
    row(c, 1)->mouseEnter(click(row(c, 1), 50, 5));
    (void)c->model().dragDescription();
    // An empty log would also have no foreign entries, so this makes sure that something was asked
    // at all.
    EXPECT_FALSE(ctl_->log->empty());
    EXPECT_EQ(ctl_->foreign("filtertab"), std::vector<std::string>{});
    EXPECT_FALSE(ctl_->heardOf("getitem").empty());
    EXPECT_EQ(ctl_->heardOf("itemselected"), std::vector<std::string>{"filtertab_itemselected 1"});
}

TEST_F(ResultsBox, RefreshNotifiesWithAndWithoutAView)
{
    const std::string doc = viewtest::document({viewtest::box("results", "r", 0, 0, 100, 100,
                                                              "\"controllername\": \"resultstest_ctl\"")});
    object *p = (object *)jpatcher_load_frombuffer(nullptr, 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    ASSERT_NE(p, nullptr);
    // The patcher was loaded from text and never opened in a view, so this box has no component to
    // pass the refresh through.
    object *headless = (object *)jbox_get_object((_jbox *)jpatcher_get_firstobject((_jpatcher *)p));
    itmtest::Listener *l = itmtest::Listener::make(headless);
    object_method(headless, gensym("refresh"));
    EXPECT_EQ(*l->msgs, std::vector<std::string>{"results_refreshed"});
    // The listener goes before the patcher that holds the box it listens to.
    object_free(l);
    object_free(p);

    ResultsComponent *c = show();
    ASSERT_NE(c, nullptr);
    // Gives the refresh something to clear; otherwise the empty selection checked below would
    // prove nothing.
    select({3});
    itmtest::Listener *m = itmtest::Listener::make(box());
    object_method(box(), gensym("refresh"));
    EXPECT_EQ(*m->msgs, std::vector<std::string>{"results_refreshed"});
    EXPECT_EQ(selected(), std::vector<long>{}) << "refresh deselects";
    object_free(m);
}

TEST_F(ResultsBox, AClickAtTheLeftEdgeOfARowWithASubmenuOpensIt)
{
    ResultsComponent *c = show();
    ASSERT_NE(c, nullptr);
    ctl_->submenus->insert(2);
    // Positions 14 and 15 lie on either side of the edge: 14 still opens the sub-menu of row 2,
    // while 15 is an ordinary click. Row 3 has no sub-menu, so even x = 5 just selects it.
    struct Case {
        int row, x;
        std::vector<std::string> popups, reports;
    } cases[] = {
        {2, 14, {"results_itemsubmenupopup 2"}, {}},
        {2, 15, {}, {"results_itemselected 2"}},
        {3, 5, {}, {"results_itemselected 3"}},
    };
    for (const Case &k : cases) {
        // Deselecting comes before clearing the log, so nothing it might cause is counted as the
        // result of the click.
        select({});
        ctl_->log->clear();
        ResultsRowComponent *r = row(c, k.row);
        ASSERT_NE(r, nullptr);
        r->mouseDown(click(r, k.x, 5));
        EXPECT_EQ(ctl_->heardOf("itemsubmenupopup"), k.popups) << k.row << " at " << k.x;
        EXPECT_EQ(ctl_->heardOf("itemselected"), k.reports) << k.row << " at " << k.x;
        EXPECT_EQ(selected(), std::vector<long>{k.row}) << "the row is selected either way";
    }
    // a double click reports the row; a right click asks for the menu and
    // sends the choice, and selects nothing
    ctl_->log->clear();
    row(c, 4)->mouseDown(click(row(c, 4), 50, 5, {}, 2));
    EXPECT_EQ(ctl_->heardOf("itemdblclick"), std::vector<std::string>{"results_itemdblclick 4"});
    select({});
    // Answers the menu in place of a user. It picks the second item only if the menu has exactly
    // two, and otherwise returns 0, which JUCE uses for a dismissed menu.
    vekpopup_setanswerer([](const juce::PopupMenu &m) {
        juce::PopupMenu::MenuItemIterator it(m);
        int n = 0;
        while (it.next())
            ++n;
        return n == 2 ? 2 : 0;
    });
    ctl_->log->clear();
    row(c, 5)->mouseDown(click(row(c, 5), 50, 5, juce::ModifierKeys::rightButtonModifier));
    // The answerer is global and would otherwise reply to menus in later tests.
    vekpopup_setanswerer(nullptr);
    // The whole log is compared, so a stray "itemselected" from the right click would fail here.
    EXPECT_EQ(*ctl_->log, (std::vector<std::string>{"results_getcontextmenu 5", "results_contextmenu 5", "chose 2"}));
    EXPECT_EQ(selected(), std::vector<long>{});
}

TEST_F(ResultsBox, SelectedReadsInRowOrderAndAnEmptyListDeselectsQuietly)
{
    // Several rows can be selected at once only with multiselect on.
    ResultsComponent *c = show("results", true);
    ASSERT_NE(c, nullptr);
    // There are eight rows, 0 to 7, so 30 is out of range, and the rest are given out of order to
    // show the sorting.
    select({4, 2, 7, 30});
    EXPECT_EQ(selected(), (std::vector<long>{2, 4, 7})) << "rows past the count are dropped";
    ctl_->log->clear();
    select({});
    EXPECT_EQ(selected(), std::vector<long>{});
    EXPECT_EQ(ctl_->heardOf("itemselected"), std::vector<std::string>{});
}

TEST_F(ResultsBox, ADragCarriesTheSelectedRowsThatGiveAnObject)
{
    ResultsComponent *c = show("results", true);
    ASSERT_NE(c, nullptr);
    select({1, 3, 5});
    // Row 3 is still asked for its object, but adds nothing to the drag: three questions, two
    // items.
    ctl_->nodrag->insert(3);
    t_jdrag *drag = jdrag_fromstring(c->model().dragDescription().toRawUTF8());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(jdrag_itemcount(drag), 2);
    EXPECT_EQ(ctl_->heardOf("getdrag"),
              (std::vector<std::string>{"results_getdrag 1", "results_getdrag 3", "results_getdrag 5"}));
    // All three selected rows now refuse, so the description must be empty.
    ctl_->nodrag->insert({1, 5});
    EXPECT_TRUE(c->model().dragDescription().isEmpty()) << "no object, no drag";
}

TEST_F(ResultsBox, RowsPaintTheControllersColoursAndCarryItsPreview)
{
    ResultsComponent *c = show();
    ASSERT_NE(c, nullptr);
    juce::Image img(juce::Image::ARGB, 100, 22, true, juce::SoftwareImageType());
    for (double alpha : {0.0, 1.0}) {
        ctl_->framealpha = alpha;
        img.clear(img.getBounds());
        juce::Graphics g(img);
        c->model().paintRow(g, 0, false, 100, 22, 0);
        // Pixel (0, 11) lies on the left frame at half height. In (50, 2), y = 2 is the first line
        // below a frame 2 pixels wide, so it shows the bare background.
        const juce::Colour edge = img.getPixelAt(0, 11), inside = img.getPixelAt(50, 2);
        EXPECT_EQ(inside, juce::Colours::white);
        EXPECT_EQ(edge, alpha ? juce::Colours::red : juce::Colours::white) << "frame alpha " << alpha;
        EXPECT_EQ(img.getPixelAt(1, 11), edge) << "the frame is 2 pixels wide";
    }
    // a new row component asks for a preview once and names it after its file
    ctl_->previews = true;
    // The rows made by the first show() were created with previews off, so the list is loaded
    // again to get new ones.
    c = show();
    ASSERT_NE(c, nullptr);
    ResultsRowComponent *r = row(c, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->preview(), nullptr);
    auto *play = dynamic_cast<PlayCircleComponent *>(r->preview());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getComponentID(), "row1.aif");
    // The button is a square with a margin of one pixel: a row 22 pixels high would give it 20 by
    // 20.
    EXPECT_EQ(play->getBounds(), juce::Rectangle<int>(1, 1, r->getHeight() - 2, r->getHeight() - 2));
    play->setProgress(0.5);
    // Moves the same row component to another row, as a scrolling list does. The button is kept,
    // renamed after the new file and set back to zero.
    r->setRow(6, false);
    EXPECT_EQ(play->getComponentID(), "row6.aif");
    EXPECT_EQ(play->getProgress(), 0) << "a reused button is put back to rest";
}

} // namespace
