/* A scrolling list whose rows are whole numbers of lines of one common
 * line height; the model says how many lines each row has. Otherwise it
 * behaves like the toolkit's fixed-height list box: only the visible rows
 * have (reused) row components, single or multiple selection with mouse
 * and keyboard, dragging of the selected rows, per-row painting.
 *
 * Row positions are sums over the rows before them, asked of the model on
 * each use; nothing is cached, so the model may change row heights at any
 * time and the next update sees them. */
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
    int rowForLines(int lines) const;

    IrregularListBoxModel *model;
    std::unique_ptr<ListViewport> viewport;
    SparseSet<int> selected;
    int totalRows = 0;
    int lineHeight = 22;
    int lastRowSelected = -1;
    bool multipleSelection = false;
    bool hasDoneInitialUpdate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IrregularListBox)
};

} // namespace juce
