/* Small text buttons with looks of their own: BoxyTextButton (the data
 * view's "choose", "edit" and the like; the system font at 0.6 x its height,
 * at most 15 points, bold) and ColourTextButton (the colour picker's, with an
 * identifier its owner tells them apart by; the system font at 11 points,
 * bold). The rest is the toolkit's text button in the application's look. */
#pragma once
#include "ui/shellui/VekLookAndFeel.h"

class BoxyTextButton : public juce::TextButton {
public:
    BoxyTextButton(const juce::String &text, const juce::String &tooltip);
    ~BoxyTextButton() override;

    class BoxyTextButtonLookAndFeel : public VekLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &, int buttonHeight) override;
    };

private:
    BoxyTextButtonLookAndFeel look_;
};

class ColourTextButton : public juce::TextButton {
public:
    ColourTextButton(const juce::String &text, int identifier, const juce::String &tooltip);
    ~ColourTextButton() override;
    int getIdentifier() const { return identifier_; }

    class ColourTextButtonLookAndFeel : public VekLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &, int buttonHeight) override;
    };

private:
    int identifier_;
    ColourTextButtonLookAndFeel look_;
};
