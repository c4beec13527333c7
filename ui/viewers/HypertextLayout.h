/* Styled text broken into lines at a width, word by word: the lines, runs
 * and glyphs the toolkit's own layout gives for an attributed string, made
 * in one pass over the text (the toolkit's copies the text up to each
 * attribute again, which grows with the square of the text). */
#pragma once

#include <juce_graphics/juce_graphics.h>

class HypertextLayout {
public:
    void createLayout(const juce::AttributedString &text, float maxWidth);
    void clear();

    int getNumLines() const { return lines.size(); }
    juce::TextLayout::Line &getLine(int index) const { return *lines.getUnchecked(index); }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void draw(juce::Graphics &g, juce::Rectangle<float> area) const;

private:
    juce::OwnedArray<juce::TextLayout::Line> lines;
    float width = 0, height = 0;
    juce::Justification justification{juce::Justification::topLeft};
};
