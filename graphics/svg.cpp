/* SVG drawing handles: made from text, files or resources, measured, drawn
 * at their own coordinates or fitted into a rectangle, shared through the
 * cache of drawings loaded by name, and recoloured on copies.
 * A handle owns one drawing tree that nothing changes once it is built; a
 * handle whose text was XML but no SVG holds no tree, and every operation
 * treats that as nothing to draw. Cached handles belong to the cache until
 * they are uncached or the layer shuts down. */
#include "graphics/svg.h"
#include "graphics/svg_internal.h"
#include "graphics/fillsource_juce.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/files/fileops.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/regularfile.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysfile.h"
#include "kernel/sysmem.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <unordered_map>
#include <vector>

struct _jsvg {
    svg_drawing drawing;
};

/* ---- the tree ---- */

std::unique_ptr<svg_node> svg_node::copy() const
{
    auto n = std::make_unique<svg_node>();
    n->shape = shape, n->transform = transform, n->opacity = opacity, n->path = path;
    n->fill = fill, n->stroke = stroke, n->strokewidth = strokewidth, n->join = join, n->cap = cap;
    for (const auto &c : children)
        n->children.push_back(c->copy());
    return n;
}

/* Whether JUCE's renderer can draw a gradient through t (k: the device
 * pixels of a unit). It measures the gradient's length from its first point
 * to the mapped line through its second point that stands square to it, and
 * its table grows with the straight distance, counted in an int; a length
 * under a pixel, or under a sixteenth of that distance (a gradient sheared
 * nearly flat), overflows its arithmetic, and so does a distance of some
 * hundred million pixels. */
enum gradient_fit { gradient_drawable, gradient_squeezed, gradient_overlong };
static gradient_fit fit_of(const juce::ColourGradient &grad, const juce::AffineTransform &t, float k)
{
    const juce::Point<float> p3 = juce::Line<float>(grad.point2, grad.point1).getPointAlongLine(0.0f, 100.0f);
    const juce::Point<float> a = grad.point1.transformedBy(t), b = grad.point2.transformedBy(t);
    const float straight = a.getDistanceFrom(b);
    const float length =
        grad.isRadial ? straight : a.getDistanceFrom(juce::Line<float>(b, p3.transformedBy(t)).findNearestPointTo(a));
    if (!std::isfinite(straight) || !(straight * k <= 1.0e6f))
        return gradient_overlong;
    return length >= 1.0f && length >= straight / 16 ? gradient_drawable : gradient_squeezed;
}

/* The gradient's colour where the middle of path falls on it. */
static juce::Colour colour_at_middle(const juce::ColourGradient &grad, const juce::Path &path)
{
    const juce::Point<double> c = path.getBounds().getCentre().toDouble(), p1 = grad.point1.toDouble(),
                              p2 = grad.point2.toDouble(), axis = p2 - p1;
    const double span = axis.getDistanceSquaredFromOrigin();
    double at = 0;
    if (span > 0)
        at = grad.isRadial ? c.getDistanceFrom(p1) / std::sqrt(span) : (c - p1).getDotProduct(axis) / span;
    return grad.getColourAtPosition(std::isfinite(at) ? juce::jlimit(0.0, 1.0, at) : 0.0);
}

/* A gradient squeezed too thin to draw is drawn as its end colour, as it
 * looks; one stretched too long to draw, as its colour where the shape is. */
static juce::FillType fill_of(const svg_paint &paint, const juce::Path &path, const juce::AffineTransform &t, float k)
{
    if (paint.type == svg_paint::solid)
        return juce::FillType(paint.colour);
    switch (fit_of(paint.grad, t, k)) {
    case gradient_squeezed:
        return juce::FillType(paint.grad.getColourAtPosition(1.0));
    case gradient_overlong:
        return juce::FillType(colour_at_middle(paint.grad, path));
    default:
        break;
    }
    juce::FillType fill(paint.grad);
    fill.transform = t;
    return fill;
}

/* Whether JUCE's edge table for filling path through t in g stays within
 * bounds. The table keeps, for every line of the clip, room for as many
 * edge points as its fullest line holds (doubled as it grows), and a
 * shallow edge puts up to 256 points on each line it crosses, so some
 * thousands of segments piled on one line of a tall clip ask for tens of
 * gigabytes, and the renderer does not survive the failed allocation. The
 * points are counted the way the table steps (in device lines, 256 steps a
 * line), stopping once they exceed the bound on the work. */
static bool fillable(juce::Graphics &g, const juce::Path &path, const juce::AffineTransform &t)
{
    enum { kMaxPoints = 16 * 1024 * 1024 };
    const double kMaxTableBytes = 512.0 * 1024 * 1024;
    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> clip = (g.getClipBounds().toFloat() * k).getSmallestIntegerContainer();
    if (clip.isEmpty() || !std::isfinite(k))
        return std::isfinite(k);
    std::vector<int> points((size_t)clip.getHeight(), 0);
    const int top = 256 * clip.getY(), limit = 256 * clip.getHeight();
    long total = 0;
    int most = 0;
    juce::PathFlatteningIterator it(path, t.scaled(k));
    while (it.next()) {
        if (!std::isfinite(it.y1) || !std::isfinite(it.y2) || !std::isfinite(it.x1) || !std::isfinite(it.x2))
            return false;
        int y1 = (int)juce::jlimit(-1.0e9f, 1.0e9f, it.y1 * 256.0f) - top;
        int y2 = (int)juce::jlimit(-1.0e9f, 1.0e9f, it.y2 * 256.0f) - top;
        if (y1 > y2)
            std::swap(y1, y2);
        y1 = std::max(y1, 0);
        y2 = std::min(y2, limit);
        if (y1 >= y2)
            continue;
        const double slope = std::min(255.0, std::fabs((it.x2 - it.x1) / (double)(it.y2 - it.y1)));
        const int step = juce::jlimit(1, 256, 256 / (1 + (int)slope));
        while (y1 < y2) {
            most = std::max(most, ++points[(size_t)(y1 >> 8)]);
            if (++total > kMaxPoints)
                return false;
            y1 += std::min({step, y2 - y1, 256 - (y1 & 255)});
        }
    }
    return clip.getHeight() * (4.0 * most + 1) * 4 <= kMaxTableBytes;
}

/* Whether the path through t lands within the numbers JUCE's renderer
 * works in (it takes device pixels in 1/256 steps as ints); a drawing fitted
 * into a view box far smaller than its shapes can send them past that. */
static bool within_renderer(juce::Graphics &g, const juce::Path &path, const juce::AffineTransform &t)
{
    const float kMaxCoordinate = 4.0e6f;
    const juce::Rectangle<float> b = path.getBoundsTransformed(t) * g.getInternalContext().getPhysicalPixelScaleFactor();
    for (float v : {b.getX(), b.getY(), b.getRight(), b.getBottom()})
        if (!(std::fabs(v) <= kMaxCoordinate))
            return false;
    return true;
}

/* Fills path through t; false, filling nothing, when it is too dense to
 * fill. A shape placed past the renderer's numbers is not filled either. */
static bool fill_with(juce::Graphics &g, const svg_paint &paint, const juce::Path &path,
                      const juce::AffineTransform &t, float alpha)
{
    if (paint.type == svg_paint::none || !within_renderer(g, path, t))
        return true;
    if (!fillable(g, path, t))
        return false;
    juce::FillType fill = fill_of(paint, path, t, g.getInternalContext().getPhysicalPixelScaleFactor());
    fill.setOpacity(fill.getOpacity() * alpha);
    g.setFillType(fill);
    g.fillPath(path, t);
    return true;
}

void svg_node::draw(juce::Graphics &g, const juce::AffineTransform &parent, float alpha) const
{
    const juce::AffineTransform t = transform.followedBy(parent);
    const float a = alpha * opacity;
    if (!(a > 0) || !(std::fabs(t.getDeterminant()) >= 1e-9f) || !svg_finite(t))
        return; /* nothing visible (transparent, or flattened to a line), or placed past any number */
    if (!shape) {
        for (const auto &c : children)
            c->draw(g, t, a);
        return;
    }
    bool drawn = fill_with(g, fill, path, t, a);
    if (stroke.type != svg_paint::none) {
        juce::Path outline;
        juce::PathStrokeType(strokewidth, join, cap).createStrokedPath(outline, path);
        drawn = fill_with(g, stroke, outline, t, a) && drawn;
    }
    if (!drawn && !toldtoodense) {
        toldtoodense = true;
        error("jsvg: a shape of the drawing is too dense to draw at this size and is left out");
    }
}

bool svg_node::extent(juce::Rectangle<float> *out) const
{
    bool any = false;
    auto add = [&](const juce::Rectangle<float> &r) { /* a union that keeps rectangles of no area */
        *out = any ? juce::Rectangle<float>::leftTopRightBottom(
                         std::min(out->getX(), r.getX()), std::min(out->getY(), r.getY()),
                         std::max(out->getRight(), r.getRight()), std::max(out->getBottom(), r.getBottom()))
                   : r;
        any = true;
    };
    if (shape)
        add(path.getBounds().expanded(stroke.type != svg_paint::none ? strokewidth / 2 : 0));
    juce::Rectangle<float> inner;
    for (const auto &c : children)
        if (c->extent(&inner))
            add(inner);
    if (any)
        *out = out->transformedBy(transform);
    return any;
}

juce::Rectangle<float> svg_node::bounds() const
{
    juce::Rectangle<float> r;
    return extent(&r) && !r.isEmpty() ? r : juce::Rectangle<float>();
}

/* ---- handles ---- */

static t_jsvg *handle_from_text(const char *text, const char *what)
{
    auto *svg = new _jsvg;
    std::string reason;
    if (!svg_parse(text, &svg->drawing, &reason)) {
        error("jsvg: can't read %s: %s", what, reason.c_str());
        delete svg;
        return nullptr;
    }
    return svg;
}

/* A file of a folder or a full path, read only when it is a regular file. */
static t_jsvg *from_native(const char *native)
{
    std::string text, reason;
    if (!regularfile_read(native, SVG_MAX_TEXT, text, &reason)) {
        error("jsvg: can't read %s: %s", native, reason.c_str());
        return nullptr;
    }
    return handle_from_text(text.c_str(), native);
}

/* A file inside a collective, read through the collective. */
static t_jsvg *from_collective(const char *name, short path)
{
    _filestruct *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f)
        return nullptr;
    long eof = 0;
    t_jsvg *svg = nullptr;
    if (sysfile_geteof(f, &eof) == 0 && eof > SVG_MAX_TEXT) {
        error("jsvg: %s is larger than %d bytes", name, SVG_MAX_TEXT);
    } else {
        t_handle h = sysmem_newhandle(0);
        if (sysfile_readtextfile(f, h, 0, TEXT_LB_UNIX) == 0 && sysmem_nullterminatehandle(h) == 0)
            svg = handle_from_text(*h, name);
        sysmem_freehandle(h);
    }
    sysfile_close(f);
    return svg;
}

static t_jsvg *from_folder(const char *name, short path)
{
    char native[VEK_PATH_MAX];
    if (path_toabsolutesystempath(path, name, native) != 0)
        return nullptr;
    return from_native(native);
}

static t_jsvg *from_full_path(const char *name)
{
    char native[VEK_PATH_MAX];
    if (path_nameconform(name, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0) {
        object_error(nullptr, "jsvg_create_from_file: can't get pathname");
        return nullptr;
    }
    return from_native(native);
}

VEK_BEGIN_C

t_jsvg *jsvg_create_from_xmlstring(const char *xml) { return handle_from_text(xml, "SVG text"); }

t_jsvg *jsvg_create_from_file(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    char name[VEK_PATH_MAX];
    std::strncpy(name, filename, sizeof name - 1);
    name[sizeof name - 1] = 0;
    if (path > 0)
        return from_collective(name, path);
    return path < 0 ? from_folder(name, path) : from_full_path(name);
}

t_jsvg *jsvg_create_from_resource(const void *bundle, const char *resname)
{
    symbol *types[1] = {VEK_SYM("svg")};
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, resname, 1, types, &data, &size);
    t_jsvg *svg = nullptr;
    if (data && size > 0) {
        std::string text((const char *)data, size);
        svg = handle_from_text(text.c_str(), resname);
    }
    sysmem_freeptr(data);
    return svg;
}

void jsvg_destroy(t_jsvg *svg) { delete svg; }

void jsvg_get_size(t_jsvg *svg, double *width, double *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!svg || !svg->drawing.root)
        return;
    const juce::Rectangle<int> b = svg->drawing.root->bounds().getSmallestIntegerContainer();
    if (width)
        *width = b.getRight();
    if (height)
        *height = b.getBottom();
}

void jsvg_render(t_jsvg *svg, t_jgraphics *g)
{
    juce::Graphics *gfx = g ? jgraphics_gfx(g) : nullptr;
    if (svg && svg->drawing.root && gfx)
        svg->drawing.root->draw(*gfx, jgraphics_drawing_transform(g), 1.0f);
}

void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, _rect *r, long flags, double opacity)
{
    juce::Graphics *gfx = g ? jgraphics_gfx(g) : nullptr;
    if (!gfx || !svg || !svg->drawing.root || !r || r->width == 0 || r->height == 0)
        return;
    const svg_node &root = *svg->drawing.root;
    const bool viewbox = (flags & 2) != 0;
    const juce::Rectangle<float> source = viewbox ? svg->drawing.content : root.bounds();
    if (source.isEmpty())
        return;
    const juce::Rectangle<float> dest((float)r->x, (float)r->y, (float)r->width, (float)r->height);
    const juce::AffineTransform fit =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(source, dest);
    if (!viewbox) {
        root.draw(*gfx, fit.followedBy(g->state->base), (float)opacity);
        return;
    }
    gfx->saveState();
    gfx->addTransform(g->state->base);
    gfx->addTransform(fit);
    gfx->reduceClipRegion(juce::Rectangle<int>::leftTopRightBottom(
        (int)std::floor(source.getX()), (int)std::floor(source.getY()), (int)std::ceil(source.getRight()),
        (int)std::ceil(source.getBottom())));
    root.draw(*gfx, {}, (float)opacity);
    gfx->restoreState();
}

VEK_END_C

/* ---- the cache ---- */

static std::unordered_map<symbol *, t_jsvg *> *s_cache;

/* Files ending in ".svg" are found on the search path as type 'svg '. */
static void register_format()
{
    if (!fileformat_suffixtotype(VEK_SYM(".svg")))
        fileformat_add(VEK_SYM(".svg"), VEK_SYM("svg "), 0, VEK_SYM("SVG drawing"), VEK_SYM("image"));
}

VEK_BEGIN_C

void jsvg_load_cached(symbol *name, t_jsvg **out)
{
    if (!name || !out)
        return;
    if (s_cache) {
        auto it = s_cache->find(name);
        if (it != s_cache->end()) {
            *out = it->second;
            return;
        }
    } else {
        s_cache = new std::unordered_map<symbol *, t_jsvg *>;
        register_format();
    }
    if (std::strlen(name->name) >= VEK_PATH_MAX)
        return; /* no file has a name this long */
    char buf[VEK_PATH_MAX];
    std::strcpy(buf, name->name);
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[1] = {VEK_FOURCC('s', 'v', 'g', ' ')};
    /* a folder indexed before the suffix was known holds its drawings untyped */
    const size_t length = std::strlen(buf);
    const bool suffixed = length > 4 && !strcasecmp(buf + length - 4, ".svg");
    if (locatefile_extended(buf, &path, &type, types, 1) != 0 &&
        (!suffixed || locatefile_extended(buf, &path, &type, nullptr, 0) != 0))
        return;
    if (t_jsvg *svg = jsvg_create_from_file(buf, path)) {
        (*s_cache)[name] = svg;
        *out = svg;
    }
}

void jsvg_uncache_drawable(symbol *name)
{
    if (!s_cache || !name)
        return;
    auto it = s_cache->find(name);
    if (it == s_cache->end())
        return;
    jsvg_destroy(it->second);
    s_cache->erase(it);
}

void jgraphics_shutdown(void)
{
    if (!s_cache)
        return;
    for (auto &entry : *s_cache)
        jsvg_destroy(entry.second);
    delete s_cache;
    s_cache = nullptr;
}

VEK_END_C

/* ---- recolouring ---- */

/* Makes recoloured copies of a drawing it borrows: colours found in its map
 * become their mapping; in single-colour mode every visible solid colour
 * becomes the one colour (gradients and transparent colours stay). */
class DrawableRemapper {
public:
    explicit DrawableRemapper(const svg_node *drawable) : source(drawable) {}
    void setDrawable(const svg_node *drawable) { source = drawable; }
    void setSingleMapColor(juce::Colour c) { single = true, singlecolour = c; }
    void setMapColor(juce::Colour from, juce::Colour to) { map[from.getARGB()] = to; }
    /* A colour drawn as a fill over each shape's own bounds. */
    void setMapFill(juce::Colour from, const _fillspec &to) { fills[from.getARGB()] = to; }
    void clear() { map.clear(), fills.clear(); }

    std::unique_ptr<svg_node> createRemappedCopy() const
    {
        if (!source)
            return nullptr;
        std::unique_ptr<svg_node> copy = source->copy();
        for (auto &child : copy->children) /* the top drawable itself keeps its colours */
            remapInternal(*child);
        return copy;
    }

    void remapInternal(svg_node &n) const
    {
        if (n.shape) {
            const juce::Rectangle<float> area = n.path.getBounds();
            remap(n.fill, area);
            remap(n.stroke, area);
        }
        for (auto &child : n.children)
            remapInternal(*child);
    }

    juce::ColourGradient getRemappedGradient(const juce::ColourGradient &g) const
    {
        juce::ColourGradient out(g);
        for (int i = 0; i < out.getNumColours(); i++) {
            auto it = map.find(out.getColour(i).getARGB());
            if (it != map.end())
                out.setColour(i, it->second);
        }
        return out;
    }

private:
    void remap(svg_paint &p, const juce::Rectangle<float> &area) const
    {
        if (p.type == svg_paint::gradient) {
            p.grad = getRemappedGradient(p.grad);
        } else if (p.type == svg_paint::solid) {
            if (auto f = fills.find(p.colour.getARGB()); f != fills.end() && !single) {
                juce::FillType type;
                jgraphics_filltype_from_fillspec(&f->second, area.getX(), area.getY(), area.getWidth(),
                                                 area.getHeight(), &type);
                if (type.isGradient())
                    p.type = svg_paint::gradient, p.grad = covering(*type.gradient, area);
                else
                    p.colour = type.colour;
                return;
            }
            auto it = map.find(p.colour.getARGB());
            if (single && p.colour.getAlpha() != 0)
                p.colour = singlecolour;
            else if (it != map.end())
                p.colour = it->second;
        }
    }

    /* The same linear gradient drawn from one side of area to the other: a
     * gradient sharper than a pixel (a split between two colours) is then
     * long enough for the renderer to draw. */
    static juce::ColourGradient covering(const juce::ColourGradient &g, const juce::Rectangle<float> &area)
    {
        const juce::Point<float> axis = g.point2 - g.point1;
        const float span = axis.getDotProduct(axis);
        if (g.isRadial || !(span > 0) || g.getNumColours() < 2 || area.isEmpty())
            return g;
        float lo = 0, hi = 1;
        for (juce::Point<float> corner : {area.getTopLeft(), area.getTopRight(), area.getBottomLeft(),
                                          area.getBottomRight()}) {
            const float t = (corner - g.point1).getDotProduct(axis) / span;
            lo = std::min(lo, t), hi = std::max(hi, t);
        }
        if (!std::isfinite(lo) || !std::isfinite(hi) || (lo >= 0 && hi <= 1))
            return g;
        juce::ColourGradient out;
        out.isRadial = false;
        out.point1 = g.point1 + axis * lo;
        out.point2 = g.point1 + axis * hi;
        out.addColour(0.0, g.getColour(0));
        for (int i = 0; i < g.getNumColours(); i++)
            out.addColour((g.getColourPosition(i) - lo) / (hi - lo), g.getColour(i));
        out.addColour(1.0, g.getColour(g.getNumColours() - 1));
        return out;
    }

    const svg_node *source;
    std::map<juce::uint32, juce::Colour> map;
    std::map<juce::uint32, _fillspec> fills;
    bool single = false;
    juce::Colour singlecolour;
};

struct _jsvg_remap {
    DrawableRemapper remapper;
    juce::Rectangle<float> content;
};

VEK_BEGIN_C

t_jsvg_remap *jsvg_remap_create(t_jsvg *svg)
{
    auto *r = new _jsvg_remap{DrawableRemapper(svg ? svg->drawing.root.get() : nullptr), {}};
    if (svg)
        r->content = svg->drawing.content;
    return r;
}

void jsvg_remap_destroy(t_jsvg_remap *remap) { delete remap; }

void jsvg_remap_addcolor(t_jsvg_remap *remap, const _jrgba *from, const _jrgba *to)
{
    if (remap && from && to)
        remap->remapper.setMapColor(juce_color_from_jrgba(*from), juce_color_from_jrgba(*to));
}

void jsvg_remap_addfill(t_jsvg_remap *remap, const _jrgba *from, _dictionary *fill)
{
    if (!remap || !from || !fill)
        return;
    _fillspec fs = {};
    fillspec_fromdictionary(fill, &fs);
    remap->remapper.setMapFill(juce_color_from_jrgba(*from), fs);
}

void jsvg_remap_addsinglecolor(t_jsvg_remap *remap, const _jrgba *color)
{
    if (remap && color)
        remap->remapper.setSingleMapColor(juce_color_from_jrgba(*color));
}

void jsvg_remap_perform(t_jsvg_remap *remap, t_jsvg **out)
{
    if (!remap || !out)
        return;
    auto *svg = new _jsvg;
    svg->drawing.root = remap->remapper.createRemappedCopy();
    svg->drawing.content = remap->content;
    *out = svg;
}

VEK_END_C
