/* A cord component's watchpoint badge, its channel-count badge and its
 * message dot: made and dropped as the cord's state asks, added beside the
 * cord in the cord layer, in front of it. */
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineBadges.h"
#include "patcher/jpatchline.h"

namespace {
template <typename T> void show_beside(PatchlineComponent *cord, T &c)
{
    if (juce::Component *layer = cord->getParentComponent()) {
        layer->addAndMakeVisible(*c);
        c->toFront(false);
    }
    c->updateComponentBounds();
}

bool pulsing(object *line)
{
    const jpatchline_view *v = jpatchline_peek_view((_jpatchline *)line);
    return v && v->pulsate;
}
} // namespace

void PatchlineComponent::updateComponentBounds() { placeCord(getComponentBounds()); }

void PatchlineComponent::placeCord(const juce::Rectangle<int> &bounds)
{
    place(bounds);
    changes_.sendSynchronousChangeMessage();
}

void PatchlineComponent::updateBadge()
{
    const bool wanted = jpatchline_get_wiretap((_jpatchline *)line_) || object_attr_getlong(line_, VEK_SYM("disabled"));
    if (!wanted) {
        badge_.reset();
        return;
    }
    if (!badge_) {
        badge_ = std::make_unique<PatchlineBadgeComponent>(this);
        show_beside(this, badge_);
    } else {
        badge_->updateComponentBounds();
        badge_->repaint();
    }
}

void PatchlineComponent::showTemporaryBadge(bool show)
{
    if (!show) {
        infoBadge_.reset();
        return;
    }
    if (!infoBadge_) {
        infoBadge_ = std::make_unique<PatchlineInfoBadgeComponent>(this);
        show_beside(this, infoBadge_);
    }
}

void PatchlineComponent::pulsateChanged()
{
    if (pulsing(line_)) {
        if (!animation_) {
            animation_ = std::make_unique<PatchlineMessageAnimation>(this, badge_.get());
            show_beside(this, animation_);
        }
        animation_->triggerBreakpointAnimation();
    } else if (animation_)
        animation_->triggerContinueAnimation();
}

/* Called from the animation's last step, which touches nothing after it
 * (a timer may be deleted inside its own callback). */
void PatchlineComponent::animationEnded() { animation_.reset(); }

void PatchlineComponent::showWatchpointMessage()
{
    auto *bubble = dynamic_cast<WatchpointDisplayComponent *>(watchpointBubble_.getComponent());
    if (!bubble) {
        bubble = new WatchpointDisplayComponent(this);
        watchpointBubble_ = bubble;
    }
    bubble->show();
    if (!bubble->isVisible()) {
        delete bubble; /* nothing to show, or nowhere to show it */
        watchpointBubble_ = nullptr;
    }
}
