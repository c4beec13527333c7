// The application look and feel, painted headless: popup-menu metrics and
// items, scroll bar thumbs, tabs, table headers, the rounded outline path,
// and the theme colours read afresh at every paint.
#include "ui/shellui/VekLookAndFeel.h"
#include "environment/questions.h"
#include "ui/shellui/shellui.h"
#include "kernel/core.h"
#include "kernel/vek.h"
#include "style/jcolor.h"
#include "tests/support/kernel.h"
#include "ui/shellui/tests/look/looktest.h"
#include "graphics/font.h"

#include <gtest/gtest.h>

namespace {

using juce::Colour;
namespace Colours = juce::Colours;
using looktest::Canvas;
using looktest::near;
using looktest::Theme;

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR);

// The bar is painted through vek_named_colour, which asks the registry first and the table of
// defaults second. The test takes one name through both answers, then through a change of value.
TEST(VekLookAndFeel, PaintsTheThemeRegistrysColoursAndDefaultsForNamesItLacks)
{
    VekLookAndFeel look;
    // Each call paints the same look onto a new canvas, so a colour the look had kept from an
    // earlier paint would show up as a stale pixel.
    auto paintBar = [&] {
        Canvas c(50, 20);
        look.paintBarBackground(c.g, 50, 20, false, false);
        return c.at(25, 10);
    };
    juce::Colour fallback;
    // Read straight from the table of defaults (0xffdcdcdc for this name), so the expectation
    // follows the table if its value is edited.
    ASSERT_TRUE(vek_named_colour_default(VEK_SYM("patcher_inactive_tab"), fallback));
    _jrgba teal = {0.0, 0.5, 0.5, 1.0};
    if (!jcolor_lookup(VEK_SYM("patcher_inactive_tab"))) {   // a repeated run finds it registered
        // Holds only while the name is unregistered. Registration lasts beyond this test, so under
        // a repeated run this branch is skipped and the colour is set instead.
        EXPECT_EQ(paintBar(), fallback);
        jcolor_new(VEK_SYM("patcher_inactive_tab"), &teal, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    } else {
        jcolor_setcolor(VEK_SYM("patcher_inactive_tab"), &teal, nullptr);
    }
    // A component of 0.5 becomes 0.5 x 255 = 127.5, cut down to 127; rounding would give 128 and
    // fail here.
    EXPECT_EQ(paintBar(), Colour::fromRGB(0, 127, 127));
    _jrgba plum = {0.5, 0.0, 0.5, 1.0};
    jcolor_setcolor(VEK_SYM("patcher_inactive_tab"), &plum, nullptr);
    EXPECT_EQ(paintBar(), Colour::fromRGB(127, 0, 127));   // nothing cached between paints

    // Starts out red so that the second check can tell an untouched output from one overwritten
    // with some default.
    juce::Colour unknown = Colours::red;
    EXPECT_FALSE(vek_named_colour(VEK_SYM("no_such_colour_name"), unknown));
    EXPECT_EQ(unknown, Colours::red);
}

// Pins the values a fresh look starts with. The menu tests below compute their expected sizes from
// them, such as 14 x 1.5 = 21 for an item's height.
TEST(VekLookAndFeel, StartsWithItsMenuDefaultsAndColours)
{
    VekLookAndFeel look;
    EXPECT_EQ(look.menuItemHeightFactor, 1.5);
    EXPECT_EQ(look.menuItemMargin, 0);
    EXPECT_EQ(look.menuStyle, 1);
    EXPECT_EQ(look.findColour(juce::PopupMenu::headerTextColourId), Colour::fromRGB(128, 128, 128));
    // Colour() is fully transparent: the toolkit's own background id stays empty, and the menu's
    // fill comes from the look's separate id checked next.
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), Colour());
    EXPECT_EQ(look.findColour(VekLookAndFeel::popupMenuBackgroundColourId),
              Colour::fromRGB(198, 198, 198).withAlpha(0.95f));
    juce::Font font = look.getPopupMenuFont();
    EXPECT_EQ(font.getHeight(), 14.0f);
    EXPECT_TRUE(font.isBold());
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 15);
    EXPECT_EQ(look.getPopupMenuBorderSize(), 1);

    // The toolkit does not own the default look, so it has to be withdrawn again before this local
    // one goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    EXPECT_EQ(VekLookAndFeel::getDefault(), &look);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // With null the toolkit falls back on a look of its own; getDefault answers null then, rather
    // than that other look.
    EXPECT_EQ(VekLookAndFeel::getDefault(), nullptr);
}

// Without a given standard height an item is 1.5 times the font's height; with one, the font must
// fit it. The margin is added on both sides, and a margin of 0 stands for the item's own height.
TEST(VekLookAndFeel, IdealPopupMenuItemSizes)
{
    VekLookAndFeel look;
    const juce::Font menu = look.getPopupMenuFont();
    // Widths are measured with the look's own font rather than written as numbers, so the cases
    // hold whichever typeface the machine resolves.
    const int text = menu.getStringWidth("Open");
    const int small = juce::Font(menu).withHeight(10.0f).getStringWidth("Open");
    struct Case {
        bool separator;
        int standard, margin, width, height;
    } cases[] = {
        {true, 24, 0, 50, 12},                 // half the standard height
        {true, 0, 0, 50, 10},                  // no standard height
        {false, 0, 0, text + 2 * 21, 21},      // 14 x 1.5, margin = item height
        {false, 0, 24, text + 48, 21},         // a margin of its own
        {false, 15, 24, small + 48, 15},       // the font shrinks to 15 / 1.5
    };
    for (const Case &c : cases) {
        look.menuItemMargin = c.margin;
        // Both start at -1, which no case expects, so an output left unwritten fails.
        int w = -1, h = -1;
        look.getIdealPopupMenuItemSize("Open", c.separator, c.standard, w, h);
        EXPECT_EQ(w, c.width) << c.separator << " " << c.standard << " " << c.margin;
        EXPECT_EQ(h, c.height) << c.separator << " " << c.standard << " " << c.margin;
    }
}

// A margin of 0 again means the item's height, so text starts at 21 or 30 in the first two cases.
// A margin of 24 stays 24 whether the item is taller (40) or shorter (16).
TEST(VekLookAndFeel, PopupMenuItemTextStartsAtTheMargin)
{
    struct Case {
        int margin, height, from;
    } cases[] = {{0, 21, 21}, {0, 30, 30}, {24, 40, 24}, {24, 16, 24}};
    for (const Case &c : cases) {
        VekLookAndFeel look;
        look.menuItemMargin = c.margin;
        look.setColour(juce::PopupMenu::textColourId, Colours::black);
        Canvas canvas(200, c.height);
        // The five flags are, in order: separator, active, highlighted, ticked, has a submenu.
        // Here only active is set, so the text is the only ink.
        look.drawPopupMenuItem(canvas.g, {0, 0, 200, c.height}, false, true, false, false, false, "Hello", "", nullptr,
                               nullptr);
        int first = canvas.firstInkColumn();
        EXPECT_GE(first, c.from) << c.margin << "/" << c.height;
        // Three columns of slack allow for the blank space a glyph carries on its left before its
        // first inked pixel.
        EXPECT_LE(first, c.from + 3) << c.margin << "/" << c.height;
    }
}

// Texts are left empty wherever the highlight, tick or arrow is examined, so that the part under
// test is the only thing that can leave ink.
TEST(VekLookAndFeel, PopupMenuItemHighlightTicksAndSubmenuArrow)
{
    VekLookAndFeel look;
    look.setColour(juce::PopupMenu::textColourId, Colours::black);
    look.setColour(juce::PopupMenu::highlightedBackgroundColourId, Colours::blue);
    look.setColour(juce::PopupMenu::highlightedTextColourId, Colours::white);
    {
        Canvas c(100, 20);
        look.drawPopupMenuItem(c.g, {0, 0, 100, 20}, false, true, true, false, false, "", "", nullptr, nullptr);
        // The highlight is inset by one pixel on each side: (1, 1) and (98, 18) are filled, while
        // the outermost corners (0, 0) and (99, 19) stay clear.
        EXPECT_EQ(c.at(1, 1), Colours::blue);
        EXPECT_EQ(c.at(98, 18), Colours::blue);
        EXPECT_EQ(c.at(0, 0).getAlpha(), 0);
        EXPECT_EQ(c.at(99, 19).getAlpha(), 0);
    }
    {
        // Inactive items draw at 0.3 opacity.
        Canvas c(100, 20);
        look.drawPopupMenuItem(c.g, {0, 0, 100, 20}, false, false, false, false, false, "Wide Item", "", nullptr, nullptr);
        int strongest = 0;
        for (int x = 0; x < 100; x++)
            for (int y = 0; y < 20; y++)
                strongest = std::max(strongest, int(c.at(x, y).getAlpha()));
        EXPECT_GT(strongest, 40);
        // Opaque black at 0.3 opacity has an alpha of about 0.3 x 255 = 76, so 80 is just above
        // it. The lower bound of 40 leaves room for thin strokes that never cover a whole pixel.
        EXPECT_LE(strongest, 80);
    }
    // A tick shows in the standard style only, in the margin column.
    for (int style : {1, 2}) {
        look.menuStyle = style;
        Canvas c(100, 20);
        look.drawPopupMenuItem(c.g, {0, 0, 100, 20}, false, true, false, true, false, "", "", nullptr, nullptr);
        if (style == 1) {
            // With no margin set the column is as wide as the item is high, 20 here, and the tick
            // keeps two pixels clear of either side.
            EXPECT_GE(c.firstInkColumn(), 2);
            EXPECT_LT(c.firstInkColumn(), 18);
        } else {
            EXPECT_TRUE(c.blank());
        }
    }
    // The loop above ends with style 2, so the standard style is put back before the arrow is
    // drawn.
    look.menuStyle = 1;
    Canvas c(100, 20);
    look.drawPopupMenuItem(c.g, {0, 0, 100, 20}, false, true, false, false, true, "", "", nullptr, nullptr);
    // The width is 100 and the height 20, so 100 - 0.6 x 20 = 88.
    EXPECT_EQ(c.firstInkColumn(), 88);   // the arrow starts 0.6 x height from the right
}

// Style 1 leaves the corner pixel clear and asks the window system for a shadow; style 2 inks
// right into the corner and asks for none. Both need a semi-transparent window.
TEST(VekLookAndFeel, PopupMenuBackgroundAndWindowFlagsFollowTheStyle)
{
    VekLookAndFeel look;
    look.setColour(VekLookAndFeel::popupMenuBackgroundColourId, Colours::white);
    look.setColour(juce::PopupMenu::textColourId, Colours::black);
    struct Case {
        int style;
        bool cornerInked;
        int flags;
    } cases[] = {
        {1, false, juce::ComponentPeer::windowIsSemiTransparent | juce::ComponentPeer::windowHasDropShadow},
        {2, true, juce::ComponentPeer::windowIsSemiTransparent},
    };
    for (const Case &k : cases) {
        look.menuStyle = k.style;
        Canvas c(50, 30);
        look.drawPopupMenuBackground(c.g, 50, 30);
        EXPECT_EQ(c.at(25, 15), Colours::white);
        EXPECT_EQ(c.at(0, 0).getAlpha() > 128, k.cornerInked) << k.style;
        if (k.cornerInked) {
            // In style 2 the left edge carries a border in the menu's text colour, which was set
            // to black above.
            EXPECT_TRUE(near(c.at(0, 15), Colours::black));
        }
        EXPECT_EQ(look.getMenuWindowFlags(), k.flags);
    }
}

// An ordinary bar paints fixed greys, darker under the mouse, while a fading bar takes its two
// colours from the theme. The theme colours are set to blue and red so that neither can be
// mistaken for a grey.
TEST(VekLookAndFeel, ScrollbarThumbs)
{
    Theme theme;
    theme.set("scrollbar_fading_nonmouseover", Colours::blue);
    theme.set("scrollbar_fading_mouseover", Colours::red);
    VekLookAndFeel look;
    struct Case {
        bool fading;
        double visible;
        int thumbSize;
        bool over;
        bool drawn;
        Colour colour;
    } cases[] = {
        {false, 100, 100, false, false, {}},                       // whole range visible: no thumb
        {false, 50, 50, false, true, Colour::fromRGB(193, 193, 193)},
        {false, 50, 50, true, true, Colour::fromRGB(125, 125, 125)},
        {true, 100, 100, false, true, Colours::blue},                // a fading bar always shows it
        {true, 50, 50, true, true, Colours::red},
        {true, 50, 0, false, false, {}},                           // no thumb size, nothing
    };
    for (const Case &k : cases) {
        juce::ScrollBar bar(true);
        // The look learns from this property of the component whether the bar fades, so it has to
        // be set before the paint.
        bar.getProperties().set("fadesOut", k.fading);
        bar.setRangeLimits(0, 100);
        // The limits are 0 to 100, so a visible size of 100 covers the whole range and 50 covers
        // half of it.
        bar.setCurrentRange(0, k.visible);
        Canvas c(15, 100);
        look.drawScrollbar(c.g, bar, 0, 0, 15, 100, true, 0, k.thumbSize, k.over, false);
        EXPECT_EQ(!c.blank(), k.drawn) << k.fading << " " << k.visible << " " << k.thumbSize;
        if (k.drawn) {
            // Row 25 lies within a thumb that starts at 0 and is 50 or 100 long. The column
            // differs because the two kinds of bar are sampled at different places across their
            // width of 15.
            EXPECT_TRUE(near(c.at(k.fading ? 5 : 8, 25), k.colour)) << c.at(8, 25).toDisplayString(true);
        }
    }
}

// One look and one button serve all the cases, so going from red to green shows that the colour is
// read at the paint and not when either was made.
TEST(VekLookAndFeel, ButtonOutlineTakesTheThemeColourAtEveryPaint)
{
    Theme theme;
    VekLookAndFeel look;
    juce::TextButton button("Go");
    button.setBounds(0, 0, 80, 24);
    struct Case {
        Colour theme;
        bool enabled;
        float alpha;   // outside an active window
    } cases[] = {{Colours::red, true, 0.85f}, {Colours::green, true, 0.85f}, {Colours::green, false, 0.5f}};
    for (const Case &k : cases) {
        theme.set("vekwindow_posttext", k.theme);
        button.setEnabled(k.enabled);
        Canvas c(80, 24);
        look.drawButtonBackground(c.g, button, Colours::yellow, false, false);
        EXPECT_TRUE(near(c.at(0, 12), k.theme.withAlpha(k.alpha))) << c.at(0, 12).toDisplayString(true);
        // The yellow handed in as the background must not appear: the middle of the button stays
        // fully transparent.
        EXPECT_EQ(c.at(40, 12).getAlpha(), 0);   // an outline only
    }
    // The text takes it too.
    theme.set("vekwindow_posttext", Colours::blue);
    button.setEnabled(true);
    Canvas c(80, 24);
    look.drawButtonText(c.g, button, false, false);
    // This reads the button, not the canvas: drawButtonText stores the theme colour on the button
    // itself. The local look was never attached to the button, so a colour set only there would
    // not be found.
    EXPECT_EQ(button.findColour(juce::TextButton::textColourOffId), Colours::blue);
}

// A tab is as wide as its text plus 30, with a least width of 60 that does not apply to the
// one-letter name.
TEST(VekLookAndFeel, TabWidthsAndFills)
{
    Theme theme;
    theme.set("patcher_active_tab", Colours::white);
    theme.set("patcher_inactive_tab", Colours::grey);
    VekLookAndFeel look;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&look);
    bar.addTab("x", Colours::white, -1);
    bar.addTab("ab", Colours::white, -1);
    bar.addTab("A long tab name", Colours::white, -1);
    bar.setCurrentTabIndex(0);
    // Has to match the font the look measures tabs with; the expected width then holds even where
    // this family is replaced by another.
    const juce::Font tabfont("Lucida Grande", 13.6f, juce::Font::bold);
    EXPECT_EQ(look.getTabButtonBestWidth(*bar.getTabButton(0), 20), juce::roundToInt(tabfont.getStringWidthFloat("x") + 30));
    EXPECT_LT(look.getTabButtonBestWidth(*bar.getTabButton(0), 20), 60);
    // The two letters plus 30 would fall short of 60, so the least width applies, whereas "x"
    // above keeps its natural width.
    EXPECT_EQ(look.getTabButtonBestWidth(*bar.getTabButton(1), 20), 60);
    EXPECT_GT(look.getTabButtonBestWidth(*bar.getTabButton(2), 20), 60);

    for (int i : {0, 1}) {
        juce::TabBarButton &tab = *bar.getTabButton(i);
        tab.setBounds(0, 0, 60, 24);
        juce::Path shape;
        look.createTabButtonShape(tab, shape, false, false);
        // The shape fills the tab's whole 60 x 24 area, so the pixel sampled in the middle shows
        // the fill.
        EXPECT_EQ(shape.getBounds(), juce::Rectangle<float>(60, 24));
        Canvas c(60, 24);
        look.fillTabButtonShape(tab, c.g, shape, false, false);
        // Tab 0 was made the current one, so it takes the active colour and tab 1 the inactive
        // one.
        EXPECT_EQ(c.at(30, 12), i == 0 ? Colours::white : Colours::grey) << i;
    }
    bar.setLookAndFeel(nullptr);
}

// The arrow sits near the right edge around the middle row, 10. Column 89 is inked just below the
// middle for a forward sort and just above it for a backward one, which tells the two directions
// apart.
TEST(VekLookAndFeel, TableHeaderSortArrowPointsTheSortDirection)
{
    Theme theme;
    theme.set("toolbar_enabled_on", Colours::red);
    VekLookAndFeel look;
    juce::TableHeaderComponent header;
    header.addColumn("Name", 1, 100);
    struct Case {
        int flags;
        int inkedRow, clearRow;
    } cases[] = {{juce::TableHeaderComponent::sortedForwards, 11, 7},
                 {juce::TableHeaderComponent::sortedBackwards, 9, 13}};
    for (const Case &k : cases) {
        Canvas c(100, 20);
        look.drawTableHeaderColumn(c.g, header, "", 1, 100, 20, false, false, k.flags);
        // The wider tolerance of 60 accepts pixels that the small arrow's slanted edges cover only
        // in part.
        EXPECT_TRUE(near(c.at(89, k.inkedRow), Colours::red, 60)) << k.flags;
        EXPECT_EQ(c.at(89, k.clearRow).getAlpha(), 0) << k.flags;
    }
    Canvas c(100, 20);
    look.drawTableHeaderColumn(c.g, header, "", 1, 100, 20, false, false, 0);
    // With an empty name and no sort flag nothing is left to draw, so the ink found above belongs
    // to the arrow.
    EXPECT_TRUE(c.blank());
}

// The first and last flags curve two opposite corners, top left and bottom right, and the two
// flags between them leave the others square. The bounds stay the full rectangle either way.
TEST(VekLookAndFeel, RoundedPathCurvesOnlyTheChosenCorners)
{
    juce::Path p;
    createRoundedPath(p, 0, 0, 40, 20, 5, true, false, false, true);
    EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(0, 0, 40, 20));
    // With a radius of 5 the corner's arc is centred on (5, 5). The point (0.5, 0.5) is about 6.4
    // away from it, so it falls outside the path.
    EXPECT_FALSE(p.contains(0.5f, 0.5f));     // top left: curved
    EXPECT_TRUE(p.contains(39.5f, 0.5f));     // top right: square
    EXPECT_FALSE(p.contains(39.5f, 19.5f));   // bottom right: curved
    EXPECT_TRUE(p.contains(0.5f, 19.5f));     // bottom left: square
    EXPECT_TRUE(p.contains(20, 10));
}

TEST(VekLookAndFeel, SmallPartsItMakes)
{
    VekLookAndFeel look;
    juce::TextEditor editor;
    // The create calls of a look hand over a bare pointer that the caller owns, hence the
    // unique_ptr around each result in this test.
    std::unique_ptr<juce::CaretComponent> caret(look.createCaretComponent(&editor));
    caret->setCaretPosition({10, 2, 5, 14});
    // The caret is one pixel wide whatever width it is given: 5 goes in and 1 comes out, with
    // position and height kept.
    EXPECT_EQ(caret->getBounds(), juce::Rectangle<int>(10, 2, 1, 14));

    juce::Toolbar toolbar;
    std::unique_ptr<juce::Button> overflow(look.createToolbarMissingItemsButton(toolbar));
    EXPECT_EQ(overflow->getName(), "DummyToolbarMissingItemsButton");
    EXPECT_FALSE(overflow->getWantsKeyboardFocus());

    for (auto style : {juce::Slider::LinearBar, juce::Slider::LinearHorizontal}) {
        juce::Slider slider(style, juce::Slider::TextBoxLeft);
        slider.setColour(juce::Slider::textBoxBackgroundColourId, Colours::yellow);
        slider.setColour(juce::Slider::textBoxTextColourId, Colours::navy);
        std::unique_ptr<juce::Label> label(look.createSliderTextBox(slider));
        const bool bar = style == juce::Slider::LinearBar;
        EXPECT_EQ(label->getName(), "n");
        // For a bar slider the label has no background of its own, and while editing it takes the
        // slider's colour at 0.7 opacity. Other styles use the slider's colour in full for both.
        EXPECT_EQ(label->findColour(juce::Label::backgroundColourId), bar ? Colour() : Colours::yellow);
        EXPECT_EQ(label->findColour(juce::Label::backgroundWhenEditingColourId), Colours::yellow.withAlpha(bar ? 0.7f : 1.0f));
        EXPECT_EQ(label->findColour(juce::Label::textColourId), Colours::navy);
        EXPECT_EQ(label->getFont().getHeight(), 14.0f);
    }

    auto sans = look.getTypefaceForFont(juce::Font("Sans Serif", 12.0f, juce::Font::plain));
    auto platform = look.getTypefaceForFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain));
    // "Sans Serif" is treated as an alias: it must lead to the same typeface as the toolkit's own
    // default sans-serif name.
    EXPECT_EQ(sans->getName(), platform->getName());
}

TEST(VekLookAndFeel, BarsAndSectionHeadersPaintTheirColours)
{
    Theme theme;
    theme.set("patcher_inactive_tab", Colours::grey);
    theme.set("toolbar_enabled_off", Colours::red);
    theme.set("toolbar_disabled_active", Colours::blue);
    VekLookAndFeel look;
    {
        Canvas c(50, 20);
        look.paintBarBackground(c.g, 50, 20, false, false);
        EXPECT_EQ(c.at(25, 10), Colours::grey);
    }
    // The triangle of a section header in the colour of its selection.
    for (bool selected : {true, false}) {
        Canvas c(100, 20);
        look.paintSectionHeader(c.g, 100, 20, selected, "", true, false, juce::Font(12.0f), "", false);
        EXPECT_TRUE(near(c.at(12, 10), selected ? Colours::red : Colours::blue)) << selected;
        // Just above the middle the gradient nears its second stop, darker when selected.
        EXPECT_TRUE(near(c.at(50, 9), Colour::fromRGB(225, 228, 243).darker(selected ? 0.4f : 0.0f), 8))
            << c.at(50, 9).toDisplayString(true);
    }
}

// Installation is not counted: the second init keeps the existing look, and a single uninit
// withdraws everything. Uninit clears the toolkit's default before it deletes the look, so the
// toolkit is never left with a deleted one.
TEST(VekLookAndFeel, IsTheDefaultAndTheDialogsAskBetweenTheShellSteps)
{
    vekshellui_init();
    ASSERT_NE(VekLookAndFeel::getDefault(), nullptr);
    EXPECT_TRUE(vek_question_has_presenter());
    vekshellui_init();   // twice is once
    VekLookAndFeel *look = VekLookAndFeel::getDefault();
    EXPECT_EQ(look, &juce::LookAndFeel::getDefaultLookAndFeel());
    vekshellui_uninit();
    EXPECT_EQ(VekLookAndFeel::getDefault(), nullptr);
    EXPECT_FALSE(vek_question_has_presenter());
}

// The outline and the tick get clearly different colours, blue and red, so the pixel checks can
// tell which of the two was painted.
TEST(VekLookAndFeel, TickBoxesAndRowsPlaceTheirParts)
{
    VekLookAndFeel look;
    juce::ToggleButton toggle("");
    toggle.setSize(100, 20);
    toggle.setColour(juce::ToggleButton::tickDisabledColourId, Colours::blue);
    toggle.setColour(juce::ToggleButton::tickColourId, Colours::red);
    for (bool ticked : {false, true}) {
        toggle.setToggleState(ticked, juce::dontSendNotification);
        Canvas c(100, 20);
        look.drawToggleButton(c.g, toggle, false, false);
        // The box: font 15, tick width 16.5, at x 4, in the outline colour.
        EXPECT_EQ(c.at(2, 10).getAlpha(), 0);
        EXPECT_GT(c.at(4, 10).getAlpha(), 60);
        // Alpha is forced to full before comparing, because the outline covers the pixel only in
        // part and just its hue matters here.
        EXPECT_TRUE(near(c.at(4, 10).withAlpha(1.0f), Colours::blue, 10)) << c.at(4, 10).toDisplayString(true);
        // Counts strongly red pixels inside the box, from column 6 to 18 and row 3 to 16, which
        // leaves out the blue outline. The count must be above zero only when the box is ticked.
        int red = 0;
        for (int x = 6; x < 19; x++)
            for (int y = 3; y < 17; y++)
                red += c.at(x, y).getRed() > 200 && c.at(x, y).getBlue() < 80;
        EXPECT_EQ(red > 0, ticked);
    }
    // Row titles start at 36, or 54 after a second icon.
    for (bool second : {false, true}) {
        Canvas c(300, 24);
        // The image is valid but cleared to transparent, so it claims its 18 columns (54 - 36)
        // without leaving ink that would be taken for the title.
        juce::Image icon(juce::Image::ARGB, 12, 12, true);
        // Starts from an invisible colour, so the title shows up only if paintRowItem chooses a
        // colour itself.
        c.g.setColour(Colours::transparentBlack);
        look.paintRowItem(c.g, 300, 24, false, false, juce::Font(13.0f), {}, second ? icon : juce::Image(), "Title", "",
                          false);
        int first = c.firstInkColumn();
        EXPECT_GE(first, second ? 54 : 36);
        EXPECT_LE(first, (second ? 54 : 36) + 3);
    }
}

} // namespace

namespace {

juce::Typeface::Ptr typeface_of_file(const char *path)
{
    juce::MemoryBlock data;
    // A file that cannot be read gives null, which the caller asserts on, so a missing font is
    // reported by its path and not as a difference in widths.
    if (!juce::File(path).loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

// A look made after the drawing layer's fonts started takes JUCE's font
// lookup; widgets must still draw with the project's font files.
TEST(VekLookAndFeel, WidgetsDrawWithTheProjectsFontFiles)
{
    jfont_init();
    VekLookAndFeel look;
    // The toolkit resolves a font's typeface through the default look, so setting it here puts the
    // look's own lookup under test.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    // The toolkit caches typefaces by name and style; without this, a face found by an earlier
    // test could be served and the new look never asked.
    juce::Typeface::clearTypefaceCache();
    // Pairs a requested family and style with the file that must answer. "Arial" and "Sans Serif"
    // are expected to come from Liberation Sans, and Lato from its own italic file.
    const struct {
        juce::String family;
        int style;
        const char *file;
    } rows[] = {
        {juce::Font::getDefaultSansSerifFontName(), juce::Font::plain,
         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"Arial", juce::Font::bold, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
        {"Sans Serif", juce::Font::plain, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"Lato", juce::Font::italic, "/usr/share/fonts/truetype/lato/Lato-Italic.ttf"},
    };
    const juce::String text = "Hamburgefonstiv 0123";
    for (const auto &w : rows) {
        juce::Typeface::Ptr file = typeface_of_file(w.file);
        ASSERT_NE(file, nullptr) << w.file;
        juce::Label label;
        label.setFont(juce::Font(w.family, 20.0f, w.style));
        juce::Typeface::Ptr face = label.getFont().getTypefacePtr();
        ASSERT_NE(face, nullptr) << w.family;
        // The width of a mixed string and the ascent together serve as a fingerprint of the font
        // file, since a typeface's name alone would not show which file was loaded.
        EXPECT_FLOAT_EQ(face->getStringWidth(text), file->getStringWidth(text)) << w.family << " " << w.file;
        EXPECT_FLOAT_EQ(face->getAscent(), file->getAscent()) << w.family << " " << w.file;
    }
    // No font is set on this label, so it shows what a widget gets by itself. Its size does not
    // matter, as a typeface's measurements do not depend on the font's height.
    juce::Label plain;
    EXPECT_FLOAT_EQ(plain.getFont().getTypefacePtr()->getStringWidth(text),
                    typeface_of_file(rows[0].file)->getStringWidth(text))
        << "a widget's own font is not the project's sans-serif";
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // Cleared once more so that later tests do not receive typefaces that were resolved through
    // this look.
    juce::Typeface::clearTypefaceCache();
}

} // namespace
