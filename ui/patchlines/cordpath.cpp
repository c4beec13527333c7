/* The drawing path of a cord: from the outlet point through the corners to
 * the inlet point, straight or curved, its corners rounded, every point on
 * a pixel centre; its outline shape and bounds.
 *
 * Paths are built in one shared context that holds no target and keeps the
 * identity transform, so a path is in patcher coordinates and the context
 * is empty between builds. A cord's view record owns its path and outline;
 * both are null or both are of the same build. */
#include "ui/patchlines/patchlines_internal.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/* Made on first use, released at exit. */
t_jgraphics *builder()
{
    static struct context {
        t_jgraphics *g = jgraphics_create(nullptr);
        ~context() { jgraphics_destroy(g); }
    } s_context;
    return s_context.g;
}

/* How the path is to be drawn at this moment. */
struct buildstate {
    double t = 1;           /* progress of the curve's wiggle */
    double grow = 1;        /* how far an animated end has moved */
    bool curved = false;
    const jpatchline_animation *anim = nullptr;
};

buildstate build_state(const jpatchline_view *v)
{
    buildstate b;
    b.anim = (const jpatchline_animation *)v->animation;
    double p = 0;
    if (curving_progress(&p)) {
        b.t = p, b.curved = true;
        return b;    /* an animated end does not move while the switch animates */
    }
    if (const jpatchline_animation *a = b.anim) {
        b.curved = true;
        if (a->retract)
            b.t = 1, b.grow = a->progress;
        else if (a->progress < a->split)
            b.t = 1, b.grow = a->progress / a->split;
        else
            b.grow = 1, b.t = 1 - a->split > 0 ? (a->progress - a->split) / (1 - a->split) : 1;
        return b;
    }
    b.curved = jpatchline_get_curved() == 1;
    return b;
}

/* Pixel offset: lines of odd width sit on pixel centres. */
double pixel_offset()
{
    return cordstyle::outlined && ((long)cordstyle::width) % 2 == 0 ? 0 : 0.5;
}

double snap(double v, double e) { return std::trunc(v) + e; }

/* The start or end point, moved by an animation of that end; false when unknown. */
bool end_point(_jpatchline *x, const buildstate &b, bool start, _pt *p)
{
    auto get = [x](bool s, _pt *q) {
        return (s ? jpatchline_getstartpoint(x, &q->x, &q->y) : jpatchline_getendpoint(x, &q->x, &q->y)) ==
               VEK_ERR_NONE;
    };
    bool known = get(start, p);
    const jpatchline_animation *a = b.anim;
    if (!a || !(start ? a->animatestart : a->animateend) || curving_progress(nullptr))
        return known;
    if (!known && !get(!start, p))
        return false;
    p->x = p->x * b.grow + a->fromx * (1 - b.grow);
    p->y = p->y * b.grow + a->fromy * (1 - b.grow);
    return true;
}

/* The curvature of a cord without corners: a long, nearly horizontal cord sags half as much. */
double curvature_for(_jpatchline *x, bool hascorners)
{
    double c = cordstyle::curvature;
    _pt s, e;
    if (hascorners || jpatchline_getstartpoint(x, &s.x, &s.y) != VEK_ERR_NONE ||
        jpatchline_getendpoint(x, &e.x, &e.y) != VEK_ERR_NONE)
        return c;
    double dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
    if (dx > 20 && dy < 20)
        c -= c * (20 - dy) / 40;
    return c;
}

void store_bounds(_jpatchline *x, jpatchline_view *v, t_jgraphics *g, bool empty)
{
    if (empty) {
        v->bounds = {0, 0, 0, 0};
        return;
    }
    double m = jpatchline_get_box1(x) && jpatchline_get_box2(x) ? 2 : 3;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    v->bounds = {x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m};
}

/* Adds the cord's segments to g's path; false when nothing was placed. */
bool trace(_jpatchline *x, t_jgraphics *g, const buildstate &b, double c, double e)
{
    _pt s;
    if (!end_point(x, b, true, &s))
        return false;
    jgraphics_move_to(g, snap(s.x, e), snap(s.y, e));
    std::vector<_pt> m = cord_corners(x);
    bool bothboxes = jpatchline_get_box1(x) && jpatchline_get_box2(x);
    double thresh = jpatchline_get_straightthresh(x);
    _pt last = s;
    for (size_t i = 0; i < m.size(); i++) {
        if (i == 0 && b.curved && !bothboxes && thresh == 0)
            jpatchline_curveto(g, c, b.t, e, s.x, s.y, m[0].x, m[0].y);
        else
            jgraphics_line_to(g, snap(m[i].x, e), snap(m[i].y, e));
        last = m[i];
    }
    _pt end;
    if (!end_point(x, b, false, &end)) {
        if (!m.empty())
            jgraphics_arc(g, snap(last.x, e), snap(last.y, e), 2, 0, 2 * M_PI);
        return true;
    }
    if (b.curved && (m.empty() || (m.size() == 1 && !bothboxes && thresh == 0)))
        jpatchline_curveto(g, c, b.t, e, last.x, last.y, end.x, end.y);
    else
        jgraphics_line_to(g, snap(end.x, e), snap(end.y, e));
    return true;
}

void drop_paths(jpatchline_view *v)
{
    jgraphics_path_destroy(v->path);
    jgraphics_path_destroy(v->strokedpath);
    v->path = v->strokedpath = nullptr;
}

} // namespace

std::vector<_pt> cord_corners(_jpatchline *x)
{
    std::vector<_pt> out;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, VEK_SYM("midpoints"), &ac, &av) == VEK_ERR_NONE && av) {
        for (long i = 0; i + 1 < ac; i += 2)
            out.push_back({atom_getfloat(av + i), atom_getfloat(av + i + 1)});
        sysmem_freeptr(av);
    }
    return out;
}

VEK_BEGIN_C

void jpatchline_curveto(t_jgraphics *g, double c, double t, double e, double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    double r = std::sqrt(dx * dx + dy * dy);
    if (t == 1 && x1 == x0) {
        jgraphics_line_to(g, x1, y1);
        return;
    }
    double a = r < 100 ? c * r / 100 : c;
    double u = 0;
    if (std::max(t, 0.0) < 1) {
        u = 25 * std::exp(-1.5 * t) * std::sin(4 * M_PI * t);
        if (r < 100)
            u *= r / 100;
    }
    if (std::fabs(dy) > 50)
        a *= 1 + 0.8 * std::min(140.0, std::fabs(dy) - 50) / 140;
    _pt c1, c2;
    if (r > 0) {
        c1 = {x0 - u * dy / r, y0 + u * dx / r + 100 * a};
        c2 = {x0 + (r * dx + u * dy) / r, y0 + (r * dy - u * dx) / r - 100 * a};
    } else
        c1 = {x0, y0 + 100 * a}, c2 = {x0, y0 - 100 * a};
    c1 = {std::trunc(c1.x), std::trunc(c1.y)};
    c2 = {std::trunc(c2.x), std::trunc(c2.y)};
    if (y0 > y1) {
        /* a rising cord: the control points lean toward each other */
        double k = std::trunc(std::min({30.0, 2 * a * std::fabs(dx), y0 - y1}));
        double side = x1 > x0 ? 1 : -1;
        c1.x += side * k, c2.x -= side * k;
    }
    jgraphics_curve_to(g, c1.x + e, c1.y + e, c2.x + e, c2.y + e, snap(x1, e), snap(y1, e));
}

void jpatchline_updatepath(_jpatchline *x)
{
    jpatchline_view *v = jpatchline_get_view(x);
    if (!v)
        return;
    t_jgraphics *g = builder();
    jgraphics_new_path(g);
    buildstate b = build_state(v);
    double c = curvature_for(x, jpatchline_get_nummidpoints(x) > 0);
    v->curvature = cordstyle::curvature;
    v->curved = b.curved ? 1 : 0;
    double e = pixel_offset();
    bool placed = trace(x, g, b, c, e);
    drop_paths(v);
    jgraphics_path_roundcorners(g, b.curved ? c * 50 : 3);
    store_bounds(x, v, g, !placed);
    v->path = jgraphics_copy_path(g);
    jgraphics_new_path(g);
}

t_jpath *jpatchline_getpath(_jpatchline *x)
{
    jpatchline_view *v = jpatchline_get_view(x);
    if (!v)
        return nullptr;
    if (!v->path)
        jpatchline_updatepath(x);
    return v->path;
}

t_jpath *jpatchline_getstrokedpath(_jpatchline *x)
{
    jpatchline_view *v = jpatchline_get_view(x);
    t_jpath *path = jpatchline_getpath(x);
    if (!path)
        return nullptr;
    if (!v->strokedpath)
        v->strokedpath = jgraphics_path_createstroked(path, cordstyle::innerwidth(), JGRAPHICS_LINE_JOIN_MITER,
                                                      JGRAPHICS_LINE_CAP_ROUND);
    return v->strokedpath;
}

void jpatchline_getbounds(_jpatchline *x, _rect *out)
{
    if (!x || !out)
        return;
    jpatchline_view *v = jpatchline_get_view(x); /* one look-up of the cord's record: hit tests ask every cord */
    if (v && !v->path)
        jpatchline_updatepath(x);
    *out = v && v->path ? v->bounds : _rect{0, 0, 0, 0};
}

/* "freepath": the patcher reports the cord changed or gone. */
void jpatchline_freepath_view(_jpatchline *x)
{
    if (jpatchline_view *v = jpatchline_peek_view(x))
        drop_paths(v);
}

VEK_END_C
