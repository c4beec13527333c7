/* The colour panel bridge (panelbridges.cpp): a floating colour panel
 * holding the colour picker (ui/colour/JColourSelector.h), driven by a
 * receiver object, which gets "colorchanged" (a _jrgba
 * pointer) for a picked colour and "panelclosing" when the panel closes.
 * Calls before the first init do nothing. Main thread only. */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_extra/juce_gui_extra.h>

class ColourSelectorWithSwatches;

VEK_BEGIN_C
/* Sets the receiver (null detaches it). */
VEK_API void cocoa_utils_colorpanel_init(object *receiver);
VEK_API void cocoa_utils_colorpanel_show(const _jrgba *colour, long showsalpha);
VEK_API void cocoa_utils_colorpanel_setcolor(const _jrgba *colour);
VEK_END_C

/* The panel's window and selector, null until first shown. */
struct ColourPanelWindowRef {
    juce::DocumentWindow *window;
    ColourSelectorWithSwatches *selector;
};
ColourPanelWindowRef colorpanel_window(void);
