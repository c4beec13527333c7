/* "snapshotlistview": the sidebar's list of the snapshots of its
 * "refobject", one section "Snapshots" with a row a snapshot and "New...".
 * List row r + 1 is snapshot r (the header takes row 0). Clicks restore
 * (x up to 41) or toggle embedding (up to 53); rows are renamed in place,
 * reordered by dragging, deleted with the delete key and have a context
 * menu. Every change is asked of the snapshot object or the box's owner. */
#include "ui/snapshots/SnapshotListView.h"
#include "ui/snapshots/snapshots_internal.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "ui/widgets/widgets.h"
#include "patcher/accessors.h"
#include "kernel/eventcontext.h"

#include <cstring>

namespace {

// Set once by snapshotlistview_initclass and read by lv_new. It also tells a second init call that
// the class is already registered.
vekclass *s_class = nullptr;


void refresh(t_snapshotlistview *x);

} // namespace

// Sends an argument-free query, but only if the object answers to it. A null object or an unknown
// message gives 0, so callers can't tell that case from a real answer of 0.
long snapshots_ask(object *o, const char *msg)
{
    return o && zgetfn(o, gensym(msg)) ? (long)(t_ptr_int)object_method(o, gensym(msg)) : 0;
}

long snapshots_ask(object *o, const char *msg, long arg)
{
    return o && zgetfn(o, gensym(msg)) ? (long)(t_ptr_int)object_method(o, gensym(msg), (void *)(t_ptr_int)arg) : 0;
}

// Builds the box in steps: no dictionary or a failed allocation gives null, and a failed jbox_new
// frees the half-made object first. On success the caller still has to fill its own fields,
// process the attributes from *d and call jbox_ready, as lv_new does.
_jbox *snapshots_newbox(vekclass *c, long argc, atom *argv, _dictionary **d)
{
    *d = object_dictionaryarg(argc, argv);
    auto *b = *d ? (_jbox *)object_alloc(c) : nullptr;
    if (!b)
        return nullptr;
    if (jbox_new(b, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = (object *)b;
    return b;
}

// Brackets the typed message between eventcontext_begin and eventcontext_end on the changed
// object. The begin and end must stay paired around the call. The method's result is dropped, and
// a null object makes this a no-op.
void snapshots_edit(object *o, const char *msg, long argc, atom *argv)
{
    if (!o)
        return;
    eventcontext *ec = eventcontext_begin(2, 772, 0, o);
    object_method_typed(o, gensym(msg), argc, argv, nullptr);
    eventcontext_end(ec);
}

namespace {

// Gives the empty symbol rather than null when there is no object, no such method or no name, so
// callers can read ->name without a check.
symbol *snapshot_name(object *o, long i)
{
    symbol *s = o && zgetfn(o, VEK_SYM("getsnapshotname")) ? (symbol *)object_method(o, VEK_SYM("getsnapshotname"), (void *)(t_ptr_int)i)
                                                       : nullptr;
    return s ? s : VEK_SYM("");
}

// Sends the box owner a message, then only repaints. Rows are not recounted here: a changed number
// of snapshots shows after refresh() has run updateContent.
void tell_owner(t_snapshotlistview *x, const char *msg)
{
    if (!x->owner)
        return;
    object_method(x->owner, gensym(msg));
    if (x->component)
        x->component->repaint();
}

} // namespace

/* The rename field: opens its editor once it has a parent. */
class SnapshotLabel : public juce::Label {
public:
    explicit SnapshotLabel(t_snapshotlistview *b) : juce::Label({}, {}), box(b)
    {
        // Opens on a single or a double click. The last false means that losing focus does not
        // discard the typed text.
        setEditable(true, true, false);
        setColour(juce::Label::backgroundColourId, widget_colour("inspector_texteditor_background"));
        setColour(juce::TextEditor::highlightColourId, widget_colour("inspector_selection"));
    }
    void parentHierarchyChanged() override
    {
        // This can be called several times while the row is put into the window, so an editor that
        // is already open is left alone. Without a parent, or while not showing, nothing opens.
        if (getParentComponent() && isShowing() && !isBeingEdited())
            showEditor();
    }
    void resized() override
    {
        // The field places itself in its row, whatever size it was given. In a row 200 wide and 24
        // high with indent 54 it gets x 54, y 2, width 144, height 20. setBounds may call resized
        // again, but the second call sets the same bounds and so ends the recursion.
        if (auto *p = getParentComponent())
            setBounds(indent + p->getX() * 0, 2, p->getWidth() - (int)indent - 2, p->getHeight() - 4);
        juce::Label::resized();
    }
    void parentSizeChanged() override { resized(); }
    void editorShown(juce::TextEditor *e) override
    {
        juce::Label::editorShown(e);
        e->setColour(juce::TextEditor::highlightColourId, widget_colour("inspector_selection"));
        // The whole old name is selected, so typing replaces it.
        e->selectAll();
    }
    /* Return and focus loss keep the text (the base label's way), Escape
     * the old one; then the field closes through "rowtoedit". */
    void editorAboutToBeHidden(juce::TextEditor *e) override
    {
        juce::Label::editorAboutToBeHidden(e);
        // The closing is posted rather than done here because the base label takes over the
        // editor's text only after this callback returns. Setting "rowtoedit" at once would
        // refresh the list and store the old name. The SafePointer covers a label deleted in the
        // meantime, and the parent test a label already taken out of its row.
        if (getParentComponent() && box)
            juce::MessageManager::callAsync([b = box, safe = juce::Component::SafePointer<SnapshotLabel>(this)] {
                if (safe && safe->getParentComponent())
                    object_attr_setlong(b, VEK_SYM("rowtoedit"), -1);
            });
    }
    long indent = 54;
    t_snapshotlistview *box;
};

SnapshotListBoxModel::SnapshotListBoxModel(t_snapshotlistview *b) : box(b), label(std::make_unique<SnapshotLabel>(b))
{
    // The icons take their colours from the widget colours at this moment; they are drawn once
    // here and not again when a colour changes.
    renderIcons();
}

SnapshotListBoxModel::~SnapshotListBoxModel() = default;

void SnapshotListBoxModel::releaseLabel()
{
    // While a row is being edited the row component deletes the field, so the unique_ptr must give
    // it up or it would be deleted twice. Otherwise the model still owns and deletes it. After a
    // release label is null, so the model can't open another rename.
    if (editingRow >= 0)
        (void)label.release();
    editingRow = -1;
}

bool SnapshotListBoxModel::isNewRow(int r)
{
    // With 3 snapshots the section has 4 rows, 0 to 3, and row 3 is "New...". Without a snapshot
    // object no row counts as new.
    return box && box->refobject && r == getNumRowsForSection(nullptr) - 1;
}

void SnapshotListBoxModel::renderIcons()
{
    // Slots 0 to 2 are the restore triangle: current, not current, and current but no longer
    // valid. Slots 3 and 4 are the embedded circle, 5 and 6 the one not embedded, each pair for
    // even and odd rows. getSectionItem computes its index from this order, so keep the two in
    // step.
    const struct {
        const char *file, *first, *second;
        double divisor;
    } table[7] = {
        {"cp_triangle_fill.svg", "vekwindow_posttext", "vekwindow_posttext", 2.25},
        {"cp_triangle_fill.svg", "toolbar_disabled_inactive", "toolbar_disabled_inactive", 2.25},
        {"cp_triangle_fill.svg", "toolbar_enabled_modified", "toolbar_enabled_modified", 2.25},
        {"filledcircle.svg", "vekwindow_posttext", "refbar_stripe2", 3.0},
        {"filledcircle.svg", "vekwindow_posttext", "inspector_background", 3.0},
        {"circle.svg", "vekwindow_posttext", "refbar_stripe2", 3.0},
        {"circle.svg", "vekwindow_posttext", "inspector_background", 3.0},
    };
    const int h = getRowHeight();
    for (int i = 0; i < 7; ++i) {
        std::unique_ptr<juce::Drawable> d = PatcherToolbarItemComponent::createDrawableForIcon(gensym(table[i].file));
        // A drawing that can't be made leaves its slot an invalid image, which is why
        // getSectionItem tests isValid before using one.
        if (!d)
            continue;
        // With a row height of 24, a triangle is 24 / 2.25 = 10 pixels wide at x 7, and a circle
        // is 8 wide at x 8. Both are then drawn 4 pixels above the centred position.
        const int size = (int)(h / table[i].divisor);
        const int x = (int)(h * 0.5 - size * 0.5);
        // The drawing's black and white are placeholders for the two colours in the table. For
        // circles the second colour is that of the row stripe behind them.
        d->replaceColour(juce::Colours::black, widget_colour(table[i].first));
        d->replaceColour(juce::Colours::white, widget_colour(table[i].second));
        juce::Image im(juce::Image::ARGB, h, h, true);
        juce::Graphics g(im);
        d->drawWithin(g, juce::Rectangle<float>((float)x, (float)(x - 4), (float)size, (float)size),
                      juce::RectanglePlacement::centred, 1.0f);
        icons[i] = im;
    }
}

int SnapshotListBoxModel::getNumRowsForSection(void *)
{
    // One more than the snapshots, for "New...". Without a snapshot object the section is empty
    // and "New..." is missing too.
    return box && box->refobject ? (int)snapshots_ask(box->refobject, "getnumsnapshots") + 1 : 0;
}

void SnapshotListBoxModel::getSectionItem(void *, int r, juce::Image &icon, juce::Image *second, juce::String &text,
                                          juce::String &detail)
{
    if (!box || !box->refobject)
        return;
    object *o = box->refobject;
    // "New..." fills the main text and clears both icons, while a snapshot's name goes into detail
    // with text left empty.
    if (isNewRow(r)) {
        text = "New...";
        icon = {};
        if (second)
            *second = {};
        return;
    }
    detail = juce::String::fromUTF8(snapshot_name(o, r)->name);
    text = {};
    icon = {};
    if (r == snapshots_ask(o, "getcurrentsnapshot") && icons[0].isValid()) {
        const bool valid = object_attr_getlong(o, VEK_SYM("snapshotvalid")) != 0;
        // The current snapshot shows the modified triangle when "snapshotvalid" is 0, and falls
        // back to the plain one if that icon could not be made.
        icon = valid || !icons[2].isValid() ? icons[0] : icons[2];
    } else if (icons[1].isValid())
        icon = icons[1];
    if (second) {
        *second = {};
        if (icons[3].isValid() && icons[4].isValid() && icons[5].isValid() && icons[6].isValid()) {
            // Row parity picks the circle whose inner colour matches the stripe: embedded row 3
            // gives 3 + 1 = 4, and row 2 not embedded gives 5 + 0 = 5. The parity must agree with
            // getSectionItemBackgroundColour.
            const bool embedded = snapshots_ask(o, "getembedsnapshot", r) != 0;
            *second = icons[(embedded ? 3 : 5) + (r & 1)];
        }
    }
}

juce::Font SnapshotListBoxModel::getSectionItemFont(void *, int)
{
    return widget_systemfont(13.0f, juce::Font::italic);
}

juce::Colour SnapshotListBoxModel::getSectionItemBackgroundColour(void *, int r, bool selected)
{
    if (selected) {
        juce::Colour c = widget_colour("inspector_selectedrow");
        // The selection is drawn at half strength while the box lacks the focus; lv_focusgained
        // and lv_focuslost repaint for this.
        return box && !box->focused ? c.withMultipliedAlpha(0.5f) : c;
    }
    return widget_colour((r & 1) ? "inspector_background" : "refbar_stripe2");
}

juce::Colour SnapshotListBoxModel::getSectionHeaderBackgroundColour(void *, bool)
{
    return widget_colour("inspector_background");
}
juce::Colour SnapshotListBoxModel::getSectionHeaderTextColour(void *, bool) { return widget_colour("vekwindow_posttext"); }
juce::Colour SnapshotListBoxModel::getSectionItemTextColour(void *, int, bool)
{
    return widget_colour("vekwindow_posttext");
}

bool SnapshotListBoxModel::paintSectionRowItem(void *s, int r, juce::Graphics &g, int w, int h, bool selected)
{
    juce::Image icon, second;
    juce::String text, detail;
    getSectionItem(s, r, icon, &second, text, detail);
    g.setColour(getSectionItemBackgroundColour(s, r, selected));
    if (VekLookAndFeel *look = VekLookAndFeel::getDefault())
        look->paintRowItem(g, w, h, selected, (r & 1) != 0, getSectionItemFont(s, r), icon, second, text, detail, false);
    // The drop line sits at the top of the row below the gap, so a drop after the last snapshot is
    // drawn on "New...". A gap of -1, and the gap right above the dragged row, show no line.
    if (box && box->insertionindex >= 0 && box->insertionindex == r && box->insertionindex != box->draggedrow) {
        g.setColour(juce::Colour(0x46, 0x82, 0xB4));
        g.drawLine(0.0f, 1.0f, (float)w, 1.0f, 2.0f);
    }
    return true;
}

bool SnapshotListBoxModel::paintSectionHeader(void *, juce::Graphics &g, int w, int h, bool)
{
    g.setColour(widget_colour("inspector_header_background"));
    g.fillRect(0, 0, w, h);
    g.setColour(widget_colour("inspector_headerline"));
    g.fillRect(0, 0, w, 1);
    g.setFont(widget_systemfont(15.0f, juce::Font::bold));
    g.setColour(widget_colour("vekwindow_posttext"));
    g.drawText("Snapshots", juce::Rectangle<int>(26, 0, w - 26, h), juce::Justification::centredLeft, true);
    return true;
}

void SnapshotListBoxModel::sectionItemClicked(void *, int r, const juce::MouseEvent &e)
{
    if (!box)
        return;
    object *o = box->refobject;
    if (isNewRow(r)) {
        object_method(box, VEK_SYM("addsnapshot"));
        return;
    }
    // The click's column decides: 0 to 41 restores, 42 to 53 toggles embedding, and the rest,
    // where the name starts at 54, selects or opens the menu. These limits have to follow the icon
    // layout and SnapshotLabel::indent. A right click on the icons acts like a left one.
    const int x = e.getMouseDownX();
    if (x <= 41) {
        object_method(box, VEK_SYM("doubleclicked"));
        return;
    }
    if (x <= 53) {
        if (o && zgetfn(o, VEK_SYM("setembedsnapshot")))
            object_method(o, VEK_SYM("setembedsnapshot"), (void *)(t_ptr_int)r,
                          (void *)(t_ptr_int)(snapshots_ask(o, "getembedsnapshot", r) ? 0 : 1));
        return;
    }
    if (!e.mods.isPopupMenu()) {
        // Closing an open rename comes first, so its text is stored through the refresh before the
        // new selection is reported.
        object_attr_setlong(box, VEK_SYM("rowtoedit"), -1);
        selectedRowsChangedInSection(nullptr, r);
        return;
    }
    // The menu needs an owner with a patcher view; without one a right click does nothing.
    object *view = box->owner ? (object *)object_attr_getobj(box->owner, VEK_SYM("patcherview")) : nullptr;
    if (!view)
        return;
    const bool embedded = snapshots_ask(o, "getembedsnapshot", r) != 0;
    static const char *const items[] = {"Restore Snapshot", "Snapshot", "Add Snapshot", nullptr,
                                        "Rename Snapshot",  "Delete Snapshot", "Show in File Manager"};
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // Item ids are index + 1, the numbers snapshotlistview_menuchoice expects. The null entry at
    // index 3, id 4, gets its wording from the snapshot's present embedding state.
    for (int i = 0; i < 7; ++i)
        jpopupmenu_additem(menu, i + 1, items[i] ? items[i] : (embedded ? "Unembed Snapshot" : "Embed Snapshot"),
                           nullptr, 0, 0, nullptr);
    const juce::Point<int> at = e.getScreenPosition();
    const int chosen = jpopupmenu_popup(menu, {(double)at.x, (double)at.y}, 0);
    jpopupmenu_destroy(menu);
    snapshotlistview_menuchoice(box, r, chosen);
}

void SnapshotListBoxModel::sectionItemDoubleClicked(void *, int r, const juce::MouseEvent &)
{
    if (box && !isNewRow(r))
        object_method(box, VEK_SYM("renameselectedsnapshot"));
}

void SnapshotListBoxModel::returnKeyPressed(void *, int r)
{
    if (box)
        object_method(box, gensym(isNewRow(r) ? "addsnapshot" : "doubleclicked"));
}

void SnapshotListBoxModel::deleteKeyPressed(void *, int r)
{
    if (box && !isNewRow(r))
        object_method(box, VEK_SYM("deleteselectedsnapshot"));
}

void SnapshotListBoxModel::selectedRowsChangedInSection(void *, int r)
{
    if (!box)
        return;
    // Selecting "New..." leaves the last real snapshot row remembered, whereas -1 for no selection
    // is stored. The owner is told in both cases, if it has "refreshcommands".
    if (!isNewRow(r))
        box->lastselectedrow = r;
    if (box->owner && zgetfn(box->owner, VEK_SYM("refreshcommands")))
        object_method(box->owner, VEK_SYM("refreshcommands"));
}

juce::Component *SnapshotListBoxModel::refreshComponentForSectionRow(void *, int r, bool selected,
                                                                     juce::Component *existing)
{
    if (existing) {
        // The rename field belongs to the model, so it is taken out of its row and kept for reuse;
        // another component left in the row is deleted here. This is also the place where a rename
        // is stored.
        if (existing == label.get()) {
            if (editingRow >= 0 && box && box->refobject) {
                atom a[2];
                // editingRow, not r, names the snapshot to rename, since the row component may by
                // now stand for another row. getText gives the label's accepted text and not what
                // is still in an open editor, so a rename cut short stores the old name.
                atom_setlong(a, editingRow);
                atom_setsym(a + 1, gensym(label->getText().toRawUTF8()));
                eventcontext *ec = eventcontext_begin(2, 772, 0, box->refobject);
                if (zgetfn(box->refobject, VEK_SYM("setsnapshotname")))
                    object_method(box->refobject, VEK_SYM("setsnapshotname"), (void *)(t_ptr_int)editingRow,
                                  atom_getsym(a + 1));
                eventcontext_end(ec);
            }
            // Detach before hiding the editor: editorAboutToBeHidden then finds no parent and does
            // not post another "rowtoedit" change.
            if (auto *p = label->getParentComponent())
                p->removeChildComponent(label.get());
            label->hideEditor(true);
        } else
            delete existing;
        editingRow = -1;
    }
    // The field is handed out only for a row that is both selected and equal to "rowtoedit".
    // Setting "rowtoedit" for an unselected row opens nothing.
    if (box && selected && r == box->rowtoedit && !isNewRow(r) && box->refobject) {
        label->setFont(getSectionItemFont(nullptr, r));
        label->setText(juce::String::fromUTF8(snapshot_name(box->refobject, r)->name), juce::dontSendNotification);
        label->indent = 54;
        editingRow = r;
        return label.get();
    }
    return nullptr;
}

juce::String SnapshotListBoxModel::getSectionDragSourceDescription(void *, const juce::SparseSet<int> &rows)
{
    if (!box)
        return {};
    // Besides describing the drag, this records the dragged row. The component's mouseDrag and
    // mouseUp do nothing about reordering until draggedrow is 0 or more.
    box->draggedrow = rows.isEmpty() ? -1 : rows[0];
    t_jdrag *d = jdrag_new();
    if (!d)
        return {};
    jdrag_addsource(d, (object *)box);
    const char *text = jdrag_tostring(d);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

SnapshotListBox::SnapshotListBox(SnapshotListBoxModel *m) : HierarchicalListBox("snapshots", m), model(m) {}

void SnapshotListBox::selectNext()
{
    // With 3 snapshots the list has 5 rows: header 0, snapshots 1 to 3, "New..." 4. On row 3, 3 +
    // 2 equals 5 and the selection stays.
    if (model->box && model->box->refobject && getSelectedRow() + 2 == getNumRows())
        return;
    HierarchicalListBox::selectNext();
}

void SnapshotListBox::selectPrevious() { HierarchicalListBox::selectPrevious(); }

void SnapshotListBox::fixSelection()
{
    int r = -1;
    // Selecting another row sends the loop round again to read what is really selected. With 3
    // snapshots and "New..." chosen, r is 3, list row 3 is selected, and the next pass finds r = 2
    // and stops.
    for (;;) {
        void *section = nullptr;
        bool header = false;
        const int row = getSelectedRow();
        r = -1;
        if (row >= 0)
            rowToSectionAndRow(row, section, r, header);
        if (header)
            r = -1;
        if (!model->box || !model->box->refobject || r < 0 || !model->isNewRow(r))
            break;
        if (r == 0) {
            deselectAllRows();
            r = -1;
            break;
        }
        selectRow(r); // list row r is snapshot r - 1, the last
    }
    model->selectedRowsChangedInSection(nullptr, r);
}

SnapshotListViewComponent::SnapshotListViewComponent(t_snapshotlistview *b)
    : box(b), model(std::make_unique<SnapshotListBoxModel>(b)), list(std::make_unique<SnapshotListBox>(model.get()))
{
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list->setRowHeight(model->getRowHeight());
    addAndMakeVisible(*list);
    // The true also brings in the mouse events of nested children. The rows lie under the mouse,
    // so without it mouseDrag and mouseUp would not see a drag over the list.
    addMouseListener(this, true);
}

// The order matters: the field is let go while the model still knows whether a row holds it, then
// the list goes, which still points to the model.
SnapshotListViewComponent::~SnapshotListViewComponent()
{
    removeMouseListener(this);
    model->releaseLabel();
    list.reset();
}

int SnapshotListViewComponent::sectionRowAt(juce::Point<int> inList)
{
    const int index = list->getInsertionIndexForPosition(inList.x, inList.y);
    const int rows = list->getNumRows();
    // With 3 snapshots there are 5 list rows, so a gap index of 5 gives 3, the same as the gap
    // right above "New...". Both mean after the last snapshot.
    if (index >= rows)
        return rows - 2; // past "New...": after the last snapshot
    void *section = nullptr;
    int r = 0;
    bool header = false;
    if (index >= 0)
        list->rowToSectionAndRow(index, section, r, header);
    return header ? -1 : r;
}

void SnapshotListViewComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!box || box->draggedrow < 0)
        return;
    // The event may come from a row, so its position is first converted to the list's coordinates.
    box->insertionindex = sectionRowAt(e.getEventRelativeTo(list.get()).getPosition());
    list->repaint();
}

void SnapshotListViewComponent::mouseUp(const juce::MouseEvent &e)
{
    if (!box)
        return;
    const t_atom_long from = box->draggedrow;
    bool moved = false;
    if (from >= 0 && box->refobject) {
        t_atom_long to = sectionRowAt(e.getEventRelativeTo(list.get()).getPosition());
        // Taking the dragged row out moves the later ones up by one. Dragging row 1 to gap 3
        // therefore sends 2, while dragging row 3 up to gap 1 sends 1 unchanged.
        if (to >= from)
            to -= 1;
        eventcontext *ec = eventcontext_begin(2, 772, 0, box->refobject);
        if (zgetfn(box->refobject, VEK_SYM("movesnapshot")))
            object_method(box->refobject, VEK_SYM("movesnapshot"), (void *)(t_ptr_int)from, (void *)(t_ptr_int)to);
        eventcontext_end(ec);
        moved = true;
    }
    // The drag state is cleared before the list is updated, so the repaint shows no drop line. A
    // plain click arrives here too with draggedrow at -1; it skips the move but still has its
    // selection corrected, which takes it off "New...".
    box->draggedrow = box->insertionindex = -1;
    if (moved)
        list->updateContent();
    list->fixSelection();
    list->repaint();
}

void SnapshotListViewComponent::resized() { list->setBounds(getLocalBounds()); }

void snapshotlistview_menuchoice(t_snapshotlistview *x, int row, int chosen)
{
    static const char *const sent[] = {"doubleclicked", "snapshotselected", "addsnapshot", "toggleembedsnapshot",
                                       "renameselectedsnapshot", "deleteselectedsnapshot"};
    if (!x || chosen < 1 || chosen > 7)
        return;
    // Choices 1 to 6 index the table at chosen - 1, so 4 sends "toggleembedsnapshot". They go out
    // without the row; only choice 7 uses it. Numbers outside 1 to 7 are ignored.
    if (chosen <= 6) {
        object_method(x, gensym(sent[chosen - 1]));
        return;
    }
    symbol *name = nullptr;
    short path = 0;
    // "getfileinfo" fills name and path and answers null for success. An error or a missing name
    // ends here without showing anything.
    if (!x->refobject || !zgetfn(x->refobject, VEK_SYM("getfileinfo")) ||
        object_method(x->refobject, VEK_SYM("getfileinfo"), (void *)(t_ptr_int)row, &name, &path) != nullptr || !name)
        return;
    if (object *w = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("workspace"))) {
        object_method(w, VEK_SYM("revealinfinder"), (void *)(t_ptr_int)path, (void *)name->name);
        object_free(w);
    }
}

namespace {

// The list must recount its rows before the selection is corrected, because isNewRow asks the
// snapshot object directly and would disagree with an outdated list. Before the view exists this
// does nothing, so attributes can be set early.
void refresh(t_snapshotlistview *x)
{
    if (!x->component)
        return;
    x->component->getList().updateContent();
    x->component->getList().fixSelection();
    x->component->repaint();
}

void *lv_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_snapshotlistview *)snapshots_newbox(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // The fields get their defaults before the dictionary is processed: the setters call refresh,
    // which reads component, and later defaults would wipe out the saved values. jbox_ready comes
    // last, when the box is complete.
    x->component = nullptr;
    x->refobject = x->owner = nullptr;
    x->rowtoedit = x->draggedrow = x->insertionindex = x->lastselectedrow = -1;
    x->focused = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void lv_free(t_snapshotlistview *x)
{
    jbox_free(&x->box);
    x->component = nullptr; // the view deletes its contained component
}

void lv_newpatcherview(t_snapshotlistview *x, object *view)
{
    auto *c = new SnapshotListViewComponent(x);
    c->setVisible(true);
    // The pointer is kept for the box's own use, but the view is handed the component and deletes
    // it. The refresh follows to show a refobject that was set before there was a component.
    x->component = c;
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    refresh(x);
}

void lv_nothing(t_snapshotlistview *, object *) {}

void *lv_notify(t_snapshotlistview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void lv_focusgained(t_snapshotlistview *x, object *)
{
    x->focused = 1;
    jbox_redraw(&x->box);
    if (x->component)
        x->component->repaint();
}

void lv_focuslost(t_snapshotlistview *x, object *)
{
    x->focused = 0;
    jbox_redraw(&x->box);
    if (x->component)
        x->component->repaint();
}

// The handler receives no message name, so each owner message gets its own instance with the name
// built in as a template argument.
template <const char *const *Msg> void lv_forward(t_snapshotlistview *x) { tell_owner(x, *Msg); }

t_vek_err get_selected(t_snapshotlistview *x, void *, long *ac, atom **av)
{
    // Answers -1 without a component, without a selection or when the header is selected.
    t_atom_long r = -1;
    if (x->component) {
        SnapshotListBox &list = x->component->getList();
        const int row = list.getSelectedRow();
        if (row >= 0) {
            void *section = nullptr;
            int sr = -1;
            bool header = false;
            list.rowToSectionAndRow(row, section, sr, header);
            r = header ? -1 : sr;
        }
    }
    return atom_answer_long(ac, av, r);
}

t_vek_err set_selected(t_snapshotlistview *x, void *, long ac, atom *av)
{
    if (!ac || !av || !x->component)
        return VEK_ERR_GENERIC;
    SnapshotListBox &list = x->component->getList();
    // The + 1 skips the header, so snapshot 0 is list row 1. A value of -1 lands on the header and
    // is reported as no selection; the row of "New..." is moved back to the last snapshot by
    // fixSelection.
    list.selectRow((int)atom_getlong(av) + 1, false, true);
    list.fixSelection();
    x->component->repaint();
    return VEK_ERR_NONE;
}

t_vek_err set_refobject(t_snapshotlistview *x, void *, long ac, atom *av)
{
    x->refobject = ac && av ? (object *)atom_getobj(av) : nullptr;
    refresh(x);
    return VEK_ERR_NONE;
}

t_vek_err set_rowtoedit(t_snapshotlistview *x, void *, long ac, atom *av)
{
    // The refresh does the work: the list asks for its row components again, which opens the field
    // on the new row or, with -1, closes it and stores the name. An empty argument counts as -1.
    x->rowtoedit = ac && av ? atom_getlong(av) : -1;
    refresh(x);
    return VEK_ERR_NONE;
}

const char kDouble[] = "doubleclicked", kDelete[] = "deleteselectedsnapshot", kSnap[] = "snapshotwindowsnapshot",
           kAdd[] = "snapshotwindowaddsnapshot", kRename[] = "snapshotwindoweditsnapshot",
           kEmbed[] = "snapshotwindowtoggleembedsnapshot";
// A string literal can't be a template argument, but the address of a named pointer can, hence
// this second set of constants for lv_forward.
const char *const pDouble = kDouble, *const pDelete = kDelete, *const pSnap = kSnap, *const pAdd = kAdd,
                  *const pRename = kRename, *const pEmbed = kEmbed;

} // namespace

void snapshotlistview_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("snapshotlistview", (method)lv_new, (method)lv_free, sizeof(t_snapshotlistview), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    const std::pair<method, const char *> cant[] = {
        {(method)lv_newpatcherview, "newpatcherview"},
        {(method)lv_nothing, "patcherview_vis"},
        {(method)lv_nothing, "patcherview_invis"},
        {(method)lv_nothing, "freepatcherview"},
        {(method)lv_notify, "notify"},
        {(method)lv_forward<&pDouble>, "doubleclicked"},
        {(method)lv_forward<&pDelete>, "deleteselectedsnapshot"},
        {(method)lv_forward<&pSnap>, "snapshotselected"},
        {(method)lv_forward<&pAdd>, "addsnapshot"},
        {(method)lv_forward<&pRename>, "renameselectedsnapshot"},
        {(method)lv_forward<&pEmbed>, "toggleembedsnapshot"},
        {(method)lv_focusgained, "focusgained"},
        {(method)lv_focuslost, "focuslost"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    auto offset = [&](const char *name, const char *type, long off, method set) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, set, off));
    };
    // Only "refobject" and "rowtoedit" have a setter, because changing them must refresh the list.
    // Setting one of the others this way does not repaint anything.
    offset("fontname", "symbol", (long)offsetof(t_snapshotlistview, fontname), nullptr);
    offset("scrollpos", "float64", (long)offsetof(t_snapshotlistview, scrollpos), nullptr);
    offset("refobject", "object", (long)offsetof(t_snapshotlistview, refobject), (method)set_refobject);
    offset("owner", "object", (long)offsetof(t_snapshotlistview, owner), nullptr);
    offset("rowtoedit", "long", (long)offsetof(t_snapshotlistview, rowtoedit), (method)set_rowtoedit);
    offset("draggedrow", "long", (long)offsetof(t_snapshotlistview, draggedrow), nullptr);
    offset("insertionindex", "long", (long)offsetof(t_snapshotlistview, insertionindex), nullptr);
    offset("lastselectedrow", "long", (long)offsetof(t_snapshotlistview, lastselectedrow), nullptr);
    offset("focused", "char", (long)offsetof(t_snapshotlistview, focused), nullptr);
    // This attribute has no field of its own: it is read from and written to the list's selection,
    // so setting it fails while there is no component.
    class_addattr(c, attribute_new("selectedsnapshot", VEK_SYM("long"), 0, (method)get_selected, (method)set_selected));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0 0 100 100");
    class_register(VEK_SYM("box"), c);
    s_class = c;
}
