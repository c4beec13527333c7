/* Drag-over badges and cord deleters (see the header). */
#include "ui/patcherview/PatcherOverlays.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "graphics/jgraphics.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/svg.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>

namespace {

/* Black at 0.6 around the component, no offset. */
void set_shadow(juce::Component &c, juce::DropShadowEffect &effect, int radius)
{
    effect.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), radius, {0, 0}));
    // The component keeps only a pointer to the effect, so the effect must stay alive until it is
    // detached; both destructors here do that.
    c.setComponentEffect(&effect);
}

} // namespace

/* ---- the drag-over badge ---- */

DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent *b, object *s, float sz)
    : ZoomableComponent(b->getZoomController()), box(b), source(s), size(sz)
{
    // Clicks and drags pass through the badge to what lies beneath it.
    setInterceptsMouseClicks(false, false);
    set_shadow(*this, shadow, 1);
}

DragoverFeedbackBadgeComponent::~DragoverFeedbackBadgeComponent() { setComponentEffect(nullptr); }

std::unique_ptr<DragoverFeedbackBadgeComponent> DragoverFeedbackBadgeComponent::show(BoxComponent *box,
                                                                                     object *source)
{
    auto badge = std::make_unique<DragoverFeedbackBadgeComponent>(box, source, 16.0f);
    // The layer shows the badge without owning it: the returned pointer does, and dropping it
    // takes the badge away.
    box->getCanvas()->getPatchingToolsLayer().addAndMakeVisible(badge.get());
    badge->updateComponentBounds();
    return badge;
}

void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    _rect r{};
    jbox_get_rect_for_view((_jbox *)box->getBox(), box->getCanvas()->getView(), &r);
    // Sits inside the box's top right corner: a box at x 100, 60 wide, puts a badge of size 16 at
    // x 144.
    x = r.x + r.width - size, y = r.y, w = h = size;
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    if (!source)
        return;
    // The picture is looked up at the first paint and kept. While the source names none, nothing
    // is drawn, not even the ring, and the next paint asks again.
    if (!drawable) {
        symbol *name = nullptr;
        object_method(source, VEK_SYM("drawdragoverfeedback"), &name);
        if (name && *name->name)
            jsvg_load_cached(name, &drawable);
        if (!drawable)
            return;
    }
    g.setColour(juce::Colours::white);
    // The transform scales the ellipse but not the stroke, so the width is multiplied by the zoom:
    // 3 at zoom 1, 6 at zoom 2.
    g.drawEllipse(juce::Rectangle<float>(0, 0, size, size).transformedBy(t), 3.0f * (float)getZoomController().getZoom());
    const double s = std::max(0.0, (double)size - 1);
    t_jgraphics *jg = jgraphics_create_internal(&g, t, size, size);
    // Half a unit is left free on each side: size 16 gives a square from 0.5 to 15.5.
    _rect r = {0.5, 0.5, s, s};
    jgraphics_draw_jsvg(jg, drawable, &r, 2, 1.0);
    jgraphics_destroy(jg);
}

/* ---- the cord deleter ---- */

PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent *pc, PatchlineComponent *c, int px, int py,
                                                     std::function<void(PatchlineDeleterComponent *)> g)
    : ZoomableComponent(pc->getZoomController()), patcherComponent(pc), cord(c), x(px), y(py), gone(std::move(g))
{
    set_shadow(*this, shadow, 2);
}

PatchlineDeleterComponent::~PatchlineDeleterComponent() { setComponentEffect(nullptr); }

void PatchlineDeleterComponent::getBoundsCanvasRelative(double &bx, double &by, double &w, double &h)
{
    bx = x, by = y, w = h = size;
}

void PatchlineDeleterComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    const juce::Colour red = juce::Colours::red.withAlpha(0.85f);
    g.setColour(pressed ? red.darker(0.25f) : red);
    g.fillEllipse(juce::Rectangle<float>(0, 0, size, size).transformedBy(t));
    g.setColour(juce::Colours::white);
    // Only the end points go through the transform, so the line width takes the zoom here.
    const float lw = (float)getZoomController().getZoom();
    auto line = [&](float x1, float y1, float x2, float y2) {
        g.drawLine(juce::Line<float>(juce::Point<float>(x1, y1).transformedBy(t), juce::Point<float>(x2, y2).transformedBy(t)), lw);
    };
    line(4, 4, size - 4, size - 4);
    line(4, size - 4, size - 4, 4);
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &)
{
    // A press only darkens the disc; the cord goes at the release, so leaving first cancels it.
    pressed = true;
    repaint();
}

void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &)
{
    cord = nullptr; /* a release that follows frees nothing */
    gone(this);
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &)
{
    // The object is fetched before gone() and freed after it. By then the listener no longer holds
    // this component, so a freeingLine() call caused by the free finds no deleter to destroy while
    // this callback is still running.
    object *line = cord ? cord->getObject() : nullptr;
    cord = nullptr;
    gone(this);
    if (line)
        object_free(line);
}

/* ---- the listener ---- */

LockedCordEditListener::~LockedCordEditListener() { deleter.reset(); }

void LockedCordEditListener::mouseEnterLineLocked(PatcherComponent *pc)
{
    // The cast also gives null when nothing is hovered or the hovered component isn't a cord.
    auto *cord = dynamic_cast<PatchlineComponent *>(pc->getHoverComponent());
    if (!cord || !object_attr_getchar(pc->getPatcher(), VEK_SYM("lockededit")))
        return;
    // The deleter already shown for this cord stays where it is instead of following the pointer.
    if (deleter && deleter->getCord() == cord)
        return;
    const juce::Point<int> mouse = pc->getContent().getMouseXYRelative();
    // The deleter's position is kept in patcher units, so the mouse position is converted from the
    // content's pixels first.
    const juce::Point<double> at = pc->getZoomController().toPatcher(mouse.x, mouse.y);
    deleter = std::make_unique<PatchlineDeleterComponent>(
        pc, cord, (int)at.x - 8, (int)at.y - 8, [this](PatchlineDeleterComponent *d) {
            // A second call from a deleter already let go, such as an exit and then a release,
            // ends here and leaves any newer one alone.
            if (deleter.get() != d)
                return;
            /* it may be inside its own mouse callback: hidden now, deleted later */
            d->setVisible(false);
            // Ownership moves into the posted callback, and the component is deleted when the last
            // copy of that callback goes. The pointer is shared because a std::function must be
            // copyable, which a lambda holding a unique_ptr is not.
            std::shared_ptr<PatchlineDeleterComponent> held(deleter.release());
            juce::MessageManager::callAsync([held] {});
        });
    pc->getToolsLayer().addAndMakeVisible(deleter.get());
    deleter->updateComponentBounds();
}

void LockedCordEditListener::freeingLine(PatcherComponent *, juce::Component *c)
{
    // Drops the deleter along with its cord, since it holds a bare pointer that mouseUp() would
    // follow.
    if (deleter && deleter.get()->getCord() == c)
        deleter.reset();
}
