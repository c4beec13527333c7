/* The link button of the patcher window's message bar: a hyperlink button
 * whose URL, when given empty, is made from its text. A click opens the
 * URL in the desktop's browser (desktop_openurl) only when its scheme
 * begins with "http" or its domain with "x-apple." (either case); any
 * other link does nothing itself, and the button's listeners decide. */
#ifndef VEK_UI_WIDGETS_VEKHYPERLINKBUTTON_H
#define VEK_UI_WIDGETS_VEKHYPERLINKBUTTON_H
#include <juce_gui_basics/juce_gui_basics.h>

class VekHyperlinkButton : public juce::HyperlinkButton {
public:
    VekHyperlinkButton(const juce::String &text, const juce::URL &url);
    /* Whether a click opens this URL. */
    static bool opens(const juce::URL &url);

protected:
    void clicked() override;
};
#endif
