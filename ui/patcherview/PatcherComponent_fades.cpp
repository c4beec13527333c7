/* Boxes and cords appearing and disappearing: a mode change (lock,
 * presentation) fades the components that change, and a box or cord that
 * goes fades out through a proxy of its last picture. A component never
 * painted (a patcher being loaded, a canvas not showing) changes at once,
 * and so does everything while a workspace is being restored. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "kernel/files/loader.h"
#include "environment/workspace.h"

#include <algorithm>

namespace {

juce::ComponentAnimator &animator() { return juce::Desktop::getInstance().getAnimator(); }

bool may_fade(ZoomableComponent *c) { return c->hasBeenPainted() && c->getParentComponent() && !vekworkspace_inside_restore(); }

} // namespace

int PatcherComponent::contentFadeTime(bool animate) const
{
    if (!isShowing())
        return 0;
    if (!animate)
        return s_boxfadetime;
    const long t = std::clamp((long)object_attr_getlong(patcher_, VEK_SYM("boxanimatetime")), 0L, 10000L);
    return (int)(interface_ShiftKeyDown() ? t * 7 : t);
}

void PatcherComponent::fadeTo(ZoomableComponent *c, bool visible, int ms, bool glide)
{
    /* only what changes animates: a lock change over many boxes moves none;
     * a box in its place, or a cord shown and in its place, is not placed again */
    const bool check = visible && (glide || c->isVisible());
    const juce::Rectangle<int> target = check ? c->getComponentBounds() : juce::Rectangle<int>();
    const bool placed = check && target == c->getBounds();
    const bool changes = visible != c->isVisible() || (glide && visible && !placed);
    if (ms > 0 && changes && may_fade(c)) {
        if (visible && !c->isVisible()) {
            c->setAlpha(0.0f);
            c->setVisible(true);
        }
        juce::Rectangle<int> bounds = c->getBounds();
        if (glide) {
            bounds = visible ? target : c->getComponentBounds();
            c->setSize(bounds.getWidth(), bounds.getHeight());
        } else if (visible) {
            c->updateComponentBounds();
            bounds = c->getBounds();
        }
        animator().animateComponent(c, bounds, visible ? 1.0f : 0.0f, ms, !visible, 1.0, 0.0);
        if (!visible)
            c->setVisible(false);
        return;
    }
    animator().cancelAnimation(c, false);
    c->setAlpha(visible ? 1.0f : 0.0f);
    if ((visible || glide) && !placed)
        c->updateComponentBounds();
    c->setVisible(visible);
}

void PatcherComponent::fadeOutGoing(ZoomableComponent *c)
{
    if (s_boxfadetime > 0 && c->isVisible() && may_fade(c))
        animator().fadeOut(c, s_boxfadetime);
    c->setVisible(false);
}
