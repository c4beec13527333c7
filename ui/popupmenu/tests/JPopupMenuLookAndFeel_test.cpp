// A popup menu's own look: its minimum item width (separators too), its
// font measuring its items while other menus keep theirs, and the menu a
// toolkit popup lays out with it.
#include "ui/popupmenu/JPopupMenuLookAndFeel.h"
#include "ui/shellui/tests/look/looktest.h"

#include <gtest/gtest.h>

namespace {

// Gathers the two output arguments of the look's measuring call into one point, width in x and
// height in y, so the tests can compare a whole size in one expectation.
juce::Point<int> idealSize(juce::LookAndFeel &look, const juce::String &text, bool separator, int standard = 0)
{
    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize(text, separator, standard, w, h);
    return {w, h};
}

TEST(JPopupMenuLookAndFeel, StartsAsTheApplicationLook)
{
    JPopupMenuLookAndFeel menu;
    VekLookAndFeel app;
    EXPECT_EQ(menu.getMinimumItemWidth(), 0);
    EXPECT_EQ(menu.getPopupMenuFont(), app.getPopupMenuFont());
    EXPECT_EQ(menu.menuItemHeightFactor, 1.5);
    EXPECT_EQ(menu.menuStyle, 1);
    EXPECT_EQ(idealSize(menu, "Item", false), idealSize(app, "Item", false));
}

TEST(JPopupMenuLookAndFeel, MinimumWidthWidensNarrowItemsAndSeparators)
{
    JPopupMenuLookAndFeel menu;
    // The natural width depends on the font of the machine, so it is measured and not written
    // down; the check after it makes sure that a minimum of 200 really widens the item.
    const int natural = idealSize(menu, "Go", false).x;
    ASSERT_LT(natural, 200);
    struct Case {
        int minimum;
        const char *text;
        bool separator;
        int width;
    } cases[] = {
        {200, "Go", false, 200},
        {0, "Go", false, natural},
        {200, "", true, 200},
        {0, "", true, 50},
        {20, "Go", false, natural},   // never narrows
    };
    for (const Case &c : cases) {
        // One look goes through all the cases, so a row with minimum 0 after one with 200 also
        // shows that the earlier minimum leaves nothing behind.
        menu.setMinimumItemWidth(c.minimum);
        juce::Point<int> size = idealSize(menu, c.text, c.separator);
        EXPECT_EQ(size.x, c.width) << c.minimum << " " << c.text;
        // 21 is the 14 point font times the height factor 1.5; a separator is 10 high.
        EXPECT_EQ(size.y, c.separator ? 10 : 21);   // the height stays
    }
}

TEST(JPopupMenuLookAndFeel, ItsFontMeasuresItsItemsOnly)
{
    JPopupMenuLookAndFeel big, other;
    big.setPopupFont(juce::Font(VekLookAndFeel::systemFontName(), 20.0f, juce::Font::bold));
    const juce::Font twenty = big.getPopupMenuFont();
    // The height is 20 * 1.5 = 30, and the width is the text plus one item height on each side.
    EXPECT_EQ(idealSize(big, "Open", false), juce::Point<int>(twenty.getStringWidth("Open") + 2 * 30, 30));
    EXPECT_EQ(idealSize(other, "Open", false).y, 21);
    EXPECT_EQ(other.getPopupMenuFont().getHeight(), 14.0f);
}

TEST(JPopupMenuLookAndFeel, PaintsItsOwnColours)
{
    JPopupMenuLookAndFeel a, b;
    a.setColour(VekLookAndFeel::popupMenuBackgroundColourId, juce::Colours::red);
    b.setColour(VekLookAndFeel::popupMenuBackgroundColourId, juce::Colours::green);
    looktest::Canvas ca(40, 40), cb(40, 40);
    // Both looks exist with their colours set before either paints, so a colour shared between
    // them would show up in the first canvas.
    a.drawPopupMenuBackground(ca.g, 40, 40);
    b.drawPopupMenuBackground(cb.g, 40, 40);
    EXPECT_EQ(ca.at(20, 20), juce::Colours::red);
    EXPECT_EQ(cb.at(20, 20), juce::Colours::green);
}

} // namespace
