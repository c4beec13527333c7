/* The cell components of the inspector's value column: a text field (its
 * text is the cell's; a typed value is one edit of the row), a check box
 * and a menu of the attribute's choices (the data view's own menu for a
 * font); and the category popup of the "All" tab. */
#include "ui/inspector/cells.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"

#include "kernel/sysmem.h"
#include "kernel/systime.h"
#include "kernel/time/defer.h"
#include "ui/dataview/DataTableComponent.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/cells.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

/* What every cell reads: its column name, its row and its data view. */
struct CellPlace {
    static symbol *column(DataTableComponent &c)
    {
        return c.getOwner() && c.getOwner()->getDataView()
                   ? jdataview_id2colname(c.getOwner()->getDataView(), c.getColumn())
                   : nullptr;
    }
    static std::string text(DataTableComponent &c)
    {
        char buf[4096] = "";
        if (t_jdataview *dv = c.getOwner() ? c.getOwner()->getDataView() : nullptr)
            jdataview_getcelltext(dv, column(c), c.getRowRef(), buf, sizeof buf);
        return buf;
    }
    /* One edit of the cell: begin, the value, end. */
    template <typename Set> static void edit(DataTableComponent &c, Set set)
    {
        t_jdataview *dv = c.getOwner() ? c.getOwner()->getDataView() : nullptr;
        if (!dv)
            return;
        // Column and row are read before the change begins and kept in locals. The end call then
        // names the same cell as the begin call, and c is not touched after set(), which may lead
        // to the component being deleted.
        symbol *col = column(c);
        void *row = c.getRowRef();
        jdataview_begincellchange(dv, col, row);
        set();
        jdataview_endcellchange(dv, col, row);
    }
};

class TextCell : public DataTableComponent, private juce::Label::Listener {
public:
    TextCell(DataViewComponent *owner, int flags, symbol *sym) : DataTableComponent(owner, flags, sym)
    {
        // A single click does not open the editor, a double click does unless the cell is
        // disabled, and losing focus keeps the typed text instead of discarding it.
        label_.setEditable(false, !(flags & JDV_CELL_DISABLED), false);
        label_.setFont(owner->getCellFont());
        label_.addListener(this);
        label_.setColour(juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible(label_);
    }
    // The text is set without notification because labelTextChanged commits: a notified refresh
    // would turn a redraw into an edit of the row.
    void setState() override { label_.setText(CellPlace::text(*this), juce::dontSendNotification); }
    void resized() override { label_.setBounds(getLocalBounds()); }
    void edit() override { label_.showEditor(); }
    bool isEditing() override { return label_.isBeingEdited(); }
    void changeValue(const juce::String &text) override { commit(text); }
    void paint(juce::Graphics &) override {}

private:
    void labelTextChanged(juce::Label *) override { commit(label_.getText()); }
    void commit(const juce::String &text)
    {
        // Should the edit delete this cell, the safe pointer turns null and the refresh below is
        // skipped.
        juce::Component::SafePointer<TextCell> alive(this);
        std::string t = text.toStdString();
        // The whole flags value is compared here: 1 and 73 pass true, while 3 or 9 passes false.
        // MenuCell masks the low byte instead.
        bool onesymbol = getFlags() == 1 || getFlags() == 73;
        CellPlace::edit(*this, [&] {
            getOwner()->setSectionCellTextValue(getSection(), getRow(), getColumn(), t.c_str(), onesymbol, false);
        });
        if (alive)
            setState();
    }
    juce::Label label_;
};

class CheckCell : public DataTableComponent {
public:
    CheckCell(DataViewComponent *owner, int flags, symbol *sym) : DataTableComponent(owner, flags, sym)
    {
        box_.onClick = [this] {
            atom a;
            atom_setlong(&a, box_.getToggleState() ? 1 : 0);
            CellPlace::edit(*this,
                            [&] { getOwner()->setSectionCellValues(getSection(), getRow(), getColumn(), 1, &a); });
        };
        addAndMakeVisible(box_);
    }
    void setState() override
    {
        long count = 1;
        atom a;
        atom_setlong(&a, 0);
        if (t_jdataview *dv = getOwner()->getDataView())
            jdataview_getcellvalue(dv, CellPlace::column(*this), getRowRef(), &count, &a);
        box_.setToggleState(count > 0 && atom_getlong(&a) != 0, juce::dontSendNotification);
    }
    void resized() override { box_.setBounds(getLocalBounds().withWidth(getHeight())); }
    void paint(juce::Graphics &) override {}

private:
    juce::ToggleButton box_;
};

class MenuCell : public DataTableComponent {
public:
    MenuCell(DataViewComponent *owner, int flags, symbol *sym) : DataTableComponent(owner, flags, sym)
    {
        menu_.onChange = [this] { chosen(); };
        addAndMakeVisible(menu_);
    }
    void setState() override
    {
        t_jdataview *dv = getOwner()->getDataView();
        if (!dv)
            return;
        long count = 0, current = -1;
        atom *items = nullptr;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, CellPlace::column(*this), getRowRef(), &count, &items, &enabled, &current);
        menu_.clear(juce::dontSendNotification);
        items_.clear();
        for (long i = 0; i < count; i++) {
            long size = 0;
            char *text = nullptr;
            atom_gettext(1, items + i, &size, &text, 0);
            // JUCE keeps item id 0 for "nothing selected", so item i gets id i + 1. The first
            // choice has id 1, and chosen() subtracts 1 to return to index 0.
            menu_.addItem(juce::String::fromUTF8(text ? text : ""), (int)i + 1);
            if (enabled)
                menu_.setItemEnabled((int)i + 1, enabled[i] != 0);
            // The atoms are copied in menu order, as the array is freed below while chosen() needs
            // them later.
            items_.push_back(items[i]);
            sysmem_freeptr(text);
        }
        if (current >= 0)
            menu_.setSelectedId((int)current + 1, juce::dontSendNotification);
        else
            menu_.setText(juce::String::fromUTF8(CellPlace::text(*this).c_str()), juce::dontSendNotification);
        sysmem_freeptr(items);
        sysmem_freeptr(enabled);
    }
    void resized() override { menu_.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &) override {}

private:
    void chosen()
    {
        int i = menu_.getSelectedId() - 1;
        if (i < 0 || i >= (int)items_.size())
            return;
        atom a;
        // Flags with a low byte of 9 store the position, others the item's own atom. Picking the
        // third item writes 2 in the first case and items_[2] in the second.
        if ((getFlags() & 0xff) == 9)
            atom_setlong(&a, i);
        else
            a = items_[(size_t)i];
        CellPlace::edit(*this, [&] { getOwner()->setSectionCellValues(getSection(), getRow(), getColumn(), 1, &a); });
    }
    juce::ComboBox menu_;
    std::vector<atom> items_;
};

// Creates the component for one cell; a kind without a case gives null. Of the two kinds that can
// go to the data view's own maker, 4 goes there whatever its flags, 5 when bit 0x2 is set.
DataTableComponent *make_cell(DataViewComponent *owner, long kind, long flags, symbol *sym)
{
    VEK_ASSERT_MAIN_THREAD();
    switch (kind) {
    case 1: return new CheckCell(owner, (int)flags, sym);
    case 5: /* a font menu is the data view's, with "Show Fonts" and the recent fonts */
        return flags & 0x2 ? datatable_newcell(owner, kind, flags, sym) : new MenuCell(owner, (int)flags, sym);
    case 2: return new TextCell(owner, (int)flags, sym);
    case 4: return datatable_newcell(owner, kind, flags, sym); /* the data view's colour cell */
    default: return nullptr;
    }
}

/* ---- the category popup ---- */

void scroll_to(t_jinspector *x, symbol *, long, atom *argv)
{
    if (!inspector::inspector_alive(x))
        return;
    t_jdv_section *target = (t_jdv_section *)atom_getobj(argv);
    for (long i = 0; i < jdataview_numsections(x->dv); i++) {
        t_jdv_section *s = jdataview_getnthsection(x->dv, i);
        // Opens the target and closes each other section. The scroll comes after the loop because
        // opening and closing moves the sections.
        jdataview_section_setopen(x->dv, s, s == target);
    }
    jdataview_scrolltosection(x->dv, target);
}

} // namespace

namespace inspector {
void cells_install(t_jdataview *dv) { DataViewComponent::setViewCellMaker(dv, make_cell); }
} // namespace inspector

// Returns 1 when the press was taken and 0 when it was refused. lastpopup holds the state between
// calls: 0 after a press with no name, 1 while the menu is open, otherwise the time in
// milliseconds at which it closed.
long jinspector_tabpress(t_jinspector *x, symbol *tabname)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!tabname || !*tabname->name) {
        x->lastpopup = 0;
        return 0;
    }
    if (tabname != gensym_tr("All \xe2\x96\xbe"))
        return 0;
    double now = systimer_gettime_ms();
    // A press within a second of closing is refused, so the click that dismisses the menu does not
    // reopen it. Closed at 5000, a press at 5999 is refused and one at 6000 opens it.
    if (x->lastpopup == 1 || (x->lastpopup > 1 && now - x->lastpopup < 1000))
        return 0;
    x->lastpopup = 1;
    symbol **names = nullptr;
    long n = jinspector_getcategories(x, &names);
    juce::PopupMenu menu;
    for (long i = 0; i < n; i++) {
        std::string text = names[i]->name;
        if (text.find(".svg") != std::string::npos && text.size() >= 4)
            text.resize(text.size() - 4);
        menu.addItem((int)i + 1, juce::String::fromUTF8(text.c_str()));
    }
    // The menu answers after this function has returned, so the callback owns a copy of the symbol
    // pointers and the array can be freed here.
    std::vector<symbol *> chosen(names, names + n);
    sysmem_freeptr(names);
    auto done = [x, chosen](int item) {
        if (!inspector::inspector_alive(x))
            return;
        // Stamped before the range check, so a dismissal (item 0) also leaves the open state and
        // starts the one second pause.
        x->lastpopup = systimer_gettime_ms();
        if (item < 1 || item > (int)chosen.size())
            return;
        auto it = x->state->categories.find(chosen[(size_t)item - 1]->name);
        if (it == x->state->categories.end() || !it->second.section)
            return;
        atom a;
        atom_setobj(&a, it->second.section);
        defer_low(x, (method)scroll_to, nullptr, 1, &a);
    };
    // Without a message manager no menu can be shown. Calling done(0) sets the closing time, so
    // lastpopup does not stay at 1 and block later presses.
    if (juce::MessageManager::getInstanceWithoutCreating())
        menu.showMenuAsync(juce::PopupMenu::Options(), done);
    else
        done(0);
    return 1;
}
