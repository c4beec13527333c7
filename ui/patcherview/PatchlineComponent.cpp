/* A cord component's bounds, painting and hit tests. The paint context is
 * the view's current one only for the length of the cord's "paint", and
 * the previous one is put back, so a cord painted while a box paints
 * leaves the box's context in place. */
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/BoxImageCache.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/PatchlineBadges.h"
#include "ui/patcherview/viewcolours.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/viewcontext.h"
#include "patcher/jpatchline.h"
#include "ui/patchlines/jpatchline_paint.h"

#include <algorithm>
#include <cmath>

namespace {
using getboundsfn = void *(*)(object *, _rect *);
using paintfn = void *(*)(object *, object *, long, long);

/* The hit square's side at a zoom: 3.5 zoom to the nearest, halves to even, at least 1. */
int hit_tolerance(double zoom)
{
    // nearbyint follows the current rounding mode, halves to even by default: zoom 1 gives 3.5 and
    // so 4, zoom 3 gives 10.5 and so 10. A result of 0 or 1 becomes 1, since intersects refuses an
    // empty square.
    int t = (int)std::nearbyint((float)zoom * 3.5f);
    return t < 2 ? 1 : t;
}

// The attribute is a flat list x0, y0, x1, y1 and so on, read in pairs; an odd value at the end is
// dropped. A failed read gives an empty vector, which callers must expect.
std::vector<_pt> allpoints(object *line)
{
    std::vector<_pt> out;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, VEK_SYM("allpoints"), &ac, &av) == VEK_ERR_NONE && av)
        for (long i = 0; i + 1 < ac; i += 2)
            out.push_back({atom_getfloat(av + i), atom_getfloat(av + i + 1)});
    sysmem_freeptr(av);
    return out;
}
} // namespace

const juce::Identifier PatchlineComponent::PROP_PATCHLINECOMPONENT("PatchlineComponent");

PatchlineComponent::PatchlineComponent(PatcherComponent *canvas, object *line)
    : SelectableComponent(canvas->getZoomController()), canvas_(canvas), line_(line)
{
    getProperties().set(PROP_PATCHLINECOMPONENT, true);
    getProperties().set(PROP_SELECTED, false);
    setInterceptsMouseClicks(false, false);
}

PatchlineComponent::~PatchlineComponent()
{
    delete watchpointBubble_.getComponent();
    // A handle destroyed while pressed or hovered still sends the canvas mouseUp and mouseExit, so
    // the handles go here, while this cord's other members are alive.
    while (!handles_.empty())
        handles_.pop_back();
}

void PatchlineComponent::selectionStatusChanged(bool selected)
{
    repaint();
    if (selected) {
        // Ends are named by point index: a cord of 4 points gets handles 0 and 3. The handle takes
        // 0 as the cord's start and another index as its end.
        const long p = (long)allpoints(line_).size();
        handles_.push_back(std::make_unique<PatchlineHandleComponent>(canvas_, this, 0));
        handles_.push_back(std::make_unique<PatchlineHandleComponent>(canvas_, this, (int)(p - 1)));
        return;
    }
    // Moving the hovered handle out leaves a null entry behind, so emptying the vector destroys
    // the others and spares it; it then goes back in as the only one.
    std::unique_ptr<PatchlineHandleComponent> kept;
    for (auto &h : handles_)
        if (h.get() == canvas_->getHoveredHandle())
            kept = std::move(h);
    while (!handles_.empty())
        handles_.pop_back();
    if (kept)
        handles_.push_back(std::move(kept));
}

/* A cord of a small area is drawn once into an image, kept until the cord
 * changes, and painted unclipped (it lies inside its bounds); a long one
 * is stroked each paint, as its image would cost more than the stroke. */
void PatchlineComponent::resized()
{
    // The limit is 65536 pixels: 256 by 256 is cached, 257 by 256 (65792) is not. The cache is
    // replaced only when the answer changes, so an ordinary resize keeps the cache object.
    const bool cached = (long)getWidth() * getHeight() <= s_maxcachedpixels && getZoomController().getZoom() <= 4.0;
    if (cached != (getCachedComponentImage() != nullptr))
        applyBuffering(cached);
    for (auto &h : handles_)
        if (h && canvas_->shows(*h))
            h->updateComponentBounds();
}

/* While boxes move or size, cords of one shape take each other's pictures. */
void PatchlineComponent::applyBuffering(bool on)
{
    auto *cache = on ? new BoxImageCache(*this) : nullptr;
    if (cache) {
        cache->setSharing(&canvas_->getCordPictures(), [this] { return canvas_->isMovingOrSizing(); });
        cache->setPaintingShownPartOnly(true);
        cache->setDrawingFromTheTakenDrawing(true);
        cache->setEqualPictures(&canvas_->getEqualPictures());
    }
    setCachedComponentImage(cache);
    setPaintingIsUnclipped(on);
}

void PatchlineComponent::freeCachedImage()
{
    if (getCachedComponentImage())
        applyBuffering(true);
}

namespace {
/* The coordinates following an element of that kind (Path::Iterator's). */
size_t coordinates_of(float kind)
{
    switch ((int)kind) {
    case juce::Path::Iterator::startNewSubPath:
    case juce::Path::Iterator::lineTo:
        return 2;
    case juce::Path::Iterator::quadraticTo:
        return 4;
    case juce::Path::Iterator::cubicTo:
        return 6;
    default:
        return 0;
    }
}
} // namespace

/* The picture holds when every point of the path moved by the same
 * amount, a whole number of pixels at the same zoom and offset: the path
 * is drawn from those points alone. */
bool PatchlineComponent::Painted::movedBy(const Painted &now, juce::Point<int> &pixels) const
{
    if (path.size() < 3 || now.path.size() != path.size() || now.zoom != zoom || now.offset != offset)
        return false;
    const float dx = now.path[1] - path[1], dy = now.path[2] - path[2];
    // At zoom 1.5 a move of 2 units is 3 pixels and passes, while 1 unit is 1.5 pixels and needs a
    // new picture.
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
    if (!whole(zoom * dx) || !whole(zoom * dy))
        return false;
    for (size_t i = 0; i < path.size();) {
        if (now.path[i] != path[i])
            return false;
        const size_t n = coordinates_of(path[i++]);
        if (i + n > path.size())
            return false;
        // The differences are compared exactly: a float rounding difference between two points
        // only costs a redraw, whereas a tolerance could keep a picture whose shape has changed.
        for (size_t k = 0; k < n; k += 2, i += 2)
            if (now.path[i] - path[i] != dx || now.path[i + 1] - path[i + 1] != dy)
                return false;
    }
    pixels = {(int)std::lround(zoom * dx), (int)std::lround(zoom * dy)};
    return true;
}

// Flattens the path to one list of kinds and points: a line from (10, 20) to (30, 40) becomes
// start, 10, 20, line, 30, 40. Without a path the list stays empty, which movedBy rejects, so such
// a cord is redrawn.
PatchlineComponent::Painted PatchlineComponent::paintedNow() const
{
    Painted p;
    if (t_jpath *path = jpatchline_getpath((_jpatchline *)line_))
        for (juce::Path::Iterator it(*jgraphics_juce_path_from_path(path)); it.next();) {
            const float points[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};
            p.path.push_back((float)it.elementType);
            p.path.insert(p.path.end(), points, points + coordinates_of((float)it.elementType));
        }
    p.zoom = getZoomController().getZoom();
    p.offset = getZoomController().getWorldOffset();
    p.position = getPosition();
    return p;
}

void PatchlineComponent::followCord()
{
    auto *cache = dynamic_cast<BoxImageCache *>(getCachedComponentImage());
    const juce::Rectangle<int> bounds = getComponentBounds();
    const jpatchline_view *v = jpatchline_peek_view((_jpatchline *)line_);
    // Hilite, hover, curving and animation can change the look without the path moving, and
    // painted_ records none of them, so each rules the old picture out. A class without a paint
    // method is ruled out too, since paint then returns before painted_ is recorded.
    bool keep = cache && canvas_->isMovingOrSizing() && !isSelected() && !mouseOver_ &&
                bounds.getWidth() == getWidth() && bounds.getHeight() == getHeight() &&
                zgetfn(line_, VEK_SYM("paint")) != nullptr && jpatchline_get_box1((_jpatchline *)line_) &&
                jpatchline_get_box2((_jpatchline *)line_) && !jpatchline_curving() && !(v && v->animation);
    juce::Point<int> moved;
    // The component has to move by the same pixels as the path. If the path moved (6, -2) but
    // rounding put the bounds at (7, -2), the old picture would sit one pixel off.
    if (keep)
        keep = painted_.movedBy(paintedNow(), moved) && bounds.getPosition() == painted_.position + moved;
    if (keep)
        cache->beginMove();
    placeCord(bounds);
    repaint();
    if (keep) {
        cache->endMove();
        // paint may not run when the picture is kept, so the record is renewed here; otherwise the
        // next step would be measured from the old place.
        painted_ = paintedNow();
    }
}

void PatchlineComponent::movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle)
{
    PatchlineComponent *from = handle ? handle->getPatchlineComponent() : nullptr;
    if (!from || from == this)
        return;
    for (auto &h : from->handles_)
        if (h.get() == handle) {
            // Ownership moves but the handle object stays the same, so a drag in progress goes on:
            // its destructor, which would end the press, does not run. The null entry left in the
            // other cord is erased below.
            handles_.push_back(std::move(h));
            break;
        }
    from->handles_.erase(std::remove(from->handles_.begin(), from->handles_.end(), nullptr), from->handles_.end());
    handle->setPatchlineComponent(this);
}

symbol *PatchlineComponent::getType() const { return VEK_SYM("patchline"); }

void PatchlineComponent::setMouseIsOver(bool over)
{
    if (over != mouseOver_) {
        mouseOver_ = over;
        repaint();
    }
}

void PatchlineComponent::hiliteConnectedInletAndOutlet(bool on)
{
    auto *cord = (_jpatchline *)line_;
    if (BoxComponent *from = canvas_->getBoxComponent((object *)jpatchline_get_box1(cord)))
        from->setHilitedInletOutlet(on ? (int)jpatchline_get_outletnum(cord) : -1, true);
    if (BoxComponent *to = canvas_->getBoxComponent((object *)jpatchline_get_box2(cord)))
        to->setHilitedInletOutlet(on ? (int)jpatchline_get_inletnum(cord) : -1, false);
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    if (method m = zgetfn(line_, VEK_SYM("getbounds"))) {
        _rect r = {0, 0, 0, 0};
        ((getboundsfn)m)(line_, &r);
        // One side above zero is enough, so a flat horizontal or vertical rectangle counts; one
        // with neither falls through to the end points.
        if (r.width > 0 || r.height > 0) {
            x = r.x, y = r.y, w = r.width, h = r.height;
            return;
        }
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jpatchline_get_startpoint((_jpatchline *)line_, &x1, &y1);
    jpatchline_get_endpoint((_jpatchline *)line_, &x2, &y2);
    // Ends at (10, 20) and (50, 5) give x 6, y 1, width 48 and height 23. The margin also keeps a
    // level cord from having no height.
    x = std::min(x1, x2) - margin, y = std::min(y1, y2) - margin;
    w = std::fabs(x2 - x1) + 2 * margin, h = std::fabs(y2 - y1) + 2 * margin;
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *view = canvas_->getView();
    const juce::Point<int> offset = getZoomController().getWorldOffset();
    g.setOrigin(offset - getPosition());    /* from here on, content coordinates */
    method paintm = zgetfn(line_, VEK_SYM("paint"));
    if (!paintm) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        jpatchline_get_startpoint((_jpatchline *)line_, &x1, &y1);
        jpatchline_get_endpoint((_jpatchline *)line_, &x2, &y2);
        _jrgba c;
        jpatchline_getcolor((_jpatchline *)line_, &c);
        if (c.alpha <= 0)
            c = view_colour(VEK_SYM("patchline"));
        const double zoom = getZoomController().getZoom();
        g.setColour(juce_color_from_jrgba(c));
        // The points are scaled by hand instead of through the transform, so the line keeps its
        // 1-pixel width at any zoom.
        g.drawLine((float)(zoom * x1), (float)(zoom * y1), (float)(zoom * x2), (float)(zoom * y2), 1.0f);
        return;
    }
    if (mouseOver_)
        if (t_jpath *outline = jpatchline_getstrokedpath((_jpatchline *)line_)) {
            juce::Path shadow = *jgraphics_juce_path_from_path(outline);
            shadow.applyTransform(transform);
            juce::DropShadow(juce::Colours::black, vek_round(2 * getZoomController().getZoom()), {}).drawForPath(g, shadow);
        }
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    t_jgraphics *jg = jgraphics_create_internal(&g, transform, w, h);
    t_jgraphics *before = patcherview_get_jgraphics(view);
    patcherview_set_jgraphics(view, jg);
    const bool hilite = isSelected() && !canvas_->isMovingOrSizing() && !canvas_->getLocked();
    ((paintfn)paintm)(line_, view, hilite ? 1 : 0, mouseOver_ ? 1 : 0);
    painted_ = paintedNow();
    // The previous context goes back before this one is destroyed, so the view is not left with a
    // dangling pointer.
    patcherview_set_jgraphics(view, before);
    jgraphics_destroy(jg);
}

bool PatchlineComponent::hitTest(int x, int y)
{
    const int t = hit_tolerance(getZoomController().getZoom());
    // x and y are local, so the component's position is added to reach the layer coordinates
    // intersects expects. At zoom 1 the square is 4 wide and starts 2 before the point.
    return intersects({x + getX() - t / 2, y + getY() - t / 2, t, t}, nullptr);
}

bool PatchlineComponent::intersects(const juce::Rectangle<int> &r, int *segment)
{
    const juce::Rectangle<int> mine = getBounds();
    if (r.getWidth() <= 0 || r.getHeight() <= 0 || mine.getWidth() <= 0 || mine.getHeight() <= 0 ||
        !r.intersects(mine))
        return false;
    if (r.contains(mine))
        return true;
    const ZoomController &z = getZoomController();
    const juce::Point<double> a = z.toPatcher(r.getX(), r.getY()), b = z.toPatcher(r.getRight(), r.getBottom());
    atom av[4], result;
    atom_setfloat(av, a.x), atom_setfloat(av + 1, a.y), atom_setfloat(av + 2, b.x - a.x), atom_setfloat(av + 3, b.y - a.y);
    if (object_method_typed(line_, VEK_SYM("hittest"), 4, av, &result) != VEK_ERR_NONE)
        return false;
    const long hit = (long)atom_getlong(&result);
    // A miss found by the method writes -1 here, while the earlier returns leave *segment
    // untouched, so a caller has to go by the return value.
    if (segment)
        *segment = (int)hit;
    return hit != -1;
}

void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2)
{
    x1 = y1 = x2 = y2 = 0;
    const std::vector<_pt> p = allpoints(line_);
    // Starting below zero lets a segment of no length win, so points that all coincide give their
    // own place instead of zeros. Squared lengths suffice for comparing: (0, 0), (0, 10), (30, 10)
    // gives 100 and 900, so the second segment is taken.
    double longest = -1;
    for (size_t i = 0; i + 1 < p.size(); i++) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, d = dx * dx + dy * dy;
        if (d > longest)
            longest = d, x1 = p[i].x, y1 = p[i].y, x2 = p[i + 1].x, y2 = p[i + 1].y;
    }
}
