/* The canvas under a drag: which snapping applies, the snapped drop point,
 * and canvas points in patcher coordinates. */
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jpatcher.h"

void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects) const
{
    const juce::ModifierKeys keys = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool gridsnap = object_attr_getchar(view_, VEK_SYM("gridsnap")) != 0;
    const bool snaptoobjects = object_attr_getchar(view_, VEK_SYM("snaptoobjects")) != 0;
    grid = gridsnap, objects = snaptoobjects;
    const bool toggle = keys.isAltDown();
    if (!gridsnap && !snaptoobjects) {
        grid = toggle; /* the modifiers switch snapping on */
        objects = keys.isCtrlDown();
    } else if (keys.isCtrlDown()) {
        grid = objects = false; /* Ctrl switches it off */
    } else if (toggle) {
        grid = !gridsnap, objects = !snaptoobjects; /* Alt inverts both */
    }
}

juce::Point<double> PatcherComponent::snapDragPoint(juce::Point<double> p, bool colour) const
{
    if (colour || patcherview_get_locked(view_))
        return p;
    bool grid = false, objects = false;
    getEffectiveSnapSettings(grid, objects);
    auto *patcher = (_jpatcher *)patcher_;
    double x = p.x, y = p.y;
    bool snapped = false;
    if (objects) {
        snapped = jpatcher_snappointtoobject(patcher, view_, &x, &y, 0, nullptr, 3.0, 0, nullptr, 1) != nullptr;
        snapped = jpatcher_snappointtoobject(patcher, view_, &x, &y, 0, nullptr, 3.0, 0, nullptr, 2) != nullptr || snapped;
    }
    if (grid && !snapped)
        jpatcher_snappointtogrid(patcher, &x, &y);
    return {x, y};
}

juce::Point<double> PatcherComponent::canvasToPatcher(juce::Point<int> p) const
{
    const juce::Point<int> c = content_->getLocalPoint(this, p);
    return zoom_->toPatcher(c.x, c.y);
}

void PatcherComponent::setDragActive(bool on)
{
    if (on == dragActive_)
        return;
    dragActive_ = on;
    repaint();
}

void PatcherComponent::paintOverChildren(juce::Graphics &g)
{
    if (!dragActive_)
        return;
    g.setColour(juce::Colour(0xff4a90d9));
    g.drawRect(getLocalBounds(), 2);
}
