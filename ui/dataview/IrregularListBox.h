/* A scrolling list whose rows are whole numbers of lines of one common
 * line height; the model says how many lines each row has. Otherwise it
 * behaves like the toolkit's fixed-height list box: only the visible rows
 * have (reused) row components, single or multiple selection with mouse
 * and keyboard, dragging of the selected rows, per-row painting.
 *
 * Row positions are sums over the rows before them, taken from the model
 * once per updateContent (and line-height change) into a table of row tops;
 * a model that changes row heights calls updateContent, as it does when
 * rows come or go. Every position is then a look-up or a binary search, so
 * a list of a million rows scrolls and updates at the cost of one pass. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce {

class IrregularListBoxModel {
public:
    virtual ~IrregularListBoxModel() = default;
    virtual int getNumRows() = 0;
    virtual int getLinesForRow(int row) = 0;
    virtual void paintListBoxItem(int row, Graphics &g, int width, int height, bool rowIsSelected) = 0;
    virtual Component *refreshComponentForRow(int row, bool isRowSelected, Component *existing);
    virtual void listBoxItemClicked(int /*row*/, const MouseEvent &) {}
    virtual void listBoxItemDoubleClicked(int /*row*/, const MouseEvent &) {}
    /* The pointer moved over a row, or left the rows (row -1). */
    virtual void listBoxItemMouseMoved(int /*row*/, const MouseEvent &) {}
    virtual void backgroundClicked(const MouseEvent &) {}
    virtual void selectedRowsChanged(int /*lastRowSelected*/) {}
    virtual void deleteKeyPressed(int /*lastRowSelected*/) {}
    virtual void returnKeyPressed(int /*lastRowSelected*/) {}
    virtual void listWasScrolled() {}
    virtual var getDragSourceDescription(const SparseSet<int> & /*rows*/) { return {}; }
    virtual String getTooltipForRow(int) { return {}; }
    virtual MouseCursor getMouseCursorForRow(int) { return MouseCursor::NormalCursor; }
    /* Paints behind all rows over the whole list. */
    virtual void paintBackground(Graphics &, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
};

class IrregularListBox : public Component, public SettableTooltipClient {
public:
    IrregularListBox(const String &name, IrregularListBoxModel *model);
    ~IrregularListBox() override;

    /* Re-reads the row count and refreshes the rows on screen. */
    void updateContent();
    void setLineHeight(int height);
    int getLineHeight() const { return lineHeight; }
    void setMultipleSelectionEnabled(bool on) { multipleSelection = on; }

    void selectRow(int row, bool dontScroll = false, bool deselectOthersFirst = true);
    void selectRowsBasedOnModifierKeys(int row, ModifierKeys modifiers, bool isMouseUpEvent);
    void selectRangeOfRows(int first, int last, bool dontScroll = false);
    void deselectRow(int row);
    void deselectAllRows();
    SparseSet<int> getSelectedRows() const { return selected; }
    bool isRowSelected(int row) const { return selected.contains(row); }
    int getLastRowSelected() const { return lastRowSelected; }

    void scrollToEnsureRowIsOnscreen(int row);
    void repaintRow(int row);
    int getVisibleRowWidth() const;
    /* The row geometry in the list's content, in pixels. */
    int getRowTop(int row) const;
    int getRowHeight(int row) const;
    int getContentHeight() const;
    /* The row at a y of the content, -1 beyond the rows. */
    int getRowAtContentY(int y) const;
    /* The first row whose bottom is at or below y; the last row when none is (-1 without rows). */
    int firstRowReaching(int y) const;
    int getNumRowsOnScreen() const;
    Viewport *getViewport() const;

    void startDragAndDrop(const MouseEvent &, const SparseSet<int> &rows, const var &description,
                          bool allowDraggingToOtherWindows);
    virtual ScaledImage createSnapshotOfRows(const SparseSet<int> &rows, int &x, int &y);

    void mouseMove(const MouseEvent &) override;
    void mouseExit(const MouseEvent &) override;
    void mouseUp(const MouseEvent &) override;
    void mouseWheelMove(const MouseEvent &, const MouseWheelDetails &) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint(Graphics &) override;
    void paintOverChildren(Graphics &) override;
    bool keyPressed(const KeyPress &) override;
    bool keyStateChanged(bool isKeyDown) override;
    void resized() override;
    void colourChanged() override;

    enum ColourIds { backgroundColourId = 0x1002800 };

    class RowComponent;
    class ListViewport;

private:
    friend class RowComponent;
    friend class ListViewport;
    void selectRowInternal(int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick);
    void updateOpacity();
    void rebuildGeometry();

    IrregularListBoxModel *model;
    std::unique_ptr<ListViewport> viewport;
    SparseSet<int> selected;
    std::vector<int> rowTops{0}; /* rowTops[r]: top of row r; one more entry than rows */
    int totalRows = 0;
    int lineHeight = 22;
    int lastRowSelected = -1;
    bool multipleSelection = false;
    bool hasDoneInitialUpdate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IrregularListBox)
};

} // namespace juce
