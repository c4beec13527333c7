/* What the on-screen console list asks of its list model: the shown rows'
 * texts, badges, line counts, colours and time stamps, and where it
 * reports clicks, selection and the row under the mouse. The list talks to
 * its model only through this interface. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EventViewerModel {
public:
    virtual ~EventViewerModel() = default;
    /* The shown row count, also remembered as the cached count. */
    virtual void getNumRows(int &count) = 0;
    virtual int getCachedNumRows() = 0;
    virtual void getDataForRow(int row, juce::String &devicename, juce::String &classname, juce::String &text) = 0;
    virtual void getBadgeForRow(int row, long &badge) = 0;
    /* 0 beyond the last row. */
    virtual int getLinesForRow(int row) = 0;
    virtual void getBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getSelectedBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getBackgroundColor(juce::Colour &c) = 0;
    virtual void getTextRowColor(int row, juce::Colour &c) = 0;
    virtual void getObjectTextColor(int row, bool hovered, juce::Colour &c) = 0;
    /* Rebuilds the shown rows from the whole store. */
    virtual void updateData() = 0;
    virtual juce::Font getFont() = 0;
    virtual void setFont(juce::Font font) = 0;
    virtual void setDestinationWidth(int width) = 0;
    virtual void selectionChanged() = 0;
    virtual void rowClicked(int row, const juce::MouseEvent &e) = 0;
    virtual void rowDoubleClicked(int row) = 0;
    virtual void mouseIsOverRow(int row) = 0;
    virtual void openFiles(const juce::StringArray &paths) = 0;
    virtual bool getShowTimes() = 0;
    virtual float getTimeStampWidth() = 0;
    virtual juce::String getTimeStampForRow(int row) = 0;
    /* Measures the last row again (its text may have grown). */
    virtual void recalculateLastRow() = 0;
};
