/*
 * Keeps the selected components in two containers, a vector for their order and a hash set for
 * membership, that change together. Each change then passes through itemSelected or itemDeselected
 * to changed, which tells the component, the view and the canvas. The quiet_ flag cuts that path,
 * so the set can be rebuilt or emptied unannounced. Replacing the whole selection uses the same
 * path with batch_ on, which gathers the kinds and holds the canvas's notification back to the
 * end.
 */
#include "ui/patcherview/SelectedComponentSet.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

const juce::Identifier SelectableComponent::PROP_SELECTED("selected");

void SelectedComponentSet::addToSelection(SelectableComponent *c)
{
    if (!members_.insert(c).second)
        return;
    // Both containers must hold the component before itemSelected runs, because a refusal there
    // calls deselect, which looks for it in both.
    items_.push_back(c);
    itemSelected(c);
}

void SelectedComponentSet::deselect(SelectableComponent *c)
{
    if (!members_.erase(c))
        return;
    /* from the last: the latest joined go first, mostly */
    auto it = std::find(items_.rbegin(), items_.rend(), c);
    if (it != items_.rend())
        items_.erase(std::next(it).base());
    itemDeselected(c);
}

void SelectedComponentSet::deselectAll()
{
    while (!items_.empty()) {
        // The component is out of both containers before it is told, and the loop reads items_
        // afresh each turn, so a callback that changes the set upsets no iterator.
        SelectableComponent *c = items_.back();
        items_.pop_back();
        members_.erase(c);
        itemDeselected(c);
    }
}

void SelectedComponentSet::itemSelected(SelectableComponent *c)
{
    if (quiet_)
        return;
    if (!c->canSelect()) {
        // The refused component was never announced as selected, so it must leave unannounced too.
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
    notify(kind);
}

void SelectedComponentSet::notify(symbol *kind)
{
    if (!batch_)
        canvas_->notifySelectionChanged(kind);
    else if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end())
        kinds_.push_back(kind);
}

void SelectedComponentSet::setSelectedComponents(const juce::Array<SelectableComponent *> &array)
{
    /* the canvas hears of each kind changed once, when all have changed */
    struct Batch {
        // The destructor does the announcing, so it covers each return from setSelection. It
        // clears batch_ and takes the kinds out first: a listener that changes the selection again
        // then notifies directly and can't disturb the loop.
        SelectedComponentSet &set;
        ~Batch()
        {
            set.batch_ = false;
            set.coming_ = 0;
            std::vector<symbol *> kinds;
            kinds.swap(set.kinds_);
            for (symbol *k : kinds)
                set.canvas_->notifySelectionChanged(k);
        }
    } batch{*this};
    batch_ = true;
    coming_ = (size_t)array.size();
    setSelection(array);
}

void SelectedComponentSet::setSelection(const juce::Array<SelectableComponent *> &array)
{
    if (array.isEmpty()) {
        deselectAll();
        return;
    }
    const std::unordered_set<SelectableComponent *> wanted(array.begin(), array.end());
    /* the going leave together, then each is told, in selection order */
    std::vector<SelectableComponent *> going, kept;
    for (SelectableComponent *c : items_)
        (wanted.count(c) ? kept : going).push_back(c);
    if (!going.empty()) {
        items_.swap(kept);
        for (SelectableComponent *c : going)
            members_.erase(c);
        for (SelectableComponent *c : going)
            itemDeselected(c);
    }
    for (SelectableComponent *c : array)
        addToSelection(c);
    /* the selection keeps the array's order: a reorder tells no one */
    std::vector<SelectableComponent *> order;
    // Duplicates and refused components drop out here: the array a, b, a gives the order a, b.
    // With the selection a, b, c and the array c, a, the steps above leave a, c, which differs
    // from c, a and is rebuilt below.
    std::unordered_set<SelectableComponent *> seen;
    for (SelectableComponent *c : array)
        if (isSelected(c) && seen.insert(c).second)
            order.push_back(c);
    if (order == items_)
        return;
    // While quiet, itemSelected returns before it asks canSelect, so the rebuild can't lose a
    // component already accepted.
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
    // With lead 1, two objects and trail 1, n is 4 and the objects land at 1 and 2. A total of 0
    // gives a null list and still succeeds.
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
    for (SelectableComponent *c : items_)
        objects.push_back(c->getObject());
    return fill_object_list(objects, count, list, lead, trail);
}

void SelectedComponentSet::forget()
{
    // changed isn't reached, so the components keep the PROP_SELECTED they had.
    quiet_ = true;
    deselectAll();
    quiet_ = false;
}
