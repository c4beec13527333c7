/* Painting of a box component: the class's "paint" inside a context whose
 * (0, 0) is the box's top-left corner in patcher units, then the
 * environment's additions. The background and the frame (border, inlets,
 * outlets) are drawn through the box's "#bglayer" and "#framelayer"
 * layers; each cache below records the values its layer was drawn with,
 * and a layer is invalidated whenever one of them (or the connections, the
 * lock or a highlight the frame shows) changes, so a cached image is never
 * stale. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/assist.h"
#include "ui/patcherview/BoxComponentMouseListener.h"
#include "ui/patcherview/BoxImageCache.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/viewcolours.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/layer.h"
#include "graphics/viewcontext.h"

#include <cmath>
#include <vector>

namespace {

/* Buffering to an image stops at this size (pixels, either side). */
int s_maxbuffersize = 4096;

// Puts one patcher box on screen: its geometry, its two painting passes and its answers to changes
// in the box or canvas. paint() draws what lies below the children and paintOverChildren() what
// lies above; both lend the view a drawing context for the length of the pass and put the former
// one back. The frame is first described as shapes, split into a part that is alike locked and
// unlocked and a part that is not, so that an image cache can build the unlocked picture from the
// locked one. The notify methods and resized() mark layers stale, then move, repaint or switch the
// cached image.
bool same(const _jrgba &a, const _jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

/* A new path of one rectangle, rounded with radius r when r > 0. */
void rounded_path(t_jgraphics *g, double x, double y, double w, double h, double r, const _jrgba &c)
{
    jgraphics_new_path(g);
    if (r > 0)
        jgraphics_rectangle_rounded(g, x, y, w, h, r, r);
    else
        jgraphics_rectangle(g, x, y, w, h);
    jgraphics_set_source_jrgba(g, &c);
}

void fill_rounded(t_jgraphics *g, double x, double y, double w, double h, double r, const _jrgba &c)
{
    rounded_path(g, x, y, w, h, r, c);
    jgraphics_fill(g);
}

void stroke_rounded(t_jgraphics *g, double x, double y, double w, double h, double r, double width, const _jrgba &c)
{
    rounded_path(g, x, y, w, h, r, c);
    jgraphics_set_line_width(g, width);
    jgraphics_stroke(g);
}

// Derives a colour that stands out from what lies behind the iolets. The box's own bgcolor is
// tried first, then the patcher's, then the patcher's editing_bgcolor; each later one is read only
// when those before it did not yield four values. Opaque white is the starting value if none is
// written.
_jrgba contrast_colour(object *box, object *patcher)
{
    double rgba[4] = {1, 1, 1, 1};
    if (object_attr_getdouble_array(box, VEK_SYM("bgcolor"), 4, rgba) != 4 &&
        object_attr_getdouble_array(patcher, VEK_SYM("bgcolor"), 4, rgba) != 4)
        object_attr_getdouble_array(patcher, VEK_SYM("editing_bgcolor"), 4, rgba);
    _jrgba bg = {rgba[0], rgba[1], rgba[2], rgba[3]}, out;
    jgraphics_jrgba_contrasting(&out, &bg, 0.21);
    return out;
}

} // namespace

BoxComponent::BoxComponent(PatcherComponent *canvas, object *box)
    : SelectableComponent(canvas->getZoomController()), canvas_(canvas), box_(box)
{
    _jbox *b = (_jbox *)box;
    setOpaque(b->b_opaque != 0);
    if (b->b_useimagebuffer) {
        // The wish must be recorded before applyBuffering() reads it.
        buffered_ = true;
        applyBuffering();
    }
    setViewportIgnoreDragFlag(true);
    getProperties().set(PROP_SELECTED, false);
    getProperties().set("BoxComponent", true);
    makeMovementWatcher();
    boxListener_ = std::make_unique<BoxComponentMouseListener>(this);
    // Comes last because it uses the box, the canvas and any image cache set up above.
    notify_locked(canvas->getLocked());
}

BoxComponent::~BoxComponent()
{
    object *view = canvas_->getView();
    jbox_invalidate_layer(box_, view, VEK_SYM("#framelayer"));
    jbox_invalidate_layer(box_, view, VEK_SYM("#bglayer"));
    // This component owns the layers getLayer() created. The map is emptied before the class's
    // freepatcherview runs, so a lookup made from there finds nothing rather than a freed object.
    for (auto &entry : layers_)
        object_free(entry.second);
    layers_.clear();
    deleteMovementWatcher();
    if (view && zgetfn(box_, VEK_SYM("freepatcherview")))
        object_method(box_, VEK_SYM("freepatcherview"), view);
    deleteContained();
    // The canvas is told while this is still a whole BoxComponent, before the members and base
    // classes are torn down.
    canvas_->notifyBoxComponentIsAboutToDie(this);
}

int BoxComponent::getMarginForScreen() const { return vek_round(getZoomController().getZoom() * margin); }

// A box that is in the presentation has a rectangle that depends on the view; any other box uses
// its patching rectangle in every view.
_rect BoxComponent::getBoxRect() const
{
    _rect r = {0, 0, 0, 0};
    if (jbox_get_presentation((_jbox *)box_))
        jbox_get_rect_for_view((_jbox *)box_, canvas_->getView(), &r);
    else
        jbox_get_patching_rect((_jbox *)box_, &r);
    return r;
}

// The component is larger than the box by the margin on every side, which leaves room for what is
// drawn on or just outside the box's edge.
void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    _rect r = getBoxRect();
    x = r.x - margin, y = r.y - margin, w = r.width + 2 * margin, h = r.height + 2 * margin;
}

void BoxComponent::updateComponentBounds()
{
    const juce::Rectangle<int> bounds = getComponentBounds();
    const double zoom = getZoomController().getZoom();
    auto *cache = dynamic_cast<BoxImageCache *>(getCachedComponentImage());
    // A plain move keeps the pixel size and the zoom, so the image can stay. The zoom is compared
    // as well because whole-pixel bounds can come out equal at two close zooms although the
    // content differs. placedZoom_ must therefore be updated after this test.
    const bool moveOnly = cache && zoom == placedZoom_ && bounds.getWidth() == getWidth() && bounds.getHeight() == getHeight();
    placedZoom_ = zoom;
    if (moveOnly)
        cache->beginMove();
    place(bounds);
    if (moveOnly)
        cache->endMove();
}

/* ---- painting ---- */

t_jgraphics *BoxComponent::makeContext(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // The shift is added after the zoom transform, so it has to be in screen pixels, not patcher
    // units. It moves (0, 0) to the box's corner inside the larger component. The caller destroys
    // the returned context.
    const float m = (float)getMarginForScreen();
    const _rect r = getBoxRect();
    return jgraphics_create_internal(&g, transform.translated(m, m), r.width + 2 * margin, r.height + 2 * margin);
}

// Runs one of the class's optional painting methods and tells whether it has one. The method is
// passed just the view, so the caller must have set the view's drawing context beforehand.
bool BoxComponent::callPainter(t_jgraphics *jg, juce::Graphics &g, symbol *selector)
{
    if (!object_getmethod_object(box_, selector) && !zgetfn(box_, selector))
        return false;
    const int m = getMarginForScreen();
    jgraphics_save(jg);
    g.saveState();
    // Confines the class to the box without its margin, plus one pixel. With a component 120 wide
    // and a margin of 10, the clip starts at 10 and is 101 wide.
    g.reduceClipRegion(m, m, getWidth() + 1 - 2 * m, getHeight() + 1 - 2 * m);
    jgraphics_new_path(jg);
    object_method(box_, selector, canvas_->getView());
    // Drops any path the class left unfinished, so that it does not join the next shape drawn.
    jgraphics_new_path(jg);
    g.restoreState();
    jgraphics_restore(jg);
    return true;
}

void BoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *view = canvas_->getView();
    t_jgraphics *jg = makeContext(g, transform);
    // The former context is kept and put back at the end, so a paint that happens inside another
    // leaves the outer one's context in place.
    t_jgraphics *before = patcherview_get_jgraphics(view);
    patcherview_set_jgraphics(view, jg);
    const _rect r = getBoxRect();
    _jboxdrawparams p;
    jbox_getdrawparams((_jbox *)box_, view, &p);
    paintBackground(jg, p, r.width, r.height);
    callPainter(jg, g, VEK_SYM("paint"));
    patcherview_set_jgraphics(view, before);
    jgraphics_destroy(jg);
}

void BoxComponent::paintBackground(t_jgraphics *g, const _jboxdrawparams &p, double w, double h)
{
    if (!((_jbox *)box_)->b_bgfill || p.d_boxfillcolor.alpha <= 0)
        return;
    object *view = canvas_->getView();
    symbol *layer = VEK_SYM("#bglayer");
    // The layer is redrawn only when the fill colour or corner size differs from the last one
    // used; size changes reach it through resized().
    if (!same(p.d_boxfillcolor, bgFill_) || p.d_cornersize != bgCorner_) {
        jbox_invalidate_layer(box_, view, layer);
        bgFill_ = p.d_boxfillcolor, bgCorner_ = p.d_cornersize;
    }
    if (t_jgraphics *lg = jbox_start_layer(box_, view, layer, w + 2 * margin, h + 2 * margin)) {
        jgraphics_translate(lg, margin, margin);
        const double bt = p.d_borderthickness;
        // The fill is inset by half the border, so its edge lies under the middle of the border
        // line. With a border of 2 and a width of 100 it starts at 1 and is 98 wide.
        fill_rounded(lg, bt / 2, bt / 2, w - bt, h - bt, p.d_cornersize, p.d_boxfillcolor);
        jbox_end_layer(box_, view, layer);
    }
    // The layer was drawn shifted by the margin, which the negative offset cancels. If it cannot
    // be painted, the same shape is drawn directly.
    if (jbox_paint_layer(box_, view, layer, -margin, -margin) != VEK_ERR_NONE)
        fill_rounded(g, p.d_borderthickness / 2, p.d_borderthickness / 2, w - p.d_borderthickness,
                     h - p.d_borderthickness, p.d_cornersize, p.d_boxfillcolor);
}

// Draws, from bottom to top, the class's overlay, the selection, the frame, the drag mark and the
// annotation mark. What is drawn here for an unlocked canvas must also be drawn, or refused, by
// drawOverLocked(), or the two ways of making the unlocked picture will differ.
void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *view = canvas_->getView();
    _jbox *b = (_jbox *)box_;
    t_jgraphics *jg = makeContext(g, transform);
    t_jgraphics *before = patcherview_get_jgraphics(view);
    patcherview_set_jgraphics(view, jg);
    const _rect r = getBoxRect();
    _jboxdrawparams p;
    jbox_getdrawparams(b, view, &p);
    if (b->b_paintoverchildren)
        callPainter(jg, g, VEK_SYM("paintoverchildren"));
    // When the selection is painted on top of the cached image, it must stay out of the image
    // itself.
    if (!selectionOverImage())
        paintSelection(jg, r.width, r.height);

    if (!same(p.d_bordercolor, frameColour_) || p.d_borderthickness != frameBorder_ || p.d_cornersize != frameCorner_) {
        invalidateFrame();
        frameColour_ = p.d_bordercolor, frameBorder_ = p.d_borderthickness, frameCorner_ = p.d_cornersize;
    }
    /* in two pictures where the unlocked picture can be the locked one with
     * the unlocked part put down on it, so that both come out pixel for
     * pixel alike; else in one, as blending the two would round apart */
    const bool locked = canvas_->getLocked();
    FrameParts frame = describeFrame(p, locked);
    if (!classPaintsAlikeLocked()) {
        // Merging keeps the drawing order and leaves own empty, so the second putFrame() below
        // does nothing.
        frame.common.add(frame.own);
        frame.own = {};
    }
    putFrame(jg, g, frame.common);
    putFrame(jg, g, frame.own);

    if (b->b_draghover) {
        const _jrgba mark = {0, 0, 0xCD / 255.0, 0.25};
        stroke_rounded(jg, 3, 3, r.width - 6, r.height - 6, p.d_cornersize, 6, mark);
    }
    if (!locked)
        paintAnnotationMark(jg);
    patcherview_set_jgraphics(view, before);
    jgraphics_destroy(jg);
}

// Tries to put the frame down from the canvas's shared pictures and draws the shapes directly when
// that is declined. An empty frame costs nothing.
void BoxComponent::putFrame(t_jgraphics *jg, juce::Graphics &g, const BoxFramePictures::Frame &frame)
{
    if (frame.shapes().empty())
        return;
    const _rect r = getBoxRect();
    const auto *cache = dynamic_cast<const BoxImageCache *>(getCachedComponentImage());
    if (!canvas_->getFramePictures().paint(canvas_->getView(), jg, frame, r.width + 2 * margin, r.height + 2 * margin,
                                           margin, -margin, -margin, cache ? cache->paintingInto(g) : nullptr))
        frame.draw(jg);
}

void BoxComponent::paintAnnotationMark(t_jgraphics *jg)
{
    const char *annotation = jbox_get_annotation((_jbox *)box_);
    if (!annotation || !*annotation)
        return;
    const _jrgba marker = {0xEE / 255.0, 0xE8 / 255.0, 0xAA / 255.0, 0.7};
    // In a box 100 wide the mark spans 91 to 97, leaving 3 units free on the right and at the top.
    fill_rounded(jg, getBoxRect().width - 9, 3, 6, 6, 0, marker);
}

// A class states through an optional method that it paints the same locked and unlocked. Without
// that method the answer is no.
bool BoxComponent::classPaintsAlikeLocked()
{
    return zgetfn(box_, VEK_SYM("lockindependent")) && object_method(box_, VEK_SYM("lockindependent"));
}

// Adds to the cache's locked picture what the unlocked one has on top. False means the unlocked
// look cannot be had this way; true also covers the case where there is nothing to add.
bool BoxComponent::drawOverLocked(BoxImageCache &cache)
{
    _jbox *b = (_jbox *)box_;
    // With an inlet or outlet highlighted, iolets that normally hide when locked are part of the
    // locked picture too, so drawing the unlocked ones over it would blend them twice. The drag
    // mark is not drawn by this path at all.
    if (b->b_draghover || (!b->b_lockediolets && (hilitedInlet_ >= 0 || hilitedOutlet_ >= 0)))
        return false;
    // Children paint for themselves, and the class's answer below does not speak for them.
    for (juce::Component *child : getChildren())
        if (child->isVisible())
            return false;
    if (!classPaintsAlikeLocked())
        return false;
    object *view = canvas_->getView();
    _jboxdrawparams p;
    jbox_getdrawparams(b, view, &p);
    // The common part is left out because the locked picture already holds it.
    const BoxFramePictures::Frame own = describeFrame(p, false, false).own;
    const char *annotation = jbox_get_annotation(b);
    // Returning here avoids asking the cache for a drawing surface that would stay unused.
    if (own.shapes().empty() && !(annotation && *annotation))
        return true;
    /* what paintOverChildren draws unlocked after the common frame */
    juce::Graphics &g = cache.overLocked();
    t_jgraphics *jg = makeContext(g, getZoomController().getTransform());
    t_jgraphics *before = patcherview_get_jgraphics(view);
    patcherview_set_jgraphics(view, jg);
    putFrame(jg, g, own);
    paintAnnotationMark(jg);
    patcherview_set_jgraphics(view, before);
    jgraphics_destroy(jg);
    return true;
}

void BoxComponent::paintSelection(t_jgraphics *g, double w, double h)
{
    // No outline is drawn while boxes are being moved or sized.
    if (!canvas_->isSelected(this) || canvas_->isMovingOrSizing())
        return;
    if (zgetfn(box_, VEK_SYM("selection_aware")) && object_method(box_, VEK_SYM("selection_aware")))
        return;
    const double d = -2;
    const double cs = object_attr_getfloat(box_, VEK_SYM("cornersize"));
    // The outline lies just outside the box: for a width of 100 the line runs from -1 to 101 and,
    // being 2 thick, covers -2 to 0 and 100 to 102. A corner size of 4 becomes 7 to follow the
    // box's curve, while a square box keeps square corners.
    stroke_rounded(g, d / 2, d / 2, w - d, h - d, cs != 0 ? cs + 3 : 0, std::fabs(d),
                   view_colour(VEK_SYM("patcher_box_selection")));
}

// True when the selection can be drawn above the cached image, so that selecting leaves the image
// as it is. A class that shows selection itself is excluded, since its own picture changes.
bool BoxComponent::selectionOverImage()
{
    return getCachedComponentImage() &&
           !(zgetfn(box_, VEK_SYM("selection_aware")) && object_method(box_, VEK_SYM("selection_aware")));
}

// The image cache's overlay callback. It needs no context on the view because no class method
// paints here.
void BoxComponent::paintSelectionOverImage(juce::Graphics &g)
{
    if (!canvas_->isSelected(this) || canvas_->isMovingOrSizing() || !selectionOverImage())
        return;
    t_jgraphics *jg = makeContext(g, getZoomController().getTransform());
    const _rect r = getBoxRect();
    paintSelection(jg, r.width, r.height);
    jgraphics_destroy(jg);
}

void BoxComponent::paintFrame(t_jgraphics *g, const _jboxdrawparams &p)
{
    const FrameParts f = describeFrame(p, canvas_->getLocked());
    f.common.draw(g);
    f.own.draw(g);
}

// Lists the frame's shapes without drawing them. Common holds what does not depend on the lock,
// own what does. With common false, the border and any iolets that belong to the common part are
// skipped.
BoxComponent::FrameParts BoxComponent::describeFrame(const _jboxdrawparams &p, bool locked, bool common)
{
    FrameParts f;
    const _rect r = getBoxRect();
    const bool lockedio = ((_jbox *)box_)->b_lockediolets;
    const bool show = !locked || lockedio;
    const double bt = p.d_borderthickness;
    // Inset by half its thickness, the border stays inside the box: at thickness 2 the line covers
    // 0 to 2.
    if (common && bt > 0 && p.d_bordercolor.alpha > 0)
        f.common.stroke(bt / 2, bt / 2, r.width - bt, r.height - bt, p.d_cornersize, std::fabs(bt), p.d_bordercolor);
    // A presentation view shows the border but no inlets, outlets or presentation mark.
    if (canvas_->getPresentation())
        return f;
    // A highlight brings the iolets out even on a locked canvas, so that a cord can be seen to
    // land. Iolets that show when locked go to the common part, the others to own.
    if ((show || hilitedInlet_ >= 0 || hilitedOutlet_ >= 0) && (common || !lockedio))
        describeIolets(lockedio ? f.common : f.own, show);
    if (!locked && !canvas_->isSelected(this) && jbox_get_presentation((_jbox *)box_))
        f.own.stroke(0, 0, r.width, r.height, p.d_cornersize, 5, view_colour(VEK_SYM("presentation_frame")));
    return f;
}

// Describes each iolet in one of three states: highlighted, connected, or unconnected, the last
// only when show is set. A hilited index below 0 means that none is highlighted.
void BoxComponent::describeIolets(BoxFramePictures::Frame &f, bool show)
{
    _jbox *b = (_jbox *)box_;
    const bool anyhilite = hilitedInlet_ >= 0 || hilitedOutlet_ >= 0;
    const bool lockedio = b->b_lockediolets != 0;
    const _jrgba unconnected = view_colour(VEK_SYM("patcher_io_unconnected"));
    const _jrgba inside = view_colour(VEK_SYM("patcher_io_connected_inside"));
    const _jrgba contrast = contrast_colour(box_, canvas_->getPatcher());
    const double zoom = getZoomController().getZoom();
    std::vector<char> connected[2] = {std::vector<char>((size_t)jbox_numinlets(b)),
                                      std::vector<char>((size_t)jbox_numoutlets(b))};
    jbox_io_connections(b, connected[0].data(), (long)connected[0].size(), connected[1].data(),
                        (long)connected[1].size());
    // The pass number serves as index and flag: 0 handles the inlets, 1 the outlets.
    for (int outlet = 0; outlet < 2; ++outlet) {
        const long n = (long)connected[outlet].size();
        const int hilited = outlet ? hilitedOutlet_ : hilitedInlet_;
        for (long i = 0; i < n; ++i) {
            _rect io;
            // An iolet without a placement in this view is left out, and the rest keep their
            // indices.
            if (jbox_ioplacement(b, canvas_->getView(), i, &io, nullptr, outlet) != VEK_ERR_NONE)
                continue;
            const bool cold = !outlet && assist_inletiscold(box_, i);
            symbol *kind = outlet ? VEK_SYM("patcher_outlet") : cold ? VEK_SYM("patcher_cool_inlet") : VEK_SYM("patcher_hot_inlet");
            if (i == hilited) {
                // Up to zoom 1.5 a highlighted iolet grows from 7 to 11 units about the same
                // centre: io.x - 2 + 5.5 and io.x + 3.5 agree, and so do io.y - 1.5 + 5.5 and io.y
                // + 0.5 + 3.5. The inner shape is then 7 wide, against 5 at higher zooms.
                const bool small = zoom <= 1.5;
                const double s = small ? 11 : 7, inset = small ? 2 : 1;
                const double x = small ? io.x - 2 : io.x, y = small ? io.y - 1.5 : io.y + 0.5;
                f.iolet(x, y, s, true, outlet, view_colour(kind, true));
                f.iolet(x + inset, y + inset, s - 2 * inset, true, outlet, inside);
            } else if (connected[outlet][(size_t)i]) {
                f.iolet(io.x, io.y + 0.5, 7, anyhilite, outlet, view_colour(kind));
                f.iolet(io.x + 1, io.y + 1.5, 5, anyhilite, outlet, inside);
            } else if (show) {
                // The contrast colour is used only when nothing is highlighted and the iolets hide
                // on locking; otherwise unconnected iolets take their fixed colour.
                const _jrgba &c = lockedio || hilitedInlet_ >= 0 ? unconnected : hilitedOutlet_ < 0 ? contrast : unconnected;
                f.iolet(io.x, io.y + 0.5, 7, anyhilite, outlet, c);
            }
        }
    }
}

/* ---- services ---- */

void BoxComponent::repaintCanvasInset(double inset)
{
    const double zoom = getZoomController().getZoom();
    // The inset is in patcher units and the result in pixels: at zoom 2 an inset of 3 gives 6
    // pixels on top of the margin.
    const int border = (int)(zoom * inset) + getMarginForScreen();
    repaint(getLocalBounds().reduced(border));
}

void BoxComponent::invalidateFrame()
{
    if (layers_.empty())
        return;
    invalidateLayer(VEK_SYM("#framelayer"));
    invalidateLayer(VEK_SYM("#bglayer"));
}

// Reaches every layer in the map, including any the box's class asked for under its own names,
// where invalidateFrame() touches just the two named there.
void BoxComponent::invalidateAllLayers()
{
    for (auto &entry : layers_)
        object_method(entry.second, VEK_SYM("invalidate"));
}

void BoxComponent::setHilitedInletOutlet(int index, bool isOutlet)
{
    (isOutlet ? hilitedOutlet_ : hilitedInlet_) = index;
    invalidateFrame();
    repaint();
}

void BoxComponent::applyBuffering()
{
    // Whether an image is really used depends on the wish, the zoom and the size, so this is
    // worked out again on every resize. A component 5000 pixels wide is drawn directly and gets an
    // image again once it shrinks below the limit.
    const bool on = buffered_ && getZoomController().getZoom() <= 4.0 && getWidth() < s_maxbuffersize &&
                    getHeight() < s_maxbuffersize;
    // Acting only on a change keeps an image that is still wanted.
    if (on != (getCachedComponentImage() != nullptr)) {
        auto *cache = on ? new BoxImageCache(*this) : nullptr;
        if (cache) {
            cache->setOverlay([this](juce::Graphics &g) { paintSelectionOverImage(g); });
            cache->setUnlockedLook(this);
            cache->setEqualPictures(&canvas_->getEqualPictures());
            cache->setLocked(canvas_->getLocked());
        }
        // The component takes ownership of the cache and deletes the one before; null goes back to
        // direct drawing. The cache is fully set up by this point, so its first paint already has
        // the right lock state.
        setCachedComponentImage(cache);
    }
    /* Drawn from its image, the box paints inside its bounds: the toolkit
     * need not clip it, nor walk every box above it for opaque ones to cut
     * out, which costs the square of the number of boxes a paint. */
    setPaintingIsUnclipped(on);
}

void BoxComponent::setBufferedToImage(bool on)
{
    if (on == buffered_)
        return;
    buffered_ = on;
    applyBuffering();
}

symbol *BoxComponent::getType() const { return VEK_SYM("box"); }

// A box whose content is being edited cannot be selected, unless it displays a patcher view.
bool BoxComponent::canSelect() const { return !isEditing() || doesDisplayPatcherView(); }

void BoxComponent::selectionStatusChanged(bool selected)
{
    // With the selection drawn above the image, repainting the overlay is enough; otherwise the
    // box's own picture has to be redone.
    if (auto *cache = dynamic_cast<BoxImageCache *>(getCachedComponentImage()); cache && selectionOverImage())
        cache->repaintOverlay();
    else
        repaint();
    /* a selected box is edited, not used: its class loses the keyboard
     * (the flag stays, so it hears "focuslost" only once) */
    if (selected && focusReported_)
        sendFocusMessage(VEK_SYM("focuslost"));
    else if (!selected && canvas_->getAutoLockUnselected(this) && hasKeyboardFocus(false)) {
        // Set so that the next selection sends "focuslost" to match this "focusgained".
        focusReported_ = true;
        sendFocusMessage(VEK_SYM("focusgained"));
    }
}

// Finds a layer by name, making it on request. The map stays the owner, so callers must not free
// the result. A layer that could not be created is not recorded, and the next request tries again.
object *BoxComponent::getLayer(symbol *name, bool create)
{
    auto it = layers_.find(name);
    if (it != layers_.end())
        return it->second;
    if (!create)
        return nullptr;
    object *layer = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("boxlayer"), name);
    if (layer)
        layers_[name] = layer;
    return layer;
}

// Frees the layer, so pointers got earlier from getLayer() are dead afterwards. Returns -1 when
// there is no such layer.
long BoxComponent::removeLayer(symbol *name)
{
    auto it = layers_.find(name);
    if (it == layers_.end())
        return -1;
    object_free(it->second);
    layers_.erase(it);
    return 0;
}

long BoxComponent::invalidateLayer(symbol *name)
{
    // Looks without creating: a layer that does not exist has nothing stale in it.
    object *layer = getLayer(name, false);
    if (!layer)
        return -1;
    object_method(layer, VEK_SYM("invalidate"));
    return 0;
}

/* ---- reports ---- */

void BoxComponent::notify_rect() { updateComponentBounds(); }

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    object *view = canvas_->getView();
    if (zgetfn(box_, VEK_SYM("patcherview_notify_presentation")))
        object_method(box_, VEK_SYM("patcherview_notify_presentation"), view);
    // Only ever makes the box visible; a box hidden for this view is left as it is.
    if (!jbox_hiddenforview((_jbox *)box_, view))
        setVisible(true);
    setAlpha(1.0f);
    invalidateFrame();
    repaint();
}

void BoxComponent::notify_canhilite(bool locked)
{
    // On an unlocked canvas every box may take the keyboard; on a locked one only a box with
    // b_canhilite set.
    const bool focus = !locked || ((_jbox *)box_)->b_canhilite;
    setWantsKeyboardFocus(focus);
    setMouseClickGrabsKeyboardFocus(focus);
}

// Takes the box over to the new lock state: keyboard focus and layers first, then the picture,
// then the class and the contained components.
void BoxComponent::notify_locked(bool locked, bool shownRepainted)
{
    notify_canhilite(locked);
    invalidateFrame();
    if (auto *cache = dynamic_cast<BoxImageCache *>(getCachedComponentImage())) {
        // With an image, the cache switches pictures in place of a repaint. If the caller has
        // already repainted what is shown, the cache is told so; otherwise the switch runs inside
        // the content's keepingPictures.
        if (shownRepainted)
            cache->setLocked(locked, false);
        else
            canvas_->getContent().keepingPictures([&] { cache->setLocked(locked); });
    } else
        repaint();
    if (zgetfn(box_, VEK_SYM("patcherview_notify_locked")))
        object_method(box_, VEK_SYM("patcherview_notify_locked"), canvas_->getView());
    updateContainedClicks(locked);
}

void BoxComponent::resized()
{
    // Buffering is settled first because the new size may cross the limit. The layers were drawn
    // for the old size and have to be redone, and the position is then handled as for a move.
    applyBuffering();
    invalidateFrame();
    moved();
}
