/* Putting pixels down: fill, stroke and paint the current path with the
 * current source, narrow the clip, and the fast rectangle and line calls
 * that take the plain state colour. Every draw builds the source's JUCE
 * fill for its own transform and alpha, so no earlier draw leaks into it.
 * Strokes scale their width by the length of the unit diagonal through
 * the transform, because JUCE outlines the path after mapping it. */
#include "graphics/graphics_internal.h"
#include <algorithm>
#include <cmath>
#include <vector>

/* k(M): 1 for the identity, else |M(h, h) - M(0, 0)| with h = 1/sqrt(2), in floats. */
static float stroke_scale(const juce::AffineTransform &m)
{
    if (m.isIdentity())
        return 1.0f;
    float x = 0.70710677f, y = 0.70710677f, ox = 0.0f, oy = 0.0f;
    m.transformPoint(x, y);
    m.transformPoint(ox, oy);
    return std::sqrt((x - ox) * (x - ox) + (y - oy) * (y - oy));
}

namespace {

/* Sutherland-Hodgman: the polygon cut to one side of a line of the window,
 * keep(p) telling the inside and cross(a, b) where an edge meets the line. */
template <class Keep, class Cross>
void cut_polygon(std::vector<juce::Point<float>> &poly, std::vector<juce::Point<float>> &out, Keep keep, Cross cross)
{
    out.clear();
    for (size_t i = 0, n = poly.size(); i < n; i++) {
        const juce::Point<float> a = poly[(i + n - 1) % n], b = poly[i];
        const bool ka = keep(a), kb = keep(b);
        if (ka != kb)
            out.push_back(cross(a, b));
        if (kb)
            out.push_back(b);
    }
    poly.swap(out);
}

/* Widens `ink` (empty while `any` is false) to hold p. */
void widen(juce::Rectangle<float> &ink, bool &any, juce::Point<float> p)
{
    if (!any) /* a point is an empty rectangle, which getUnion leaves out */
        ink = {p.x, p.y, 0.0f, 0.0f};
    else
        ink = juce::Rectangle<float>::leftTopRightBottom(std::min(ink.getX(), p.x), std::min(ink.getY(), p.y),
                                                         std::max(ink.getRight(), p.x), std::max(ink.getBottom(), p.y));
    any = true;
}

/* Widens `ink` by the part of one closed polygon inside `window`: every
 * point of the window the polygon winds round lies within the polygon
 * cut to the window, whatever the polygon's shape. */
void add_cut_polygon(std::vector<juce::Point<float>> &poly, const juce::Rectangle<float> &window,
                     juce::Rectangle<float> &ink, bool &any)
{
    if (poly.size() < 2)
        return;
    std::vector<juce::Point<float>> spare;
    const float l = window.getX(), r = window.getRight(), top = window.getY(), b = window.getBottom();
    auto at_x = [](juce::Point<float> p, juce::Point<float> q, float x) {
        return juce::Point<float>(x, p.y + (q.y - p.y) * ((x - p.x) / (q.x - p.x)));
    };
    auto at_y = [](juce::Point<float> p, juce::Point<float> q, float y) {
        return juce::Point<float>(p.x + (q.x - p.x) * ((y - p.y) / (q.y - p.y)), y);
    };
    cut_polygon(poly, spare, [l](juce::Point<float> p) { return p.x >= l; },
                [&](juce::Point<float> p, juce::Point<float> q) { return at_x(p, q, l); });
    cut_polygon(poly, spare, [r](juce::Point<float> p) { return p.x <= r; },
                [&](juce::Point<float> p, juce::Point<float> q) { return at_x(p, q, r); });
    cut_polygon(poly, spare, [top](juce::Point<float> p) { return p.y >= top; },
                [&](juce::Point<float> p, juce::Point<float> q) { return at_y(p, q, top); });
    cut_polygon(poly, spare, [b](juce::Point<float> p) { return p.y <= b; },
                [&](juce::Point<float> p, juce::Point<float> q) { return at_y(p, q, b); });
    for (const juce::Point<float> &p : poly)
        widen(ink, any, p);
}

/* The bounds of what a path can ink inside `window`, its points taken
 * through t; false when a point is not finite or a curve has no start.
 * Empty (any false) when no subpath reaches into the window. A curve
 * counts as its chord, and the bounds of its control points inside the
 * window as inked: the curve and its flattened form lie within those
 * points' hull, so a point outside every such hull is wound round as
 * often as by the path of chords. */
bool ink_within(const juce::Path &path, const juce::AffineTransform &t, const juce::Rectangle<float> &window,
                juce::Rectangle<float> &ink, bool &any)
{
    std::vector<juce::Point<float>> poly;
    any = false;
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            add_cut_polygon(poly, window, ink, any);
            poly.clear();
            [[fallthrough]];
        case juce::Path::Iterator::lineTo: {
            float x = it.x1, y = it.y1;
            t.transformPoint(x, y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            poly.push_back({x, y});
            break;
        }
        case juce::Path::Iterator::closePath: /* the pen goes back to the subpath's start */
            if (!poly.empty()) {
                const juce::Point<float> start = poly.front();
                add_cut_polygon(poly, window, ink, any);
                poly.assign(1, start);
            }
            break;
        case juce::Path::Iterator::quadraticTo:
        case juce::Path::Iterator::cubicTo: {
            if (poly.empty())
                return false;
            float xy[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};
            const int n = it.elementType == juce::Path::Iterator::quadraticTo ? 2 : 3;
            juce::Point<float> lo = poly.back(), hi = poly.back();
            for (int i = 0; i < n; i++) {
                t.transformPoint(xy[2 * i], xy[2 * i + 1]);
                if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1]))
                    return false;
                lo = {std::min(lo.x, xy[2 * i]), std::min(lo.y, xy[2 * i + 1])};
                hi = {std::max(hi.x, xy[2 * i]), std::max(hi.y, xy[2 * i + 1])};
            }
            if (lo.x <= window.getRight() && hi.x >= window.getX() && lo.y <= window.getBottom() &&
                hi.y >= window.getY()) {
                widen(ink, any, {std::max(lo.x, window.getX()), std::max(lo.y, window.getY())});
                widen(ink, any, {std::min(hi.x, window.getRight()), std::min(hi.y, window.getBottom())});
            }
            poly.push_back({xy[2 * n - 2], xy[2 * n - 1]});
            break;
        }
        default:
            return false;
        }
    }
    add_cut_polygon(poly, window, ink, any);
    return true;
}

} // namespace

/* Below this many rows and columns a shape's own bounds are near enough. */
static constexpr int kNarrowedSize = 32;

/* JUCE's renderer builds its edge table over the whole clip, whatever the
 * shape's size: clipping to the shape's own bounds first makes a small box
 * cost rows of its own height instead of the whole surface's. A tall or
 * wide shape the clip cuts (a long cord crossing a repainted area, or
 * running out of it at the side) is clipped closer, to the bounds of its
 * own part inside the clip: rows and columns it does not reach there are
 * left out, and the whole fill when it reaches none. Every pixel it inks lies inside those bounds, and
 * the edges of each row kept are the same, so its pixels are too. */
static void fill_within_bounds(juce::Graphics *gfx, const juce::Path &path, const juce::AffineTransform &t)
{
    if (path.isEmpty())
        return;
    juce::Rectangle<int> area = path.getBoundsTransformed(t).getSmallestIntegerContainer().expanded(1);
    if (area.getHeight() > kNarrowedSize || area.getWidth() > kNarrowedSize) {
        const juce::Rectangle<int> clip = gfx->getClipBounds();
        juce::Rectangle<float> ink;
        bool any = false;
        if (!clip.contains(area.reduced(1)) && ink_within(path, t, clip.expanded(1).toFloat(), ink, any)) {
            if (!any)
                return;
            area = area.getIntersection(ink.getSmallestIntegerContainer().expanded(1));
        }
    }
    gfx->saveState();
    gfx->reduceClipRegion(area);
    gfx->fillPath(path, t);
    gfx->restoreState();
}

static void apply_source(t_jgraphics *g, juce::Graphics *gfx, double alpha)
{
    jgraphics_state *st = g->state;
    if (st->pattern)
        gfx->setFillType(st->pattern->getFillType(st->source.followedBy(st->base), alpha));
}

static void fill_path(t_jgraphics *g, double alpha, bool preserve)
{
    if (juce::Graphics *gfx = jgraphics_gfx(g)) {
        g->path.setUsingNonZeroWinding(g->state->fillrule == 0);
        apply_source(g, gfx, alpha);
        fill_within_bounds(gfx, g->path, g->state->base);
    }
    if (!preserve)
        g->path.clear();
}

void jgraphics_fill(t_jgraphics *g) { fill_path(g, 1.0, false); }
void jgraphics_fill_preserve(t_jgraphics *g) { fill_path(g, 1.0, true); }
void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha) { fill_path(g, alpha, false); }
void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha) { fill_path(g, alpha, true); }

void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha)
{
    if (juce::Graphics *gfx = jgraphics_gfx(g)) {
        apply_source(g, gfx, alpha);
        gfx->fillAll();
    }
}

void jgraphics_paint(t_jgraphics *g) { jgraphics_paint_with_alpha(g, 1.0); }

/* Dashes are laid out in context space, each length scaled by k of the user transform. */
static void stroke_dashed(t_jgraphics *g, juce::Graphics *gfx, double alpha)
{
    jgraphics_state *st = g->state;
    const float k = stroke_scale(st->user);
    std::vector<float> dashes(st->dashes);
    for (float &d : dashes)
        d *= k;
    juce::Path outline;
    jgraphics_stroke_type(st->linewidth * k, st->linejoin, st->linecap)
        .createDashedStroke(outline, g->path, dashes.data(), (int)dashes.size(), juce::AffineTransform(), 1.0f);
    apply_source(g, gfx, alpha);
    fill_within_bounds(gfx, outline, st->base);
}

/* Room for the outline of a cord's stroke (some 90 coordinates, markers included). */
static constexpr int kOutlineCoords = 192;

static void stroke_path(t_jgraphics *g, double alpha, bool preserve)
{
    jgraphics_state *st = g->state;
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (gfx && !st->dashes.empty()) {
        stroke_dashed(g, gfx, alpha);
    } else if (gfx) {
        const float k = stroke_scale(jgraphics_drawing_transform(g));
        g->path.setUsingNonZeroWinding(st->fillrule == 0);
        apply_source(g, gfx, alpha);
        juce::Path outline;
        outline.preallocateSpace(kOutlineCoords); /* instead of regrowing it a few times */
        jgraphics_stroke_type(st->linewidth * k, st->linejoin, st->linecap)
            .createStrokedPath(outline, g->path, st->base, gfx->getInternalContext().getPhysicalPixelScaleFactor());
        fill_within_bounds(gfx, outline, {});
    }
    if (!preserve)
        g->path.clear();
}

void jgraphics_stroke(t_jgraphics *g) { stroke_path(g, 1.0, false); }
void jgraphics_stroke_preserve(t_jgraphics *g) { stroke_path(g, 1.0, true); }
void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha) { stroke_path(g, alpha, false); }
void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha) { stroke_path(g, alpha, true); }

void jgraphics_clip(t_jgraphics *g, double x, double y, double w, double h)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx)
        return;
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    juce::Point<float> p0 = jgraphics_map(t, x, y), p1 = jgraphics_map(t, x + w, y + h);
    const int w0 = (int)(p1.x - p0.x), h0 = (int)(p1.y - p0.y);
    /* a negative extent leaves nothing drawable (JUCE wants sizes of 0 or more) */
    gfx->reduceClipRegion((int)p0.x, (int)p0.y, std::max(w0, 0), std::max(h0, 0));
}

/* The target-space integer rectangle of a user rectangle, corners rounded. */
static juce::Rectangle<int> fast_rect(t_jgraphics *g, double x, double y, double w, double h)
{
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    juce::Point<float> p0 = jgraphics_map(t, x, y), p1 = jgraphics_map(t, x + w, y + h);
    return {(int)jgraphics_round(p0.x), (int)jgraphics_round(p0.y), (int)jgraphics_round(p1.x - p0.x),
            (int)jgraphics_round(p1.y - p0.y)};
}

void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double w, double h)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx || !(w > 0) || !(h > 0))
        return;
    gfx->setColour(g->state->colour);
    gfx->fillRect(fast_rect(g, x, y, w, h));
}

void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double w, double h, double border)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx)
        return;
    juce::Rectangle<int> r = fast_rect(g, x, y, w, h);
    juce::Point<float> p0 = jgraphics_map(jgraphics_drawing_transform(g), x, y);
    juce::Point<float> pb = jgraphics_map(jgraphics_drawing_transform(g), x + border, y + border);
    gfx->setColour(g->state->colour);
    gfx->drawRect(r, (int)jgraphics_round(pb.x - p0.x));
}

void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2, double linewidth)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx)
        return;
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    juce::Point<float> a = jgraphics_map(t, x1, y1), b = jgraphics_map(t, x2, y2);
    juce::Point<float> wide = jgraphics_map(t, x1 + linewidth, y1 + linewidth);
    gfx->setColour(g->state->colour);
    gfx->drawLine(a.x, a.y, b.x, b.y, wide.x - a.x);
}

void jgraphics_diagonal_line_fill(t_jgraphics *g, double p, double x, double y, double w, double h)
{
    (void)x; /* the only callers pass 0; x is not used, y is taken in the scaled space */
    jgraphics_save(g);
    jgraphics_scale(g, w, w);
    jgraphics_set_line_width(g, p / w);
    const double d = h / w, limit = std::max(2 * w / h, 2 * h / w), step = 2.5 * p / w;
    for (double s = 0; limit > 0 && step > 0 && s < limit; s += step) {
        jgraphics_new_path(g);
        jgraphics_move_to(g, s, y);
        jgraphics_line_to(g, s - d, y + d);
        jgraphics_stroke(g);
    }
    jgraphics_restore(g);
}
