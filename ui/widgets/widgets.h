/* The small widgets of the interface (ui/widgets/): the divider and the
 * check box, callout bubbles, the modal editor window, the mouse hider,
 * the activity light and box popups, the message bar, the clearable text
 * field, the path-clipped component, the close button and its box class,
 * the find bar, the save-snippet client, the name-and-password content
 * and the calendar rows. They are touched only on the main thread, except
 * popup_show (popup.h), which any thread may call.
 *
 * vekwidgets_init registers the library's kernel classes ("closebutton" in
 * "box", "favoritesave" in "nobox"); the application's start-up calls it
 * once after the patcher layer is up, and its shutdown vekwidgets_shutdown. */
#ifndef VEK_UI_WIDGETS_WIDGETS_H
#define VEK_UI_WIDGETS_WIDGETS_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

void vekwidgets_init(void);
/* Before the toolkit shuts down: ends every fade still running, so no
 * fading image outlives the window system it is shown on. */
void vekwidgets_shutdown(void);

/* The interface colour of that name, read afresh at each call; a name
 * nobody defines is transparent black. */
juce::Colour widget_colour(const char *name);
/* The same by symbol, for painters that keep theirs (VEK_SYM). */
juce::Colour widget_colour(symbol *name);
/* The application's system font at a size and style. */
juce::Font widget_systemfont(float height, int styleFlags = juce::Font::plain);
/* Text from a patcher or an external, cut to at most maxBytes bytes of
 * UTF-8 at a character boundary with an ellipsis (U+2026) when longer. */
juce::String widget_cuttext(const char *text, size_t maxBytes);
#endif
