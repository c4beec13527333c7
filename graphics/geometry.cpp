/* Geometry tests on points, segments and rectangles for hit-testing and
 * the editor, and the drawing layer's rounding (nearest integer after a
 * bias of 1.5e-8, so that halves computed a hair low still round up). */
#include "graphics/graphics_internal.h"
#include <cmath>

// The bias also lifts exact negative halves, which lround alone sends away from zero: 2.5 gives 3
// and -2.5 gives -2.
long jgraphics_round(double d) { return (long)(t_int32)std::lround(d + 1.5e-8); }

long jgraphics_ptinrect(_pt pt, _rect r)
{
    // Left and top edges count as inside, right and bottom do not, so a zero-width or zero-height
    // rectangle holds no point.
    return pt.x >= r.x && pt.x < r.x + r.width && pt.y >= r.y && pt.y < r.y + r.height;
}

long jgraphics_ptinroundedrect(_pt pt, _rect r, double ow, double oh)
{
    if (!jgraphics_ptinrect(pt, r))
        return 0;
    // Between the corner columns the full height is inside: with x 0, width 100 and ow 10, any
    // pt.x from 10 up to but not including 90 is settled without building a path.
    if (r.width >= 2 * ow && pt.x >= r.x + ow && pt.x < r.x + r.width - ow)
        return 1;
    if (r.height >= 2 * oh && pt.y >= r.y + oh && pt.y < r.y + r.height - oh)
        return 1;
    juce::Path p;
    p.addRoundedRectangle((float)r.x, (float)r.y, (float)r.width, (float)r.height, (float)ow, (float)oh);
    return p.contains((float)pt.x, (float)pt.y, 1.0f);
}

long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, _rect r, double *ix, double *iy)
{
    const juce::Line<float> segment((float)x1, (float)y1, (float)x2, (float)y2);
    const float left = (float)r.x, top = (float)r.y;
    const float right = (float)(r.x + r.width), bottom = (float)(r.y + r.height);
    const juce::Line<float> edges[4] = {{left, top, right, top},
                                        {left, top, left, bottom},
                                        {right, top, right, bottom},
                                        {left, bottom, right, bottom}};
    for (const juce::Line<float> &edge : edges) {
        juce::Point<float> at;
        bool crossed = segment.intersects(edge, at);
        // Edges are tried in the order top, left, right, bottom, so the point reported is the
        // first hit in that order, not the one nearest x1, y1. A segment wholly inside crosses
        // none and gives 0.
        if (ix)
            *ix = at.x;
        // Written before the hit is known, so the outputs mean something only when 1 is returned.
        if (iy)
            *iy = at.y;
        if (crossed)
            return 1;
    }
    return 0;
}

long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double x1, double y1,
                                           double x2, double y2)
{
    // The cross product's sign tells the side: for the line (0,0) to (10,0), the point (1,2) gives
    // 20 and (3,-4) gives -40.
    auto side = [&](double px, double py) { return (y1 - y2) * (px - x1) + (x2 - x1) * (py - y1); };
    // A point on the line makes the product 0, which counts as not the same side.
    return side(ax, ay) * side(bx, by) > 0;
}

long jgraphics_rectintersectsrect(const _rect *r1, const _rect *r2)
{
    // Strict comparisons: rectangles that merely share an edge do not overlap.
    bool overlap = r2->x < r1->x + r1->width && r2->y < r1->y + r1->height && r1->x < r2->x + r2->width &&
                   r1->y < r2->y + r2->height && r1->width > 0 && r1->height > 0;
    // True is -1 here, not 1, so test for nonzero.
    return overlap ? -1 : 0;
}

long jgraphics_rectcontainsrect(const _rect *outer, const _rect *inner)
{
    // Shared edges are allowed, so a rectangle contains itself.
    bool inside = inner->x >= outer->x && inner->x + inner->width <= outer->x + outer->width &&
                  inner->y >= outer->y && inner->y + inner->height <= outer->y + outer->height;
    return inside ? -1 : 0;
}
