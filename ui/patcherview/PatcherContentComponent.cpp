/* The canvas content: background, device area, grid tile, rubber band,
 * the picture of its visible area and the locked focus order.
 *
 * The grid is filled from one cached tile holding a whole number of grid
 * steps close to 512 pixels; the tile's residual (its width less that
 * whole number of exact steps) shifts the anchor per tile so the pattern
 * stays on the canvas grid far from the origin. */
#include "ui/patcherview/PatcherContentComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PictureBlit.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/viewcolours.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/jbox.h"
#include "patcher/jboxview.h"
#include "patcher/jpatcher.h"

#include <cmath>

namespace {

int rounded(double v) { return (int)std::lround(v); }

t_patcherview *view_of(PatcherComponent *canvas) { return (t_patcherview *)canvas->getView(); }

/* Opaque in the active canvas of an opaque window; a transparent window
 * keeps the patcher's alpha. */
juce::Colour with_window_opacity(const juce::Component &c, juce::Colour colour)
{
    const juce::Component *top = c.getTopLevelComponent();
    return top && top != &c && top->isOpaque() ? colour.withAlpha(1.0f) : colour;
}

/* One axis of the tile: a whole number of steps near 512 pixels, or one
 * step from 512 up; the residual is left as it was for a one-step tile. */
int tile_length(double step, double &residual)
{
    if (step < 512) {
        const long n = std::lround(512 / step);
        const int length = rounded((double)n * step);
        residual = length - (double)n * step;
        return length;
    }
    return rounded(step);
}

/* The picture of the content's visible area, in content coordinates.
 * Every repaint of the content or of anything in it invalidates its area
 * here; moving the content (a scroll) invalidates nothing, so the picture
 * is shifted and only the part that came into view is painted. Painting
 * at a scale other than 1, or a content shown whole, draws directly. The
 * picture is of one lock state: a lock toggle paints it anew in the same
 * buffer (the boxes put down their kept pictures), so there is never a
 * second one to hold. It is ARGB, as the window's buffer is, even where
 * the background is opaque: the boxes' pictures go down on it, and it on
 * the window, as rows copied whole rather than converted pixel by pixel. */
class VisibleAreaCache : public juce::CachedComponentImage {
public:
    explicit VisibleAreaCache(PatcherContentComponent &owner) : owner_(owner) {}

    void paint(juce::Graphics &g) override
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        const juce::Rectangle<int> visible = visibleArea();
        /* a content shown whole cannot scroll: the window's own buffer
         * serves its repaints as well as a picture would */
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || visible == owner_.getLocalBounds()) {
            releaseResources();
            owner_.paintEntireComponent(g, false);
            return;
        }
        Picture &p = picture_;
        const bool locked = owner_.getCanvas()->getLocked();
        if (locked != p.locked) {
            p.valid.clear();
            p.locked = locked;
        }
        follow(p, visible);
        juce::RectangleList<int> missing(clip.getIntersection(p.area));
        missing.subtract(p.valid);
        if (!missing.isEmpty()) {
            juce::Graphics ig(p.image);
            ig.setOrigin(-p.area.getPosition());
            ig.reduceClipRegion(missing);
            if (!p.opaque)
                for (const juce::Rectangle<int> &r : missing)
                    ig.getInternalContext().fillRect(r, true);
            owner_.paintEntireComponent(ig, true);
            p.valid.add(missing);
        }
        g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
        if (!blitPicture(g, p.image, p.image.getBounds(), p.area.getPosition(), p.opaque))
            g.drawImageAt(p.image, p.area.getX(), p.area.getY());
        juce::RectangleList<int> outside(clip);
        outside.subtract(p.area);
        if (!outside.isEmpty()) {
            juce::Graphics::ScopedSaveState saved(g);
            if (g.reduceClipRegion(outside))
                owner_.paintEntireComponent(g, false);
        }
    }

    bool invalidateAll() override
    {
        if (!keeping_)
            picture_.valid.clear();
        return true;
    }

    bool invalidate(const juce::Rectangle<int> &area) override
    {
        if (!keeping_)
            picture_.valid.subtract(area);
        return true;
    }

    void releaseResources() override { picture_ = Picture(); }

    void keeping(const std::function<void()> &f)
    {
        const bool was = keeping_;
        keeping_ = true;
        f();
        keeping_ = was;
    }

private:
    struct Picture {
        juce::Image image;
        juce::Rectangle<int> area;
        juce::RectangleList<int> valid;
        PatcherContentComponent::BackgroundKey key{};
        bool locked = false;
        bool opaque = false; /* every pixel of the image has full alpha */
    };

    /* What the viewport shows of the content (all of it outside one). */
    juce::Rectangle<int> visibleArea() const
    {
        const juce::Rectangle<int> local = owner_.getLocalBounds();
        const juce::Component *holder = owner_.getParentComponent();
        if (!holder)
            return local;
        return (holder->getLocalBounds() - owner_.getPosition()).getIntersection(local);
    }

    /* Makes the picture hold `area`, keeping what it held of it. */
    void follow(Picture &p, juce::Rectangle<int> area)
    {
        const bool opaque = owner_.isBackgroundOpaque();
        const PatcherContentComponent::BackgroundKey key = owner_.backgroundKey(area);
        if (p.image.isNull() || p.image.getBounds().getWidth() != std::max(1, area.getWidth()) ||
            p.image.getBounds().getHeight() != std::max(1, area.getHeight()) || p.opaque != opaque) {
            p.image = juce::Image(juce::Image::ARGB, std::max(1, area.getWidth()), std::max(1, area.getHeight()), false);
            p.opaque = opaque;
            p.valid.clear();
        } else if (area.getPosition() != p.area.getPosition()) {
            const juce::Rectangle<int> kept = area.getIntersection(p.area);
            p.valid.clipTo(kept);
            if (!p.valid.isEmpty())
                p.image.moveImageSection(kept.getX() - area.getX(), kept.getY() - area.getY(),
                                         kept.getX() - p.area.getX(), kept.getY() - p.area.getY(), kept.getWidth(),
                                         kept.getHeight());
        }
        if (key != p.key)
            p.valid.clear();
        p.area = area;
        p.key = key;
        p.valid.clipTo(p.area);
    }

    PatcherContentComponent &owner_;
    Picture picture_;
    bool keeping_ = false;
};

} // namespace

PatcherContentComponent::PatcherContentComponent(PatcherComponent *canvas) : canvas_(canvas)
{
    setWantsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setCachedComponentImage(new VisibleAreaCache(*this));
}

PatcherContentComponent::~PatcherContentComponent() = default;

void PatcherContentComponent::keepingPictures(const std::function<void()> &f)
{
    if (auto *cache = dynamic_cast<VisibleAreaCache *>(getCachedComponentImage()))
        cache->keeping(f);
    else
        f();
}

/* The empty canvas's events are the canvas's. */
void PatcherContentComponent::mouseMove(const juce::MouseEvent &e) { canvas_->mouseMove(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e) { canvas_->mouseEnter(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseExit(const juce::MouseEvent &e) { canvas_->mouseExit(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseDown(const juce::MouseEvent &e) { canvas_->mouseDown(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e) { canvas_->mouseDrag(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseUp(const juce::MouseEvent &e) { canvas_->mouseUp(e.getEventRelativeTo(canvas_)); }
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    canvas_->mouseDoubleClick(e.getEventRelativeTo(canvas_));
}

juce::String PatcherContentComponent::getTooltip() { return canvas_->getTooltip(); }
void PatcherContentComponent::updateTooltipBounds(const juce::String &tip, juce::Point<int> screenPos,
                                                  juce::Rectangle<int> parentArea, juce::Rectangle<int> &bounds)
{
    canvas_->updateTooltipBounds(tip, screenPos, parentArea, bounds);
}
int PatcherContentComponent::getDelayBeforeTipAppears() { return canvas_->getDelayBeforeTipAppears(); }

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key)
{
    return canvas_->keyPressedFromContentComponent(VekKeyPress(key, repeats_.keyPressed(key) != 0));
}

bool PatcherContentComponent::keyStateChanged(bool isKeyDown)
{
    repeats_.keyStateChanged(isKeyDown);
    canvas_->keyStateChangedFromContentComponent(false);
    return false;
}

void PatcherContentComponent::resized()
{
    for (juce::Component *layer : getChildren())
        layer->setBounds(getLocalBounds());
}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<PatcherKeyboardFocusTraverser>(canvas_);
}

/* ---- the background ---- */

juce::Colour PatcherContentComponent::backgroundColour(bool locked) const
{
    _jpatcher *p = (_jpatcher *)canvas_->getPatcher();
    _jrgba c = {1, 1, 1, 1};
    if (locked) {
        jpatcher_get_bgcolor(p, &c);
        if (!view_of(canvas_) || !view_of(canvas_)->v_window) /* shown inside a box, not in a window */
            jpatcher_bgcolor_override(p, &c);
    } else if (jpatcher_get_editing_bgcolor(p, &c) != VEK_ERR_NONE)
        c = {1, 1, 1, 1};
    return juce_color_from_jrgba(c);
}

bool PatcherContentComponent::isBackgroundOpaque() const
{
    return with_window_opacity(*this, backgroundColour(canvas_->getLocked())).isOpaque();
}

void PatcherContentComponent::paint(juce::Graphics &g)
{
    t_patcherview *view = view_of(canvas_);
    const bool locked = canvas_->getLocked();
    const juce::Colour bg = with_window_opacity(*this, backgroundColour(locked));
    if (locked) {
        g.fillAll(bg);
        return;
    }
    const ZoomController &z = canvas_->getZoomController();
    const juce::Point<int> origin = z.toContent(0, 0);
    object *patcher = canvas_->getPatcher();
    const bool device = view && (view->v_presentation != 0) == (object_attr_getchar(patcher, VEK_SYM("openinpresentation")) != 0);
    juce::Point<int> corner(getWidth(), getHeight());
    if (device) {
        const double dw = object_attr_getfloat(patcher, VEK_SYM("devicewidth"));
        const double dh = object_attr_getfloat(patcher, VEK_SYM("deviceheight"));
        double open[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(patcher, VEK_SYM("openrect"), 4, open);
        if (dw != 0 || open[2] > 0 || dh != 0 || open[3] > 0) {
            corner = z.toContent(dw != 0 ? dw : open[2], dh != 0 ? dh : open[3]);
            if (corner.x == 0)
                corner.x = getWidth();
            if (corner.y == 0)
                corner.y = getHeight();
        }
    }
    juce::RectangleList<int> outside(getLocalBounds());
    if (device)
        outside.subtract(juce::Rectangle<int>(origin, corner));
    else
        outside.clear();
    if (bg.isOpaque() && makeOpaqueTileCurrent(bg)) {
        /* the device area from the opaque tile, the shaded rest as below */
        juce::RectangleList<int> inside(getLocalBounds());
        inside.subtract(outside);
        if (!outside.isEmpty()) {
            juce::Graphics::ScopedSaveState saved(g);
            if (g.reduceClipRegion(outside)) {
                g.fillAll(bg.contrasting(0.05f));
                paintGridWithTiledImage(g);
            }
        }
        juce::Graphics::ScopedSaveState saved(g);
        if (g.reduceClipRegion(inside))
            paintOpaqueGrid(g, bg);
    } else {
        g.fillAll(bg);
        g.setColour(bg.contrasting(0.05f));
        g.fillRectList(outside);
        paintGridWithTiledImage(g);
    }
    if (device) {
        g.setColour(bg.contrasting(0.7f));
        g.drawRect(origin.x - 1, origin.y - 1, 2 + std::max(corner.x - origin.x, -2), 2 + std::max(corner.y - origin.y, -2), 1);
    }
}

void PatcherContentComponent::makeGridBrushImageCurrent()
{
    _jpatcher *p = (_jpatcher *)canvas_->getPatcher();
    _jrgba c = {1, 1, 1, 1};
    if (jpatcher_get_editing_bgcolor(p, &c) != VEK_ERR_NONE)
        c = {1, 1, 1, 1};
    const juce::Colour colour = juce_color_from_jrgba(c);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(p, &gx, &gy);
    if (gx == 0 || gy == 0) {
        stepX_ = stepY_ = 0;
        return;
    }
    const double zoom = canvas_->getZoomController().getZoom();
    const double sx = gx * zoom, sy = gy * zoom;
    if (!(sx > 0) || !(sy > 0))
        return;
    t_patcherview *view = view_of(canvas_);
    const bool lines = view && view->v_grid;
    if (tileW_ > 0 && sx == stepX_ && sy == stepY_ && lines == brushLines_ && colour == brushColour_)
        return;
    stepX_ = sx;
    stepY_ = sy;
    brushLines_ = lines;
    brushColour_ = colour;
    tileSerial_++;
    brushStale_ = true;
    if (sx >= maxTileStep || sy >= maxTileStep) {
        tileW_ = tileH_ = 0;
        brush_ = juce::Image();
        return;
    }
    tileW_ = tile_length(sx, residualX_);
    tileH_ = tile_length(sy, residualY_);
}

/* The tile itself, made at its first use after a change: an opaque
 * background with a dotted grid lays its rows without it. */
const juce::Image &PatcherContentComponent::gridBrush()
{
    if (!brushStale_ || tileW_ == 0)
        return brush_;
    brushStale_ = false;
    const int w = tileW_, h = tileH_;
    const double sx = stepX_, sy = stepY_;
    const bool lines = brushLines_;
    brush_ = juce::Image(juce::Image::ARGB, w, h, true);
    juce::Graphics tile(brush_);
    tile.setColour(gridInk());
    if (lines) {
        for (int k = 0, x = 0; x < w; x = rounded(++k * sx))
            tile.fillRect(x, 0, 1, h);
        for (int k = 0, y = 0; y < h; y = rounded(++k * sy))
            tile.fillRect(0, y, w, 1);
        return brush_;
    }
    for (int j = 0, y = 0; y < h; y = rounded(++j * sy))
        for (int i = 0, x = 0; x < w; x = rounded(++i * sx))
            tile.fillRect(x, y, 1, 1);
    return brush_;
}

juce::Colour PatcherContentComponent::gridInk() const { return brushColour_.contrasting(brushLines_ ? 0.1f : 0.2f); }

/* A step too large for a tile has at most a few lines in any area. */
void PatcherContentComponent::paintGridDirectly(juce::Graphics &g, juce::Rectangle<int> area, juce::Point<int> origin)
{
    g.setColour(gridInk());
    const double x0 = origin.x + std::ceil((area.getX() - origin.x) / stepX_) * stepX_;
    const double y0 = origin.y + std::ceil((area.getY() - origin.y) / stepY_) * stepY_;
    if (brushLines_) {
        for (double x = x0; x < area.getRight(); x += stepX_)
            g.fillRect(rounded(x), area.getY(), 1, area.getHeight());
        for (double y = y0; y < area.getBottom(); y += stepY_)
            g.fillRect(area.getX(), rounded(y), area.getWidth(), 1);
        return;
    }
    for (double x = x0; x < area.getRight(); x += stepX_)
        for (double y = y0; y < area.getBottom(); y += stepY_)
            g.fillRect(rounded(x), rounded(y), 1, 1);
}

/* What the viewport shows of the content. */
static juce::Rectangle<int> visible_area(PatcherComponent *canvas)
{
    PatcherViewport &vp = canvas->getViewport();
    return {vp.getViewPositionX(), vp.getViewPositionY(), vp.getMaximumVisibleWidth(), vp.getMaximumVisibleHeight()};
}

PatcherContentComponent::BackgroundKey PatcherContentComponent::backgroundKey(juce::Rectangle<int> area) const
{
    object *patcher = canvas_->getPatcher();
    t_patcherview *view = view_of(canvas_);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize((_jpatcher *)patcher, &gx, &gy);
    const juce::Point<int> anchor = gridAnchor(area);
    return {(double)canvas_->getLocked(),
            view ? (double)view->v_presentation : 0.0,
            view ? (double)view->v_grid : 0.0,
            canvas_->getZoomController().getZoom(),
            gx,
            gy,
            (double)backgroundColour(true).getARGB(),
            (double)backgroundColour(false).getARGB(),
            object_attr_getfloat(patcher, VEK_SYM("devicewidth")),
            object_attr_getfloat(patcher, VEK_SYM("deviceheight")),
            (double)object_attr_getchar(patcher, VEK_SYM("openinpresentation")),
            (double)anchor.x,
            (double)anchor.y};
}

juce::Point<int> PatcherContentComponent::gridAnchor(juce::Rectangle<int> area) const
{
    if (tileW_ == 0 || !(stepX_ > 0) || !(stepY_ > 0))
        return {};
    const juce::Point<int> origin = canvas_->getZoomController().toContent(0, 0);
    double ix = 0, iy = 0;
    const double fx = std::modf(origin.x / stepX_, &ix), fy = std::modf(origin.y / stepY_, &iy);
    return {rounded(fx * stepX_) - rounded((area.getX() / tileW_) * residualX_),
            rounded(fy * stepY_) - rounded((area.getY() / tileH_) * residualY_)};
}

void PatcherContentComponent::paintGridWithTiledImage(juce::Graphics &g)
{
    const juce::Rectangle<int> area = visible_area(canvas_);
    makeGridBrushImageCurrent();
    if (!(stepX_ > 0) || !(stepY_ > 0))
        return;
    if (tileW_ == 0) {
        paintGridDirectly(g, area, canvas_->getZoomController().toContent(0, 0));
        return;
    }
    const juce::Point<int> anchor = gridAnchor(area);
    g.setTiledImageFill(gridBrush(), anchor.x, anchor.y, 1.0f);
    g.fillRect(area);
}

/* The tile laid over an opaque background colour (none without a tile).
 * A dotted grid keeps only its marked rows, each laid over the colour on
 * its own; lines mark every row, and the whole tile is made. */
bool PatcherContentComponent::makeOpaqueTileCurrent(juce::Colour bg)
{
    makeGridBrushImageCurrent();
    if (tileW_ == 0 || !(stepX_ > 0) || !(stepY_ > 0))
        return false;
    if (opaqueTileColour_ == bg && opaqueTileOf_ == tileSerial_)
        return true;
    opaqueTileColour_ = bg;
    opaqueTileOf_ = tileSerial_;
    opaqueTile_ = juce::Image();
    opaqueTileBands_.clear();
    auto over = [&](int y, int h) {
        juce::Image image(juce::Image::RGB, tileW_, h, false);
        juce::Graphics g(image);
        g.fillAll(bg);
        g.drawImageAt(gridBrush(), 0, -y);
        return image;
    };
    const std::vector<std::pair<int, int>> bands = findMarkedRows();
    int markedRows = 0;
    for (const auto &[top, h] : bands)
        markedRows += h;
    opaqueTileBanded_ = markedRows * 4 <= tileH_;
    if (!opaqueTileBanded_) {
        opaqueTile_ = over(0, tileH_);
        return true;
    }
    /* the rows of a dotted tile, whose opaque dots cover their pixels
     * whole, are put down dot by dot with no tile made */
    const juce::Colour ink = gridInk();
    auto dotted = [&](int h) {
        juce::Image image(juce::Image::RGB, tileW_, h, false);
        juce::Graphics g(image);
        g.fillAll(bg);
        g.setColour(ink);
        for (int i = 0, x = 0; x < tileW_; x = rounded(++i * stepX_))
            g.fillRect(x, 0, 1, h);
        return image;
    };
    for (const auto &[top, h] : bands)
        opaqueTileBands_.push_back({top, ink.isOpaque() ? dotted(h) : over(top, h)});
    return true;
}

/* The runs of the tile's rows with ink (top, height): laid over a colour,
 * every other row is the colour itself, so filling the colour puts down
 * the very pixels the tile would. A dotted grid leaves one row in a step
 * with marks; lines mark every row. */
std::vector<std::pair<int, int>> PatcherContentComponent::findMarkedRows() const
{
    /* the rows the tile's marks were put on: every row for lines, one a
     * step for dots */
    const int h = tileH_;
    if (brushLines_)
        return {{0, h}};
    std::vector<std::pair<int, int>> bands;
    for (int j = 0, y = 0; y < h; y = rounded(++j * stepY_)) {
        const int end = bands.empty() ? -1 : bands.back().first + bands.back().second;
        if (y == end)
            bands.back().second++;
        else if (y > end)
            bands.push_back({y, 1});
    }
    return bands;
}

/* The visible area from copies of the opaque tile, the rest in the
 * colour: the pixels of the colour filled and the tile blended over it,
 * but each copied once. */
void PatcherContentComponent::paintOpaqueGrid(juce::Graphics &g, juce::Colour bg)
{
    const juce::Rectangle<int> area = visible_area(canvas_);
    juce::RectangleList<int> beyond(getLocalBounds());
    beyond.subtract(area);
    if (!beyond.isEmpty()) {
        g.setColour(bg);
        g.fillRectList(beyond);
    }
    const juce::Rectangle<int> shown = g.getClipBounds().getIntersection(area);
    if (shown.isEmpty() || !g.reduceClipRegion(area))
        return;
    const int w = tileW_, h = tileH_;
    const juce::Point<int> anchor = gridAnchor(area);
    auto first = [](int from, int at, int size) { return at + (int)std::floor((double)(from - at) / size) * size; };
    if (!opaqueTileBanded_) {
        for (int y = first(shown.getY(), anchor.y, h); y < shown.getBottom(); y += h)
            for (int x = first(shown.getX(), anchor.x, w); x < shown.getRight(); x += w)
                g.drawImageAt(opaqueTile_, x, y);
        return;
    }
    /* the plain rows filled, which copies faster than an image, and only
     * the marked rows copied from the tile */
    g.setColour(opaqueTileColour_);
    g.fillRect(shown);
    for (int y = first(shown.getY(), anchor.y, h); y < shown.getBottom(); y += h)
        for (const auto &[top, band] : opaqueTileBands_) {
            if (y + top >= shown.getBottom() || y + top + band.getHeight() <= shown.getY())
                continue;
            for (int x = first(shown.getX(), anchor.x, w); x < shown.getRight(); x += w)
                g.drawImageAt(band, x, y + top);
        }
}

/* The rubber band over the boxes and cords. */
void PatcherContentComponent::paintOverChildren(juce::Graphics &g)
{
    if (!canvas_->isRubberBandActive())
        return;
    const juce::Rectangle<int> r = canvas_->getRubberBandRect();
    g.setColour(juce::Colours::white);
    g.drawRect(r, 1);
    g.setColour(juce_color_from_jrgba(view_colour(VEK_SYM("box_selection_background"))));
    g.fillRect(r);
}

/* ---- the locked focus order ---- */

juce::Component *PatcherKeyboardFocusTraverser::named(juce::Component *current, const char *attr)
{
    auto *from = dynamic_cast<BoxComponent *>(current);
    if (!canvas_->getLocked() || !from || !from->getBox())
        return nullptr;
    void *o = jbox_get_object((_jbox *)from->getBox());
    symbol *name = object_attr_getsym(o ? o : from->getBox(), gensym(attr));
    if (!name || name == gensym(""))
        return nullptr;
    _jpatcher *p = (_jpatcher *)canvas_->getPatcher();
    _jbox *target = jpatcher_getnamedbox(p, name);
    if (!target)
        target = jpatcher_getboxfromid(p, name);
    BoxComponent *c = target ? canvas_->getBoxComponent((object *)target) : nullptr;
    return c && c->getWantsKeyboardFocus() ? c : nullptr;
}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current)
{
    juce::Component *c = named(current, "nextfocus");
    return c ? c : &canvas_->getContent();
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current)
{
    juce::Component *c = named(current, "prevfocus");
    return c ? c : canvas_;
}
