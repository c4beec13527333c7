/* The rectangle hit test of a cord ("hittest"): which segment crosses the
 * border of a rectangle in patcher coordinates. A cornered cord is tested
 * segment by segment on its corners; a cord without corners is tested
 * along its drawn path (curved or straight), so its hit area follows what
 * is on screen. A cord wholly inside the rectangle crosses no border: the
 * caller checks containment first. */
#include "ui/patchlines/patchlines_internal.h"
#include "kernel/vek.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace {

/* JUCE's segment intersection rule, in single precision. */
bool segments_cross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    juce::Point<float> ignored;
    return juce::Line<float>(x1, y1, x2, y2).intersects(juce::Line<float>(x3, y3, x4, y4), ignored);
}

long hit_corners(_jpatchline *x, const std::vector<_pt> &m, const _rect &r)
{
    _pt s = {0, 0}, e = {0, 0};
    jpatchline_getstartpoint(x, &s.x, &s.y);
    if (jpatchline_lineintersectsrect(&s, &m[0], &r))
        return 0;
    for (size_t i = 0; i + 1 < m.size(); i++)
        if (jpatchline_lineintersectsrect(&m[i], &m[i + 1], &r))
            return (long)i + 1;
    if (jpatchline_get_box2(x) && jpatchline_getendpoint(x, &e.x, &e.y) == VEK_ERR_NONE &&
        jpatchline_lineintersectsrect(&m.back(), &e, &r))
        return (long)m.size();
    return -1;
}

long hit_path(t_jpath *path, const _rect &r)
{
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const double edges[4][4] = {{x, y, x + w, y}, {x + w, y, x + w, y + h}, {x + w, y + h, x, y + h}, {x, y + h, x, y}};
    for (const auto &e : edges)
        if (jgraphics_path_intersectsline(path, e[0], e[1], e[2], e[3]))
            return 0;
    return -1;
}

} // namespace

VEK_BEGIN_C

long jpatchline_lineintersectsrect(const _pt *a, const _pt *b, const _rect *r)
{
    double left = r->x, top = r->y, right = r->x + r->width, bottom = r->y + r->height;
    if ((a->x < left && b->x < left) || (a->y < top && b->y < top) || (a->x > right && b->x > right) ||
        (a->y > bottom && b->y > bottom))
        return 0;
    float ax = (float)a->x, ay = (float)a->y, bx = (float)b->x, by = (float)b->y;
    float l = (float)left, t = (float)top, rr = (float)right, bt = (float)bottom;
    return segments_cross(ax, ay, bx, by, l, t, l, bt) || segments_cross(ax, ay, bx, by, l, t, rr, t) ||
                   segments_cross(ax, ay, bx, by, l, bt, rr, bt) || segments_cross(ax, ay, bx, by, rr, t, rr, bt)
               ? 1
               : 0;
}

t_vek_err jpatchline_hittest(_jpatchline *x, _rect r, long *segment)
{
    t_jpath *path = jpatchline_getpath(x);
    if (!path)
        return VEK_ERR_GENERIC;
    std::vector<_pt> m = cord_corners(x);
    long hit = m.empty() ? hit_path(path, r) : hit_corners(x, m, r);
    if (segment)
        *segment = hit;
    return VEK_ERR_NONE;
}

VEK_END_C

t_vek_err jpatchline_hittest_message(_jpatchline *x, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 4 || !argv)
        return VEK_ERR_GENERIC;
    _rect r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    long segment = -1;
    t_vek_err err = jpatchline_hittest(x, r, &segment);
    if (err == VEK_ERR_NONE && result)
        atom_setlong(result, segment);
    return err;
}
