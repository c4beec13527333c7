/* The canvas under a drag: which snapping applies, the snapped drop point,
 * and canvas points in patcher coordinates. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/SizingPatcherComponentListener.h"
#include "patcher/accessors.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Combines the view's two snapping attributes with the modifier keys held at this moment;
// snapPoint calls it for each point, so pressing a key takes effect in mid-drag. Both outputs are
// always written.
void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects) const
{
    const juce::ModifierKeys keys = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool gridsnap = object_attr_getchar(view_, VEK_SYM("gridsnap")) != 0;
    const bool snaptoobjects = object_attr_getchar(view_, VEK_SYM("snaptoobjects")) != 0;
    grid = gridsnap, objects = snaptoobjects;
    const bool toggle = keys.isAltDown();
    // With both attributes off, each key adds one kind: Alt the grid, Ctrl the objects, and the
    // two together both.
    if (!gridsnap && !snaptoobjects) {
        grid = toggle; /* the modifiers switch snapping on */
        // Ctrl is tested before Alt, so holding both keys turns snapping off when an attribute is
        // on.
        objects = keys.isCtrlDown();
    } else if (keys.isCtrlDown()) {
        grid = objects = false; /* Ctrl switches it off */
    } else if (toggle) {
        // With gridsnap on and snaptoobjects off, for example, Alt gives objects without grid.
        grid = !gridsnap, objects = !snaptoobjects; /* Alt inverts both */
    }
}

juce::Point<double> PatcherComponent::snapDragPoint(juce::Point<double> p, bool colour) const
{
    // The cast is needed because snapPoint can change the guides; passing false for guides keeps
    // it from touching them.
    return const_cast<PatcherComponent *>(this)->snapPoint(p, colour, false);
}

juce::Point<double> PatcherComponent::snapDragPointShowingGuides(juce::Point<double> p, bool colour)
{
    return snapPoint(p, colour, true);
}

void PatcherComponent::deleteGuides()
{
    hguide_.reset();
    vguide_.reset();
}

juce::Point<double> PatcherComponent::snapPoint(juce::Point<double> p, bool colour, bool guides)
{
    if (colour)
        return p;
    // Old guides go before the lock test, so none stay behind when the view is locked or the new
    // point snaps to nothing.
    if (guides)
        deleteGuides();
    if (patcherview_get_locked(view_))
        return p;
    bool grid = false, objects = false;
    getEffectiveSnapSettings(grid, objects);
    auto *patcher = (_jpatcher *)patcher_;
    double x = p.x, y = p.y;
    bool snapped = false;
    if (objects) {
        // The two calls differ in their last argument: the first result places the vertical guide,
        // the second the horizontal one. The second call starts from the x and y the first left.
        _jbox *bx = jpatcher_snappointtoobject(patcher, view_, &x, &y, 0, nullptr, 3.0, 0, nullptr, 1);
        _jbox *by = jpatcher_snappointtoobject(patcher, view_, &x, &y, 0, nullptr, 3.0, 0, nullptr, 2);
        snapped = bx || by;
        auto show = [&](std::unique_ptr<ZoomableComponent> &slot, double x1, double y1, double x2, double y2) {
            slot = std::make_unique<AlignmentGuideComponent>(*zoom_, x1, y1, x2, y2);
            toolsLayer_.addAndMakeVisible(*slot);
            slot->updateComponentBounds();
        };
        _rect r{};
        // The guide joins the box's top edge and the point, whichever is higher first: a box at y
        // 40 and a point at y 100 give a line from 40 to 100.
        if (guides && bx && jbox_get_rect_for_view(bx, view_, &r) == VEK_ERR_NONE)
            show(vguide_, x, std::min(r.y, y), x, std::max(r.y, y));
        if (guides && by && jbox_get_rect_for_view(by, view_, &r) == VEK_ERR_NONE)
            show(hguide_, std::min(r.x, x), y, std::max(r.x, x), y);
    }
    // The grid is used only when no object was snapped to, as it could pull the point off that
    // alignment.
    if (grid && !snapped)
        jpatcher_snappointtogrid(patcher, &x, &y);
    return {x, y};
}

juce::Point<double> PatcherComponent::canvasToPatcher(juce::Point<int> p) const
{
    // Going through the content component first takes the scroll position into account; the zoom
    // is undone after that.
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
