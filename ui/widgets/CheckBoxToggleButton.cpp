/* The check box (see the header). */
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/widgets/widgets.h"

// Derives the whole drawing from the font height at each paint; the setters for font and colour
// name store their value and request no repaint.
CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &text) : juce::ToggleButton(text), colourName_(gensym("")) {}

CheckBoxToggleButton::~CheckBoxToggleButton() = default;

void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool)
{
    // A font height of 15 in a button 20 high gives a square of side 12 at y = 4, a cross from 7
    // to 13 both ways and a label at x = 22.
    const float f = font_.getHeight();
    const float s = f - 3.0f;
    const float y = ((float)getHeight() - s) / 2.0f;
    juce::Colour c = widget_colour(colourName_->name);
    if (!isEnabled())
        c = c.withMultipliedAlpha(0.5f);
    g.setColour(c);
    g.drawRect(juce::Rectangle<float>(4.0f, y, s, s), 1.0f);
    if (getToggleState()) {
        g.drawLine(7.0f, y + 3.0f, s + 1.0f, y + s - 3.0f, 2.0f);
        g.drawLine(7.0f, y + s - 3.0f, s + 1.0f, y + 3.0f, 2.0f);
    }
    g.setFont(font_);
    const float x = f + 7.0f;
    g.drawText(getButtonText(), juce::Rectangle<float>(x, 0.0f, (float)getWidth() - (s + 8.5f), (float)getHeight()),
               juce::Justification::centredLeft, true);
}
