/* A popup menu's own look: the base measures with getPopupMenuFont, which
 * answers this instance's font, so setting the font here changes the menu's
 * item sizes and text together. */
#include "ui/popupmenu/JPopupMenuLookAndFeel.h"

#include <cmath>

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : popupFont(VekLookAndFeel::getPopupMenuFont()) {}

JPopupMenuLookAndFeel::~JPopupMenuLookAndFeel() = default;

juce::Font JPopupMenuLookAndFeel::getPopupMenuFont()
{
    return zoom == 1 ? popupFont : popupFont.withHeight((float)(popupFont.getHeight() * zoom));
}

void JPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight,
                                                      int &idealWidth, int &idealHeight)
{
    VekLookAndFeel::getIdealPopupMenuItemSize(text, separator, standardHeight, idealWidth, idealHeight);
    if (separator && zoom != 1) /* text sizes follow the zoomed font; a separator's does not */
        idealHeight = (int)std::lround(idealHeight * zoom);
    const int minimum = (int)std::lround(minimumItemWidth * zoom);
    if (minimumItemWidth != 0 && idealWidth < minimum)
        idealWidth = minimum;
}
