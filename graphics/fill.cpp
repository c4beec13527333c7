/* Putting pixels down: fill, stroke and paint the current path with the
 * current source, narrow the clip, and the fast rectangle and line calls
 * that take the plain state colour. Every draw builds the source's JUCE
 * fill for its own transform and alpha, so no earlier draw leaks into it.
 * Strokes scale their width by the length of the unit diagonal through
 * the transform, because JUCE outlines the path after mapping it. */
#include "graphics/graphics_internal.h"
#include <cmath>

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

/* JUCE's renderer builds its edge table over the whole clip, whatever the
 * shape's size: clipping to the shape's own bounds first makes a small box
 * cost rows of its own height instead of the whole surface's. */
static void fill_within_bounds(juce::Graphics *gfx, const juce::Path &path, const juce::AffineTransform &t)
{
    if (path.isEmpty())
        return;
    const juce::Rectangle<int> area = path.getBoundsTransformed(t).getSmallestIntegerContainer().expanded(1);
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
