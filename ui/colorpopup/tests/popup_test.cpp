// The colour popup window: its size and swatch grid for each kind of
// owner, one popup at a time, swatches, variations, opacity and the hex
// menu changing the well's colour, and a fill's gradient parts.
#include "ui/colorpopup/tests/cptest.h"

#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/desktop/popover.h"
#include "ui/colour/colorpanel.h"
#include "ui/popupmenu/jpopupmenu.h"

using namespace cptest;

namespace {

// Opens the popup on the fixture's colour well, works its parts and checks what reaches the well's
// attributes. Click areas and the grid get mouse calls through the fixture, while icons are worked
// by sending the notification that a click on them would cause. Menus need answer() before the
// press, because the press shows the menu and takes the answer at once. Swatch colours are
// compared with the palette's own floats, where swatch i starts at float 4 * i.
_rect rect_of(object *o)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect((_jbox *)o, &r);
    return r;
}

class Popup : public PopupTest {};

TEST_F(Popup, HeightAndGridFollowTheFlags)
{
    VEKTEST_NEEDS_DISPLAY();
    // The grid ends the same 83 above the bottom in every row (286 - 203, 247 - 164, 312 - 229).
    // Dropping the captions takes 39 off both numbers, and a toolbar or tab adds 26 to both.
    struct row {
        long flags;
        double height, gridtop;
        bool toolbar, tab;
    } rows[] = {
        {3, 286, 203, false, false},   // bit 2 has no effect here
        {2, 247, 164, false, false},
        {COLORPOPUP_CAPTIONS | COLORPOPUP_FILL, 312, 229, true, false},
        {COLORPOPUP_CAPTIONS | COLORPOPUP_DYNAMIC, 312, 229, false, true},
    };
    for (const row &r : rows) {
        // Opening again replaces the popup of the row before, so nothing is closed in between.
        ASSERT_NE(open(r.flags), nullptr) << r.flags;
        _rect def = {0, 0, 0, 0};
        jpatcher_get_defrect((_jpatcher *)colorpopup_getpatcher(popup), &def);
        EXPECT_EQ(def.width, 204) << r.flags;
        EXPECT_EQ(def.height, r.height) << r.flags;
        // The owner's middle is 100 + 20 and half of the popup's width is 102, so the left edge is
        // at 18.
        EXPECT_EQ(def.x, 100 + 20 - 102) << "centred under the owner";
        EXPECT_EQ(rect_of(part("grid")).y, r.gridtop) << r.flags;
        EXPECT_EQ(part("fillmode") != nullptr, r.toolbar) << r.flags;
        EXPECT_EQ(part("tab") != nullptr, r.tab) << r.flags;
    }
}

TEST_F(Popup, ThePopupStaysOnTheDisplayOfItsOwner)
{
    VEKTEST_NEEDS_DISPLAY();
    _rect d = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, &d, _pt{10, 10});
    ASSERT_GT(d.width, 300);
    // Positions are relative to the display's rectangle, so its origin need not be 0. Centred
    // under an owner at d.x, the popup would start at d.x + 20 - 102, which is 82 off the display,
    // so it moves to d.x. In the last row 10 remain below the owner, too few for the height of
    // 286, so the popup's bottom meets the owner's top.
    struct row {
        const char *what;
        _rect owner;
        double left, top;
    } rows[] = {
        {"under the owner", {d.x + 200, d.y + 10, 40, 20}, d.x + 200 + 20 - 102, d.y + 30},
        {"a left edge off the display moves right", {d.x, d.y + 10, 40, 20}, d.x, d.y + 30},
        {"a right edge off the display moves left", {d.x + d.width - 20, d.y + 10, 20, 20}, d.x + d.width - 204,
         d.y + 30},
        {"no room below: above the owner", {d.x + 200, d.y + d.height - 30, 40, 20}, d.x + 200 + 20 - 102,
         d.y + d.height - 30 - 286},
    };
    for (const row &r : rows) {
        ASSERT_NE(open_at(COLORPOPUP_CAPTIONS, r.owner), nullptr) << r.what;
        _rect def = {0, 0, 0, 0};
        jpatcher_get_defrect((_jpatcher *)colorpopup_getpatcher(popup), &def);
        EXPECT_EQ(def.x, r.left) << r.what;
        EXPECT_EQ(def.y, r.top) << r.what;
    }
}

TEST_F(Popup, ClickAreasLieOverTheirLabels)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    const std::pair<const char *, const char *> pairs[] = {{"next", "nextscreen"},
                                                           {"previous", "previousscreen"},
                                                           {"palettename", "palettescreen"},
                                                           {"hexlabel", "hexscreen"},
                                                           {"variationlabel", "variationscreen"}};
    for (auto [label, screen] : pairs) {
        const _rect r = rect_of(part(label));
        long hit = 0, index = 0;
        _jbox *b = nullptr;
        // Asks for the box under the middle of the label. It has to be the click area, since a
        // label on top would take the mouse and the area's menu or step would not run.
        jpatcher_hittest((_jpatcher *)colorpopup_getpatcher(popup), colorpopup_getview(popup), &hit, &b, &index,
                         r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ((object *)b, part(screen)) << label;
    }
}

TEST_F(Popup, ASecondPopupClosesTheFirst)
{
    VEKTEST_NEEDS_DISPLAY();
    object *first = open(COLORPOPUP_CAPTIONS);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(colorpopup_current(), first);
    object *holder = (object *)object_method(colorpopup_getview(first), gensym("getholder"), nullptr);
    // A SafePointer turns null when its component is deleted, so the window can still be asked
    // about after the first popup has closed.
    juce::Component::SafePointer<juce::Component> window(jpopupholder_getholder(holder));
    ASSERT_NE(window.getComponent(), nullptr);
    EXPECT_TRUE(window->isVisible());
    object *second = open(COLORPOPUP_CAPTIONS);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(colorpopup_current(), second);
    EXPECT_EQ(window.getComponent(), nullptr) << "the first popup's window is gone";
}

TEST_F(Popup, SwatchesVariationsAndOpacityChangeTheWell)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    // the first host colour palette follows the three user palettes
    while (colorpopup_currentpalette() < 3)
        release("nextscreen");
    _dictionary *p = colorpopup_getpalette(3);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(p, gensym("colors"), &ac, &av), VEK_ERR_NONE);
    click_grid(1, 0);
    // Swatch 1 takes the floats 4 to 7.
    const _jrgba swatch = {atom_getfloat(av + 4), atom_getfloat(av + 5), atom_getfloat(av + 6), atom_getfloat(av + 7)};
    expect_rgba(well_color(), swatch.red, swatch.green, swatch.blue, swatch.alpha, "a swatch");

    // the darkest variation mixes 0.6 of black in
    object *v = part("variations");
    auto down = (void (*)(object *, object *, _pt, long))zgetfn(v, gensym("mousedown"));
    // The strip is 198 wide, so 5 from its right end falls on the last and darkest variation.
    down(v, colorpopup_getview(popup), _pt{198 - 5, 15}, 0);
    // Mixing in 0.6 of black leaves 0.4 of each channel, so 0.5 becomes 0.2; the opacity is not
    // touched.
    expect_rgba(well_color(), swatch.red * 0.4, swatch.green * 0.4, swatch.blue * 0.4, swatch.alpha, "a variation");

    // the slider's value is the opacity in percent
    object *slider = part("slider");
    auto drag = (void (*)(object *, object *, _pt, long))zgetfn(slider, gensym("mousedown"));
    // The track starts at 5 and is 95 long, so its middle, 52.5, means 50 percent. The tolerance
    // below leaves room for one whole percent.
    drag(slider, colorpopup_getview(popup), _pt{5 + 95.0 / 2, 6}, 0);
    EXPECT_NEAR(well_color().alpha, 0.5, 0.011);
    EXPECT_NEAR(well_color().red, swatch.red * 0.4, 1e-4) << "opacity keeps the colour";
}

TEST_F(Popup, HexMenuCopiesAndPastesWithThePasteRule)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    answer("Copy Hex");
    press("hexscreen");
    ASSERT_GE(shown.size(), 4u);
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, in hex 33, 66 and 99.
    EXPECT_EQ(shown[0].text, "Copy Hex Value (336699)");
    EXPECT_EQ(shown[1].text, "Copy Float Values (0.200 0.400 0.600 1.000)");
    EXPECT_EQ(shown[3].text, "Paste");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "336699");
    struct row {
        const char *text;
        // Three numbers get an opacity of 1, hex 80 is 128 / 255 = 0.50196, and numbers outside 0
        // to 1 are clamped.
        double r, g, b, a;
    } rows[] = {{"1 0.5 0", 1, 0.5, 0, 1}, {"ff8000", 1, 0.50196, 0, 1}, {"2 -1 0.5 0.5", 1, 0, 0.5, 0.5}};
    for (const row &r : rows) {
        juce::SystemClipboard::copyTextToClipboard(r.text);
        answer("Paste");
        press("hexscreen");
        expect_rgba(well_color(), r.r, r.g, r.b, r.a, r.text);
    }
    juce::SystemClipboard::copyTextToClipboard("not a colour");
    answer("Paste");
    press("hexscreen");
    // The colour is still the one pasted by the last row above.
    expect_rgba(well_color(), 1, 0, 0.5, 0.5, "unreadable text changes nothing");
}

TEST_F(Popup, ThePickerIconOpensTheColourPanelWhoseColourReachesTheWell)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    ASSERT_NE(colorpanel_instance(), nullptr);
    // The popup listens to its icon boxes, so the notification stands in for a click on the
    // picker.
    object_notify(part("picker"), gensym("mouseup"), nullptr);
    object *proxy = colorpanel_attachedproxy();
    ASSERT_NE(proxy, nullptr) << "the panel works for the well";
    _jrgba red = {1, 0, 0, 1};
    colorpanel_colorchanged(colorpanel_instance(), &red);
    // Lets the message loop run before the well is read, so that a change waiting there has
    // arrived.
    viewtest::pump();
    expect_rgba(well_color(), 1, 0, 0, 1, "the panel's colour");
    expect_rgba(rgba_of(well, "pickercolor"), 1, 0, 0, 1, "as the picker colour");
}

TEST(PasteRule, NumbersAreClampedAndHexIsRRGGBB)
{
    // Leading blanks and a # are accepted and a nan counts as 0. Two numbers are too few, and four
    // hex digits are not RRGGBB, so both are refused.
    struct row {
        const char *text;
        long ok;
        double r, g, b, a;
    } rows[] = {{"0.1 0.2 0.3", 1, 0.1, 0.2, 0.3, 1}, {"  #00ff80", 1, 0, 1, 128 / 255.0, 1},
                {"1 2", 0, 0, 0, 0, 0},          {"ff80", 0, 0, 0, 0, 0},
                {"nan 0 0 1", 1, 0, 0, 0, 1},    {"", 0, 0, 0, 0, 0}};
    for (const row &r : rows) {
        _jrgba c = {0, 0, 0, 0};
        EXPECT_EQ(colorpopup_parsecolortext(r.text, &c), r.ok) << r.text;
        // The colour is compared just for text that was accepted; the zeros in the refused rows
        // are fillers.
        if (r.ok)
            expect_rgba(c, r.r, r.g, r.b, r.a, r.text);
    }
}

TEST_F(Popup, AFillSwitchesToGradientAndTheColour2IconSteersTheSwatches)
{
    VEKTEST_NEEDS_DISPLAY();
    object_attr_setchar(well, gensym("isfillattr"), 1);
    ASSERT_NE(open(COLORPOPUP_CAPTIONS | COLORPOPUP_FILL), nullptr);
    answer("Gradient");
    press("fillmodescreen");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Color Fill");
    // The items were recorded before the choice was applied, so the old mode still has the tick.
    EXPECT_TRUE(shown[0].ticked);
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 1);
    EXPECT_FALSE(jbox_get_hidden((_jbox *)part("color2icon")));
    // Read after the switch to a gradient, so that later differences can come from the swatch
    // click alone.
    const _jrgba before1 = well_color("color1");
    // Makes colour 2 the target of the swatches; without this the click would not be aimed at it.
    object_notify(part("color2icon"), gensym("mouseup"), nullptr);
    while (colorpopup_currentpalette() < 3)
        release("nextscreen");
    click_grid(2, 1);
    _jrgba c2 = well_color("color2");
    _dictionary *p = colorpopup_getpalette(3);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(p, gensym("colors"), &ac, &av);
    // Column 2 of row 1 is swatch 12, whose floats start at 12 * 4 = 48.
    expect_rgba(c2, atom_getfloat(av + 48), atom_getfloat(av + 49), atom_getfloat(av + 50), atom_getfloat(av + 51),
                "colour 2 took the swatch");
    expect_rgba(well_color("color1"), before1.red, before1.green, before1.blue, before1.alpha, "colour 1 stays");
    // the settings icon shows the gradient editor in place of the palette
    object_notify(part("settingsicon"), gensym("mouseup"), nullptr);
    EXPECT_FALSE(jbox_get_hidden((_jbox *)part("gradient")));
    EXPECT_TRUE(jbox_get_hidden((_jbox *)part("grid")));
    object_attr_setfloat(part("gradient"), gensym("angle"), 90);
    object_notify(part("gradient"), gensym("fill_dictionary_changed"), nullptr);
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 1) << "the edited gradient went to the well";
    // Going back to a plain fill must also hide the icon for colour 2, which has no meaning there.
    answer("Color Fill");
    press("fillmodescreen");
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 0);
    EXPECT_TRUE(jbox_get_hidden((_jbox *)part("color2icon")));
}

TEST_F(Popup, TheDynamicTabHidesThePaletteAndItsClicksDoNothing)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS | COLORPOPUP_DYNAMIC), nullptr);
    object *tab = part("tab");
    ASSERT_NE(tab, nullptr);
    // Tab 1 is Dynamic and tab 0 Fixed; setting the attribute switches the parts as a click on the
    // tab would.
    object_attr_setlong(tab, gensym("activetab"), 1);
    EXPECT_TRUE(jbox_get_hidden((_jbox *)part("grid")));
    EXPECT_FALSE(jbox_get_hidden((_jbox *)part("dynamicname")));
    const long before = colorpopup_currentpalette();
    // release() calls the box's method directly, so the click arrives although the palette's parts
    // are hidden, and the popup itself has to ignore it.
    release("nextscreen");
    EXPECT_EQ(colorpopup_currentpalette(), before);
    object_attr_setlong(tab, gensym("activetab"), 0);
    EXPECT_FALSE(jbox_get_hidden((_jbox *)part("grid")));
    EXPECT_TRUE(jbox_get_hidden((_jbox *)part("dynamicname")));
}

} // namespace
