/* The data view's component: notifications in, the list box's model out.
 * Every notification is relayed from the data view (object_notify) after
 * the component acted on it, but for cell refreshes that found no cell
 * component. Before the list box exists (and after the data view went)
 * only the flags are kept. */
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/cells.h"
#include "ui/dataview/jdataview_internal.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/atom.h"
#include "kernel/data/dictionary.h"
#include "kernel/stringobj.h"
#include "kernel/sysmem.h"
#include "patcher/jrgba.h"
#include "graphics/viewcontext.h"
#include "ui/drag/jdrag.h"
#include "ui/widgets/ViewHolders.h"

namespace {

// Shared by all data views. While it is set, newCustomComponent prefers it to the maker kept in a
// data view.
DataTableCellMaker s_cellmaker = nullptr;

juce::Colour colour(const _jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

// Translates a column's attributes into JUCE's header flags. A column whose minimum equals its
// maximum, say 50 and 50, gets no resizable flag, and an initial sort counts only when the column
// is sortable too.
int header_flags(t_jcolumn *c)
{
    using H = juce::TableHeaderComponent;
    int f = 0;
    if (jcolumn_getvisible(c))
        f |= H::visible;
    if (jcolumn_getminwidth(c) < jcolumn_getmaxwidth(c))
        f |= H::resizable;
    if (jcolumn_gethideable(c))
        f |= H::appearsOnColumnMenu;
    if (jcolumn_getsortable(c))
        f |= H::sortable;
    if (jcolumn_getinitiallysorted(c) && jcolumn_getsortable(c))
        f |= H::sortedForwards;
    if (jcolumn_getdraggable(c))
        f |= H::draggable;
    return f;
}

// A null symbol gives an empty string, so a column without a label needs no check by the caller.
juce::String text_of(symbol *s) { return juce::String::fromUTF8(s ? s->name : ""); }

} // namespace

// Makes no child components. The list box, the font and the header listeners come with patchervis;
// until then the methods that test list_ do nothing or return a default.
DataViewComponent::DataViewComponent(t_jdataview *dataview) : dataview_(dataview), fontName_(systemfontsym())
{
    selectionIsCircular = false;
    topRowIsSelectable = false;
}

DataViewComponent::~DataViewComponent()
{
    // This has to come first: it unregisters this component and the caption tracker from the
    // list's header, which needs list_ still alive.
    patcherinvis();
    infoButton_.reset();
    clickScreen_.reset();
    list_.reset();
}

// The listener's click screen covers the whole component, and resized keeps it that way. Being
// always on top, it stays above the list box even when patchervis adds the list later. A second
// call replaces the first screen.
void DataViewComponent::addClickScreen(object *listener)
{
    clickScreen_ = std::make_unique<DataViewClickScreenComponent>(this, listener);
    clickScreen_->setBounds(getLocalBounds());
    addAndMakeVisible(*clickScreen_);
    clickScreen_->setAlwaysOnTop(true);
}

void DataViewComponent::buildFont()
{
    font_ = juce::Font(text_of(fontName_), fontSize_, juce::Font::plain);
    // fontSize_ is a height in pixels until "usecharheight" clears the flag, then a size in
    // points. A change of the flag takes effect at the next buildFont.
    if (!sizeIsHeight_)
        font_ = font_.withPointHeight(fontSize_);
    /* The typeface is found now, with the view, rather than by the first
     * frame that draws a cell (the first use in a process reads the list of
     * installed fonts). */
    font_.getTypefacePtr();
}

// Builds everything that depends on a view: font, list box, header listeners and the link to the
// patcher's component. Columns are not added here; they arrive by the "update" and "columnadded"
// notifications, which need the list box made here.
void DataViewComponent::patchervis(object *patcherview)
{
    patcherview_ = patcherview;
    fontName_ = systemfontsym();
    buildFont();
    list_ = std::make_unique<HierarchicalTableListBox>(juce::String(), this);
    addAndMakeVisible(list_.get());
    list_->setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    // Clicks do not move the focus by themselves; sectionCellClicked grabs it for the list once
    // the list is showing.
    list_->setMouseClickGrabsKeyboardFocus(false);
    list_->setRowHeight(juce::roundToInt(rowHeight_));
    list_->setHeaderHeight(juce::roundToInt(jdataview_getcolumnheaderheight(dataview_)));
    list_->getHeader().addListener(this);
    captions_ = std::make_unique<TableHeaderCaptionTracker>(this);
    // The tracker listens to the header's children as well, and for both mouse and component
    // events. patcherinvis must undo both registrations before the tracker is deleted.
    list_->getHeader().addMouseListener(captions_.get(), true);
    list_->getHeader().addComponentListener(captions_.get());
    // When the right column takes up the spare width, the columns fit the view, so the horizontal
    // scroll bar is left off and the header stretches its columns instead.
    const bool autoright = jdataview_getautosizerightcolumn(dataview_) != 0;
    list_->getViewport()->setScrollBarsShown(true, !autoright, false, false);
    list_->setOutlineThickness((int)jdataview_getborderthickness(dataview_));
    // The list paints no background of its own, so that the empty rows drawn by paintBackground
    // show through below the last row.
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    if (autoright)
        list_->getHeader().setStretchToFitActive(true);
    selectionIsCircular = false;
    topRowIsSelectable = false;
    juce::Component *patcher = nullptr;
    // The view is asked whether it has the method before it is called. Without it the pointer
    // stays null, no resize is listened for and askContainerSize returns at once.
    if (patcherview && zgetfn(patcherview, VEK_SYM("patchercomponent")))
        object_method(patcherview, VEK_SYM("patchercomponent"), &patcher);
    patcherComponent_ = patcher;
    if (patcher)
        patcher->addComponentListener(this);
    askContainerSize();
}

// Lets the data view choose this component's size from that of the patcher's component. Runs once
// from patchervis and again at each resize of the patcher's component.
void DataViewComponent::askContainerSize()
{
    if (!dataview_ || !patcherComponent_)
        return;
    auto *holder = findParentComponentOfClass<BoxHolder>();
    // w and h go in as the present size and come back as the wanted one; they are applied only
    // when the call returns nonzero. Without an enclosing box holder a null box is passed.
    double w = getWidth(), h = getHeight();
    if (jdataview_containersize(dataview_, holder ? holder->getBox() : nullptr, &w, &h,
                                patcherComponent_->getWidth(), patcherComponent_->getHeight()))
        setSize(juce::roundToInt(w), juce::roundToInt(h));
}

// Undoes the listener registrations of patchervis but keeps the list box, so the list can still be
// read afterwards. The destructor calls it again; by then both pointers are null and removing an
// absent listener does nothing.
void DataViewComponent::patcherinvis()
{
    if (patcherComponent_)
        patcherComponent_->removeComponentListener(this);
    patcherComponent_ = nullptr;
    if (list_) {
        list_->getHeader().removeListener(this);
        // The tracker is taken off the header before captions_ is reset below, or the header would
        // keep a pointer to a deleted listener.
        if (captions_) {
            list_->getHeader().removeMouseListener(captions_.get());
            list_->getHeader().removeComponentListener(captions_.get());
        }
    }
    captions_.reset();
}

void DataViewComponent::obscuring(object *, bool)
{
    // The pointer to the open colour cell turns null when the cell is deleted, so a cell dropped
    // by a refresh in the meantime is simply skipped.
    if (DataTableComponent *cell = openColourCell_.getComponent())
        cell->ownerClosing(true);
}

// Makes the list box read the model again: row counts, and through refreshComponentForSectionCell
// the cell components.
void DataViewComponent::refresh()
{
    if (list_)
        list_->updateContent();
}

void DataViewComponent::handleNotification(t_jdataview *dataview, symbol *msg, void *data)
{
    VEK_ASSERT_MAIN_THREAD();
    // A component serves one data view; messages about another are dropped without being relayed.
    if (!dataview_ || dataview != dataview_)
        return;
    // Relaying is the default and a handler can clear it. For example, "1cellchanged" for a cell
    // with no component leaves it false, so the message stops here.
    bool relay = true;
    act(msg, data, relay);
    // dataview_ is tested a second time because a handler can call into the client, which may take
    // the data view away before the relay.
    if (relay && dataview_)
        object_notify(dataview_, msg, data);
}

/* The notifications the component acts on. */
enum class DataViewComponent::Notification {
    WantFree, UseCharHeight, Update, InsetChanged, ContentChanged, RowHeightChanged, FontNameChanged,
    FontSizeChanged, CanSelectChanged, ShowRow, Resort, Init, KeyFocusChanged, BorderChanged, ShowAllColumns,
    ColumnHeaderHeightChanged, ColumnAdded, ColumnAddedHidden, ColumnDeleted, ColumnMoved, ColumnNameChanged,
    ColumnWidthChanged, ColumnMinMaxChanged, ColumnFlagsChanged, VisibilityChanged, SortColumn, SelectCell,
    EditCell, OneCellChanged, ColumnChanged, RowEnabled, CellEnabled
};

/* Each name maps once to its notification and the handler of its data
 * (none for the two flags, which are kept before the list box exists). */
void DataViewComponent::act(symbol *msg, void *data, bool &relay)
{
    using N = Notification;
    using Handler = void (DataViewComponent::*)(Notification, void *, bool &);
    struct Entry {
        symbol *name;
        Notification note;
        Handler handler;
    };
    constexpr Handler view = &DataViewComponent::viewNotified, column = &DataViewComponent::columnNotified,
                      cell = &DataViewComponent::cellNotified;
    // Built at the first call and kept. gensym returns the same pointer for the same name, so
    // comparing pointers is enough to find an entry. Several names can share one notification, as
    // the four that mean ContentChanged do.
    static const std::vector<Entry> table = {
        {gensym("wantfree"), N::WantFree, nullptr},
        {gensym("usecharheight"), N::UseCharHeight, nullptr},
        {gensym("update"), N::Update, view},
        {gensym("insetchanged"), N::InsetChanged, view},
        {gensym("numrowschanged"), N::ContentChanged, view},
        {gensym("rowchanged"), N::ContentChanged, view},
        {gensym("cellschanged"), N::ContentChanged, view},
        {gensym("rowcolorchanged"), N::ContentChanged, view},
        {gensym("rowheightchanged"), N::RowHeightChanged, view},
        {gensym("fontnamechanged"), N::FontNameChanged, view},
        {gensym("fontsizechanged"), N::FontSizeChanged, view},
        {gensym("canselectchanged"), N::CanSelectChanged, view},
        {gensym("showrow"), N::ShowRow, view},
        {gensym("resort"), N::Resort, view},
        {gensym("init"), N::Init, view},
        {gensym("keyfocuschanged"), N::KeyFocusChanged, view},
        {gensym("borderchanged"), N::BorderChanged, view},
        {gensym("showallcolumns"), N::ShowAllColumns, view},
        {gensym("columnheaderheightchanged"), N::ColumnHeaderHeightChanged, view},
        {gensym("columnadded"), N::ColumnAdded, column},
        {gensym("columnadded_hidden"), N::ColumnAddedHidden, column},
        {gensym("columndeleted"), N::ColumnDeleted, column},
        {gensym("columnmoved"), N::ColumnMoved, column},
        {gensym("columnnamechanged"), N::ColumnNameChanged, column},
        {gensym("columnwidthchanged"), N::ColumnWidthChanged, column},
        {gensym("columnminmaxchanged"), N::ColumnMinMaxChanged, column},
        {gensym("draggablechanged"), N::ColumnFlagsChanged, column},
        {gensym("sortablechanged"), N::ColumnFlagsChanged, column},
        {gensym("hideablechanged"), N::ColumnFlagsChanged, column},
        {gensym("visibilitychanged"), N::VisibilityChanged, column},
        {gensym("sortcolumn"), N::SortColumn, column},
        {gensym("selectcell"), N::SelectCell, cell},
        {gensym("editcell"), N::EditCell, cell},
        {gensym("1cellchanged"), N::OneCellChanged, cell},
        {gensym("columnchanged"), N::ColumnChanged, cell},
        {gensym("rowenabled"), N::RowEnabled, cell},
        {gensym("cellenabled"), N::CellEnabled, cell},
    };
    const Entry *e = nullptr;
    for (const Entry &t : table)
        if (t.name == msg) {
            e = &t;
            break;
        }
    // The two flags are handled before list_ is tested. With no list box, other names match no
    // branch: nothing is done and nothing posted, but relay stays true and the message still goes
    // out.
    if (e && e->note == N::WantFree)
        beingFreed_ = true;
    else if (e && e->note == N::UseCharHeight)
        sizeIsHeight_ = false;
    else if (list_ && e)
        (this->*e->handler)(e->note, data, relay);
    else if (list_)
        object_post(nullptr, "DataViewComponent::handleNotification: unknown notification [%s]",
                    msg ? msg->name : "");
}

// Handles the messages about the view as a whole. It leaves the relay argument alone, so these
// messages are passed on. The caller has checked that list_ exists.
void DataViewComponent::viewNotified(Notification note, void *data, bool &)
{
    juce::TableHeaderComponent &header = list_->getHeader();
    switch (note) {
    case Notification::Update:
        // addColumn skips ids the header already has, so a repeated "update" adds only the new
        // columns. Columns gone from the data view are not removed here; "columndeleted" does
        // that.
        for (long i = 0, n = jdataview_getnumcolumns(dataview_); i < n; i++)
            if (t_jcolumn *c = jdataview_getnthcolumn(dataview_, i))
                addColumn(c);
        refresh();
        break;
    case Notification::InsetChanged:
        // resized is called by hand because it reads the inset, and the component's own size has
        // not changed.
        resized();
        refresh();
        break;
    case Notification::ContentChanged:
        // The repaint is needed besides the refresh: new text or colours in the same number of
        // rows give the list box nothing to lay out anew.
        refresh();
        list_->repaint();
        break;
    case Notification::RowHeightChanged:
        // The height is kept unrounded for paintBackground, while the list box gets whole pixels.
        rowHeight_ = (double)jdataview_getheight(dataview_);
        list_->setRowHeight(juce::roundToInt(rowHeight_));
        refresh();
        break;
    // Only the changed half of the font is read from the data view; buildFont then combines it
    // with the other half as last stored.
    case Notification::FontNameChanged:
    case Notification::FontSizeChanged:
        if (note == Notification::FontNameChanged)
            fontName_ = jdataview_getfontname(dataview_);
        else
            fontSize_ = (float)jdataview_getfontsize(dataview_);
        buildFont();
        refresh();
        break;
    case Notification::CanSelectChanged:
        list_->setMultipleSelectionEnabled(jdataview_getcanselectmultiple(dataview_) != 0);
        break;
    case Notification::ShowRow: {
        t_jdv_section *s = nullptr;
        // The data is a row reference. Turning it into an index and back and comparing the result
        // rejects a null or a reference that is no longer a row, for which the index means
        // nothing.
        long index = jdataview_row2id(dataview_, data, &s);
        if (data && jdataview_id2row(dataview_, s, index) == data)
            list_->scrollToEnsureSectionRowIsOnscreen(s, (int)index);
        break;
    }
    case Notification::Resort:
        resort();
        refresh();
        break;
    case Notification::Init:
        resort();
        refresh();
        list_->repaint();
        break;
    case Notification::KeyFocusChanged: {
        // ignoreKeys_ is kept as the opposite of the list's focus setting, so the two must change
        // together.
        const bool focusable = jdataview_getkeyfocusable(dataview_) != 0;
        list_->setWantsKeyboardFocus(focusable);
        ignoreKeys_ = !focusable;
        break;
    }
    case Notification::BorderChanged: {
        list_->setOutlineThickness((int)jdataview_getborderthickness(dataview_));
        _jrgba c;
        // The outline colour is replaced only when the data view reports one; otherwise the list
        // keeps its present colour.
        if (jdataview_getbordercolor(dataview_, &c))
            list_->setColour(juce::ListBox::outlineColourId, colour(c));
        break;
    }
    case Notification::ShowAllColumns:
        // The loop counts hidden columns too, so an index does not shift as columns are shown.
        // hidden is cleared in the data view's column first, so both sides agree by the time the
        // header reports the change to tableColumnsChanged.
        for (int i = 0, n = header.getNumColumns(false); i < n; i++) {
            int id = header.getColumnIdOfIndex(i, false);
            if (t_jcolumn *c = jdataview_id2column(dataview_, id))
                c->hidden = 0;
            header.setColumnVisible(id, true);
        }
        break;
    case Notification::ColumnHeaderHeightChanged:
        list_->setHeaderHeight(juce::roundToInt(jdataview_getcolumnheaderheight(dataview_)));
        resized();
        refresh();
        break;
    default: break;
    }
}

// Handles the messages about one column, whose data must be the column itself; it is not tested
// for null. Columns are matched to the header by id, as their places change when the user drags
// them.
void DataViewComponent::columnNotified(Notification note, void *data, bool &)
{
    auto *column = (t_jcolumn *)data;
    juce::TableHeaderComponent &header = list_->getHeader();
    switch (note) {
    case Notification::ColumnAdded:
        addColumn(column);
        refresh();
        break;
    // Like ColumnAdded but with no refresh, so the rows take the column in at the next one.
    case Notification::ColumnAddedHidden: addColumn(column); break;
    case Notification::ColumnDeleted:
        header.removeColumn(jcolumn_getid(column));
        refresh();
        break;
    case Notification::ColumnMoved: {
        t_jcolumn *before = jcolumn_getinsertbefore(column)
                                ? jdataview_getnamedcolumn(dataview_, jcolumn_getinsertbefore(column))
                                : nullptr;
        // moveColumn counts visible columns only, hence the loop over visible indices, unlike
        // addColumn, whose index counts hidden ones too. With no column named to stand before, -1
        // asks for the end.
        int to = -1;
        if (before) {
            to = 0;
            for (int i = 0, n = header.getNumColumns(true); i < n; i++)
                if (header.getColumnIdOfIndex(i, true) == jcolumn_getid(before))
                    to = i;
        }
        header.moveColumn((int)jcolumn_getid(column), to);
        refresh();
        break;
    }
    case Notification::ColumnNameChanged:
        header.setColumnName((int)jcolumn_getid(column), text_of(jcolumn_getlabel(column)));
        refresh();
        break;
    case Notification::ColumnWidthChanged:
        // The column may not be in the header yet, in which case its width is used when addColumn
        // adds it. Widths below 1 are raised to 1.
        if (header.getIndexOfColumnId((int)jcolumn_getid(column), false) >= 0)
            header.setColumnWidth((int)jcolumn_getid(column), std::max(1, (int)jcolumn_getwidth(column)));
        refresh();
        break;
    // The JUCE header has no call to change the limits or flags of a column it holds, so the
    // column is removed and added again. New limits give it its default place and width; new flags
    // keep the place and width the user sees.
    case Notification::ColumnMinMaxChanged: readdColumn(column, false); break;
    case Notification::ColumnFlagsChanged: readdColumn(column, true); break;
    case Notification::VisibilityChanged:
        header.setColumnVisible((int)jcolumn_getid(column), jcolumn_getvisible(column) != 0);
        refresh();
        break;
    case Notification::SortColumn:
        // A sort direction of 1 means forwards; any other value sorts backwards.
        sortColumn((int)jcolumn_getid(column), jcolumn_getsortdirection(column) == 1);
        refresh();
        break;
    default: break;
    }
}

/* A cell refresh is relayed only when it found a cell component. */
void DataViewComponent::cellNotified(Notification note, void *data, bool &relay)
{
    // The descriptor names a section, a row index and a column id; enabling messages also carry a
    // value, where nonzero means enabled. A null descriptor is tolerated in each case.
    auto *cell = (t_celldesc *)data;
    switch (note) {
    case Notification::SelectCell:
    case Notification::EditCell:
        if (cell) {
            // The row becomes the only selected one before the editor opens, so the selection and
            // the edited cell agree.
            selectSectionRow(cell->section, cell->row, true);
            if (note == Notification::EditCell)
                editSectionCell(cell->section, (int)cell->row, (int)cell->column);
        }
        break;
    case Notification::OneCellChanged:
        // Cleared first and set again only on a hit: cells out of view have no component, and
        // neither have cells that are only painted.
        relay = false;
        if (cell && cellComponent(cell->section, (int)cell->row, (int)cell->column)) {
            refreshCell(cell->section, (int)cell->row, (int)cell->column);
            relay = true;
        }
        break;
    case Notification::ColumnChanged:
        relay = false;
        // Visits each row of the section but acts only on those with a component. One hit in the
        // section is enough for the message to be relayed.
        if (cell)
            for (int r = 0, n = getNumRowsForSection(cell->section); r < n; r++)
                if (cellComponent(cell->section, r, (int)cell->column)) {
                    refreshCell(cell->section, r, (int)cell->column);
                    relay = true;
                }
        break;
    case Notification::RowEnabled:
        if (cell)
            enableRowInSection(cell->section, (int)cell->row, cell->value != 0);
        break;
    case Notification::CellEnabled:
        if (cell)
            setSectionCellEnabled(cell->section, (int)cell->row, (int)cell->column, cell->value != 0);
        refresh();
        list_->repaint();
        break;
    default: break;
    }
}

/* At the header index of the column named before it (or index when given), else at the end. */
void DataViewComponent::addColumn(t_jcolumn *c, int index, int width)
{
    // Adds a column to the header unless its id is there already. An index of -2 means that no
    // place was given, and a negative width that the column's own width is to be used; readdColumn
    // passes both to keep what the user sees.
    juce::TableHeaderComponent &header = list_->getHeader();
    const int id = (int)jcolumn_getid(c);
    if (header.getIndexOfColumnId(id, false) >= 0)
        return;
    if (index == -2) {
        // -1 puts the column at the end. It also stays -1 when the column to stand before is
        // unknown or not yet in the header, so the order in which columns are added matters.
        index = -1;
        if (symbol *before = jcolumn_getinsertbefore(c))
            if (t_jcolumn *b = jdataview_getnamedcolumn(dataview_, before))
                index = header.getIndexOfColumnId((int)jcolumn_getid(b), false);
    }
    // Forces 0 <= minimum <= maximum. A column with minimum 50 and maximum 20 gets 50 for both.
    const int minimum = std::max(0, (int)jcolumn_getminwidth(c));
    const int maximum = std::max(minimum, (int)jcolumn_getmaxwidth(c));
    if (width < 0)
        width = (int)jcolumn_getwidth(c);
    // JUCE requires a width above 0, so a column of width 0 is added 1 pixel wide.
    header.addColumn(text_of(jcolumn_getlabel(c)), id, std::max(1, width), minimum, maximum, header_flags(c), index);
}

void DataViewComponent::readdColumn(t_jcolumn *c, bool keepPlace)
{
    juce::TableHeaderComponent &header = list_->getHeader();
    const int id = (int)jcolumn_getid(c);
    // Place and width must be read before removeColumn, which forgets them. A column that is not
    // in the header is left out rather than added.
    const int index = header.getIndexOfColumnId(id, false);
    if (index < 0)
        return;
    const int width = header.getColumnWidth(id);
    header.removeColumn(id);
    if (keepPlace)
        addColumn(c, index, width);
    else
        addColumn(c);
}

void DataViewComponent::sortColumn(int columnId, bool forwards)
{
    if (!list_)
        return;
    juce::TableHeaderComponent &header = list_->getHeader();
    // setSortColumnId does nothing when column and direction are already as asked, so that case is
    // noted beforehand and sorted by force; otherwise new data would stay in the old order.
    const bool same = header.getSortColumnId() == columnId && header.isSortedForwards() == forwards;
    header.setSortColumnId(columnId, forwards);
    if (same)
        header.reSortTable();
}

// reSortTable only schedules the sort: the header reports it later, and sortOrderChanged then
// sorts the data view and refreshes the list.
void DataViewComponent::resort()
{
    if (list_)
        list_->getHeader().reSortTable();
}

// 0 means that no column is sorted, as well as that there is no list box; JUCE does not allow 0 as
// a column id.
int DataViewComponent::getSortColumn() { return list_ ? list_->getHeader().getSortColumnId() : 0; }

int DataViewComponent::getColumnIdOfIndex(int index, bool onlyVisible)
{
    return list_ ? list_->getHeader().getColumnIdOfIndex(index, onlyVisible) : 0;
}

// The place among the shown columns, from 0. -1 stands for a hidden or unknown column and for no
// list box.
int DataViewComponent::getVisibleIndexOfColumn(t_jcolumn *c)
{
    if (!list_)
        return -1;
    juce::TableHeaderComponent &header = list_->getHeader();
    for (int i = 0, n = header.getNumColumns(true); i < n; i++)
        if (header.getColumnIdOfIndex(i, true) == (int)jcolumn_getid(c))
            return i;
    return -1;
}

// Writes one entry per named column, in the header's order: the width for a shown column, 0 for a
// hidden one. A column of width 120 is written as 120 when shown and as 0 once hidden.
void DataViewComponent::appendColumnInfo(_dictionary *d)
{
    if (!list_ || !dataview_)
        return;
    juce::TableHeaderComponent &header = list_->getHeader();
    for (int i = 0, n = header.getNumColumns(false); i < n; i++) {
        const int id = header.getColumnIdOfIndex(i, false);
        if (symbol *name = jdataview_id2colname(dataview_, id))
            dictionary_appendlong(d, name, header.isColumnVisible(id) ? header.getColumnWidth(id) : 0);
    }
}

bool DataViewComponent::hasSelection() { return list_ && list_->getNumSelectedRows() > 0; }

// Returns sections with row references, not list indices, so the result still names the same rows
// after a sort. selectRows takes the same form back. Indices that no longer lead to a row are left
// out.
std::vector<std::pair<t_jdv_section *, void *>> DataViewComponent::getSelectedRows()
{
    std::vector<std::pair<t_jdv_section *, void *>> out;
    if (!list_ || !dataview_)
        return out;
    for (auto &r : list_->getSelectedRowsAndSection())
        if (void *row = jdataview_id2row(dataview_, (t_jdv_section *)r.first, r.second))
            out.emplace_back((t_jdv_section *)r.first, row);
    return out;
}

std::vector<void *> DataViewComponent::getSelection()
{
    std::vector<void *> out;
    for (auto &r : getSelectedRows())
        out.push_back(r.second);
    return out;
}

void DataViewComponent::selectRows(const std::vector<std::pair<t_jdv_section *, void *>> &rows)
{
    if (!list_ || !dataview_)
        return;
    // The list must know the present rows before indices are selected in it, or rows added since
    // the last update could be refused.
    list_->updateContent();
    list_->deselectAllRows();
    for (auto &r : rows) {
        // Looks up where each reference is now; one that is no longer in its section is skipped.
        // The flags passed mean that the list does not scroll and that the rows selected so far
        // stay selected.
        long index = 0;
        if (indexmap_indexfromdata(r.first->rows, r.second, &index) == 0)
            list_->selectRowInSection(r.first, (int)index, true, false);
    }
}

// Returns a copy, so the caller can walk it while client calls change the index map. The section
// must not be null; an empty one gives an empty vector.
std::vector<void *> DataViewComponent::getRowsForSection(t_jdv_section *s)
{
    long n = indexmap_getsize(s->rows);
    std::vector<void *> rows((size_t)n);
    indexmap_copy(s->rows, rows.data(), n);
    return rows;
}

int DataViewComponent::selectedRowCount() { return list_ ? list_->getNumSelectedRows() : 0; }

void DataViewComponent::deselect()
{
    if (list_)
        list_->deselectAllRows();
}

void DataViewComponent::setScrollBarsShown(bool vertical, bool horizontal)
{
    if (list_)
        list_->getViewport()->setScrollBarsShown(vertical, horizontal, false, false);
}

// Null until patchervis has made the list box, so callers must test it; the same holds for the
// vertical bar.
juce::ScrollBar *DataViewComponent::getHorizScrollBar()
{
    return list_ ? &list_->getViewport()->getHorizontalScrollBar() : nullptr;
}

juce::ScrollBar *DataViewComponent::getVertScrollBar()
{
    return list_ ? &list_->getViewport()->getVerticalScrollBar() : nullptr;
}

// Only a data view that follows the system font changes with the look; a font chosen by name is
// kept. The size stays the same either way.
void DataViewComponent::lookAndFeelChanged()
{
    if (dataview_ && jdataview_getusesystemfont(dataview_)) {
        fontName_ = systemfontsym();
        buildFont();
    }
}

// The client hears of focus changes only when the data view takes the keyboard focus, and gets the
// view in which it happened.
void DataViewComponent::focusGained(FocusChangeType)
{
    if (dataview_ && jdataview_getkeyfocusable(dataview_))
        jdataview_focusgained(dataview_, patcherview_);
}

void DataViewComponent::focusLost(FocusChangeType)
{
    if (dataview_ && jdataview_getkeyfocusable(dataview_))
        jdataview_focuslost(dataview_, patcherview_);
}

void DataViewComponent::resized()
{
    // The click screen covers the full area while the list keeps the inset on all four sides: an
    // inset of 4 in a 200 by 100 component gives a list of 192 by 92 at 4, 4.
    if (clickScreen_)
        clickScreen_->setBounds(getLocalBounds());
    if (list_)
        list_->setBounds(getLocalBounds().reduced(dataview_ ? (int)jdataview_getinset(dataview_) : 0));
}

// This and the section methods after it answer the list box from the data view. Sections travel as
// untyped pointers that are cast back here. Once dataview_ is null they report 0 or empty, so the
// list shows nothing instead of reading freed data.
int DataViewComponent::getNumSections() { return dataview_ ? (int)jdataview_numsections(dataview_) : 0; }

void *DataViewComponent::getSectionAtIndex(int index)
{
    return dataview_ ? jdataview_getnthsection(dataview_, index) : nullptr;
}

int DataViewComponent::getNumRowsForSection(void *s)
{
    return dataview_ ? (int)jdataview_section_getnumrows(dataview_, (t_jdv_section *)s) : 0;
}

bool DataViewComponent::isSectionOpen(void *s)
{
    return dataview_ && jdataview_section_isopen(dataview_, (t_jdv_section *)s) != 0;
}

void DataViewComponent::sectionSetOpen(void *s, bool open)
{
    if (dataview_)
        jdataview_section_setopen(dataview_, (t_jdv_section *)s, open);
}

bool DataViewComponent::isSectionHeaderVisible(void *s)
{
    return dataview_ && jdataview_section_headervisible(dataview_, (t_jdv_section *)s) != 0;
}

juce::String DataViewComponent::getSectionHeaderName(void *s)
{
    return dataview_ ? text_of(jdataview_section_getname(dataview_, (t_jdv_section *)s)) : juce::String();
}

// A section without an icon gives a null image, which JUCE treats as nothing to draw.
juce::Image DataViewComponent::getSectionHeaderIcon(void *s)
{
    t_jsurface *icon = dataview_ ? jdataview_section_geticon(dataview_, (t_jdv_section *)s) : nullptr;
    return icon ? jgraphics_image_from_surface(icon) : juce::Image();
}

juce::Font DataViewComponent::getSectionHeaderFont(void *) { return juce::Font(text_of(systemfontsym()), 15.0f, 0); }

bool DataViewComponent::sectionHeaderDrawsGradient(void *)
{
    return dataview_ && !jdataview_getheadersolidcolor(dataview_);
}

void DataViewComponent::getSectionHeaderOutline(bool &top, bool &bottom)
{
    top = dataview_ && jdataview_getdrawheadertopline(dataview_);
    bottom = dataview_ && jdataview_getdrawheaderbottomline(dataview_);
}

juce::Colour DataViewComponent::getSectionHeaderBackgroundColour(void *, bool)
{
    // The colour starts as fully transparent, which is what the list gets when there is no data
    // view. The text, outline and item colours follow the same pattern.
    _jrgba c = {0, 0, 0, 0};
    if (dataview_)
        jdataview_getheaderbgcolor(dataview_, &c);
    return colour(c);
}

juce::Colour DataViewComponent::getSectionHeaderTextColour(void *, bool)
{
    _jrgba c = {0, 0, 0, 0};
    if (dataview_)
        jdataview_getheadertextcolor(dataview_, &c);
    return colour(c);
}

juce::Colour DataViewComponent::getSectionHeaderOutlineColour(void *, bool)
{
    _jrgba c = {0, 0, 0, 0};
    if (dataview_)
        jdataview_getheaderlinecolor(dataview_, &c);
    return colour(c);
}

/* The list row of a section's row, whose parity colours it. */
int DataViewComponent::rowIndexOfList(void *section, int row)
{
    // Stays 0 without a list box or when the section's row is not found. List rows run on through
    // the sections, so the striping does not begin anew in each section.
    int listRow = 0;
    if (list_)
        list_->sectionAndRowToRow(section, row, listRow);
    return listRow;
}

juce::Colour DataViewComponent::getSectionItemBackgroundColour(void *section, int row, bool)
{
    _jrgba c = {0, 0, 0, 0};
    // A null row asks for the plain stripe colour of that parity rather than for the colour of one
    // row.
    if (dataview_)
        jdataview_getrowcolor(dataview_, nullptr, rowIndexOfList(section, row) & 1, &c);
    return colour(c);
}

/* Fills the row from y top to height - bottom, with a white line at y 0
 * and y height - 1 where the inset on that side is not 0. */
static void fill_row_part(juce::Graphics &g, int x, int width, int height, long top, long bottom)
{
    // With height 20 and insets of 1 this fills y 1 to 18 and leaves y 0 and 19 for the lines. The
    // graphics colour is white afterwards, so callers must set the fill again before each call.
    g.fillRect(x, (int)top, width, height - (int)top - (int)bottom);
    g.setColour(juce::Colours::white);
    if (top)
        g.fillRect(x, 0, width, 1);
    if (bottom)
        g.fillRect(x, height - 1, width, 1);
}

// Paints one row's background by the first case that holds: the selection colour, a colour for
// each cell, or a gradient or plain colour for the row. The cell texts come later, from
// paintSectionCell.
void DataViewComponent::paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width, int height,
                                                  bool selected)
{
    if (!dataview_)
        return;
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    long top = 1, bottom = 1;
    jdataview_getrowinset(dataview_, &top, &bottom);
    const long parity = rowIndexOfList(section, row) & 1;
    const bool gradient = jdataview_getusegradient(dataview_) != 0;
    _jrgba c = {0, 0, 0, 0};
    // With a custom selection colour a selected row goes on to the cases below and is painted like
    // any other.
    if (selected && !jdataview_getcustomselectcolor(dataview_)) {
        jdataview_getselectcolor(dataview_, &c);
        juce::Colour fill = colour(c);
        // The selection fades to half its opacity when neither this component nor a child, such as
        // a cell's editor, has the keyboard focus.
        if (!hasKeyboardFocus(true))
            fill = fill.withMultipliedAlpha(0.5f);
        if (gradient)
            g.setGradientFill(juce::ColourGradient(fill.brighter(0.5f), 0, 0, fill, 0, (float)height, false));
        else
            g.setColour(fill);
        // Keeps the row's insets but draws no white lines, unlike fill_row_part.
        g.fillRect(0, (int)top, width, height - (int)top - (int)bottom);
        return;
    }
    // Each shown column gets its own strip, placed where the header has the column, so strips
    // follow resizing and dragging. right remembers where the last one ends.
    if (jdataview_colorbycell(dataview_) && list_) {
        juce::TableHeaderComponent &header = list_->getHeader();
        int right = 0;
        for (int i = 0, n = header.getNumColumns(true); i < n; i++) {
            const int id = header.getColumnIdOfIndex(i, true);
            const juce::Rectangle<int> r = header.getColumnPosition(i);
            jdataview_getcellcolor(dataview_, jdataview_id2colname(dataview_, id), ref, parity, &c);
            g.setColour(colour(c));
            fill_row_part(g, r.getX(), r.getWidth(), height, top, bottom);
            right = r.getRight();
        }
        // The part to the right of the last column belongs to no cell and takes the row's colour.
        if (getWidth() > right) {
            jdataview_getrowcolor(dataview_, ref, parity, &c);
            g.setColour(colour(c));
            fill_row_part(g, right, getWidth() - right, height, top, bottom);
        }
        return;
    }
    if (gradient) {
        _jrgba c2;
        // The gradient runs from the even to the odd stripe colour within each row, so with
        // gradients all rows look alike and parity plays no part.
        jdataview_getrowcolor(dataview_, nullptr, 0, &c);
        jdataview_getrowcolor(dataview_, nullptr, 1, &c2);
        g.setGradientFill(juce::ColourGradient(colour(c), 0, 0, colour(c2), 0, (float)height, false));
    } else {
        jdataview_getrowcolor(dataview_, ref, parity, &c);
        g.setColour(colour(c));
    }
    fill_row_part(g, 0, width, height, top, bottom);
}

// The base font with the style the data view gives for this cell. Style 0 leaves the base font as
// it is. Painting and measuring both use this, so that the widths match.
juce::Font DataViewComponent::cellFont(symbol *name, void *ref)
{
    long style = 0, justification = 0;
    jdataview_getcelltextstyle(dataview_, name, ref, &style, &justification);
    juce::Font f = font_;
    if (style)
        f.setStyleFlags((int)style);
    return f;
}

// Draws one cell's content over the row background. A column with a custom paint message leaves
// the drawing to the client; otherwise the cell's text is drawn. Grid and separator lines go on
// top in both cases.
void DataViewComponent::paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width, int height,
                                         bool selected)
{
    if (!dataview_)
        return;
    symbol *name = jdataview_id2colname(dataview_, column);
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    t_jcolumn *c = jdataview_id2column(dataview_, column);
    if (symbol *msg = c ? jcolumn_getcustompaint(c) : nullptr) {
        customPaint(msg, g, section, row, column, width, height, selected);
    } else {
        char text[2048];
        // A nonzero result means that the cell has no text to draw, and text is then not read. The
        // buffer's size is passed along as the limit for what is written.
        if (jdataview_getcelltext(dataview_, name, ref, text, sizeof text) == 0) {
            _jrgba tc;
            jdataview_getcelltextcolor(dataview_, name, ref, &tc);
            const double indent = jdataview_getcellindent(dataview_, name, ref);
            // Only the one cell that holds the info button gives up room for it; its neighbours
            // keep their full width.
            const bool info = infoButton_ && infoSection_ == section && infoRow_ == row && infoColumn_ == column;
            drawTextInCell(g, colour(tc), juce::String::fromUTF8(text), indent, width - indent, height,
                           cellFont(name, ref), info);
        }
    }
    if (jdataview_getdrawgrid(dataview_)) {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(width - 1, 0, 1, height);
    }
    if (jdataview_getpaintcellseparator(dataview_)) {
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRect(0, height - 1, width, 1);
    }
}

int DataViewComponent::drawTextInCell(juce::Graphics &g, juce::Colour c, const juce::String &text, double x,
                                      double width, double height, const juce::Font &font, bool infoButton)
{
    // Keeps room at the right for the info button. In a cell 100 wide and 20 high with x 0, r is
    // 17, so the text starts at 4 and has 79 pixels; without the button it has 96.
    const double r = infoButton ? 0.5 * height + 7 : 0;
    g.setFont(font);
    g.setColour(c);
    g.drawText(text, juce::roundToInt(x) + 4, 0, juce::roundToInt(width - r - 4), juce::roundToInt(height),
               juce::Justification::centredLeft, true);
    // The width of the whole text, even when it was shortened with an ellipsis to fit.
    return font.getStringWidth(text);
}

// The width of the bare text in the cell's own font, without the indent or the margin of 4 that
// drawing adds. 0 when the cell has no text.
float DataViewComponent::getSectionCellTextWidth(void *section, int row, int column)
{
    if (!dataview_)
        return 0;
    symbol *name = jdataview_id2colname(dataview_, column);
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    char text[1024];
    if (jdataview_getcelltext(dataview_, name, ref, text, sizeof text) != 0)
        return 0;
    return cellFont(name, ref).getStringWidthFloat(juce::String::fromUTF8(text));
}

void DataViewComponent::customPaint(symbol *msg, juce::Graphics &g, void *section, int row, int column, int width,
                                    int height, bool selected)
{
    juce::AffineTransform transform;
    juce::Component *held = nullptr;
    // Finds the zoom at which the view draws, so that the client's drawing is scaled with it. A
    // view without the method, or whose component is not a zoomed one, gives no scaling.
    if (patcherview_ && zgetfn(patcherview_, VEK_SYM("getcomponent")))
        object_method(patcherview_, VEK_SYM("getcomponent"), &held);
    if (auto *zoomed = dynamic_cast<ZoomedComponent *>(held))
        transform = juce::AffineTransform::scale((float)zoomed->getDrawingZoom());
    t_jgraphics *jg = jgraphics_create_internal(&g, transform, width, height);
    // The client draws through the view, so the drawing context is set on it only for the length
    // of the call. It must be taken off again before it is destroyed, or the view would keep a
    // dead pointer.
    patcherview_set_jgraphics(patcherview_, jg);
    jdataview_clientpaintcell(dataview_, msg, patcherview_, jdataview_id2colname(dataview_, column),
                              jdataview_id2row(dataview_, (t_jdv_section *)section, row), width, height, selected,
                              rowIndexOfList(section, row));
    patcherview_set_jgraphics(patcherview_, nullptr);
    jgraphics_destroy(jg);
}

void DataViewComponent::paint(juce::Graphics &g) { paintBackground(g, 0, 0, getWidth(), getHeight()); }

/* Empty rows below the last, so the row colours reach the bottom. */
void DataViewComponent::paintBackground(juce::Graphics &g, int, int, int, int)
{
    if (!dataview_ || !list_)
        return;
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(0, 0, getWidth(), getHeight());
    const long rows = list_->getNumRows();
    const int step = juce::roundToInt(rowHeight_);
    // A step of 0 would keep y where it is, and the loops below would not end.
    if (step <= 0)
        return;
    // The first free pixel under the last row: 3 rows of 18 under a header of 20 give 74.
    int y = juce::roundToInt(rows * rowHeight_) + (int)jdataview_getcolumnheaderheight(dataview_);
    _jrgba c = {0, 0, 0, 0};
    if (jdataview_getusegradient(dataview_)) {
        _jrgba c2;
        jdataview_getrowcolor(dataview_, nullptr, 0, &c);
        jdataview_getrowcolor(dataview_, nullptr, 1, &c2);
        g.setGradientFill(juce::ColourGradient(colour(c), 0, 0, colour(c2), 0, (float)rowHeight_, false));
        for (; y <= getHeight(); y += step)
            g.fillRect(0, y, getWidth(), (int)rowHeight_);
        return;
    }
    // Goes on with the stripes of the real rows. After 3 rows, of parity 0, 1 and 0, the first
    // empty row has parity 1.
    for (long parity = rows & 1; y <= getHeight(); y += step, parity ^= 1) {
        jdataview_getrowcolor(dataview_, nullptr, parity, &c);
        g.setColour(colour(c));
        g.fillRect(0, y, getWidth(), (int)rowHeight_);
    }
}

// Lets the client draw above the list and its cells when the data view asks for it. The context is
// set on the view and removed as in customPaint, but with no zoom transform.
void DataViewComponent::paintOverChildren(juce::Graphics &g)
{
    if (!dataview_ || !jdataview_getpaintoverchildren(dataview_))
        return;
    t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform(), getWidth(), getHeight());
    patcherview_set_jgraphics(patcherview_, jg);
    jdataview_paintoverchildren(dataview_, patcherview_);
    patcherview_set_jgraphics(patcherview_, nullptr);
    jgraphics_destroy(jg);
}

// The width that fits a column to its content in one section. With a label of 40, a widest text of
// 90 and a menu cell, it is 90 + 20 + 8 = 118, and 177 at a zoom of 1.5. A column that does not
// size itself gives its set width, or 100 when that is 0.
int DataViewComponent::getColumnAutoSizeWidthForSection(void *section, int columnId)
{
    t_jcolumn *c = dataview_ ? jdataview_id2column(dataview_, columnId) : nullptr;
    if (!c)
        return 0;
    int result;
    if (jcolumn_getautosize(c)) {
        const juce::String label = list_ ? list_->getHeader().getColumnName(columnId) : juce::String();
        // The label counts as well, and 32 is the least, so a section without rows still gives a
        // usable width.
        int widest = std::max(32, font_.getStringWidth(label));
        object *client = jdataview_getclient(dataview_);
        char text[2048];
        for (void *row : getRowsForSection((t_jdv_section *)section)) {
            jdataview_getcelltext(dataview_, jcolumn_getname(c), row, text, sizeof text);
            int extra = 0;
            if (symbol *msg = jcolumn_getrowcomponentmsg(c); msg && client) {
                long kind = JDV_CELL_NONE;
                void *options = nullptr;
                symbol *sym = nullptr;
                // The client decides the component of each row, so it is asked again for each one.
                // Only a menu adds to the width, and only where the cell has text.
                object_method(client, msg, jcolumn_getname(c), row, &kind, &options, &sym);
                if (kind == JDV_CELL_MENU)
                    extra = 20;
            }
            if (*text)
                widest = std::max(widest, font_.getStringWidth(juce::String::fromUTF8(text)) + extra);
        }
        result = widest + 8;
    } else {
        result = jcolumn_getwidth(c) ? (int)jcolumn_getwidth(c) : 100;
    }
    const double zoom = patcherview_ ? object_attr_getfloat(patcherview_, VEK_SYM("zoomfactor")) : 1;
    // A zoom of 0 or less, as when the view gives none, leaves the width unscaled.
    return zoom > 0 ? juce::roundToInt(result * zoom) : result;
}

void DataViewComponent::sortOrderChanged(int column, bool forwards)
{
    if (!dataview_)
        return;
    // The data view is sorted first, so that the refresh reads the rows in their new order. The
    // repaint covers cells that are painted and have no component.
    jdataview_sort(dataview_, jdataview_id2colname(dataview_, column), forwards);
    refresh();
    if (list_)
        list_->repaint();
}

void DataViewComponent::componentMovedOrResized(juce::Component &, bool, bool wasResized)
{
    if (wasResized)
        askContainerSize();
}

// The header is the source here: after the user shows, hides or moves columns, the visibility of
// each is copied back to the data view. Hidden columns are walked too, and ids without a column
// are passed over.
void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *header)
{
    if (!dataview_)
        return;
    for (int i = 0, n = header->getNumColumns(false); i < n; i++) {
        const int id = header->getColumnIdOfIndex(i, false);
        if (t_jcolumn *c = jdataview_id2column(dataview_, id))
            jcolumn_setvisible(c, header->isColumnVisible(id));
    }
}

void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent *header)
{
    if (!dataview_)
        return;
    for (int i = 0, n = header->getNumColumns(false); i < n; i++) {
        const int id = header->getColumnIdOfIndex(i, false);
        // Writes the field itself, so taking over a width the user dragged sends no
        // "columnwidthchanged" back to the header.
        if (t_jcolumn *c = jdataview_id2column(dataview_, id))
            c->width = header->getColumnWidth(id);
    }
}

// Null removes the shared maker, after which a data view's own maker or datatable_newcell is used
// again.
void DataViewComponent::setCellMaker(DataTableCellMaker maker) { s_cellmaker = maker; }
DataTableCellMaker DataViewComponent::getCellMaker() { return s_cellmaker; }

void DataViewComponent::setViewCellMaker(t_jdataview *dataview, DataTableCellMaker maker)
{
    if (dataview)
        dataview->cellmaker = maker;
}

// Collects the objects of the dragged rows into one drag and returns it as text. The text is empty
// when dragging is off or no row has an object that may be dragged.
juce::String DataViewComponent::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows)
{
    if (!dataview_ || !jdataview_getdragenabled(dataview_))
        return {};
    t_jdrag *drag = nullptr;
    for (int i = 0; i < rows.size(); i++) {
        void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, rows[i]);
        auto *o = ref ? (object *)jdataview_getrowobject(dataview_, ref) : nullptr;
        // An object can refuse by answering 0 to "candrag"; one without that method is taken
        // along.
        if (!o || (zgetfn(o, VEK_SYM("candrag")) && !object_method(o, VEK_SYM("candrag"))))
            continue;
        // Made only at the first accepted object, so a null drag after the loop means that there
        // is nothing to drag.
        if (!drag)
            drag = jdrag_new();
        jdrag_addsource(drag, o);
    }
    return drag ? juce::String::fromUTF8(jdrag_tostring(drag)) : juce::String();
}

void DataViewComponent::selectListRow(int listRow, bool deselectOthers)
{
    // Out of range rows are ignored, which lets callers pass -1 for a row they did not find. The
    // list scrolls to show the row it selects.
    if (list_ && listRow >= 0 && listRow < list_->getNumRows())
        list_->selectRow(listRow, false, deselectOthers);
}

void DataViewComponent::selectSectionRow(t_jdv_section *s, long index, bool deselectOthers)
{
    if (!list_)
        return;
    // Stays -1 when the list does not know the row, and selectListRow then does nothing.
    int listRow = -1;
    list_->sectionAndRowToRow(s, (int)index, listRow);
    selectListRow(listRow, deselectOthers);
}

void DataViewComponent::forceCellVisible(t_jdv_section *s, long index, int columnId, long numColumns)
{
    if (!list_)
        return;
    int listRow = -1;
    list_->sectionAndRowToRow(s, (int)index, listRow);
    if (listRow >= 0)
        list_->scrollToEnsureRowIsOnscreen(listRow);
    // Sideways scrolling is asked for only when there is more than one column and the id is a real
    // one, above 0.
    if (numColumns > 1 && columnId > 0)
        list_->scrollToEnsureColumnIsOnscreen(columnId);
}

void DataViewComponent::scrollToSection(t_jdv_section *s)
{
    if (!list_ || !s || !dataview_)
        return;
    // When the section shows its header, the header is row -1 of the section, so -h scrolls to the
    // header and otherwise to row 0.
    const int h = jdataview_section_headervisible(dataview_, s) ? 1 : 0;
    const int total = list_->getNumRows(), shown = list_->getNumRowsOnScreen();
    // With all rows on screen there is nothing to scroll, and the division below would be by 0 or
    // a negative number.
    if (shown >= total) {
        list_->setVerticalPosition(0);
        return;
    }
    int r = 0;
    list_->sectionAndRowToRow(s, -h, r);
    // The position is a share of the scrollable range: with 100 rows, 20 of them shown, a section
    // at list row 40 gives 40 / 80 = 0.5.
    list_->setVerticalPosition(std::max(0, r) / (double)(total - shown));
}

/* The text editor of the cell being edited, when it has the focus. */
juce::TextEditor *DataViewComponent::editingTextEditor()
{
    // The focused editor counts only when it lies inside this component and inside a cell. An
    // editor elsewhere in the window is thus left alone by the cut, copy and paste methods that
    // rely on this.
    auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
    return editor && isParentOf(editor) && editor->findParentComponentOfClass<DataTableComponent>() ? editor
                                                                                                   : nullptr;
}

bool DataViewComponent::enableCellTextMenu(bool forPaste)
{
    juce::TextEditor *e = editingTextEditor();
    // Paste needs only an editor; cut and copy also need highlighted text in it.
    return e && (forPaste || !e->getHighlightedText().isEmpty());
}

void DataViewComponent::cellCut()
{
    if (juce::TextEditor *e = editingTextEditor())
        e->cutToClipboard();
}

void DataViewComponent::cellCopy()
{
    if (juce::TextEditor *e = editingTextEditor())
        e->copyToClipboard();
}

void DataViewComponent::cellPaste()
{
    if (juce::TextEditor *e = editingTextEditor())
        e->pasteFromClipboard();
}

DataTableComponent *DataViewComponent::newCustomComponent(long kind, long flags, symbol *sym)
{
    // Kinds outside the range from checkbox to menu have no component; the cell is then painted.
    if (kind < JDV_CELL_CHECKBOX || kind > JDV_CELL_MENU)
        return nullptr;
    // The shared maker comes first, then the one of this data view, then datatable_newcell. The
    // chosen maker may return null, so the result is tested before use.
    DataTableCellMaker maker = s_cellmaker;
    if (!maker && dataview_)
        maker = dataview_->cellmaker;
    DataTableComponent *c = (maker ? maker : datatable_newcell)(this, kind, flags, sym);
    if (c && (flags & JDV_CELL_DISABLED))
        c->setEnabled(false);
    return c;
}

DataTableComponent *DataViewComponent::cellComponent(void *section, int row, int column)
{
    // Null for a row that has no component at present, for a painted cell and for a component of
    // another type. Note that the list box takes the column before the row.
    return list_ ? dynamic_cast<DataTableComponent *>(list_->getSectionCellComponent(section, column, row))
                 : nullptr;
}

/* A cell component whose kind and row stay is refreshed in place; any other
 * change goes through the list box, which owns the components. */
void DataViewComponent::refreshCell(void *section, int row, int column)
{
    DataTableComponent *cell = cellComponent(section, row, column);
    long flags = 0;
    symbol *sym = nullptr;
    // With an unchanged row reference, refreshComponentForSectionCell keeps and returns the same
    // component, so its result need not be stored. After updateContent the cell may have been
    // deleted; it is not used again below.
    if (cell && cellKind(section, row, column, flags, sym) != JDV_CELL_NONE &&
        cell->getRowRef() == jdataview_id2row(dataview_, (t_jdv_section *)section, row))
        refreshComponentForSectionCell(section, row, column, false, cell);
    else
        list_->updateContent();
    // Repaints just this cell's rectangle, which also covers cells that have no component.
    list_->repaint(list_->getSectionCellPosition(section, column, row, true));
}

long DataViewComponent::cellKind(void *section, int row, int column, long &flags, symbol *&sym)
{
    t_jcolumn *c = jdataview_id2column(dataview_, column);
    // Both outputs are set before any return, so callers can pass them on even when the column is
    // unknown.
    flags = 0;
    sym = VEK_SYM("");
    if (!c)
        return 0;
    // A column with a row component message has its kind chosen row by row through the data view;
    // any other column has one kind for all its rows.
    if (jcolumn_getrowcomponentmsg(c))
        return jdataview_getcellcomponent(dataview_, jdataview_id2colname(dataview_, column),
                                          jdataview_id2row(dataview_, (t_jdv_section *)section, row), &flags, &sym);
    return jcolumn_getcomponent(c);
}

namespace {

/* Hides a cell and takes it out of its row before deleting it: what is
 * not showing leaves its parent without asking the window system whether
 * the window is minimised (a round trip for the cell and each child). */
void discard_cell(juce::Component *cell)
{
    if (!cell)
        return;
    cell->setVisible(false);
    if (juce::Component *row = cell->getParentComponent())
        row->removeChildComponent(cell);
    delete cell;
}

} // namespace

// Gives the list box the component for a cell, reusing the existing one where it can. It takes
// charge of existing: each path either deletes it or returns it, so the list must use only what
// comes back.
juce::Component *DataViewComponent::refreshComponentForSectionCell(void *section, int row, int column, bool,
                                                                   juce::Component *existing)
{
    if (!dataview_) {
        discard_cell(existing);
        return nullptr;
    }
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    long flags = 0;
    symbol *sym = nullptr;
    const long kind = cellKind(section, row, column, flags, sym);
    if (kind == JDV_CELL_NONE) {
        discard_cell(existing);
        return nullptr;
    }
    auto *cell = dynamic_cast<DataTableComponent *>(existing);
    bool editing = false;
    if (cell) {
        // Read before the cell can be discarded, so that an edit in progress is taken up by its
        // replacement.
        editing = cell->isEditing();
        // The same place can hold another row after a sort or an insertion. A new component is
        // made then, so that no state of the old row shows up in the new one.
        if (cell->getRowRef() != ref) {
            discard_cell(cell);
            cell = newCustomComponent(kind, flags, sym);
        }
    } else {
        discard_cell(existing);
        cell = newCustomComponent(kind, flags, sym);
    }
    if (!cell)
        return nullptr;
    if (!cell->getParentComponent() && list_) {
        /* A new cell takes the bounds its row will give it while it is not
         * yet showing, so that laying out it and its children costs no round
         * trips to the window system. */
        const int index = list_->getHeader().getIndexOfColumnId(column, true);
        // A hidden column has no visible index, and its cell keeps its default bounds.
        if (index >= 0)
            cell->setBounds(list_->getHeader().getColumnPosition(index).withY(0).withHeight(list_->getRowHeight()));
    }
    // The order counts: setState reads the value by section, row and column, so setCell goes
    // first. A new cell still has no row reference while setState runs; initialize can rely on all
    // of it.
    cell->setCell(section, row, column);
    cell->setState();
    cell->setRowRef(ref);
    cell->initialize();
    if (editing)
        cell->edit();
    return cell;
}

// Runs after a click on a cell: takes the focus, tells the client which row is selected, then
// sends the column's click message if it has one.
void DataViewComponent::sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!dataview_ || !list_)
        return;
    symbol *name = jdataview_id2colname(dataview_, column);
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    if (list_->isShowing())
        list_->grabKeyboardFocus();
    repaint();
    // Taken before the client is called, since its callback may change the selection.
    const bool selected = list_->isRowSelectedInSection(section, row);
    juce::Component::SafePointer<DataViewComponent> alive(this);
    if (selected)
        jdataview_selected(dataview_, name, ref);
    // The client may have closed the window, or deleted or reordered rows, in the callback above;
    // the click message is then not sent.
    if (!stillThere(alive, section, row, ref))
        return;
    t_jcolumn *c = jdataview_id2column(dataview_, column);
    // A click that left the row unselected still reaches the client, but with a null row.
    if (c && jcolumn_getcellclickmsg(c))
        jdataview_cellclick(dataview_, name, selected ? ref : nullptr, e.x, e.y);
}

void DataViewComponent::sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &)
{
    if (dataview_)
        jdataview_doubleclick(dataview_, jdataview_id2colname(dataview_, column),
                              jdataview_id2row(dataview_, (t_jdv_section *)section, row));
}

void DataViewComponent::backgroundClicked(const juce::MouseEvent &) { deselect(); }

juce::String DataViewComponent::getSectionCellTooltip(void *section, int row, int column)
{
    if (!dataview_ || !list_)
        return {};
    // The client gets the cell's rectangle within the list box along with the row, and may answer
    // with a nonzero result for no tooltip.
    const juce::Rectangle<int> r = list_->getSectionCellPosition(section, column, row, true);
    _rect rect = {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()};
    char text[2048];
    if (jdataview_getcelltooltip(dataview_, jdataview_id2colname(dataview_, column),
                                 jdataview_id2row(dataview_, (t_jdv_section *)section, row), &rect, text,
                                 sizeof text) != 0)
        return {};
    return juce::String::fromUTF8(text);
}

void DataViewComponent::mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!dataview_)
        return;
    jdataview_cellenter(dataview_, jdataview_id2colname(dataview_, column),
                        jdataview_id2row(dataview_, (t_jdv_section *)section, row), e.x, e.y);
    // Remembered so that mouseMovedInSectionCell can tell a move within the cell from a move into
    // another.
    hoverSection_ = section;
    hoverRow_ = row;
    hoverColumn_ = column;
    t_jcolumn *c = jdataview_id2column(dataview_, column);
    juce::ComponentPeer *peer = getPeer();
    // The button appears only in columns that ask for it and while this window is the focused one,
    // so hovering over a window in the background makes none.
    if (c && jcolumn_getshowinfobutton(c) && list_ && peer && peer->isFocused()) {
        const juce::Rectangle<int> cell =
            list_->localAreaToGlobal(list_->getSectionCellPosition(section, column, row, true));
        // The button is a square 6 pixels smaller than the cell is high, but at least 8: 14 for a
        // height of 20, 8 for a height of 10. It sits 3 pixels from the cell's right edge, in
        // screen coordinates.
        const int d = std::max(8, cell.getHeight() - 6);
        infoButton_ = std::make_unique<InfoButtonComponent>(
            this, juce::Rectangle<int>(cell.getRight() - d - 3, cell.getCentreY() - d / 2, d, d),
            juce::Colours::grey, juce::Colours::white);
        infoSection_ = section;
        infoRow_ = row;
        infoColumn_ = column;
        infoButton_->setCell(section, row, column);
    }
}

void DataViewComponent::mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    // Catches a cell entered without an enter event. It also holds after an exit, which resets the
    // remembered cell, so the next move counts as an entry.
    if (section != hoverSection_ || row != hoverRow_ || column != hoverColumn_)
        mouseEnteredSectionCell(section, row, column, e);
}

void DataViewComponent::mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!dataview_)
        return;
    jdataview_cellexit(dataview_, jdataview_id2colname(dataview_, column),
                       jdataview_id2row(dataview_, (t_jdv_section *)section, row), e.x, e.y);
    // Row and column -1 match no cell. Only the hover record is cleared; the info button is left
    // as it is.
    hoverSection_ = nullptr;
    hoverRow_ = hoverColumn_ = -1;
}

void DataViewComponent::returnKeyPressedInSection(void *section, int row)
{
    if (!dataview_ || !list_ || !list_->isRowSelectedInSection(section, row))
        return;
    // A column chosen for the return key gets it alone, whatever its cell answers. Without one,
    // the shown columns are tried from the left until a cell reports that it used the key.
    if (t_jcolumn *c = jdataview_getreturnkeycolumn(dataview_)) {
        if (DataTableComponent *cell = cellComponent(section, row, (int)jcolumn_getid(c)))
            cell->returnKeyPressed();
        return;
    }
    juce::TableHeaderComponent &header = list_->getHeader();
    for (int i = 0, n = header.getNumColumns(true); i < n; i++)
        if (DataTableComponent *cell = cellComponent(section, row, header.getColumnIdOfIndex(i, true)))
            if (cell->returnKeyPressed())
                return;
}

// The arguments are not used: the key deletes all selected rows, and only when the data view
// allows it.
void DataViewComponent::deleteKeyPressedInSection(void *, int)
{
    if (dataview_ && jdataview_getenabledeletekey(dataview_))
        jdataview_deleteselectedrows(dataview_);
}

// Gathers typed characters into a search text for the client. With "a" at 5000 ms and "b" at 5600
// the client gets "ab"; "c" at 6700 comes more than 1000 ms later, so the client gets "" and then
// "c".
bool DataViewComponent::typeAhead(const juce::KeyPress &key, bool rowSelected, juce::uint32 now)
{
    if (!dataview_)
        return false;
    if (now - lastKey_ > 1000) {
        typed_.clear();
        jdataview_keynavigate(dataview_, "");
    }
    // Returning true marks the key as used, which keeps tab, and space on a selected row, from
    // going further.
    if (key.getKeyCode() == juce::KeyPress::tabKey || (rowSelected && key.getKeyCode() == juce::KeyPress::spaceKey))
        return true;
    const juce::juce_wchar ch = key.getTextCharacter();
    if (ch && !juce::CharacterFunctions::isWhitespace(ch)) {
        typed_ += juce::String::charToString(ch);
        // Only characters that join the text restart the pause; arrows and other keys without text
        // do not.
        lastKey_ = now;
        jdataview_keynavigate(dataview_, typed_.toRawUTF8());
    }
    return false;
}

bool DataViewComponent::otherKeyPressedInSection(const juce::KeyPress &key, void *section, int)
{
    return typeAhead(key, section != nullptr, juce::Time::getApproximateMillisecondCounter());
}

bool DataViewComponent::keyPressedWhenNothingSelected(const juce::KeyPress &key)
{
    // With nothing selected there is no row to act on, so return is passed on unused.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return false;
    return typeAhead(key, false, juce::Time::getApproximateMillisecondCounter());
}

void DataViewComponent::selectedRowsChangedInSection(void *section, int row)
{
    if (!dataview_)
        return;
    // A negative row means that the selection became empty.
    if (row >= 0)
        jdataview_selectedrow(dataview_, jdataview_id2row(dataview_, (t_jdv_section *)section, row));
    else
        jdataview_unselected(dataview_);
}

void DataViewComponent::allRowsUnselected()
{
    if (dataview_)
        jdataview_unselected(dataview_);
}

void DataViewComponent::enableRowInSection(void *section, int row, bool enabled)
{
    if (!list_)
        return;
    juce::TableHeaderComponent &header = list_->getHeader();
    // Reaches only cells that have a component now. Cells made later take their state from the
    // disabled flag in newCustomComponent.
    for (int i = 0, n = header.getNumColumns(false); i < n; i++)
        if (DataTableComponent *cell = cellComponent(section, row, header.getColumnIdOfIndex(i, false)))
            cell->setEnabled(enabled);
}

void DataViewComponent::setSectionCellEnabled(void *section, int row, int column, bool enabled)
{
    if (DataTableComponent *cell = cellComponent(section, row, column))
        cell->setEnabled(enabled);
}

void DataViewComponent::editSectionCell(void *section, int row, int column)
{
    DataTableComponent *cell = cellComponent(section, row, column);
    // A row out of view may have no component yet. Scrolling to it lets the list box make one, so
    // the lookup is repeated; if there is still none, nothing is edited.
    if (!cell && list_) {
        list_->scrollToEnsureSectionRowIsOnscreen(section, row);
        cell = cellComponent(section, row, column);
    }
    if (cell)
        cell->edit();
}

// Called by a cell's component, which receives the click in place of the list box, so the list's
// selection rules are applied here by hand before the client is told.
void DataViewComponent::notifySectionCellClicked(void *section, int row, int column)
{
    if (!dataview_ || !list_)
        return;
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    const bool multiple = (jdataview_getcanselectmultiple(dataview_) & 0xFFFF) != 0;
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    juce::Component::SafePointer<DataViewComponent> alive(this);
    if (multiple && mods.isCommandDown()) {
        // The command key toggles the row. If that deselected it, the client gets no selected call
        // for it.
        list_->flipRowSelectionInSection(section, row);
        if (!stillThere(alive, section, row, ref) || !list_->isRowSelectedInSection(section, row))
            return;
    } else {
        // Shift with multiple selection adds this one row to the selection; any other click makes
        // it the only selected row.
        list_->selectRowInSection(section, row, false, !(multiple && mods.isShiftDown()));
    }
    // Changing the selection already calls the client through selectedRowsChangedInSection, so the
    // row is checked again before the next call.
    if (stillThere(alive, section, row, ref))
        jdataview_selected(dataview_, jdataview_id2colname(dataview_, column),
                           jdataview_id2row(dataview_, (t_jdv_section *)section, row));
}

/* After a client's callback: the component, its data view and the row are as they were. */
bool DataViewComponent::stillThere(const juce::Component::SafePointer<DataViewComponent> &alive, void *section,
                                   int row, void *ref)
{
    // alive is tested first, so that the members of a deleted component are not read. Comparing
    // the reference catches a row that was deleted or moved while its index is still in use.
    return alive && dataview_ && list_ && jdataview_id2row(dataview_, (t_jdv_section *)section, row) == ref;
}

void DataViewComponent::contextualClickInSectionCell(void *section, int row, int column)
{
    if (!dataview_ || !list_)
        return;
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    juce::Component::SafePointer<DataViewComponent> alive(this);
    // The row becomes the only selected one before the menu message, so what the client does
    // applies to the row under the pointer.
    list_->selectRowInSection(section, row, false, true);
    if (stillThere(alive, section, row, ref))
        jdataview_contextualclick(dataview_, jdataview_id2colname(dataview_, column), ref);
}

// Stores edited text in one of three forms. The text 1 2 3 becomes one string object, one symbol
// or, when parsed, three atoms. The string object wins when both flags are set.
void DataViewComponent::setSectionCellTextValue(void *section, int row, int column, const char *text,
                                                bool asSymbol, bool asStringObject)
{
    if (!dataview_)
        return;
    symbol *name = jdataview_id2colname(dataview_, column);
    void *ref = jdataview_id2row(dataview_, (t_jdv_section *)section, row);
    atom a;
    if (asStringObject) {
        _string *str = string_new(text);
        atom_setobj(&a, str);
        jdataview_setcellvalue(dataview_, name, ref, 1, &a); /* the client copies what it keeps */
        object_free(str);
    } else if (asSymbol) {
        atom_setsym(&a, gensym(text));
        jdataview_setcellvalue(dataview_, name, ref, 1, &a);
    } else {
        long ac = 0;
        atom *av = nullptr;
        // Starts from a null pointer and a count of 0, so the parser allocates the atoms; they are
        // freed once the value has been set.
        atom_setparse(&ac, &av, text);
        jdataview_setcellvalue(dataview_, name, ref, ac, av);
        sysmem_freeptr(av);
    }
}

void DataViewComponent::setSectionCellValues(void *section, int row, int column, long count, atom *av)
{
    // The atoms stay with the caller; nothing here frees them.
    if (dataview_)
        jdataview_setcellvalue(dataview_, jdataview_id2colname(dataview_, column),
                               jdataview_id2row(dataview_, (t_jdv_section *)section, row), count, av);
}
