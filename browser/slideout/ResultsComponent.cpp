/* The results list and the "results" box (see the header). The box keeps
 * no rows: each paint, click and drag asks the controller again, so the
 * list is always what the controller answers now. A controller that does
 * not answer leaves the initial values, which show nothing. */
#include "browser/slideout/ResultsComponent.h"
#include "browser/slideout/slideoutbox.h"
#include "browser/slideout/PreviewComponent.h"

#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "patcher/jbox.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/windows/jkeyboard.h"

#include <cstdio>

namespace {

#define ASLONG(n) ((void *)(t_atom_long)(n))

juce::Colour argb(const _jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

} // namespace

/* ---- the model ---- */

Results::Results(object *controller, object *box, ResultsComponent &owner)
    : controller_(controller), box_(box), owner_(owner)
{
}

// Builds and caches the controller's message name, for example prefix "results" and word "count"
// give "results_count". The prefix is read when a word is first used, so changing it later does
// not affect words already cached. Names longer than 255 characters are cut.
symbol *Results::selector(const char *word)
{
    auto it = selectors_.find(word);
    if (it != selectors_.end())
        return it->second;
    symbol *prefix = object_attr_getsym(box_, gensym("prefix"));
    char name[256];
    std::snprintf(name, sizeof name, "%s_%s", prefix ? prefix->name : "", word);
    symbol *s = gensym(name);
    selectors_.emplace(word, s);
    return s;
}

int Results::getNumRows()
{
    // Stays 0 when the controller does not answer, which gives an empty list.
    t_atom_long n = 0;
    object_method(controller_, selector("count"), &n);
    return (int)n;
}

void Results::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    paintRow(g, row, selected, width, height, 0);
}

// Shared by the plain list item, which passes no preview width, and by ResultsRowComponent, which
// passes its preview's width so that the label starts to the right of it.
void Results::paintRow(juce::Graphics &g, int row, bool selected, int width, int height, int previewWidth)
{
    // All three colours start fully transparent, so a controller that ignores "itemcolors" leaves
    // the row invisible.
    _jrgba bg = {0, 0, 0, 0}, frame = {0, 0, 0, 0}, text = {0, 0, 0, 0};
    object_method(controller_, selector("itemcolors"), ASLONG(row), ASLONG(selected), &bg, &frame, &text);
    char *label = nullptr;
    char mustfree = 0;
    // The two null arguments are outputs that the list does not need. The label is copied into a
    // string before it is freed, and it is freed just when the controller sets mustfree.
    object_method(controller_, selector("getitem"), ASLONG(row), ASLONG(selected), &label, nullptr, nullptr,
                  &mustfree);
    const juce::String s = juce::String::fromUTF8(label ? label : "");
    if (label && mustfree)
        sysmem_freeptr(label);

    g.setColour(argb(bg));
    g.fillRect(0, 0, width, height);
    if (frame.alpha != 0) {
        g.setColour(argb(frame));
        g.drawRect(0, 0, width, height, 2);
    }
    g.setColour(argb(text));
    t_atom_long submenus = 0;
    object_method(controller_, selector("itemsubmenucount"), ASLONG(row), &submenus);
    int indent = 5;
    // Two arrows, one up and one down, mark a row with a submenu and push the label from 5 to 20.
    // They span x 7 to 13, which ResultsRowComponent::mouseDown covers with its test for x up to
    // 14, so the two have to change together. At height 20 the tips lie at y 4 and 16.
    if (submenus) {
        const float m = height / 2.0f;
        juce::Path arrows;
        arrows.addTriangle(10, m - 6, 7, m - 2, 13, m - 2);
        arrows.addTriangle(10, m + 6, 7, m + 2, 13, m + 2);
        g.fillPath(arrows);
        indent = 20;
    }
    symbol *fontname = jbox_get_fontname((_jbox *)box_);
    juce::Font font(fontname && *fontname->name ? fontname->name : juce::Font::getDefaultSansSerifFontName(), 14.0f,
                    juce::Font::plain);
    g.setFont(font.withPointHeight((float)jbox_get_fontsize((_jbox *)box_)));
    // With a row 24 high, a preview 22 wide and no submenu, the label starts at x 27. The width is
    // clamped at 0 for rows narrower than that.
    const int x = previewWidth + indent;
    g.drawText(s, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
}

// The list box recycles its row components while scrolling, so an existing one is just pointed at
// its new row. The controller is asked for a preview once per component, when it is created; after
// that setRow re-labels the same preview for whichever row it shows.
juce::Component *Results::refreshComponentForRow(int row, bool selected, juce::Component *existing)
{
    if (existing) {
        auto *r = dynamic_cast<ResultsRowComponent *>(existing);
        if (r)
            r->setRow(row, selected);
        return r;
    }
    juce::Component *preview = nullptr;
    object_method(controller_, selector("previewcomponent"), ASLONG(row), &preview);
    auto *r = new ResultsRowComponent(*this, preview, selected);
    r->setRow(row, selected);
    return r;
}

void Results::selectedRowsChanged(int lastRowSelected)
{
    // The list reports -1 when the selection becomes empty, and that is not passed on. quiet_
    // mutes the message while selectRow changes the selection on the box's own account.
    if (!quiet_ && lastRowSelected != -1)
        object_method(controller_, selector("itemselected"), ASLONG(lastRowSelected));
}

void Results::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    object_method(controller_, selector("itemdblclick"), ASLONG(row));
}

// A negative row clears the selection. The old quiet_ value is saved and put back, not simply set
// to false, so a nested call made from within a quiet one does not end the outer silence.
void Results::selectRow(int row, juce::ModifierKeys mods, bool quietly)
{
    const bool was = quiet_;
    quiet_ = quietly;
    if (row < 0)
        owner_.list().deselectAllRows();
    else
        owner_.list().selectRowsBasedOnModifierKeys(row, mods, false);
    quiet_ = was;
}

// Joins the drag objects of all selected rows into one description. Rows for which the controller
// gives none are skipped, and if no row has one the result is empty, which tells mouseDrag not to
// start.
juce::String Results::dragDescription()
{
    t_jdrag *drag = nullptr;
    const juce::SparseSet<int> rows = owner_.list().getSelectedRows();
    for (int i = 0; i < rows.size(); ++i) {
        object *o = nullptr;
        object_method(controller_, selector("getdrag"), ASLONG(rows[i]), &o);
        if (!o)
            continue;
        if (!drag)
            drag = jdrag_new();
        if (drag)
            jdrag_addsource(drag, o);
    }
    const char *text = drag ? jdrag_tostring(drag) : nullptr;
    return juce::String::fromUTF8(text ? text : "");
}

// Without items no menu opens. Items are numbered from 1 because 0 means that the menu was
// dismissed, and the controller receives this one-based number unchanged: the first item arrives
// as 1.
void Results::showContextMenu(int row)
{
    t_atom_long count = 0;
    symbol **items = nullptr;
    object_method(controller_, selector("getcontextmenu"), ASLONG(row), &count, &items);
    if (count <= 0 || !items)
        return;
    DarkStylePopupMenu menu(11, nullptr);
    for (t_atom_long i = 0; i < count; ++i)
        menu.addItem((int)i + 1, juce::String::fromUTF8(items[i] ? items[i]->name : ""), true, false);
    const int choice = vekpopup_show(menu, juce::PopupMenu::Options().withMousePosition());
    if (choice != 0)
        object_method(controller_, selector("contextmenu"), ASLONG(row), ASLONG(choice));
}

/* ---- the list component ---- */

ResultsComponent::ResultsComponent(object *controller, object *box, bool multiselect)
    : model_(std::make_unique<Results>(controller, box, *this))
{
    // The model already exists here, since it is made in the initialiser list, and the list box
    // keeps a plain pointer to it.
    list_.setModel(model_.get());
    list_.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list_.setMultipleSelectionEnabled(multiselect);
    addAndMakeVisible(list_);
}

// Unhooks the model first, so that the list box cannot call into a destroyed model while the
// members are torn down.
ResultsComponent::~ResultsComponent() { list_.setModel(nullptr); }

/* ---- a row ---- */

ResultsRowComponent::ResultsRowComponent(Results &model, juce::Component *preview, bool selected)
    : model_(model), preview_(preview), selected_(selected)
{
    if (preview_)
        addAndMakeVisible(preview_.get());
}

// Runs both for a new row component and for a recycled one, so everything that depends on the row
// has to be refreshed here.
void ResultsRowComponent::setRow(int row, bool selected)
{
    row_ = row;
    selected_ = selected;
    const char *name = nullptr;
    object_method(model_.controller(), model_.selector("rowfilename"), ASLONG(row), &name);
    if (preview_) {
        // The ID is set before initializePreview because it tells the preview which file it stands
        // for; PlayCircleComponent, for one, sends it with "resume". A missing name gives an empty
        // ID, which replaces the one left by the previous row.
        preview_->setComponentID(juce::String::fromUTF8(name ? name : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview_.get()))
            p->initializePreview();
    }
    repaint();
}

void ResultsRowComponent::resized()
{
    // The preview is a square with a one-pixel margin, so a row 24 high gives 22 x 22. The clamp
    // keeps the size from going negative in a row under 2 pixels high.
    if (preview_)
        preview_->setBounds(1, 1, std::max(0, getHeight() - 2), std::max(0, getHeight() - 2));
}

void ResultsRowComponent::paint(juce::Graphics &g)
{
    model_.paintRow(g, row_, selected_, getWidth(), getHeight(), preview_ ? preview_->getWidth() : 0);
}

// The tests run in order of precedence: a double click, then the context menu, then the submenu
// arrows, then plain selection. The first two return early and leave the selection as it is.
void ResultsRowComponent::mouseDown(const juce::MouseEvent &e)
{
    if (e.getNumberOfClicks() > 1) {
        model_.listBoxItemDoubleClicked(row_, e);
        return;
    }
    const long mods = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0);
    if (e.mods.isPopupMenu() || (mods & VEK_MOD_POPUP)) {
        model_.showContextMenu(row_);
        return;
    }
    t_atom_long submenus = 0;
    // The controller is asked just for clicks near the arrows. Elsewhere submenus stays 0 and the
    // click selects the row.
    if (e.x <= 14)
        object_method(model_.controller(), model_.selector("itemsubmenucount"), ASLONG(row_), &submenus);
    if (submenus) {
        // Goes through the box because results_popup knows the row's place on the screen, which it
        // adds before calling the controller. The row is then selected quietly, so opening a
        // submenu does not also send "itemselected".
        object_method(model_.box(), gensym("popup"), model_.selector("itemsubmenupopup"), ASLONG(row_));
        model_.selectRow(row_, e.mods, true);
    } else {
        model_.selectRow(row_, e.mods, false);
    }
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e)
{
    juce::ListBox &list = model_.owner().list();
    // A drag needs a real movement and at least one selected row. It carries the whole selection,
    // not just the row under the mouse.
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown() || list.getNumSelectedRows() == 0)
        return;
    const juce::String description = model_.dragDescription();
    if (description.isEmpty())
        return;
    dragging_ = true;
    list.startDragAndDrop(e, list.getSelectedRows(), description, true);
}

void ResultsRowComponent::mouseEnter(const juce::MouseEvent &)
{
    object_method(model_.controller(), model_.selector("displayinfo"), ASLONG(row_));
}

/* ---- the box ---- */

namespace {

// The box must stay first, because the kernel's object pointer is cast to this struct. The
// selection is not stored here; it lives in the list component and is read through view_of.
struct t_results {
    _jbox box;
    juce::Component::SafePointer<ResultsComponent> *component;
    object *controller;
    symbol *controllername;
    symbol *prefix;
    symbol *kind;
    char multiselect;
};

vekclass *s_class = nullptr;

// Null before a view has been made and after it has deleted the component. The methods below then
// skip their list work.
ResultsComponent *view_of(t_results *x) { return x->component ? x->component->getComponent() : nullptr; }

void *results_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_results *)slideoutbox_new(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // Defaults go in before slideoutbox_ready gets the dictionary. The controller is looked up in
    // the callback, from the object bound to the name at that moment; binding the name to another
    // object later does not change x->controller.
    x->prefix = gensym("results");
    x->controllername = gensym("");
    x->kind = gensym("");
    slideoutbox_ready(x, d, [x] { x->controller = x->controllername ? (object *)x->controllername->thing : nullptr; });
    return x;
}

void results_free(t_results *x)
{
    delete x->component;
    // Frees the safe pointer and not the list component, which belongs to the view.
    x->component = nullptr;
    jbox_free(&x->box);
}

void results_refresh(t_results *x)
{
    if (ResultsComponent *c = view_of(x)) {
        juce::ListBox &list = c->list();
        // Selected row numbers would point at other items once the content changes, so the
        // selection is cleared before the list asks for the new row count. Then the list goes back
        // to its top.
        list.deselectAllRows();
        list.updateContent();
        list.scrollToEnsureRowIsOnscreen(0);
        list.repaint();
    }
    // Sent even when no list component exists, so listeners can rely on it after each refresh.
    object_notify(x, gensym("results_refreshed"), nullptr);
}

void results_repaintrow(t_results *x, long row)
{
    if (ResultsComponent *c = view_of(x))
        c->list().repaintRow((int)row);
}

void results_popup(t_results *x, symbol *message, long row)
{
    ResultsComponent *c = view_of(x);
    if (!c || !message)
        return;
    juce::ListBox &list = c->list();
    // Takes the row's position within the list, scrolling included, and converts it to screen
    // coordinates, so that the controller can place its popup beside the row. The rectangle is a
    // local variable and is valid just during the call.
    const juce::Rectangle<int> r = list.localAreaToGlobal(list.getRowPosition((int)row, true));
    _rect screen = {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()};
    object_method(x->controller, message, ASLONG(row), &screen);
}

void results_newpatcherview(t_results *x, object *view)
{
    if (!view)
        return;
    // Controller and multiselect are read as the component is built, so a later change to
    // multiselect does not reach a list that is already showing.
    auto *c = new ResultsComponent(x->controller, (object *)x, x->multiselect != 0);
    c->setVisible(true);
    delete x->component;
    x->component = new juce::Component::SafePointer<ResultsComponent>(c);
    object_method(view, gensym("setcontainedcomponent"), x, c);
}

void results_nothing(t_results *, object *) {}

t_vek_err selected_get(t_results *x, void *, long *ac, atom **av)
{
    ResultsComponent *c = view_of(x);
    const juce::SparseSet<int> rows = c ? c->list().getSelectedRows() : juce::SparseSet<int>();
    char alloc = 0;
    // No selection, or no component yet, is reported as an empty list and not as an error, and
    // nothing is allocated.
    if (rows.isEmpty()) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    if (atom_alloc_array(rows.size(), ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = rows.size();
    for (int i = 0; i < rows.size(); ++i)
        atom_setlong(*av + i, rows[i]);
    return VEK_ERR_NONE;
}

// Replaces the whole selection with the given rows. Atoms that are not numbers are skipped, and
// without a component the call succeeds and does nothing.
t_vek_err selected_set(t_results *x, void *, long ac, atom *av)
{
    ResultsComponent *c = view_of(x);
    if (!c)
        return VEK_ERR_NONE;
    juce::SparseSet<int> rows;
    // JUCE ranges exclude their end, so row 3 is added as 3 to 4. Duplicates merge in the set.
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == ATOM_LONG || atom_gettype(av + i) == ATOM_FLOAT)
            rows.addRange({(int)atom_getlong(av + i), (int)atom_getlong(av + i) + 1});
    c->list().setSelectedRows(rows);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C
void results_initclass(void)
{
    // Makes repeated calls harmless: the class is built and registered on the first one.
    if (s_class)
        return;
    vekclass *c = class_new("results", (method)results_new, (method)results_free, sizeof(t_results), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, BOXFLAG_FONTATTR);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 100. 100.");
    // These attributes are plain fields, read and written at their offsets in t_results, so the
    // declared type has to match the field: symbol here, char for multiselect.
    const std::pair<const char *, long> syms[] = {{"controllername", (long)offsetof(t_results, controllername)},
                                                  {"prefix", (long)offsetof(t_results, prefix)},
                                                  {"kind", (long)offsetof(t_results, kind)}};
    for (const auto &a : syms)
        class_addattr(c, attr_offset_new(a.first, gensym("symbol"), 0, nullptr, nullptr, a.second));
    class_addattr(c, attr_offset_new("multiselect", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_results, multiselect)));
    // Uses a getter and setter instead of an offset, because the value comes from the live list
    // component and has no field in the struct.
    class_addattr(c, attribute_new("selected", gensym("long"), 0, (method)selected_get, (method)selected_set));
    class_addmethod(c, (method)results_refresh, "refresh", 0L);
    class_addmethod(c, (method)results_repaintrow, "repaintrow", ATOM_CANT, 0L);
    class_addmethod(c, (method)results_popup, "popup", ATOM_CANT, 0L);
    class_addmethod(c, (method)results_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    // These view messages are accepted and ignored. The box attaches to no view, so it has nothing
    // to undo when one hides or goes away.
    for (const char *nothing : {"freepatcherview", "patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)results_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
