// The data view in patcher views: a test box's data view shows one
// component in each view of its patcher (through the view's
// "setcontainedcomponent"), which hears the data view's notifications and
// relays them, keeps the header's columns, sorts, sizes auto-sized columns
// and keeps selections across sections; and a window under Xvfb where a
// click on a header sorts.
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/tests/dvview.h"

#include "patcher/jpatcher.h"
#include "kernel/sysmem.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <memory>

using namespace dvtest;
using namespace viewtest;

namespace {

// Drives the components of a patcher's views and checks what reaches them. The tests change a data
// view through its C functions, then read heard(), which hands over the notifications gathered so
// far and empties the log, so a bare heard() before a step discards what the setup caused. Work
// left to the main thread shows up after pump() or within run_until(), while notifications
// delivered at once are checked with neither. The list here is what a new component is sent first,
// in this order; a sort that was waiting follows it.
const std::vector<std::string> kFirstNotifications = {"rowheightchanged", "fontnamechanged", "fontsizechanged",
                                                      "canselectchanged", "update",          "keyfocuschanged",
                                                      "borderchanged"};

TEST_F(DataViewInView, EveryViewOfThePatcherShowsAComponentOfItsOwn)
{
    DataViewComponent *first = shown(view());
    ASSERT_NE(first, nullptr) << "the box shows no data view";
    EXPECT_EQ(first->getDataView(), x_);
    object *second = newview();
    ASSERT_NE(second, nullptr);
    DataViewComponent *other = shown(second);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(jdataview_getnumcomponents(x_), 2);
    EXPECT_EQ(first->getListBox()->getHeader().getNumColumns(false), 0) << "no columns: update adds nothing";

    heard();
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    EXPECT_EQ(heard(), (std::vector<std::string>{"columnadded", "columnadded"})) << "each component relays";
    for (DataViewComponent *c : {first, other})
        EXPECT_EQ(c->getListBox()->getHeader().getNumColumns(false), 1);
    // Delivers the same notification a second time by hand: the header must recognise the column
    // it already has and stay at one column, not two.
    first->handleNotification(x_, gensym("columnadded"), jdataview_getnamedcolumn(x_, gensym("a")));
    EXPECT_EQ(first->getListBox()->getHeader().getNumColumns(false), 1) << "a column the header has";

    // Freeing the second view deletes its component, which would leave the plain pointer dangling.
    // The SafePointer turns null instead, so the deletion itself can be checked.
    juce::Component::SafePointer<DataViewComponent> gone(other);
    object_free(second);
    pump();
    EXPECT_EQ(gone, nullptr) << "the view's box component ends its life";
    EXPECT_EQ(jdataview_getnumcomponents(x_), 1);
    // The data view passes itself where a box belongs. The view has no box component for that
    // object, so no component is made and the count stays at 1.
    jdataview_patchervis(x_, view(), (object *)x_);
    EXPECT_EQ(jdataview_getnumcomponents(x_), 1) << "no box of the view to hold a component";
}

TEST_F(DataViewInView, TheFirstComponentGetsThePendingSortAfterTheSettings)
{
    // This patcher has no view yet, so the column, the rows and the sort are all in place before
    // the first component exists.
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    auto *b = (DvBox *)newobject_sprintf(p, "@vekclass dvtestbox @patching_rect 0 0 200 100");
    ASSERT_NE(b, nullptr);
    jdataview_addcolumn(b->dataview, gensym("name"), nullptr);
    for (const char *t : {"b", "c", "a"}) {
        rows_.push_back(std::make_unique<Row>());
        rows_.back()->cells[""] = t;
        jdataview_addrow(b->dataview, rows_.back().get());
    }
    // Direction 0 is descending, so the rows added as b, c, a must end as c, b, a once the waiting
    // sort runs.
    jdataview_sortcolumn(b->dataview, gensym("name"), 0);
    std::vector<std::string> before = take_heard(b);
    EXPECT_TRUE(before.empty()) << "nothing is sent without a component";
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, VEK_SYM(""));
    // Making the view creates the box's component, and that sends the settings and then the sort.
    // The order matters: the sort must come after the update that the settings include.
    auto *v = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, args);
    std::vector<std::string> expected = kFirstNotifications;
    expected.push_back("sortcolumn");
    EXPECT_EQ(take_heard(b), expected);
    x_ = b->dataview;
    // The rows are not in order as soon as the view exists, so the loop has to run until the sort
    // has been carried out.
    EXPECT_TRUE(vektest::run_until(
        [&] { return texts(jdataview_getnthsection(x_, 0)) == std::vector<std::string>{"c", "b", "a"}; }));
    EXPECT_EQ(jdataview_getsortcolumn(x_), jdataview_colname2id(x_, gensym("name")));
    object_free(v);
    object_free(p);
    pump();
}

TEST_F(DataViewInView, RedrawsCoalesceOnTheMainThreadAndQuietBatchesEndInOneInit)
{
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    Row *r = row("r");
    jdataview_addrow(x_, r);
    // The first of the two flags is 0, which makes the section start closed: its header counts as
    // a list row, but the row put into it does not.
    t_jdv_section *closed = jdataview_newsection(x_, "closed", nullptr, nullptr, 0, 1);
    Row *hidden = row("hidden");
    jdataview_addrowtosection(x_, closed, hidden);
    pump();
    heard();

    // Two requests for one cell are made before the main thread runs, and they must come out as a
    // single cellschanged.
    jdataview_redrawcell(x_, gensym("a"), r);
    jdataview_redrawcell(x_, gensym("a"), r);
    EXPECT_TRUE(heard().empty()) << "before the main thread runs";
    pump();
    EXPECT_EQ(heard(), (std::vector<std::string>{"cellschanged"}));
    jdataview_redrawcell(x_, gensym("a"), hidden);
    pump();
    EXPECT_TRUE(heard().empty()) << "a cell of a closed section";
    jdataview_redrawcolumn(x_, gensym(""));
    pump();
    EXPECT_EQ(heard(), (std::vector<std::string>{"cellschanged"})) << "the empty name redraws everything";
    jdataview_redrawrow(x_, r);
    EXPECT_EQ(heard(), (std::vector<std::string>{"rowchanged"})) << "delivered at once on the main thread";

    // Between begin and end nothing may be sent, not even by the pump() inside the batch. The five
    // rows, the new height and the redraw are all covered by the one init that follows the end.
    jdataview_init_nonotify_begin(x_);
    for (int i = 0; i < 5; i++)
        jdataview_addrow(x_, row("more"));
    jdataview_setheight(x_, 20);
    jdataview_redrawcell(x_, nullptr, nullptr);
    pump();
    jdataview_init_nonotify_end(x_);
    pump();
    EXPECT_EQ(heard(), (std::vector<std::string>{"init"}));
    // The list has 7 rows: r, the header of the closed section and the five added in the batch.
    // The row inside the closed section is left out.
    EXPECT_EQ(shown(view())->getListBox()->getNumRows(), 1 + 1 + 5) << "the rows and the closed section's header";
}

TEST_F(DataViewInView, SortingAgainAndTheWidthsOfAutoSizedColumns)
{
    t_jcolumn *a = jdataview_addcolumn(x_, gensym("a"), nullptr);
    Row *r1 = row("b"), *r2 = row("a");
    jdataview_addrow(x_, r1);
    jdataview_addrow(x_, r2);
    jdataview_sortcolumn(x_, gensym("a"), 1);
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    EXPECT_TRUE(vektest::run_until([&] { return texts(s) == std::vector<std::string>{"a", "b"}; }));
    // Changing the client's text does not move the row. The order b, a was sorted to a, b; with b
    // now 0, only another sort gives 0, a, so asking for the column already sorted must not be
    // skipped as no change.
    r1->cells[""] = "0";
    jdataview_sortcolumn(x_, gensym("a"), 1);
    EXPECT_TRUE(vektest::run_until([&] { return texts(s) == std::vector<std::string>{"0", "a"}; }))
        << "the current column sorts again";

    DataViewComponent *c = shown(view());
    heard();
    jcolumn_setwidth(a, 70);
    jcolumn_setwidth(a, 70);
    EXPECT_EQ(heard(), (std::vector<std::string>{"columnwidthchanged"})) << "the same width twice";
    EXPECT_EQ(c->getListBox()->getHeader().getColumnWidth((int)jcolumn_getid(a)), 70);
    jcolumn_setautosize(a, 1);
    r1->cells[""] = r2->cells[""] = "";
    EXPECT_EQ(c->getColumnAutoSizeWidthForSection(s, (int)jcolumn_getid(a)), 40) << "32 and 8";
    t_jcolumn *fixed = jdataview_addcolumn(x_, gensym("fixed"), nullptr);
    jcolumn_setwidth(fixed, 0);
    // A column that is not auto-sized and whose width was set to 0 is measured as 100.
    EXPECT_EQ(c->getColumnAutoSizeWidthForSection(s, (int)jcolumn_getid(fixed)), 100);
    jcolumn_setwidth(fixed, 100);
    object_attr_setfloat(view(), gensym("zoomfactor"), 1.5);
    // A fixed width follows the zoom of the view: 100 at 1.5 gives 150.
    EXPECT_EQ(c->getColumnAutoSizeWidthForSection(s, (int)jcolumn_getid(fixed)), 150);
}

TEST_F(DataViewInView, SelectionsKeepEachRowWithItsOwnSection)
{
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    jdataview_setcanselectmultiple(x_, 1);
    t_jdv_section *first = jdataview_getnthsection(x_, 0);
    t_jdv_section *second = jdataview_newsection(x_, "second", nullptr, nullptr, 1, 1);
    t_jdv_section *third = jdataview_newsection(x_, "third", nullptr, nullptr, 1, 1);
    Row *a = row("a"), *b = row("b"), *c = row("c"), *d = row("d");
    jdataview_addrow(x_, a);
    jdataview_addrow(x_, b);
    jdataview_addrowtosection(x_, second, c);
    jdataview_addrowtosection(x_, second, d);
    pump();
    DataViewComponent *shownc = shown(view());
    HierarchicalTableListBox *list = shownc->getListBox();
    // List rows are a, b, the header of second, c, d and the header of third, 6 in all. The
    // default section shows no header, so a is list row 0.
    ASSERT_EQ(list->getNumRows(), 2 + 1 + 2 + 1);

    // The array ends with a null pointer and belongs to the caller, who frees it with
    // sysmem_freeptr.
    void **all = jdataview_getallrows(x_);
    ASSERT_NE(all, nullptr);
    std::vector<void *> got;
    for (void **r = all; *r; r++)
        got.push_back(*r);
    sysmem_freeptr(all);
    EXPECT_EQ(got, (std::vector<void *>{a, b, c, d})) << "every section's rows";

    // Rows are picked by their index within a section: 1 in first is b, 0 in second is c. The
    // second call passes false last, so c joins b instead of replacing it.
    list->selectRowInSection(first, 1, true, true);
    list->selectRowInSection(second, 0, true, false);
    EXPECT_EQ(shownc->getSelection(), (std::vector<void *>{b, c}));
    jdataview_section_setopen(x_, third, 0);
    EXPECT_EQ(shownc->getSelection(), (std::vector<void *>{b, c})) << "closing a section keeps the selection";
    EXPECT_FALSE(list->isRowSelected(0));

    // The selected rows have different indices in their sections. Taking b's index 1 in the second
    // section would delete d, and taking c's index 0 in the first would delete a, so the texts
    // left show any mix-up.
    jdataview_deleteselectedrows(x_);
    EXPECT_EQ(texts(first), (std::vector<std::string>{"a"}));
    EXPECT_EQ(texts(second), (std::vector<std::string>{"d"})) << "deleted from its own section";
    EXPECT_EQ(list->getNumSelectedRows(), 0);
}

TEST_F(DataViewInView, AComponentOutlivingItsDataViewAsksItNothing)
{
    t_jdataview *own = jdataview_new();
    jdataview_setclient(own, (object *)box_);
    t_jcolumn *col = jdataview_addcolumn(own, gensym("a"), nullptr);
    jdataview_addrow(own, row("r"));
    jdataview_patchervis(own, view(), (object *)box_);
    DataViewComponent *c = shown(view());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getDataView(), own);
    // The cell change is begun and not ended, so the data view is freed in the middle of it. The
    // component must then report that it is being freed and have no data view.
    jdataview_begincellchange(own, jcolumn_getname(col), rows_.back().get());
    juce::Component::SafePointer<DataViewComponent> held(c);
    object_free(own);
    ASSERT_NE(held, nullptr) << "its box component keeps it";
    EXPECT_TRUE(c->isBeingFreed()) << "freed in a cell change";
    EXPECT_EQ(c->getDataView(), nullptr);
    // Counting rows, painting and losing the focus are moments when a component would normally
    // turn to its data view. With getDataView() null, each must get by without one.
    c->getListBox()->updateContent();
    snapshot();
    c->focusLost(juce::Component::focusChangedDirectly);
}

TEST_F(DataViewInView, AKeyFocusableViewTellsTheClientItLostTheFocus)
{
    DataViewComponent *c = shown(view());
    // Key focus is on without being set, so the client hears of the loss and is given the view
    // concerned. After it is switched off, the same event must leave the call count at 1.
    c->focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(*box_->calls, (std::vector<std::string>{"focuslost"}));
    EXPECT_EQ(box_->lastview, view());
    jdataview_setkeyfocusable(x_, 0);
    c->focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(box_->calls->size(), 1u);
}

TEST_F(DataViewInView, AClickOnAHeaderInAWindowSorts)
{
    VEKTEST_NEEDS_DISPLAY();
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    for (const char *t : {"b", "c", "a"})
        jdataview_addrow(x_, row(t));
    object *window = nullptr;
    DataViewComponent *c = shownInWindow(&window, 3);
    ASSERT_NE(c, nullptr) << "no window showed the rows";
    juce::TableHeaderComponent &header = c->getListBox()->getHeader();
    // The X click takes screen coordinates, so the centre of the first column's header is
    // converted from the header's own.
    const juce::Point<int> at = header.localPointToGlobal(header.getColumnPosition(0).getCentre());
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(input.click(at));
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    // The click reaches the header through the X server and the message loop, so the result is
    // waited for rather than read at once.
    EXPECT_TRUE(vektest::run_until([&] { return texts(s) == std::vector<std::string>{"a", "b", "c"}; }))
        << "the click did not sort";
    ASSERT_TRUE(input.click(at));
    EXPECT_TRUE(vektest::run_until([&] { return texts(s) == std::vector<std::string>{"c", "b", "a"}; }))
        << "a second click sorts the other way";
    object_method(window, gensym("close"));
    pump();
}

} // namespace
