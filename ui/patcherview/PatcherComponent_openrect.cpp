/* Sizing the patcher's initial window area by dragging its right or bottom
 * edge on the unlocked canvas, one undo step a drag; a device's area sizes
 * its width only. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/jpatchercontroller.h"

#include <algorithm>
#include <cmath>

namespace {

/* The area's four values, its width and height those of the device for one. */
void area_of(object *patcher, bool device, double r[4])
{
    // Cleared first so that a value the attribute does not fill reads as 0.
    r[0] = r[1] = r[2] = r[3] = 0;
    object_attr_getdouble_array(patcher, VEK_SYM("openrect"), 4, r);
    if (device) {
        // Only the size is replaced; the position in r[0] and r[1] stays that of the openrect.
        r[2] = object_attr_getfloat(patcher, VEK_SYM("devicewidth"));
        r[3] = object_attr_getfloat(patcher, VEK_SYM("deviceheight"));
    }
}

} // namespace

bool PatcherComponent::canSizeOpenRect(double x, double y, bool &width, bool &height, bool &device) const
{
    // Both directions are allowed unless the view's owner has a cansizeopenrect method that
    // changes these values.
    long allowWidth = 1, allowHeight = 1;
    object *owner = object_attr_get(view_, VEK_SYM("owner")) ? (object *)object_attr_getobj(view_, VEK_SYM("owner"))
                                                              : nullptr;
    if (owner && zgetfn(owner, VEK_SYM("cansizeopenrect")))
        object_method(owner, VEK_SYM("cansizeopenrect"), &allowWidth, &allowHeight);
    // An owner that refuses the height marks the area as a device's. This is set even when the
    // result is false.
    device = !allowHeight;
    double r[4];
    area_of(patcher_, device, r);
    const double w = r[2], h = r[3];
    // With an area of 400 by 300, x from 398 to 402 takes the right edge as long as y is below
    // 302, so (401, 301) takes both edges. A height under 1 sets no limit on y.
    width = allowWidth && w > 0 && std::fabs(x - w) <= 2 && (h < 1 || y < h + 2);
    height = allowHeight && h != 0 && std::fabs(y - h) <= 2 && (w < 1 || x < w + 2);
    return width || height;
}

bool PatcherComponent::beginSizeOpenRect(const juce::MouseEvent &e)
{
    const juce::Point<double> p = patcherPoint(e);
    bool width = false, height = false, device = false;
    // Tested before anything is started, so a press away from the edges leaves no gesture and no
    // open undo step.
    if (!canSizeOpenRect(p.x, p.y, width, height, device))
        return false;
    OpenRectGesture &g = startGesture<OpenRectGesture>();
    area_of(patcher_, device, g.start);
    g.downX = p.x, g.downY = p.y;
    g.width = width, g.height = height, g.device = device;
    step_.begin(device ? "Change Device Width" : "Change Initial Window Position");
    for (auto &l : componentListeners_)
        l->sizeOpenRectBegin(this);
    return true;
}

void PatcherComponent::dragOpenRect(const juce::MouseEvent &e)
{
    OpenRectGesture *g = gesture<OpenRectGesture>();
    _jpatchercontroller *c = controller();
    if (!g || !c)
        return;
    const juce::Point<double> p = patcherPoint(e);
    // The pointer's travel is added to the start width: from 400, a press at 401 dragged to 451
    // gives 450, so the edge does not jump to the pointer. An edge that is not held keeps its
    // start value, and a held one stops at 5.
    const double w = g->width ? std::max(5.0, g->start[2] + p.x - g->downX) : g->start[2];
    const double h = g->height ? std::max(5.0, g->start[3] + p.y - g->downY) : g->start[3];
    if (g->device) {
        atom a;
        atom_setfloat(&a, w);
        jpatchercontroller_setpatcherattr(c, VEK_SYM("devicewidth"), 1, &a);
    } else {
        atom a[4];
        // The attribute is set as a whole, so the position goes back as it was at the press.
        atom_setfloat(a, g->start[0]), atom_setfloat(a + 1, g->start[1]);
        atom_setfloat(a + 2, w), atom_setfloat(a + 3, h);
        jpatchercontroller_setpatcherattr(c, VEK_SYM("openrect"), 4, a);
    }
    content_->repaint();
    for (auto &l : componentListeners_)
        l->sizedOpenRect(this);
}

void PatcherComponent::endSizeOpenRect()
{
    if (!gesture<OpenRectGesture>())
        return;
    // Listeners are told before the gesture is dropped, so they can still find it running.
    for (auto &l : componentListeners_)
        l->sizeOpenRectEnd(this);
    gesture_.emplace<std::monostate>();
}

void PatcherComponent::showOpenRectCursor(const juce::MouseEvent &e)
{
    bool width = false, height = false, device = false;
    const juce::Point<double> p = patcherPoint(e);
    // The right edge counts 1 and the bottom edge 2, so 3 means the corner.
    const int edges =
        getLocked() || !canSizeOpenRect(p.x, p.y, width, height, device) ? 0 : (width ? 1 : 0) | (height ? 2 : 0);
    if (edges == 0 && openRectCursor_ == 0)
        return; /* the cursor is another's to set */
    // On leaving the edges the value goes from nonzero to 0 and the normal cursor is set once;
    // after that the test above returns early.
    openRectCursor_ = edges;
    using cursor = juce::MouseCursor;
    content_->setMouseCursor(edges == 3 ? cursor::BottomRightCornerResizeCursor
                             : edges == 1 ? cursor::RightEdgeResizeCursor
                             : edges == 2 ? cursor::BottomEdgeResizeCursor
                                          : cursor::NormalCursor);
}
