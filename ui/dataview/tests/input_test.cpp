// Selection, scrolling, deferred editing and type-ahead of the data view,
// and its component's input: keys through the list box, cell clicks and
// the cell components (a test cell of the tests' own).
#include "ui/dataview/tests/dvview.h"

#include "kernel/sysmem.h"
#include "kernel/time/clock.h"
#include "kernel/time/sched.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace dvtest;

namespace {

// Runs the scheduler's clocks that are due (the tests have no timer thread).
void schedule_now()
{
    sched_poll(1);
    sched_dequeue();
}

// A cell component that counts its edits.
struct TestCell : DataTableComponent {
    using DataTableComponent::DataTableComponent;
    // Counts refreshes, which lets a test tell a cell that was kept and updated from one that was
    // made anew.
    void setState() override { states++; }
    void edit() override { edits++; }
    int states = 0, edits = 0;
};

// Ignores the kind it is asked for, so a cell the data view makes through this function is a
// TestCell, and a dynamic_cast to TestCell tells whether one was made.
DataTableComponent *make_test_cell(DataViewComponent *owner, long, long flags, symbol *sym)
{
    return new TestCell(owner, (int)flags, sym);
}

// Adds a "name" column and the test cell maker to the view fixture. The tests drive the
// component's handlers directly, apart from the last one, which uses a window and real input.
class DataViewInput : public DataViewInView {
protected:
    void SetUp() override
    {
        DataViewInView::SetUp();
        // The maker is static and so shared by the components of the whole process. It is set
        // before a test adds rows, and TearDown clears it so that it does not leak into other
        // tests.
        DataViewComponent::setCellMaker(make_test_cell);
        col_ = jdataview_addcolumn(x_, gensym("name"), nullptr);
    }
    void TearDown() override
    {
        DataViewComponent::setCellMaker(nullptr);
        DataViewInView::TearDown();
    }
    DataViewComponent *comp() { return shown(view()); }
    // The selected rows of the view's component (the first one for null).
    std::vector<std::string> selectedTexts(object *v = nullptr)
    {
        std::vector<std::string> out;
        void **rows = jdataview_getselectedrowsforview(x_, v);
        // The array ends with a null pointer and may itself be null when there is no selection to
        // report. The caller frees the array, not the rows in it.
        for (void **r = rows; r && *r; r++)
            out.push_back(((Row *)*r)->cells[""]);
        sysmem_freeptr(rows);
        return out;
    }
    void addRows(std::initializer_list<const char *> texts, t_jdv_section *s = nullptr)
    {
        // Without a section the rows go to the first one. They are also appended to rows_ in the
        // order given, which is why tests find "b" at rows_[1] after adding "a" and "b".
        for (const char *t : texts)
            jdataview_addrowtosection(x_, s ? s : jdataview_getnthsection(x_, 0), row(t));
        pump();
        // Brings the list box up to date at once, so that a test can select rows and fetch cell
        // components right after adding them.
        comp()->getListBox()->updateContent();
    }
    t_jcolumn *col_ = nullptr;
};

TEST_F(DataViewInput, TypeAheadSelectsTheRowTheTextLeadsTo)
{
    // The cases agree on one rule: ignoring case, take the first text in alphabetical order that
    // is not before the typed one, or the last text if there is none. "br" passes BETA and stops
    // at BRAVO.
    struct Case {
        std::vector<const char *> rows;
        const char *typed, *found;
    } cases[] = {
        {{"ALPHA", "BETA", "BRAVO"}, "b", "BETA"},
        {{"ALPHA", "BETA", "BRAVO"}, "br", "BRAVO"},
        {{"bravo", "alpha", "Beta"}, "bR", "bravo"},
        {{"APPLE", "CHERRY"}, "b", "CHERRY"}, // the entry after the typed letter
        {{"CHERRY", "DOG"}, "a", "CHERRY"},   // before every entry: the first
        {{"CHERRY", "DOG"}, "z", "DOG"},      // after every entry: the last
    };
    jdataview_setsearchcolumn(x_, col_);
    for (const Case &k : cases) {
        jdataview_clear(x_);
        for (const char *t : k.rows)
            jdataview_addrow(x_, row(t));
        pump();
        comp()->getListBox()->updateContent();
        jdataview_keynavigate(x_, "");
        jdataview_keynavigate(x_, k.typed);
        EXPECT_EQ(selectedTexts(), std::vector<std::string>{k.found}) << k.typed;
        // The last call logged is the selection, so type-ahead tells the client just as a click
        // does.
        EXPECT_EQ(box_->calls->back(), std::string("selected ") + k.found) << "the client hears";
    }

    // CHERRY and DOG remain from the last case. "dogm" would lead to DOGMA if closed sections
    // counted; without it the text sorts after every open row and falls back to the last, DOG.
    t_jdv_section *closed = jdataview_newsection(x_, "closed", nullptr, nullptr, 0, 1);
    addRows({"DOGMA"}, closed);
    jdataview_keynavigate(x_, "");
    jdataview_keynavigate(x_, "dogm");
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"DOG"}) << "rows of closed sections never match";
    jdataview_setsearchcolumn(x_, nullptr);
    // Clears DOG first, or the leftover selection would hide whether the next search did anything.
    comp()->deselect();
    jdataview_keynavigate(x_, "c");
    EXPECT_TRUE(selectedTexts().empty()) << "no search column, no search";
}

// The flag says whether a row is selected and the number is the time in milliseconds, passed in so
// that the test need not wait. A true result means that the key was swallowed.
TEST_F(DataViewInput, ATypedBurstBuildsOnePrefixAndSpaceAndTabAreSwallowed)
{
    jdataview_setsearchcolumn(x_, col_);
    addRows({"A", "AB", "B"});
    DataViewComponent *c = comp();
    const juce::KeyPress a('a', {}, 'a'), b('b', {}, 'b'), space(juce::KeyPress::spaceKey, {}, ' '),
        tab(juce::KeyPress::tabKey, {}, '\t');
    // The keys are 900 ms apart, so they join into "ab". The next pair is 1200 ms apart, so its b
    // starts a new prefix.
    EXPECT_FALSE(c->typeAhead(a, false, 10000));
    EXPECT_FALSE(c->typeAhead(b, true, 10900));
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"AB"}) << "a then b within a second";
    EXPECT_FALSE(c->typeAhead(a, true, 20000));
    EXPECT_FALSE(c->typeAhead(b, true, 21200));
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"B"}) << "b alone after 1.2 s";

    EXPECT_FALSE(c->typeAhead(a, true, 30000));
    EXPECT_TRUE(c->typeAhead(space, true, 30100)) << "space with a selected row";
    EXPECT_FALSE(c->typeAhead(space, false, 30200)) << "space without";
    // Tab is swallowed even with no row selected, unlike space just above.
    EXPECT_TRUE(c->typeAhead(tab, false, 30300));
    // This b comes 400 ms after the a and still extends it to "ab", although space and tab were
    // pressed in between.
    EXPECT_FALSE(c->typeAhead(b, true, 30400));
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"AB"}) << "the spaces were never typed";

    HierarchicalTableListBox *list = c->getListBox();
    // Now the list box finds out for itself whether a row is selected: AB still is, so space is
    // swallowed.
    EXPECT_TRUE(list->keyPressed(space)) << "through the list box, with a row selected";
    EXPECT_TRUE(list->keyPressed(tab));
}

TEST_F(DataViewInput, SelectingRowsOfClosedSectionsAndScrollValuesWithoutAView)
{
    t_jdv_section *closed = jdataview_newsection(x_, "closed", nullptr, nullptr, 0, 1);
    addRows({"a", "b"});
    Row *hidden = row("hidden");
    jdataview_addrowtosection(x_, closed, hidden);
    pump();
    comp()->getListBox()->updateContent();
    // A row of a closed section has no line in the list, so the request is dropped and the count
    // stays 0.
    jdataview_selectrow(x_, hidden, 1);
    EXPECT_EQ(jdataview_selectedrowcount(x_), 0) << "a row of a closed section";
    jdataview_selectrow(x_, rows_[1].get(), 1);
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"b"});
    // The null row selects the first row and drops b, which was selected before.
    jdataview_selectrow(x_, nullptr, 0);
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"a"}) << "no row: the first alone";
    EXPECT_TRUE(jdataview_has_selection(x_));

    t_jdataview *unseen = jdataview_new();
    // The sevens are markers: finding them again proves that a data view without a component
    // writes to none of the four outputs.
    double v[4] = {7, 7, 7, 7};
    EXPECT_EQ(jdataview_getvertscrollvalues(unseen, v, v + 1, v + 2, v + 3), -1);
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{7, 7, 7, 7})) << "outputs left alone";
    // The result is null here and not an empty array, a case selectedTexts also has to accept.
    EXPECT_EQ(jdataview_getselectedrows(unseen), nullptr);
    object_free(unseen);
}

TEST_F(DataViewInput, ARequestedEditOpensLaterAndNotForARowGoneMeanwhile)
{
    // A checkbox column gives its cells components instead of painting them, so there is a
    // TestCell to count edits on.
    jcolumn_setcheckbox(col_, gensym("setcellvalue"));
    addRows({"a", "b"});
    auto *cell = dynamic_cast<TestCell *>(comp()->getListBox()->getSectionCellComponent(
        jdataview_getnthsection(x_, 0), (int)jcolumn_getid(col_), 1));
    ASSERT_NE(cell, nullptr);
    // Turns null if the list deletes the cell, which may happen once a row is deleted below.
    juce::Component::SafePointer<juce::Component> kept(cell);
    // Brings the scheduler's time up to date before it is read; a stale start would make the
    // measured delay look longer than it was.
    schedule_now();
    const double start = clock_returntime(); // the scheduler's time
    jdataview_editcell(x_, gensym("name"), rows_[1].get());
    // Pumping messages does not open the editor. The edit waits for a scheduler clock, which runs
    // in the loop below through schedule_now.
    pump();
    EXPECT_EQ(cell->edits, 0) << "not at once";
    ASSERT_TRUE(vektest::run_until([&] {
        schedule_now();
        return cell->edits == 1;
    }));
    EXPECT_GT(clock_returntime() - start, 250.0) << "300 ms later, give or take the scheduler's slop";
    EXPECT_EQ(selectedTexts(), std::vector<std::string>{"b"}) << "its row is selected";

    // The row is deleted while its edit is still pending. The wait of 600 ms is twice the delay,
    // so an edit that wrongly survived would have opened by then.
    jdataview_editcell(x_, gensym("name"), rows_[0].get());
    jdataview_deleterow(x_, rows_[0].get());
    const juce::uint32 asked = juce::Time::getMillisecondCounter();
    vektest::run_until([&] {
        schedule_now();
        return juce::Time::getMillisecondCounter() - asked > 600;
    });
    // If the cell is gone there is nothing to ask. If it was kept, its count must still be 1, from
    // the first edit.
    if (kept) {
        EXPECT_EQ(cell->edits, 1) << "the row went: no edit";
    }
}

TEST_F(DataViewInput, ClicksOnCellsAndCellComponents)
{
    jdataview_setcanselectmultiple(x_, 1);
    // "clicked" is the name under which the test box registers the method that logs "cellclick".
    jcolumn_setcellclickmsg(col_, gensym("clicked"));
    addRows({"a", "b"});
    DataViewComponent *c = comp();
    HierarchicalTableListBox *list = c->getListBox();
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    const int id = (int)jcolumn_getid(col_);
    // Just something to pass along: the test calls the handlers directly and names the row and
    // column itself.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0, 0, 0, 0, 0, list, list,
                             juce::Time(), {5, 5}, juce::Time(), 1, false);
    box_->calls->clear();
    c->sectionCellClicked(s, 0, id, e);
    EXPECT_EQ(*box_->calls, std::vector<std::string>{}) << "an unselected row: no row reference, no selected";
    list->selectRowInSection(s, 0, true, true);
    // Cleared after selecting, so that whatever the selection itself logged is not taken for a
    // result of the click.
    box_->calls->clear();
    c->sectionCellClicked(s, 0, id, e);
    EXPECT_EQ(*box_->calls, (std::vector<std::string>{"selected a", "cellclick a"}));

    box_->calls->clear();
    // notifySectionCellClicked takes no event, so the Ctrl key has to be set in JUCE's global
    // modifier state. It is reset right after the call, or the following clicks would count as
    // Ctrl-clicks too.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    c->notifySectionCellClicked(s, 0, id);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_FALSE(list->isRowSelectedInSection(s, 0)) << "Ctrl-click deselects a selected row";
    EXPECT_EQ(*box_->calls, std::vector<std::string>{}) << "and sends no selected";
    c->notifySectionCellClicked(s, 1, id);
    EXPECT_EQ(*box_->calls, std::vector<std::string>{"selected b"});

    box_->dropOnSelect = rows_[1].get(); // the client deletes the row in its callback
    list->selectRowInSection(s, 1, true, true);
    box_->calls->clear();
    // The client deletes b while it handles "selected", so the "cellclick" that followed in the
    // earlier case must not come. The Row stays in rows_, so comparing and naming it remains
    // valid.
    c->sectionCellClicked(s, 1, id, e);
    EXPECT_EQ(*box_->calls, std::vector<std::string>{"selected b"}) << "nothing further for a row gone";

    // Row a is the one left and is not selected now, so neither Return nor a click on the
    // background may leave a selection.
    list->deselectAllRows();
    c->returnKeyPressedInSection(s, 0); // not selected: nothing (the test cell takes no Return)
    c->backgroundClicked(e);
    EXPECT_EQ(jdataview_selectedrowcount(x_), 0);
}

TEST_F(DataViewInput, CellComponentsFollowTheirKindAndRow)
{
    // The client is asked for the kind of component row by row through this message, and edited
    // values come back through "setcellvalue".
    jcolumn_setrowcomponentmsg(col_, gensym("rowcomponent"));
    jcolumn_setvaluemsg(col_, gensym("setcellvalue"), nullptr, nullptr);
    addRows({"a", "b"});
    rows_[0]->kind = 2;
    rows_[1]->kind = 9; // no such kind: painted
    HierarchicalTableListBox *list = comp()->getListBox();
    // The kinds were set after addRows had already updated the list, so it has to ask for them
    // again.
    list->updateContent();
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    const int id = (int)jcolumn_getid(col_);
    auto *first = dynamic_cast<TestCell *>(list->getSectionCellComponent(s, id, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRowRef(), rows_[0].get());
    // The test maker accepts any kind, so finding no TestCell here means that it was not asked for
    // kind 9.
    EXPECT_EQ(dynamic_cast<TestCell *>(list->getSectionCellComponent(s, id, 1)), nullptr);

    rows_[0]->kind = 3;
    const int states = first->states;
    t_celldesc d = {0, id, s, 0};
    // Reports one cell as changed. The component must be the same object and refreshed exactly
    // once, although the kind went from 2 to 3.
    jdataview_notify(x_, gensym("1cellchanged"), &d);
    EXPECT_EQ(dynamic_cast<TestCell *>(list->getSectionCellComponent(s, id, 0)), first) << "same row, other kind: kept";
    EXPECT_EQ(first->states, states + 1);
    EXPECT_EQ(heard().back(), "1cellchanged") << "a cell with a component relays";

    // The client's method takes nothing but a float, so a value of 2.5 shows that the text was
    // converted on its way to the row.
    comp()->setSectionCellTextValue(s, 0, id, "2.5", false, false);
    EXPECT_EQ(rows_[0]->value, 2.5);
    rows_[0]->kind = 0;
    // With kind 0 the cell gives up its component, so first must not be used after this.
    jdataview_notify(x_, gensym("1cellchanged"), &d);
    EXPECT_EQ(dynamic_cast<TestCell *>(list->getSectionCellComponent(s, id, 0)), nullptr) << "kind 0: painted again";
}

} // namespace

namespace {

TEST_F(DataViewInput, InAWindowAClickAndTypedKeysSelectTheRowTheyName)
{
    VEKTEST_NEEDS_DISPLAY();
    jdataview_setsearchcolumn(x_, col_);
    for (const char *t : {"ALPHA", "BETA", "BRAVO"})
        jdataview_addrow(x_, row(t));
    object *window = nullptr;
    // Waits until the window's list holds the 3 rows, so this test adds them without addRows.
    DataViewComponent *c = shownInWindow(&window, 3);
    ASSERT_NE(c, nullptr) << "no window showed the rows";
    HierarchicalTableListBox *list = c->getListBox();
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    const juce::Rectangle<int> cell = list->getSectionCellPosition(s, (int)jcolumn_getid(col_), 0, true);
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(input.click(list->localPointToGlobal(cell.getCentre())));
    // The data view now shows in more than one view, so the window's view is named; without it the
    // first component would answer.
    ASSERT_TRUE(vektest::run_until([&] { return selectedTexts(window) == std::vector<std::string>{"ALPHA"}; }))
        << "the click did not select";
    // Typed keys go to whatever has the focus, so typing starts once the click has brought it to
    // the list.
    ASSERT_TRUE(vektest::run_until([&] { return list->hasKeyboardFocus(true); })) << "no keyboard focus";
    // The b alone leads to BETA, and the r, if it follows within the same burst, moves on to
    // BRAVO; hence the wait for the final row.
    ASSERT_TRUE(input.type("br"));
    EXPECT_TRUE(vektest::run_until([&] { return selectedTexts(window) == std::vector<std::string>{"BRAVO"}; }))
        << "typing did not find the row";
    object_method(window, gensym("close"));
    pump();
}

} // namespace
