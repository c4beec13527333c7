/* The menu bar inside a document window: the toolkit's bar over a menu-bar
 * model, in the interface's named menu colours, read at every paint so a
 * theme change shows at the next repaint. */
#ifndef VEK_UI_MENUS_VEKMENUBARCOMPONENT_H
#define VEK_UI_MENUS_VEKMENUBARCOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class VekMenuBarComponent : public juce::MenuBarComponent {
public:
    explicit VekMenuBarComponent(juce::MenuBarModel *model) : juce::MenuBarComponent(model) {}
    void paint(juce::Graphics &g) override;
};
#endif
