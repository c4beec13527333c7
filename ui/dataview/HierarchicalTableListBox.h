/* A table list box whose rows are grouped in sections. Each section may
 * show a header row (disclosure triangle, icon, name, show-more text) and
 * may be closed, when only its header shows. The list box knows no data:
 * it asks its model for sections and rows and translates between the flat
 * list row of the table and (section, row in section). Sections are the
 * model's opaque pointers. Main thread only. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <utility>
#include <vector>

class HierarchicalTableListBoxModel {
public:
    virtual ~HierarchicalTableListBoxModel() = default;

    /* Moving the selection past the last row (or above the first) wraps around. */
    bool selectionIsCircular = false;
    /* Moving up from the first row clears the selection and calls topWasSelected. */
    bool topRowIsSelectable = false;

    virtual int getNumSections() = 0;
    virtual void *getSectionAtIndex(int index) = 0;
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *section) = 0;
    virtual void sectionSetOpen(void *section, bool open) = 0;
    virtual bool sectionShowsAll(void *section) = 0;
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *section) = 0;
    virtual void topWasSelected() {}
    virtual bool sectionHeaderDrawsGradient(void *) { return false; }
    virtual int getNumRowsForSection(void *section) = 0;
    /* True when the row limit is not 0 and below the section's row count. */
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    /* The rows an open section shows while it does not show all (0: no limit). */
    virtual int getSectionDefaultShowingItemCount(void *section) = 0;
    /* "Show First %d Results" while showing all, else "Show %d More". */
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *) { return juce::Font(15.0f); }
    virtual void paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width, int height,
                                  bool selected) = 0;
    virtual void paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width, int height,
                                           bool selected) = 0;
    /* The cell's component, or null; the list box owns what it returns. */
    virtual juce::Component *refreshComponentForSectionCell(void *, int, int, bool, juce::Component *existing)
    {
        delete existing;
        return nullptr;
    }
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowsAllChanged(void *) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void sectionCellClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void backgroundClicked(const juce::MouseEvent &) {}
    virtual void sortOrderChanged(int, bool) {}
    virtual juce::String getSectionCellTooltip(void *, int, int) { return {}; }
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) { return {}; }
    virtual void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
    virtual void returnKeyPressedInSection(void *, int) {}
    virtual void deleteKeyPressedInSection(void *, int) {}
    virtual bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) { return false; }
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress &) { return false; }
    virtual bool ignoreAllKeyPresses() { return false; }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool) { return juce::Colours::lightgrey; }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int, bool) { return juce::Colours::white; }
    virtual void getSectionHeaderOutline(bool &top, bool &bottom) { top = bottom = false; }
    virtual juce::Colour getSectionHeaderOutlineColour(void *, bool) { return juce::Colours::grey; }
    virtual int getRowHeight() { return 20; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    virtual void allRowsUnselected() {}
    virtual int getColumnAutoSizeWidthForSection(void *, int) { return 0; }
};

class HierarchicalTableListBox : public juce::TableListBox, public juce::TableListBoxModel {
public:
    HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override;

    HierarchicalTableListBoxModel *getHierarchicalModel() const { return model_; }

    /* The section, the row in it (-1 for a header) and whether the list row
     * is a header; a list row in no section gives null and leaves row as it was. */
    void rowToSectionAndRow(int listRow, void *&section, int &row, bool &isHeader);
    /* The list row of a section's row: -1 in a closed section, 0 for an unknown section. */
    void sectionAndRowToRow(void *section, int row, int &listRow);
    juce::Component *getSectionCellComponent(void *section, int column, int row);
    juce::Rectangle<int> getSectionCellPosition(void *section, int column, int row, bool relativeToTopLeft);
    void scrollToEnsureSectionRowIsOnscreen(void *section, int row);
    void selectRowInSection(void *section, int row, bool dontScroll, bool deselectOthersFirst);
    void flipRowSelectionInSection(void *section, int row);
    bool isRowSelectedInSection(void *section, int row);
    /* The selected data rows, each with its own section, in list order. */
    std::vector<std::pair<void *, int>> getSelectedRowsAndSection();
    /* Keyboard selection that skips header rows that cannot be selected. */
    void selectPrevious();
    void selectNext();

    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastSelectedRow);
    virtual bool ignoreAllKeyPresses();
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics &, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &, int row, int column, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int row, int column, bool selected, juce::Component *existing) override;
    void cellClicked(int row, int column, const juce::MouseEvent &) override;
    void cellDoubleClicked(int row, int column, const juce::MouseEvent &) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    void sortOrderChanged(int column, bool forwards) override;
    int getColumnAutoSizeWidth(int column) override;
    juce::String getCellTooltip(int row, int column) override;
    void selectedRowsChanged(int lastRow) override;
    void deleteKeyPressed(int lastRow) override;
    void returnKeyPressed(int lastRow) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    /* Per-cell pointer calls, derived from the pointer's moves over the rows. */
    virtual void mouseEnteredCell(int row, int column, const juce::MouseEvent &);
    virtual void mouseExitedCell(int row, int column, const juce::MouseEvent &);
    virtual void mouseMovedInCell(int row, int column, const juce::MouseEvent &);

    bool keyPressed(const juce::KeyPress &) override;

private:
    bool isDataRow(int listRow, void *&section, int &row);
    bool isSelectableHeader(int listRow);
    /* Hears the pointer over the rows (the list box's children). */
    struct PointerTracker : juce::MouseListener {
        explicit PointerTracker(HierarchicalTableListBox &o) : owner(o) {}
        void mouseEnter(const juce::MouseEvent &e) override { owner.trackPointer(e, true); }
        void mouseMove(const juce::MouseEvent &e) override { owner.trackPointer(e, true); }
        void mouseExit(const juce::MouseEvent &e) override { owner.trackPointer(e, false); }
        HierarchicalTableListBox &owner;
    };
    void trackPointer(const juce::MouseEvent &, bool over);

    HierarchicalTableListBoxModel *model_;
    PointerTracker tracker_{*this};
    int hoverRow_ = -1, hoverColumn_ = 0;
};

/* The table's column header, with the auto-size items in its menu. */
class HierarchicalTableHeaderComponent : public juce::TableHeaderComponent {
public:
    static constexpr int autoSizeColumnId = 260269891;
    static constexpr int autoSizeAllId = 260269892;
    explicit HierarchicalTableHeaderComponent(HierarchicalTableListBox &owner) : owner_(owner) {}
    void addMenuItems(juce::PopupMenu &, int columnIdClicked) override;
    void reactToMenuItem(int menuReturnId, int columnIdClicked) override;

private:
    HierarchicalTableListBox &owner_;
};

/* The bar of a section's header row: it sits in the first visible column
 * and spans the list box's width. */
class HTLBSectionHeaderComponent : public juce::Component {
public:
    HTLBSectionHeaderComponent(int listRow, HierarchicalTableListBox *list, HierarchicalTableListBoxModel *model,
                               void *section, bool selected);
    void *getSection() const { return section_; }
    int getListRow() const { return row_; }
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDoubleClick(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

private:
    void toggleOpen();
    void updateList();

    int row_;
    HierarchicalTableListBox *list_;
    HierarchicalTableListBoxModel *model_;
    void *section_;
    bool selected_;
    bool inResized_ = false;
    int showMoreX_ = std::numeric_limits<int>::max();
};
