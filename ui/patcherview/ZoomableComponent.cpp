/* The zoom controller and the components it places. Every zoomable
 * component's bounds come from one rule (ZoomController::toContent of its
 * patcher rectangle's corners), so the controller can re-place them all
 * after any change of zoom or offset. */
#include "ui/patcherview/ZoomableComponent.h"

// Turns zoom and offset into pixel bounds and pushes every change of either down the component
// tree. A component answers its rectangle in patcher units, the controller rounds its corners to
// pixels, and place applies the result only if it differs. Painting goes through the same
// controller's transform, which holds the scale but not the offset, since each component paints
// from its own origin.
void ZoomController::ZoomTo(double zoom)
{
    zoom_ = zoom;
    transform_ = juce::AffineTransform::scale((float)zoom);
    inverse_ = transform_.inverted();
    updateAll();
}

void ZoomController::setWorldOffset(juce::Point<int> offset)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    updateAll();
}

juce::Point<int> ZoomController::toContent(double x, double y) const
{
    // The offset is added after rounding, so scrolling shifts everything by whole pixels: zoom
    // 1.5, x 3 and offset -10 give 5 - 10 = -5.
    return {vek_round(zoom_ * x) + offset_.x, vek_round(zoom_ * y) + offset_.y};
}

juce::Point<double> ZoomController::toPatcher(double x, double y) const
{
    return {(x - offset_.x) / zoom_, (y - offset_.y) / zoom_};
}

juce::Rectangle<int> ZoomController::toContent(double x, double y, double w, double h) const
{
    // Rounding corners rather than sizes keeps neighbours touching: at zoom 1.5, x 1 with width 1
    // spans pixels 2 to 3, and a box at x 2 starts at 3.
    return juce::Rectangle<int>::leftTopRightBottom(toContent(x, y).x, toContent(x, y).y, toContent(x + w, y + h).x,
                                                     toContent(x + w, y + h).y);
}

namespace {
void update_below(juce::Component *c)
{
    for (juce::Component *child : c->getChildren()) {
        // The walk stops at a zoomable component; whatever is nested inside it is left to its own
        // updateComponentBounds.
        if (auto *z = dynamic_cast<ZoomableComponent *>(child))
            z->updateComponentBounds();
        else
            update_below(child);
    }
}
} // namespace

void ZoomController::updateAll()
{
    if (content_)
        update_below(content_);
}

juce::Rectangle<int> ZoomableComponent::getComponentBounds()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    return zoom_.toContent(x, y, w, h);
}

void ZoomableComponent::updateComponentBounds() { place(getComponentBounds()); }

void ZoomableComponent::place(const juce::Rectangle<int> &bounds)
{
    if (bounds == getBounds())
        return;
    // The focus test includes children, since hiding the component would take the focus from them.
    if (!isVisible() || !placesQuietly() || hasKeyboardFocus(true)) {
        setBounds(bounds);
        return;
    }
    setVisible(false);
    setBounds(bounds);
    setVisible(true);
}

void ZoomableComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paint(juce::Graphics &g)
{
    painted_ = true;
    paint(g, zoom_.getTransform());
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g) { paintOverChildren(g, zoom_.getTransform()); }

void take_from_parent(juce::Component &c, int *hint, bool tell)
{
    juce::Component *parent = c.getParentComponent();
    if (!parent)
        return;
    auto take = [&](int i) {
        if (!tell)
            c.setVisible(false); /* the parent repaints where it was */
        parent->removeChildComponent(i);
        if (hint)
            *hint = i;
    };
    // Taking a child moves later siblings down by one, so the next in order stands at the hint
    // itself, and at one less when going backwards. An index out of range gives null and matches
    // nothing; a miss falls through to the full search.
    if (hint)
        for (int i : {*hint, *hint - 1, *hint + 1})
            if (parent->getChildComponent(i) == &c)
                return take(i);
    for (int i = parent->getNumChildComponents(); --i >= 0;)
        if (parent->getChildComponent(i) == &c)
            return take(i);
}
