/* The console list component (see EventViewerComponent.h). Row layout, in
 * units u of 1.5 font heights: badge pill, time-stamp pill, bold titles,
 * then the text laid out from the baseline. */
#include "ui/console/view/EventViewerComponent.h"

#include <cmath>

namespace {
// Separates a title from what follows it; drawTitleColumn includes it in the measured width.
const juce::String kBullet = juce::String(" ") + juce::String::charToString((juce::juce_wchar)0x2022) + " ";
}

EventViewerComponent::EventViewerComponent(EventViewerModel *m) : list("eventviewer", this), model(m)
{
    // A provisional width, so that the model can lay out rows before the first resized() supplies
    // the real one.
    model->setDestinationWidth(500);
    list.setLineHeight((int)(1.5f * model->getFont().getHeight()));
    list.setMultipleSelectionEnabled(true);
    juce::Colour bg;
    model->getBackgroundColor(bg);
    list.setColour(juce::IrregularListBox::backgroundColourId, bg);
    addAndMakeVisible(list);
    // The data must be current before updateContent, which makes the list ask getNumRows for the
    // count.
    model->updateData();
    forgetMouseRow();
    model->recalculateLastRow();
    list.updateContent();
    int rows = 0;
    model->getNumRows(rows);
    if (rows > 0)
        list.repaintRow(rows - 1);
    startTimer(15000);
}

EventViewerComponent::~EventViewerComponent()
{
    stopTimer();
    // The owner's pointer is cleared only if it still refers to this component; it may already
    // point to a newer one.
    if (backref && *backref == this)
        *backref = nullptr;
}

void EventViewerComponent::resized()
{
    list.setBounds(getLocalBounds());
    // Read after setBounds, because the visible row width follows from the new bounds.
    model->setDestinationWidth(list.getVisibleRowWidth());
}

int EventViewerComponent::getNumRows()
{
    int n = 0;
    model->getNumRows(n);
    return n;
}

void EventViewerComponent::timerCallback()
{
    // The periodic repaint serves the time stamps, so it is skipped while they are hidden.
    if (model->getShowTimes())
        repaint();
}

// Cut to whole pixels to match the line height given to the list: a font height of 13 gives 19.5,
// so 19.
float EventViewerComponent::unit() const { return (float)(int)(1.5f * model->getFont().getHeight()); }

void EventViewerComponent::listBoxItemMouseMoved(int row, const juce::MouseEvent &e)
{
    juce::Point<int> at = e.getPosition();
    if (row == mouseRow && at == mousePosition)
        return;
    int previous = mouseRow;
    mouseRow = row;
    mousePosition = at;
    // The old row is repainted to lose its hover colour. If the pointer moved within one row, this
    // is also the repaint of the current row, and the test below avoids a second.
    if (previous >= 0)
        list.repaintRow(previous);
    if (row != previous && row >= 0)
        list.repaintRow(row);
    model->mouseIsOverRow(row);
}

// Returns the width used, 0 for an empty name, so the next column moves up. It measures with the
// font set on the graphics context, so the caller must set the bold font first.
float EventViewerComponent::drawTitleColumn(juce::Graphics &g, const juce::String &name, float x, int baseline,
                                            int row)
{
    if (name.isEmpty())
        return 0;
    juce::String title = name + kBullet;
    float width = g.getCurrentFont().getStringWidthFloat(title);
    bool hovered = row == mouseRow && mousePosition.x >= 0 && x + width > (float)mousePosition.x;
    juce::Colour c;
    model->getObjectTextColor(row, hovered, c);
    g.setColour(c);
    g.drawSingleLineText(title, (int)std::round(x), baseline);
    return width;
}

void EventViewerComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    juce::Font font = model->getFont();
    float u = unit();
    // Centres the first text line in one unit: with ascent 10, height 13 and unit 19 the baseline
    // is 10 + 9.5 - 6.5 = 13.
    int baseline = (int)std::round(font.getAscent() + u / 2 - font.getHeight() / 2);
    juce::Colour bg;
    if (selected)
        model->getSelectedBackgroundRowColor(row, bg);
    else
        model->getBackgroundRowColor(row, bg);
    g.fillAll(bg);

    float x = 10;
    long badge = 0;
    model->getBadgeForRow(row, badge);
    if (badge) {
        juce::String number(badge);
        // At least as wide as it is high, so short numbers get a circle. With a unit of 20 and a
        // number 7 wide, 11 is raised to 14 and the next column starts at 29.
        float v = std::max(4 + font.getStringWidthFloat(number), 0.7f * u);
        g.setColour(juce::Colour(95, 173, 210));
        g.fillEllipse(8, 0.15f * u, v, 0.7f * u);
        g.setFont(font.boldened());
        g.setColour(juce::Colours::white);
        g.drawSingleLineText(number, (int)std::round(8 + v / 2 - g.getCurrentFont().getStringWidthFloat(number) / 2),
                             baseline);
        x = v + 15;
    }
    if (model->getShowTimes()) {
        // The pill is drawn from x - 4 and is 2 narrower than the advance, which leaves 6 pixels
        // before the titles. A stamp width of 50 at x = 10 covers 6 to 66, and x becomes 72.
        float pill = model->getTimeStampWidth() + 12;
        g.setColour(bg.withMultipliedBrightness(0.9f));
        g.fillRoundedRectangle(x - 4, 0.05f * u, pill - 2, 0.9f * u, 9);
        g.setFont(font);
        juce::Colour c;
        model->getObjectTextColor(row, row == mouseRow, c);
        g.setColour(c);
        juce::String stamp = model->getTimeStampForRow(row);
        g.drawSingleLineText(stamp, (int)std::round(x - 4 + (pill - 2 - font.getStringWidthFloat(stamp)) / 2), baseline);
        x += pill;
    }
    juce::String device, classname, text;
    model->getDataForRow(row, device, classname, text);
    g.setFont(font.boldened());
    x += drawTitleColumn(g, device, x, baseline, row);
    x += drawTitleColumn(g, classname, x, baseline, row);

    juce::Colour c;
    model->getTextRowColor(row, c);
    g.setColour(c);
    g.setFont(font);
    juce::GlyphArrangement glyphs;
    // Extra space between wrapped lines, on top of the font height. With a unit of 20, a row 100
    // high gets a line pitch of 20 * 96 / 100 = 19.2. The test avoids dividing by a zero height.
    float spacing = height > 0 ? u * (height - 0.2f * u) / height - font.getHeight() : 0;
    // The wrap width is kept at 1 or more when the titles leave no room in a narrow row.
    glyphs.addJustifiedText(font, text, x, (float)baseline, std::max(1.0f, (float)width - 5 - x),
                            juce::Justification::left, spacing);
    glyphs.draw(g);
}

void EventViewerComponent::paintBackground(juce::Graphics &g, int, int, int width, int)
{
    int rows = model->getCachedNumRows();
    int u = (int)unit();
    juce::Viewport *vp = list.getViewport();
    // The bottom edge of the last row in view coordinates. With content 100 high, no scrolling, a
    // view of 160 and a unit of 20, strips are drawn at 100, 120 and 140; when the rows fill the
    // view, none are.
    int y0 = list.getContentHeight() - vp->getViewPositionY();
    // Counting on from the number of rows continues the row colours below the last one. The unit
    // must be at least 1, or y0 would not advance.
    for (int next = rows; y0 < vp->getHeight(); next++, y0 += u) {
        juce::Colour c;
        model->getBackgroundRowColor(next, c);
        g.setColour(c);
        g.fillRect(0, y0, width, u);
    }
}
