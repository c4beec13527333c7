/* The current path and free-standing path objects. The current path is in
 * context space: shapes are built in user coordinates in a scratch path
 * and appended through the user transform, so a later change of the
 * transform leaves what is already there in place. Angles are 0 along +x
 * and grow toward +y; JUCE counts from 12 o'clock, hence the quarter turn
 * added to every arc angle. */
#include "graphics/graphics_internal.h"
#include "kernel/sysmem.h"
#include <cmath>

// Builds and queries the context's current path, and does the same for separate path objects that
// callers own. Points come in as user coordinates and are mapped by the state's user transform;
// the state's inverse brings stored points back when a caller asks for the current point or draws
// relative to it. Closed shapes are mostly built in a local path and handed to append, while arcs
// have to join what is already there and go through add_in_user_space. Functions on a t_jpath work
// in that path's own coordinates and ignore the context.
static const double kQuarter = 1.5707963267948966;
static const double kTwoPi = 6.283185307179586;

// Lends the path inside the object without copying it, so the pointer is good no longer than the
// t_jpath itself.
juce::Path *jgraphics_juce_path_from_path(t_jpath *path) { return &path->path; }

// Adds the shape as sub-paths of its own, with no line from the current point. The points are
// copied, so the caller's scratch path may be a local.
static void append(t_jgraphics *g, const juce::Path &shape) { g->path.addPath(shape, g->state->user); }

void jgraphics_new_path(t_jgraphics *g) { g->path.clear(); }
void jgraphics_close_path(t_jgraphics *g) { g->path.closeSubPath(); }

void jgraphics_move_to(t_jgraphics *g, double x, double y)
{
    g->path.startNewSubPath(jgraphics_map(g->state->user, x, y));
}

void jgraphics_line_to(t_jgraphics *g, double x, double y) { g->path.lineTo(jgraphics_map(g->state->user, x, y)); }

// Mapping the control points alone is enough, because an affine transform of a cubic is the cubic
// of its transformed points.
void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const juce::AffineTransform &u = g->state->user;
    g->path.cubicTo(jgraphics_map(u, x1, y1), jgraphics_map(u, x2, y2), jgraphics_map(u, x3, y3));
}

/* The path's current position in user space. */
static juce::Point<float> current_user_point(t_jgraphics *g)
{
    // The stored position is in context space, so user offsets can't be added to it directly. With
    // a user scale of 2 and a stored point of (20, 10) this gives (10, 5); a relative move by (1,
    // 0) then goes to (11, 5), which is stored as (22, 10).
    juce::Point<float> p = g->path.getCurrentPosition();
    return jgraphics_map(g->state->inverse, p.x, p.y);
}

void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy)
{
    juce::Point<float> c = current_user_point(g);
    jgraphics_move_to(g, c.x + dx, c.y + dy);
}

void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy)
{
    juce::Point<float> c = current_user_point(g);
    jgraphics_line_to(g, c.x + dx, c.y + dy);
}

// The three offsets are all measured from the current point at the start of the curve, not from
// one control point to the next.
void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    juce::Point<float> c = current_user_point(g);
    jgraphics_curve_to(g, c.x + dx1, c.y + dy1, c.x + dx2, c.y + dy2, c.x + dx3, c.y + dy3);
}

void jgraphics_rectangle(t_jgraphics *g, double x, double y, double w, double h)
{
    // The corners are sorted so that a negative size gives the same outline in the same direction
    // as a positive one. With x = 10 and w = -4 the edges start as 10 and 6 and are swapped to 6
    // and 10. A reversed direction would change how the shape combines with others under a
    // non-zero winding fill.
    float x0 = (float)x, x1 = (float)(x + w), y0 = (float)y, y1 = (float)(y + h);
    if (w < 0)
        std::swap(x0, x1);
    if (h < 0)
        std::swap(y0, y1);
    juce::Path shape;
    shape.startNewSubPath(x0, y0);
    shape.lineTo(x1, y0);
    shape.lineTo(x1, y1);
    shape.lineTo(x0, y1);
    shape.lineTo(x0, y0);
    shape.closeSubPath();
    append(g, shape);
}

/* A quarter of the ellipse inscribed in (bx, by, w, h), between two JUCE
 * angles a quarter turn apart, as one cubic joined to the path with a line.
 * JUCE's own arcs are polylines of 0.05-radian steps; a cubic is flattened
 * to the size it is drawn at, which keeps small corners cheap. */
static void add_quarter(juce::Path &s, float bx, float by, float w, float h, float from)
{
    const float rx = w / 2, ry = h / 2, cx = bx + rx, cy = by + ry, to = from + 1.5707964f;
    const float k = 0.55228475f; /* 4/3 tan(pi/8) */
    // Angle 0 is the top of the ellipse and a quarter turn is its right side. The tangent below is
    // the derivative of this function, so it points the way the arc is travelled.
    auto at = [&](float a) { return juce::Point<float>(cx + rx * std::sin(a), cy - ry * std::cos(a)); };
    auto tangent = [&](float a) { return juce::Point<float>(rx * std::cos(a), ry * std::sin(a)); };
    const juce::Point<float> p0 = at(from), p3 = at(to);
    s.lineTo(p0);
    // The handles lie k tangents from the ends. For a 20 by 20 box at the origin and from = 0, the
    // curve runs from (10, 0) to (20, 10) with handles near (15.52, 0) and (20, 4.48).
    s.cubicTo(p0 + tangent(from) * k, p3 - tangent(to) * k, p3);
}

// The arguments ow and oh are the full width and height of the corner ellipse, not radii, and are
// limited to the size of the rectangle. With both at 0 the outline is a plain rectangle. The
// outline runs left side, top, right, bottom, and the four start angles passed to corner follow
// that order.
void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double w, double h, double ow, double oh)
{
    oh = std::max(std::min(oh, h), 0.0);
    ow = std::max(std::min(ow, w), 0.0);
    const bool arcs = ow > 0 && oh > 0;
    const float fx = (float)x, fy = (float)y, fw = (float)w, fh = (float)h, fow = (float)ow, foh = (float)oh;
    juce::Path s;
    auto corner = [&](float cx, float cy, float from) {
        if (arcs)
            add_quarter(s, cx, cy, fow, foh, from);
    };
    // Starts where the left side meets the first corner. For a 100 by 40 rectangle at the origin
    // with 10 by 10 corners this is (0, 5); the corner ends at (5, 0) and the top edge runs on to
    // (95, 0).
    s.startNewSubPath(fx, fy + foh / 2);
    corner(fx, fy, 4.712389f);
    // When the corners take up the whole width, the two arcs meet and there is no straight edge to
    // add. The height is treated the same way below.
    if (w - ow > 0)
        s.lineTo(fx + fw - fow / 2, fy);
    corner(fx + fw - fow, fy, 0.0f);
    if (h - oh > 0)
        s.lineTo(fx + fw, fy + fh - foh / 2);
    corner(fx + fw - fow, fy + fh - foh, 1.5707964f);
    if (w - ow > 0)
        s.lineTo(fx + fow / 2, fy + fh);
    corner(fx, fy + fh - foh, 3.1415927f);
    s.closeSubPath();
    append(g, s);
}

void jgraphics_ellipse(t_jgraphics *g, double x, double y, double w, double h)
{
    juce::Path shape;
    shape.addEllipse((float)x, (float)y, (float)w, (float)h);
    append(g, shape);
}

void jgraphics_oval(t_jgraphics *g, double x, double y, double w, double h)
{
    g->path.startNewSubPath((float)(x + w / 2), (float)y);
    g->path.addArc((float)x, (float)y, (float)w, (float)h, 0.0f, (float)kTwoPi, true);
    g->path.closeSubPath();
}

void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    juce::Path shape;
    shape.addTriangle((float)x1, (float)y1, (float)x2, (float)y2, (float)x3, (float)y3);
    append(g, shape);
}

/* Adds an arc in user coordinates: with a user transform other than the
 * identity the whole path goes to user space and back around it. */
template <class AddArc>
static void add_in_user_space(t_jgraphics *g, AddArc add)
{
    const juce::AffineTransform &u = g->state->user;
    // With the identity the two spaces are the same, which saves two passes over the path and the
    // rounding they would bring to its points.
    if (u.isIdentity()) {
        add(g->path);
        return;
    }
    // The callback may draw a line from the last point to the start of the arc, so the existing
    // points and the new coordinates have to be in one space. Applying the inverse and then the
    // transform puts the earlier points back where they were, up to float rounding.
    g->path.applyTransform(g->state->inverse);
    add(g->path);
    g->path.applyTransform(u);
}

/* No elements at all (JUCE's isEmpty also counts a lone move as empty). */
static bool has_no_elements(const juce::Path &p)
{
    juce::Path::Iterator it(p);
    return !it.next();
}

static void add_arc(t_jgraphics *g, double cx, double cy, double rx, double ry, double from, double to)
{
    // The last argument of addArc decides whether a new sub-path is started. That happens on a
    // path with no elements; otherwise the arc is joined by a line to the current point, which
    // also holds after a lone move. That is why JUCE's own emptiness test can't be used here.
    add_in_user_space(g, [&](juce::Path &p) {
        p.addArc((float)(cx - rx), (float)(cy - ry), (float)(2 * rx), (float)(2 * ry), (float)(from + kQuarter),
                 (float)(to + kQuarter), has_no_elements(p));
    });
}

void jgraphics_arc(t_jgraphics *g, double cx, double cy, double r, double a1, double a2)
{
    // Raises the end by whole turns until it isn't behind the start. From 3 to 1 becomes 3 to
    // 7.283, a forward sweep of 4.283. Equal angles give an empty sweep, and the sweep isn't
    // limited to one turn as in forward_end.
    while (a1 > a2)
        a2 += kTwoPi;
    add_arc(g, cx, cy, r, r, a1, a2);
}

void jgraphics_arc_negative(t_jgraphics *g, double cx, double cy, double r, double a1, double a2)
{
    // The mirror of the forward case: from 1 to 3 becomes 1 to -3.283. The call below also limits
    // the sweep to one turn, so 10 to 0 ends at 3.717.
    while (a1 < a2)
        a2 -= kTwoPi;
    add_arc(g, cx, cy, r, r, a1, a1 - a2 > kTwoPi ? a1 - kTwoPi : a2);
}

/* The forward end of a sweep from a1, at most one turn. */
static double forward_end(double a1, double a2)
{
    // From 0 to -1 ends at 5.283, and from 0 to 10 is cut to 6.283. Equal angles are left alone
    // and give no sweep, not a full turn.
    while (a1 > a2)
        a2 += kTwoPi;
    return a2 - a1 > kTwoPi ? a1 + kTwoPi : a2;
}

void jgraphics_ovalarc(t_jgraphics *g, double cx, double cy, double rx, double ry, double a1, double a2)
{
    add_arc(g, cx, cy, rx, ry, a1, forward_end(a1, a2));
}

void jgraphics_piesegment(t_jgraphics *g, double cx, double cy, double r, double a1, double a2, double inner)
{
    double end = forward_end(a1, a2);
    add_in_user_space(g, [&](juce::Path &p) {
        // The value of inner is the size of the hole as a proportion of the whole, as JUCE takes
        // it; 0 gives a full wedge.
        p.addPieSegment((float)(cx - r), (float)(cy - r), (float)(2 * r), (float)(2 * r), (float)(a1 + kQuarter),
                        (float)(end + kQuarter), (float)inner);
    });
}

/* A speech-bubble outline: the body with rounded corners, the arrow on one side. */
static void add_bubble(juce::Path &s, float x, float y, float w, float h, float c, float tx, float ty, int side,
                       float p, float aw)
{
    // Two corners have to fit on a side, so the radius is at most half of the shorter one. A body
    // of 100 by 20 with c = 15 gets 10.
    c = std::min({c, w / 2, h / 2});
    const float d = 2 * c;
    // The arrow's base fits in the straight part between the corners, and p places it within the
    // room left over. For x = 0, w = 100, c = 10, aw = 20 and p = 0.5 the room is 60, so the base
    // runs from 40 to 60. A negative p puts it against the first corner.
    const float bw = std::min(w - d, aw), bx = x + c + std::max(0.0f, (w - (bw + d)) * p);
    const float bh = std::min(h - d, aw), by = y + c + std::max(0.0f, (h - (bh + d)) * p);
    // Draws to one end of the base, out to the tip and back to the other end. The ends must be
    // given in the direction of the outline, or the base would cross itself; so the top passes
    // left then right, and the bottom right then left.
    auto arrow = [&](float ax, float ay, float bx2, float by2) {
        s.lineTo(ax, ay);
        s.lineTo(tx, ty);
        s.lineTo(bx2, by2);
    };
    s.startNewSubPath(x + c, y);
    if (side == JGRAPHICS_BUBBLE_SIDE_TOP)
        arrow(bx, y, bx + bw, y);
    s.lineTo(x + w - c, y);
    // With no radius the sides simply meet in a square corner.
    if (c > 0)
        s.addArc(x + w - d, y, d, d, 0.0f, 1.5707964f);
    if (side == JGRAPHICS_BUBBLE_SIDE_RIGHT)
        arrow(x + w, by, x + w, by + bh);
    s.lineTo(x + w, y + h - c);
    if (c > 0)
        s.addArc(x + w - d, y + h - d, d, d, 1.5707964f, 3.1415927f);
    if (side == JGRAPHICS_BUBBLE_SIDE_BOTTOM)
        arrow(bx + bw, y + h, bx, y + h);
    s.lineTo(x + c, y + h);
    if (c > 0)
        s.addArc(x, y + h - d, d, d, 3.1415927f, 4.712389f);
    if (side == JGRAPHICS_BUBBLE_SIDE_LEFT)
        arrow(x, by + bh, x, by);
    s.lineTo(x, y + c);
    if (c > 0)
        s.addArc(x, y, d, d, 4.712389f, 6.2831855f);
    s.closeSubPath();
}

void jgraphics_bubble(t_jgraphics *g, double x, double y, double w, double h, double c, double tx, double ty,
                      t_jgraphics_bubble_side side, double p, double aw)
{
    // Written as negated comparisons so that a NaN size is turned away too. A body of one unit or
    // less in either direction adds nothing.
    if (!(w > 1) || !(h > 1))
        return;
    juce::Path shape;
    add_bubble(shape, (float)x, (float)y, (float)w, (float)h, (float)c, (float)tx, (float)ty, side, (float)p,
               (float)aw);
    append(g, shape);
}

// The object's points are read as user coordinates and copied, so the caller keeps the path.
void jgraphics_append_path(t_jgraphics *g, t_jpath *path) { append(g, path->path); }

// Works on the stored path, so the radius is in context units and the user transform doesn't scale
// it.
void jgraphics_path_roundcorners(t_jgraphics *g, double radius)
{
    g->path = g->path.createPathWithRoundedCorners((float)radius);
}

void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y)
{
    juce::Point<float> p = current_user_point(g);
    *x = p.x;
    *y = p.y;
}

// The path is in context space, so the test point is mapped there instead of mapping the path
// back.
long jgraphics_in_fill(t_jgraphics *g, double x, double y)
{
    return g->path.contains(jgraphics_map(g->state->user, x, y), 1.0f);
}

long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2)
{
    const juce::AffineTransform &u = g->state->user;
    return g->path.intersectsLine({jgraphics_map(u, x1, y1), jgraphics_map(u, x2, y2)}, 1.0f);
}

void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2)
{
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    // Walking the flattened outline measures the curve itself. Bounds taken from the control
    // points could be larger than the shape.
    juce::PathFlatteningIterator it(g->path, juce::AffineTransform(), 0.6f);
    while (it.next()) {
        minx = std::min({minx, it.x1, it.x2});
        miny = std::min({miny, it.y1, it.y2});
        maxx = std::max({maxx, it.x1, it.x2});
        maxy = std::max({maxy, it.y1, it.y2});
    }
    juce::Point<float> p1 = jgraphics_map(g->state->inverse, minx, miny);
    juce::Point<float> p2 = jgraphics_map(g->state->inverse, minx + (maxx - minx), miny + (maxy - miny));
    *x1 = p1.x;
    *y1 = p1.y;
    *x2 = p2.x;
    *y2 = p2.y;
}

// The copy is independent of the context's path and belongs to the caller, who releases it with
// jgraphics_path_destroy. Its points stay in context space.
t_jpath *jgraphics_copy_path(t_jgraphics *g)
{
    t_jpath *copy = new _jpath;
    copy->path = g->path;
    return copy;
}

void jgraphics_path_destroy(t_jpath *path) { delete path; }

// Values other than 0 and 1 fall through to bevelled, as they do to square in cap_of.
static juce::PathStrokeType::JointStyle joint_of(long join)
{
    return join == 0 ? juce::PathStrokeType::mitered
                     : (join == 1 ? juce::PathStrokeType::curved : juce::PathStrokeType::beveled);
}

static juce::PathStrokeType::EndCapStyle cap_of(long cap)
{
    return cap == 0 ? juce::PathStrokeType::butt : (cap == 1 ? juce::PathStrokeType::rounded : juce::PathStrokeType::square);
}

juce::PathStrokeType jgraphics_stroke_type(double width, long join, long cap)
{
    return juce::PathStrokeType((float)width, joint_of(join), cap_of(cap));
}

// Returns the outline of the stroke as a new path that the caller owns; filling it paints what
// stroking p would. The source path isn't changed.
t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, t_jgraphics_line_join join,
                                      t_jgraphics_line_cap cap)
{
    t_jpath *out = new _jpath;
    jgraphics_stroke_type(thickness, join, cap).createStrokedPath(out->path, p->path, juce::AffineTransform(), 1.0f);
    return out;
}

// Length, point along the path and nearest point share the same flattening tolerance, so a
// distance from one of them can be used with another.
double jgraphics_path_getlength(t_jpath *path) { return path->path.getLength(juce::AffineTransform(), 0.6f); }

void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x, double *y)
{
    juce::Point<float> p = path->path.getPointAlongPath((float)distance, juce::AffineTransform(), 0.6f);
    *x = p.x;
    *y = p.y;
}

// Returns the distance along the path to the nearest point. Either output pointer may be null if
// the caller wants just the distance.
double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *nx, double *ny)
{
    juce::Point<float> nearest;
    float along = path->path.getNearestPoint({(float)x, (float)y}, nearest, juce::AffineTransform(), 0.6f);
    if (nx)
        *nx = nearest.x;
    if (ny)
        *ny = nearest.y;
    return along;
}

long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2, double y2)
{
    return path->path.intersectsLine({(float)x1, (float)y1, (float)x2, (float)y2}, 1.0f);
}

static t_jgraphics_path_elem element_of(const juce::Path::Iterator &it)
{
    using It = juce::Path::Iterator;
    // Cleared first, since a close element sets nothing but its type and would otherwise carry
    // stray coordinates.
    t_jgraphics_path_elem e = {};
    switch (it.elementType) {
    case It::startNewSubPath: e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_MOVETO}; break;
    case It::lineTo: e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_LINETO}; break;
    case It::quadraticTo: e = {it.x1, it.y1, it.x2, it.y2, 0, 0, JGRAPHICS_PATH_QUADRATIC}; break;
    case It::cubicTo: e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, JGRAPHICS_PATH_CUBIC}; break;
    case It::closePath: e.type = JGRAPHICS_PATH_CLOSE; break;
    }
    return e;
}

// Goes over the path twice: once to count, once to fill a block of exactly that size. The block is
// the caller's to free with sysmem_freeptr.
long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems)
{
    long count = 0;
    for (juce::Path::Iterator it(path->path); it.next();)
        count++;
    *elems = (t_jgraphics_path_elem *)sysmem_newptrclear(count * (long)sizeof(t_jgraphics_path_elem));
    long i = 0;
    // If the allocation failed nothing is written, yet the count is still returned, so a caller
    // has to test the pointer before reading elements.
    for (juce::Path::Iterator it(path->path); *elems && it.next();)
        (*elems)[i++] = element_of(it);
    return count;
}
