/* The boxy and colour text buttons (see the header). */
#include "ui/colour/ColourButtons.h"
#include "ui/widgets/widgets.h"

#include <algorithm>

// Sets the fonts of two button classes through a look that each button owns and installs on
// itself. Height matters only to the first: 20 gives 12 points, and from 25 up it stays at 15.
juce::Font BoxyTextButton::BoxyTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &, int buttonHeight)
{
    return widget_systemfont(std::min(0.6f * (float)buttonHeight, 15.0f), juce::Font::bold);
}

BoxyTextButton::BoxyTextButton(const juce::String &text, const juce::String &tooltip) : juce::TextButton(text, tooltip)
{
    setLookAndFeel(&look_);
}

// look_ is destroyed before the base button is, so the button has to let go of it first.
BoxyTextButton::~BoxyTextButton() { setLookAndFeel(nullptr); }

juce::Font ColourTextButton::ColourTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &, int)
{
    return widget_systemfont(11.0f, juce::Font::bold);
}

ColourTextButton::ColourTextButton(const juce::String &text, int identifier, const juce::String &tooltip)
    : juce::TextButton(text, tooltip), identifier_(identifier)
{
    setLookAndFeel(&look_);
}

ColourTextButton::~ColourTextButton() { setLookAndFeel(nullptr); }
