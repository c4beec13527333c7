/* Routing a patch cord around the boxes in its way: the cord messages
 * "route" and "movementcost", added to the cord class through its
 * registration hook (filed by the patcher layer's start-up step, before the
 * class is made).
 *
 * The route is an A* search on a grid of 3-pixel cells from just below
 * the outlet to just above the inlet, orthogonal steps only. Cells inside
 * a box cost fifty times as much, cells near one twice, and turns cost
 * double, so the route keeps clear of boxes with few corners. The route
 * data lives only during one "route" call; a search that fails lines the
 * cord up instead. */
#include "patcher/controller/astar.h"
#include "patcher/patcher_extensions.h"
#include "patcher/patcher_registrations.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct irect {
    long x, y, w, h;
};

/* The boxes to avoid, and the same drawn onto the grid's cells (0 clear,
 * 1 near a box, 2 in one) over the area they cover, so that a step's cost
 * is one lookup; a raster too large to keep leaves the lists to search. */
struct route_data {
    void *cord;
    std::vector<irect> obstacles, halos;
    long ox = 0, oy = 0, w = 0, h = 0;
    std::vector<unsigned char> cells;
};

const long kMaxRasterCells = 16L * 1024 * 1024;

route_data *s_route; /* the route being computed (main thread only) */

const long kCell = 3;

bool contains(const _rect &outer, const _rect &inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool overlaps(const irect &a, const irect &b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void route_init(route_data &d, _jpatchline *cord)
{
    _jbox *src = (_jbox *)jpatchline_get_box1(cord), *dst = (_jbox *)jpatchline_get_box2(cord);
    _jpatcher *p = src ? (_jpatcher *)jbox_get_patcher(src) : dst ? (_jpatcher *)jbox_get_patcher(dst) : nullptr;
    _rect rs = {0, 0, 0, 0}, rd = {0, 0, 0, 0};
    if (src)
        jbox_get_patching_rect(src, &rs);
    if (dst)
        jbox_get_patching_rect(dst, &rd);
    long n = 0;
    atom *boxes = nullptr;
    jpatcher_getboxes(p, &n, &boxes);
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)atom_getobj(boxes + i);
        _rect r;
        if (!b || jbox_get_patching_rect(b, &r) != VEK_ERR_NONE)
            continue;
        if ((b != src && src && contains(r, rs)) || (b != dst && dst && contains(r, rd)))
            continue;
        irect t = {(long)std::trunc(r.x), (long)std::trunc(r.y), (long)std::trunc(r.width), (long)std::trunc(r.height)};
        if (t.w > 0 && t.h > 0)
            d.obstacles.push_back(t);
        if (t.w >= -19 && t.h >= -19)
            d.halos.push_back({t.x - 10, t.y - 10, t.w + 20, t.h + 20});
    }
    sysmem_freeptr(boxes);
}

long floordiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

/* The cells a rectangle overlaps: from the first whose end lies past its
 * start to the last that starts before its end. */
void cell_span(long start, long length, long &first, long &last)
{
    first = floordiv(start - kCell, kCell) + 1;
    last = floordiv(start + length + kCell - 1, kCell) - 1;
}

void paint(route_data &d, const irect &r, unsigned char mark)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    long x0, x1, y0, y1;
    cell_span(r.x, r.w, x0, x1);
    cell_span(r.y, r.h, y0, y1);
    for (long y = y0; y <= y1; y++)
        for (long x = x0; x <= x1; x++) {
            unsigned char &c = d.cells[(size_t)((y - d.oy) * d.w + (x - d.ox))];
            if (c < mark)
                c = mark;
        }
}

void rasterize(route_data &d)
{
    if (d.halos.empty())
        return;
    long x0 = d.halos[0].x, y0 = d.halos[0].y, x1 = x0, y1 = y0;
    for (const auto *list : {&d.halos, &d.obstacles})
        for (const irect &r : *list)
            x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    long cx0, cx1, cy0, cy1;
    cell_span(x0, x1 - x0, cx0, cx1);
    cell_span(y0, y1 - y0, cy0, cy1);
    long w = cx1 - cx0 + 1, h = cy1 - cy0 + 1;
    if (w <= 0 || h <= 0 || w > kMaxRasterCells / h)
        return;
    d.ox = cx0, d.oy = cy0, d.w = w, d.h = h;
    d.cells.assign((size_t)(w * h), 0);
    for (const irect &r : d.halos)
        paint(d, r, 1);
    for (const irect &r : d.obstacles)
        paint(d, r, 2);
}

bool hits(const std::vector<irect> &rects, const irect &cell)
{
    for (const irect &r : rects)
        if (r.w > 0 && r.h > 0 && overlaps(cell, r))
            return true;
    return false;
}

long cord_movementcost(_jpatchline *, _astar *search, _astarnode *node, long x, long y, long direction)
{
    long cost = astar_movementcost(search, node, x, y);
    if (direction != node->direction)
        cost *= 2;
    if (x < 0 || y < 0)
        return cost * 10;
    if (!s_route)
        return cost;
    const route_data &d = *s_route;
    if (!d.cells.empty()) {
        if (x < d.ox || y < d.oy || x >= d.ox + d.w || y >= d.oy + d.h)
            return cost;
        unsigned char c = d.cells[(size_t)((y - d.oy) * d.w + (x - d.ox))];
        return c == 2 ? cost * 50 : c == 1 ? cost * 2 : cost;
    }
    irect cell = {x * kCell, y * kCell, kCell, kCell};
    if (hits(s_route->obstacles, cell))
        return cost * 50;
    return hits(s_route->halos, cell) ? cost * 2 : cost;
}

struct cellpt {
    long x, y;
};

/* The corners of a path: its ends and the cells where it turns. */
std::vector<cellpt> corners_of(const long *cells, long count)
{
    std::vector<cellpt> path;
    for (long i = 0; i < count; i++)
        path.push_back({cells[2 * i], cells[2 * i + 1]});
    if (path.size() == 1)
        path.push_back(path[0]);
    std::vector<cellpt> kept{path.front()};
    for (size_t i = 1; i + 1 < path.size(); i++) {
        long inx = path[i].x - path[i - 1].x, iny = path[i].y - path[i - 1].y;
        long outx = path[i + 1].x - path[i].x, outy = path[i + 1].y - path[i].y;
        if (inx != outx || iny != outy)
            kept.push_back(path[i]);
    }
    kept.push_back(path.back());
    if (kept.size() == 2) {
        kept[1].y = kept[0].y;
    } else {
        if (kept.back().x == kept[kept.size() - 2].x)
            kept.pop_back();
        if (kept.size() >= 2 && kept[1].x == kept[0].x)
            kept.erase(kept.begin());
    }
    return kept;
}

void apply_corners(_jpatchline *cord, const std::vector<cellpt> &kept, double sx, double ex)
{
    std::vector<atom> av(kept.size() * 2);
    for (size_t i = 0; i < kept.size(); i++) {
        double px = (double)(kept[i].x * kCell), py = (double)(kept[i].y * kCell);
        if (i == 0)
            px = sx;
        if (i + 1 == kept.size())
            px = ex;
        atom_setfloat(&av[2 * i], px);
        atom_setfloat(&av[2 * i + 1], py);
    }
    object_attr_setvalueof(cord, VEK_SYM("midpoints"), (long)av.size(), av.data());
}

long cord_route(_jpatchline *cord)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (jpatchline_getstartpoint(cord, &sx, &sy) != VEK_ERR_NONE || jpatchline_getendpoint(cord, &ex, &ey) != VEK_ERR_NONE)
        return -1;
    route_data data;
    data.cord = cord;
    route_init(data, cord);
    rasterize(data);
    route_data *outer = s_route;
    s_route = &data;
    _astar *search = astar_new(cord, 1500);
    astar_setorthogonal(search, 1);
    long err = astar_process(search, (long)std::trunc(sx) / kCell, (long)std::trunc(sy) / kCell + 1,
                             (long)std::trunc(ex) / kCell, (long)std::trunc(ey) / kCell - 1);
    s_route = outer;
    if (err != 0) {
        astar_free(search);
        object_method(cord, VEK_SYM("lineup"));
        return err;
    }
    long count = 0, *cells = nullptr;
    astar_getpath(search, &count, &cells);
    apply_corners(cord, corners_of(cells, count), sx, ex);
    sysmem_freeptr(cells);
    astar_free(search);
    return 0;
}

void jpatchline_register_route(vekclass *c)
{
    class_addmethod(c, (method)cord_route, "route", ATOM_CANT, 0);
    class_addmethod(c, (method)cord_movementcost, "movementcost", ATOM_CANT, 0);
}

} // namespace

void patchline_route_register(void) { class_extend(&jpatchline_extensions, "patcher/controller: jpatchline_register_route", jpatchline_register_route); }
