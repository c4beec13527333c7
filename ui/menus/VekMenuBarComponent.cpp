/* The in-window menu bar (see VekMenuBarComponent.h). The bar's own colour
 * slots take the named menu colours before each paint; a name the
 * interface lacks leaves the slot as it was. */
#include "ui/menus/VekMenuBarComponent.h"
#include "ui/shellui/namedcolour.h"
#include "kernel/vek.h"

VekMenuBarComponent::VekMenuBarComponent(juce::MenuBarModel *model) : juce::MenuBarComponent(model)
{
    setLookAndFeel(&look_);
}

VekMenuBarComponent::~VekMenuBarComponent() { setLookAndFeel(nullptr); }

void VekMenuBarComponent::paint(juce::Graphics &g)
{
    const std::pair<const char *, int> named[] = {
        {"menu_background", juce::PopupMenu::backgroundColourId},
        {"menu_text", juce::PopupMenu::textColourId},
        {"menu_highlighted_background", juce::PopupMenu::highlightedBackgroundColourId},
        {"menu_highlighted_text", juce::PopupMenu::highlightedTextColourId}};
    for (const auto &n : named) {
        juce::Colour c;
        if (vek_named_colour(gensym(n.first), c) && !c.isTransparent())
            setColour(n.second, c);
    }
    juce::MenuBarComponent::paint(g);
}
