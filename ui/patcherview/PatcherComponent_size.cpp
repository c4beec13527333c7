/* Sizing boxes with the mouse: the handles drawn on the selected boxes of
 * an unlocked view, and the size gesture they start. Begin remembers each
 * box's starting rectangle (the same start properties a move uses), each
 * step sets every box from its start plus the gesture's total offset on
 * the edges the handle moves, within the box's own size rules, and the
 * finish records one change per box in one transaction, so a drag is one
 * undo step.
 *
 * Every step starts again from the start properties, so the rectangle of a
 * step never depends on the steps before it. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "ui/clue/jclue.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/patcherview_internal.h"
#include "environment/builtinprefs.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

const juce::Identifier PatcherComponent::PROP_START_FONTSIZE("PROP_START_FONTSIZE");

namespace {

enum Edge { EdgeLeft, EdgeTop, EdgeRight, EdgeBottom };

bool movesLeft(SizingMode m) { return m == SizingTopLeft || m == SizingBottomLeft || m == SizingLeft; }
bool movesRight(SizingMode m) { return m == SizingTopRight || m == SizingRight || m == SizingBottomRight; }
bool movesTop(SizingMode m) { return m == SizingTopLeft || m == SizingTop || m == SizingTopRight; }
bool movesBottom(SizingMode m) { return m == SizingBottomRight || m == SizingBottom || m == SizingBottomLeft; }

juce::MouseCursor cursorFor(SizingMode m)
{
    switch (m) {
    case SizingTopLeft:
    case SizingBottomRight:
        return juce::MouseCursor::BottomRightCornerResizeCursor;
    case SizingTopRight:
    case SizingBottomLeft:
        return juce::MouseCursor::BottomLeftCornerResizeCursor;
    case SizingTop:
    case SizingBottom:
        return juce::MouseCursor::UpDownResizeCursor;
    case SizingLeft:
    case SizingRight:
        return juce::MouseCursor::LeftRightResizeCursor;
    default:
        return juce::MouseCursor::NormalCursor;
    }
}

bool hasFontSize(BoxComponent *c) { return object_attr_get(c->getBox(), VEK_SYM("fontsize")) != nullptr; }

/* The small square on a corner or edge of a box that a press sizes from:
 * it sits at position and sizes the edges of mode (a width-only box sizes
 * its side edges from its corners). */
class BoxSizingComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    BoxSizingComponent(PatcherComponent *canvas, BoxComponent *box, SizingMode mode, SizingMode position)
        : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), box_(box), for_(box), mode_(mode),
          position_(position)
    {
        setMouseCursor(cursorFor(mode));
        setWantsKeyboardFocus(false);
        box->addComponentListener(this);
        canvas->getHideWhenDraggingLayer().addAndMakeVisible(this);
        updateComponentBounds();
    }
    ~BoxSizingComponent() override
    {
        if (box_)
            box_->removeComponentListener(this);
    }

    /* Whether it was made for the box (which may be gone). */
    bool isFor(const BoxComponent *box) const { return for_ == box; }

    /* Handle side in canvas units: 8, but never under 2 screen pixels. */
    static double side(double zoom) { return zoom * 8 < 2 ? 2 / zoom : 8; }

    static void getBoundsCanvasRelativeForBox(BoxComponent *box, SizingMode position, double &x, double &y,
                                              double &w, double &h)
    {
        double bx, by, bw, bh;
        box->getBoundsCanvasRelative(bx, by, bw, bh);
        bx += BoxComponent::margin, by += BoxComponent::margin;
        bw -= 2 * BoxComponent::margin, bh -= 2 * BoxComponent::margin;
        _jboxdrawparams params{};
        jbox_getdrawparams((_jbox *)box->getBox(), box->getCanvas()->getView(), &params);
        const double a = side(box->getZoomController().getZoom()), b = params.d_borderthickness / 2;
        const double ox = movesLeft(position) ? b : (position == SizingTop || position == SizingBottom) ? bw / 2 : bw - b;
        const double oy = movesTop(position) ? b : (position == SizingLeft || position == SizingRight) ? bh / 2 : bh - b;
        x = bx + ox - a / 2, y = by + oy - a / 2, w = h = a;
    }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override
    {
        if (box_)
            getBoundsCanvasRelativeForBox(box_, position_, x, y, w, h);
        else
            x = y = w = h = 0;
    }

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override
    {
        const double zoom = getZoomController().getZoom();
        const float s = (float)(zoom * 8 < 2 ? 2 / zoom - 1 : 7);
        const juce::Rectangle<float> square = juce::Rectangle<float>(0.5f, 0.5f, s, s).transformedBy(transform);
        const float alpha = canvas_->getPresentation() ? 1.0f : 0.5f;
        g.setColour(juce::Colours::white.withAlpha(0.7f * alpha));
        g.fillRect(square);
        g.setColour(juce::Colours::black.withAlpha(alpha));
        g.drawRect(square, 1.0f);
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (box_)
            canvas_->mouseDown(e, box_, HitGrow, mode_, false, false);
    }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        if (box_)
            canvas_->mouseDrag(e, box_);
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (box_)
            canvas_->mouseUp(e, box_);
    }
    /* The handle's hint, with the layout bubbles on. */
    void mouseEnter(const juce::MouseEvent &) override
    {
        if (g_pref_layoutbubbles)
            jclue_writemessage("jpatcher", "growbox");
    }
    void mouseExit(const juce::MouseEvent &) override { jclue_clear(); }

    /* A hidden handle (a scaling drag hides them) follows its box when it shows again. */
    void visibilityChanged() override
    {
        if (stale_ && isVisible()) {
            stale_ = false;
            updateComponentBounds();
        }
    }

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        stale_ = !isVisible();
        if (!stale_)
            updateComponentBounds();
    }
    void componentBeingDeleted(juce::Component &) override
    {
        box_ = nullptr;
        setVisible(false);
    }

    PatcherComponent *canvas_;
    juce::Component::SafePointer<BoxComponent> box_;
    const BoxComponent *const for_;
    SizingMode mode_, position_;
    bool stale_ = false;
};

/* The handles of a box as (mode, position) pairs. In the patching view only
 * the corners carry handles, so none covers the ports along an edge. */
std::vector<std::pair<SizingMode, SizingMode>> handles_for(_jbox *b, bool presentation)
{
    const bool growy = jbox_get_growy(b) != 0, growboth = jbox_get_growboth(b) != 0;
    const std::pair<SizingMode, SizingMode> corners[] = {{SizingTopLeft, SizingTopLeft},
                                                         {SizingTopRight, SizingTopRight},
                                                         {SizingBottomRight, SizingBottomRight},
                                                         {SizingBottomLeft, SizingBottomLeft}};
    if (!presentation) {
        if (growy || growboth)
            return {std::begin(corners), std::end(corners)};
        return {{SizingLeft, SizingTopLeft},
                {SizingRight, SizingTopRight},
                {SizingRight, SizingBottomRight},
                {SizingLeft, SizingBottomLeft}};
    }
    std::vector<std::pair<SizingMode, SizingMode>> out;
    if (!growy && !growboth)
        return {{SizingRight, SizingRight}, {SizingLeft, SizingLeft}};
    if (growboth)
        out = {{SizingTop, SizingTop}, {SizingBottom, SizingBottom}};
    out.insert(out.end(), std::begin(corners), std::end(corners));
    return out;
}

} // namespace

/* ---- handles ---- */

void PatcherComponent::updateSizingHandles()
{
    if (isSizing())
        return; /* the pressed handle carries the gesture */
    if (handlesUpdate_)
        qelem_unset(handlesUpdate_);
    /* from the last: each handle leaves the end of its layer's children;
     * the layer hears of the last one only */
    while (!sizingHandles_.isEmpty()) {
        std::unique_ptr<juce::Component> h(sizingHandles_.removeAndReturn(sizingHandles_.size() - 1));
        take_from_parent(*h, nullptr, sizingHandles_.isEmpty());
    }
    handlesInViewOnly_ = false;
    handled_.clear();
    if (getLocked())
        return;
    if (selected_.size() <= kHandlesEverywhereUpTo) {
        for (BoxComponent *c : selected_)
            addSizingHandles(c);
        return;
    }
    /* the visible area grown by half of it on every side, so that a short
     * scroll finds the handles there */
    handlesInViewOnly_ = true;
    _rect v{};
    patcherview_getvisiblecanvasrect((t_patcherview *)view_, &v);
    const double gx = v.width / 2 + 16, gy = v.height / 2 + 16;
    handlesArea_ = juce::Rectangle<double>(v.x - gx, v.y - gy, v.width + 2 * gx, v.height + 2 * gy);
    for (BoxComponent *c : selected_) {
        if (inArea(handlesArea_, c)) {
            addSizingHandles(c);
            handled_.insert(c);
        }
    }
}

bool PatcherComponent::inArea(const juce::Rectangle<double> &area, BoxComponent *c)
{
    double x, y, w, h;
    c->getBoundsCanvasRelative(x, y, w, h);
    return area.intersects(juce::Rectangle<double>(x, y, std::max(w, 1.0), std::max(h, 1.0)));
}

void PatcherComponent::updateSizingHandlesTask(PatcherComponent *x)
{
    if (x)
        x->updateSizingHandles();
}

void PatcherComponent::scheduleSizingHandles()
{
    if (handlesUpdate_)
        qelem_set(handlesUpdate_);
}

void PatcherComponent::sizingHandlesAreaChanged()
{
    if (handlesInViewOnly_)
        scheduleSizingHandles();
}

void PatcherComponent::selectedBoxMoved(BoxComponent *c)
{
    /* the handles of a moved box follow it; only the set that has them changes */
    if (handlesInViewOnly_ && inArea(handlesArea_, c) != (handled_.count(c) != 0))
        scheduleSizingHandles();
}

void PatcherComponent::updateSizingHandles(BoxComponent *c)
{
    if (isSizing())
        return;
    /* a large selection's handles are made once it has settled */
    if (handlesInViewOnly_ || selected_.becoming() > kHandlesEverywhereUpTo) {
        scheduleSizingHandles();
        return;
    }
    /* only selected boxes have handles: one joining has none yet */
    if (c->isSelected()) {
        if (!getLocked())
            addSizingHandles(c);
        return;
    }
    /* one box's handles lie together, at the end for the last selected */
    bool found = false;
    for (int i = sizingHandles_.size(); --i >= 0;)
        if (static_cast<BoxSizingComponent *>(sizingHandles_[i])->isFor(c)) {
            sizingHandles_.remove(i);
            found = true;
        } else if (found)
            break;
}

void PatcherComponent::addSizingHandles(BoxComponent *c)
{
    if (jbox_get_nogrow((_jbox *)c->getBox()))
        return;
    if (sizingCursors_.empty())
        for (SizingMode m : {SizingTopLeft, SizingTopRight, SizingTop, SizingLeft})
            sizingCursors_.push_back(cursorFor(m));
    for (const auto &[mode, position] : handles_for((_jbox *)c->getBox(), getPresentation()))
        sizingHandles_.add(new BoxSizingComponent(this, c, mode, position));
}

/* ---- the gesture ---- */

void PatcherComponent::beginSizeSelectedBoxes(SizingMode mode)
{
    if (object_attr_getchar(view_, VEK_SYM("ismappingenabled")) || selected_.empty())
        return;
    beginSizeBoxes(selected_, mode);
}

void PatcherComponent::beginSizeBoxes(const std::vector<BoxComponent *> &boxes, SizingMode mode)
{
    SizeGesture &g = startGesture<SizeGesture>();
    step_.beginLocalized(boxes.size() > 1 ? VEK_SYM("sizeboxes") : VEK_SYM("sizebox"));
    addGestureBoxes(g, boxes);
    g.mode = mode;
    press_.editDrag = true;
    showCordHandles(false);
    for (auto &l : componentListeners_)
        l->sizeBoxBegin(this, true);
}

void PatcherComponent::dragSizingHandle(const juce::MouseEvent &e)
{
    const juce::Point<double> now = patcherPoint(e), from = zoom_->toPatcher(press_.downPoint.x, press_.downPoint.y);
    if (!isSizing())
        beginSizeSelectedBoxes((SizingMode)press_.index);
    sizeBoxes(now.x - from.x, now.y - from.y);
}

SizingMode PatcherComponent::getSizingMode() const
{
    const SizeGesture *g = gesture<SizeGesture>();
    return g ? g->mode : SizingNone;
}

void PatcherComponent::endSizeBoxes()
{
    SizeGesture *g = gesture<SizeGesture>();
    if (!g)
        return;
    updateDragoverFeedback(true);
    for (auto &l : componentListeners_)
        l->sizeBoxEnd(this);
    std::vector<BoxComponent *> boxes;
    boxes.swap(g->boxes);
    gesture_.emplace<std::monostate>();
    showCordHandles(true);
    finishMoveOrSizeObjects(std::move(boxes), false);
}

void PatcherComponent::sizeBoxes(double dx, double dy)
{
    const SizeGesture *g = gesture<SizeGesture>();
    if (!g)
        return;
    const SizingMode mode = g->mode;
    const double deltas[4] = {movesLeft(mode) ? dx : 0, movesTop(mode) ? dy : 0, movesRight(mode) ? dx : 0,
                              movesBottom(mode) ? dy : 0};
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    jpatcher_beginbulkupdate((_jpatcher *)patcher_);
    for (BoxComponent *c : g->boxes) {
        _jbox *b = (_jbox *)c->getBox();
        if (jbox_get_nogrow(b))
            continue;
        const bool growy = jbox_get_growy(b), growboth = jbox_get_growboth(b);
        double edges[4] = {deltas[0], deltas[1], deltas[2], deltas[3]};
        bool scaleFont = false;
        const _rect r = sizedRect(c, mode, edges, shift || (growy && !growboth), growy || growboth, scaleFont);
        setSizedRect(c, r, scaleFont);
    }
    jpatcher_finishbulkupdate((_jpatcher *)patcher_);
    for (auto &l : componentListeners_)
        l->sizedBox(this);
    updateDragoverFeedback(false);
}

/* The rectangle of one box for the edge deltas, corrected (once) so that
 * the edges opposite the handle stay where the box refuses a size. */
_rect PatcherComponent::sizedRect(BoxComponent *c, SizingMode mode, double edges[4], bool keepAspect,
                                  bool heightFollows, bool &scaleFont)
{
    _jbox *b = (_jbox *)c->getBox();
    symbol *attr = editedRect();
    const juce::NamedValueSet &p = c->getProperties();
    _rect start;
    jbox_get_rect_for_sym(b, attr, &start);
    if (p.contains(PROP_START_X))
        start = {(double)p[PROP_START_X], (double)p[PROP_START_Y], (double)p[PROP_START_WIDTH],
                 (double)p[PROP_START_HEIGHT]};
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    _rect r = start;
    for (int pass = 0; pass < 2; pass++) {
        double left = start.x + edges[EdgeLeft], top = start.y + edges[EdgeTop];
        double right = start.x + start.width + edges[EdgeRight], bottom = start.y + start.height + edges[EdgeBottom];
        if (keepAspect)
            constrainAspectRatio(mode, left, top, right, bottom, start);
        r = {left, top, snapCoordinate(right - left), snapCoordinate(bottom - top)};
        if (!heightFollows) {
            if (shift && hasFontSize(c)) {
                scaleFont = true;
                return r;
            }
            r.y = start.y, r.height = start.height;
        }
        _rect permitted = r;
        jbox_checksize(b, attr, &permitted);
        const double dw = permitted.width - r.width, dh = permitted.height - r.height;
        if (dw == 0 && dh == 0)
            break;
        if (dw != 0)
            movesLeft(mode) ? edges[EdgeLeft] -= dw : edges[EdgeRight] += dw;
        if (dh != 0)
            movesTop(mode) ? edges[EdgeTop] -= dh : edges[EdgeBottom] += dh;
    }
    return r;
}

/* Sets the rectangle; a Shift-sized text box scales its font with it, and
 * leaving Shift restores the font it started with. */
void PatcherComponent::setSizedRect(BoxComponent *c, const _rect &r, bool scaleFont)
{
    _jbox *b = (_jbox *)c->getBox();
    juce::NamedValueSet &p = c->getProperties();
    const double startFont = p.contains(PROP_START_FONTSIZE) ? (double)p[PROP_START_FONTSIZE] : 0;
    if (!scaleFont) {
        if (startFont > 0)
            jbox_set_fontsize(b, startFont);
        jbox_set_rect_for_sym(b, editedRect(), &r);
        return;
    }
    if (startFont <= 0)
        p.set(PROP_START_FONTSIZE, jbox_get_fontsize(b));
    jbox_setrect_scalefontsize(b, editedRect(), &r);
}

void PatcherComponent::constrainAspectRatio(SizingMode mode, double &left, double &top, double &right,
                                            double &bottom, const _rect &start)
{
    const double x0 = start.x, y0 = start.y, w = start.width, h = start.height;
    if (w <= 0 || h <= 0)
        return;
    switch (mode) {
    case SizingRight:
    case SizingLeft: {
        const double half = ((right - left) * h / w - h) * 0.5;
        top = y0 - half, bottom = y0 + h + half;
        break;
    }
    case SizingTop:
    case SizingBottom: {
        const double half = (w * (bottom - top) / h - w) * 0.5;
        left = x0 - half, right = x0 + w + half;
        break;
    }
    case SizingBottomRight:
        if ((x0 - right) * h + (bottom - y0) * w > 0)
            right = left + w * (bottom - top) / h;
        else
            bottom = top + h * (right - left) / w;
        break;
    case SizingTopRight:
        if ((x0 - right) * -h + (top - (y0 + h)) * w < 0)
            right = left + w * (bottom - top) / h;
        else
            top = bottom - h * (right - left) / w;
        break;
    case SizingBottomLeft:
        if ((x0 - left) * -h + (bottom - (y0 + h)) * w > 0)
            left = right - w * (bottom - top) / h;
        else
            bottom = top + h * (right - left) / w;
        break;
    case SizingTopLeft:
        if ((x0 - left) * h + (top - y0) * w < 0)
            left = right - w * (bottom - top) / h;
        else
            top = bottom - h * (right - left) / w;
        break;
    default:
        break;
    }
}
