// The inspector's windows under a display: the selection inspector opened
// by the view's "inspector" command, its place, title, tabs and layout,
// its commands, and the preferences window.
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/viewstate.h"
#include "ui/inspector/tests/rownames.h"
#include "tests/support/symbols.h"

#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "style/style.h"
#include "patcher/accessors.h"
#include "tests/support/ui/loop.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "patcher/objectlist.h"

using vektest::S;

using viewtest::box;
using viewtest::document;
using viewtest::pump;

namespace {


// The tab names joined by "|", or an empty string when the attribute cannot be read.
std::string tabs_of(_jbox *tab)
{
    long ac = 0;
    atom *av = nullptr;
    std::string out;
    if (object_attr_getvalueof(tab, S("tabs"), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            out += std::string(i ? "|" : "") + atom_getsym(av + i)->name;
    sysmem_freeptr(av);
    return out;
}

// Starts from zeros, so a rectangle that could not be read shows up as empty in a comparison
// instead of holding stray values.
_rect rect_of(_jbox *b)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(b, &r);
    return r;
}

// Exact comparison of doubles, which suits the whole-number positions and sizes expected here.
bool same(const _rect &r, double x, double y, double w, double h)
{
    return r.x == x && r.y == y && r.width == w && r.height == h;
}

// Fixture with three toggles and a comment, so that a selection can be of one class or of mixed
// classes. The window belongs to one global controller which follows the view's selection, so
// state can pass from test to test unless the window is closed.
class InspectorWindow : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        load(document({box("toggle", "a", 10, 10, 20, 20), box("toggle", "b", 10, 40, 20, 20),
                       box("toggle", "c", 10, 70, 20, 20), box("comment", "d", 10, 100, 60, 20)}));
    }
    void TearDown() override
    {
        // The window is closed and the pending messages are run before the base class takes the
        // document down, so the inspector does not outlast the boxes it shows.
        if (_jpatcher *p = inspectorcontroller_getpatcher(inspectorcontroller_global()))
            object_method(p, S("wclose"));
        pump();
        viewtest::ViewTest::TearDown();
    }
    // Replaces the whole selection through the view's attribute. An empty list deselects the
    // boxes, which leaves the patcher itself to be inspected.
    void select(std::initializer_list<const char *> ids)
    {
        std::vector<atom> av;
        for (const char *id : ids) {
            atom a;
            atom_setobj(&a, boxnamed(id));
            av.push_back(a);
        }
        object_attr_setvalueof(view(), S("selectedboxes"), (long)av.size(), av.data());
    }
    // The view's "inspector" command, as the menu sends it.
    object *open()
    {
        object_method_typed(view(), S("inspector"), 0, nullptr, nullptr);
        // The window is ready for the tests once the message loop has run, so the controller is
        // returned after that.
        pump();
        return inspectorcontroller_global();
    }
    // Needs an open inspector window, as its patcher is used without a null check.
    std::string title() { return jpatcher_get_title(inspectorcontroller_getpatcher(inspectorcontroller_global()))->name; }
};

TEST_F(InspectorWindow, TheSelectionOpensAtItsPlaceTitledByItsClassWithFourTabs)
{
    select({"a", "b", "c"});
    EXPECT_EQ(object_commandenabled(view(), S("inspector")), 1) << "the menus enable the command";
    object *c = open();
    _jpatcher *p = inspectorcontroller_getpatcher(c);
    ASSERT_NE(p, nullptr);
    _rect r = {0, 0, 0, 0};
    jpatcher_get_defrect(p, &r);
    EXPECT_TRUE(same(r, 200, 200, 500, 400)) << r.x << " " << r.y << " " << r.width << " " << r.height;
    // Three boxes of one class are titled by that class; adding a box of another class below
    // changes the title of the same window without opening it again.
    EXPECT_EQ(title(), "toggle inspector");
    ASSERT_NE(inspectorcontroller_getbox(c, 0), nullptr);
    // The escaped bytes are the UTF-8 form of the small down-pointing triangle that marks the tab
    // with the menu.
    EXPECT_EQ(tabs_of(inspectorcontroller_getbox(c, 0)), "Basic|Layout|Recent|All \xe2\x96\xbe");
    EXPECT_NE(jpatcher_get_firstview(p), nullptr);
    select({"a", "d"});
    pump();
    EXPECT_EQ(title(), "multiple objects inspector");
}

TEST_F(InspectorWindow, ASelectionMadeWhileDraggingRebuildsOnceAtTheEnd)
{
    select({"a"});
    object *c = open();
    ASSERT_NE(inspectorcontroller_getinspector(c), nullptr);
    // The notification is what holds the rebuild back: two selections follow, of two and then
    // three boxes, and the inspector still has the one box it had before the drag.
    object_notify(view(), S("startdrag"), nullptr);
    select({"a", "b"});
    select({"a", "b", "c"});
    EXPECT_EQ(objectlist_count(inspectorcontroller_getinspector(c)->inspectees), 1);
    object_notify(view(), S("enddrag"), nullptr);
    // The inspector is asked for again, since a rebuild may put another in its place. It goes
    // straight from one box to the three of the last selection.
    EXPECT_EQ(objectlist_count(inspectorcontroller_getinspector(c)->inspectees), 3);
}

TEST_F(InspectorWindow, ItFollowsTheActiveWindowButNotItsOwn)
{
    select({"a"});
    object *c = open();
    PatcherComponent *canvas = nullptr;
    // A second view of the document, in a window of its own and with a selection of its own. Where
    // there is no display it cannot show, and the test is skipped.
    object *shown = showInWindow(&canvas);
    if (!shown)
        GTEST_SKIP() << "no window showed";
    atom b;
    atom_setobj(&b, boxnamed("b"));
    object_attr_setvalueof(shown, S("selectedboxes"), 1, &b);
    object *vek = (object *)S("vek")->thing;
    ASSERT_NE(vek, nullptr);
    // Sets the application's "activewindow" directly, so the test does not depend on the desktop
    // really moving the focus. A null view stands for no active patcher window.
    auto activate = [&](object *view) {
        object *window = nullptr;
        if (view)
            object_method(view, S("getholder"), &window);
        object_attr_setobj(vek, S("activewindow"), window);
    };
    // Looks the inspector up on each call, because it becomes null when no patcher window is
    // active.
    auto first = [&] {
        t_jinspector *x = inspectorcontroller_getinspector(c);
        return x ? objectlist_getfirst(x->inspectees) : nullptr;
    };
    activate(shown);
    EXPECT_EQ(first(), (void *)boxnamed("b"));
    activate((object *)jpatcher_get_firstview(inspectorcontroller_getpatcher(c)));
    EXPECT_EQ(first(), (void *)boxnamed("b")) << "the inspector's own window is not followed";
    activate(nullptr);
    EXPECT_EQ(inspectorcontroller_getinspector(c), nullptr) << "no patcher window: nothing inspected";
    // Goes back to the fixture's view before the second window is closed, so the controller is not
    // left following a view that is about to go.
    activate(view());
    object_method(shown, S("wclose"));
    pump();
}

TEST_F(InspectorWindow, ABoxComesBackOnItsOwnTabBeforeItsClasssTab)
{
    select({"a"});
    object *c = open();
    auto tab = [&] { return object_attr_getlong(inspectorcontroller_getbox(c, 0), S("activetab")); };
    // An int sent to the tab box chooses a tab as a click would. "a" is left on tab 3, and then
    // "b" on tab 2, which also makes 2 the tab last used for toggles.
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)3);
    select({"b"});
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)2);
    select({"c"});
    EXPECT_EQ(tab(), 2) << "a toggle never shown opens on the toggles' last tab";
    select({"a"});
    EXPECT_EQ(tab(), 3) << "a opens on its own";
    // Going back to "a" has just made 3 the class's latest tab, so a result of 2 can only come
    // from what was kept for "b" itself.
    select({"b"});
    EXPECT_EQ(tab(), 2) << "b on its own, though a's tab is now the class's";
}

TEST_F(InspectorWindow, TheWindowLaysOutTabBarLineAndInspector)
{
    select({"a"});
    object *c = open();
    object *v = (object *)jpatcher_get_firstview(inspectorcontroller_getpatcher(c));
    ASSERT_NE(v, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(v, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    juce::Component *top = canvas->getTopLevelComponent();
    _rect r = {0, 0, 0, 0};
    // The view may have no size until the window has been laid out, and the calculation below
    // needs the real one.
    ASSERT_TRUE(vektest::run_until([&] { return patcherview_get_rect(v, &r) == VEK_ERR_NONE && r.width > 0; }));
    // Resizes the window by the difference, so that the view inside comes out at 400 by 600
    // whatever the frame adds. A view of 500 by 370 in a window of 500 by 400, for example, makes
    // the window 400 by 630.
    top->setSize(top->getWidth() + (int)(400 - r.width), top->getHeight() + (int)(600 - r.height));
    // Layout follows the resize through the message loop, so the test waits for both the view's
    // size and the inspector's. The inspector fills what the tab bar leaves: 600 less 30 is 570.
    ASSERT_TRUE(vektest::run_until([&] {
        patcherview_get_rect(v, &r);
        return r.width == 400 && r.height == 600 && same(rect_of(inspectorcontroller_getbox(c, 2)), 0, 30, 400, 570);
    })) << r.width << " x " << r.height;
    EXPECT_TRUE(same(rect_of(inspectorcontroller_getbox(c, 0)), 0, 0, 400, 30));
    _rect line = rect_of(inspectorcontroller_getbox(c, 1));
    // The line is two high and starts at 29, so it straddles the edge at 30 where the tab bar
    // meets the inspector.
    EXPECT_TRUE(same(line, 0, 29, 400, 2)) << line.x << " " << line.y << " " << line.width << " " << line.height;
}

TEST_F(InspectorWindow, TwoPressesOnAllWithinASecondOpenTheCategoryMenuOnce)
{
    select({"a"});
    t_jinspector *x = inspectorcontroller_getinspector(open());
    ASSERT_NE(x, nullptr);
    // The tab's name is translated as the window's own is, so the press is recognised in whatever
    // language is running.
    symbol *all = gensym_tr("All \xe2\x96\xbe");
    EXPECT_EQ(jinspector_tabpress(x, S("Basic")), 0);
    // A result of 1 means that the press opened the menu; an ordinary tab such as "Basic" gives 0.
    EXPECT_EQ(jinspector_tabpress(x, all), 1);
    // Closing the menu starts the second during which another press is ignored. The loop has to
    // run for the closing to be noticed.
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
    EXPECT_EQ(jinspector_tabpress(x, all), 0); // within a second of the menu closing
    jinspector_tabpress(x, nullptr);           // a press without a name forgets the time
    EXPECT_EQ(jinspector_tabpress(x, all), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
}

TEST_F(InspectorWindow, AddattrTwiceAddsTwoNumberedAttributesAndRemoveattrTakesOneAway)
{
    select({"a", "b"});
    object *c = open();
    // Both boxes get the same name on each round, and the number goes up because the first name is
    // taken by then.
    for (int i = 0; i < 2; i++)
        object_handlecommand(c, S("addattr"), 0, nullptr, nullptr);
    for (const char *n : {"untitled_attr_1", "untitled_attr_2"}) {
        EXPECT_NE(object_attr_get(boxnamed("a"), S(n)), nullptr) << n;
        EXPECT_NE(object_attr_get(boxnamed("b"), S(n)), nullptr) << n;
    }
    // removeattr takes an added attribute away from every box, not a class's own
    t_jinspector *x = inspectorcontroller_getinspector(c);
    // Goes to the "All" tab, so the rows wanted below are in the view and can be selected.
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)3);
    // False when there is no such row. Otherwise it keeps selecting until the table reports
    // exactly one selected row, as the commands below act on the selection.
    auto choose = [&](const char *name) {
        t_attreditor *row = jinspector_getrow(x, S(name));
        return row && vektest::run_until([&] {
                   jdataview_selectrow(x->dv, row, 1);
                   return jdataview_selectedrowcount(x->dv) == 1;
               });
    };
    ASSERT_TRUE(choose("patching_rect"));
    // The rectangle is an attribute that boxes have from their class, so there is nothing to
    // remove and the command is disabled.
    EXPECT_FALSE(object_commandenabled(c, S("removeattr")));
    ASSERT_TRUE(choose("untitled_attr_1"));
    ASSERT_TRUE(object_commandenabled(c, S("removeattr")));
    object_handlecommand(c, S("removeattr"), 0, nullptr, nullptr);
    EXPECT_EQ(object_attr_get(boxnamed("a"), S("untitled_attr_1")), nullptr);
    EXPECT_EQ(object_attr_get(boxnamed("b"), S("untitled_attr_1")), nullptr);
    EXPECT_EQ(jinspector_getrow(x, S("untitled_attr_1")), nullptr);
    // The other added attribute keeps its name; it is not renumbered when the first one goes.
    EXPECT_NE(object_attr_get(boxnamed("a"), S("untitled_attr_2")), nullptr);
}

TEST_F(InspectorWindow, FreezeWithTwoOfThreeFrozenUnfreezesAllAndSetfrozenBringsTheValueBack)
{
    select({"a", "b", "c"});
    object *c = open();
    t_jinspector *x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)3);
    t_attreditor *row = jinspector_getrow(x, S("bgcolor"));
    ASSERT_NE(row, nullptr);
    // The freeze commands work on the selected row, so the test goes on only once the table has
    // taken the selection.
    ASSERT_TRUE(vektest::run_until([&] {
        jdataview_selectrow(x->dv, row, 1);
        return jdataview_selectedrowcount(x->dv) == 1;
    }));
    // the toggles' colour is their objects' attribute: the row edits the objects
    auto held = [&](const char *id) { return row->objectattribute ? jbox_get_object(boxnamed(id)) : boxnamed(id); };
    object_attr_freeze(held("a"), S("bgcolor"), 1);
    object_attr_freeze(held("b"), S("bgcolor"), 1);
    // Two frozen and one not is a mixed state, which the command resolves by unfreezing; with none
    // frozen, the same command freezes the three of them.
    object_handlecommand(c, S("freeze"), 0, nullptr, nullptr);
    for (const char *id : {"a", "b", "c"})
        EXPECT_FALSE(object_attr_frozen(held(id), S("bgcolor"))) << id;
    // The second command needs the row to be still selected after the first.
    ASSERT_EQ(jdataview_selectedrowcount(x->dv), 1);
    object_handlecommand(c, S("freeze"), 0, nullptr, nullptr);
    for (const char *id : {"a", "b", "c"})
        EXPECT_TRUE(object_attr_frozen(held(id), S("bgcolor"))) << id;
    // The values have just been frozen as they stand, so there is nothing to bring back. One box
    // moving away from its frozen value is enough to enable the command below.
    EXPECT_FALSE(object_commandenabled(c, S("setfrozen")));
    const double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(held("a"), S("bgcolor"), 4, red);
    EXPECT_TRUE(object_commandenabled(c, S("setfrozen")));
    object_handlecommand(c, S("setfrozen"), 0, nullptr, nullptr);
    double now[4] = {};
    object_attr_getdouble_array(held("a"), S("bgcolor"), 4, now);
    // Green is 0 in the red just set, so a non-zero green shows that the earlier colour has
    // returned.
    EXPECT_NE(now[1], 0); // the frozen colour, not red
    EXPECT_FALSE(object_commandenabled(c, S("setfrozen")));
}

TEST_F(InspectorWindow, SetdefaultLetsAStyledPatcherInheritAgain)
{
    // With no box selected, the inspector takes the patcher as its object.
    select({});
    object *c = open();
    t_jinspector *x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(objectlist_getfirst(x->inspectees), patcher());
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)3);
    t_attreditor *row = jinspector_getrow(x, S("fontsize"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(objectlist_allhavestyle(row->objects));
    ASSERT_TRUE(vektest::run_until([&] {
        jdataview_selectrow(x->dv, row, 1);
        return jdataview_selectedrowcount(x->dv) == 1;
    }));
    // A value set directly on the patcher stops it inheriting from its style, which is the state
    // that "setdefault" has to undo.
    object_attr_setfloat(patcher(), S("fontsize"), 31);
    ASSERT_FALSE(object_attr_getinherited(patcher(), S("fontsize")));
    ASSERT_TRUE(object_commandenabled(c, S("setdefault")));
    object_handlecommand(c, S("setdefault"), 0, nullptr, nullptr);
    EXPECT_TRUE(object_attr_getinherited(patcher(), S("fontsize")));
    // Inheriting again is not enough on its own: the value read must come from the style and no
    // longer be the 31 set above.
    EXPECT_NE(object_attr_getfloat(patcher(), S("fontsize")), 31);
}

TEST_F(InspectorWindow, AReselectedBoxComesBackSortedAsItWasLeft)
{
    select({"a"});
    object *c = open();
    t_jinspector *x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    const std::vector<std::string> forwards = row_names(x);
    jdataview_sortcolumn(x->dv, S("name"), 0);
    // Sorting by the column takes effect through the message loop, so the order is polled instead
    // of read at once.
    vektest::run_until([&] { return row_names(x) != forwards; });
    const std::vector<std::string> backwards = row_names(x);
    ASSERT_NE(backwards, forwards) << "the window's table sorts";
    // Selecting another box and coming back makes the inspector start afresh, so the order it
    // shows has to come from the state kept for "a".
    select({"b"});
    pump();
    select({"a"});
    pump();
    // The earlier pointer must not be used after the selection has changed, since the inspector
    // may have been replaced.
    x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    vektest::run_until([&] { return row_names(x) == backwards; });
    EXPECT_EQ(row_names(x), backwards);

    // a state naming the column without its direction leaves the sort alone
    jdataview_sortcolumn(x->dv, S("name"), 1);
    vektest::run_until([&] { return row_names(x) == forwards; });
    ASSERT_EQ(row_names(x), forwards);
    _dictionary *d = dictionary_new();
    // Gives the column without a direction. If the missing direction were read as 0, the table
    // would turn to descending order.
    dictionary_appendsym(d, S("sortcolumn"), S("name"));
    inspector::jinspector_restorecachestate(x, d);
    // Waits for a change that should not come, with a short limit because in the passing case the
    // wait runs to its end.
    vektest::run_until([&] { return row_names(x) != forwards; }, 1);
    EXPECT_EQ(row_names(x), forwards);
    object_free(d);
}

TEST_F(InspectorWindow, ColumnsShownWhenTheWindowHidGoOverToTheNextInspector)
{
    select({"a"});
    object *c = open();
    t_jinspector *x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    // The column is hidden to begin with, so finding it visible later proves that the choice was
    // carried over.
    ASSERT_FALSE(jdataview_colname_getvisible(x->dv, S("attrname")));
    jcolumn_setvisible(jdataview_getnamedcolumn(x->dv, S("attrname")), 1);
    pump();
    object *view = (object *)jpatcher_get_firstview(inspectorcontroller_getpatcher(c));
    ASSERT_NE(view, nullptr);
    object_method(view, S("invis"));
    pump();
    // A different box is inspected the second time, which shows that the columns go with the
    // window and not with the box, unlike the tab and the sorting.
    select({"b"});
    c = open();
    x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(jdataview_colname_getvisible(x->dv, S("attrname")));
}

TEST_F(InspectorWindow, ASingleInspectorOpensAgainOnTheTabAndFilterItWasHiddenWith)
{
    object *target = (object *)jbox_get_object(boxnamed("a"));
    object *single = singleinspector_new(target);
    ASSERT_NE(single, nullptr);
    object_method(single, S("vis"));
    pump();
    _jbox *tab = inspectorcontroller_getbox(single, 0);
    ASSERT_NE(tab, nullptr);
    const long opened = (long)object_attr_getlong(tab, S("activetab"));
    // Tab 0 is checked below to differ from the tab the window opened on; otherwise finding it
    // again would prove nothing.
    object_method(tab, S("int"), (void *)(t_ptr_int)0);
    object_method(single, S("performsearch"), "col");
    t_jinspector *x = singleinspector_getinspector(single);
    ASSERT_NE(x, nullptr);
    // The rows left by the filter "col" on tab 0, kept by name so that they can be compared after
    // this inspector has gone.
    const std::vector<std::string> shown = row_names(x);
    ASSERT_NE(opened, 0);
    // closing the window hides its view: the target keeps the state, the inspector goes
    object_method(singleinspector_getpatcher(single), S("wclose"));
    pump();

    single = singleinspector_new(target);
    ASSERT_NE(single, nullptr);
    tab = inspectorcontroller_getbox(single, 0);
    // The tab box and the inspector belong to the new window; the earlier pointers went with the
    // closed one.
    x = singleinspector_getinspector(single);
    ASSERT_TRUE(tab && x);
    EXPECT_EQ(object_attr_getlong(tab, S("activetab")), 0);
    // The filter is null when there is none, which then compares as an empty string and fails with
    // a readable message.
    EXPECT_STREQ(x->filtertext ? x->filtertext->name : "", "col");
    EXPECT_EQ(row_names(x), shown);
    object_method(singleinspector_getpatcher(single), S("wclose"));
    pump();
}

TEST_F(InspectorWindow, ThePreferencesOpenAsASingleInspectorOfTheirOwnSize)
{
    object *vek = (object *)S("vek")->thing;
    ASSERT_NE(vek, nullptr);
    object_method(vek, S("preferences"));
    pump();
    // The message gives nothing back, so the window is reached by asking for the single inspector
    // of the same object.
    object *single = singleinspector_new(vek);
    _jpatcher *p = singleinspector_getpatcher(single);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(jpatcher_get_title(p)->name, "Preferences");
    _rect r = {0, 0, 0, 0};
    jpatcher_get_defrect(p, &r);
    // 640 by 360 is the size of the preferences, where the selection inspector opens at 500 by
    // 400.
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 360);
    t_jinspector *x = singleinspector_getinspector(single);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jinspector_getviewname(x), S("Patching"));
    // Asks for the preferences at one particular setting. The window is open on "Patching", and
    // the row counts as in view only if the inspector now shows the part that holds it.
    object_method(vek, S("savesingletonspref"));
    pump();
    t_attreditor *row = jinspector_getrow(x, S("savesingletons"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->inview);
    object_method(p, S("wclose"));
    pump();
}

} // namespace
