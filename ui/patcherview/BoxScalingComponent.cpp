/* The scaling tool (see BoxScalingComponent.h).
 *
 * A scaling drag maps each box from its start rectangle, which the move
 * gesture keeps in the box component's properties from the first step to
 * the release: every step maps from the same start, so steps never add up
 * rounding, and the release records one rectangle (and font) change per
 * box. The frame of modes 0 and 1 is always the span of the boxes, so it
 * follows them whoever moves them. */
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/clue/jclue.h"

#include <cmath>
#include <cstdio>

namespace {

// Wraps one object for calls that take a count and an array of atoms. It serves cords as well as
// boxes: beginDrag and mouseUp pass a cord through it with a count of 1.
atom box_atom(object *b)
{
    atom a;
    atom_setobj(&a, b);
    return a;
}

// Keeps the order of the objects. Callers hand out data() of the returned vector, so they hold it
// in a local until the call has returned.
std::vector<atom> atoms_of(const std::vector<object *> &objects)
{
    std::vector<atom> out;
    for (object *o : objects)
        out.push_back(box_atom(o));
    return out;
}

// Read afresh at each use, so the rectangle tested or written is the one of the view the canvas is
// in at that moment.
symbol *rect_attr(PatcherComponent *canvas)
{
    return canvas->getPresentation() ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
}

/* The point of a frame mapped to another frame. */
double map(double v, double from0, double fromsize, double to0, double tosize)
{
    // A frame with no extent has no ratio to scale by, so a point then keeps its distance from the
    // frame's origin and just follows it. Otherwise, with a frame from 100 of size 200 going to
    // size 300 at the same origin, 150 becomes (150 - 100) * 1.5 + 100 = 175.
    return fromsize != 0 ? (v - from0) * (tosize / fromsize) + to0 : to0 + (v - from0);
}

// A corner answers true to one horizontal and one vertical test, a side handle to a single test,
// and SizingMove to none, so mouseDrag can add the drag distance edge by edge without a case per
// handle.
bool moves_left(SizingMode m) { return m == SizingTopLeft || m == SizingBottomLeft || m == SizingLeft; }
bool moves_right(SizingMode m) { return m == SizingTopRight || m == SizingRight || m == SizingBottomRight; }
bool moves_top(SizingMode m) { return m == SizingTopLeft || m == SizingTop || m == SizingTopRight; }
bool moves_bottom(SizingMode m) { return m == SizingBottomRight || m == SizingBottom || m == SizingBottomLeft; }

} // namespace

// The frame or box set is settled before the component joins a layer: it has no parent until then,
// so updateBoxes skips the bounds and they are computed once at the end. A caller passing
// addToLayer as false has to add the component and update its bounds itself.
BoxScalingComponent::BoxScalingComponent(PatcherComponent *canvas, Mode mode, long n, atom *boxes, bool addToLayer)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), mode_(mode)
{
    if (mode == MakeSpace) {
        const juce::Point<double> p = canvas->getMouseDownCanvasPoint();
        frame_ = {p.x, p.y, 20, 20};
        // Tests boxes against frame_, so the frame has to be placed at the mouse-down point first.
        selectObjectsBelowAndToTheRight();
    } else if (n > 0 && boxes) {
        updateBoxes(n, boxes);
    } else {
        long count = 0;
        atom *selected = nullptr;
        // The selection arrives in an array this constructor must free; updateBoxes copies the
        // object pointers out of it beforehand.
        canvas->getSelectedBoxes(&count, &selected, 0, 0);
        updateBoxes(count, selected);
        sysmem_freeptr(selected);
    }
    if (addToLayer) {
        layer().addAndMakeVisible(this);
        updateComponentBounds();
    }
}

// If the tool is deleted in the middle of a drag, mouseUp will not come, so the components it hid
// are shown again here.
BoxScalingComponent::~BoxScalingComponent() { hideOthersWhileDragging(false); }

// The making-space tool lives outside the layer whose children are hidden during a drag, which is
// also why paint keeps drawing its whole frame while it is dragged.
juce::Component &BoxScalingComponent::layer() const
{
    return mode_ == MakeSpace ? canvas_->getPatchingToolsLayer() : canvas_->getHideWhenDraggingLayer();
}

// Replaces the set being scaled, skipping atoms that hold no object, and collects the cords that
// belong to it. In MakeSpace the set chosen at construction stays.
void BoxScalingComponent::updateBoxes(long n, atom *boxes)
{
    if (mode_ == MakeSpace)
        return;
    boxes_.clear();
    // growth_ runs parallel to boxes_ by index, so flags read for the old set must not outlive it.
    growth_.clear();
    for (long i = 0; i < n && boxes; i++)
        if (object *b = (object *)atom_getobj(boxes + i))
            boxes_.push_back(b);
    cords_.clear();
    std::vector<atom> av = atoms_of(boxes_);
    long count = 0;
    atom *lines = nullptr;
    if (!av.empty() &&
        jpatcher_getfullyconnectedlines((_jpatcher *)canvas_->getPatcher(), (long)av.size(), av.data(), &count,
                                        &lines) == 0)
        for (long i = 0; i < count; i++)
            cords_.push_back((object *)atom_getobj(lines + i));
    sysmem_freeptr(lines);
    // Emptied until getBoundsCanvasRelative measures the span of the new set.
    frame_ = {0, 0, 0, 0};
    if (getParentComponent())
        updateComponentBounds();
}

// Fills the set from the patcher's boxes and makes it the canvas selection. Boxes without a
// component still enter boxes_, but cannot be selected. No cords are gathered, so the corner
// handling in this class has nothing to do in this mode.
void BoxScalingComponent::selectObjectsBelowAndToTheRight()
{
    boxes_.clear();
    growth_.clear();
    std::vector<BoxComponent *> chosen;
    symbol *attr = rect_attr(canvas_);
    for (object *b = (object *)jpatcher_get_firstobject((_jpatcher *)canvas_->getPatcher()); b;
         b = (object *)jbox_get_nextobject((_jbox *)b)) {
        _rect r;
        if (jbox_get_rect_for_sym((_jbox *)b, attr, &r) != VEK_ERR_NONE)
            continue;
        // A box counts until the frame's corner lies beyond 0.66 of its width or height. For a box
        // at x 100 that is 60 wide the limit is 139.6: a press at 130 takes it along, one at 145
        // leaves it. Both axes have to pass.
        if (frame_.x <= r.x + 0.66 * r.width && frame_.y <= r.y + 0.66 * r.height) {
            boxes_.push_back(b);
            if (BoxComponent *c = canvas_->getBoxComponent(b))
                chosen.push_back(c);
        }
    }
    canvas_->setSelectedBoxes(chosen);
}

// Measuring also stores: outside MakeSpace, frame_ is refreshed here from the boxes' span, and
// painting, hit tests and mouseDown then work from that value. An empty set or a failed span gives
// empty bounds and leaves frame_ as it was.
void BoxScalingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    if (mode_ != MakeSpace) {
        std::vector<atom> av = atoms_of(boxes_);
        _rect span;
        if (av.empty() || jpatcher_boxspan((_jpatcher *)canvas_->getPatcher(), canvas_->getView(), (long)av.size(),
                                           av.data(), &span) != 0) {
            x = y = w = h = 0;
            return;
        }
        frame_ = span;
    }
    // The margin leaves room for the handles, which are centred on the outline and so reach
    // outside it. Hit testing and painting take the same margin off again.
    x = frame_.x - kMargin, y = frame_.y - kMargin;
    w = frame_.width + 2 * kMargin, h = frame_.height + 2 * kMargin;
}

// Turns a position in component pixels into units from the frame's corner: divide by the zoom,
// then subtract the margin. The handle squares are tested in order, so where they overlap on a
// small frame the earlier entry wins. Their centres, rounding included, match those in paint, so
// what is drawn is what can be grabbed; change both together.
SizingMode BoxScalingComponent::sizingModeForPosition(int x, int y) const
{
    const double z = canvas_->getZoomFactor();
    const double px = x / z - kMargin, py = y / z - kMargin;
    const double s = kHandleSize, e = s / 2, w = frame_.width, h = frame_.height;
    auto in = [&](double cx, double cy) { return px >= cx - e && px < cx - e + s && py >= cy - e && py < cy - e + s; };
    const struct {
        SizingMode mode;
        double cx, cy;
    } handles[] = {{SizingTopLeft, 0, 0},
                   {SizingTop, w / 2, 0},
                   {SizingTopRight, w, 0},
                   {SizingRight, w, std::round(h / 2)},
                   {SizingBottomRight, w, h},
                   {SizingBottom, std::round(w / 2), h},
                   {SizingBottomLeft, 0, h},
                   {SizingLeft, 0, h / 2}};
    for (const auto &k : handles)
        if (in(k.cx, k.cy))
            return k.mode;
    // Handles come first, so moving gets what is left of the component's area, and only when
    // allowMove_ is set.
    return allowMove_ && x >= 0 && y >= 0 && x < getWidth() && y < getHeight() ? SizingMove : SizingNone;
}

// Where this is false the mouse goes to whatever lies beneath. With allowMove_ off, that is
// everywhere but the handles, so boxes inside the frame stay clickable.
bool BoxScalingComponent::hitTest(int x, int y) { return sizingModeForPosition(x, y) != SizingNone; }

void BoxScalingComponent::setWantsRectangles(bool wants)
{
    if (wants != wantsRectangles_) {
        wantsRectangles_ = wants;
        repaint();
    }
}

void BoxScalingComponent::setCustomColour(juce::Colour c)
{
    customColourSet_ = true;
    colour_ = c;
    repaint();
}

juce::Colour BoxScalingComponent::contrastingColour(float alpha) const
{
    // Starts as opaque white, which remains the basis if the patcher leaves the colour unset.
    _jrgba bg = {1, 1, 1, 1};
    jpatcher_get_editing_bgcolor((_jpatcher *)canvas_->getPatcher(), &bg);
    // Clamped before rounding, so a component outside 0 to 1 cannot wrap round in the byte: 0.5
    // gives 128, 1.2 gives 255.
    auto byte = [](double v) { return (juce::uint8)std::lround(std::clamp(v, 0.0, 1.0) * 255); };
    const juce::Colour c(byte(bg.red), byte(bg.green), byte(bg.blue), byte(bg.alpha));
    return c.contrasting(0.75f).withAlpha(alpha);
}

juce::Colour BoxScalingComponent::outlineColour() const
{
    return customColourSet_ ? colour_ : contrastingColour(0.75f);
}

void BoxScalingComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    g.addTransform(transform);
    // Added after the zoom transform, so the offset is in canvas units and scales with the zoom.
    g.addTransform(juce::AffineTransform::translation((float)kMargin - 0.5f, (float)kMargin - 0.5f));
    g.setColour(outlineColour());
    const float w = (float)frame_.width, h = (float)frame_.height, s = kHandleSize, e = s / 2;
    // During a drag in the hiding layer, the frame and the other handles disappear and just the
    // grabbed handle remains. The index comparison below needs the centres listed in the order of
    // the SizingMode values.
    const bool onlyDragged = started_ && getParentComponent() == &canvas_->getHideWhenDraggingLayer();
    /* strokes centred on the outline, which the half-unit offset puts on whole pixels */
    juce::Path outline;
    if (wantsRectangles_) {
        const juce::Point<float> centres[] = {{0, 0},        {w / 2, 0},     {w, 0},
                                              {w, std::round(h / 2)}, {w, h}, {std::round(w / 2), h},
                                              {0, h},        {0, h / 2}};
        for (int i = 0; i < 8; i++)
            if (!onlyDragged || i == (int)handle_)
                outline.addRectangle(centres[i].x - e, centres[i].y - e, s, s);
    }
    if (!onlyDragged)
        outline.addRectangle(0.0f, 0.0f, w, h);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e)
{
    using C = juce::MouseCursor;
    switch (sizingModeForPosition(e.x, e.y)) {
    case SizingTopLeft:
    case SizingBottomRight:
        setMouseCursor(C::TopLeftCornerResizeCursor);
        break;
    case SizingTop:
    case SizingBottom:
        setMouseCursor(C::UpDownResizeCursor);
        break;
    case SizingTopRight:
    case SizingBottomLeft:
        setMouseCursor(C::TopRightCornerResizeCursor);
        break;
    case SizingRight:
    case SizingLeft:
        setMouseCursor(C::LeftRightResizeCursor);
        break;
    case SizingMove:
        setMouseCursor(C::DraggingHandCursor);
        break;
    default:
        break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &) { setMouseCursor(juce::MouseCursor::NormalCursor); }

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e)
{
    // The handle and frame of the press stay fixed for the whole gesture, and each step is
    // computed from them. Nothing is opened or recorded yet, so a click without movement leaves no
    // undo step. Clearing growth_ makes the first scaling step read the flags anew.
    handle_ = sizingModeForPosition(e.x, e.y);
    startFrame_ = frame_;
    moved_ = false;
    growth_.clear();
}

/* The first step: one transaction, the move gesture over the set, and the
 * corners of its cords saved for undo. */
void BoxScalingComponent::beginDrag()
{
    _jpatchercontroller *c = canvas_->controller();
    if (c)
        jpatchercontroller_begintransaction(c, mode_ == MakeSpace || handle_ == SizingMove ? "Move" : "Scale");
    std::vector<BoxComponent *> components;
    for (object *b : boxes_)
        if (BoxComponent *bc = canvas_->getBoxComponent(b))
            components.push_back(bc);
    // Has to run before the first scaleTo, which reads the start rectangles this gesture leaves in
    // the components' properties.
    canvas_->beginMoveBoxes(components);
    midpoints_.clear();
    for (object *cord : cords_) {
        long n = 0;
        atom *av = nullptr;
        std::vector<double> corners;
        if (object_attr_getvalueof(cord, VEK_SYM("midpoints"), &n, &av) == VEK_ERR_NONE)
            for (long i = 0; i < n; i++)
                corners.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        // Pushed even when the cord has no corners, so that midpoints_ and cords_ keep matching
        // indices.
        midpoints_.push_back(corners);
        if (c && !corners.empty()) {
            atom a = box_atom(cord);
            // The undo value has to be taken before the first step changes the corners; mouseUp
            // saves the matching redo value for the same cords.
            jpatchercontroller_saveattr(c, UNDOABLE_UNDO, 1, &a, VEK_SYM("midpoints"));
        }
    }
    started_ = true;
    hideOthersWhileDragging(true);
}

// Hiding remembers just the components that were visible, so showing does not reveal one that was
// hidden for another reason. Calling it with false when nothing is hidden does nothing, which lets
// both mouseUp and the destructor call it.
void BoxScalingComponent::hideOthersWhileDragging(bool hide)
{
    if (!hide) {
        for (auto &c : hidden_)
            if (c)
                c->setVisible(true);
        hidden_.clear();
        return;
    }
    juce::Component &layer = canvas_->getHideWhenDraggingLayer();
    for (int i = 0; i < layer.getNumChildComponents(); i++)
        if (juce::Component *c = layer.getChildComponent(i); c != this && c->isVisible()) {
            hidden_.emplace_back(c);
            c->setVisible(false);
        }
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The first step needs real movement, but once moved_ is set a distance of zero counts too:
    // dragging back to the starting point has to put the boxes back.
    if (handle_ == SizingNone || (!moved_ && e.getDistanceFromDragStart() == 0))
        return;
    moved_ = true;
    if (!started_)
        beginDrag();
    // Distances are totals since the press, in canvas units: 30 pixels at zoom 1.5 are 20 units.
    const double z = canvas_->getZoomFactor();
    const double dx = e.getDistanceFromDragStartX() / z, dy = e.getDistanceFromDragStartY() / z;
    if (handle_ == SizingMove || mode_ == MakeSpace) {
        canvas_->moveBoxes(dx, dy);
        if (mode_ == MakeSpace) {
            if (handle_ == SizingMove)
                frame_.x = startFrame_.x + dx, frame_.y = startFrame_.y + dy;
            else
                frame_.width = std::max(0.0, startFrame_.width + dx), frame_.height = std::max(0.0, startFrame_.height + dy);
        }
        updateComponentBounds();
        showLabel(e.mods.isCommandDown());
        return;
    }
    // Works on edges, so the side opposite the handle stays put: a frame from 100 to 300 dragged
    // 50 by its right handle becomes 100 to 350. Shift adjusts the edges before they are turned
    // back into a position and size.
    double left = startFrame_.x, top = startFrame_.y, right = left + startFrame_.width,
           bottom = top + startFrame_.height;
    left += moves_left(handle_) ? dx : 0, right += moves_right(handle_) ? dx : 0;
    top += moves_top(handle_) ? dy : 0, bottom += moves_bottom(handle_) ? dy : 0;
    if (e.mods.isShiftDown())
        PatcherComponent::constrainAspectRatio(handle_, left, top, right, bottom, startFrame_);
    scaleTo({left, top, right - left, bottom - top}, e.mods.isCommandDown());
    updateComponentBounds();
    // The label compares frame_ with startFrame_, so it comes after the bounds are updated.
    showLabel(e.mods.isCommandDown());
}

void BoxScalingComponent::showLabel(bool command)
{
    char text[128];
    const char *headline;
    if (handle_ == SizingMove || mode_ == MakeSpace) {
        headline = "Move Objects";
        std::snprintf(text, sizeof text, "\u0394x=%.0f \u0394y=%.0f", frame_.x - startFrame_.x,
                      frame_.y - startFrame_.y);
    } else {
        // The command key swaps the two kinds of scaling, whichever the mode starts with. scaleTo
        // decides by the same expression, and the two must agree for the headline to be true.
        headline = command != (mode_ == ScaleSelection) ? "Scale Objects" : "Scale Object Spacing";
        // A side 200 wide at the start and 250 now reads 125.0%; one that started at zero reads
        // 100%.
        auto percent = [](double now, double start) { return start != 0 ? 100.0 * now / start : 100.0; };
        std::snprintf(text, sizeof text, "%s=%.1f%% %s=%.1f%%", "width", percent(frame_.width, startFrame_.width),
                      "height", percent(frame_.height, startFrame_.height));
    }
    jclue_writetext(0, headline, text);
}

// Places each box by mapping its start rectangle from the start frame to the new one. Without
// sizing just the position changes; with it, the growth flags decide how height and font follow
// the width.
void BoxScalingComponent::scaleTo(const _rect &to, bool command)
{
    symbol *attr = rect_attr(canvas_);
    const _rect &from = startFrame_;
    // Read once per gesture and reused by later steps, until mouseDown or a new set clears them.
    if (growth_.size() != boxes_.size()) {
        growth_.clear();
        growth_.reserve(boxes_.size());
        for (object *o : boxes_)
            growth_.push_back({jbox_get_growy((_jbox *)o) != 0, jbox_get_growboth((_jbox *)o) != 0,
                               jbox_get_nogrow((_jbox *)o) != 0});
    }
    // Has to be paired with the finishing call after the loop, so the loop skips a box with
    // continue and must not return early.
    jpatcher_beginbulkupdate((_jpatcher *)canvas_->getPatcher());
    for (size_t i = 0; i < boxes_.size() && i < growth_.size(); i++) {
        object *o = boxes_[i];
        BoxComponent *c = canvas_->getBoxComponent(o);
        if (!c)
            continue;
        _jbox *b = (_jbox *)o;
        juce::NamedValueSet &p = c->getProperties();
        const _rect start = {(double)p[PatcherComponent::PROP_START_X], (double)p[PatcherComponent::PROP_START_Y],
                             (double)p[PatcherComponent::PROP_START_WIDTH],
                             (double)p[PatcherComponent::PROP_START_HEIGHT]};
        double startFont =
            p.contains(PatcherComponent::PROP_START_FONTSIZE) ? (double)p[PatcherComponent::PROP_START_FONTSIZE] : 0;
        const bool growy = growth_[i].growy, growboth = growth_[i].growboth;
        const bool sizes = !growth_[i].nogrow && (command != (mode_ == ScaleSelection));
        const bool widthOnly = !growy && !growboth;
        if (sizes && widthOnly) {
            // The font size is noted by the first step that scales this box, before anything
            // changes it; later steps find it in the properties.
            if (startFont <= 0)
                p.set(PatcherComponent::PROP_START_FONTSIZE, startFont = jbox_get_fontsize(b));
        } else if (startFont > 0) {
            // Reached when an earlier step scaled the font and the command key has since turned
            // sizing off: the font returns to its starting size.
            jbox_set_fontsize(b, startFont);
        }
        _rect r = start;
        r.x = map(start.x, from.x, from.width, to.x, to.width);
        r.y = map(start.y, from.y, from.height, to.y, to.height);
        if (!sizes) {
            jbox_set_rect_for_sym(b, attr, &r);
            continue;
        }
        // Width is the distance between the mapped edges. A box at 150, 40 wide, in a frame from
        // 100 growing from 200 to 300, gets edges 175 and 235, so width 60. With growy alone the
        // height equals the width; with growboth it is mapped separately; otherwise it keeps the
        // proportions, 20 becoming 30, and a font of 12 becomes 18.
        r.width = map(start.x + start.width, from.x, from.width, to.x, to.width) - r.x;
        if (growy && !growboth)
            r.height = r.width;
        else if (growboth)
            r.height = map(start.y + start.height, from.y, from.height, to.y, to.height) - r.y;
        else
            r.height = start.width > 0 ? start.height * r.width / start.width : start.height;
        /* the font from the start, as the width: steps never compound */
        if (widthOnly && startFont > 0 && start.width > 0)
            jbox_set_fontsize(b, startFont * r.width / start.width);
        jbox_set_rect_for_sym(b, attr, &r);
    }
    jpatcher_finishbulkupdate((_jpatcher *)canvas_->getPatcher());
    moveMidpoints(to);
}

// Cord corners go through the same mapping as the boxes, from the positions saved in beginDrag, so
// bends keep their place relative to the boxes. Values are x and y in turn; a cord without corners
// is left alone.
void BoxScalingComponent::moveMidpoints(const _rect &to)
{
    const _rect &from = startFrame_;
    for (size_t i = 0; i < cords_.size() && i < midpoints_.size(); i++) {
        const std::vector<double> &start = midpoints_[i];
        if (start.empty())
            continue;
        std::vector<atom> mapped(start.size());
        for (size_t k = 0; k + 1 < start.size(); k += 2) {
            atom_setfloat(&mapped[k], map(start[k], from.x, from.width, to.x, to.width));
            atom_setfloat(&mapped[k + 1], map(start[k + 1], from.y, from.height, to.y, to.height));
        }
        object_attr_setvalueof(cords_[i], VEK_SYM("midpoints"), (long)mapped.size(), mapped.data());
    }
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &)
{
    if (started_) {
        // Cleared first, so the repaint at the end draws the full frame again.
        started_ = false;
        _jpatchercontroller *c = canvas_->controller();
        for (size_t i = 0; i < cords_.size() && i < midpoints_.size(); i++)
            if (c && !midpoints_[i].empty()) {
                atom a = box_atom(cords_[i]);
                jpatchercontroller_saveattr(c, UNDOABLE_DO, 1, &a, VEK_SYM("midpoints"));
            }
        // The redo values and the end of the move gesture both come before the transaction closes,
        // so the whole drag is undone in one step.
        canvas_->endMoveBoxes(false);
        if (c)
            jpatchercontroller_endtransaction(c);
        hideOthersWhileDragging(false);
    }
    midpoints_.clear();
    handle_ = SizingNone;
    updateComponentBounds();
    repaint();
}
