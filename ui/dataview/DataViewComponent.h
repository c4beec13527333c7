/* The on-screen table of one data view in one patcher view. It owns a
 * sectioned table list box and is its model: row counts, texts, colours
 * and sorting reach the data view (and through it the client) from here.
 * It keeps no table data, only presentation state. The data view drives it
 * by notifications, which it acts on and relays to the objects attached to
 * the data view. Its patcher view's box component owns it. Main thread. */
#pragma once

#include "ui/dataview/DataTableComponent.h"
#include "ui/dataview/HierarchicalTableListBox.h"
#include "ui/dataview/headercaption.h"
#include "ui/dataview/jdataview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

/* Makes the cell component of a kind (JDV_CELL_CHECKBOX .. JDV_CELL_MENU),
 * or null; the cell classes register it at start-up. */
using DataTableCellMaker = DataTableComponent *(*)(DataViewComponent *owner, long kind, long flags, symbol *sym);

class DataViewComponent : public juce::Component,
                          public juce::DragAndDropContainer,
                          public HierarchicalTableListBoxModel,
                          public juce::ComponentListener,
                          public juce::TableHeaderComponent::Listener {
public:
    explicit DataViewComponent(t_jdataview *dataview);
    ~DataViewComponent() override;

    /* Attaches to a patcher view: makes the list box, its header and listeners. */
    void patchervis(object *patcherview);
    void patcherinvis();
    void obscuring(object *patcherview, bool flag);
    void handleNotification(t_jdataview *dataview, symbol *msg, void *data);
    /* The data view is freed: from now on the component asks it nothing. */
    void dataViewGone() { dataview_ = nullptr; }
    t_jdataview *getDataView() const { return dataview_; }
    object *getPatcherView() const { return patcherview_; }
    HierarchicalTableListBox *getListBox() const { return list_.get(); }
    bool isBeingFreed() const { return beingFreed_; }
    const juce::Font &getCellFont() const { return font_; }

    /* Sets the header's sort, sorting again when it is the current one. */
    void sortColumn(int columnId, bool forwards);
    void resort();
    int getSortColumn();
    int getColumnIdOfIndex(int index, bool onlyVisible);
    int getVisibleIndexOfColumn(t_jcolumn *c);
    /* Every header column's name and width (0 when hidden), in header order. */
    void appendColumnInfo(_dictionary *d);
    bool hasSelection();
    /* The selected rows' references in list order. */
    std::vector<void *> getSelection();
    /* The selected rows, each with its own section. */
    std::vector<std::pair<t_jdv_section *, void *>> getSelectedRows();
    /* Selects exactly these rows (those of closed sections cannot show). */
    void selectRows(const std::vector<std::pair<t_jdv_section *, void *>> &rows);
    std::vector<void *> getRowsForSection(t_jdv_section *s);
    int selectedRowCount();
    void deselect();
    void setScrollBarsShown(bool vertical, bool horizontal);
    juce::ScrollBar *getHorizScrollBar();
    juce::ScrollBar *getVertScrollBar();

    /* The maker of every view's cells while set (null: the built-in cells). */
    static void setCellMaker(DataTableCellMaker maker);
    static DataTableCellMaker getCellMaker();
    /* The maker of one data view's cells, set by its client. */
    static void setViewCellMaker(t_jdataview *dataview, DataTableCellMaker maker);
    /* Selects the list row alone (or adding to the selection), scrolled into view. */
    void selectListRow(int listRow, bool deselectOthers);
    /* Selects a row of a section; nothing for a row of a closed section. */
    void selectSectionRow(t_jdv_section *s, long index, bool deselectOthers);
    /* Scrolls the row, and the column when there are several, into view. */
    void forceCellVisible(t_jdv_section *s, long index, int columnId, long numColumns);
    void scrollToSection(t_jdv_section *s);
    bool enableCellTextMenu(bool forPaste);
    void cellCut();
    void cellCopy();
    void cellPaste();

    DataTableComponent *newCustomComponent(long kind, long flags, symbol *sym);
    void enableRowInSection(void *section, int row, bool enabled);
    void setSectionCellEnabled(void *section, int row, int column, bool enabled);
    void editSectionCell(void *section, int row, int column);
    void notifySectionCellClicked(void *section, int row, int column);
    void contextualClickInSectionCell(void *section, int row, int column);
    void setSectionCellTextValue(void *section, int row, int column, const char *text, bool asSymbol,
                                 bool asStringObject);
    void setSectionCellValues(void *section, int row, int column, long count, atom *av);
    /* The type-ahead's share of a key at time now (ms): whether it is consumed. */
    bool typeAhead(const juce::KeyPress &key, bool rowSelected, juce::uint32 now);

    juce::Component *refreshComponentForSectionCell(void *section, int row, int column, bool selected,
                                                    juce::Component *existing) override;
    void sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &) override;
    void sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    juce::String getSectionCellTooltip(void *section, int row, int column) override;
    /* The shared drag of the rows' objects (those that do not answer "candrag" 0), as text. */
    juce::String getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;
    void mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &) override;
    void mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &) override;
    void mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &) override;
    void returnKeyPressedInSection(void *section, int row) override;
    void deleteKeyPressedInSection(void *section, int row) override;
    bool otherKeyPressedInSection(const juce::KeyPress &, void *section, int row) override;
    bool keyPressedWhenNothingSelected(const juce::KeyPress &) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    void allRowsUnselected() override;

    void lookAndFeelChanged() override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    void resized() override;

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    int getNumRowsForSection(void *section) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *) override { return true; }
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    bool isSectionHeaderVisible(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    juce::Image getSectionHeaderIcon(void *section) override;
    juce::Font getSectionHeaderFont(void *) override;
    bool sectionHeaderDrawsGradient(void *) override;
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionHeaderOutlineColour(void *, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    void paintSectionRowBackground(juce::Graphics &, void *section, int row, int width, int height,
                                   bool selected) override;
    void paintSectionCell(juce::Graphics &, void *section, int row, int column, int width, int height,
                          bool selected) override;
    int getColumnAutoSizeWidthForSection(void *section, int column) override;
    void paintBackground(juce::Graphics &, int x, int y, int width, int height) override;
    void paint(juce::Graphics &) override;
    void paintOverChildren(juce::Graphics &) override;
    /* Draws a cell's text from x (with style flags in the font); answers its width. */
    int drawTextInCell(juce::Graphics &, juce::Colour, const juce::String &text, double x, double width,
                       double height, const juce::Font &font, bool infoButton);
    float getSectionCellTextWidth(void *section, int row, int column);
    /* The client paints the cell through the column's custom-paint message. */
    void customPaint(symbol *msg, juce::Graphics &, void *section, int row, int column, int width, int height,
                     bool selected);
    /* True while a cell's menu shows: cells ignore new presses meanwhile. */
    bool isCellMenuOpen() const { return cellMenuOpen_; }
    /* A screen over the whole view whose presses go to the listener as
     * "clickinscreen" (replacing an earlier one); removed by removeClickScreen. */
    void addClickScreen(object *listener);
    void removeClickScreen() { clickScreen_.reset(); }
    DataViewClickScreenComponent *getClickScreen() const { return clickScreen_.get(); }
    /* The cell whose colour popup is open (told when the view is obscured or hidden). */
    void setOpenColourCell(DataTableComponent *cell) { openColourCell_ = cell; }
    DataTableComponent *getOpenColourCell() const { return openColourCell_.getComponent(); }
    TableHeaderCaptionTracker *getCaptionTracker() const { return captions_.get(); }
    InfoButtonComponent *getInfoButton() const { return infoButton_.get(); }
    void setCellMenuOpen(bool open) { cellMenuOpen_ = open; }
    void sortOrderChanged(int column, bool forwards) override;
    bool ignoreAllKeyPresses() override { return ignoreKeys_; }

    void componentMovedOrResized(juce::Component &, bool wasMoved, bool wasResized) override;
    void tableColumnsChanged(juce::TableHeaderComponent *) override;
    void tableColumnsResized(juce::TableHeaderComponent *) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *) override {}

private:
    enum class Notification;
    void act(symbol *msg, void *data, bool &relay);
    void viewNotified(Notification note, void *data, bool &relay);
    void columnNotified(Notification note, void *data, bool &relay);
    void cellNotified(Notification note, void *data, bool &relay);
    void addColumn(t_jcolumn *c, int index = -2, int width = -1);
    void readdColumn(t_jcolumn *c, bool keepPlace);
    void buildFont();
    void askContainerSize();
    void refresh();
    int rowIndexOfList(void *section, int row);
    juce::Font cellFont(symbol *name, void *ref);
    DataTableComponent *cellComponent(void *section, int row, int column);
    void refreshCell(void *section, int row, int column);
    long cellKind(void *section, int row, int column, long &flags, symbol *&sym);
    bool stillThere(const juce::Component::SafePointer<DataViewComponent> &alive, void *section, int row, void *ref);
    juce::TextEditor *editingTextEditor();

    t_jdataview *dataview_;
    object *patcherview_ = nullptr;
    std::unique_ptr<HierarchicalTableListBox> list_;
    juce::Font font_;
    bool beingFreed_ = false;
    double rowHeight_ = 18;
    float fontSize_ = 14;
    symbol *fontName_;
    juce::Component::SafePointer<juce::Component> patcherComponent_;
    bool ignoreKeys_ = false;
    bool cellMenuOpen_ = false;
    bool sizeIsHeight_ = true;
    /* The header's caption tracker, the info button of the entered cell and the click screen. */
    std::unique_ptr<TableHeaderCaptionTracker> captions_;
    std::unique_ptr<InfoButtonComponent> infoButton_;
    std::unique_ptr<DataViewClickScreenComponent> clickScreen_;
    juce::Component::SafePointer<DataTableComponent> openColourCell_;
    void *infoSection_ = nullptr;
    int infoRow_ = -1, infoColumn_ = 0;
    /* The hovered cell. */
    void *hoverSection_ = nullptr;
    int hoverRow_ = -1, hoverColumn_ = -1;
    /* The type-ahead prefix and the time of its last key. */
    juce::String typed_;
    juce::uint32 lastKey_ = 0;
};
