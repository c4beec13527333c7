/* The drawer's divider bar (see the header). */
#include "ui/widgets/DividerComponent.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/jwind.h"

#include <algorithm>

// Turns a sideways drag into width requests for the listener and never resizes the drawer itself.
// mouseDown() stores the drawer's bounds, and the later mouse calls work from that copy, so
// resizing the drawer during the drag does not disturb the sums.
DividerComponent::DividerComponent(juce::Component *resized, DividerComponentListener *listener)
    : resized_(resized), listener_(listener)
{
}

void DividerComponent::mouseEnter(const juce::MouseEvent &) { setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); }

void DividerComponent::mouseExit(const juce::MouseEvent &) { setMouseCursor(juce::MouseCursor::NormalCursor); }

void DividerComponent::mouseDown(const juce::MouseEvent &)
{
    // The listener is told first, so a change it makes to the drawer's bounds is included in
    // start_.
    if (listener_)
        listener_->dividerBarDragStart();
    if (resized_)
        start_ = resized_->getBounds();
}

void DividerComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!resized_)
        return;
    const int most = (getParentComponent() ? getParentComponent()->getWidth() : 0) - getWidth();
    // Dragging left gives a negative distance and so a wider drawer: 300 at the press and -50
    // dragged ask for 350. The max() comes last, so a negative limit, as without a parent, still
    // gives 0.
    const int width = std::max(0, std::min(start_.getWidth() - e.getDistanceFromDragStartX(), most));
    if (listener_)
        listener_->dividerBarDragged(width, resized_->getHeight());
}

void DividerComponent::mouseUp(const juce::MouseEvent &)
{
    if (listener_)
        listener_->dividerBarDragStop(start_);
}

void DividerComponent::paint(juce::Graphics &g)
{
    auto *w = findParentComponentOfClass<juce::TopLevelWindow>();
    const bool active = w && (w->isActiveWindow() || jwind_isactivenonfloatingwindow(w) || jwind_isfloating(w));
    g.fillAll(widget_colour(active ? "toolbar_divider_active" : "toolbar_divider_inactive"));
}
