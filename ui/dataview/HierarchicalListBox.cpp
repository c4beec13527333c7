/*
 * Shows a model's sections as one flat run of rows by laying them end to end, each as long as
 * span() says. Painting, clicks and keys arrive with a flat row number, are translated to a
 * section and a row in it, and go on to the model. Positions are not stored but worked out from
 * the model's current answers, so when a section opens, closes or changes length the list must be
 * told through changed(). The arrow keys take their own path, which steps over headers that cannot
 * be selected.
 */
#include "ui/dataview/HierarchicalListBox.h"

#include "kernel/symbol.h"
#include "patcher/jrgba.h"

namespace {

juce::Font system_font(float height, int style)
{
    return juce::Font(juce::String::fromUTF8(systemfontsym()->name), height, style);
}

} // namespace

// Stays true while the section shows everything, so that the link back to the short form is
// offered too. With a limit of 20, 20 rows give false and 21 give true; a limit of 0 means no
// limit.
bool HierarchicalListBoxModel::sectionShowsMoreOrLess(void *section)
{
    const int limit = getSectionDefaultShowingItemCount(section);
    return limit != 0 && getNumRowsForSection(section) > limit;
}

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    return juce::String::fromUTF8(str_tr(sectionShowsAll(section) ? "Show Less" : "Show More"));
}

juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void *) { return system_font(13, juce::Font::bold); }

juce::Font HierarchicalListBoxModel::getSectionItemFont(void *, int) { return system_font(13, juce::Font::plain); }

void HierarchicalListBoxModel::getSectionItem(void *, int, juce::Image &icon, juce::Image *, juce::String &text,
                                              juce::String &secondText)
{
    icon = juce::Image();
    text.clear();
    secondText.clear();
}

void HierarchicalListBoxModel::drawDisclosureTriangle(void *section, juce::Graphics &g, int, int height, bool open,
                                                      bool selected, bool)
{
    // For a height of 20 the middle is 10: open gives a triangle pointing down from y 6 to 14,
    // closed one pointing right from x 10 to 17. Both stay near the left 17 pixels that
    // listBoxItemClicked() treats as the triangle.
    const float m = height * 0.5f;
    juce::Path p;
    if (open)
        p.addTriangle(9, m - 4, 13.5f, m + 4, 18, m - 4);
    else
        p.addTriangle(10, m - 4.5f, 17, m, 10, m + 4.5f);
    g.setColour(getSectionHeaderTextColour(section, selected));
    g.fillPath(p);
}

void HierarchicalListBoxModel::drawMoreOrLess(void *section, juce::Graphics &g, int width, int height)
{
    const juce::String text = getSectionHeaderShowMoreText(section);
    // Measured in the font already set on the graphics context, so the caller must set font and
    // colour first. In a width of 300, a text 60 wide starts at 235.
    const int w = g.getCurrentFont().getStringWidth(text);
    g.drawText(text, width - w - 5, 0, w + 5, height, juce::Justification::centredLeft, true);
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void *, int row, bool selected)
{
    if (selected)
        return juce::Colour(0xFFADD8E6);
    // The row counts within its section, so the stripes start afresh with the grey shade in every
    // section.
    return juce::Colour((row & 1) ? 0xFFFFFFFF : 0xFFF5F5F5);
}

// The box is its own ListBoxModel. The hierarchical model is only pointed to, never deleted here,
// so it must outlive the box; its row height is read just this once.
HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model)
    : juce::ListBox(name, this), model_(model)
{
    if (model_)
        setRowHeight(model_->getRowHeight());
}

// The flat rows a section takes up. With a visible header, 50 rows and a limit of 20 it is 21, or
// 51 once the section shows all, or 1 when closed. A closed section with a hidden header takes
// none and cannot be reached by row.
int HierarchicalListBox::span(void *section)
{
    const int header = model_->isSectionHeaderVisible(section) ? 1 : 0;
    if (!model_->isSectionOpen(section))
        return header;
    int rows = model_->getNumRowsForSection(section);
    const int limit = model_->getSectionDefaultShowingItemCount(section);
    if (limit != 0 && !model_->sectionShowsAll(section))
        rows = std::min(rows, limit);
    return header + rows;
}

// Walks the sections, adding up spans until one covers the row. If A is open with a header and 3
// rows and B is closed with a header, row 2 is A's row 1, row 4 is B's header with row -1, and row
// 5 has no section.
void HierarchicalListBox::rowToSectionAndRow(int row, void *&section, int &sectionRow, bool &isHeader)
{
    section = nullptr;
    sectionRow = 0;
    isHeader = false;
    if (!model_)
        return;
    for (int i = 0, start = 0, n = model_->getNumSections(); i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        const int rows = span(s);
        if (row >= start && row < start + rows) {
            const int header = model_->isSectionHeaderVisible(s) ? 1 : 0;
            section = s;
            isHeader = header && row == start;
            sectionRow = row - start - header;
            return;
        }
        start += rows;
    }
}

void HierarchicalListBox::sectionAndRowToRow(void *section, int sectionRow, int &row)
{
    for (int i = 0, start = 0, n = model_ ? model_->getNumSections() : 0; i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        if (s == section) {
            // Row -1 cancels the visible header's 1 and so gives the header's own flat row. The
            // row is not compared with the number of rows on show.
            row = start + (model_->isSectionHeaderVisible(s) ? 1 : 0) + sectionRow;
            return;
        }
        start += span(s);
    }
    row = 0;
}

// Must add up the same span() that the translation walks, so that every row below the total
// belongs to a section.
int HierarchicalListBox::getNumRows()
{
    int total = 0;
    for (int i = 0, n = model_ ? model_->getNumSections() : 0; i < n; i++)
        total += span(model_->getSectionAtIndex(i));
    return total;
}

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(row, s, r, header);
    // Also the way out when there is no model, since the translation then finds no section; the
    // model is used only after this test.
    if (!s)
        return;
    if (header) {
        // True means that the model has painted the whole header itself, and nothing is drawn over
        // it.
        if (model_->paintSectionHeader(s, g, width, height, selected))
            return;
        g.fillAll(model_->getSectionHeaderBackgroundColour(s, selected && model_->sectionHeaderIsSelectable(s)));
        const bool open = model_->isSectionOpen(s);
        model_->drawDisclosureTriangle(s, g, width, height, open, selected, false);
        g.setFont(model_->getSectionHeaderFont(s));
        g.setColour(model_->getSectionHeaderTextColour(s, selected));
        juce::String name = model_->getSectionHeaderName(s);
        // This counts the whole section, not the rows on show: 50 rows cut to 20 still read as 50.
        if (model_->getSectionHeaderShowItemCount(s))
            name << " (" << model_->getNumRowsForSection(s) << ")";
        g.drawText(name, 26, 0, width - 26, height, juce::Justification::centredLeft, true);
        if (open && model_->sectionShowsMoreOrLess(s)) {
            const juce::Font &f = g.getCurrentFont();
            // The link is left out unless it fits beside the name. With a width of 300 and a name
            // 150 wide, it must be narrower than 124.
            if (f.getStringWidth(model_->getSectionHeaderShowMoreText(s)) < width - 26 - f.getStringWidth(name))
                model_->drawMoreOrLess(s, g, width, height);
        }
        return;
    }
    if (model_->paintSectionRowItem(s, r, g, width, height, selected))
        return;
    g.fillAll(model_->getSectionItemBackgroundColour(s, r, selected));
    const juce::Font font = model_->getSectionItemFont(s, r);
    g.setColour(model_->getSectionItemTextColour(s, r, selected));
    juce::Image icon;
    juce::String text, second;
    // No second image is passed, so a model that overrides this must test that pointer before
    // writing to it.
    model_->getSectionItem(s, r, icon, nullptr, text, second);
    if (icon.isValid())
        g.drawImageAt(icon, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(text, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (second.isNotEmpty()) {
        // The first text is drawn bold and must be measured bold, or the second would overlap it.
        // A text 80 wide puts the second at 116.
        const int x = 36 + bold.getStringWidth(text);
        g.setFont(font);
        g.drawText(" " + second, x, 0, width - x, height, juce::Justification::centredLeft, true);
    }
}

// The component passed in becomes this method's to reuse or delete. Headers and rows without a
// section delete it; for other rows that duty passes to the model, which returns the component to
// show.
juce::Component *HierarchicalListBox::refreshComponentForRow(int row, bool selected, juce::Component *existing)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(row, s, r, header);
    if (!s || header) {
        delete existing;
        return nullptr;
    }
    return model_->refreshComponentForSectionRow(s, r, selected, existing);
}

// The update reads the row count again; the repaint is needed too, since texts and triangles can
// change while the count does not.
void HierarchicalListBox::changed()
{
    updateContent();
    repaint();
}

void HierarchicalListBox::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(row, s, r, header);
    if (!s)
        return;
    if (!header) {
        model_->sectionItemClicked(s, r, e);
        return;
    }
    // The model is asked first, and true from it stops the built-in toggling below.
    if (model_->sectionHeaderClicked(s, e))
        return;
    if (e.x <= 17) {
        model_->sectionSetOpen(s, !model_->isSectionOpen(s));
        model_->sectionOpeningChanged(s);
    } else if (model_->sectionShowsMoreOrLess(s)) {
        model_->sectionSetShowsAll(s, !model_->sectionShowsAll(s));
        model_->sectionShowingAllChanged(s);
    } else {
        // Nothing was toggled, so the list needs no update.
        return;
    }
    changed();
}

void HierarchicalListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(row, s, r, header);
    if (!s)
        return;
    if (header)
        setHeaderOpen(s, !model_->isSectionOpen(s));
    else
        model_->sectionItemDoubleClicked(s, r, e);
}

void HierarchicalListBox::selectedRowsChanged(int lastRow)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(lastRow, s, r, header);
    // With nothing selected the list box passes -1, which has no section, so the model hears of
    // neither an empty selection nor a selected header.
    if (s && !header)
        model_->selectedRowsChangedInSection(s, r);
}

void HierarchicalListBox::deleteKeyPressed(int lastRow)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(lastRow, s, r, header);
    // Passed on without a test: the section is null and the row 0 when nothing is selected, and
    // the row is -1 on a header, so a model must check both.
    model_->deleteKeyPressed(s, r);
}

void HierarchicalListBox::returnKeyPressed(int lastRow)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(lastRow, s, r, header);
    model_->returnKeyPressed(s, r);
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    void *s = nullptr;
    const juce::SparseSet<int> &own = transformRows(rows, s);
    return model_->getSectionDragSourceDescription(s, own);
}

const juce::SparseSet<int> &HierarchicalListBox::transformRows(const juce::SparseSet<int> &rows, void *&section)
{
    transformed_.clear();
    section = nullptr;
    for (int i = 0; i < rows.getNumRanges(); i++) {
        const juce::Range<int> range = rows.getRange(i);
        int r = 0;
        bool header = false;
        rowToSectionAndRow(range.getStart(), section, r, header);
        // Only the range's first row is translated and the length is kept: flat rows 2 to 4 under
        // a header at row 0 become rows 1 to 3.
        transformed_.addRange(juce::Range<int>(r, r + range.getLength()));
    }
    return transformed_;
}

bool HierarchicalListBox::keyPressed(const juce::KeyPress &key)
{
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    // Taken before the base class sees them, because its own arrow handling moves to the
    // neighbouring row even if that is a header.
    if (plain && (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey))
        return otherKeyPressed(key, getLastRowSelected());
    if (juce::ListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, getLastRowSelected());
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &key, int lastRowSelected)
{
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        selectPrevious();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        selectNext();
        return true;
    }
    return model_->otherKeyPressed(key, lastRowSelected);
}

bool HierarchicalListBox::selectable(int row)
{
    void *s = nullptr;
    int r = 0;
    bool header = false;
    rowToSectionAndRow(row, s, r, header);
    return s && (!header || model_->sectionHeaderIsSelectable(s));
}

// Searches downwards from the selected row, or from row 0 when none is selected, as c is then -1.
// With 4 rows, an unselectable header at 0 and row 3 selected, it wraps to 0, skips it and selects
// 1.
void HierarchicalListBox::selectNext()
{
    const int n = getNumRows();
    if (n == 0)
        return;
    const int c = getSelectedRow();
    bool wrapped = false;
    for (int row = c + 1;; row++) {
        if (row >= n) {
            if (!model_->getSelectionIsCircular())
                return;
            if (model_->getTopIsSelectable()) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            // Ends the search when nothing was selected and no row can be: c is -1 then, so the
            // test against c never stops it.
            if (wrapped)
                return;
            wrapped = true;
            row = 0;
        }
        if (row == c)
            return;
        if (selectable(row)) {
            selectRow(row, false, true);
            return;
        }
    }
}

void HierarchicalListBox::selectPrevious()
{
    const int n = getNumRows();
    if (n == 0)
        return;
    const int c = getSelectedRow();
    bool wrapped = false;
    int row = c;
    for (;;) {
        if (row < 0) {
            if (!model_->getSelectionIsCircular())
                return;
            wrapped = true;
            // Reached when nothing is selected: the search begins at the last row.
            row = n - 1;
        } else if (row == 0 ||
                   (row == 1 && model_->getNumSections() > 0 &&
                    model_->isSectionHeaderVisible(model_->getSectionAtIndex(0)) &&
                    !model_->sectionHeaderIsSelectable(model_->getSectionAtIndex(0)))) {
            // Row 1 under an unselectable first header counts as the top, like row 0. From there
            // the selection leaves the list or wraps: with 5 rows it goes from 1 to 4.
            if (model_->getTopIsSelectable()) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            if (!model_->getSelectionIsCircular() || wrapped)
                return;
            wrapped = true;
            row = n - 1;
        } else {
            row--;
        }
        if (row == c)
            return;
        if (selectable(row)) {
            selectRow(row, false, true);
            return;
        }
    }
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open)
{
    model_->sectionSetOpen(section, open);
    model_->sectionOpeningChanged(section);
    changed();
}

void HierarchicalListBox::scrollToSectionHeader(void *section)
{
    const int t = getNumRows(), s = getNumRowsOnScreen();
    // Everything fits on screen, and the division below would have a zero or negative divisor.
    if (s >= t) {
        getVerticalScrollBar().setCurrentRangeStart(0);
        return;
    }
    int r = 0;
    sectionAndRowToRow(section, model_->isSectionHeaderVisible(section) ? -1 : 0, r);
    // The position is a fraction of the scrollable range. With 100 rows, 20 of them on screen, row
    // 40 gives 40 / 80 = 0.5, which brings it to the top.
    setVerticalPosition(r / (double)(t - s));
}
