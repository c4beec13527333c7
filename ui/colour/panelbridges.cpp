/* The colour panel bridge. The colour panel is a floating window of the
 * application's own holding the colour picker with the swatches:
 * a picked colour is sent to the receiver as "colorchanged", closing the
 * panel as "panelclosing", and a guard keeps a colour set by the receiver
 * (from its own "colorchanged" too) from echoing back. (The font panel
 * bridge is the application's font panel window, ui/desktop/fontpanelwindow.h.) */
#include "ui/colour/panelbridges.h"
#include "graphics/jgraphics_juce.h"
#include "ui/colour/JColourSelector.h"

namespace {

bool s_initialised;
object *s_receiver;
bool s_guard;

class ColourPanelWindow : public juce::DocumentWindow, private juce::ChangeListener, public juce::DeletedAtShutdown {
public:
    ColourPanelWindow() : juce::DocumentWindow("Colors", juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setAlwaysOnTop(true);   // a floating panel
        setSelector(true);
        setResizable(true, false);
        centreWithSize(300, 420);
    }
    ~ColourPanelWindow() override
    {
        if (selector)
            selector->removeChangeListener(this);
        clearContentComponent();
        clearSingletonInstance();
    }
    void closeButtonPressed() override
    {
        setVisible(false);
        if (s_receiver && object_valid(s_receiver))
            object_method(s_receiver, VEK_SYM("panelclosing"));
    }
    void setSelector(bool alpha)
    {
        if (selector && showsAlpha == alpha)
            return;
        const juce::Colour current = selector ? selector->getCurrentColour() : juce::Colours::white;
        if (selector)
            selector->removeChangeListener(this);
        selector = new ColourSelectorWithSwatches(alpha ? 31 : 30, 4, 7);
        selector->setEmbedded(true);
        selector->setCurrentColour(current);
        selector->addChangeListener(this);
        setContentOwned(selector, true);
        showsAlpha = alpha;
    }
    void setColour(juce::Colour c)
    {
        s_guard = true;
        selector->setCurrentColour(c);
        s_guard = false;
    }
    ColourSelectorWithSwatches *selector = nullptr;

    JUCE_DECLARE_SINGLETON(ColourPanelWindow, true)

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override
    {
        if (s_guard || !s_receiver || !object_valid(s_receiver))
            return;
        _jrgba c;
        jrgba_from_juce_color(&c, selector->getCurrentColour());
        s_guard = true;
        object_method(s_receiver, VEK_SYM("colorchanged"), &c);
        s_guard = false;
    }
    bool showsAlpha = false;
};

JUCE_IMPLEMENT_SINGLETON(ColourPanelWindow)

} // namespace

ColourPanelWindowRef colorpanel_window(void)
{
    ColourPanelWindow *w = ColourPanelWindow::getInstanceWithoutCreating();
    return {w, w ? w->selector : nullptr};
}

VEK_BEGIN_C

void cocoa_utils_colorpanel_init(object *receiver)
{
    s_initialised = true;
    s_receiver = receiver;
}

void cocoa_utils_colorpanel_show(const _jrgba *colour, long showsalpha)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!s_initialised)
        return;
    ColourPanelWindow *w = ColourPanelWindow::getInstance();
    w->setSelector(showsalpha != 0);
    if (colour)
        w->setColour(juce_color_from_jrgba(*colour));
    w->setVisible(true);
    w->toFront(true);
}

void cocoa_utils_colorpanel_setcolor(const _jrgba *colour)
{
    if (!s_initialised || s_guard || !colour)
        return;
    if (ColourPanelWindow *w = ColourPanelWindow::getInstanceWithoutCreating())
        w->setColour(juce_color_from_jrgba(*colour));
}

VEK_END_C
