/* The list model of one console list box: the console model's rows that
 * pass the box's filters, each measured once (title and text widths kept
 * across rebuilds) with its line count for the current wrap width and
 * font. Colours and events go to the box by message.
 *
 * Measures are discarded only by a font change; a width change redoes the
 * cheap line counts, and a row that fits is counted by its line feeds
 * without laying it out. */
#pragma once

#include "ui/console/consolefilter.h"
#include "ui/console/vekwindow.h"
#include "ui/console/view/EventViewerModel.h"

#include <unordered_map>
#include <vector>

class VekWindowEventViewerModel : public EventViewerModel {
public:
    VekWindowEventViewerModel(vekwindow *console, object *owner);

    void getNumRows(int &count) override;
    int getCachedNumRows() override { return cachedRows; }
    void getDataForRow(int row, juce::String &devicename, juce::String &classname, juce::String &text) override;
    void getBadgeForRow(int row, long &badge) override;
    int getLinesForRow(int row) override;
    void getBackgroundRowColor(int row, juce::Colour &c) override;
    void getSelectedBackgroundRowColor(int row, juce::Colour &c) override;
    void getBackgroundColor(juce::Colour &c) override;
    void getTextRowColor(int row, juce::Colour &c) override;
    void getObjectTextColor(int row, bool hovered, juce::Colour &c) override;
    void updateData() override;
    juce::Font getFont() override { return font; }
    void setFont(juce::Font f) override;
    void setDestinationWidth(int width) override;
    void selectionChanged() override;
    void rowClicked(int row, const juce::MouseEvent &e) override;
    void rowDoubleClicked(int row) override;
    void mouseIsOverRow(int row) override;
    void openFiles(const juce::StringArray &paths) override;
    bool getShowTimes() override { return showTimes; }
    float getTimeStampWidth() override { return timeStampWidth; }
    juce::String getTimeStampForRow(int row) override;
    void recalculateLastRow() override;

    /* Offers the store rows not yet offered to the filter; true when any was added. */
    bool addNewRows();
    void add(Postrow *row);
    bool performFilter(const Postrow *row) const { return filter.pass(row); }
    void setTextFilter(const juce::String &text);
    void setShowTimes(bool on);
    /* Recomputes every shown row's line count from its measure. */
    void recountLines();
    Postrow *rowAt(int index) const;
    const std::vector<Postrow *> &shownRows() const { return shown; }
    int getDestinationWidth() const { return destinationWidth; }

    ConsoleFilter filter;

private:
    struct PRCache {
        float titleWidth;
        int textWidth;
    };
    PRCache measure(const Postrow *row);
    PRCache measureFixedWidth(const Postrow *row);
    int calculateRowLines(const Postrow *row, const PRCache &cache);
    void makeRow(Postrow *row);
    void fontChanged();
    void forgetDeletedRows();
    const PRCache &cacheFor(Postrow *row);

    vekwindow *console;
    object *owner;
    std::vector<Postrow *> shown;
    std::vector<int> lineCounts;
    std::unordered_map<const Postrow *, PRCache> measures;
    std::unordered_map<symbol *, float> classWidths;
    juce::Font font;
    bool fixedWidth = false;
    float charWidth = 0;
    size_t processed = 0;
    int cachedRows = 0;
    int destinationWidth = 500;
    bool showTimes = false;
    float timeStampWidth = 0;
};
