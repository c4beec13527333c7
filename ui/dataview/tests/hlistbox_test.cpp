// The sectioned one-column list box with a model of the test's own:
// flat rows of headers and shown rows, "Show More" and closing by clicks
// on the header, keyboard selection that wraps or reaches the top, and the
// model's default colours.
#include "ui/dataview/HierarchicalListBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One section of the model. rows counts its items without the header, and the last flag says
// whether items past the default count show.
struct Section {
    std::string name;
    int rows;
    bool open = true, header = true, all = false;
};

// A model over a plain vector. The address of a Section is the handle the list box gets, so
// replacing the vector's contents makes old handles stale; the tests call updateContent after
// doing so.
struct Model : HierarchicalListBoxModel {
    std::vector<Section> sections;
    bool topSelectable = false;
    // Counts the calls of topWasSelected, so a test can tell that the selection left the list
    // upwards exactly once.
    int tops = 0;
    int getNumSections() override { return (int)sections.size(); }
    void *getSectionAtIndex(int i) override { return &sections[(size_t)i]; }
    static Section &of(void *s) { return *(Section *)s; }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    juce::String getSectionHeaderName(void *s) override { return of(s).name; }
    bool getTopIsSelectable() override { return topSelectable; }
    void topWasSelected() override { tops++; }
};

class SectionedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<HierarchicalListBox>("list", &model);
        list->setBounds(0, 0, 300, 200);
    }
    // Builds a single left click at a point in the list's own coordinates. The tests hand it
    // straight to the list's handlers, where x decides which part of the header was hit.
    juce::MouseEvent at(float x, float y)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, list.get(), list.get(), now,
                                {x, y}, now, 1, false);
    }
    Model model;
    // Declared after the model it points to, so it is destroyed first.
    std::unique_ptr<HierarchicalListBox> list;
};

// Follows one section of 25 items through its states: 21 rows at first (header and 20), 26 with
// the rest shown, 1 when closed, and 26 again when reopened.
TEST_F(SectionedList, AHeaderShowsMoreOrLessAndClosesItsSection)
{
    model.sections = {{"name", 25}};
    list->updateContent();
    EXPECT_EQ(list->getNumRows(), 21) << "the header and the first 20";
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show More");
    void *s = nullptr;
    int row = 0;
    bool header = false;
    list->rowToSectionAndRow(0, s, row, header);
    EXPECT_TRUE(header);
    // A header belongs to its section but is no item of it, so its row is -1.
    EXPECT_EQ(row, -1);
    juce::Image im(juce::Image::ARGB, 300, 20, true);
    juce::Graphics g(im);
    list->paintListBoxItem(0, g, 300, 20, false); // paints "name (25)" and the link

    // Here x 30 toggles "Show More", whereas x 10 further down closes the section.
    list->listBoxItemClicked(0, at(30, 5));
    EXPECT_EQ(list->getNumRows(), 26);
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show Less");
    list->listBoxItemClicked(0, at(10, 5));
    EXPECT_EQ(list->getNumRows(), 1) << "x 10 is the triangle";
    // Reopening gives 26 rows and not 21, because closing the section did not reset its "show all"
    // flag.
    list->listBoxItemDoubleClicked(0, at(200, 5));
    EXPECT_EQ(list->getNumRows(), 26) << "a double click toggles";

    // The first section is closed and has no header, so it adds 0 rows; the second adds its header
    // and 2 items. Flat row 0 is thus the header of "shown", and flat row 2 its item 1.
    model.sections = {{"hidden", 3, false, false}, {"shown", 2}};
    list->updateContent();
    EXPECT_EQ(list->getNumRows(), 3) << "a closed section with a hidden header takes no row";
    list->rowToSectionAndRow(2, s, row, header);
    EXPECT_EQ(s, &model.sections[1]);
    EXPECT_EQ(row, 1);
    int flat = 0;
    // The way back from section and item gives the same flat row.
    list->sectionAndRowToRow(&model.sections[1], 1, flat);
    EXPECT_EQ(flat, 2);
}

// The default count of 20 limits a section only past 20 items; a count of 0 never does.
struct Limited : Model {
    int limit = 20;
    int getSectionDefaultShowingItemCount(void *) override { return limit; }
};

TEST(SectionedListLimit, ShowMoreOnlyPastTheDefaultCount)
{
    // The rows include the header. The first two cases both give 21 rows, and just the second
    // hides an item: 20 of 20 against 20 of 21.
    const struct {
        int limit, items, rows;
        bool more;
    } cases[] = {{20, 20, 21, false}, {20, 21, 21, true}, {0, 500, 501, false}};
    for (const auto &c : cases) {
        Limited model;
        model.limit = c.limit;
        model.sections = {{"s", c.items}};
        HierarchicalListBox list("list", &model);
        list.updateContent();
        EXPECT_EQ(model.sectionShowsMoreOrLess(&model.sections[0]), c.more) << c.limit << " " << c.items;
        EXPECT_EQ(list.getNumRows(), c.rows) << c.limit << " " << c.items;
    }
}

TEST_F(SectionedList, DownFromTheLastRowWrapsOrReachesTheTop)
{
    model.sections = {{"a", 2}, {"b", 2}};
    list->updateContent();
    // Row 5 is the last. Down wraps to row 0, a header, and moves on to row 1; up from row 1 meets
    // that header with nothing above it and wraps to row 5.
    list->selectRow(5); // rows: header, a0, a1, header, b0, b1
    list->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list->getSelectedRow(), 1) << "wraps past the unselectable header";
    list->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(list->getSelectedRow(), 5) << "up from row 1 under the first header wraps too";

    // With a selectable top, the same key clears the selection and tells the model instead of
    // wrapping. A count of 1 also shows that the two wraps before did not report the top.
    model.topSelectable = true;
    list->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list->getSelectedRow(), -1);
    EXPECT_EQ(model.tops, 1);
}

TEST_F(SectionedList, DefaultRowBackgroundsAlternateWithinASection)
{
    // The base class itself, as Model does not override the colours. Even and odd items differ,
    // and selection overrides that: item 1 changes from 0xFFFFFFFF to 0xFFADD8E6.
    HierarchicalListBoxModel defaults;
    EXPECT_EQ(defaults.getSectionItemBackgroundColour(nullptr, 0, false).getARGB(), 0xFFF5F5F5u);
    EXPECT_EQ(defaults.getSectionItemBackgroundColour(nullptr, 1, false).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(defaults.getSectionItemBackgroundColour(nullptr, 1, true).getARGB(), 0xFFADD8E6u);
}

} // namespace
