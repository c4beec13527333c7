// The sectioned table list box over a model of the tests' own: the list
// rows that sections take, the translation both ways, the show-more text,
// keyboard selection past headers and the header bar's clicks.
#include "ui/dataview/HierarchicalTableListBox.h"

#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Tests fill the fields by position, so their order matters: {true, true, false, false, 10, 3} is
// an open section with a header that shows 3 of its 10 rows.
struct Section {
    bool open = true, header = true, all = false, selectable = false;
    int rows = 0, limit = 0;
};

// The section handles given to the list are pointers into the sections vector. Assigning or
// growing the vector can invalidate them, so tests set the sections before calling make().
struct Model : HierarchicalTableListBoxModel {
    std::vector<Section> sections;
    std::vector<std::string> heard;
    int getNumSections() override { return (int)sections.size(); }
    void *getSectionAtIndex(int i) override { return &sections[(size_t)i]; }
    static Section &of(void *s) { return *(Section *)s; }
    bool sectionHeaderIsSelectable(void *s) override { return of(s).selectable; }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    int getSectionDefaultShowingItemCount(void *s) override { return of(s).limit; }
    void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) override {}
    void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) override {}
    void topWasSelected() override { heard.push_back("top"); }
    // The row logged is the row within its section, not the list row.
    void returnKeyPressedInSection(void *, int row) override { heard.push_back("return " + std::to_string(row)); }
    void mouseEnteredSectionCell(void *, int row, int column, const juce::MouseEvent &) override
    {
        heard.push_back("enter " + std::to_string(row) + " " + std::to_string(column));
    }
    void mouseExitedSectionCell(void *, int row, int column, const juce::MouseEvent &) override
    {
        heard.push_back("exit " + std::to_string(row) + " " + std::to_string(column));
    }
    void mouseMovedInSectionCell(void *, int row, int column, const juce::MouseEvent &) override
    {
        // A run of moves is logged once, because the number of motion events a real pointer
        // produces varies. An enter or exit in between lets the next move be logged again.
        if (heard.empty() || heard.back().rfind("move", 0) != 0)
            heard.push_back("move " + std::to_string(row) + " " + std::to_string(column));
    }
};

struct ListBox : ::testing::Test {
    // Builds a new list from the model as it stands, replacing any earlier one. The two columns,
    // with ids 1 and 2, fill the 200-pixel width.
    void make()
    {
        list = std::make_unique<HierarchicalTableListBox>("", &model);
        list->getHeader().addColumn("one", 1, 100);
        list->getHeader().addColumn("two", 2, 100);
        list->setBounds(0, 0, 200, 400);
        list->updateContent();
    }
    // Makes a single left click without a drag, at a position relative to the component, which is
    // both the event's target and its origin. Handlers can then be called directly, without a
    // window.
    juce::MouseEvent at(juce::Component *c, float x, float y)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, c, c, now, {x, y}, now, 1,
                                false);
    }
    // Declared before the list, which holds a pointer to it, so the list is destroyed first.
    Model model;
    std::unique_ptr<HierarchicalTableListBox> list;
};

TEST_F(ListBox, SectionsTakeTheirHeaderAndTheRowsTheyShow)
{
    struct Case {
        Section s;
        int rows;
    } cases[] = {
        {{false, false, false, false, 5, 0}, 0},   // closed, header hidden
        {{false, true, false, false, 5, 0}, 1},    // closed: the header alone
        {{true, true, false, false, 10, 3}, 4},    // the header and 3 of 10
        {{true, true, true, false, 10, 3}, 11},    // showing all
        {{true, false, false, false, 2, 0}, 2},    // no header, no limit
    };
    for (const Case &c : cases) {
        model.sections = {c.s};
        // The list is rebuilt for each case, so no row count carries over from the case before.
        make();
        EXPECT_EQ(list->getNumRows(), c.rows) << "rows " << c.s.rows << " limit " << c.s.limit;
    }
}

TEST_F(ListBox, ListRowsTranslateBothWays)
{
    // Section 0 takes list rows 0 (its header), 1 and 2. Section 1 is closed and takes row 3 for
    // its header alone. Section 2 has no header and takes rows 4 to 6.
    model.sections = {{true, true, false, false, 2, 0}, {false, true, false, false, 4, 0}, {true, false, false, false, 3, 0}};
    make();
    ASSERT_EQ(list->getNumRows(), 1 + 2 + 1 + 3);
    struct Case {
        int listRow;
        int section, row;
        bool header;
    } cases[] = {{0, 0, -1, true}, {2, 0, 1, false}, {3, 1, -1, true}, {4, 2, 0, false}, {6, 2, 2, false}};
    for (const Case &c : cases) {
        void *s = nullptr;
        int row = 99;
        bool header = false;
        list->rowToSectionAndRow(c.listRow, s, row, header);
        EXPECT_EQ(s, &model.sections[(size_t)c.section]) << c.listRow;
        EXPECT_EQ(row, c.row) << c.listRow;
        EXPECT_EQ(header, c.header) << c.listRow;
    }
    void *s = nullptr;
    // 99 is a value no translation here gives, so an untouched row can be told from a written one.
    int row = 99;
    bool header = true;
    list->rowToSectionAndRow(7, s, row, header);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(row, 99) << "a row past the end is left as it was";
    // Starts at 0 so that the -1 below must have been written by the call.
    int listRow = 0;
    list->sectionAndRowToRow(&model.sections[1], 0, listRow);
    EXPECT_EQ(listRow, -1) << "a closed section's row";
    // A row without a list row cannot be selected, and asking for it leaves the selection empty.
    list->selectRowInSection(&model.sections[1], 0, true, true);
    EXPECT_EQ(list->getNumSelectedRows(), 0);
    // Section 2 starts at list row 4, so its row 1 is list row 5.
    list->sectionAndRowToRow(&model.sections[2], 1, listRow);
    EXPECT_EQ(listRow, 5);
    // This section is not in the model. The result is 0, unlike the -1 for a closed section, and
    // it is written over the 5 left by the call before.
    Section stranger;
    list->sectionAndRowToRow(&stranger, 1, listRow);
    EXPECT_EQ(listRow, 0);
}

TEST_F(ListBox, TheShowMoreTextCountsWhatIsHidden)
{
    // No list is built: the model's base class works out the text from the overrides. With 30 rows
    // and a limit of 10, 20 are hidden.
    model.sections = {{true, true, false, false, 30, 10}, {true, true, false, false, 30, 0}};
    EXPECT_TRUE(model.sectionShowsMoreOrLess(&model.sections[0]));
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show 20 More");
    // Once everything is shown the text offers the way back and names the limit instead of the
    // hidden count.
    model.sections[0].all = true;
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show First 10 Results");
    EXPECT_FALSE(model.sectionShowsMoreOrLess(&model.sections[1])) << "a limit of 0";
}

TEST_F(ListBox, KeysSkipHeadersThatCannotBeSelected)
{
    // The list rows are header 0, rows 1 and 2, header 3, then rows 4 and 5.
    model.sections = {{true, true, false, false, 2, 0}, {true, true, false, false, 2, 0}};
    make();
    const juce::KeyPress up(juce::KeyPress::upKey), down(juce::KeyPress::downKey);
    list->selectRow(1);
    // The key counts as handled although the selection cannot move, as there is nothing selectable
    // above row 1.
    EXPECT_TRUE(list->keyPressed(up));
    EXPECT_EQ(list->getSelectedRow(0), 1) << "the header above cannot be selected";
    list->selectRow(2);
    list->keyPressed(down);
    EXPECT_EQ(list->getSelectedRow(0), 4) << "the second section's header is skipped";
    list->keyPressed(up);
    EXPECT_EQ(list->getSelectedRow(0), 2);
    // List row 2 is row 1 of the first section, which is the number the model hears.
    list->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(model.heard, (std::vector<std::string>{"return 1"}));

    // With this flag, going up from the first selectable row leaves the list: the selection is
    // cleared and the model is told the top was selected.
    model.topRowIsSelectable = true;
    list->selectRow(1);
    list->keyPressed(up);
    EXPECT_EQ(list->getNumSelectedRows(), 0);
    EXPECT_EQ(model.heard.back(), "top");

    model.topRowIsSelectable = false;
    model.selectionIsCircular = true;
    // Row 5 is the last. Going down wraps round to 0, which is a header that cannot be selected,
    // and so on to 1.
    list->selectRow(5);
    list->keyPressed(down);
    EXPECT_EQ(list->getSelectedRow(0), 1) << "past the last row to the first selectable one";
}

TEST_F(ListBox, TheHeaderBarTogglesByWhereItIsClicked)
{
    model.sections = {{true, true, false, false, 30, 10}};
    make();
    // Looked up again on every use, because updating the list may replace the component and a kept
    // pointer could then dangle.
    auto header = [this] { return dynamic_cast<HTLBSectionHeaderComponent *>(list->getCellComponent(1, 0)); };
    ASSERT_NE(header(), nullptr);
    EXPECT_EQ(dynamic_cast<HTLBSectionHeaderComponent *>(list->getCellComponent(2, 0)), nullptr)
        << "one bar, in the first column";
    EXPECT_EQ(header()->getWidth(), list->getWidth()) << "the bar spans the list";
    // The first column shrinks from 100 to 40 pixels, yet the bar must keep the list's full 200.
    list->getHeader().setColumnWidth(1, 40);
    list->updateContent();
    EXPECT_EQ(header()->getWidth(), list->getWidth()) << "also over a narrow first column";

    header()->mouseDown(at(header(), 18, 5));
    EXPECT_FALSE(model.sections[0].all) << "the show-more text's place is known once painted";
    // Taking a snapshot paints the bar, and painting is what records where the show-more text
    // lies. Until then a click cannot hit it.
    header()->createComponentSnapshot(header()->getLocalBounds());
    header()->mouseDown(at(header(), 18, 5));
    EXPECT_FALSE(model.sections[0].all) << "left of the show-more text";
    // Three pixels from the right edge falls on the text. All 30 rows and the header are then
    // shown, making 31.
    header()->mouseDown(at(header(), (float)header()->getWidth() - 3, 5));
    EXPECT_TRUE(model.sections[0].all);
    EXPECT_EQ(list->getNumRows(), 31);
    // 17 is still inside the area that opens and closes the section, while 18 above was outside
    // it. Closing leaves the header alone, one list row.
    header()->mouseDown(at(header(), 17, 5));
    EXPECT_FALSE(model.sections[0].open);
    EXPECT_EQ(list->getNumRows(), 1);
}

// The pointer's moves over the rows, with the real pointer: entered,
// moved within and exited for each cell, none for the header row.
TEST_F(ListBox, ThePointerEntersMovesInAndExitsCells)
{
    VEKTEST_NEEDS_DISPLAY();
    model.sections = {{true, true, false, false, 3, 0}};
    make();
    list->setTopLeftPosition(100, 100);
    // The list needs a window of its own, since real pointer events arrive only through one.
    list->addToDesktop(0);
    list->setVisible(true);
    ASSERT_TRUE(vektest::showing(*list));
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    // Takes a column id and a list row, not a section row: list row 1 is row 0 of the section,
    // below the header. dx shifts the point sideways within the cell.
    auto cell = [this](int column, int row, int dx = 0) {
        return list->localPointToGlobal(list->getCellPosition(column, row, true).getCentre().translated(dx, 0));
    };
    input.move_to(cell(1, 0)); // the header row
    // Clears whatever was heard while the pointer travelled to its starting place on the header
    // row.
    model.heard.clear();
    input.move_to(cell(1, 1));
    input.move_to(cell(1, 1, 5));
    input.move_to(cell(2, 1));
    input.move_to(cell(2, 2));
    // A point above and to the left of the list, so the last cell is exited with no other entered.
    input.move_to(list->localPointToGlobal(juce::Point<int>(-50, -50)));
    // Events arrive asynchronously, so the test waits for the last one expected before it reads
    // the log.
    EXPECT_TRUE(vektest::run_until([&] { return !model.heard.empty() && model.heard.back() == "exit 1 2"; }));
    std::vector<std::string> crossings;
    // Moves are left out here, so the comparison covers just the order of entering and leaving.
    for (const std::string &h : model.heard)
        if (h.rfind("move", 0) != 0)
            crossings.push_back(h);
    EXPECT_EQ(crossings, (std::vector<std::string>{"enter 0 1", "exit 0 1", "enter 0 2", "exit 0 2", "enter 1 2",
                                                   "exit 1 2"}));
    const auto enter = std::find(model.heard.begin(), model.heard.end(), "enter 0 1");
    ASSERT_NE(enter, model.heard.end());
    EXPECT_EQ(*(enter + 1), "move 0 1") << "the move within the cell";
    // The window is closed while the list and its model both still exist.
    list->removeFromDesktop();
}

} // namespace
