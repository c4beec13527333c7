/* The application's look for the toolkit's standard widgets: scroll bars,
 * text and toggle buttons, tick boxes, popup menus, tabs, table headers,
 * toolbars, slider text boxes, window borders, the caret and tooltips.
 * Colours come from the named interface colours at every paint and the
 * system font name is read at every paint, so nothing is cached and a
 * theme change shows at the next repaint. One instance is the toolkit's
 * default for the whole run; the application's other looks derive from
 * it, each instance with its own colours and menu settings. */
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class VekLookAndFeel : public juce::LookAndFeel_V1 {
public:
    /* The application's own colour id that fills popup menus; the toolkit's
     * menu background stays transparent. */
    enum { popupMenuBackgroundColourId = 0x2740001 };

    VekLookAndFeel();
    ~VekLookAndFeel() override;

    /* Popup-menu item height as a multiple of the font height, when the menu
     * has no standard item height. */
    double menuItemHeightFactor = 1.5;
    /* Left margin of item text and width of the tick/icon column; 0: the
     * item's height. */
    int menuItemMargin = 0;
    /* 1 standard (rounded, shadow, ticks); 2 flat (outline, no shadow, no
     * ticks, icons at the margin). */
    int menuStyle = 1;

    /* The system font name at the time of painting. */
    static juce::String systemFontName();
    /* The default look and feel as this class, or null when it is another. */
    static VekLookAndFeel *getDefault();

    // A window's paint runs inside a paint context.
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext(const juce::Image &,
                                                                         juce::Point<int> origin,
                                                                         const juce::RectangleList<int> &clip) override;

    // Scroll bars. A bar whose property "fadesOut" is true is an overlay bar.
    void drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int, int, int, bool, bool, bool) override;
    void drawScrollbar(juce::Graphics &, juce::ScrollBar &, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    juce::ImageEffectFilter *getScrollbarEffect() override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar &) override;
    /* Milliseconds after which a bar not under the pointer fades out; 0: never. */
    virtual int getScrollbarFadeOutTime() { return 0; }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &) override;
    void playAlertSound() override;

    // Buttons and tick boxes.
    void drawButtonBackground(juce::Graphics &, juce::Button &, const juce::Colour &, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics &, juce::TextButton &, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics &, juce::ToggleButton &, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics &, juce::Component &, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool over, bool down) override;

    juce::CaretComponent *createCaretComponent(juce::Component *keyFocusOwner) override;

    // Popup menus.
    void drawPopupMenuBackground(juce::Graphics &, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &, const juce::Rectangle<int> &area, bool separator, bool active,
                           bool highlighted, bool ticked, bool hasSubMenu, const juce::String &text,
                           const juce::String &shortcutText, const juce::Drawable *icon,
                           const juce::Colour *textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight, int &idealWidth,
                                   int &idealHeight) override;
    int getMenuWindowFlags() override;
    int getPopupMenuBorderSize() override;

    juce::Label *createSliderTextBox(juce::Slider &) override;
    /* The tooltip font: the system font, 13, plain. */
    juce::Font getTooltipFont();
    void drawTooltip(juce::Graphics &, const juce::String &text, int width, int height) override;
    void drawResizableWindowBorder(juce::Graphics &, int w, int h, const juce::BorderSize<int> &,
                                   juce::ResizableWindow &) override;

    // Tabs.
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap(int depth) override;
    int getTabButtonBestWidth(juce::TabBarButton &, int depth) override;
    void drawTabButton(juce::TabBarButton &, juce::Graphics &, bool over, bool down) override;
    void drawTabButtonText(juce::TabBarButton &, juce::Graphics &, bool over, bool down) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int w, int h) override;
    void createTabButtonShape(juce::TabBarButton &, juce::Path &, bool over, bool down) override;
    void fillTabButtonShape(juce::TabBarButton &, juce::Graphics &, const juce::Path &, bool over,
                            bool down) override;

    // Table headers and toolbars.
    void drawTableHeaderBackground(juce::Graphics &, juce::TableHeaderComponent &) override;
    void drawTableHeaderColumn(juce::Graphics &, juce::TableHeaderComponent &, const juce::String &name, int id,
                               int width, int height, bool over, bool down, int flags) override;
    void paintToolbarBackground(juce::Graphics &, int width, int height, juce::Toolbar &) override;
    juce::Button *createToolbarMissingItemsButton(juce::Toolbar &) override;
    void paintToolbarButtonBackground(juce::Graphics &, int width, int height, bool over, bool down,
                                      juce::ToolbarItemComponent &) override;

    // Painting that list, tab and search-bar components ask of the default
    // look and feel.
    /* The bar behind tabs, find bars and toolbars; the flags are not used. */
    void paintBarBackground(juce::Graphics &, int width, int height, bool, bool);
    /* One row of a sectioned list; the caller sets the row colour first. */
    void paintRowItem(juce::Graphics &, int width, int height, bool selected, bool oddRow, const juce::Font &font,
                      const juce::Image &icon, const juce::Image &secondIcon, const juce::String &title,
                      const juce::String &detail, bool dashed);
    void paintSectionHeader(juce::Graphics &, int width, int height, bool selected, const juce::String &title,
                            bool showTriangle, bool open, const juce::Font &font, const juce::String &detail,
                            bool bottomLine);
    void fillHeaderBackground(juce::Graphics &, int width, int height, bool darker, bool bottomLine);
    void drawDisclosureTriangle(juce::Graphics &, juce::Colour colour, int width, int height, bool open, bool);
};

/* Appends one closed sub-path of a rectangle whose chosen corners are
 * quarter arcs of cornerSize. */
void createRoundedPath(juce::Path &path, float x, float y, float width, float height, float cornerSize,
                       bool curveTopLeft, bool curveTopRight, bool curveBottomLeft, bool curveBottomRight);
