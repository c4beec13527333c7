/* A popup menu's own look: the base measures with getPopupMenuFont, which
 * answers this instance's font, so setting the font here changes the menu's
 * item sizes and text together. */
#include "ui/popupmenu/JPopupMenuLookAndFeel.h"

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : popupFont(VekLookAndFeel::getPopupMenuFont()) {}

JPopupMenuLookAndFeel::~JPopupMenuLookAndFeel() = default;

juce::Font JPopupMenuLookAndFeel::getPopupMenuFont()
{
    return popupFont;
}

void JPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight,
                                                      int &idealWidth, int &idealHeight)
{
    VekLookAndFeel::getIdealPopupMenuItemSize(text, separator, standardHeight, idealWidth, idealHeight);
    if (minimumItemWidth != 0 && idealWidth < minimumItemWidth)
        idealWidth = minimumItemWidth;
}
