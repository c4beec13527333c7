/* The canvas's selections as object lists, its hidden boxes and cords,
 * the cord hit test of a mouse event and the auto-lock of unselected
 * boxes, and what the canvas does after each change of a selection set.
 * The cord selection holds only components in the cord table (a freed
 * cord's component leaves it with the table entry), so every pointer in it
 * is live. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patcherview/ViewHolderBoxComponent.h"
#include "environment/preferences.h"

#include <algorithm>
#include <cmath>

namespace {

/* What an atom names among the canvas's cords: a cord or its moniker. */
PatchlineComponent *component_of(PatcherComponent *canvas, const atom *a)
{
    object *o = (object *)atom_getobj(a);
    if (!o)
        return nullptr;
    // The object is tried as a cord first, and only then looked up as a moniker through the
    // patcher. An object that is neither gives null, and the callers leave it out.
    if (PatchlineComponent *c = canvas->getPatchlineComponent(o))
        return c;
    return canvas->getPatchlineComponent((object *)jpatcher_objectformoniker((_jpatcher *)canvas->getPatcher(), o));
}

/* The objects of the components whose "hidden" is on: 0 and a new list,
 * or -1, count 0 and no list when there is none. */
template <class Components, class C, class Hidden>
long hidden_list(const Components &components, object *(C::*get)() const, Hidden hidden,
                 long *count, atom **list)
{
    // Without both result pointers the answer is also -1, and neither is written.
    if (!count || !list)
        return -1;
    *count = 0, *list = nullptr;
    std::vector<object *> found;
    for (const auto &c : components)
        if (hidden(((*c).*get)()))
            found.push_back(((*c).*get)());
    return found.empty() ? -1 : fill_object_list(found, count, list);
}

/* Every component's object hidden exactly when listed. */
template <class Components, class C, class Set>
void set_hidden(const Components &components, object *(C::*get)() const,
                const std::vector<object *> &listed, Set set)
{
    // Every component is set, not just the listed ones, so an empty list shows them all again.
    for (const auto &c : components) {
        object *o = ((*c).*get)();
        set(o, std::find(listed.begin(), listed.end(), o) != listed.end());
    }
}

} // namespace

void PatcherComponent::setSelectedLines(long count, atom *lines)
{
    // In presentation the call is ignored and the cord selection stays as it was.
    if (getPresentation())
        return;
    juce::Array<SelectableComponent *> next;
    // A null list is read as an empty one whatever the count, and so clears the selection.
    for (long i = 0; i < count && lines; i++)
        if (PatchlineComponent *c = component_of(this, lines + i))
            next.add(c);
    selectedLines_.setSelectedComponents(next);
}

long PatcherComponent::getSelectedLines(long *count, atom **lines)
{
    if (reportsNoSelection(count, lines))
        return -1;
    return selectedLines_.getSelectedObjects(count, lines, 0, 0);
}

long PatcherComponent::getHiddenLines(long *count, atom **lines)
{
    return hidden_list(lines_, &PatchlineComponent::getObject,
                       [](object *o) { return jpatchline_get_hidden((_jpatchline *)o) != 0; }, count, lines);
}

long PatcherComponent::setHiddenLines(long count, atom *lines)
{
    // Atoms are first resolved to cord objects, so a moniker and its cord match the same component
    // in set_hidden.
    std::vector<object *> listed;
    for (long i = 0; i < count && lines; i++)
        if (PatchlineComponent *c = component_of(this, lines + i))
            listed.push_back(c->getObject());
    set_hidden(lines_, &PatchlineComponent::getObject, listed,
               [](object *o, bool hide) { jpatchline_set_hidden((_jpatchline *)o, hide ? 1 : 0); });
    return 0;
}

PatchlineHandleComponent *PatcherComponent::getHoveredHandle() const
{
    // The cast relies on setHoveredHandle, which stores a PatchlineHandleComponent here.
    return static_cast<PatchlineHandleComponent *>(hoveredHandle_.getComponent());
}

void PatcherComponent::setHoveredHandle(PatchlineHandleComponent *h) { hoveredHandle_ = h; }

PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment)
{
    // A hovered handle decides the cord without a geometric test, and segment is then left
    // unwritten.
    if (PatchlineHandleComponent *h = getHoveredHandle())
        return h->getPatchlineComponent();
    if (!cordLayer_.isVisible())
        return nullptr;
    // The side of the square tested around the pointer grows with the zoom: 3.5 rounds to 4 at
    // zoom 1, and zoom 2 gives 7. At zoom 0.25 the 0.875 rounds to 1, the smallest side used.
    int t = (int)std::nearbyint((float)zoom_->getZoom() * 3.5f);
    if (t < 2)
        t = 1;
    /* the pointer in the cords' layer, found once for all cords there */
    const juce::Point<int> inLayer = e.getEventRelativeTo(&cordLayer_).getPosition();
    auto try_cord = [&](PatchlineComponent *c) {
        if (!c->isVisible())
            return false;
        // The test takes points in the coordinates of the cord's parent. The shared point fits
        // only a cord lying untransformed in the cord layer; for another one the point is taken
        // relative to the cord and its position added.
        const juce::Point<int> p = c->getParentComponent() == &cordLayer_ && !c->isTransformed()
                                       ? inLayer
                                       : e.getEventRelativeTo(c).getPosition() + c->getPosition();
        return c->intersects({p.x - t / 2, p.y - t / 2, t, t}, segment);
    };
    // Selected cords come first, so where cords cross, the selected one is found even if another
    // stands earlier in lines_.
    for (PatchlineComponent *c : selectedLines_)
        if (try_cord(c))
            return c;
    for (const auto &c : lines_)
        if (try_cord(c.get()))
            return c.get();
    return nullptr;
}

bool PatcherComponent::hitTest(int x, int y)
{
    auto *holder = findParentComponentOfClass<ViewHolderBoxComponent>();
    // Applies only to a locked canvas shown inside a box of another one. Returning false makes the
    // mouse event miss this canvas, so a component behind it can receive it.
    if (holder && getLocked()) {
        const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
        if ((holder->lockedDragScroll() && mods.isCommandDown() && mods.isShiftDown()) ||
            (preferences_getlong("helpinlockedpatchers") && mods.isAltDown()))
            return false;
    }
    return juce::Component::hitTest(x, y);
}

bool PatcherComponent::reportsNoSelection(long *count, atom **list) const
{
    // While mapping is enabled the selection getters report nothing: the results are cleared,
    // where given, and the caller returns -1. The selection itself is not changed.
    if (!object_attr_getchar(view_, VEK_SYM("ismappingenabled")))
        return false;
    if (count)
        *count = 0;
    if (list)
        *list = nullptr;
    return true;
}

long PatcherComponent::getSelectedBoxes(long *count, atom **list, long lead, long trail)
{
    if (reportsNoSelection(count, list))
        return -1;
    return selected_.getSelectedObjects(count, list, lead, trail);
}

void PatcherComponent::setSelectedBoxes(long count, atom *list)
{
    std::vector<BoxComponent *> next;
    for (long i = 0; i < count && list; i++) {
        _jbox *b = jpatcher_boxfromatom((_jpatcher *)patcher_, list + i);
        BoxComponent *c = b ? getBoxComponent((object *)b) : nullptr;
        // In presentation, boxes that do not belong to it are dropped, so a selection made from a
        // list holds none of them.
        if (c && (!getPresentation() || jbox_get_presentation(b)))
            next.push_back(c);
    }
    setSelectedBoxes(next);
}

std::vector<BoxComponent *> PatcherComponent::getSelectedBoxes() const { return selected_; }

std::vector<PatchlineComponent *> PatcherComponent::getSelectedPatchlines() const { return selectedLines_; }

void PatcherComponent::notifySelectionChanged(symbol *kind)
{
    lastDuplicate_ = {0, 0, 0, 0};
    // A selection change in the middle of a gesture is only noted here, in the press state.
    if (hasGesture())
        press_.pendingFinished = true;
    if (!press_.down) /* a press's own band or click keeps it: its release decides */
        scaleTool_.reset();
    if (kind == VEK_SYM("patchline"))
        for (PatchlineComponent *c : selectedLines_)
            c->updateBadge();
}

long PatcherComponent::getHiddenBoxes(long *count, atom **list)
{
    return hidden_list(boxes_, &BoxComponent::getBox, [](object *o) { return jbox_get_hidden((_jbox *)o) != 0; },
                       count, list);
}

long PatcherComponent::setHiddenBoxes(long count, atom *list)
{
    // Boxes are resolved through the patcher rather than the component table. A listed box without
    // a component on this canvas has no effect, since set_hidden walks the components.
    std::vector<object *> listed;
    for (long i = 0; i < count && list; i++)
        if (_jbox *b = jpatcher_boxfromatom((_jpatcher *)patcher_, list + i))
            listed.push_back((object *)b);
    set_hidden(boxes_, &BoxComponent::getBox, listed,
               [](object *o, bool hide) { jbox_set_hidden((_jbox *)o, hide ? 1 : 0); });
    return 0;
}

bool PatcherComponent::getAutoLockUnselected(BoxComponent *box)
{
    const long a = (long)object_attr_getlong(view_, VEK_SYM("autolockunselected"));
    // Without a box the answer is the view's setting alone; with the setting off, no box is asked.
    if (!box || a == 0)
        return a != 0;
    _jbox *b = (_jbox *)box->getBox();
    if (jbox_get_ignoreclick(b))
        return false;
    // A box can opt out through its own noautolockunselected method by returning nonzero; a box
    // without that method follows the view.
    return !(zgetfn((object *)b, VEK_SYM("noautolockunselected")) && object_method(b, VEK_SYM("noautolockunselected")));
}
