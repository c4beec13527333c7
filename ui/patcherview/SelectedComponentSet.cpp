#include "ui/patcherview/SelectedComponentSet.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"

#include <algorithm>
#include <unordered_set>

const juce::Identifier SelectableComponent::PROP_SELECTED("selected");

void SelectedComponentSet::itemSelected(SelectableComponent *c)
{
    if (quiet_)
        return;
    if (!c->canSelect()) {
        quiet_ = true;
        deselect(c);
        quiet_ = false;
        return;
    }
    changed(c, true);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *c)
{
    if (!quiet_)
        changed(c, false);
}

void SelectedComponentSet::changed(SelectableComponent *c, bool selected)
{
    c->getProperties().set(SelectableComponent::PROP_SELECTED, selected);
    c->selectionStatusChanged(selected);
    symbol *kind = c->getType();
    const bool box = kind == VEK_SYM("box");
    if (selected && !box)
        c->toFront(false);
    patcherview_touch((t_patcherview *)canvas_->getView(), box ? "selectedboxes" : "selectedlines");
    updateComponent(c);
    canvas_->notifySelectionChanged(kind);
}

void SelectedComponentSet::setSelectedComponents(const juce::Array<SelectableComponent *> &array)
{
    if (array.isEmpty()) {
        deselectAll();
        return;
    }
    const std::unordered_set<SelectableComponent *> wanted(array.begin(), array.end());
    std::vector<SelectableComponent *> going;
    for (SelectableComponent *c : *this)
        if (!wanted.count(c))
            going.push_back(c);
    for (SelectableComponent *c : going)
        deselect(c);
    for (SelectableComponent *c : array)
        addToSelection(c);
    /* the selection keeps the array's order: a reorder tells no one */
    std::vector<SelectableComponent *> order;
    std::unordered_set<SelectableComponent *> seen;
    for (SelectableComponent *c : array)
        if (isSelected(c) && seen.insert(c).second)
            order.push_back(c);
    if (std::equal(order.begin(), order.end(), begin(), end()))
        return;
    quiet_ = true;
    deselectAll();
    for (SelectableComponent *c : order)
        addToSelection(c);
    quiet_ = false;
}

void SelectedComponentSet::updateComponent(SelectableComponent *c)
{
    if (c->getType() == VEK_SYM("box"))
        canvas_->updateSizingHandles(static_cast<BoxComponent *>(c));
}

long fill_object_list(const std::vector<object *> &objects, long *count, atom **list, long lead, long trail)
{
    if (!count || !list)
        return -1;
    const long n = lead + (long)objects.size() + trail;
    if (*count == 0) {
        *list = n ? (atom *)sysmem_newptrclear(n * (long)sizeof(atom)) : nullptr;
        if (n && !*list)
            return -1;
    } else if (*count < n)
        return -1;
    for (long i = 0; i < n; i++)
        if (i < lead || i >= lead + (long)objects.size())
            (*list)[i] = atom{};
        else
            atom_setobj(*list + i, objects[(size_t)(i - lead)]);
    *count = n;
    return 0;
}

long SelectedComponentSet::getSelectedObjects(long *count, atom **list, long lead, long trail) const
{
    std::vector<object *> objects;
    for (SelectableComponent *c : *this)
        objects.push_back(c->getObject());
    return fill_object_list(objects, count, list, lead, trail);
}

void SelectedComponentSet::forget()
{
    quiet_ = true;
    deselectAll();
    quiet_ = false;
}
