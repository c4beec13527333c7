/* The application look and feel. Every painter reads its named colours and
 * the system font name when it paints (named(), systemFontName()); the
 * instance holds only the toolkit colour table and the three public menu
 * settings, so instances made for single menus or widgets change nothing
 * outside themselves. */
#include "ui/shellui/VekLookAndFeel.h"

#include "ui/shellui/eventcontexts.h"
#include "ui/shellui/namedcolour.h"
#include "environment/builtinprefs.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

using juce::Colour;
using juce::Font;
using juce::Graphics;
using juce::Justification;
using juce::Path;
using juce::Rectangle;

constexpr float k_pi = juce::MathConstants<float>::pi;

// The colour starts as transparent black, so a lookup that leaves it untouched makes the painter
// draw nothing visible. Painters call this inside their paint code and keep no copy, so a changed
// named colour shows at the next repaint.
Colour named(symbol *name)
{
    Colour c;
    vek_named_colour(name, c);
    return c;
}

Font systemFont(float height, int style)
{
    return Font(VekLookAndFeel::systemFontName(), height, style);
}

/* A caret always one pixel wide. */
class VekCaretComponent : public juce::CaretComponent {
public:
    using juce::CaretComponent::CaretComponent;
    void setCaretPosition(const Rectangle<int> &area) override
    {
        // The base class sets bounds of its own along with the caret's timer and visibility, so
        // the one-pixel width has to be applied after it.
        juce::CaretComponent::setCaretPosition(area);
        setBounds(area.withWidth(1));
    }
};

/* A button that never shows or reacts, so toolbars have no overflow button. */
class DummyButton : public juce::Button {
public:
    DummyButton() : juce::Button("DummyToolbarMissingItemsButton") { setWantsKeyboardFocus(false); }
    void paintButton(Graphics &, bool, bool) override {}
    void clicked() override {}
    // The press, release and drag overrides keep juce::Button's own handlers from running, so a
    // press neither changes the button's state nor triggers a click.
    void mouseDown(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
};

Path triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    Path p;
    p.addTriangle(x1, y1, x2, y2, x3, y3);
    return p;
}

// The x positions are fixed and only the vertical centre follows the height. At height 20 the
// centre is 10: open gives (9,6), (13.5,14), (18,6), pointing down, and closed gives (10,5.5),
// (17,10), (10,14.5), pointing right. paintSectionHeader starts its title at 23 to clear this
// shape.
Path disclosureTriangle(int height, bool open)
{
    float mid = float(height) / 2.0f;
    return open ? triangle(9, mid - 4, 13.5f, mid + 4, 18, mid - 4) : triangle(10, mid - 4.5f, 17, mid, 10, mid + 4.5f);
}

bool topLevelWindowIsActive(juce::Component &c)
{
    // A component whose topmost parent is not a TopLevelWindow gives a null cast and so counts as
    // inactive.
    auto *window = dynamic_cast<juce::TopLevelWindow *>(c.getTopLevelComponent());
    return window && window->isActiveWindow();
}

/* An icon drawn in one colour: rendered, then used as a mask. */
void drawIconInColour(Graphics &g, const juce::Drawable &icon, Rectangle<float> area, Colour colour)
{
    // Sizes round up and are at least 1, so an empty or fractional area still gives a valid image
    // to draw into.
    int w = std::max(1, int(std::ceil(area.getWidth()))), h = std::max(1, int(std::ceil(area.getHeight())));
    juce::Image mask(juce::Image::ARGB, w, h, true);
    {
        // The inner scope ends this context before the mask is read, so that all drawing has
        // reached the image by then.
        Graphics mg(mask);
        icon.drawWithin(mg, Rectangle<float>(float(w), float(h)),
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    g.setColour(colour);
    // The last argument uses the image's alpha as a stencil for the current colour, so the icon's
    // own colours are lost and only its shape and transparency count. The position is cut to whole
    // pixels.
    g.drawImageAt(mask, int(area.getX()), int(area.getY()), true);
}

} // namespace

VekLookAndFeel::VekLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, Colour::fromRGB(128, 128, 128));
    // juce's menu window takes its opacity from this colour. Keeping it transparent lets the
    // rounded corners and the translucent fill of drawPopupMenuBackground show what lies behind,
    // and that fill uses popupMenuBackgroundColourId instead.
    setColour(juce::PopupMenu::backgroundColourId, Colour());
    setColour(popupMenuBackgroundColourId, Colour::fromRGB(198, 198, 198).withAlpha(0.95f));
}

VekLookAndFeel::~VekLookAndFeel() = default;

juce::String VekLookAndFeel::systemFontName()
{
    // Both a null symbol and an empty name fall back to Arial, so callers get a usable name in
    // either case.
    symbol *s = systemfontsym();
    return s && *s->name ? juce::String::fromUTF8(s->name) : juce::String("Arial");
}

// Gives null when the default look and feel is of another class, so callers must test the result.
VekLookAndFeel *VekLookAndFeel::getDefault()
{
    return dynamic_cast<VekLookAndFeel *>(&juce::LookAndFeel::getDefaultLookAndFeel());
}

/* ---- scroll bars ---- */

void VekLookAndFeel::drawScrollbarButton(Graphics &, juce::ScrollBar &, int, int, int, bool, bool, bool) {}

void VekLookAndFeel::drawScrollbar(Graphics &g, juce::ScrollBar &bar, int x, int y, int, int, bool vertical,
                                   int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    // A bar without the property reads as false and is drawn as an ordinary bar.
    const bool fading = bar.getProperties()["fadesOut"];
    const float inset = fading ? 2.0f : 4.0f, thickness = fading ? 7.0f : 8.0f;
    Path thumb;
    if (thumbSize > 0) {
        // The thumb is shortened by 4 pixels at each end: start 10 and size 40 give a shape from
        // 14 to 46. Across the bar only the inset and thickness count, so an ordinary vertical bar
        // fills 4 to 12 of the default 15 pixels.
        Rectangle<float> r = vertical ? Rectangle<float>(float(x) + inset, float(thumbStart + 4), thickness, float(thumbSize - 8))
                                      : Rectangle<float>(float(thumbStart + 4), float(y) + inset, float(thumbSize - 8), thickness);
        thumb.addRoundedRectangle(r, 4.0f);
    }
    const bool active = mouseOver || mouseDown;
    if (fading) {
        g.setColour(named(active ? VEK_SYM("scrollbar_fading_mouseover") : VEK_SYM("scrollbar_fading_nonmouseover")));
        g.fillPath(thumb);
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.strokePath(thumb, juce::PathStrokeType(0.4f));
        return;
    }
    // An ordinary bar shows its thumb only when the content is longer than the visible range. A
    // fading bar has returned before this test and draws whatever thumb it was given.
    if (bar.getRangeLimit().getLength() > bar.getCurrentRangeSize()) {
        g.setColour(active ? Colour::fromRGB(125, 125, 125) : Colour::fromRGB(193, 193, 193));
        g.fillPath(thumb);
    }
}

std::unique_ptr<juce::LowLevelGraphicsContext>
VekLookAndFeel::createGraphicsContext(const juce::Image &image, juce::Point<int> origin,
                                      const juce::RectangleList<int> &clip)
{
    // juce asks the look and feel for this context when a window paints through an image, which is
    // how widget painting reaches PaintContextRenderer.
    return std::make_unique<PaintContextRenderer>(image, origin, clip);
}

juce::ImageEffectFilter *VekLookAndFeel::getScrollbarEffect()
{
    return nullptr;
}

int VekLookAndFeel::getDefaultScrollbarWidth()
{
    return 15;
}

int VekLookAndFeel::getScrollbarButtonSize(juce::ScrollBar &)
{
    // Zero gives the whole length of the bar to the thumb's track, which is why
    // drawScrollbarButton can be empty.
    return 0;
}

/* The drawing layer's typefaces, so widgets draw with the project's font files. */
juce::Typeface::Ptr VekLookAndFeel::getTypefaceForFont(const Font &font)
{
    // This one spelling is swapped for juce's own default sans serif name before the typeface is
    // looked up. Height and style flags carry over, so a bold request stays bold.
    if (font.getTypefaceName() == "Sans Serif") {
        Font platform(Font::getDefaultSansSerifFontName(), font.getHeight(), font.getStyleFlags());
        return jgraphics_typeface_for_font(platform);
    }
    return jgraphics_typeface_for_font(font);
}

void VekLookAndFeel::playAlertSound() {}

/* ---- buttons ---- */

void VekLookAndFeel::drawButtonBackground(Graphics &g, juce::Button &button, const Colour &, bool highlighted, bool)
{
    // The highlighted stroke is 2 pixels wide instead of 1, so the outline moves in by another
    // half pixel. Its outer edge then stays at 0 in both states (0.5 - 0.5 and 1 - 1) and is not
    // clipped by the button.
    const float a = highlighted ? 0.5f : 0.0f;
    const float x = 0.5f + a, y = 2.5f + a;
    // A button joined on its right runs its plain outline half a pixel past its own edge, where it
    // is clipped. The neighbour's left side then draws the single dividing line.
    const float w = float(button.getWidth()) - 2 * a - (button.isConnectedOnRight() ? 0.0f : 1.0f);
    const float h = float(button.getHeight()) - 2 * y;
    Path outline;
    const bool left = !button.isConnectedOnLeft(), right = !button.isConnectedOnRight();
    // The flags go top left, top right, bottom left, bottom right, so a joined side is square at
    // both its corners. At height 25 the plain outline is 20 high and the corner size is 8.6.
    createRoundedPath(outline, x, y, w, h, h * 0.43f, left, right, left, right);

    // Only an outline is drawn, and the background colour passed in is ignored. Being disabled is
    // tested first, so a disabled button in an inactive window gets alpha 0.5, not 0.85.
    Colour c = named(VEK_SYM("vekwindow_posttext"));
    if (!button.isEnabled())
        c = c.withAlpha(0.5f);
    else if (!topLevelWindowIsActive(button))
        c = c.withAlpha(0.85f);
    g.setColour(c);
    g.strokePath(outline, juce::PathStrokeType(highlighted ? 2.0f : 1.0f));
}

void VekLookAndFeel::drawButtonText(Graphics &g, juce::TextButton &button, bool highlighted, bool down)
{
    Colour c = named(VEK_SYM("vekwindow_posttext"));
    if (highlighted && button.isEnabled())
        c = c.brighter(0.1f);
    // The base painter reads its text colour from the button, so the colour must be stored there
    // before the call. This replaces, at each paint, a text colour that other code set on the
    // button.
    button.setColour(juce::TextButton::textColourOffId, c);
    button.setColour(juce::TextButton::textColourOnId, c);
    juce::LookAndFeel_V2::drawButtonText(g, button, highlighted, down);
}

void VekLookAndFeel::drawToggleButton(Graphics &g, juce::ToggleButton &button, bool highlighted, bool down)
{
    // The text height is three quarters of the button's, up to 15. At height 16 the text is 12
    // high, the tick box is 13.2 wide from x 4 and y 1.4, and the label starts at 13 + 10 = 23.
    const float fontSize = std::min(15.0f, float(button.getHeight()) * 0.75f);
    const float tick = fontSize * 1.1f;
    drawTickBox(g, button, 4.0f, (float(button.getHeight()) - tick) * 0.5f, tick, tick, button.getToggleState(),
                button.isEnabled(), highlighted, down);
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(fontSize);
    // This has to follow setColour, which would otherwise bring back the full alpha. It dims only
    // the label, since the tick box is already drawn.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(),
                     button.getLocalBounds().withTrimmedLeft(juce::roundToInt(tick) + 10).withTrimmedRight(2),
                     Justification::centredLeft, 10);
}

// The box outline takes the colour named for disabled ticks in every state, and the enabled,
// highlighted and down flags have no effect here.
void VekLookAndFeel::drawTickBox(Graphics &g, juce::Component &component, float x, float y, float w, float h,
                                 bool ticked, bool, bool, bool)
{
    Rectangle<float> box(x, y, w, h);
    g.setColour(component.findColour(juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    if (!ticked)
        return;
    Path tick = getTickShape(0.75f);
    g.setColour(component.findColour(juce::ToggleButton::tickColourId));
    // The tick is stretched to fill the inner area without keeping its proportions: a box of 16 by
    // 16 leaves 8 by 6 for it.
    g.fillPath(tick, tick.getTransformToScaleToFit(box.reduced(4.0f, 5.0f), false));
}

juce::CaretComponent *VekLookAndFeel::createCaretComponent(juce::Component *keyFocusOwner)
{
    // The caller takes ownership of the new caret, as it does of the objects made in
    // createSliderTextBox and createToolbarMissingItemsButton.
    return new VekCaretComponent(keyFocusOwner);
}

/* ---- popup menus ---- */

void VekLookAndFeel::drawPopupMenuBackground(Graphics &g, int width, int height)
{
    g.setColour(findColour(popupMenuBackgroundColourId));
    // Style 2 is a flat rectangle with a one-pixel frame in the text colour. Other values give
    // rounded corners and no frame, with getMenuWindowFlags adding a drop shadow.
    if (menuStyle == 2) {
        g.fillAll();
        g.setColour(findColour(juce::PopupMenu::textColourId));
        g.drawRect(Rectangle<float>(float(width), float(height)), 1.0f);
        return;
    }
    g.fillRoundedRectangle(Rectangle<float>(float(width), float(height)), 3.0f);
}

void VekLookAndFeel::drawPopupMenuItem(Graphics &g, const Rectangle<int> &area, bool separator, bool active,
                                       bool highlighted, bool ticked, bool hasSubMenu, const juce::String &text,
                                       const juce::String &shortcutText, const juce::Drawable *icon,
                                       const Colour *textColour)
{
    // The saved state undoes the shifted origin, font and colour on every return path. After
    // setOrigin all coordinates below count from the row's own top left corner.
    Graphics::ScopedSaveState keep(g);
    g.setOrigin(area.getPosition());
    const int w = area.getWidth(), h = area.getHeight();
    const float fw = float(w), fh = float(h);
    // A dark line with a light one just below it looks engraved. A separator needs nothing else,
    // so text, icon and arrow are skipped.
    if (separator) {
        g.setColour(juce::Colours::black.withAlpha(juce::uint8(0x33)));
        g.drawLine(5.5f, fh / 2, fw - 5.5f, fh / 2);
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x66)));
        g.drawLine(5.5f, fh / 2 + 1, fw - 5.5f, fh / 2 + 1);
        return;
    }

    // A colour given for the item holds only while the row is not highlighted, as the highlight
    // text colour replaces it. An inactive item then keeps 0.3 of whatever alpha the chosen colour
    // has.
    Colour colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (highlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1, 1, w - 2, h - 2);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    if (!active)
        colour = colour.withMultipliedAlpha(0.3f);
    g.setColour(colour);

    Font font = getPopupMenuFont();
    // The font shrinks to fit a low row: at height 13 it is cut to 10, while the 14 point menu
    // font fits unchanged from a height of about 18.2.
    if (font.getHeight() > fh / 1.3f)
        font.setHeight(fh / 1.3f);
    g.setFont(font);
    // A margin of 0 stands for the row height. getIdealPopupMenuItemSize applies the same rule
    // when it measures, so the two must change together.
    const int m = menuItemMargin ? menuItemMargin : h;

    // An icon takes the place of the tick, so a ticked item with an icon shows no tick. Style 2
    // draws no ticks at all.
    if (icon) {
        Rectangle<float> box(menuStyle == 2 ? float(m) : 2.0f, 2.0f, fh - 4, fh - 4);
        drawIconInColour(g, *icon, box, colour);
        g.setColour(colour);
    } else if (ticked && menuStyle != 2) {
        Path tick = getTickShape(1.0f);
        const float ascent = font.getAscent();
        g.fillPath(tick, tick.getTransformToScaleToFit(Rectangle<float>(2, fh / 2 - ascent / 2, float(m - 4), ascent), true));
    }

    g.drawFittedText(text, m, 0, w - m - 4, h, Justification::centredLeft, 1);
    if (shortcutText.isNotEmpty()) {
        // The shortcut is set at three quarters of the row's font, already reduced if the row is
        // low, and ends 8 pixels before the right edge.
        Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutText, m, 0, w - m - 8, h, Justification::centredRight, true);
    }
    if (hasSubMenu) {
        // The arrow is sized from the full menu font, not from the reduced one, while its left
        // edge follows the row: a row 200 wide and 20 high puts it at 188.
        const float u = 0.6f * getPopupMenuFont().getAscent();
        const float x0 = fw - 0.6f * fh;
        g.fillPath(triangle(x0, fh / 2 - u / 2, x0, fh / 2 + u / 2, x0 + 0.6f * u, fh / 2));
    }
}

Font VekLookAndFeel::getPopupMenuFont()
{
    return systemFont(14.0f, Font::bold);
}

// A standard height below 1 means no preference, and the height then comes from the font and
// menuItemHeightFactor. Otherwise the font is capped at the height divided by 1.5 before
// measuring: 21 keeps 14, while 18 reduces it to 12. A separator takes half the standard height,
// so 20 gives 10.
void VekLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight,
                                               int &idealWidth, int &idealHeight)
{
    if (separator) {
        idealWidth = 50;
        idealHeight = standardHeight >= 1 ? standardHeight / 2 : 10;
        return;
    }
    Font font = getPopupMenuFont();
    if (standardHeight < 1) {
        idealHeight = juce::roundToInt(font.getHeight() * menuItemHeightFactor);
    } else {
        idealHeight = standardHeight;
        if (font.getHeight() > float(standardHeight) / 1.5f)
            font.setHeight(float(standardHeight) / 1.5f);
    }
    const int margin = menuItemMargin ? menuItemMargin : idealHeight;
    // The margin counts once for the indent on the left and once for room on the right: text 80
    // wide with a margin of 20 asks for 120.
    idealWidth = font.getStringWidth(text) + 2 * margin;
}

int VekLookAndFeel::getMenuWindowFlags()
{
    if (menuStyle == 2)
        return juce::ComponentPeer::windowIsSemiTransparent;
    return juce::ComponentPeer::windowIsSemiTransparent | juce::ComponentPeer::windowHasDropShadow;
}

int VekLookAndFeel::getPopupMenuBorderSize()
{
    return 1;
}

/* ---- slider text box, tooltips, window border ---- */

juce::Label *VekLookAndFeel::createSliderTextBox(juce::Slider &slider)
{
    auto *label = new juce::Label("n", {});
    label->setJustificationType(Justification::centred);
    // In the LinearBar style the text box lies over the bar itself. Its background is therefore
    // clear, letting the bar show, and becomes 70 percent opaque during editing so the typed text
    // can be read.
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
    const Colour background = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    label->setColour(juce::Label::textColourId, text);
    label->setColour(juce::Label::textWhenEditingColourId, text);
    label->setColour(juce::Label::backgroundColourId, bar ? Colour() : background);
    label->setColour(juce::Label::outlineColourId, outline);
    label->setColour(juce::Label::outlineWhenEditingColourId, outline);
    label->setColour(juce::Label::backgroundWhenEditingColourId, background.withAlpha(bar ? 0.7f : 1.0f));
    label->setFont(Font("Arial", 14.0f, Font::plain));
    return label;
}

Font VekLookAndFeel::getTooltipFont()
{
    return systemFont(13.0f, Font::plain);
}

void VekLookAndFeel::drawTooltip(Graphics &g, const juce::String &text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.setFont(getTooltipFont());
    // The text wraps to at most 8 lines, inside a margin of 4 pixels at the sides and 2 above and
    // below.
    g.drawFittedText(text, Rectangle<int>(width, height).reduced(4, 2), Justification::centred, 8);
}

void VekLookAndFeel::drawResizableWindowBorder(Graphics &g, int w, int h, const juce::BorderSize<int> &border,
                                               juce::ResizableWindow &)
{
    // The top border's thickness serves for all four sides. The stroke is centred on its path, so
    // the path is inset by half of it: a thickness of 4 puts the path at 2 and covers 0 to 4.
    const float t = float(border.getTop());
    g.setColour(Colour::fromRGB(85, 85, 85));
    g.drawRoundedRectangle(t / 2, t / 2, float(w) - t, float(h) - t, 15.0f, t);
}

/* ---- tabs ---- */

int VekLookAndFeel::getTabButtonSpaceAroundImage()
{
    return 0;
}

int VekLookAndFeel::getTabButtonOverlap(int)
{
    return 0;
}

int VekLookAndFeel::getTabButtonBestWidth(juce::TabBarButton &button, int depth)
{
    const juce::String name = button.getButtonText().trim();
    // The width is measured in a fixed font, so changing the system font does not resize the tabs.
    const float w = Font("Lucida Grande", 13.6f, Font::bold).getStringWidthFloat(name) +
                    2.0f * float(getTabButtonOverlap(depth)) + 30.0f;
    const int width = juce::roundToInt(w);
    // Names of two or more characters get at least 60 pixels: text 20 wide gives 50 and is raised
    // to 60. A single character 10 wide stays at 40.
    return name.length() >= 2 ? std::max(width, 60) : width;
}

void VekLookAndFeel::drawTabButton(juce::TabBarButton &button, Graphics &g, bool over, bool down)
{
    Path shape;
    createTabButtonShape(button, shape, over, down);
    fillTabButtonShape(button, g, shape, over, down);
    drawTabButtonText(button, g, over, down);
}

void VekLookAndFeel::drawTabButtonText(juce::TabBarButton &button, Graphics &g, bool over, bool down)
{
    Font font = systemFont(12.6f, Font::bold | (button.hasKeyboardFocus(false) ? Font::underlined : 0));
    const int w = button.getWidth(), h = button.getHeight();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const bool side = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    // Text on side tabs is laid out as if the tab were lying flat, with width and height swapped,
    // and is turned into place by the transform below.
    Rectangle<int> box = side ? Rectangle<int>(h, w) : Rectangle<int>(w, h);
    // One line of text is allowed for each full 12 pixels: 24 gives two, 23 gives one, and less
    // than 12 still gives one.
    int lines = box.getHeight() / 12;
    if (lines < 2)
        lines = 1;

    Colour c;
    if (button.isFrontTab()) {
        c = named(VEK_SYM("patcher_tab_text_active"));
    } else {
        c = named(VEK_SYM("patcher_tab_text_inactive"));
        // Under the mouse the text moves away from the tab's colour to gain contrast: text at
        // least as bright as the tab gets lighter, darker text gets darker.
        if (over || down)
            c = c.getPerceivedBrightness() >= named(VEK_SYM("patcher_inactive_tab")).getPerceivedBrightness() ? c.brighter(0.37f)
                                                                                                   : c.darker(0.37f);
    }
    Graphics::ScopedSaveState keep(g);
    // Turning about the origin moves the text outside the button, so a shift brings it back. On
    // the left the shift is down by the height and the text reads upwards; on the right it is
    // across by the width and the text reads downwards.
    if (orientation == juce::TabbedButtonBar::TabsAtLeft)
        g.addTransform(juce::AffineTransform::rotation(-k_pi / 2).translated(0.0f, float(h)));
    else if (orientation == juce::TabbedButtonBar::TabsAtRight)
        g.addTransform(juce::AffineTransform::rotation(k_pi / 2).translated(float(w), 0.0f));
    g.setColour(c);
    g.setFont(font);
    g.drawFittedText(button.getButtonText().trim(), box, Justification::centred, lines);
}

void VekLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, Graphics &, int, int) {}

void VekLookAndFeel::createTabButtonShape(juce::TabBarButton &button, Path &path, bool, bool)
{
    path.addRectangle(0.0f, 0.0f, float(button.getWidth()), float(button.getHeight()));
}

void VekLookAndFeel::fillTabButtonShape(juce::TabBarButton &button, Graphics &g, const Path &path, bool, bool)
{
    const bool front = button.isFrontTab();
    g.setColour(named(front ? VEK_SYM("patcher_active_tab") : VEK_SYM("patcher_inactive_tab")));
    g.fillPath(path);
    const Rectangle<float> b = path.getBounds();
    g.setColour(named(VEK_SYM("patcher_tab_top_line")));
    g.drawLine(b.getX(), b.getY() + 1, b.getRight(), b.getY() + 1, 1.0f);
    // The dividing line at the right edge is left out for the front tab, and stops 3 pixels short
    // of the top and bottom.
    if (!front)
        g.drawLine(b.getRight(), b.getY() + 3, b.getRight(), b.getBottom() - 3, 1.0f);
    g.setColour(named(VEK_SYM("patcher_tab_bottom_line")));
    g.drawLine(b.getX(), b.getBottom() - 1, b.getRight(), b.getBottom() - 1, 1.0f);
}

/* ---- table headers and toolbars ---- */

void VekLookAndFeel::drawTableHeaderBackground(Graphics &g, juce::TableHeaderComponent &header)
{
    const int w = header.getWidth(), h = header.getHeight();
    g.fillAll(named(VEK_SYM("toolbar_background_active")));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRect(0, h - 1, w, 1);
    // The index runs over the visible columns, so hidden ones get no divider. Each divider stops
    // one pixel above the bottom, because the translucent white would look brighter where it
    // crossed the bottom line.
    for (int i = header.getNumColumns(true) - 1; i >= 0; --i)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, h - 1);
}

void VekLookAndFeel::drawTableHeaderColumn(Graphics &g, juce::TableHeaderComponent &, const juce::String &name, int,
                                           int width, int height, bool, bool down, int flags)
{
    if (down)
        g.fillAll(named(VEK_SYM("toolbar_background_active")));
    int right = width - 6;
    const bool forwards = flags & juce::TableHeaderComponent::sortedForwards;
    const bool backwards = flags & juce::TableHeaderComponent::sortedBackwards;
    if (forwards || backwards) {
        const float s = 0.3f * float(height);
        // Forwards puts the tip above the base, so the arrow points up, and backwards swaps them.
        // In a column 100 wide and 20 high, forwards gives s = 6, tip 8, base 12 and x0 = 86.5.
        const float tip = (forwards ? 0.4f : 0.6f) * float(height);
        const float base = float(height) - tip;
        const float x0 = float(right) - 1.25f * s;
        g.setColour(named(VEK_SYM("toolbar_enabled_on")));
        g.fillPath(triangle(x0, base, x0 + s / 2, tip, x0 + s, base));
        // The name must now end where the arrow begins: in the same example it may use 8 to 86
        // instead of 8 to 94.
        right = int(x0);
    }
    if (name.isEmpty())
        return;
    g.setColour(named(VEK_SYM("vekwindow_posttext")));
    g.setFont(systemFont(14.0f, Font::bold));
    g.drawFittedText(name, 8, 0, right - 8, height, Justification::centredLeft, 1);
}

void VekLookAndFeel::paintToolbarBackground(Graphics &g, int width, int height, juce::Toolbar &)
{
    paintBarBackground(g, width, height, false, false);
}

juce::Button *VekLookAndFeel::createToolbarMissingItemsButton(juce::Toolbar &)
{
    return new DummyButton();
}

void VekLookAndFeel::paintToolbarButtonBackground(Graphics &, int, int, bool, bool, juce::ToolbarItemComponent &) {}

/* ---- painting asked of the default look and feel ---- */

void VekLookAndFeel::paintBarBackground(Graphics &g, int width, int height, bool, bool)
{
    const float w = float(width), h = float(height);
    // The fill and both edge lines match what fillTabButtonShape draws for an inactive tab, so a
    // bar continues the look of its tabs. Change the two together.
    g.setColour(named(VEK_SYM("patcher_inactive_tab")));
    g.fillRect(Rectangle<float>(w, h));
    g.setColour(named(VEK_SYM("patcher_tab_top_line")));
    g.drawLine(0, 1, w, 1, 1.0f);
    g.setColour(named(VEK_SYM("patcher_tab_bottom_line")));
    g.drawLine(0, h - 1, w, h - 1, 1.0f);
}

void VekLookAndFeel::paintRowItem(Graphics &g, int width, int height, bool, bool, const Font &font,
                                  const juce::Image &icon, const juce::Image &secondIcon, const juce::String &title,
                                  const juce::String &detail, bool dashed)
{
    // The background uses the colour already set in the context, so the caller must set it before
    // calling. The text colour is chosen only after this fill.
    g.fillRect(0, 0, width, height);
    g.setColour(named(VEK_SYM("vekwindow_posttext")));
    if (icon.isValid())
        g.drawImageAt(icon, 18, 4);
    if (secondIcon.isValid())
        g.drawImageAt(secondIcon, 36, 4);
    // Only a second icon moves the title, to 54. With one icon or none it starts at 36, which
    // keeps the titles of such rows aligned.
    const int x = secondIcon.isValid() ? 54 : 36;
    const Font bold = font.boldened();
    if (x < width) {
        g.setFont(bold);
        g.drawText(title, x, 0, width - x, height, Justification::centredLeft, true);
    }
    // The title is measured in the bold font it is drawn with, so the detail starts right after
    // it. In a row 200 wide, a title of 80 from x 36 puts the detail at 116 with 84 pixels left;
    // without room for it the detail is dropped.
    const int titleWidth = bold.getStringWidth(title);
    if (detail.isEmpty() || x + titleWidth >= width)
        return;
    // Only the bold flag is removed, so an italic or underlined row font keeps those styles in the
    // detail.
    g.setFont(font.withStyle(font.getStyleFlags() & ~Font::bold));
    g.drawText((dashed ? " - " : " ") + detail, x + titleWidth, 0, width - (x + titleWidth), height,
               Justification::centredLeft, true);
}

void VekLookAndFeel::paintSectionHeader(Graphics &g, int width, int height, bool selected, const juce::String &title,
                                        bool showTriangle, bool open, const Font &font, const juce::String &detail,
                                        bool bottomLine)
{
    // The background covers the whole header, so it has to come before the triangle and the text.
    fillHeaderBackground(g, width, height, selected, bottomLine);
    const Colour c = named(selected ? VEK_SYM("toolbar_enabled_off") : VEK_SYM("toolbar_disabled_active"));
    int x = 4;
    if (showTriangle) {
        drawDisclosureTriangle(g, c, width, height, open, false);
        x = 23;
    }
    g.setColour(c);
    g.setFont(font);
    g.drawText(title, x, 0, width - x, height, Justification::centredLeft, true);
    if (!open || detail.isEmpty())
        return;
    // The detail sits at the right with a 5 pixel gap and is left out if the title would reach it.
    // At width 300 a detail of 60 starts at 235, so a title of 100 starting at 23 ends at 123 and
    // both fit.
    const int f = width - (font.getStringWidth(detail) + 5);
    if (x + font.getStringWidth(title) < f)
        g.drawText(detail, f, 0, width - f, height, Justification::centredLeft, true);
}

void VekLookAndFeel::fillHeaderBackground(Graphics &g, int width, int height, bool darker, bool bottomLine)
{
    // The first four colours belong to the gradient and the last to the edge lines. All five are
    // darkened together, so a selected header keeps the same shading.
    Colour stops[] = {Colour::fromRGB(236, 237, 250), Colour::fromRGB(225, 228, 243), Colour::fromRGB(219, 221, 239),
                      Colour::fromRGB(189, 192, 212), Colour::fromRGB(153, 153, 153)};
    if (darker)
        for (Colour &c : stops)
            c = c.darker(0.4f);
    juce::ColourGradient gradient(stops[0], 0, 0, stops[3], 0, float(height - 1), false);
    gradient.addColour(0.5, stops[1]);
    // The third colour comes just 0.01 after the second, which makes a visible step across the
    // middle instead of a smooth change.
    gradient.addColour(0.51, stops[2]);
    g.setGradientFill(gradient);
    g.fillAll();
    g.setColour(stops[4]);
    g.fillRect(0, 0, width, 1);
    if (bottomLine)
        g.fillRect(0, height - 1, width, 1);
}

void VekLookAndFeel::drawDisclosureTriangle(Graphics &g, Colour colour, int, int height, bool open, bool)
{
    g.setColour(colour);
    g.fillPath(disclosureTriangle(height, open));
}

// Adds one closed outline to the path, clockwise from the left side, and keeps what the path
// already holds. Each corner is a quarter arc or a plain point. The corner size should be at most
// half the width and half the height, or the arcs overlap.
void createRoundedPath(Path &path, float x, float y, float width, float height, float cornerSize, bool curveTopLeft,
                       bool curveTopRight, bool curveBottomLeft, bool curveBottomRight)
{
    const float c = cornerSize, d = 2 * cornerSize;
    if (curveTopLeft) {
        path.startNewSubPath(x, y + c);
        // Arc angles run clockwise from twelve o'clock, so this one goes from nine to twelve. With
        // x and y 0 and corner size 8 it leads from (0,8) to (8,0), and the next arc or point is
        // joined to it by a straight line.
        path.addArc(x, y, d, d, 3 * k_pi / 2, 2 * k_pi);
    } else {
        path.startNewSubPath(x, y);
    }
    if (curveTopRight)
        path.addArc(x + width - d, y, d, d, 0, k_pi / 2);
    else
        path.lineTo(x + width, y);
    if (curveBottomRight)
        path.addArc(x + width - d, y + height - d, d, d, k_pi / 2, k_pi);
    else
        path.lineTo(x + width, y + height);
    if (curveBottomLeft)
        path.addArc(x, y + height - d, d, d, k_pi, 3 * k_pi / 2);
    else
        path.lineTo(x, y + height);
    // Closing the outline draws the left side back up to the starting point.
    path.closeSubPath();
}
