/* Cord end handles: their place along the cord's path, painting, hit test
 * and the mouse events they hand to the canvas. */
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "graphics/jgraphics_juce.h"
#include "ui/patchlines/jpatchline_paint.h"

#include <algorithm>

namespace {

// Counts x, y pairs; a failed read counts as 0, so a handle on such a cord gets an empty
// rectangle.
long point_count(object *line)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, VEK_SYM("allpoints"), &ac, &av) != VEK_ERR_NONE)
        ac = 0;
    sysmem_freeptr(av);
    return ac / 2;
}

juce::Point<float> along(t_jpath *path, double distance)
{
    double x = 0, y = 0;
    jgraphics_path_getpointalongpath(path, distance, &x, &y);
    return {(float)x, (float)y};
}

} // namespace

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent *canvas, PatchlineComponent *cord, int end)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), cord_(cord), end_(end)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // The layer shows the handle but does not own it: the cord's handle list does. Bounds are set
    // below even when the canvas is locked and the handle starts hidden.
    canvas->getHideWhenDraggingLayer().addChildComponent(this);
    setVisible(!canvas->getLocked());
    updateComponentBounds();
}

PatchlineHandleComponent::~PatchlineHandleComponent()
{
    if (pressed_ || mouseOver_) {
        /* the canvas must not keep a gesture on a handle that is gone */
        const juce::Point<float> centre = getLocalBounds().getCentre().toFloat();
        const juce::Time when = pressed_ ? pressTime_ : juce::Time::getCurrentTime();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), centre,
                                 juce::ModifierKeys::getCurrentModifiers(), 0, 0, 0, 0, 0, this, this, when, centre,
                                 when, 1, false);
        const juce::MouseEvent relative = e.getEventRelativeTo(canvas_);
        if (pressed_)
            canvas_->mouseUp(relative);
        if (mouseOver_)
            canvas_->mouseExit(relative);
    }
    if (canvas_->getHoveredHandle() == this)
        canvas_->setHoveredHandle(nullptr);
}

void PatchlineHandleComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = y = w = h = 0;
    _jpatchline *line = (_jpatchline *)cord_->getObject();
    const long p = point_count((object *)line);
    t_jpath *path = p >= 2 ? jpatchline_getpath(line) : nullptr;
    if (p < 2 || end_ >= p || !path)
        return;
    const double length = jgraphics_path_getlength(path);
    hidden_ = false;
    // d is the gap between the cord's end and a 6-unit piece of path under the handle, 3.6 on a
    // long cord: at length 100 the pieces cover 3.6 to 9.6 and 90.4 to 96.4. From 12 to 17.4 units
    // the gap shrinks so that the two pieces just meet, 1.5 at length 15. Below 12 it is negative
    // and the pieces stand upright at the ends instead: at length 8, d is -2 and the centres lie 1
    // unit below the start and 1 above the end.
    const double d = length < 17.4 ? std::max((length - 12) / 2, -3.0) : 3.6;
    if (end_ == 0) {
        fill_ = juce::Colour(144, 238, 144).withAlpha(0.3f);
        outline_ = juce::Colour(0, 100, 0);
        const double a = std::max(d, 0.0);
        const juce::Point<float> at = along(path, a);
        piece_ = d < 0 ? juce::Line<float>(at.x, at.y + (float)d, at.x, at.y + (float)d + 6)
                       : juce::Line<float>(at, along(path, a + 6));
    } else {
        fill_ = juce::Colour(255, 0, 0).withAlpha(0.3f);
        outline_ = juce::Colour(139, 0, 0);
        const double a = d >= 0 ? length - d - 6 : length;
        const juce::Point<float> at = along(path, a);
        piece_ = d < 0 ? juce::Line<float>(at.x, at.y - (float)d - 6, at.x, at.y - (float)d)
                       : juce::Line<float>(at, along(path, a + 6));
    }
    // A piece of no length has no direction to go 3 units along, so its start serves as the
    // centre.
    centre_ = piece_.getLength() > 1e-6f ? piece_.getPointAlongLine(3) : piece_.getStart();
    x = centre_.x - 6, y = centre_.y - 6, w = 12, h = 12;
    // The circle was built round the old centre; dropping it makes the next paint or hitTest build
    // it anew.
    path_.reset();
}

void PatchlineHandleComponent::updatePath()
{
    if (hidden_)
        return;
    if (!path_)
        path_ = std::make_unique<juce::Path>();
    path_->clear();
    path_->addEllipse(centre_.x - 3, centre_.y - 3, 6, 6);
}

void PatchlineHandleComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (hidden_ || pressed_)
        return;
    g.setOrigin(getZoomController().getWorldOffset() - getPosition());
    if (!path_)
        updatePath();
    if (!path_)
        return;
    g.setColour(mouseOver_ ? fill_.withAlpha(1.0f) : fill_);
    g.fillPath(*path_, transform);
    g.setColour(outline_);
    g.strokePath(*path_, juce::PathStrokeType(1.0f), transform);
}

bool PatchlineHandleComponent::hitTest(int x, int y)
{
    if (!path_)
        updatePath();
    if (!path_)
        return false;
    const juce::Point<double> p = getZoomController().toPatcher(x + getX(), y + getY());
    // centre_ is inside the circle, so a line from the point to it that does not cross the outline
    // means the point is inside too: 1 unit from the centre hits, 5 units away misses.
    return !path_->intersectsLine({(float)p.x, (float)p.y, centre_.x, centre_.y}, 1.0f);
}

void PatchlineHandleComponent::updateMouseCursor()
{
    setMouseCursor(juce::ModifierKeys::getCurrentModifiers().isAltDown() ? juce::MouseCursor::CopyingCursor
                                                                          : juce::MouseCursor::NormalCursor);
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e)
{
    updateMouseCursor();
    canvas_->mouseMove(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &)
{
    mouseOver_ = true;
    updateMouseCursor();
    // The cord spares the handle named here when it is deselected, so a drag that starts on it can
    // outlive the selection.
    canvas_->setHoveredHandle(this);
    repaint();
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &)
{
    canvas_->setHoveredHandle(nullptr);
    mouseOver_ = false;
    repaint();
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e)
{
    pressed_ = true;
    // The time is kept for the destructor, which has to end the press itself if the handle goes
    // before mouseUp.
    pressTime_ = e.eventTime;
    canvas_->mouseDown(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e) { canvas_->mouseDrag(e.getEventRelativeTo(canvas_)); }

/* The release may end with this handle gone (its cord was replaced). */
void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e)
{
    // Cleared first: if the canvas destroys this handle during the call, the destructor must not
    // send a second mouseUp. For the same reason no member is touched after the call.
    pressed_ = false;
    canvas_->mouseUp(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::visibilityChanged()
{
    // Completes PatchlineComponent::resized, which leaves handles that are not showing where they
    // were.
    if (canvas_->shows(*this))
        updateComponentBounds();
}
