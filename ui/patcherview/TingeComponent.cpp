/* Tinges (see TingeComponent.h) and the canvas's services that make, keep,
 * fade and delete them. */
#include "ui/patcherview/TingeComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/viewcolours.h"

#include <algorithm>

// Carries a highlight from its creation to its deletion. The canvas puts a new tinge in its owning
// list and on its tools layer, and one timer serves first as the wait and then as the repeating
// fade step. The last step hands the tinge back to the canvas, which destroys it. A kept tinge is
// also in a second list of plain pointers, so deletion has to clear both lists.
TingeComponent::TingeComponent(PatcherComponent *canvas, const _rect &rect, juce::Colour colour)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), rect_(rect), colour_(colour)
{
    setInterceptsMouseClicks(false, false);
}

TingeComponent::~TingeComponent() { stopTimer(); }

void TingeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = rect_.x - 4, y = rect_.y - 4, w = rect_.width + 8, h = rect_.height + 8;
}

void TingeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    double x, y, w, h;
    getBoundsCanvasRelative(x, y, w, h);
    g.addTransform(transform);
    g.setColour(colour_.withMultipliedAlpha(alpha_));
    // The rectangle starts at 0, 0 because the transform's origin is the component's own top-left,
    // not the canvas's.
    g.fillRoundedRectangle(0, 0, (float)w, (float)h, 9.0f);
}

void TingeComponent::timerCallback()
{
    if (!fading_) {
        fading_ = true;
        startTimer(100);
        return;
    }
    alpha_ -= 0.05f;
    repaint();
    // Nine ticks take the alpha from 0.5 to 0.05, about 900 ms after the fade starts. The 1e-6
    // absorbs float rounding, which could otherwise cost a tenth tick.
    if (alpha_ <= 0.05f + 1e-6f)
        canvas_->deleteTinge(this); /* deletes this */
}

/* ---- the canvas's tinges ---- */

TingeComponent *PatcherComponent::tinge(const _rect *rect, bool hilite, bool scroll, bool animate, bool keep)
{
    if (!rect)
        return nullptr;
    if (scroll && viewport_->isVerticalScrollBarShown() && viewport_->isHorizontalScrollBarShown())
        scrollViewportToShow(rect, animate);
    const _jrgba c = view_colour(hilite ? VEK_SYM("patcher_tinge_hilite") : VEK_SYM("patcher_tinge_object"));
    auto owned = std::make_unique<TingeComponent>(
        this, *rect, juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha));
    TingeComponent *t = owned.get();
    tinges_.push_back(std::move(owned));
    toolsLayer_.addAndMakeVisible(t);
    t->updateComponentBounds();
    // The timer will delete an unkept tinge, so the caller gets null rather than a pointer that
    // goes stale.
    if (!keep) {
        t->fadeAfter(hilite ? 2500 : 1000);
        return nullptr;
    }
    keptTinges_.push_back(t);
    return t;
}

void PatcherComponent::fadeTingeAndDelete(void *tinge, long how)
{
    // The pointer is only compared with the kept ones, so null or a tinge already deleted is
    // ignored without being read.
    auto kept = std::find(keptTinges_.begin(), keptTinges_.end(), (TingeComponent *)tinge);
    if (kept == keptTinges_.end())
        return;
    TingeComponent *t = *kept;
    keptTinges_.erase(kept);
    if (how < 0)
        deleteTinge(t);
    else
        t->fade();
}

void PatcherComponent::deleteTinge(TingeComponent *t)
{
    keptTinges_.erase(std::remove(keptTinges_.begin(), keptTinges_.end(), t), keptTinges_.end());
    auto it = std::find_if(tinges_.begin(), tinges_.end(), [t](const auto &p) { return p.get() == t; });
    if (it == tinges_.end())
        return;
    (*it)->repaint();
    tinges_.erase(it);
}
