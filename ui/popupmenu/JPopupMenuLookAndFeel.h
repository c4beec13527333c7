/* The look of one popup menu: the application look and feel with its own
 * item font and minimum item width, so one menu's font, colours, metrics
 * and style change without touching any other menu. Each popup menu owns
 * one and never shares it; all drawing is the application look's. */
#pragma once
#include "ui/shellui/VekLookAndFeel.h"

class JPopupMenuLookAndFeel : public VekLookAndFeel {
public:
    JPopupMenuLookAndFeel();
    ~JPopupMenuLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    /* The application look's size, widened to the minimum item width
     * (separators too); the height is kept. */
    void getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight, int &idealWidth,
                                   int &idealHeight) override;

    void setPopupFont(const juce::Font &font) { popupFont = font; }
    /* 0: no minimum. */
    void setMinimumItemWidth(int width) { minimumItemWidth = width; }
    int getMinimumItemWidth() const { return minimumItemWidth; }
    /* The scale the menu is drawn at (a zoomed view's menus): the font and
     * the item sizes; 1 unscaled. */
    void setZoom(double z) { zoom = z > 0 ? z : 1; }
    double getZoom() const { return zoom; }

private:
    juce::Font popupFont;
    int minimumItemWidth = 0;
    double zoom = 1;
};
