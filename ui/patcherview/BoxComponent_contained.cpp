/* The component a box class embeds in its box (a list, an editor, the
 * canvas of another view) and the progress bar a box may show.
 *
 * The box component owns the contained component through a weak reference:
 * it deletes it when it goes or when another one replaces it, unless the
 * class deleted it first or took it back with forgetContainedComponent. The
 * contained component takes clicks (with the settings it had when it was
 * set) only while the view is locked, so an unlocked view edits the box.
 * A class that places something over its box hears of every move and
 * change of visibility through a movement watcher. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

namespace {

/* Tells the box's class where its component went on screen and whether it
 * shows, for classes that place something of their own over it. */
class BoxMovementWatcher : public juce::ComponentMovementWatcher {
public:
    explicit BoxMovementWatcher(BoxComponent *c) : juce::ComponentMovementWatcher(c), component_(c) {}
    void componentMovedOrResized(bool, bool) override { tell(VEK_SYM("boxscreenrectchanged")); }
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override { tell(VEK_SYM("boxvisibilitychanged")); }

private:
    void tell(symbol *selector)
    {
        object *box = component_->getBox();
        object *view = component_->getCanvas()->getView();
        if (!zgetfn(box, selector))
            return;
        if (selector == VEK_SYM("boxvisibilitychanged"))
            object_method(box, selector, view, (void *)(t_ptr_int)component_->isShowing());
        else
            object_method(box, selector, view);
    }
    BoxComponent *component_;
};

} // namespace

void BoxComponent::makeMovementWatcher()
{
    if (zgetfn(box_, VEK_SYM("boxscreenrectchanged")) || zgetfn(box_, VEK_SYM("boxvisibilitychanged")))
        watcher_ = std::make_unique<BoxMovementWatcher>(this);
}

void BoxComponent::setContainedComponent(juce::Component *c, bool followsZoom)
{
    if (contained_ && contained_.getComponent() != c)
        deleteContained();
    contained_ = c;
    containedFollowsZoom_ = followsZoom;
    if (!c)
        return;
    c->getInterceptsMouseClicks(containedClicks_, containedChildClicks_);
    addAndMakeVisible(c);
    updateContainedClicks(canvas_->getLocked());
    resized();
    if (watcher_)
        watcher_->componentMovedOrResized(true, true);
}

void BoxComponent::forgetContainedComponent()
{
    if (juce::Component *c = contained_.getComponent()) {
        if (c->getParentComponent() == this)
            removeChildComponent(c);
        c->setTransform({});
    }
    contained_ = nullptr;
}

void BoxComponent::deleteContained()
{
    delete contained_.getComponent();
    contained_ = nullptr;
}

void BoxComponent::updateContainedClicks(bool locked)
{
    if (juce::Component *c = contained_.getComponent())
        c->setInterceptsMouseClicks(locked && containedClicks_, locked && containedChildClicks_);
}

void BoxComponent::moved()
{
    const int m = getMarginForScreen();
    const juce::Rectangle<int> inside(m, m, std::max(0, getWidth() - 2 * m), std::max(0, getHeight() - 2 * m));
    if (juce::Component *c = contained_.getComponent()) {
        if (containedFollowsZoom_) {
            const _rect r = getBoxRect();
            c->setTransform(getZoomController().getTransform());
            c->setBounds((int)margin, (int)margin, vek_round(r.width), vek_round(r.height));
        } else {
            c->setTransform({});
            c->setBounds(inside);
        }
    }
    if (progress_)
        progress_->setBounds(inside);
}

void BoxComponent::startProgress(double *value)
{
    if (progress_ || !value)
        return;
    progress_ = std::make_unique<juce::ProgressBar>(*value);
    progress_->setPercentageDisplay(false);
    double rgba[4] = {1, 1, 1, 1};
    object_attr_getdouble_array(box_, VEK_SYM("bgcolor"), 4, rgba);
    const _jrgba bg = {rgba[0], rgba[1], rgba[2], rgba[3]};
    _jrgba fg;
    jgraphics_jrgba_contrasting(&fg, &bg, 1.0);
    progress_->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0x00FFFFFFu));
    progress_->setColour(juce::ProgressBar::foregroundColourId,
                         juce::Colour::fromFloatRGBA((float)fg.red, (float)fg.green, (float)fg.blue, 0.5f));
    addAndMakeVisible(progress_.get());
    resized();
}

void BoxComponent::stopProgress() { progress_.reset(); }
