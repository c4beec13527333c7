/* The check-box, text, slider and menu cells (see the header). */
#include "ui/dataview/cells.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/colourcell.h"

#include "environment/filedialogs.h"
#include "graphics/jgraphics.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/viewcontext.h"
#include "kernel/atom.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/post.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/popupmenu/stylemenu.h"
#include "ui/widgets/ModalEditorWindow.h"
#include "ui/widgets/ViewHolders.h"

#include <algorithm>
#include <cstring>

namespace dvcells {

// Null when the cell has no owner or the owner has no data view. The helpers here test for that
// before calling into the model, and the cells' methods lean on it as their "is there still a
// view" check.
t_jdataview *dataview_of(DataTableComponent &c) { return c.getOwner() ? c.getOwner()->getDataView() : nullptr; }

// The model's row handle is looked up from the section and row number on each call and not kept in
// the cell. Null without a data view.
void *row_of(DataTableComponent &c)
{
    t_jdataview *dv = dataview_of(c);
    return dv ? jdataview_id2row(dv, (t_jdv_section *)c.getSection(), c.getRow()) : nullptr;
}

symbol *column_of(DataTableComponent &c)
{
    t_jdataview *dv = dataview_of(c);
    return dv ? jdataview_id2colname(dv, c.getColumn()) : nullptr;
}

// Fills av with up to count atoms and returns how many are valid, 0 without a view or on failure.
// The buffer is zeroed first, so unread atoms are never garbage. The model's count is clamped to
// 0..count, because callers index the last atom as av[n - 1].
long read_value(DataTableComponent &c, atom *av, long count)
{
    std::memset(av, 0, sizeof(atom) * (size_t)count);
    t_jdataview *dv = dataview_of(c);
    long n = count;
    if (!dv || jdataview_getcellvalue(dv, column_of(c), row_of(c), &n, av) != 0)
        return 0;
    return std::clamp(n, 0L, count);
}

// Opens a begin/end pair around a change of one cell. The column and row are resolved here and
// stored, so close() needs nothing from the cell, which the write in between may have caused to be
// deleted. Without a view or a column nothing is begun and open_ stays false.
CellChange::CellChange(DataTableComponent &c)
    : view_(c.getOwner()), column_(column_of(c)), row_(row_of(c)), open_(false)
{
    if (t_jdataview *dv = dataview_of(c); dv && column_) {
        jdataview_begincellchange(dv, column_, row_);
        open_ = true;
    }
}

void CellChange::close()
{
    if (!open_)
        return;
    // Cleared before the model is called, so that a second or nested close() cannot end the same
    // change twice.
    open_ = false;
    t_jdataview *dv = view_ ? view_->getDataView() : nullptr;
    // The change is ended only if the view still exists, is not being freed and still has the
    // column; the write itself may have altered any of these.
    if (dv && !view_->isBeingFreed() && jdataview_getnamedcolumn(dv, column_))
        jdataview_endcellchange(dv, column_, row_);
}

// Gives the strip, one pixel high, at which a popup must start for its item number index to lie
// over the cell: up by the items before it, half a font height per section header, and 2. With the
// cell's y at 100, index 3, items 20 high, one header and a font height of 14, y is 100 - 60 - (7
// + 2) = 31.
juce::Rectangle<int> menu_area(juce::Rectangle<int> cell, int dx, int index, int headers, float itemHeight,
                               float fontHeight)
{
    const float y = (float)cell.getY() - (float)index * itemHeight - (0.5f * fontHeight * (float)headers + 2.0f);
    return {cell.getX() + dx, juce::roundToInt(y), cell.getWidth(), 1};
}

float menu_font_height() { return juce::LookAndFeel::getDefaultLookAndFeel().getPopupMenuFont().getHeight(); }

float menu_item_height()
{
    // Measured by asking the look-and-feel for a sample item, so menu_area's steps follow the
    // style in use. The standard height passed in is 1.6 times the font height, cut to an integer:
    // a font of 15 gives 24.
    int w = 0, h = 0;
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize("Foo", false,
                                                                          (int)(1.6f * menu_font_height()), w, h);
    return (float)h;
}

} // namespace dvcells

using namespace dvcells;

namespace {

juce::Colour text_colour(DataTableComponent &c)
{
    // Opaque black stands in when there is no data view to ask.
    _jrgba tc = {0, 0, 0, 1};
    if (t_jdataview *dv = dataview_of(c))
        jdataview_getcelltextcolor(dv, column_of(c), c.getRowRef(), &tc);
    // withAlpha replaces the alpha instead of multiplying it, so the model's own alpha has no
    // effect: an enabled cell gets 1.0 and a disabled one 0.5.
    return juce_color_from_jrgba(tc).withAlpha(c.isEnabled() ? 1.0f : 0.5f);
}

juce::String atom_text(const atom *a)
{
    char buf[512];
    atom_string(a, buf, sizeof buf);
    return juce::String::fromUTF8(buf);
}

/* The dark popup of the cells, in the inspector's menu-header colour. */
std::unique_ptr<DarkStylePopupMenu> cell_menu(DataViewComponent *owner)
{
    _jrgba on = {0, 0, 0, 1}, off = on;
    jcolor_getcolor(gensym("inspector_menuheader"), &on, &off);
    return std::make_unique<DarkStylePopupMenu>(owner ? owner->getCellFont().getHeight() : 12.0, &on);
}

/* Shows a cell menu with the view's menu-open flag set; the chosen id. */
int show_cell_menu(DataTableComponent &c, juce::PopupMenu &menu, juce::Rectangle<int> area)
{
    // The view can be deleted while the menu is up, so it is tested again before the flag is
    // cleared. Until then the cells' mouseDown handlers see the flag and do not open a second
    // menu.
    juce::Component::SafePointer<DataViewComponent> view(c.getOwner());
    if (view)
        view->setCellMenuOpen(true);
    const int id = vekpopup_show(menu, juce::PopupMenu::Options().withTargetScreenArea(area));
    if (view)
        view->setCellMenuOpen(false);
    return id;
}

} // namespace

/* ---- check box ---- */

CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent *owner, int flags, symbol *sym)
    : DataTableComponent(owner, flags, sym), box_("")
{
    box_.setColourName(gensym("vekwindow_posttext"));
    box_.setWantsKeyboardFocus(false);
    box_.setClickingTogglesState(true);
    // The box toggles on the press and not on the release.
    box_.setTriggeredOnMouseDown(true);
    box_.setFont(owner->getCellFont());
    box_.addListener(this);
    addAndMakeVisible(box_);
}

CheckBoxCustomComponent::~CheckBoxCustomComponent() { box_.removeListener(this); }

void CheckBoxCustomComponent::resized() { box_.setBounds(getLocalBounds().reduced(2)); }

void CheckBoxCustomComponent::setState()
{
    atom av[kValueAtoms];
    const long n = read_value(*this, av);
    last_ = n > 0 ? atom_getlong(av) : 0;
    // Loading is silent, so showing the model's value does not count as a click or write it back.
    box_.setToggleState(last_ != 0, juce::dontSendNotification);
}

long CheckBoxCustomComponent::returnKeyPressed()
{
    // triggerClick posts the click, so the toggle and the write through buttonStateChanged happen
    // after this has returned.
    box_.triggerClick();
    return 1;
}

// JUCE reports the click before the state change. The click is only noted here; buttonStateChanged
// writes the new value first and then passes the click on, so whoever hears of it finds the value
// already stored.
void CheckBoxCustomComponent::buttonClicked(juce::Button *) { clickPending_ = true; }

// JUCE also calls this when the button is merely hovered or pressed, hence the comparison with
// last_ before anything is written.
void CheckBoxCustomComponent::buttonStateChanged(juce::Button *)
{
    // Both the write and notifyClicked may lead to this cell being deleted, so members are touched
    // after the write only while alive holds.
    juce::Component::SafePointer<CheckBoxCustomComponent> alive(this);
    const long state = box_.getToggleState() ? 1 : 0;
    if (state != last_) {
        // Updated before the write, so that a state callback arriving during it finds nothing new
        // to write.
        last_ = state;
        atom a;
        atom_setlong(&a, state);
        CellChange change(*this);
        owner_->setSectionCellValues(section_, row_, column_, 1, &a);
    }
    if (alive && clickPending_) {
        // Reset before the call, since the cell may be gone when notifyClicked returns.
        clickPending_ = false;
        notifyClicked();
    }
}

/* ---- slider ---- */

SliderCustomComponent::SliderCustomComponent(DataViewComponent *owner, int flags, symbol *sym)
    : DataTableComponent(owner, flags, sym), doubleClickDefault_((flags & 0x4) != 0)
{
    slider_.setSliderStyle(juce::Slider::LinearHorizontal);
    slider_.setWantsKeyboardFocus(false);
    if (flags & 0x1)
        slider_.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // An interval of 0 makes the range 0 to 1 continuous, without steps.
    if (flags & 0x2)
        slider_.setRange(0, 1, 0);
    slider_.addListener(this);
    addAndMakeVisible(slider_);
}

SliderCustomComponent::~SliderCustomComponent() { slider_.removeListener(this); }

void SliderCustomComponent::resized() { slider_.setBounds(getLocalBounds().reduced(2)); }

// With flag 0x4, double-clicking the slider returns it to the column's default for this row. If
// the model fails or gives no atom, the slider's double-click setting is left as it was.
void SliderCustomComponent::initialize()
{
    if (!doubleClickDefault_)
        return;
    t_jdataview *dv = dataview_of(*this);
    atom av[kValueAtoms];
    std::memset(av, 0, sizeof av);
    long n = 0;
    if (dv && jdataview_getcelldefaultvalue(dv, column_of(*this), row_of(*this), &n, av) == 0 && n > 0)
        slider_.setDoubleClickReturnValue(true, atom_getfloat(av), juce::ModifierKeys());
}

void SliderCustomComponent::setState()
{
    atom av[kValueAtoms];
    const long n = read_value(*this, av);
    slider_.setValue(n > 0 ? atom_getfloat(av) : 0.0, juce::sendNotificationAsync);
}

void SliderCustomComponent::sliderValueChanged(juce::Slider *)
{
    atom a;
    atom_setfloat(&a, slider_.getValue());
    owner_->setSectionCellValues(section_, row_, column_, 1, &a);
}

/* ---- text ---- */

LabelCustomComponent::LabelCustomComponent(DataViewComponent *owner, int flags, symbol *sym)
    : DataTableComponent(owner, flags, sym), label_("", "", this, this)
{
    // A single click never opens the editor; a double click does unless flag 0x400 is set. The
    // last argument makes a loss of focus discard the typed text instead of committing it.
    label_.setEditable(false, !(flags & 0x400), true);
    label_.setFont(owner->getCellFont());
    addAndMakeVisible(label_);
    if (flags & 0x8) {
        juce::String text = "edit";
        buttonWidth_ = 40;
        // The first matching flag names the button, in the order 0x10, 0x10000, 0x20, 0x20000.
        // buttonClicked tests these in the same order, so the caption and the action must be
        // changed together.
        if (flags & 0x10) {
            text = "choose";
            buttonWidth_ = 60;
        } else if (flags & 0x10000) {
            text = "set";
            buttonWidth_ = 60;
        } else if (flags & 0x20) {
            text = "view";
        } else if (flags & 0x20000) {
            text = "scan";
        }
        button_ = std::make_unique<BoxyTextButton>(juce::String::fromUTF8(str_tr(text.toRawUTF8())), "");
        button_->addListener(this);
        addAndMakeVisible(*button_);
    }
    // Flag 0x200 gives coarse dragging and wins over 0x80 and 0x100, which give fine dragging.
    if (flags & 0x200) {
        label_.setDragEnabled(true);
        label_.setFineDrag(false);
    } else if (flags & (0x80 | 0x100)) {
        label_.setDragEnabled(true);
        label_.setFineDrag(true);
    }
}

LabelCustomComponent::~LabelCustomComponent()
{
    if (button_)
        button_->removeListener(this);
}

void LabelCustomComponent::mouseEnter(const juce::MouseEvent &e) { DataTableComponent::mouseEnter(e); }

void LabelCustomComponent::mouseExit(const juce::MouseEvent &e) { DataTableComponent::mouseExit(e); }

void LabelCustomComponent::mouseDown(const juce::MouseEvent &e)
{
    // The label is built with this cell as a listener, so events can arrive here from a child.
    // Only a press on the cell's own area, outside the label, goes on to open a menu.
    if (e.eventComponent != this)
        return;
    // A press is ignored in the first 50 ms of the cell's life and while any cell menu of the view
    // is open.
    if (juce::Time::getApproximateMillisecondCounter() - getCreationTime() < 50 || owner_->isCellMenuOpen())
        return;
    doMouseDown(false);
}

void LabelCustomComponent::lookAndFeelChanged() { label_.setFont(owner_->getCellFont()); }

// Six tenths of the cell, at most 60 pixels: a cell 80 wide gives 48, one 100 or 200 wide gives
// 60. resized, paint and the menu's offset share this figure, so the arrows and the unit stay
// clear of the label.
float LabelCustomComponent::labelWidth() const { return std::min(60.0f, 0.6f * (float)getWidth()); }

void LabelCustomComponent::resized()
{
    label_.setBounds(getLocalBounds());
    // One layout applies, the first that matches: 20 pixels on the left for an icon, the button's
    // width, or a narrow label with the arrows beside it. With 0x800 the label starts at 10
    // because the arrows are drawn at 6.
    if (flags_ & 0x4) {
        label_.setBounds(getLocalBounds().withTrimmedLeft(20));
    } else if (flags_ & 0x8) {
        if (button_)
            button_->setBounds(0, 0, buttonWidth_, getHeight());
        label_.setBounds(getLocalBounds().withTrimmedLeft(buttonWidth_));
    } else if (flags_ & (0x80 | 0x800 | 0x8000)) {
        label_.setBounds((flags_ & 0x800) ? 10 : 0, 0, (int)labelWidth(), getHeight());
    }
}

void LabelCustomComponent::setState()
{
    t_jdataview *dv = dataview_of(*this);
    juce::String text;
    if (isUnit()) {
        atom av[kValueAtoms];
        const long n = read_value(*this, av);
        // The last atom of a unit value is the unit, so the label shows the n - 1 atoms before it:
        // "12.5 px" has n = 2 and the label reads 12.5, while paint draws the px. A lone atom
        // leaves the label empty.
        if (n > 1) {
            long size = 0;
            char *t = nullptr;
            atom_gettext(n - 1, av, &size, &t, 0);
            text = juce::String::fromUTF8(t ? t : "");
            // atom_gettext was given no buffer, so the text it hands back is released here once it
            // has been copied into the string.
            sysmem_freeptr(t);
        }
    } else if (dv) {
        // The length is asked for first so that long texts are not cut: a length of 5 gives a
        // buffer of 6 with the terminator. A length of 0 skips the fetch, and if the query fails
        // kTextBytes is used.
        long length = 0;
        const bool sized = jdataview_getcelltextlength(dv, column_of(*this), row_of(*this), &length) == 0;
        const long size = sized ? std::max(0L, length) + 1 : kTextBytes;
        if (size > 1) {
            std::vector<char> buf((size_t)size, 0);
            jdataview_getcelltext(dv, column_of(*this), row_of(*this), buf.data(), size);
            buf[(size_t)size - 1] = 0;
            text = juce::String::fromUTF8(buf.data());
        }
    }
    // No notification, because a refresh from the model must not be committed as an edit.
    label_.setText(text, juce::dontSendNotification);
    // The caption tells what the next click does: buttonClicked empties a cell that has text and
    // lets the user choose a file for an empty one. 0x10 is excluded because such a button always
    // reads "choose".
    if ((flags_ & 0x8) && !(flags_ & 0x10) && (flags_ & 0x10000) && button_)
        button_->setButtonText(juce::String::fromUTF8(str_tr(text.isNotEmpty() ? "clear" : "set")));
}

bool LabelCustomComponent::shouldNotPaint()
{
    t_jdataview *dv = dataview_of(*this);
    t_jcolumn *c = dv ? jdataview_id2column(dv, column_) : nullptr;
    return c && jcolumn_getcustompaint(c);
}

void LabelCustomComponent::paint(juce::Graphics &g)
{
    t_jdataview *dv = dataview_of(*this);
    if (!dv)
        return;
    symbol *col = column_of(*this);
    // A column with a custom painter gets the whole cell; no icon, unit, arrows or base painting
    // follows.
    if (t_jcolumn *c = jdataview_id2column(dv, column_); c && jcolumn_getcustompaint(c)) {
        owner_->customPaint(jcolumn_getcustompaint(c), g, section_, row_, column_, getWidth(), getHeight(), false);
        return;
    }
    const juce::Colour colour = text_colour(*this);
    // JUCE's label drawing halves the alpha of a disabled label itself, so a colour already at 0.5
    // would end up at 0.25. The dimmed colour is kept for the unit text, which is drawn here
    // directly.
    label_.setColour(juce::Label::textColourId, colour.withAlpha(1.0f));
    long style = 0, justification = 0;
    jdataview_getcelltextstyle(dv, col, row_of(*this), &style, &justification);
    juce::Font f = label_.getFont();
    // Only the three low style bits count. The font is set only when they differ, since setting it
    // from within paint asks for another repaint.
    if (f.getStyleFlags() != (int)(style & 7)) {
        f.setStyleFlags((int)(style & 7));
        label_.setFont(f);
    }
    if (flags_ & 0x4) {
        t_jsurface *icon = nullptr;
        jdataview_getcellicon(dv, col, row_of(*this), &icon);
        if (icon) {
            // Stays the identity unless the owner has a patcher view whose component is a
            // ZoomedComponent; then the icon's graphics context is told that component's drawing
            // zoom.
            juce::AffineTransform transform;
            juce::Component *held = nullptr;
            object *pv = owner_->getPatcherView();
            if (pv && zgetfn(pv, gensym("getcomponent")))
                object_method(pv, gensym("getcomponent"), &held);
            if (auto *zoomed = dynamic_cast<ZoomedComponent *>(held))
                transform = juce::AffineTransform::scale((float)zoomed->getDrawingZoom());
            t_jgraphics *jg = jgraphics_create_internal(&g, transform, getWidth(), getHeight());
            const double w = jgraphics_image_surface_get_width(icon), h = jgraphics_image_surface_get_height(icon);
            jgraphics_image_surface_draw(jg, icon, {0, 0, w, h}, {0, 0, w, h});
            jgraphics_destroy(jg);
        }
    }
    if (isUnit()) {
        // In a cell 100 wide the label takes 60, the arrows are drawn at 72 and the unit starts at
        // 82 with 18 pixels left.
        const float m = labelWidth();
        atom av[kValueAtoms];
        const long n = read_value(*this, av);
        if (n > 0)
            owner_->drawTextInCell(g, colour, atom_text(av + n - 1), m + 22, getWidth() - (m + 22), getHeight(),
                                   owner_->getCellFont(), false);
        drawArrows(g, m + 12);
    }
    if (flags_ & 0x800)
        drawArrows(g, 6);
    g.setColour(juce::Colours::black);
    DataTableComponent::paint(g);
}

void LabelCustomComponent::doMouseDown(bool)
{
    t_jdataview *dv = dataview_of(*this);
    // Only unit cells and cells with a menu (0x80, 0x800, 0x8000) react; a disabled cell does
    // nothing.
    if (!dv || !isEnabled() || !(flags_ & (0x80 | 0x800 | 0x8000)))
        return;
    // notifyClicked, the menu and the write can each outlast this cell, so alive is tested after
    // each of them before a member is used again.
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    notifyClicked();
    if (!alive)
        return;
    symbol *col = column_of(*this);
    std::vector<atom> items;
    long current = -1;
    int dx = 0;
    if (isUnit()) {
        long count = 0;
        atom *units = nullptr;
        jdataview_getcellunitsyms(dv, col, row_of(*this), &count, &units);
        atom av[kValueAtoms];
        const long n = read_value(*this, av);
        for (long i = 0; units && i < count; i++) {
            items.push_back(units[i]);
            // Marks the first unit equal to the value's last atom, so that it is ticked and the
            // popup opens with it over the cell.
            if (current < 0 && n > 0 && atom_equal(units + i, av + n - 1))
                current = i;
        }
        sysmem_freeptr(units);
        // Moves the popup right to where paint draws the arrows, so that it covers the unit and
        // not the number.
        dx = (int)labelWidth() + 12;
    } else {
        atom av[kCellMenuAtoms];
        std::memset(av, 0, sizeof av);
        long count = kCellMenuAtoms;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, col, row_of(*this), &count, av, &enabled, &current);
        items.assign(av, av + std::clamp(count, 0L, kCellMenuAtoms));
        sysmem_freeptr(enabled);
    }
    // An index past the end of the list counts as no current item.
    if (current >= (long)items.size())
        current = -1;
    auto menu = cell_menu(owner_);
    for (size_t i = 0; i < items.size(); i++)
        menu->addItem((int)i + 1, atom_text(&items[i]), true, (long)i == current);
    long place = current;
    if (flags_ & 0x800) {
        // "Other..." takes the id after the last item: with three items, ids 1 to 3 are items and
        // 4 opens the text editor. It is ticked when the value matches none of the items.
        menu->addItem((int)items.size() + 1, juce::String::fromUTF8(str_tr("Other...")), true, current < 0);
        if (current < 0)
            place = (long)items.size() + 1;
    }
    menuArea_ = place < 0 ? getScreenBounds()
                          : menu_area(getScreenBounds(), dx, (int)place, 0, menu_item_height(), menu_font_height());
    const int id = show_cell_menu(*this, *menu, menuArea_);
    if (!alive || id <= 0)
        return;
    if ((flags_ & 0x800) && id == (int)items.size() + 1) {
        returnKeyPressed();
        return;
    }
    // The value is read afresh, as it may have changed while the menu was open. Only its last atom
    // is replaced: choosing em for "12 px" writes "12 em", and a value of one atom is replaced
    // whole. An empty value is left alone.
    atom av[kValueAtoms];
    const long n = read_value(*this, av);
    if (n > 0 && id <= (int)items.size()) {
        av[n - 1] = items[(size_t)id - 1];
        CellChange change(*this);
        owner_->setSectionCellValues(section_, row_, column_, n, av);
    }
    if (alive) {
        setState();
        repaint();
    }
}

void LabelCustomComponent::notifyDrag()
{
    if (flags_ & 0x800)
        doMouseDown(true);
}

long LabelCustomComponent::returnKeyPressed()
{
    // While the editor is open this returns 0 and leaves it as it is; 1 means that an editor was
    // opened.
    if (label_.isBeingEdited())
        return 0;
    label_.showEditor();
    return 1;
}

void LabelCustomComponent::edit() { label_.showEditor(); }

bool LabelCustomComponent::isEditing() { return label_.isBeingEdited(); }

void LabelCustomComponent::labelTextChanged(juce::Label *)
{
    // The typed text is written inside a begin/end pair. changeValue makes the same write without
    // one.
    CellChange change(*this);
    changeValueInternal(label_.getText());
}

void LabelCustomComponent::changeValue(const juce::String &text) { changeValueInternal(text); }

bool LabelCustomComponent::getCellNumber(double *value)
{
    atom av[kValueAtoms];
    const long n = read_value(*this, av);
    // Only the type of the first atom is tested. When it is not a number, *value is left
    // untouched.
    if (n < 1 || (atom_gettype(av) != ATOM_LONG && atom_gettype(av) != ATOM_FLOAT))
        return false;
    *value = atom_getfloat(av);
    return true;
}

void LabelCustomComponent::changeValueInternal(const juce::String &text)
{
    if (isUnit()) {
        atom av[kValueAtoms];
        const long n = read_value(*this, av);
        long ac = 0;
        atom *parsed = nullptr;
        // The typed text replaces the atoms before the unit, and the stored unit is put back
        // behind them: typing 20 over "12 px" writes "20 px". Text that parses to nothing, or a
        // cell with no value to take a unit from, writes nothing.
        atom_setparse(&ac, &parsed, text.toRawUTF8());
        if (ac > kValueAtoms - 1) {
            /* the number and its unit must fit the value buffer */
            error("a unit value of %ld atoms is too long (at most %ld)", ac, kValueAtoms - 1);
        } else if (ac > 0 && n > 0) {
            atom out[kValueAtoms];
            std::copy(parsed, parsed + ac, out);
            out[ac] = av[n - 1];
            owner_->setSectionCellValues(section_, row_, column_, ac + 1, out);
        }
        // Reached from all three branches, so the parsed atoms are released after a refusal too.
        sysmem_freeptr(parsed);
        return;
    }
    owner_->setSectionCellTextValue(section_, row_, column_, text.toRawUTF8(), (flags_ & 0x1) != 0,
                                    (flags_ & 0x4000) != 0);
}

/* Sets the label's text and commits it as typed. */
void LabelCustomComponent::commitButtonText(const juce::String &text)
{
    label_.setText(text, juce::sendNotification);
    labelTextChanged(&label_);
}

bool LabelCustomComponent::chooseFile(bool foldersToo, juce::String &result)
{
    t_jdataview *dv = dataview_of(*this);
    if (!dv)
        return false;
    long count = 0;
    t_fourcc *types = nullptr;
    char owned = 0;
    jdataview_getcellfiletypes(dv, column_of(*this), row_of(*this), &count, &types, &owned);
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    bool chosen = false;
    // A folder dialog appears only when 'fold' is the sole type the cell accepts; otherwise the
    // open dialog is given the types as its filter.
    if (foldersToo && count == 1 && types && types[0] == (t_fourcc)0x666f6c64 /* 'fold' */) {
        char full[VEK_PATH_MAX] = "";
        if (getfolder(&path) == 0 && path_topathname(path, "", full) == 0) {
            result = juce::String::fromUTF8(full);
            chosen = true;
        }
    } else {
        t_fourcc type = 0;
        if (open_dialog(name, &path, &type, types, types ? count : 0) == 0) {
            char found[VEK_PATH_MAX];
            // The search works on a copy, so the chosen name stays intact whatever is done to the
            // argument.
            std::strncpy(found, name, sizeof found - 1);
            found[sizeof found - 1] = 0;
            short foundPath = 0;
            t_fourcc foundType = 0;
            char full[VEK_PATH_MAX] = "";
            // The bare name is kept only if searching for it finds a file in the very folder that
            // was chosen. If the search finds none, or one of that name elsewhere, the full path
            // is stored.
            if (locatefile_extended(found, &foundPath, &foundType, nullptr, 0) == 0 && foundPath == path)
                result = juce::String::fromUTF8(name);
            else if (path_topathname(path, name, full) == 0)
                result = juce::String::fromUTF8(full);
            chosen = result.isNotEmpty();
        }
    }
    // The model says through owned whether the type list is the caller's to free.
    if (owned)
        sysmem_freeptr(types);
    return chosen;
}

void LabelCustomComponent::buttonClicked(juce::Button *)
{
    juce::String result;
    if (flags_ & 0x10) {
        if (chooseFile(true, result))
            commitButtonText(result);
    } else if (flags_ & 0x10000) {
        if (label_.getText().isNotEmpty())
            commitButtonText({});
        else if (chooseFile(false, result))
            commitButtonText(result);
    } else if (flags_ & 0x20) {
    } else if (flags_ & 0x40) {
        t_jdataview *dv = dataview_of(*this);
        char description[kTextBytes] = "";
        if (!dv)
            return;
        jdataview_getcelldescription(dv, column_of(*this), row_of(*this), description);
        description[kTextBytes - 1] = 0;
        // The modal loop runs other events, so the cell may be gone afterwards. The view is then
        // told to leave the modal state, and the text committed, only if the cell is alive.
        juce::Component::SafePointer<LabelCustomComponent> alive(this);
        jdataview_entermodalstate(dv, 1);
        juce::String text;
        int r = 0;
        {
            ModalEditorWindow window(owner_, label_.getText(), juce::String::fromUTF8(description), false);
            window.setVisible(true);
            r = window.runModalLoop();
            // The text must be fetched inside this block, because the window is destroyed at its
            // end. A result of 0 commits nothing.
            if (r != 0)
                window.getEditorText(text);
        }
        if (t_jdataview *still = alive ? dataview_of(*this) : nullptr)
            jdataview_entermodalstate(still, 0);
        if (alive && r != 0)
            commitButtonText(text);
    } else if (flags_ & 0x20000) {
        commitButtonText(juce::String::fromUTF8(str_tr("scanning...")));
    }
}

/* ---- menu ---- */

MenuCustomComponent::MenuCustomComponent(DataViewComponent *owner, int flags, symbol *sym)
    : DataTableComponent(owner, flags, sym)
{
}

void MenuCustomComponent::setState()
{
    // Only index menus that this class draws itself cache their value; paint reads the others when
    // it needs them.
    if ((flags_ & 0x1) && !(flags_ & 0x4)) {
        atom av[kValueAtoms];
        const long n = read_value(*this, av);
        index_ = n > 0 ? atom_getlong(av) : 0;
    }
}

void MenuCustomComponent::paint(juce::Graphics &g)
{
    t_jdataview *dv = dataview_of(*this);
    if (!dv)
        return;
    if (flags_ & 0x4) {
        owner_->paintSectionCell(g, section_, row_, column_, getWidth(), getHeight(), false);
        return;
    }
    symbol *col = column_of(*this);
    juce::String text;
    if (flags_ & 0x1) {
        std::vector<atom> items((size_t)kMenuAtoms);
        long count = kMenuAtoms, current = -1;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, col, row_of(*this), &count, items.data(), &enabled, &current);
        sysmem_freeptr(enabled);
        // The stored index is checked against the menu as it is now. An index outside it leaves
        // the text empty, and only the arrows are drawn.
        if (index_ >= 0 && index_ < std::clamp(count, 0L, kMenuAtoms))
            text = atom_text(&items[(size_t)index_]);
    } else {
        atom av[kValueAtoms];
        if (read_value(*this, av) > 0)
            text = atom_text(av);
    }
    if (text.isNotEmpty()) {
        const double indent = jdataview_getcellindent(dv, col, row_of(*this));
        owner_->drawTextInCell(g, text_colour(*this), text, indent + 14, getWidth() - (indent + 14), getHeight(),
                               owner_->getCellFont(), false);
        drawArrows(g, (float)indent + 6);
    } else {
        drawArrows(g, 6);
    }
    g.setColour(juce::Colours::black);
    DataTableComponent::paint(g);
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent &)
{
    if (!owner_->isCellMenuOpen())
        popupMenu();
}

long MenuCustomComponent::returnKeyPressed()
{
    popupMenu();
    return 1;
}

// Item ids: 1 shows the fonts, 2 clears (with 0x20), recent fonts follow from 3, or from 2 without
// Clear, favourites start at 1000 and 2000 adds a favourite. fontForItem decodes the same scheme,
// so both must change together. Returns the ticked recent font's place in the menu, or -1.
int MenuCustomComponent::populateFontMenu(juce::PopupMenu &menu, symbol *current, int &headers)
{
    const bool clear = (flags_ & 0x20) != 0;
    menu.addItem(1, juce::String::fromUTF8(str_tr("Show Fonts")), !(flags_ & 0x10));
    if (clear)
        menu.addItem(2, juce::String::fromUTF8(str_tr("Clear")));
    auto keys_of = [](_dictionary *d) {
        std::vector<symbol *> out;
        long n = 0;
        symbol **keys = nullptr;
        if (d && dictionary_getkeys(d, &n, &keys) == 0 && keys) {
            symbolarray_sort(n, keys);
            // The symbols are copied out before the key array is released; a null dictionary
            // yields an empty list.
            out.assign(keys, keys + n);
        }
        if (keys)
            dictionary_freekeys(d, n, keys);
        return out;
    };
    // Both lists are kept in members because fontForItem indexes them after the menu has closed.
    // They must be the lists from which the ids were made.
    recent_ = keys_of(fontpanel_getrecent((flags_ & 0x80) ? 0x80 : 0));
    favourites_ = keys_of(fontpanel_getfavorites());
    int position = -1;
    if (!recent_.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(juce::String::fromUTF8(str_tr("Recently Used")) + ":");
        for (size_t i = 0; i < recent_.size(); i++) {
            const bool ticked = recent_[i] == current;
            menu.addItem((int)i + (clear ? 3 : 2), juce::String::fromUTF8(recent_[i]->name), true, ticked);
            if (ticked) {
                // Counts the entries above, separator and header included. Without Clear, the
                // first recent font follows Show Fonts, the separator and the header, so it is at
                // 3; with Clear it is at 4.
                position = (int)i + (clear ? 4 : 3);
                headers = 1;
            }
        }
    }
    if (!favourites_.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(juce::String::fromUTF8(str_tr("Favorites")) + ":");
        for (size_t i = 0; i < favourites_.size(); i++)
            menu.addItem(1000 + (int)i, juce::String::fromUTF8(favourites_[i]->name));
    }
    // Offered only for a named font that is not yet a favourite; symbols are compared by pointer.
    if (current && *current->name &&
        std::find(favourites_.begin(), favourites_.end(), current) == favourites_.end()) {
        if (!favourites_.empty())
            menu.addSeparator();
        menu.addItem(2000, juce::String::formatted(juce::String::fromUTF8(str_tr("Add %s to Favorites")),
                                                   current->name));
    }
    return position;
}

// Returns the font to write, or null when the item only did something (showed the panel, added a
// favourite) or matches no entry. Clear returns a symbol and not null, so popupMenu does write it.
symbol *MenuCustomComponent::fontForItem(int id, symbol *current)
{
    const bool clear = (flags_ & 0x20) != 0;
    if (id == 1) {
        if (t_jdataview *dv = dataview_of(*this))
            jdataview_updatefontpanelforclient(dv, 1);
        return nullptr;
    }
    if (id == 2 && clear)
        return gensym("");
    // Must come before the test for 1000 and up, which would take 2000 for a favourite.
    if (id == 2000) {
        if (current)
            fontpanel_addfavorite(current);
        return nullptr;
    }
    if (id >= 1000) {
        const size_t i = (size_t)(id - 1000);
        return i < favourites_.size() ? favourites_[i] : nullptr;
    }
    // Undoes the offset of the ids: id 5 is recent_[2] with a Clear item and recent_[3] without
    // one.
    const long i = id - (clear ? 3 : 2);
    return i >= 0 && i < (long)recent_.size() ? recent_[(size_t)i] : nullptr;
}

void MenuCustomComponent::popupMenu()
{
    t_jdataview *dv = dataview_of(*this);
    if (!dv || !isEnabled())
        return;
    juce::Component::SafePointer<MenuCustomComponent> alive(this);
    auto menu = cell_menu(owner_);
    int headers = 0, position = -1;
    symbol *currentFont = nullptr;
    std::vector<atom> items((size_t)kMenuAtoms);
    long count = 0;
    if (flags_ & 0x2) {
        atom av[kValueAtoms];
        currentFont = read_value(*this, av) > 0 ? atom_getsym(av) : gensym("");
        jdataview_setfontmenurow(dv, row_of(*this));
        position = populateFontMenu(*menu, currentFont, headers);
    } else if (flags_ & 0x40) {
        atom av[kValueAtoms];
        symbol *currentStyle = read_value(*this, av) > 0 ? atom_getsym(av) : gensym("");
        long row = -1, section = 0;
        t_jpopupmenu *styles = style_getmenu((object *)jdataview_getcontext(dv), currentStyle, 0, &row, &section);
        if (!styles)
            return;
        *menu = jpopupmenu_copyjucemenu(styles);
        // The JUCE menu has been copied, so the style menu can go before the copy is shown.
        jpopupmenu_destroy(styles);
        position = (int)row;
        headers = (int)section;
    } else {
        count = kMenuAtoms;
        long current = -1;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, column_of(*this), row_of(*this), &count, items.data(), &enabled, &current);
        count = std::clamp(count, 0L, kMenuAtoms);
        // Separators use up an index too, so id - 1 leads straight back into items: for A, "-", B
        // the ids are 1 and 3, and 3 gives items[2].
        for (long i = 0; i < count; i++) {
            const juce::String text = atom_text(&items[(size_t)i]);
            if (text == "-")
                menu->addSeparator();
            else
                menu->addItem((int)i + 1, text, !enabled || enabled[i] != 0, i == current);
        }
        sysmem_freeptr(enabled);
        position = current >= 0 && current < count ? (int)current : -1;
        // A menu with fewer than two entries offers no choice and is not opened.
        if (count < 2)
            return;
    }
    const juce::Rectangle<int> screen = getScreenBounds();
    // With a current item the popup lies over the cell at that item; without one it opens at the
    // cell's lower left corner.
    menuArea_ = position < 0 ? juce::Rectangle<int>(screen.getX(), screen.getBottom(), 1, 1)
                             : menu_area(screen, 0, position, headers, menu_item_height(), menu_font_height());
    const int id = show_cell_menu(*this, *menu, menuArea_);
    if (!alive || id <= 0 || !dataview_of(*this))
        return;
    {
        // The block ends the scope of the change before the cell reloads its state below.
        CellChange change(*this);
        atom a;
        // Index menus store the position, so the third item writes 2. A menu without 0x1, 0x2 or
        // 0x40 stores the chosen item's own atom.
        if (flags_ & 0x1) {
            atom_setlong(&a, id - 1);
            owner_->setSectionCellValues(section_, row_, column_, 1, &a);
        } else if (flags_ & 0x2) {
            if (symbol *font = fontForItem(id, currentFont)) {
                atom_setsym(&a, font);
                owner_->setSectionCellValues(section_, row_, column_, 1, &a);
            }
        } else if (flags_ & 0x40) {
            symbol *style = nullptr;
            style_handlemenu((object *)jdataview_getcontext(dv), id, &style);
            // No style or one without a name means that there is nothing to write.
            if (style && *style->name) {
                atom_setsym(&a, style);
                owner_->setSectionCellValues(section_, row_, column_, 1, &a);
            }
        } else if (id - 1 < count) {
            owner_->setSectionCellValues(section_, row_, column_, 1, &items[(size_t)id - 1]);
        }
    }
    if (alive) {
        setState();
        repaint();
    }
}

/* ---- the factory ---- */

DataTableComponent *datatable_newcell(DataViewComponent *owner, long kind, long flags, symbol *sym)
{
    // The flag bits belong to each class: 0x4 is the double-click default in a slider, the icon in
    // a text cell and painting by the owner in a menu cell. An unknown kind gives null, which the
    // caller must expect.
    switch (kind) {
    case JDV_CELL_CHECKBOX: return new CheckBoxCustomComponent(owner, (int)flags, sym);
    case JDV_CELL_TEXT: return new LabelCustomComponent(owner, (int)flags, sym);
    case JDV_CELL_SLIDER: return new SliderCustomComponent(owner, (int)flags, sym);
    case JDV_CELL_COLOR: return new ColorCustomComponent(owner, (int)flags, sym);
    case JDV_CELL_MENU: return new MenuCustomComponent(owner, (int)flags, sym);
    default: return nullptr;
    }
}
