/* The canvas extent, coordinates, zoom and scrolling, and the viewport.
 *
 * The content always spans the boxes shown and at least the canvas's own
 * size; unless a mode change asked for a reset, it also keeps the area the
 * viewport shows, so content that shrinks never pulls the view away. After
 * every extent change the patcher point that was at the top-left of the
 * viewport is put back there. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "environment/preferences.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cmath>

namespace {
// In milliseconds; at 0 scrollViewportTo jumps instead of animating.
int s_scrollanimatetime = 200;
}

/* ---- the viewport ---- */

PatcherViewport::PatcherViewport(PatcherComponent *canvas) : canvas_(canvas) { setWantsKeyboardFocus(false); }

// During an animation the answer is where the view is heading, so extent and zoom calculations
// work from the final position and not from a passing one.
juce::Point<int> PatcherViewport::getPosition() const { return endTime_ ? target_ : getViewPosition(); }

// During an animation this moves the target and lets the timer carry the view there; setting the
// view directly would be overridden at the next tick.
void PatcherViewport::setPosition(juce::Point<int> p)
{
    if (endTime_)
        target_ = p;
    else
        setViewPosition(p);
}

void PatcherViewport::startAnimation(juce::Point<int> target, int ms)
{
    // A nonzero end time is also the mark that an animation is running.
    endTime_ = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
    target_ = target;
    startTimer(33);
}

void PatcherViewport::stopAnimation()
{
    stopTimer();
    endTime_ = 0;
}

void PatcherViewport::constrainVisibleArea()
{
    juce::Component *content = getViewedComponent();
    if (!clamp_ || !content)
        return;
    const juce::Point<int> p = getPosition();
    // Content 1000 wide in a view of 400 allows 0 to 600. Content narrower than the view would
    // give a negative limit, which max turns into 0.
    const int x = juce::jlimit(0, std::max(0, content->getWidth() - getMaximumVisibleWidth()), p.x);
    const int y = juce::jlimit(0, std::max(0, content->getHeight() - getMaximumVisibleHeight()), p.y);
    if (x != p.x || y != p.y)
        setPosition({x, y});
}

void PatcherViewport::timerCallback()
{
    const int period = getTimerInterval();
    // The signed 64-bit difference goes negative when a tick comes late, which leads to the final
    // jump below instead of a huge count.
    const juce::int64 left = (juce::int64)endTime_ - (juce::int64)juce::Time::getMillisecondCounter();
    const juce::int64 steps = period ? left / period : 0;
    if (steps >= 1) {
        const juce::Point<int> now = getViewPosition();
        // The step is worked out afresh from the present position: 120 pixels with 200 ms left at
        // a period of 33 make 6 steps of 20. Late ticks and a moved target are thus made up for on
        // the way.
        const juce::Point<int> step(vek_round((target_.x - now.x) / (double)steps),
                                    vek_round((target_.y - now.y) / (double)steps));
        // When both parts round to 0 the view would stand still, so it goes straight to the
        // target.
        if (step != juce::Point<int>()) {
            setViewPosition(now + step);
            return;
        }
    }
    setViewPosition(target_);
    stopAnimation();
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &)
{
    if (object *view = canvas_->getView())
        object_method(view, VEK_SYM("visiblecanvasrectnotify"));
    canvas_->sizingHandlesAreaChanged();
    layoutOverlayBars();
}

bool PatcherViewport::keyPressed(const juce::KeyPress &key)
{
    // Answering false leaves the key unused, so it can pass on to the parent components.
    return preferences_getlong("arrowkeysscrollpatcher") ? Viewport::keyPressed(key) : false;
}

void PatcherViewport::paint(juce::Graphics &g)
{
    const int w = getMaximumVisibleWidth(), h = getMaximumVisibleHeight();
    juce::Colour bg = patcher_background(canvas_);
    // An opaque window must have every pixel covered, so a translucent background is made solid.
    if (getTopLevelComponent() && getTopLevelComponent()->isOpaque())
        bg = bg.withAlpha(1.0f);
    g.setColour(bg);
    // Only the strips right of and below the visible area are filled, where the scroll bars lie.
    g.fillRect(w, 0, getWidth() - w, getHeight());
    g.fillRect(0, h, getWidth(), getHeight() - h);
}

/* ---- extent ---- */

void PatcherComponent::resized()
{
    viewport_->setBounds(getLocalBounds());
    if (view_)
        object_method(view_, VEK_SYM("resizenotify"));
    // Forced, so a new size takes effect even during a press or a paste.
    doUpdateBounds(true);
}

void PatcherComponent::updateBoundsTask(PatcherComponent *x)
{
    if (x)
        x->doUpdateBounds(false);
}

void PatcherComponent::setBoundsUpdate()
{
    if (boundsUpdate_)
        qelem_set(boundsUpdate_);
}

void PatcherComponent::setViewNotifying(bool on)
{
    viewNotifying_ = on;
    // Queues the update that was put off while notifications were running.
    if (!on && boundsUpdatePending_)
        setBoundsUpdate();
}

bool PatcherComponent::boxSpan(_rect &span, bool selectedOnly)
{
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (auto &c : boxes_) {
        if (jbox_hiddenforview((_jbox *)c->getBox(), view_) || (selectedOnly && !isSelected(c.get())))
            continue;
        const _rect br = c->getBoxRect();
        // The first box counted starts the span, not the origin, so boxes far from zero give a
        // tight rectangle. Extents 10 to 60 and 40 to 100 give x 10 and width 90; with no box the
        // span is all zero and the answer false.
        if (!any)
            l = br.x, t = br.y, r = br.x + br.width, b = br.y + br.height;
        l = std::min(l, br.x), t = std::min(t, br.y);
        r = std::max(r, br.x + br.width), b = std::max(b, br.y + br.height);
        any = true;
    }
    span = {l, t, r - l, b - t};
    return any;
}

void PatcherComponent::doUpdateBounds(bool force)
{
    followScalingToolAfterReplay();
    // An unforced update is only noted here; the code that ends the condition must queue it again,
    // as menu_paste and setViewNotifying do.
    if (!force && (viewNotifying_ || pressed_ || pasting_)) {
        boundsUpdatePending_ = true;
        return;
    }
    PatcherViewport &v = *viewport_;
    const juce::Point<int> vp = v.getPosition();
    // Both corners are read before the offset changes, since the same pixel position means another
    // patcher point afterwards.
    const juce::Point<double> tl = zoom_->toPatcher(vp.x, vp.y);
    const juce::Point<double> br = zoom_->toPatcher(vp.x + v.getMaximumVisibleWidth(), vp.y + v.getMaximumVisibleHeight());
    _rect span = {0, 0, 0, 0};
    boxSpan(span);
    // The origin moves left or up for negative boxes but never past 0. A span starting at x -50
    // gives ox -50, and at zoom 2 a world offset of 100.
    double ox = std::min(0.0, span.x), oy = std::min(0.0, span.y);
    double ex = std::max((double)getWidth(), span.x + span.width), ey = std::max((double)getHeight(), span.y + span.height);
    const _rect m = view_ ? ((t_patcherview *)view_)->v_minimumviewspan : _rect{0, 0, 0, 0};
    // A minimum span without a size is ignored.
    if (m.width > 0 || m.height > 0) {
        ox = std::min(ox, m.x), oy = std::min(oy, m.y);
        ex = std::max(ex, m.x + m.width), ey = std::max(ey, m.y + m.height);
    }
    if (!resetExtent_)
        ex = std::max(ex, br.x), ey = std::max(ey, br.y);
    const double z = zoom_->getZoom();
    if (z <= 1.0)
        v.allowForScrollBars(ox, oy, ex, ey, span);
    // The boxes are taken in once more after the scroll bar adjustment, so the extent never ends
    // short of one.
    ex = std::max(ex, span.x + span.width), ey = std::max(ey, span.y + span.height);

    // The corners are rounded separately and the size is their difference, so offset and size
    // agree to the pixel.
    const juce::Point<int> o(vek_round(z * ox), vek_round(z * oy)), e(vek_round(z * ex), vek_round(z * ey));
    zoom_->setWorldOffset({-o.x, -o.y});
    const juce::Point<int> size = e - o;
    if (content_->getWidth() != size.x || content_->getHeight() != size.y)
        content_->setBounds(0, 0, size.x, size.y);
    v.setPosition(zoom_->toContent(tl.x, tl.y));
    v.constrainVisibleArea();
    // This run has done the work of any queued one.
    if (boundsUpdate_)
        qelem_unset(boundsUpdate_);
    boundsUpdatePending_ = resetExtent_ = false;
}

/* ---- coordinates ---- */

void PatcherComponent::worldToCanvas(int x, int y, double &px, double &py) const
{
    const juce::Point<double> p = zoom_->toPatcher(x, y);
    px = p.x, py = p.y;
}

void PatcherComponent::componentPositionToCanvas(juce::Component *c, int x, int y, double &px, double &py)
{
    const juce::Point<int> p = content_->getLocalPoint(c, juce::Point<int>(x, y));
    worldToCanvas(p.x, p.y, px, py);
}

void PatcherComponent::screenToCanvas(int x, int y, double &px, double &py)
{
    // A null source means that the point is in screen coordinates.
    const juce::Point<int> p = boxLayer_.getLocalPoint(nullptr, juce::Point<int>(x, y));
    worldToCanvas(p.x, p.y, px, py);
}

void PatcherComponent::canvasToScreen(double px, double py, int &x, int &y)
{
    const juce::Point<int> p = boxLayer_.localPointToGlobal(zoom_->toContent(px, py));
    x = p.x, y = p.y;
}

/* ---- zoom ---- */

void PatcherComponent::ZoomTo(double zoom, bool keepPoint, _pt point)
{
    // Factors within half a percent of 1, such as 0.997, become exactly 1, so repeated zooming can
    // return to the true size.
    if (zoom > 0.995 && zoom < 1.005)
        zoom = 1.0;
    if (std::fabs(zoom_->getZoom() - zoom) < 0.001 || zoom <= 0)
        return;
    PatcherViewport &v = *viewport_;
    // The position and the point's place must be read at the old zoom. Without a point to keep,
    // the centre of the selection is the anchor or, failing that, the centre of the view.
    const juce::Point<int> before = v.getPosition();
    const juce::Point<int> a = zoom_->toContent(point.x, point.y);
    _rect span;
    juce::Point<double> anchor;
    if (!keepPoint && !selected_.empty() && boxSpan(span, true))
        anchor = {span.x + span.width / 2, span.y + span.height / 2};
    else if (!keepPoint)
        anchor = zoom_->toPatcher(vek_round(before.x + v.getMaximumVisibleWidth() * 0.5),
                                  vek_round(before.y + v.getMaximumVisibleHeight() * 0.5));
    zoom_->ZoomTo(zoom);
    // The old pixel position would mean a different area at the new zoom, and doUpdateBounds would
    // stretch the extent to keep it.
    v.setPosition({0, 0});
    doUpdateBounds(true);
    // Keeps the point at the same place in the view: with the view at 200 and the point at 300, a
    // point that moves to 600 needs the view at 500.
    if (keepPoint)
        v.setPosition(before - a + zoom_->toContent(point.x, point.y));
    else {
        const juce::Point<int> c = zoom_->toContent(anchor.x, anchor.y);
        v.setPosition({vek_round(c.x - v.getMaximumVisibleWidth() * 0.5), vek_round(c.y - v.getMaximumVisibleHeight() * 0.5)});
    }
    v.constrainVisibleArea();
    for (auto &c : boxes_)
        c->invalidateAllLayers();
    repaint();
    if (view_) {
        patcherview_touch((t_patcherview *)view_, "zoomfactor");
        patcherview_schedulecommandupdate((t_patcherview *)view_);
    }
}

/* ---- scrolling ---- */

void PatcherComponent::scrollViewportTo(const _pt *point, bool animate)
{
    if (!point)
        return;
    const juce::Point<int> target = zoom_->toContent(point->x, point->y);
    // Stopped first, so that a jump is not undone by a later tick of an earlier animation.
    viewport_->stopAnimation();
    if (animate && s_scrollanimatetime)
        viewport_->startAnimation(target, s_scrollanimatetime);
    else
        viewport_->setViewPosition(target);
    // With an animation running, this limits its target.
    viewport_->constrainVisibleArea();
}

void PatcherComponent::scrollViewportToShow(const _rect *rect, bool animate)
{
    if (!rect)
        return;
    /* a paste scrolls to what it made: the extent must hold it */
    doUpdateBounds(pasting_);
    PatcherViewport &v = *viewport_;
    const juce::Point<int> vp = v.getPosition();
    const juce::Point<double> tl = zoom_->toPatcher(vp.x, vp.y);
    const juce::Point<double> br = zoom_->toPatcher(vp.x + v.getMaximumVisibleWidth(), vp.y + v.getMaximumVisibleHeight());
    // Scrolls no further than needed. For 100 to 300 visible, a start of 50 gives 50; a start of
    // 280 with length 40 gives 120, which puts its end at the edge; a range already inside keeps
    // 100.
    auto axis = [](double lo, double hi, double start, double length) {
        if (lo > start)
            return start;
        if (start + length > hi)
            return start + length - (hi - lo);
        return lo;
    };
    const _pt to = {axis(tl.x, br.x, rect->x, rect->width), axis(tl.y, br.y, rect->y, rect->height)};
    // Compared in pixels, so a move too small to see starts no animation.
    if (zoom_->toContent(to.x, to.y) != vp)
        scrollViewportTo(&to, animate);
    v.constrainVisibleArea();
}

void PatcherComponent::updateOffset(double x, double y)
{
    // The clamp would pull the view back into the content, so it is turned off and stays off after
    // this method.
    viewport_->setClamp(false);
    if (view_) {
        // The canvas size is turned into patcher units: 800 pixels at zoom 2 cover 400. The
        // minimum span makes the extent reach the requested corner before the view is moved there.
        const double z = zoom_->getZoom();
        ((t_patcherview *)view_)->v_minimumviewspan = {-x, -y, getWidth() / z, getHeight() / z};
    }
    doUpdateBounds(false);
    viewport_->setPosition(zoom_->toContent(-x, -y));
}
