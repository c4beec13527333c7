/* The sectioned table. For a section s the list shows h(s) = 1 header row
 * when its header is visible, then, when it is open, its rows, at most the
 * model's limit L unless L is 0 or the section shows all. Every list row
 * maps to one (section, row in section), -1 for a header row; translation
 * walks the sections, so it costs the number of sections.
 *
 * The toolkit's table model has no per-cell pointer calls: a listener over
 * the rows (the list box's children) derives entered, exited and moved from
 * the pointer's place. */
#include "ui/dataview/HierarchicalTableListBox.h"

#include "patcher/jrgba.h"

// Compares the full row count with the limit and ignores whether the section shows all, so the
// link is there in both states and can lead back.
bool HierarchicalTableListBoxModel::sectionShowsMoreOrLess(void *section)
{
    int limit = getSectionDefaultShowingItemCount(section);
    return limit != 0 && limit < getNumRowsForSection(section);
}

juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    int limit = getSectionDefaultShowingItemCount(section), n = getNumRowsForSection(section);
    if (sectionShowsAll(section))
        return "Show First " + juce::String(limit) + " Results";
    // Names the number of hidden rows: 35 rows with a limit of 20 read "Show 15 More". Without a
    // limit, or with nothing beyond it, the number is 0.
    return "Show " + juce::String(limit > 0 && limit < n ? n - limit : 0) + " More";
}

namespace {

/* The rows a section takes in the list, its header among them. */
int span(HierarchicalTableListBoxModel *m, void *s, int &header)
{
    // Set before the early return, because rowToSectionAndRow() reads it for closed sections too.
    header = m->isSectionHeaderVisible(s) ? 1 : 0;
    if (!m->isSectionOpen(s))
        return header;
    int n = m->getNumRowsForSection(s), limit = m->getSectionDefaultShowingItemCount(s);
    // With a header, 35 rows and a limit of 20 the section takes 21 list rows, or 36 when it shows
    // all. A limit above the row count changes nothing.
    if (limit != 0 && !m->sectionShowsAll(s) && limit < n)
        n = limit;
    return header + n;
}

} // namespace

// The base starts without a model, and this object becomes its model only once model_ and the
// header are in place, as the table may ask for rows from then on. The model is used without a
// null test, so one is required.
HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model)
    : juce::TableListBox(name, nullptr), model_(model)
{
    setHeader(std::make_unique<HierarchicalTableHeaderComponent>(*this));
    setRowHeight(model_->getRowHeight());
    setModel(this);
    // The flag asks for the events of nested children as well; without it, movement over the row
    // components would go unheard.
    addMouseListener(&tracker_, true);
}

// The component keeps only a pointer to the listener, so it is taken off before the member is
// destroyed.
HierarchicalTableListBox::~HierarchicalTableListBox() { removeMouseListener(&tracker_); }

void HierarchicalTableListBox::rowToSectionAndRow(int listRow, void *&section, int &row, bool &isHeader)
{
    // When no section covers the row, the row output is left untouched, so callers set it to -1
    // beforehand.
    section = nullptr;
    isHeader = false;
    int start = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        int header = 0, rows = span(model_, s, header);
        if (listRow >= start && listRow < start + rows) {
            section = s;
            isHeader = header && listRow == start;
            // If section A is closed with a header and B is open with a header and 3 rows, list
            // row 3 is 3 - 1 - 1 = row 1 of B, and list row 1 is B's header with -1.
            row = listRow - start - header;
            return;
        }
        start += rows;
    }
}

void HierarchicalTableListBox::sectionAndRowToRow(void *section, int row, int &listRow)
{
    int start = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        int header = 0, rows = span(model_, s, header);
        if (s == section) {
            // The reverse of rowToSectionAndRow(): row 1 of an open B behind a one-row A is 1 + 1
            // + 1 = 3. A closed section gives -1, even for its header, and callers test for that
            // before they touch the list.
            listRow = model_->isSectionOpen(s) ? start + header + row : -1;
            return;
        }
        start += rows;
    }
    listRow = 0;
}

// The filter that painting, clicks, tooltips and hover go through. On a header it returns false
// but still sets the section, so callers must go by the result and not by the pointer.
bool HierarchicalTableListBox::isDataRow(int listRow, void *&section, int &row)
{
    bool header = false;
    row = -1;
    rowToSectionAndRow(listRow, section, row, header);
    return section && !header;
}

// Tells whether the selection may land on a row, so it is true for data rows as well. A row beyond
// all sections also gives true, so callers keep to rows from 0 to the count less 1.
bool HierarchicalTableListBox::isSelectableHeader(int listRow)
{
    void *s = nullptr;
    int row = -1;
    bool header = false;
    rowToSectionAndRow(listRow, s, row, header);
    return !header || model_->sectionHeaderIsSelectable(s);
}

juce::Component *HierarchicalTableListBox::getSectionCellComponent(void *section, int column, int row)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    // A row in a closed section has no cell, so the table is not asked.
    return listRow < 0 ? nullptr : getCellComponent(column, listRow);
}

juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(void *section, int column, int row,
                                                                     bool relativeToTopLeft)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    return getCellPosition(column, listRow, relativeToTopLeft);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void *section, int row)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    // A closed section is left closed and the list does not move.
    if (listRow >= 0)
        scrollToEnsureRowIsOnscreen(listRow);
}

void HierarchicalTableListBox::selectRowInSection(void *section, int row, bool dontScroll, bool deselectOthersFirst)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    // Selecting in a closed section does nothing; the section is not opened for it.
    if (listRow >= 0)
        selectRow(listRow, dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::flipRowSelectionInSection(void *section, int row)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    if (listRow >= 0)
        flipRowSelection(listRow);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void *section, int row)
{
    int listRow = 0;
    sectionAndRowToRow(section, row, listRow);
    // A row in a closed section counts as not selected.
    return listRow >= 0 && isRowSelected(listRow);
}

// Gives the selected data rows from top to bottom, each with its section; selected headers are
// left out.
std::vector<std::pair<void *, int>> HierarchicalTableListBox::getSelectedRowsAndSection()
{
    std::vector<std::pair<void *, int>> out;
    juce::SparseSet<int> rows = getSelectedRows();
    for (int i = 0; i < rows.size(); i++) {
        void *s = nullptr;
        int row = -1;
        if (isDataRow(rows[i], s, row))
            out.emplace_back(s, row);
    }
    return out;
}

void HierarchicalTableListBox::selectNext()
{
    int n = getNumRows();
    if (n == 0)
        return;
    // This is -1 when nothing is selected, so the search then begins at row 0.
    int c = getSelectedRow(0);
    bool wrapped = false;
    for (int i = c + 1;; i++) {
        if (i >= n) {
            if (!model_->selectionIsCircular)
                return;
            // The top is a place above the first row that only the model knows. The list drops its
            // selection before telling the model, so the two are not selected together.
            if (model_->topRowIsSelectable) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            // A second pass over the end means that no row can be selected. With c at -1 the test
            // against c would never be met, so this one ends the loop.
            if (wrapped)
                return;
            wrapped = true;
            i = 0;
        }
        if (i == c)
            return;
        if (isSelectableHeader(i)) {
            selectRow(i);
            return;
        }
    }
}

void HierarchicalTableListBox::selectPrevious()
{
    int n = getNumRows();
    if (n == 0)
        return;
    const int last = n - 1, c = getSelectedRow(0);
    bool firstHeaderBlocks = false;
    if (model_->getNumSections() > 0) {
        void *s = model_->getSectionAtIndex(0);
        // With an unselectable header in row 0, row 1 is the highest place the selection can hold,
        // so moving up from it must count as leaving the top.
        firstHeaderBlocks = model_->isSectionHeaderVisible(s) && !model_->sectionHeaderIsSelectable(s);
    }
    int pos = c;
    // Limits the walk, which would otherwise circle for ever when nothing is selected and no row
    // can be, as with three closed sections whose headers are unselectable. n + 2 steps are enough
    // to try every row once.
    for (int guard = 0; guard <= n + 1; guard++) {
        int candidate;
        if (pos < 0) {
            if (!model_->selectionIsCircular)
                return;
            candidate = last;
        } else if (pos == 0 || (pos == 1 && firstHeaderBlocks)) {
            if (model_->topRowIsSelectable) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            if (!model_->selectionIsCircular)
                return;
            // Wraps to the end: with 5 rows and a blocked first header, moving up from row 1 goes
            // to row 4.
            candidate = last;
        } else {
            candidate = pos - 1;
        }
        if (candidate == c)
            return;
        if (isSelectableHeader(candidate)) {
            selectRow(candidate);
            return;
        }
        // The candidate was an unselectable header, so the walk goes on from there to the row
        // above it.
        pos = candidate;
    }
}

bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress &key, int lastSelectedRow)
{
    void *s = nullptr;
    int row = -1;
    bool header = false;
    rowToSectionAndRow(lastSelectedRow, s, row, header);
    // Nothing is selected, so even the arrow keys go to the model here and do not move the
    // selection.
    if (!s)
        return model_->keyPressedWhenNothingSelected(key);
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        selectPrevious();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        selectNext();
        return true;
    }
    // On a selected header the model gets the section with row -1.
    return model_->otherKeyPressedInSection(key, s, row);
}

bool HierarchicalTableListBox::ignoreAllKeyPresses() { return model_->ignoreAllKeyPresses(); }

void HierarchicalTableListBox::paintBackground(juce::Graphics &g, int x, int y, int width, int height)
{
    model_->paintBackground(g, x, y, width, height);
}

/* Plain up and down go to the section-aware selection first (the list
 * box's own would land on headers that cannot be selected); everything else
 * to the list box, then to the model. */
bool HierarchicalTableListBox::keyPressed(const juce::KeyPress &key)
{
    // False leaves the key unused, so it can travel on to the parent components.
    if (ignoreAllKeyPresses())
        return false;
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    if (plain && (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey) &&
        getSelectedRow(0) >= 0)
        return otherKeyPressed(key, getLastRowSelected());
    if (juce::TableListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, getLastRowSelected());
}

int HierarchicalTableListBox::getNumRows()
{
    // span() has to write the header count somewhere; only the sums matter here. They must come
    // from the same function as the translation, or rows at the end would have no section.
    int total = 0, header = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++)
        total += span(model_, model_->getSectionAtIndex(i), header);
    return total;
}

void HierarchicalTableListBox::paintRowBackground(juce::Graphics &g, int listRow, int width, int height,
                                                  bool selected)
{
    void *s = nullptr;
    int row = -1;
    // Header rows get no background here, because the header component in the row fills its whole
    // area itself.
    if (isDataRow(listRow, s, row))
        model_->paintSectionRowBackground(g, s, row, width, height, selected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics &g, int listRow, int column, int width, int height,
                                         bool selected)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->paintSectionCell(g, s, row, column, width, height, selected);
}

// Ownership of the existing component comes in with the call: each path deletes it, or hands it to
// the model, which must return or delete it.
juce::Component *HierarchicalTableListBox::refreshComponentForCell(int listRow, int column, bool selected,
                                                                   juce::Component *existing)
{
    void *s = nullptr;
    int row = -1;
    bool header = false;
    rowToSectionAndRow(listRow, s, row, header);
    if (s && header) {
        delete existing;
        // One header component serves the whole row. It sits in the first visible column,
        // whichever that is after columns were moved or hidden, and widens itself over the others.
        if (column != getHeader().getColumnIdOfIndex(0, true))
            return nullptr;
        // Made anew on each refresh, since its row, section and selected state are fixed when it
        // is constructed.
        return new HTLBSectionHeaderComponent(listRow, this, model_, s, selected);
    }
    // The table reuses components as rows move, so a row that held a header can now hold data. The
    // model must not be given a component it did not make.
    if (dynamic_cast<HTLBSectionHeaderComponent *>(existing)) {
        delete existing;
        existing = nullptr;
    }
    if (!s) {
        delete existing;
        return nullptr;
    }
    return model_->refreshComponentForSectionCell(s, row, column, selected, existing);
}

void HierarchicalTableListBox::cellClicked(int listRow, int column, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->sectionCellClicked(s, row, column, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int listRow, int column, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->sectionCellDoubleClicked(s, row, column, e);
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent &e) { model_->backgroundClicked(e); }

void HierarchicalTableListBox::sortOrderChanged(int column, bool forwards) { model_->sortOrderChanged(column, forwards); }

int HierarchicalTableListBox::getColumnAutoSizeWidth(int column)
{
    // Closed sections count too, so a column need not grow when one opens. Without sections the
    // result is 0, which the table takes as leaving the column's width alone.
    int widest = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++)
        widest = std::max(widest, model_->getColumnAutoSizeWidthForSection(model_->getSectionAtIndex(i), column));
    return widest;
}

juce::String HierarchicalTableListBox::getCellTooltip(int listRow, int column)
{
    void *s = nullptr;
    int row = -1;
    return isDataRow(listRow, s, row) ? model_->getSectionCellTooltip(s, row, column) : juce::String();
}

void HierarchicalTableListBox::selectedRowsChanged(int lastRow)
{
    void *s = nullptr;
    int row = -1;
    // Judged by the last row alone: a selected header, or -1 for no row, is reported to the model
    // as nothing selected.
    if (isDataRow(lastRow, s, row))
        model_->selectedRowsChangedInSection(s, row);
    else
        model_->allRowsUnselected();
}

void HierarchicalTableListBox::deleteKeyPressed(int lastRow)
{
    void *s = nullptr;
    int row = -1;
    bool header = false;
    rowToSectionAndRow(lastRow, s, row, header);
    if (s)
        model_->deleteKeyPressedInSection(s, row);
    else
        model_->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

void HierarchicalTableListBox::returnKeyPressed(int lastRow)
{
    void *s = nullptr;
    int row = -1;
    bool header = false;
    rowToSectionAndRow(lastRow, s, row, header);
    // With nothing selected the return key is dropped, unlike the delete key.
    if (s)
        model_->returnKeyPressedInSection(s, row);
}

/* The rows of the first selected row's section: a description names one section. */
juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    void *section = nullptr;
    juce::SparseSet<int> own;
    for (int i = 0; i < rows.size(); i++) {
        void *s = nullptr;
        int row = -1;
        // Headers are passed over, so the section is set by the first data row. If the selection
        // covers rows 0 and 1 of A and row 2 of B, the description has A and its two rows.
        if (!isDataRow(rows[i], s, row))
            continue;
        if (!section)
            section = s;
        if (s == section)
            own.addRange({row, row + 1});
    }
    // With no data row the description is void, and the list box then starts no drag.
    return section ? juce::var(model_->getSectionDragSourceDescription(section, own)) : juce::var();
}

void HierarchicalTableListBox::mouseEnteredCell(int listRow, int column, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->mouseEnteredSectionCell(s, row, column, e);
}

void HierarchicalTableListBox::mouseExitedCell(int listRow, int column, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->mouseExitedSectionCell(s, row, column, e);
}

void HierarchicalTableListBox::mouseMovedInCell(int listRow, int column, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = -1;
    if (isDataRow(listRow, s, row))
        model_->mouseMovedInSectionCell(s, row, column, e);
}

/* Leaving one row for the next is an exit and an enter of children; only
 * the cell under the pointer, or its leaving the list box, counts. */
void HierarchicalTableListBox::trackPointer(const juce::MouseEvent &event, bool over)
{
    // Events arrive in the coordinates of the child they happened on; the tests below need those
    // of the list box.
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    const juce::Point<int> p = e.getPosition();
    int row = -1, column = 0;
    if (over || getLocalBounds().contains(p)) {
        // The viewport leaves out the column header strip, so a pointer there is over no cell.
        if (getViewport() && getViewport()->getBounds().contains(p)) {
            row = getRowContainingPosition(p.x, p.y);
            // Asked in the header's own coordinates, which keeps the column right when the table
            // is scrolled sideways.
            column = getHeader().getColumnIdAtX(getHeader().getLocalPoint(this, p).x);
        }
    }
    // Column id 0 means no column. A place with only a row or only a column is no cell, and both
    // are reset so that the comparison below sees one single "nowhere".
    if (row < 0 || column == 0)
        row = -1, column = 0;
    if (row == hoverRow_ && column == hoverColumn_) {
        if (row >= 0)
            mouseMovedInCell(row, column, e);
        return;
    }
    // The old cell hears its exit before the new one its enter: from row 3 to row 4 in column 1
    // gives exit (3, 1), then enter (4, 1), and no move for that event.
    if (hoverRow_ >= 0)
        mouseExitedCell(hoverRow_, hoverColumn_, e);
    // Stored before the enter call, so that a handler which leads back here finds the new cell.
    hoverRow_ = row;
    hoverColumn_ = column;
    if (row >= 0)
        mouseEnteredCell(row, column, e);
}

void HierarchicalTableHeaderComponent::addMenuItems(juce::PopupMenu &menu, int columnIdClicked)
{
    if (owner_.isAutoSizeMenuOptionShown()) {
        // Greyed out when the click was on no column, which the id 0 stands for.
        menu.addItem(autoSizeColumnId, TRANS("Auto-size this column"), columnIdClicked != 0);
        menu.addItem(autoSizeAllId, TRANS("Auto-size all columns"), getNumColumns(true) > 0);
        menu.addSeparator();
    }
    // The base class adds an entry for each column with the column's id as the menu id, so the two
    // ids above must differ from every column id.
    juce::TableHeaderComponent::addMenuItems(menu, columnIdClicked);
}

void HierarchicalTableHeaderComponent::reactToMenuItem(int menuReturnId, int columnIdClicked)
{
    if (menuReturnId == autoSizeColumnId) {
        owner_.autoSizeColumn(columnIdClicked);
    } else if (menuReturnId == autoSizeAllId) {
        owner_.autoSizeAllColumns();
        // The widths just found need not add up to the list's width, so they are scaled to fill
        // it.
        resizeAllColumnsToFit(owner_.getWidth());
    } else {
        juce::TableHeaderComponent::reactToMenuItem(menuReturnId, columnIdClicked);
    }
}

HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int listRow, HierarchicalTableListBox *list,
                                                       HierarchicalTableListBoxModel *model, void *section,
                                                       bool selected)
    : row_(listRow), list_(list), model_(model), section_(section), selected_(selected)
{
}

void HTLBSectionHeaderComponent::resized()
{
    // setSize() calls resized() again when the size changes; the flag turns that inner call away.
    if (inResized_)
        return;
    inResized_ = true;
    // The table gives the component the size of its cell. In a column of 120 and a list of 500 it
    // is widened to 500, so the header spans all columns.
    setSize(list_->getWidth(), getHeight());
    inResized_ = false;
}

// Changes only the model. The caller must follow with updateList(), or the list keeps its old row
// count.
void HTLBSectionHeaderComponent::toggleOpen()
{
    model_->sectionSetOpen(section_, !model_->isSectionOpen(section_));
    model_->sectionOpeningChanged(section_);
}

/* The last thing a handler does: the update deletes this header. */
void HTLBSectionHeaderComponent::updateList()
{
    // Copied to a local because the repaint comes after the update, when the members of this
    // object can no longer be read.
    HierarchicalTableListBox *list = list_;
    list->updateContent();
    list->repaint();
}

void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent &e)
{
    if (e.x <= 17) {
        toggleOpen();
    } else if (model_->sectionShowsMoreOrLess(section_) && e.x > showMoreX_) {
        model_->sectionSetShowsAll(section_, !model_->sectionShowsAll(section_));
        model_->sectionShowsAllChanged(section_);
    } else {
        // Nothing changed, so this header is kept and the press has no further effect.
        return;
    }
    updateList();
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent &)
{
    // The place of the click is not looked at: a double click toggles anywhere on the header.
    toggleOpen();
    updateList();
}

void HTLBSectionHeaderComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // Only the fill and the outline use this value; the text colour below is asked for with the
    // plain selected state.
    const bool selected = model_->sectionHeaderIsSelectable(section_) && selected_;
    if (model_->sectionHeaderDrawsGradient(section_)) {
        // Runs from a lighter top to a darker bottom, built from the model's colours for
        // unselected rows 1 and 2, so a gradient header looks the same whether selected or not.
        juce::ColourGradient fill(model_->getSectionItemBackgroundColour(section_, 1, false).brighter(0.1f), 0, 0,
                                  model_->getSectionItemBackgroundColour(section_, 2, false).darker(0.1f), 0,
                                  (float)h, false);
        g.setGradientFill(fill);
    } else {
        g.setColour(model_->getSectionHeaderBackgroundColour(section_, selected));
    }
    g.fillRect(0, 0, w, h);
    // Both start as false, so a model that sets neither gets no outline.
    bool top = false, bottom = false;
    model_->getSectionHeaderOutline(top, bottom);
    g.setColour(model_->getSectionHeaderOutlineColour(section_, selected));
    if (top)
        g.fillRect(0, 0, w, 1);
    if (bottom)
        g.fillRect(0, h - 1, w, 1);
    const juce::Colour text = model_->getSectionHeaderTextColour(section_, selected_);
    const float m = (float)h / 2;
    juce::Path triangle;
    if (model_->isSectionOpen(section_))
        triangle.addTriangle(9, m - 4, 13.5f, m + 4, 18, m - 4);
    else
        triangle.addTriangle(10, m - 4.5f, 17, m, 10, m + 4.5f);
    g.setColour(text);
    g.fillPath(triangle);
    // Set before the link is measured further down, since its stored left edge depends on this
    // font.
    g.setFont(juce::Font(juce::String::fromUTF8(systemfontsym()->name), 15.0f, juce::Font::bold));
    int start = 26;
    juce::Image icon = model_->getSectionHeaderIcon(section_);
    if (icon.isValid()) {
        g.drawImage(icon, juce::Rectangle<float>(26, 2, (float)(h - 4), (float)(h - 4)));
        // The icon is a square of h - 4 from x 26, so this leaves a gap of 10: at height 20 it
        // ends at 42 and the name starts at 52.
        start = h + 32;
    }
    // In a very narrow list the name is skipped, as its width would be zero or negative.
    if (start < w)
        g.drawText(model_->getSectionHeaderName(section_), start, 0, w - start, h - 1,
                   juce::Justification::centredLeft, true);
    if (model_->isSectionOpen(section_) && model_->sectionShowsMoreOrLess(section_)) {
        const juce::String more = model_->getSectionHeaderShowMoreText(section_);
        // Kept for mouseDown(), which takes presses to the right of it as clicks on the link. With
        // a width of 500 and a text 70 wide it is 425.
        showMoreX_ = w - g.getCurrentFont().getStringWidth(more) - 5;
        g.drawText(more, showMoreX_, 0, w - showMoreX_, h, juce::Justification::centredLeft, false);
    }
}
