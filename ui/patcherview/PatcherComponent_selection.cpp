/* The canvas's cord selection, its hidden cords and the cord hit test of a
 * mouse event. The cord selection holds only components in the cord
 * table (a freed cord's component leaves it with the table entry), so
 * every pointer in it is live. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <cmath>

namespace {

/* What an atom names among the canvas's cords: a cord or its moniker. */
PatchlineComponent *component_of(PatcherComponent *canvas, const atom *a)
{
    object *o = (object *)atom_getobj(a);
    if (!o)
        return nullptr;
    if (PatchlineComponent *c = canvas->getPatchlineComponent(o))
        return c;
    return canvas->getPatchlineComponent((object *)jpatcher_objectformoniker((_jpatcher *)canvas->getPatcher(), o));
}

/* Objects into a list: a new one when *count is 0, else the caller's; -1 when too short. */
long fill_list(const std::vector<object *> &objects, long *count, atom **list)
{
    if (!count || !list)
        return -1;
    const long n = (long)objects.size();
    if (*count == 0) {
        *list = n ? (atom *)sysmem_newptr(n * (long)sizeof(atom)) : nullptr;
        if (n && !*list)
            return -1;
    } else if (*count < n)
        return -1;
    for (long i = 0; i < n; i++)
        atom_setobj(*list + i, objects[(size_t)i]);
    *count = n;
    return 0;
}

void set_selected(PatchlineComponent *c, bool selected)
{
    c->getProperties().set("selected", selected);
    c->selectionStatusChanged(selected);
    if (selected)
        c->toFront(false);
    c->repaint();
}

} // namespace

void PatcherComponent::setSelectedLines(long count, atom *lines)
{
    if (getPresentation())
        return;
    std::vector<PatchlineComponent *> next;
    for (long i = 0; i < count && lines; i++)
        if (PatchlineComponent *c = component_of(this, lines + i))
            if (std::find(next.begin(), next.end(), c) == next.end())
                next.push_back(c);
    for (PatchlineComponent *c : selectedLines_)
        if (std::find(next.begin(), next.end(), c) == next.end())
            set_selected(c, false);
    for (PatchlineComponent *c : next)
        if (!c->isSelected())
            set_selected(c, true);
    selectedLines_.swap(next);
    patcherview_touch((t_patcherview *)view_, "selectedlines");
}

long PatcherComponent::getSelectedLines(long *count, atom **lines)
{
    std::vector<object *> objects;
    for (PatchlineComponent *c : selectedLines_)
        objects.push_back(c->getObject());
    return fill_list(objects, count, lines);
}

long PatcherComponent::getHiddenLines(long *count, atom **lines)
{
    if (!count || !lines)
        return -1;
    *count = 0, *lines = nullptr;
    std::vector<object *> hidden;
    for (const auto &c : lines_)
        if (jpatchline_get_hidden((_jpatchline *)c->getObject()))
            hidden.push_back(c->getObject());
    if (hidden.empty())
        return -1;
    return fill_list(hidden, count, lines);
}

long PatcherComponent::setHiddenLines(long count, atom *lines)
{
    std::vector<PatchlineComponent *> listed;
    for (long i = 0; i < count && lines; i++)
        if (PatchlineComponent *c = component_of(this, lines + i))
            listed.push_back(c);
    for (const auto &c : lines_) {
        const bool hide = std::find(listed.begin(), listed.end(), c.get()) != listed.end();
        jpatchline_set_hidden((_jpatchline *)c->getObject(), hide ? 1 : 0);
    }
    return 0;
}

PatchlineHandleComponent *PatcherComponent::getHoveredHandle() const
{
    return static_cast<PatchlineHandleComponent *>(hoveredHandle_.getComponent());
}

void PatcherComponent::setHoveredHandle(PatchlineHandleComponent *h) { hoveredHandle_ = h; }

PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment)
{
    if (PatchlineHandleComponent *h = getHoveredHandle())
        return h->getPatchlineComponent();
    if (!cordLayer_.isVisible())
        return nullptr;
    int t = (int)std::nearbyint((float)zoom_->getZoom() * 3.5f);
    if (t < 2)
        t = 1;
    auto try_cord = [&](PatchlineComponent *c) {
        if (!c->isVisible())
            return false;
        const juce::Point<int> p = e.getEventRelativeTo(c).getPosition() + c->getPosition();
        return c->intersects({p.x - t / 2, p.y - t / 2, t, t}, segment);
    };
    for (PatchlineComponent *c : selectedLines_)
        if (try_cord(c))
            return c;
    for (const auto &c : lines_)
        if (try_cord(c.get()))
            return c.get();
    return nullptr;
}
