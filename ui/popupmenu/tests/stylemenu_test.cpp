// The style menu: its sections, positions and check marks, the names its
// items stand for, and a library style merged into a patcher (reused when
// equal, renamed past the names the patcher holds when not).
#include "ui/popupmenu/stylemenu.h"
#include "kernel/vek.h"
#include "style/style.h"
#include "tests/support/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a style that differs from another only in the red part of bgcolor: 20 gives 0.2 1 1 1, 30
// gives 0.3 1 1 1. Equal values therefore make styles that style_equal accepts, whatever their
// names. The caller stores the result in a table.
_style *made(const char *name, double value)
{
    _style *s = style_new(gensym(name));
    atom rgba[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rgba + i, i == 0 ? value / 100 : 1);
    style_setvalueof(s, gensym("bgcolor"), gensym("default"), 4, rgba);
    inheritab_setflag(s, gensym("bgcolor"), INHERITAB_OWNVALUE, 1, 0);
    return s;
}

// Flattens the menu to one string an entry, "-" for a separator and " *" after a checked item, so
// that the index in the vector is the row style_getmenu reports.
std::vector<std::string> entries(t_jpopupmenu *menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(jpopupmenu_getjucemenu(menu)); it.next();) {
        const auto &item = it.getItem();
        if (item.isSeparator)
            out.push_back("-");
        else
            out.push_back(item.text.toStdString() + (item.isTicked ? " *" : ""));
    }
    return out;
}

class StyleMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        vektest::start(VEK_TARGET_EDITOR);
        patcher = (object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        // The patcher's styles go before the patcher itself is freed. The library table is shared
        // by the tests, so its entries have to be taken out as well.
        for (const char *n : {"A", "B", "Frame", "Frame-1", "Frame-2"})
            style_remove(patcher, gensym(n), 0);
        for (const char *n : {"L", "Frame"})
            style_remove(nullptr, gensym(n), 0);
        object_free(patcher);
    }
    object *patcher = nullptr;
};

TEST_F(StyleMenu, SectionsPositionsAndTheCheckedItem)
{
    long locals = 0, libs = 0, factories = 0;
    symbol **names = nullptr;
    // Each call hands over a newly made list, which is freed in the same statement; only the
    // counts matter here.
    style_getnames(patcher, &locals, &names), sysmem_freeptr(names);
    style_getnames(nullptr, &libs, &names), sysmem_freeptr(names);
    style_getfactorynames(&factories, &names), sysmem_freeptr(names);
    ASSERT_EQ(locals + libs + factories, 0) << "the test starts without styles";
    // Starting values the function would not answer for an empty menu, so the -1 below proves that
    // row was written.
    long row = 5, section = 5;
    t_jpopupmenu *menu = style_getmenu((object *)patcher, gensym(""), 0, &row, &section);
    EXPECT_TRUE(entries(menu).empty());
    EXPECT_EQ(row, -1);
    jpopupmenu_destroy(menu);
    EXPECT_EQ(style_getmenu(nullptr, gensym(""), 0, &row, &section), nullptr);

    style_store(patcher, gensym("A"), made("A", 10));
    style_store(patcher, gensym("B"), made("B", 11));
    _style *l = made("L", 12);
    style_setparent(l, gensym("A"));
    style_store(nullptr, gensym("L"), l);
    style_storefactory(gensym("F"), made("F", 13), 0);
    style_storefactory(gensym("G"), made("G", 14), 0);
    menu = style_getmenu(patcher, gensym("G"), 0, &row, &section);
    EXPECT_EQ(entries(menu), (std::vector<std::string>{"No Style", "-", "Local Styles:", "A", "B", "Library Styles:",
                                                      "L (based on A)", "Factory Styles:", "F", "G *"}));
    // Row by row: No Style 0, separator 1, header 2, A 3, B 4, header 5, L 6, header 7, F 8, G 9.
    // Three headers stand at or above G, hence section 3.
    EXPECT_EQ(row, 9);
    EXPECT_EQ(section, 3);
    jpopupmenu_destroy(menu);
    menu = style_getmenu(patcher, gensym(""), 0, &row, &section);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(section, 0);
    for (const auto &e : entries(menu))
        EXPECT_EQ(e.find(" *"), std::string::npos) << e;
    jpopupmenu_destroy(menu);

    struct {
        long id;
        // Ids are the range start plus the index in the sorted names: 2001 is the second local
        // style, B, and 6001 the second factory style, G.
        const char *name;
    } choices[] = {{1, ""}, {2001, "B"}, {6001, "G"}, {2000, "A"}};
    for (const auto &c : choices) {
        symbol *out = nullptr;
        style_handlemenu(patcher, c.id, &out);
        ASSERT_NE(out, nullptr) << c.id;
        EXPECT_STREQ(out->name, c.name) << c.id;
    }
    // Starts as a real symbol, so that null afterwards can only come from the call.
    symbol *out = gensym("x");
    style_handlemenu(patcher, -1, &out);
    EXPECT_EQ(out, nullptr) << "a dismissed menu";
}

TEST_F(StyleMenu, ALibraryStyleIsReusedWhenEqualAndRenamedWhenNot)
{
    style_store(nullptr, gensym("Frame"), made("Frame", 20));
    // The same value as the library's Frame, so the merge should keep the name and store nothing.
    style_store(patcher, gensym("Frame"), made("Frame", 20));
    symbol *name = gensym("Frame");
    style_merge(patcher, &name);
    EXPECT_STREQ(name->name, "Frame");
    long count = 0;
    symbol **names = nullptr;
    style_getnames(patcher, &count, &names), sysmem_freeptr(names);
    EXPECT_EQ(count, 1) << "nothing stored";

    style_remove(patcher, gensym("Frame"), 0);
    style_store(patcher, gensym("Frame"), made("Frame", 30));
    // With Frame different and Frame-1 taken, the search has to pass over one held name before it
    // finds a free one.
    style_store(patcher, gensym("Frame-1"), made("Frame-1", 31));
    name = gensym("Frame");
    style_merge(patcher, &name);
    EXPECT_STREQ(name->name, "Frame-2");
    _style *copy = style_lookup(patcher, gensym("Frame-2"));
    ASSERT_NE(copy, nullptr);
    // The copy has to equal the library style although its name is now Frame-2.
    EXPECT_TRUE(style_equal(copy, style_lookup(nullptr, gensym("Frame"))));
}

} // namespace
