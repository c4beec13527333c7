/* A toggle button drawn as a small square with a cross, its label beside
 * it, in a named colour of the interface (half as opaque while disabled).
 * With a font of height f the square's side is f - 3, at x = 4, and the
 * label starts at x = f + 7. Hover and press change nothing. */
#ifndef VEK_UI_WIDGETS_CHECKBOXTOGGLEBUTTON_H
#define VEK_UI_WIDGETS_CHECKBOXTOGGLEBUTTON_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CheckBoxToggleButton : public juce::ToggleButton {
public:
    explicit CheckBoxToggleButton(const juce::String &text);
    ~CheckBoxToggleButton() override;

    void setFont(const juce::Font &f) { font_ = f; }
    const juce::Font &getFont() const { return font_; }
    /* The name of the interface colour to draw in ("inspector_disabled_text"). */
    void setColourName(symbol *name) { colourName_ = name; }
    symbol *getColourName() const { return colourName_; }

    void paintButton(juce::Graphics &g, bool over, bool down) override;

private:
    juce::Font font_;
    symbol *colourName_;
};
#endif
