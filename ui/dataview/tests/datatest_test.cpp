// The test boxes "jdatatest" and "fcb" in a patcher view: their sections,
// rows and cell texts as their data views answer them, the client's
// values, and the fcb grid's messages and edited cells.
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdatatest.h"
#include "ui/dataview/jdataview.h"

#include "patcher/jbox.h"
#include "tests/support/posts.h"
#include "ui/patcherview/tests/viewtest.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Loads a patcher with the two test boxes, finds the data view that each box shows, and compares
// its answers with fixed expectations. Their rows are plain numbers carried in the row pointer,
// which ref() makes and rows() turns back, so a row pointer here must not be followed. Questions
// go to the data view, which passes them to the box as its client, while messages such as "addrow"
// and "setcell" go to the box itself. Some answers depend on earlier calls in the same test, so
// the order of the steps matters.
void *ref(long n) { return (void *)(t_ptr_int)n; }

// Holds the two boxes in one view, with table_ for the jdatatest and grid_ for the fcb. Either
// pointer is null when its box shows no data view, which the tests check before using it where
// they rely on it most.
class TestBoxes : public ViewTest {
protected:
    void SetUp() override
    {
        // Both class initialisers run before load(), because the document names box classes that
        // have to exist when its boxes are made.
        jdataview_initclass();
        jdatatest_initclass();
        load(document({box("jdatatest", "obj-1", 10, 10, 320, 240), box("fcb", "obj-2", 340, 10, 200, 200)}));
        // The name is looked up first, so a box that was not made gives null here instead of being
        // passed on. A fatal failure in SetUp keeps the test body from running.
        for (const char *id : {"obj-1", "obj-2"})
            ASSERT_NE(boxnamed(id) ? jbox_get_object(boxnamed(id)) : nullptr, nullptr) << id;
        table_ = dataview("obj-1");
        grid_ = dataview("obj-2");
    }
    object *ob(const char *id) const { return (object *)jbox_get_object(boxnamed(id)); }
    // Asks the view for the component inside the box and returns its data view. A box that holds
    // nothing and one that holds another kind of component both give null, as the cast fails
    // quietly in either case.
    t_jdataview *dataview(const char *id) const
    {
        juce::Component *held = nullptr;
        object_method(view(), VEK_SYM("getcontainedcomponent"), ob(id), &held);
        auto *c = dynamic_cast<DataViewComponent *>(held);
        return c ? c->getDataView() : nullptr;
    }
    // The buffer starts out empty and holds 63 characters and a terminator.
    static std::string text(t_jdataview *x, const char *column, long row)
    {
        char buf[64] = "";
        jdataview_getcelltext(x, gensym(column), ref(row), buf, sizeof buf);
        return buf;
    }
    static std::vector<long> rows(t_jdataview *x, t_jdv_section *s)
    {
        std::vector<long> out;
        for (long i = 0; i < jdataview_section_getnumrows(x, s); i++)
            out.push_back((long)(t_ptr_int)jdataview_id2row(x, s, i));
        return out;
    }
    t_jdataview *table_ = nullptr, *grid_ = nullptr;
};

TEST_F(TestBoxes, TheTableShowsTwoSectionsUnderAnEmptyDefaultAndAddsRowsToIt)
{
    ASSERT_NE(table_, nullptr) << "jdatatest shows no data view";
    ASSERT_EQ(jdataview_numsections(table_), 3);
    // The expected sections in order, each with its header flag and its rows. The default section
    // comes first, without rows and without a visible header.
    struct Section {
        const char *name;
        long headervisible;
        std::vector<long> rows;
    } expected[] = {{"default", 0, {}}, {"section one", 1, {1, 2}}, {"section two", 1, {3, 4}}};
    for (long i = 0; i < 3; i++) {
        t_jdv_section *s = jdataview_getnthsection(table_, i);
        EXPECT_STREQ(jdataview_section_getname(table_, s)->name, expected[i].name);
        EXPECT_EQ(jdataview_section_headervisible(table_, s), expected[i].headervisible) << expected[i].name;
        EXPECT_EQ(jdataview_section_isopen(table_, s), 1) << expected[i].name;
        EXPECT_EQ(rows(table_, s), expected[i].rows) << expected[i].name;
    }
    object_method(ob("obj-1"), gensym("addrow"));
    // Row 4 is already in section two, and the message puts it in the default section as well. One
    // row can thus be held by two sections at once, since a row counts as a duplicate only within
    // its section.
    EXPECT_EQ(rows(table_, jdataview_getnthsection(table_, 0)), std::vector<long>{4});
    EXPECT_EQ(rows(table_, jdataview_getnthsection(table_, 2)), (std::vector<long>{3, 4})) << "kept in its section";

    EXPECT_EQ(jdataview_getnumcolumns(table_), 5);
    EXPECT_STREQ(jcolumn_getlabel(jdataview_getnamedcolumn(table_, gensym("four")))->name, "checked?");
    EXPECT_EQ(jdataview_getcolumnheaderheight(table_), 40);
}

TEST_F(TestBoxes, TheTablesClientAnswersItsCells)
{
    // Column "two" doubles the row number, 3 giving 6, and the "--" texts end in the row number.
    // Rows 7 and 9 are in no section, and their number comes out as 0.
    struct Cell {
        const char *column;
        long row;
        const char *text;
    } cells[] = {{"two", 3, "6"}, {"one", 2, "1--2"}, {"three", 4, "3--4"}, {"five", 1, "0--1"},
                 {"two", 7, "0"}, {"one", 9, "1--0"}};
    for (const Cell &c : cells)
        EXPECT_EQ(text(table_, c.column, c.row), c.text) << c.column << " " << c.row;

    // Starts from -99, which no cell here holds, and returns it when the client reports no values,
    // so a missing value can be told from a stored 0.
    auto value = [&](const char *column, long row) {
        long count = 0;
        atom a;
        atom_setlong(&a, -99);
        jdataview_getcellvalue(table_, gensym(column), ref(row), &count, &a);
        return count ? atom_getlong(&a) : -99;
    };
    EXPECT_EQ(value("two", 3), 6);
    EXPECT_EQ(value("four", 1), 1) << "rows leaving 1 or 3 by 5 start checked";
    EXPECT_EQ(value("four", 2), 0);
    EXPECT_EQ(value("five", 2), -99) << "no value but for rows 1 and 3";
    EXPECT_EQ(value("four", 500), 0) << "a row past the check flags has none";

    // Capturing starts before the writes, as the messages looked for below are posted while the
    // values are set.
    PostCapture posts;
    atom a;
    atom_setlong(&a, 1);
    jdataview_setcellvalue(table_, gensym("five"), ref(3), 1, &a);
    jdataview_setcellvalue(table_, gensym("five"), ref(2), 1, &a);
    jdataview_setcellvalue(table_, gensym("four"), ref(2), 1, &a);
    jdataview_setcellvalue(table_, gensym("four"), ref(500), 1, &a);
    EXPECT_EQ(value("five", 3), 1);
    EXPECT_EQ(value("four", 2), 1);
    EXPECT_TRUE(posts.contains("row three value5"));
    EXPECT_TRUE(posts.contains("some other value row 2"));

    // The client's answer for row 2 changes with each question, so one more call before this loop
    // would turn 1, 0, 1, 0 into 0, 1, 0, 1.
    std::vector<long> editable;
    for (int i = 0; i < 4; i++)
        editable.push_back(jdataview_getcelleditable(table_, gensym("one"), ref(2)));
    EXPECT_EQ(editable, (std::vector<long>{1, 0, 1, 0})) << "row 2 alternates";
    EXPECT_EQ(jdataview_getcelleditable(table_, gensym("one"), ref(3)), 1);

    // Both calls name row 1 and differ only in the index after it. Index 1 is odd, so its green is
    // 0.9098 times 0.9, about 0.819: the shade follows the position, not the row's number.
    _jrgba c1, c2;
    jdataview_getcellcolor(table_, gensym("two"), ref(1), 0, &c1);
    jdataview_getcellcolor(table_, gensym("two"), ref(1), 1, &c2);
    EXPECT_NEAR(c1.green, 0.9098, 1e-9);
    EXPECT_NEAR(c2.green, 0.9098 * 0.9, 1e-9) << "odd rows darker";
}

TEST_F(TestBoxes, TheGridHoldsItsNumbersAndStoresWhatIsTypedAsAFloat)
{
    ASSERT_NE(grid_, nullptr) << "fcb shows no data view";
    EXPECT_EQ(jdataview_getnumcolumns(grid_), 10);
    EXPECT_EQ(jdataview_getnumrows(grid_), 10);
    EXPECT_EQ(text(grid_, "c 4", 4), "32.00");
    EXPECT_EQ(text(grid_, "c 0", 1), "20.00");
    EXPECT_EQ(text(grid_, "c 10", 1), "") << "no such column";

    atom args[3];
    // The message counts rows from 0 while the row pointers count from 1, so row 2, column 5 is
    // read back as column "c 5" of ref(3).
    atom_setlong(args, 2);
    atom_setlong(args + 1, 5);
    atom_setfloat(args + 2, 1.5);
    object_method_typed(ob("obj-2"), gensym("setcell"), 3, args, nullptr);
    EXPECT_EQ(text(grid_, "c 5", 3), "1.50");
    PostCapture posts;
    // The ten rows are 0 to 9 in the message, so 10 is the first one outside.
    atom_setlong(args, 10);
    object_method_typed(ob("obj-2"), gensym("setcell"), 3, args, nullptr);
    EXPECT_FALSE(posts.lines().empty()) << "a cell outside the grid is refused";

    // "list" with a row and column selects that cell alone
    atom_setlong(args, 2);
    // The second argument is still 5 from the setcell above, so this selects row 2, column 5. That
    // cell's red becomes 0.67, while its neighbour in "c 4" keeps 1.0.
    object_method_typed(ob("obj-2"), gensym("list"), 2, args, nullptr);
    _jrgba c;
    jdataview_getcellcolor(grid_, gensym("c 5"), ref(3), 0, &c);
    EXPECT_NEAR(c.red, 0.67, 1e-9);
    jdataview_getcellcolor(grid_, gensym("c 4"), ref(3), 0, &c);
    EXPECT_NEAR(c.red, 1.0, 1e-9);

    // what a text cell stores: the typed text parsed, kept when a float
    juce::Component *held = nullptr;
    object_method(view(), VEK_SYM("getcontainedcomponent"), ob("obj-2"), &held);
    auto *comp = dynamic_cast<DataViewComponent *>(held);
    ASSERT_NE(comp, nullptr);
    t_jdv_section *s = nullptr;
    // The component's setter wants a section, an index within it and a column id, so the row and
    // the column name are translated first.
    const long row = jdataview_row2id(grid_, ref(3), &s);
    const int column = (int)jdataview_colname2id(grid_, gensym("c 4"));
    comp->setSectionCellTextValue(s, (int)row, column, "7.25", false, false);
    EXPECT_EQ(text(grid_, "c 4", 3), "7.25");
    // "8" has no decimal point and parses as a long, so the cell keeps the 7.25 stored just
    // before.
    comp->setSectionCellTextValue(s, (int)row, column, "8", false, false);
    EXPECT_EQ(text(grid_, "c 4", 3), "7.25") << "a long is not stored";

    object_method(ob("obj-2"), gensym("addcolumn"));
    object_method(ob("obj-2"), gensym("addrow"));
    EXPECT_EQ(jdataview_getnumcolumns(grid_), 11);
    // This cell lies in both the new column and the new row. The old columns end at "c 9", which
    // is why "c 10" gave no text earlier.
    EXPECT_EQ(text(grid_, "c 10", 11), "0.00") << "a new cell is 0";
    EXPECT_EQ(text(grid_, "c 4", 3), "7.25") << "old cells are kept";
}

} // namespace
