/* The project view's tree (see the header). */
#include "browser/projectview/ProjectViewComponent.h"
#include "environment/builtinprefs.h"
#include "environment/projects/project.h"
#include "kernel/atom.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "ui/menus/jmenu.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// Builds and drives a tree of rows that mirrors a project object reached through the box.
// regenerateTree asks that model for categories and items, filters and sorts them, and hangs new
// rows under the hidden root. Clicks, selections, drops and deletions travel the other way, as
// messages sent through projectview_ask. The root survives a rebuild but the rows beneath it are
// deleted, so row code must not touch its own members once it has started one.
double s_projectview_height = 24.0;

long projectview_ask(object *o, const char *message, void *a, void *b, void *c, void *d, void *e)
{
    symbol *s = gensym(message);
    // A null object or an unknown message gives 0, the same number some messages use for success.
    // Callers of those messages therefore also test the out pointer they passed, which stays null
    // when nothing ran.
    if (!o || !zgetfn(o, s))
        return 0;
    return (long)(t_ptr_int)object_method(o, s, a, b, c, d, e);
}

namespace {

juce::Colour colour(const char *name) { return widget_colour(name); }

/* The lowercased form of a text without its white space: what the filter
 * compares. */
std::string squeezed(const char *s)
{
    std::string out;
    // A null text gives an empty string. The casts to unsigned char are needed because isspace and
    // tolower are undefined for negative values, which bytes of UTF-8 text can be. "My Project"
    // becomes "myproject".
    for (; s && *s; ++s)
        if (!std::isspace((unsigned char)*s))
            out += (char)std::tolower((unsigned char)*s);
    return out;
}

bool matches(const std::string &pattern, symbol *name)
{
    // An empty pattern lets every name through. The pattern must already be squeezed, since only
    // the name is squeezed here: "yp" finds "My Project" because white space no longer counts.
    return pattern.empty() || squeezed(name ? name->name : "").find(pattern) != std::string::npos;
}

int caseless(symbol *a, symbol *b)
{
    return juce::String::fromUTF8(a->name).compareIgnoreCase(juce::String::fromUTF8(b->name));
}

/* A list of paths as symbol atoms (the caller frees them). */
atom *filenames(const juce::StringArray &files, long *count)
{
    *count = files.size();
    // Room for at least one atom is requested, so an empty list does not ask for a block of zero
    // bytes.
    atom *av = (atom *)sysmem_newptr((long)sizeof(atom) * std::max(1, files.size()));
    for (int i = 0; av && i < files.size(); ++i)
        atom_setsym(av + i, gensym(files[i].toRawUTF8()));
    return av;
}

void popupAt(ProjectViewComponent *owner, const juce::MouseEvent &e)
{
    object *pv = owner->patcherview();
    t_jmenu *menu = jmenu_lookup(VEK_SYM("addprojectitem"));
    if (!menu || !pv)
        return;
    const juce::Point<int> p = e.getScreenPosition();
    object_method(pv, VEK_SYM("popupmenu"), menu, (void *)(t_ptr_int)p.x, (void *)(t_ptr_int)p.y);
}

} // namespace

/* A menu of names at a screen point ("-" a separator, "(name" disabled):
 * the index of the name chosen, or -1. */
static long projectview_popup(long count, symbol **names, juce::Point<int> at)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // Ids start at 1 because the popup's result is positive only for a chosen entry. Separators
    // use up an id too, which keeps ids in step with the array: in {"Open", "-", "Delete"} the
    // last entry has id 3 and comes back as index 2.
    for (long i = 0; i < count; ++i) {
        const char *text = names[i] ? names[i]->name : "";
        if (!std::strcmp(text, "-"))
            jpopupmenu_addseparator(menu);
        else if (*text == '(')
            jpopupmenu_additem(menu, (int)i + 1, text + 1, nullptr, 0, 1, nullptr);
        else
            jpopupmenu_additem(menu, (int)i + 1, text, nullptr, 0, 0, nullptr);
    }
    const int chosen = jpopupmenu_popup(menu, {(double)at.x, (double)at.y}, 0);
    jpopupmenu_destroy(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

/* ---- tree view ---- */

ProjectViewTreeView::ProjectViewTreeView(object *box, object *patcherview) : box_(box), patcherview_(patcherview)
{
    // With no indent the tree has no button strip of its own beside a row, so the rows open and
    // close themselves on clicks near their left edge (see their itemClicked).
    setIndentSize(0);
    setDefaultOpenness(true);
    setRootItemVisible(false);
    setMultiSelectEnabled(false);
    setColour(juce::TreeView::selectedItemBackgroundColourId, colour("inspector_selectedrow"));
}

void ProjectViewTreeView::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isPopupMenu() || !box_)
        return;
    t_jmenu *menu = jmenu_lookup(VEK_SYM("addprojectitem"));
    const juce::Point<int> p = e.getScreenPosition();
    if (menu)
        object_method(box_, VEK_SYM("popupmenu"), menu, (void *)(t_ptr_int)p.x, (void *)(t_ptr_int)p.y);
}

void ProjectViewTreeView::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    // The position must be stored before the base class runs: it asks the items whether they want
    // the files, and the root answers through dragIsBelowRows, which reads dragY_.
    dragY_ = y;
    juce::TreeView::fileDragEnter(files, x, y);
}

void ProjectViewTreeView::fileDragMove(const juce::StringArray &files, int x, int y)
{
    dragY_ = y;
    juce::TreeView::fileDragMove(files, x, y);
}

bool ProjectViewTreeView::dragIsBelowRows() const
{
    const int rows = getNumRowsInTree();
    juce::TreeViewItem *last = rows > 0 ? getItemOnRow(rows - 1) : nullptr;
    // With no rows every point counts as below them, so the root can take files dropped on an
    // empty view.
    if (!last)
        return true;
    // dragY_ is measured in the visible view but the row's position in the scrolled content, so
    // the scroll offset is added first. With the last row ending at 120 and the view scrolled by
    // 30, a drag at y 95 gives 125 and is below the rows; one at 85 gives 115 and is not.
    const int scrolled = getViewport() ? getViewport()->getViewPositionY() : 0;
    return dragY_ + scrolled >= last->getItemPosition(false).getBottom();
}

/* ---- header rows ---- */

ProjectCategoryHeaderItem::ProjectCategoryHeaderItem(ProjectViewComponent *owner, void *category, bool root)
    : owner_(owner), category_(category), root_(root)
{
    setLinesDrawnForSubItems(false);
}

void ProjectCategoryHeaderItem::paintItem(juce::Graphics &g, int w, int h)
{
    if (w == 0 || h == 0)
        return;
    g.fillAll(colour("inspector_header_background"));
    g.setColour(colour("inspector_headerline"));
    g.fillRect(0, 0, w, 1);
    if (root_)
        return;
    symbol *name = nullptr;
    // The name stays null if the model is gone or does not answer, and the header is then drawn
    // without text.
    projectview_ask(owner_->model(), "getcategoryheadername", category_, &name);
    g.setColour(colour("vekwindow_posttext"));
    g.setFont(widget_systemfont(15.0f, juce::Font::bold));
    g.drawText(juce::String::fromUTF8(name ? name->name : ""), 29, 0, w - 29, h - 1,
               juce::Justification::centredLeft, true);
}

void ProjectCategoryHeaderItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                                                     juce::Colour, bool)
{
    g.setColour(colour("inspector_header_background"));
    g.fillRect(area.getSmallestIntegerContainer());
    // The triangle is placed around the middle of the area. At a height of 24, m is 12: an open
    // header gets the points (9, 8), (13.5, 16), (18, 8), pointing down, and a closed one (10,
    // 7.5), (17, 12), (10, 16.5), pointing right.
    const float m = area.getHeight() / 2;
    juce::Path p;
    if (isOpen())
        p.addTriangle(9, m - 4, 13.5f, m + 4, 18, m - 4);
    else
        p.addTriangle(10, m - 4.5f, 17, m, 10, m + 4.5f);
    g.setColour(juce::Colours::white);
    g.fillPath(p, juce::AffineTransform::translation(area.getX(), area.getY()));
}

void ProjectCategoryHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (e.mods.isPopupMenu()) {
        popupAt(owner_, e);
        return;
    }
    // The first 24 pixels hold the triangle and act as its button. The click is still reported to
    // the model afterwards, whether or not it toggled the row.
    if (e.x <= 24)
        setOpen(!isOpen());
    if (category_)
        projectview_ask(owner_->model(), "headeritemclicked", category_);
}

void ProjectCategoryHeaderItem::itemSelectionChanged(bool selected)
{
    if (selected)
        projectview_ask(owner_->model(), "headeritemselected", category_);
}

juce::var ProjectCategoryHeaderItem::getDragSourceDescription() { return {}; }

symbol *ProjectCategoryHeaderItem::itemAt(int index) const
{
    long count = 0;
    atom *av = nullptr;
    symbol *name = nullptr;
    // 0 means success here, but projectview_ask also gives 0 when there is no model, so av is
    // tested as well. The index is checked against count because a drop position can lie past the
    // last item; the result is then null.
    if (projectview_ask(owner_->model(), "getitemsforcategory", category_, &count, &av) == 0 && av && index >= 0 &&
        index < count)
        name = atom_getsym(av + index);
    sysmem_freeptr(av);
    return name;
}

bool ProjectCategoryHeaderItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    // The root takes files only below the last row, which leaves drags over the rows to the
    // category headers.
    if (root_)
        return !owner_->tree() || owner_->tree()->dragIsBelowRows();
    long count = 0;
    atom *av = filenames(files, &count);
    // The category's first item stands in for the drop position, as none is known yet; for an
    // empty category that name is null.
    const long ok = projectview_ask(owner_->model(), "candropfiles", category_, itemAt(0), (void *)(t_ptr_int)count, av);
    sysmem_freeptr(av);
    return ok != 0;
}

void ProjectCategoryHeaderItem::filesDropped(const juce::StringArray &files, int index)
{
    long count = 0;
    atom *av = filenames(files, &count);
    // For the root both category and item are null, so the model gets no hint of a place. A header
    // passes its category and the item at the drop index.
    const long added = projectview_ask(owner_->model(), "dropfiles", root_ ? nullptr : category_,
                                       root_ ? nullptr : itemAt(index), (void *)(t_ptr_int)count, av);
    sysmem_freeptr(av);
    // Rebuilding deletes this header unless it is the root, so this must stay the last step and
    // nothing after it may use a member.
    if (added)
        owner_->regenerateTree();
}

bool ProjectCategoryHeaderItem::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &)
{
    return false;
}

void ProjectCategoryHeaderItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &, int) {}

/* ---- item rows ---- */

ProjectItem::ProjectItem(ProjectViewComponent *owner, void *category, symbol *name)
    : owner_(owner), category_(category), name_(name)
{
}

// The height is shared by all views and rounded to whole pixels: 18.6 gives rows of 19.
int ProjectItem::getItemHeight() const { return (int)std::lround(s_projectview_height); }

void ProjectItem::fillBackground(juce::Graphics &g, int w, int h)
{
    // A selected row is drawn at half strength while the tree and its children lack the keyboard
    // focus. Other rows alternate between two colours by their row number in the whole tree,
    // headers included.
    if (isSelected()) {
        juce::Colour c = colour("inspector_selectedrow");
        juce::TreeView *tv = getOwnerView();
        g.setColour(tv && tv->hasKeyboardFocus(true) ? c : c.withMultipliedAlpha(0.5f));
    } else {
        g.setColour(colour(getRowNumberInTree() % 2 ? "refbar_stripe2" : "inspector_background"));
    }
    g.fillRect(0, 0, w, h);
}

void ProjectItem::paintItem(juce::Graphics &g, int w, int h)
{
    object *model = owner_->model();
    const long viewmode = model ? object_attr_getlong(model, VEK_SYM("viewmode")) : 0;
    symbol *name = nullptr, *kind = nullptr;
    long flags = 0;
    // The row's look is fetched anew on each paint. A name left null means the model no longer
    // answers for this item, and nothing is drawn.
    projectview_ask(model, "getitemincategory", category_, name_, &name, &kind, &flags);
    if (!name)
        return;
    fillBackground(g, w, h);
    if (flags & 32) {
        g.setColour(juce::Colour(0xff8b0000));
        g.drawRect(0, 0, w, h, 2);
    }
    const bool explicit_ = flags & 2;
    // Bit 16 wins over bit 8 when both are set. Bit 1 makes the text bold, and a clear bit 4 makes
    // it italic. Flags 7 thus give bold upright text at full strength, and flags 0 give faded
    // italic text.
    g.setColour(colour(flags & 16 ? "vekwindow_warningtext" : flags & 8 ? "vekwindow_errortext" : "vekwindow_posttext"));
    int x = 48;
    if (!explicit_) {
        // setOpacity changes the colour already set, so it has to follow setColour. These rows
        // start 10 pixels further right, except in view mode 1.
        g.setOpacity(0.7f);
        x = viewmode == 1 ? 48 : 58;
    }
    symbol *face = preferences_getsystemfontname_style(flags & 1, !(flags & 4));
    g.setFont(juce::Font(face ? face->name : systemfontsym()->name, 13.0f,
                         (flags & 1 ? juce::Font::bold : 0) | (flags & 4 ? 0 : juce::Font::italic)));
    g.drawText(juce::String::fromUTF8(name->name), x, 0, w - x, h, juce::Justification::centredLeft, true);
}

void ProjectItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour, bool)
{
    object *model = owner_->model();
    // View mode 1 shows a flat list, and a row without children has nothing to open, so neither
    // gets a triangle.
    if ((model && object_attr_getlong(model, VEK_SYM("viewmode")) == 1) || getNumSubItems() == 0)
        return;
    // The row's own background is painted under the button first, so stripe and selection reach
    // the left edge without a gap.
    fillBackground(g, (int)area.getRight() + 1, (int)area.getBottom() + 1);
    const float m = area.getHeight() / 2;
    juce::Path p;
    if (isOpen())
        p.addTriangle(10.5f, m - 2, 13.5f, m + 2, 16.5f, m - 2);
    else
        p.addTriangle(11, m - 2.5f, 16, m, 11, m + 2.5f);
    g.setColour(juce::Colours::white);
    g.strokePath(p, juce::PathStrokeType(1.0f), juce::AffineTransform::translation(area.getX(), area.getY()));
}

void ProjectItem::itemClicked(const juce::MouseEvent &e)
{
    // The whole tree is redrawn because the shade of a selected row depends on the keyboard focus,
    // which a click can change.
    if (juce::TreeView *tv = getOwnerView())
        tv->repaint();
    object *model = owner_->model();
    if (e.mods.isPopupMenu()) {
        long count = 0;
        symbol **entries = nullptr;
        // The model hands over an array of entry names. Only the array is freed here, not the
        // symbols in it, and it is freed even when the menu was not shown.
        projectview_ask(model, "getcontextualmenu", category_, name_, &count, &entries);
        if (entries && count > 0) {
            const juce::Point<int> p = e.getScreenPosition();
            const long chosen = projectview_popup(count, entries, p);
            // The index counts in the model's own array, separators included. A dismissed menu
            // sends nothing.
            if (chosen != -1)
                projectview_ask(model, "contextualmenuresult", category_, name_, (void *)(t_ptr_int)chosen);
        }
        sysmem_freeptr(entries);
        return;
    }
    if (e.x <= 24)
        setOpen(!isOpen());
    projectview_ask(model, "categoryitemclicked", category_, name_, nullptr);
}

void ProjectItem::itemDoubleClicked(const juce::MouseEvent &)
{
    projectview_ask(owner_->model(), "categoryitemdoubleclicked", category_, name_);
}

void ProjectItem::itemSelectionChanged(bool selected)
{
    // Losing the selection is reported as a null category and name, so the model does not go on
    // holding an item that is no longer selected.
    projectview_ask(owner_->model(), "categoryitemselected", selected ? category_ : nullptr,
                    selected ? name_ : nullptr);
}

juce::String ProjectItem::getTooltip()
{
    const char *text = nullptr;
    projectview_ask(owner_->model(), "getitempathname", category_, name_, &text);
    return juce::String::fromUTF8(text ? text : "");
}

juce::var ProjectItem::getDragSourceDescription() { return {}; }

void ProjectItem::filesDropped(const juce::StringArray &files, int)
{
    long count = 0;
    atom *av = filenames(files, &count);
    const long added =
        projectview_ask(owner_->model(), "dropfiles", category_, name_, (void *)(t_ptr_int)count, av);
    sysmem_freeptr(av);
    if (added)
        owner_->regenerateTree();
}

void ProjectItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &, int) {}

/* ---- the component ---- */

ProjectViewComponent::ProjectViewComponent(object *box, object *patcherview)
    : root_(std::make_unique<ProjectCategoryHeaderItem>(this, nullptr, true)), box_(box), patcherview_(patcherview)
{
    // The tree has to exist before the first rebuild, because regenerateTree returns at once
    // without one.
    showTreeView();
    regenerateTree();
}

ProjectViewComponent::~ProjectViewComponent()
{
    // The tree only borrows the root item, which this component owns. Detaching it first means
    // neither points to the other while the members are destroyed.
    if (tree_)
        tree_->setRootItem(nullptr);
}

object *ProjectViewComponent::model() const
{
    // The model is looked up through the box on each call and never kept, so a changed model is
    // picked up at once. After forgetBox this gives null, and projectview_ask then answers 0.
    return box_ ? (object *)object_attr_getobj(box_, VEK_SYM("model")) : nullptr;
}

void ProjectViewComponent::showTreeView()
{
    if (!tree_) {
        tree_ = std::make_unique<ProjectViewTreeView>(box_, patcherview_);
        tree_->setRootItem(root_.get());
        addAndMakeVisible(*tree_);
    }
    resized();
    tree_->setVisible(true);
}

void ProjectViewComponent::resized()
{
    if (tree_)
        tree_->setBounds(getLocalBounds());
}

void ProjectViewComponent::paint(juce::Graphics &g)
{
    // The large plus sign is a hint for an empty view. It is left out below a height of 21, and
    // regenerateTree repaints the component so that it comes and goes with the rows.
    if (root_->getNumSubItems() > 0 || getHeight() < 21)
        return;
    g.setColour(colour("toolbar_enabled_off"));
    g.setFont(widget_systemfont(96.0f, juce::Font::bold));
    g.drawText("+", juce::Rectangle<int>(4, 0, getWidth() - 4, getHeight()), juce::Justification::centred, false);
}

ProjectItem *ProjectViewComponent::selectedItem() const
{
    // The cast turns a selected header into null, so callers only ever get item rows.
    return tree_ ? dynamic_cast<ProjectItem *>(tree_->getSelectedItem(0)) : nullptr;
}

bool ProjectViewComponent::keyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey)
        return false;
    if (ProjectItem *item = selectedItem()) {
        // Category and name are copied out before the row is touched, since a rebuild in answer to
        // the deletion would delete it. Deselecting first makes itemSelectionChanged tell the
        // model that nothing is selected.
        void *category = item->getCategory();
        symbol *name = item->getName();
        item->setSelected(false, true);
        projectview_ask(model(), "deleteitem", category, name);
    }
    return false;
}

void ProjectViewComponent::restoreSelection(void *category, symbol *name)
{
    for (int i = 0; i < root_->getNumSubItems(); ++i) {
        auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root_->getSubItem(i));
        if (!header || header->getCategory() != category)
            continue;
        // Names are compared as pointers, which works because gensym gives one symbol per text.
        // The first match is selected and ends the search.
        for (int j = 0; j < header->getNumSubItems(); ++j)
            if (auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(j)); item && item->getName() == name) {
                item->setSelected(true, true);
                return;
            }
    }
}

namespace {

/* One item of a category with the implicit items under it; whether it stays. */
bool addImplicit(ProjectViewComponent *owner, object *model, ProjectItem *item, void *category, symbol *name,
                 const std::string &pattern)
{
    long count = 0;
    atom *av = nullptr;
    bool any = false;
    if (projectview_ask(model, "getimplicititemsforcategoryitem", category, name, &count, &av) == 0 && av) {
        std::vector<project_itemref *> group;
        // Sorts one run of references by name without regard to case and turns them into child
        // rows. Each reference is freed once its category and name have been passed on, so the
        // group must not be read again before it is cleared.
        auto flush = [&] {
            std::stable_sort(group.begin(), group.end(),
                             [](project_itemref *a, project_itemref *b) { return caseless(a->name, b->name) < 0; });
            for (project_itemref *r : group) {
                item->addSubItem(new ProjectItem(owner, r->category, r->name));
                sysmem_freeptr(r);
                any = true;
            }
            group.clear();
        };
        for (long i = 0; i < count; ++i) {
            auto *r = (project_itemref *)atom_getobj(av + i);
            if (!r)
                continue;
            // The model's references belong to this function once returned, so one that the filter
            // rejects has to be freed here, as it never reaches flush.
            if (!matches(pattern, r->name)) {
                sysmem_freeptr(r);
                continue;
            }
            // A change of category closes the current run, so sorting never mixes categories.
            // Names b, a in one category followed by C in the next come out as a, b, C. The flush
            // after the loop adds the last run.
            if (!group.empty() && group.back()->category != r->category)
                flush();
            group.push_back(r);
        }
        flush();
    }
    sysmem_freeptr(av);
    // A matching child keeps its parent: with the filter "foo", an item "Bar" stays if "foobar" is
    // under it. A matching parent does not bring back children that failed the filter.
    return pattern.empty() || any || matches(pattern, name);
}

} // namespace

void ProjectViewComponent::regenerateTree()
{
    if (!tree_)
        return;
    object *m = model();
    bool restore = false;
    if (ProjectItem *item = selectedItem()) {
        // The model must note the selection before clearSubItems, which deletes the selected row
        // along with all the others.
        projectview_ask(m, "regenerate_cacheselection", item->getCategory(), item->getName());
        restore = true;
    }
    root_->clearSubItems();
    symbol *filter = box_ ? object_attr_getsym(box_, VEK_SYM("filtertext")) : nullptr;
    const std::string pattern = squeezed(filter ? filter->name : "");
    const long viewmode = m ? object_attr_getlong(m, VEK_SYM("viewmode")) : 0;
    const long ncats = projectview_ask(m, "getnumcategories");
    for (long c = 0; c < ncats; ++c) {
        // m cannot be null inside the loop, because a missing model answers 0 categories.
        const long sortmode = object_attr_getlong(m, VEK_SYM("sortmode"));
        void *category = (void *)(t_ptr_int)projectview_ask(m, "getcategoryreference", (void *)(t_ptr_int)c);
        long count = 0;
        atom *av = nullptr;
        // View mode 0 lists only the explicit items here and nests the implicit ones under them
        // through addImplicit. Any other mode takes all items as one flat list.
        if (projectview_ask(m, viewmode ? "getitemsforcategory" : "getexplicititemsforcategory", category, &count,
                            &av) != 0 ||
            !av || count <= 0) {
            sysmem_freeptr(av);
            continue;
        }
        auto header = std::make_unique<ProjectCategoryHeaderItem>(this, category, false);
        std::vector<std::pair<juce::String, ProjectItem *>> list; /* the sort key with each row */
        list.reserve((size_t)count);
        for (long i = 0; i < count; ++i) {
            symbol *name = atom_getsym(av + i);
            auto item = std::make_unique<ProjectItem>(this, category, name);
            const bool stays = viewmode ? matches(pattern, name) : addImplicit(this, m, item.get(), category, name, pattern);
            // Ownership leaves the unique_ptr only for rows that stay; a rejected row is deleted
            // at the end of the pass. The sort key is left empty when no sorting is asked for.
            if (stays)
                list.push_back({sortmode ? juce::String::fromUTF8(name->name) : juce::String(), item.release()});
        }
        // Mode 0 keeps the model's order, 1 sorts upwards and any other value downwards: alpha,
        // Beta in mode 1 becomes Beta, alpha in mode 2. The sort is stable, so names that differ
        // only in case keep their order.
        if (sortmode)
            std::stable_sort(list.begin(), list.end(), [sortmode](const auto &a, const auto &b) {
                const int d = a.first.compareIgnoreCase(b.first);
                return sortmode == 1 ? d < 0 : d > 0;
            });
        for (auto &entry : list)
            header->addSubItem(entry.second);
        // A header whose items were all filtered out is not added and is deleted with its
        // unique_ptr.
        if (header->getNumSubItems() > 0)
            root_->addSubItem(header.release());
        sysmem_freeptr(av);
    }
    // The selection can be restored only now, when the new rows hang under the root and can be
    // found.
    if (restore)
        projectview_ask(m, "regenerate_restoreselection");
    root_->treeHasChanged();
    repaint();
}
