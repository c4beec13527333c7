/* The menu bar inside a document window: the toolkit's bar over a menu-bar
 * model, in the interface's named menu colours, read at every paint so a
 * theme change shows at the next repaint, and in the popup menus' font, so
 * the bar and the menus it opens read alike. */
#ifndef VEK_UI_MENUS_VEKMENUBARCOMPONENT_H
#define VEK_UI_MENUS_VEKMENUBARCOMPONENT_H
#include "ui/shellui/VekLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VekMenuBarComponent : public juce::MenuBarComponent {
public:
    explicit VekMenuBarComponent(juce::MenuBarModel *model);
    ~VekMenuBarComponent() override;
    void paint(juce::Graphics &g) override;

private:
    struct BarLook : VekLookAndFeel {
        juce::Font getMenuBarFont(juce::MenuBarComponent &, int, const juce::String &) override
        {
            return getPopupMenuFont();
        }
    };
    BarLook look_;
};
#endif
