// The variable-height list box with a model of the test's own: row
// geometry, keys and selection, the rows a click leaves in place, and
// drags of the selected rows.
#include "ui/dataview/IrregularListBox.h"

#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Row i is lines[i] text lines high. Tests write the vector directly, and the list takes the new
// rows over when updateContent is called.
struct Lines : juce::IrregularListBoxModel {
    std::vector<int> lines;
    int changes = 0, lastChange = -2;
    int getNumRows() override { return (int)lines.size(); }
    // A row at or past the end has 0 lines, so a row number kept from before the vector shrank
    // does not read outside it.
    int getLinesForRow(int row) override { return row < (int)lines.size() ? lines[(size_t)row] : 0; }
    void paintListBoxItem(int, juce::Graphics &, int, int, bool) override {}
    void selectedRowsChanged(int last) override { changes++, lastChange = last; }
    juce::var drag; /* the drag description */
    juce::var getDragSourceDescription(const juce::SparseSet<int> &) override { return drag; }
};

} // namespace

TEST(IrregularListBox, RowsAreWholeLinesAndPositionsSumTheRowsBefore)
{
    Lines model;
    model.lines = {1, 3, 2};
    juce::IrregularListBox list("l", &model);
    list.setSize(200, 100);
    list.setLineHeight(20);
    // The rows hold 1 + 3 + 2 = 6 lines, so the content is 6 x 20 = 120 high. Row 2 starts after 4
    // lines, at 80, which makes 79 the last pixel of row 1.
    EXPECT_EQ(list.getContentHeight(), 120);
    EXPECT_EQ(list.getRowTop(2), 80);
    EXPECT_EQ(list.getRowAtContentY(79), 1);
    // A height of 0 is raised to 1, so rows keep a positive height.
    list.setLineHeight(0);
    EXPECT_EQ(list.getLineHeight(), 1);
}

TEST(IrregularListBox, KeysSelectAndACountBelowTheSelectionCutsIt)
{
    Lines model;
    model.lines = {1, 1, 2, 1, 1};
    juce::IrregularListBox list("l", &model);
    list.setSize(200, 100);
    list.setMultipleSelectionEnabled(true);
    list.setLineHeight(20);
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.getLastRowSelected(), 1) << "down with nothing selected selects the second row";
    // Up is tried from an empty selection as well, and there it selects the first row.
    list.deselectAllRows();
    list.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(list.getLastRowSelected(), 0);
    list.keyPressed(juce::KeyPress(juce::KeyPress::endKey));
    EXPECT_EQ(list.getLastRowSelected(), 4);
    // Home leaves row 0 as the start of the range. Two shifted downs extend it to rows 0, 1 and 2,
    // with 2 as the last selected.
    list.keyPressed(juce::KeyPress(juce::KeyPress::homeKey));
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(list.getSelectedRows().size(), 3);
    EXPECT_EQ(list.getLastRowSelected(), 2);
    model.lines = {1, 1};
    // Zeroed here so that the single change expected below comes from updateContent and not from
    // the keys above.
    model.changes = 0;
    list.updateContent();
    // Of rows 0 to 2 only 0 and 1 still exist. The last selected row, 2, is gone, and row 0 is
    // reported in its place.
    EXPECT_EQ(list.getSelectedRows().size(), 2);
    EXPECT_EQ(list.getLastRowSelected(), 0);
    EXPECT_EQ(model.changes, 1);
    // A plain letter is not consumed, so it stays free for other key handlers; select-all needs
    // the command modifier.
    EXPECT_FALSE(list.keyPressed(juce::KeyPress('a', juce::ModifierKeys(), 'a')));
}

/* A list of 200 x 100 whose rows alternate 1 and 3 lines of 20 pixels,
 * scrolled to y 30: row 1 (20 to 80) is the first whole index and row 3
 * (100 to 160) the last. */
namespace {

struct Scrolled : ::testing::Test {
    void SetUp() override
    {
        // The row tops are 0, 20, 80, 100, 160, 180, 240 and 260, and the content is 16 x 20 = 320
        // high.
        model.lines = {1, 3, 1, 3, 1, 3, 1, 3};
        list.setSize(200, 100);
        list.setLineHeight(20);
        // The scroll comes last because a viewport clamps its position to its content, which must
        // already be taller than the view for 30 to hold.
        list.getViewport()->setViewPosition(0, 30);
    }
    int y() const { return list.getViewport()->getViewPositionY(); }
    /* The row component showing the row. */
    juce::Component *rowComponent(int row)
    {
        // Both positions are in content coordinates, so the scroll offset does not matter. Every
        // row here has at least one line, so no two rows share a top.
        juce::Component *content = list.getViewport()->getViewedComponent();
        for (int i = 0; i < content->getNumChildComponents(); i++)
            if (content->getChildComponent(i)->getY() == list.getRowTop(row))
                return content->getChildComponent(i);
        return nullptr;
    }
    // Declared before the list, which keeps its address: the model is built first and destroyed
    // last.
    Lines model;
    juce::IrregularListBox list{"l", &model};
};

TEST_F(Scrolled, AClickOnTheFirstOrLastWholeRowLeavesTheViewTheKeyboardScrolls)
{
    // The view covers 30 to 130, so row 1 is cut off by 10 pixels above and row 3 by 30 below.
    // Scrolling to show either one would change y.
    for (int row : {1, 3}) {
        SetUp();
        list.deselectAllRows();
        list.getViewport()->setViewPosition(0, 30);
        list.selectRowsBasedOnModifierKeys(row, juce::ModifierKeys::leftButtonModifier, false);
        EXPECT_EQ(list.getLastRowSelected(), row);
        EXPECT_EQ(y(), 30) << "a click on row " << row;
    }
    // Row 2 spans 80 to 100 and is entirely in view, so the key presses below start from an
    // unmoved view.
    list.selectRow(2, true);
    ASSERT_EQ(y(), 30);
    list.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(list.getLastRowSelected(), 1);
    // Row 1 starts at 20, and the view moves up just far enough to show that.
    EXPECT_EQ(y(), 20) << "up to the first whole row shows its top";
    list.getViewport()->setViewPosition(0, 30);
    list.selectRow(2, true);
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list.getLastRowSelected(), 3);
    // Row 3 ends at 160, and 160 less the view height of 100 gives 60.
    EXPECT_EQ(y(), 60) << "down to the last whole row shows its bottom";
}

TEST_F(Scrolled, SelectAllNeedsMultipleSelection)
{
    const juce::KeyPress all('a', juce::ModifierKeys::commandModifier, 0);
    // With single selection the key is refused and the selection stays empty, rather than falling
    // back to one row.
    EXPECT_FALSE(list.keyPressed(all));
    EXPECT_EQ(list.getSelectedRows().size(), 0);
    list.setMultipleSelectionEnabled(true);
    EXPECT_TRUE(list.keyPressed(all));
    EXPECT_EQ(list.getSelectedRows().size(), 8);
}

TEST_F(Scrolled, UnderRealInputAnEmptyDragDescriptionStartsNoDrag)
{
    VEKTEST_NEEDS_DISPLAY();
    // JUCE looks for the drag container among the parents of the component that starts the drag,
    // so the list is put inside one.
    struct Container : juce::Component, juce::DragAndDropContainer {
    };
    /* the one that starts a drag comes last */
    for (const juce::var &description : {juce::var(juce::String()), juce::var(), juce::var("rows")}) {
        Container container;
        container.setBounds(100, 100, 200, 100);
        container.addAndMakeVisible(list);
        container.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        container.setVisible(true);
        ASSERT_TRUE(vektest::showing(container));
        list.getViewport()->setViewPosition(0, 30);
        // The drag carries the selected rows, so row 2 is selected before the button goes down on
        // it.
        list.selectRow(2, true);
        model.drag = description;
        juce::Component *row = rowComponent(2);
        ASSERT_NE(row, nullptr);
        vektest::XInput input;
        ASSERT_TRUE(input.ready());
        // The point is halfway down the 20-pixel row, in screen coordinates because the real
        // pointer is moved there.
        const juce::Point<int> at = row->localPointToGlobal(juce::Point<int>(20, 10));
        ASSERT_TRUE(input.move_to(at));
        ASSERT_TRUE(input.button(true));
        // The pointer travels 40 pixels in steps of 10, so the list sees a continuing drag and not
        // one jump.
        for (int step = 1; step <= 4; step++)
            ASSERT_TRUE(input.move_to(at + juce::Point<int>(0, 10 * step)));
        // Read while the button is still held, since releasing it ends the drag.
        const bool dragging = container.isDragAndDropActive();
        ASSERT_TRUE(input.button(false));
        EXPECT_EQ(dragging, description.toString().isNotEmpty()) << "description \"" << description.toString() << "\"";
        EXPECT_TRUE(vektest::run_until([&] { return !container.isDragAndDropActive(); }));
        // The list belongs to the fixture and goes into a new container on the next pass, so it is
        // taken out before this one is destroyed.
        container.removeChildComponent(&list);
    }
}

} // namespace
