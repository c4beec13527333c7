/* The variable-height list (see IrregularListBox.h). Positions come from
 * the table of row tops made by updateContent; the viewport keeps row
 * components only for the rows between the first index and the last whole
 * index, reusing them as the view scrolls. */
#include "ui/dataview/IrregularListBox.h"
#include "ui/drag/DragRecipient.h"

#include <algorithm>

namespace juce {

// Ownership of existing comes in with the call: an override either returns it for reuse or deletes
// it. This default offers no component, so it deletes what it was given.
Component *IrregularListBoxModel::refreshComponentForRow(int, bool, Component *existing)
{
    delete existing;
    return nullptr;
}

/* ---- one row on screen ---- */

class IrregularListBox::RowComponent : public Component, public TooltipClient {
public:
    explicit RowComponent(IrregularListBox &o) : owner(o) {}

    // updateContents calls this even when neither the row nor its selection changed, so the model
    // can still refresh a custom component whose data did.
    void update(int newRow, bool nowSelected)
    {
        if (row != newRow || selected != nowSelected) {
            repaint();
            row = newRow;
            selected = nowSelected;
        }
        IrregularListBoxModel *m = owner.model;
        if (!m)
            return;
        setMouseCursor(m->getMouseCursorForRow(row));
        // The old component is released before the model sees it, because the model may delete it
        // or hand back the same pointer; if customComponent still owned it, reset would delete it
        // wrongly.
        customComponent.reset(m->refreshComponentForRow(row, nowSelected, customComponent.release()));
        if (customComponent) {
            addAndMakeVisible(customComponent.get());
            customComponent->setBounds(getLocalBounds());
        }
    }

    void paint(Graphics &g) override
    {
        if (owner.model)
            owner.model->paintListBoxItem(row, g, getWidth(), getHeight(), selected);
    }

    void mouseDown(const MouseEvent &e) override
    {
        isDragging = isDraggingToScroll = selectRowOnMouseUp = false;
        if (!isEnabled())
            return;
        // A press on an unselected row selects it at once, so a drag that follows carries it. The
        // choice waits for mouseUp if the row is already selected, so several rows can be dragged
        // together, or if a drag could scroll the view.
        if (!selected && !viewportWouldScrollOnDrag()) {
            owner.selectRowsBasedOnModifierKeys(row, e.mods, false);
            if (owner.model)
                owner.model->listBoxItemClicked(row, e);
        } else {
            selectRowOnMouseUp = true;
        }
    }

    void mouseUp(const MouseEvent &e) override
    {
        if (isEnabled() && selectRowOnMouseUp && !isDragging && !isDraggingToScroll) {
            // Passing true lets a plain click narrow the selection: with rows 2, 3 and 4 selected,
            // a click on 3 leaves only 3.
            owner.selectRowsBasedOnModifierKeys(row, e.mods, true);
            if (owner.model)
                owner.model->listBoxItemClicked(row, e);
        }
    }

    void mouseDoubleClick(const MouseEvent &e) override
    {
        if (isEnabled() && owner.model)
            owner.model->listBoxItemDoubleClicked(row, e);
    }

    // Defined after ListViewport, because the body needs the complete type of the viewport.
    void mouseDrag(const MouseEvent &e) override;

    void mouseMove(const MouseEvent &e) override
    {
        if (owner.model)
            owner.model->listBoxItemMouseMoved(row, e);
    }

    void mouseExit(const MouseEvent &e) override
    {
        // Row -1 tells the model that the pointer is over no row.
        if (owner.model)
            owner.model->listBoxItemMouseMoved(-1, e);
    }

    void resized() override
    {
        if (customComponent)
            customComponent->setBounds(getLocalBounds());
    }

    String getTooltip() override { return owner.model ? owner.model->getTooltipForRow(row) : String(); }

    int getRow() const { return row; }

private:
    bool viewportWouldScrollOnDrag() const;

    IrregularListBox &owner;
    std::unique_ptr<Component> customComponent;
    // Stays -1 until the first update, and changes whenever the component is reused for another
    // row.
    int row = -1;
    bool selected = false, isDragging = false, isDraggingToScroll = false, selectRowOnMouseUp = false;
};

/* ---- the viewport ---- */

class IrregularListBox::ListViewport : public Viewport {
public:
    explicit ListViewport(IrregularListBox &o) : owner(o)
    {
        setWantsKeyboardFocus(false);
        // The viewport takes ownership of the viewed component, so no pointer is kept here.
        // Neither of them wants keyboard focus, which leaves it to the list.
        auto *content = new Component();
        content->setWantsKeyboardFocus(false);
        setViewedComponent(content);
    }

    // A row uses the slot given by its index modulo the number of components. The rows shown are
    // consecutive and as many as the components, so no two share a slot. With 4 components, rows 5
    // to 8 use slots 1, 2, 3 and 0; after scrolling to rows 6 to 9, row 9 takes slot 1 from row 5
    // and the others keep theirs.
    RowComponent *componentForRow(int row) const
    {
        if (rows.isEmpty() || row < firstIndex || row > lastWholeIndex)
            return nullptr;
        return rows[row % jmax(1, rows.size())];
    }

    void visibleAreaChanged(const Rectangle<int> &) override
    {
        updateVisibleArea(true);
        if (owner.model)
            owner.model->listWasScrolled();
    }

    // Changing the content's bounds can call back through visibleAreaChanged into updateContents
    // before setBounds returns. hasUpdated records this, so the rows are not laid out a second
    // time; without such a callback, the argument decides whether they are refreshed anyway.
    void updateVisibleArea(bool makeSureItUpdatesContent)
    {
        hasUpdated = false;
        Component &content = *getViewedComponent();
        int visibleHeight = getMaximumVisibleHeight();
        int contentHeight = owner.getContentHeight();
        int y = content.getY();
        // Keeps shrunken content from leaving a gap below it: with a view 30 high and content now
        // 60 high at y -50, only 10 pixels would be covered, so y becomes -30.
        if (y + contentHeight < visibleHeight && contentHeight > visibleHeight)
            y = visibleHeight - contentHeight;
        content.setBounds(content.getX(), y, getMaximumVisibleWidth(), contentHeight);
        if (makeSureItUpdatesContent && !hasUpdated)
            updateContents();
    }

    /* The first index, first whole index and last whole index: the first
     * rows whose bottoms reach y, y + line height - 1 and y + visible height - 1. */
    void findIndexes()
    {
        // With line height 10 and row bottoms at 10, 40 and 60, a view 30 high at position 5 gives
        // first index 0, first whole index 1 (searching for 14) and last whole index 1 (searching
        // for 34). Row 1 ends at 40 but the view at 35, so the last whole index may be a row that
        // is partly cut off. In an empty list all three are -1.
        int y = getViewPositionY(), h = getMaximumVisibleHeight(), lh = owner.lineHeight;
        firstIndex = owner.firstRowReaching(y);
        firstWholeIndex = owner.firstRowReaching(y + lh - 1);
        lastWholeIndex = owner.firstRowReaching(y + h - 1);
    }

    void updateContents()
    {
        hasUpdated = true;
        if (owner.lineHeight <= 0)
            return;
        findIndexes();
        int needed = owner.totalRows > 0 ? lastWholeIndex - firstIndex + 1 : 0;
        // The number of components must be final before the loop below, since each row's slot
        // depends on it. The array owns the components, so removeLast also deletes them; the
        // content component is only their parent.
        while (rows.size() > needed)
            rows.removeLast();
        Component &content = *getViewedComponent();
        while (rows.size() < needed) {
            auto *row = new RowComponent(owner);
            rows.add(row);
            content.addAndMakeVisible(row);
        }
        int top = firstIndex >= 0 ? owner.getRowTop(firstIndex) : 0;
        for (int r = firstIndex; needed > 0 && r <= lastWholeIndex; r++) {
            int height = owner.getRowHeight(r);
            RowComponent *c = rows[r % jmax(1, rows.size())];
            c->setBounds(0, top, content.getWidth(), height);
            c->update(r, owner.isRowSelected(r));
            top += height;
        }
        // RowComponent::update repaints only for a new row or selection state; this also redraws
        // rows whose data changed in place.
        repaint();
    }

    void paint(Graphics &g) override
    {
        if (isOpaque())
            g.fillAll(owner.findColour(IrregularListBox::backgroundColourId));
        if (owner.model)
            owner.model->paintBackground(g, 0, 0, owner.getWidth(), owner.getHeight());
    }

    bool keyPressed(const KeyPress &key) override
    {
        // Navigation keys without modifiers are refused here, so that they reach the list and move
        // the selection instead of scrolling. Shift is let through in the same way only with
        // multiple selection, where it extends the range.
        if (Viewport::respondsToKey(key)) {
            int allowed = owner.multipleSelection ? ModifierKeys::shiftModifier : 0;
            if ((key.getModifiers().getRawFlags() & ~allowed) == 0)
                return false;
        }
        return Viewport::keyPressed(key);
    }

    IrregularListBox &owner;
    OwnedArray<RowComponent> rows;
    int firstIndex = -1, firstWholeIndex = -1, lastWholeIndex = -1;
    bool hasUpdated = false;
};

void IrregularListBox::RowComponent::mouseDrag(const MouseEvent &e)
{
    // Once set, the flag stays set until the next mouseDown, so mouseUp does not select a row
    // after a scroll, even if the scrolling has stopped by then.
    if (!isDraggingToScroll)
        isDraggingToScroll = owner.viewport->isCurrentlyScrollingOnDrag();
    if (!owner.model || !isEnabled() || !e.mouseWasDraggedSinceMouseDown() || isDragging)
        return;
    SparseSet<int> rows = owner.getSelectedRows();
    if (rows.size() == 0)
        return;
    var description = owner.model->getDragSourceDescription(rows);
    // A void or empty description means the model refuses the drag. isDragging is then still
    // false, so later moves ask again; after a drag has started, the model is not asked again
    // during this press.
    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;
    isDragging = true;
    owner.startDragAndDrop(e, rows, description, true);
}

// Needs both the scroll mode and content larger than the view, so a list that fits its view still
// selects on mouseDown.
bool IrregularListBox::RowComponent::viewportWouldScrollOnDrag() const
{
    Viewport *vp = owner.viewport.get();
    return vp->getScrollOnDragMode() == Viewport::ScrollOnDragMode::all &&
           (vp->canScrollVertically() || vp->canScrollHorizontally());
}

/* ---- the list ---- */

IrregularListBox::IrregularListBox(const String &name, IrregularListBoxModel *m) : Component(name), model(m)
{
    // The viewport must exist before updateOpacity, which uses it. The list listens to the content
    // without its nested children, so it hears the pointer beside the rows but not the events the
    // rows handle.
    viewport = std::make_unique<ListViewport>(*this);
    addAndMakeVisible(viewport.get());
    viewport->getViewedComponent()->addMouseListener(this, false);
    setWantsKeyboardFocus(true);
    updateOpacity();
}

// Defined here because destroying the viewport pointer needs the complete ListViewport type.
IrregularListBox::~IrregularListBox() = default;

Viewport *IrregularListBox::getViewport() const { return viewport.get(); }

// The table has one entry more than there are rows, and the last is the content height. With line
// height 10 and rows of 1, 3 and 2 lines it becomes 0, 10, 40, 60. Negative line counts are taken
// as 0, so the tops never decrease, as the binary searches require. With a null model totalRows is
// 0 and the loop does not run.
void IrregularListBox::rebuildGeometry()
{
    rowTops.assign((size_t)totalRows + 1, 0);
    for (int r = 0; r < totalRows; r++)
        rowTops[(size_t)r + 1] = rowTops[(size_t)r] + lineHeight * jmax(0, model->getLinesForRow(r));
}

int IrregularListBox::getRowHeight(int row) const
{
    return row >= 0 && row < totalRows ? rowTops[(size_t)row + 1] - rowTops[(size_t)row] : 0;
}

// The index is clamped: -1 gives the top of the list and an index past the end gives the content
// height.
int IrregularListBox::getRowTop(int row) const { return rowTops[(size_t)jlimit(0, totalRows, row)]; }

int IrregularListBox::getContentHeight() const { return rowTops.back(); }

// Finds the first row whose bottom is at y or below it. With tops 0, 10, 40, 60, y 10 gives row 0
// and y 11 gives row 1. Beyond the content it gives the last row, or -1 in an empty list. The
// table must already hold its leading 0.
int IrregularListBox::firstRowReaching(int y) const
{
    /* rowTops[r + 1] is the bottom of row r */
    auto it = std::lower_bound(rowTops.begin() + 1, rowTops.end(), y);
    return it == rowTops.end() ? totalRows - 1 : (int)(it - rowTops.begin()) - 1;
}

// Here a boundary belongs to the row below it: with tops 0, 10, 40, 60, y 10 gives row 1, and y 60
// is past the end and gives -1.
int IrregularListBox::getRowAtContentY(int y) const
{
    auto it = std::upper_bound(rowTops.begin() + 1, rowTops.end(), y);
    return it == rowTops.end() ? -1 : (int)(it - rowTops.begin()) - 1;
}

// Must be called after the model's row count or line counts change, since layout, scrolling and
// hit tests read the stored table and not the model.
void IrregularListBox::updateContent()
{
    hasDoneInitialUpdate = true;
    totalRows = model ? model->getNumRows() : 0;
    rebuildGeometry();
    bool selectionChanged = false;
    // If row 7 was selected last and only 5 rows remain, rows from 5 up leave the selection, and
    // the lowest row still selected, or -1, becomes the last selected one.
    if (lastRowSelected >= totalRows) {
        selected.removeRange({totalRows, std::numeric_limits<int>::max()});
        lastRowSelected = selected.size() > 0 ? selected[0] : -1;
        selectionChanged = true;
    }
    // A hidden list does not force a row refresh; visibilityChanged does that later. The resized
    // call then lets the viewport work out its scroll bars for the new content size.
    viewport->updateVisibleArea(isVisible());
    viewport->resized();
    // Told last, so a model that calls back finds the new geometry and selection.
    if (selectionChanged && model)
        model->selectedRowsChanged(lastRowSelected);
}

void IrregularListBox::setLineHeight(int height)
{
    // At least 1, because updateContents lays out nothing for a line height of 0 or less. The
    // stored tops are in pixels, so they have to be rebuilt.
    lineHeight = jmax(1, height);
    viewport->setSingleStepSizes(20, lineHeight);
    updateContent();
}

int IrregularListBox::getVisibleRowWidth() const { return viewport->getViewWidth(); }

// Adds row heights from the first row in view until they fill the view, then adds one. With rows
// 10, 30 and 20 high and a view 30 high at the top, two rows fill it and the result is 3. It can
// therefore exceed the row count; it serves as the page step and as the search range for drag
// images.
int IrregularListBox::getNumRowsOnScreen() const
{
    int y = viewport->getViewPositionY(), h = viewport->getMaximumVisibleHeight();
    int r = jmax(0, firstRowReaching(y));
    int count = 0, sum = 0;
    for (; r < totalRows && sum < h; r++, count++)
        sum += getRowHeight(r);
    return count + 1;
}

/* ---- selection ---- */

void IrregularListBox::selectRow(int row, bool dontScroll, bool deselectOthersFirst)
{
    selectRowInternal(row, dontScroll, deselectOthersFirst, false);
}

void IrregularListBox::selectRowInternal(int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick)
{
    if (!multipleSelection)
        deselectOthersFirst = true;
    // Selecting a selected row again does nothing and does not notify the model, unless other rows
    // have to be cleared.
    if (selected.contains(row) && !(deselectOthersFirst && selected.size() > 1))
        return;
    // An invalid row acts as a request to clear the selection, but only when the others were to be
    // deselected.
    if (row < 0 || row >= totalRows) {
        if (deselectOthersFirst)
            deselectAllRows();
        return;
    }
    if (deselectOthersFirst)
        selected.clear();
    selected.addRange({row, row + 1});
    if (getHeight() == 0 || getWidth() == 0)
        dontScroll = true;
    bool scrolled = false;
    ListViewport &vp = *viewport;
    int onScreen = vp.lastWholeIndex - vp.firstWholeIndex;
    if (!dontScroll && row <= vp.firstWholeIndex) {
        // A click on the row at the edge of the view leaves the view still, so the row does not
        // move under the pointer.
        if (!(isMouseClick && row == vp.firstWholeIndex && getRowHeight(row) > 1)) {
            vp.setViewPosition(vp.getViewPositionX(), getRowTop(row));
            scrolled = true;
        }
    } else if (!dontScroll && row >= vp.lastWholeIndex) {
        // A step shorter than a page puts the row at the bottom edge, so the view moves as little
        // as possible.
        if (row < lastRowSelected + onScreen || onScreen >= totalRows - 1 || isMouseClick) {
            if (!(isMouseClick && row == vp.lastWholeIndex && getRowHeight(row) > 1)) {
                vp.setViewPosition(vp.getViewPositionX(),
                                   jmax(0, getRowTop(row) + getRowHeight(row) - vp.getMaximumVisibleHeight()));
                scrolled = true;
            }
        } else {
            // A longer jump puts the row at the top, but no further down than a page before the
            // end. With 100 rows, onScreen 9 and row 5 selected last, a jump to row 50 puts 50 on
            // top; a jump to row 99 puts 91 there.
            int target = jmin(row, jmax(0, totalRows - onScreen));
            vp.setViewPosition(vp.getViewPositionX(), getRowTop(jmax(0, target)));
            scrolled = true;
        }
    }
    if (!scrolled)
        vp.updateContents();
    lastRowSelected = row;
    if (model)
        model->selectedRowsChanged(row);
}

void IrregularListBox::deselectAllRows()
{
    if (selected.isEmpty())
        return;
    selected.clear();
    lastRowSelected = -1;
    viewport->updateContents();
    if (model)
        model->selectedRowsChanged(-1);
}

void IrregularListBox::deselectRow(int row)
{
    if (!selected.contains(row))
        return;
    selected.removeRange({row, row + 1});
    // The last selected row is the anchor for shift and the keys, so it moves to the lowest row
    // still selected, or to -1.
    if (row == lastRowSelected)
        lastRowSelected = selected.size() > 0 ? selected[0] : -1;
    viewport->updateContents();
    if (model)
        model->selectedRowsChanged(lastRowSelected);
}

void IrregularListBox::selectRangeOfRows(int first, int last, bool dontScroll)
{
    if (multipleSelection && first != last) {
        int top = jmax(0, totalRows - 1);
        first = jlimit(0, top, first);
        last = jlimit(0, top, last);
        selected.addRange({jmin(first, last), jmax(first, last) + 1});
        // The end row is taken out again so that selectRowInternal does not return early: it must
        // still scroll there, record the row as last selected and notify the model.
        selected.removeRange({last, last + 1});
    }
    selectRowInternal(last, dontScroll, false, true);
}

void IrregularListBox::selectRowsBasedOnModifierKeys(int row, ModifierKeys mods, bool isMouseUpEvent)
{
    if (multipleSelection && mods.isCommandDown()) {
        if (selected.contains(row))
            deselectRow(row);
        else
            selectRowInternal(row, false, false, true);
    } else if (multipleSelection && mods.isShiftDown() && lastRowSelected >= 0) {
        // Ranges start at the last selected row and only add. After row 2, a shift-click on 6
        // selects 2 to 6; another on 4 keeps them all, and 4 becomes the new start.
        selectRangeOfRows(lastRowSelected, row);
    } else if (!(mods.isPopupMenu() && selected.contains(row))) {
        // A popup-menu click on a selected row keeps the whole selection, so the menu can apply to
        // all of it.
        selectRowInternal(row, false, !(multipleSelection && !isMouseUpEvent && selected.contains(row)), true);
    }
}

/* ---- scrolling and painting ---- */

void IrregularListBox::scrollToEnsureRowIsOnscreen(int row)
{
    ListViewport &vp = *viewport;
    // Finds the indexes afresh, since the position or geometry may have changed since the last
    // layout.
    vp.findIndexes();
    if (row < vp.firstWholeIndex)
        vp.setViewPosition(vp.getViewPositionX(), getRowTop(row));
    else if (row >= vp.lastWholeIndex)
        vp.setViewPosition(vp.getViewPositionX(),
                           jmax(0, getRowTop(row) + getRowHeight(row) - vp.getMaximumVisibleHeight()));
}

void IrregularListBox::repaintRow(int row)
{
    // Converts from content to list coordinates: a row with its top at 40, in a view scrolled to
    // 25, starts 15 below the viewport's top.
    repaint(viewport->getX(), viewport->getY() + getRowTop(row) - viewport->getViewPositionY(),
            viewport->getViewedComponent()->getWidth(), getRowHeight(row));
}

void IrregularListBox::paint(Graphics &)
{
    // Loads the rows on the first paint if nobody has called updateContent by then.
    if (!hasDoneInitialUpdate)
        updateContent();
}

void IrregularListBox::paintOverChildren(Graphics &) {}

void IrregularListBox::resized()
{
    viewport->setBoundsInset(BorderSize<int>(0));
    viewport->setSingleStepSizes(20, lineHeight);
    viewport->updateVisibleArea(false);
}

void IrregularListBox::visibilityChanged() { viewport->updateVisibleArea(true); }

void IrregularListBox::updateOpacity()
{
    // An opaque component must fill its whole area, so both are opaque only if the background
    // colour is. The colour may come from a parent, hence the repeat when the hierarchy changes.
    bool opaque = findColour(backgroundColourId).isOpaque();
    setOpaque(opaque);
    viewport->setOpaque(opaque);
    repaint();
}

void IrregularListBox::parentHierarchyChanged() { updateOpacity(); }
void IrregularListBox::colourChanged() { updateOpacity(); }

/* ---- mouse on the list outside the rows ---- */

void IrregularListBox::mouseMove(const MouseEvent &e)
{
    if (model)
        model->listBoxItemMouseMoved(-1, e);
}

void IrregularListBox::mouseExit(const MouseEvent &e) { mouseMove(e); }

void IrregularListBox::mouseUp(const MouseEvent &e)
{
    if (e.mouseWasClicked() && model)
        model->backgroundClicked(e);
}

void IrregularListBox::mouseWheelMove(const MouseEvent &e, const MouseWheelDetails &wheel)
{
    bool used = false;
    if (wheel.deltaX != 0.0f && viewport->getHorizontalScrollBar().isVisible()) {
        viewport->getHorizontalScrollBar().mouseWheelMove(e, wheel);
        used = true;
    } else if (wheel.deltaY != 0.0f && viewport->getVerticalScrollBar().isVisible()) {
        viewport->getVerticalScrollBar().mouseWheelMove(e, wheel);
        used = true;
    }
    // With no visible scroll bar for the movement, the event goes on to the parent, so an
    // enclosing view can scroll.
    if (!used)
        Component::mouseWheelMove(e, wheel);
}

/* ---- keys ---- */

bool IrregularListBox::keyPressed(const KeyPress &key)
{
    int n = getNumRowsOnScreen();
    // Without a last selected row there is no anchor, so shift is ignored. In an empty list the
    // targets below are not valid rows, and nothing gets selected.
    bool extend = multipleSelection && lastRowSelected >= 0 && key.getModifiers().isShiftDown();
    int last = jmax(0, lastRowSelected);
    int code = key.getKeyCode();
    if (code == KeyPress::upKey)
        extend ? selectRangeOfRows(lastRowSelected, lastRowSelected - 1) : selectRow(jmax(0, lastRowSelected - 1));
    else if (code == KeyPress::downKey)
        extend ? selectRangeOfRows(lastRowSelected, lastRowSelected + 1) : selectRow(jmin(totalRows - 1, last + 1));
    else if (code == KeyPress::pageUpKey)
        extend ? selectRangeOfRows(lastRowSelected, lastRowSelected - n) : selectRow(jmax(0, last - n));
    else if (code == KeyPress::pageDownKey)
        extend ? selectRangeOfRows(lastRowSelected, lastRowSelected + n) : selectRow(jmin(totalRows - 1, last + n));
    else if (code == KeyPress::homeKey)
        extend ? selectRangeOfRows(lastRowSelected, 0) : selectRow(0);
    else if (code == KeyPress::endKey)
        extend ? selectRangeOfRows(lastRowSelected, totalRows - 1) : selectRow(totalRows - 1);
    else if (code == KeyPress::returnKey) {
        if (model && isRowSelected(lastRowSelected))
            model->returnKeyPressed(lastRowSelected);
    } else if (code == KeyPress::deleteKey || code == KeyPress::backspaceKey) {
        if (model && isRowSelected(lastRowSelected))
            model->deleteKeyPressed(lastRowSelected);
    } else if (multipleSelection && key == KeyPress('a', ModifierKeys::commandModifier, 0)) {
        // The huge end index is clamped to the last row in selectRangeOfRows.
        selectRangeOfRows(0, std::numeric_limits<int>::max());
    } else {
        return false;
    }
    return true;
}

bool IrregularListBox::keyStateChanged(bool isKeyDown)
{
    // While a navigation key or return is held, the change is claimed here, so parents do not act
    // on it as well.
    if (!isKeyDown)
        return false;
    for (int code : {KeyPress::upKey, KeyPress::pageUpKey, KeyPress::downKey, KeyPress::pageDownKey,
                     KeyPress::homeKey, KeyPress::endKey})
        if (KeyPress::isKeyCurrentlyDown(code))
            return true;
    return KeyPress::isKeyCurrentlyDown(KeyPress::returnKey);
}

/* ---- dragging ---- */

ScaledImage IrregularListBox::createSnapshotOfRows(const SparseSet<int> &rows, int &x, int &y)
{
    int first = getRowAtContentY(viewport->getViewPositionY());
    Rectangle<int> area;
    int visible = getNumRowsOnScreen();
    // The first pass finds the area covered by the dragged rows, the second paints them into an
    // image of that size. Rows without a component on screen are left out of the image. If none is
    // found, the image is a transparent 1 by 1.
    for (int i = visible + 1; first >= 0 && i >= 0; i--)
        if (rows.contains(first + i))
            if (RowComponent *c = viewport->componentForRow(first + i))
                if (!c->getBounds().isEmpty())
                    area = area.getUnion(getLocalArea(c, c->getLocalBounds()));
    area = area.getIntersection(getLocalBounds());
    x = area.getX();
    y = area.getY();
    Image image(Image::ARGB, jmax(1, area.getWidth()), jmax(1, area.getHeight()), true);
    for (int i = visible + 1; first >= 0 && i >= 0; i--)
        if (rows.contains(first + i))
            if (RowComponent *c = viewport->componentForRow(first + i)) {
                Graphics g(image);
                // Places the row in the image where it stands in the list, relative to the area's
                // corner.
                g.setOrigin(getLocalPoint(c, Point<int>()) - area.getPosition());
                if (g.reduceClipRegion(c->getLocalBounds())) {
                    g.beginTransparencyLayer(0.6f);
                    c->paintEntireComponent(g, false);
                    g.endTransparencyLayer();
                }
            }
    return ScaledImage(image, 1.0);
}

void IrregularListBox::startDragAndDrop(const MouseEvent &e, const SparseSet<int> &rows, const var &description,
                                        bool allowDraggingToOtherWindows)
{
    auto *container = DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    int x = 0, y = 0;
    ScaledImage image = createSnapshotOfRows(rows, x, y);
    MouseEvent p = e.getEventRelativeTo(this);
    // The image's corner relative to the pointer: with the image at (0, 40) and the pointer at
    // (30, 55) this is (-30, -15), so the image first appears exactly over the rows.
    Point<int> offset(x - p.x, y - p.y);
    DragRecipient::startDragging(*container, description, this, image, allowDraggingToOtherWindows, &offset,
                                 &e.source);
}

} // namespace juce
