/* Scrolling the canvas during gestures, and its overlays: auto-scroll while
 * an editing drag leaves the visible area, the hand scroll, the target
 * marker and the disable screen.
 *
 * Both scrolls read and set the viewport's view position through
 * PatcherViewport::getPosition/setPosition, so a running scroll animation
 * has its target moved instead of being fought. Auto-scroll keeps the
 * position inside the content; the hand scroll derives the position from
 * where it started, so clamping at an edge never makes the view drift. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PaletteTargetComponent.h"
#include "ui/patcherview/PatcherComponentDisableScreen.h"
#include "parameters/global/paramglobal.h"

#include <algorithm>

namespace {

/* One axis of an auto-scroll step: the mouse at `mouse` in a visible
 * length `visible` scrolls a fifth of its distance past the edge (toward
 * zero), at most 100 pixels forward, and the position stays within
 * 0..extent - visible. */
int auto_scroll_axis(int mouse, int visible, int view, int extent)
{
    const int past = mouse < 0 ? mouse : mouse > visible ? mouse - visible : 0;
    const int to = std::min(view + std::min(past / 5, 100), extent - visible);
    return to < 1 ? 0 : to;
}

} // namespace

void PatcherComponent::handleDragAutoScroll(const juce::MouseEvent &e)
{
    const juce::Component *content = viewport_->getViewedComponent();
    const juce::Point<int> m = e.getEventRelativeTo(viewport_.get()).getPosition();
    const int vw = viewport_->getMaximumVisibleWidth(), vh = viewport_->getMaximumVisibleHeight();
    if (!content || (m.x >= 1 && m.x < vw && m.y >= 1 && m.y < vh))
        return;
    /* the toolkit repeats the drag while the mouse rests outside */
    juce::Component::beginDragAutoRepeat(50);
    const juce::Point<int> view = viewport_->getPosition();
    viewport_->setPosition({auto_scroll_axis(m.x, vw, view.x, content->getWidth()),
                            auto_scroll_axis(m.y, vh, view.y, content->getHeight())});
}

void PatcherComponent::handleDragScroll(const juce::MouseEvent &e)
{
    HandScrollGesture *g = gesture<HandScrollGesture>();
    if (!g)
        return;
    /* whenever the mouse is back at the press point the view is at its start */
    if (g->offset == juce::Point<int>())
        g->start = viewport_->getPosition();
    g->offset = e.getScreenPosition() - e.getMouseDownScreenPosition();
    viewport_->setPosition(g->start - g->offset);
}

/* ---- the target marker ---- */

void PatcherComponent::showTarget(int x, int y)
{
    target_ = std::make_unique<PaletteTargetComponent>(this, x, y);
    toolsLayer_.addAndMakeVisible(target_.get());
    target_->updateComponentBounds();
}

void PatcherComponent::hideTarget() { target_.reset(); }

/* ---- the disable screen ---- */

void PatcherComponent::showDisableScreen(bool shown)
{
    if (!disableScreen_)
        disableScreen_ = std::make_unique<PatcherComponentDisableScreen>(*this, juce::Colour(245, 245, 245).withAlpha(0.7f));
    disableScreen_->setVisible(shown);
}

namespace {

juce::Colour freeze_colour()
{
    _jrgba c = {0.5, 0.5, 0.5, 1};
    tarn_default_color_rgba(&c, 42);
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, 100.0f / 255.0f);
}

} // namespace

void PatcherComponent::showFreezeScreen(bool shown)
{
    if (!freezeScreen_)
        freezeScreen_ = std::make_unique<PatcherComponentDisableScreen>(*this, freeze_colour());
    freezeScreen_->setVisible(shown);
}

void PatcherComponent::refreshFreezeColour()
{
    if (freezeScreen_)
        freezeScreen_->setColour(freeze_colour());
}

/* ---- lookups ---- */

object *PatcherComponent::patcherFromContentComponent(juce::Component *c)
{
    auto *content = dynamic_cast<PatcherContentComponent *>(c);
    return content && content->getCanvas() ? content->getCanvas()->getPatcher() : nullptr;
}
