/* Snapping and connection tests: which box edge a point snaps to, the
 * nearest box, z-order, lining a box up with a straight cord, and which
 * boxes a dragged cord could reach.
 *
 * These run on every mouse move of a drag: the snapping and nearest-box
 * answers copy the box list at most once, the filters work in place, and
 * nothing redraws. */
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/boxlist.h"
#include "kernel/vek.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "patcher/patcher_private.h"

#include <vector>

namespace {

// The rectangle starts out as zeros, so if the lookup writes nothing the result has no width or
// height, and rects_overlap rejects it when it is passed first.
_rect rect_of(_jbox *b, symbol *attr)
{
    _rect r = {0, 0, 0, 0};
    jbox_getrect(b, attr, &r);
    return r;
}

// The comparisons are strict, so rectangles that only touch do not overlap: with a spanning x 0 to
// 10 and b starting at x 10, the test 10 < 10 fails. Only the size of a is checked, so the order
// of the arguments matters: an empty a never overlaps, while an empty b lying inside a does.
bool rects_overlap(const _rect &a, const _rect &b)
{
    return b.x < a.x + a.width && b.y < a.y + a.height && a.x < b.x + b.width && a.y < b.y + b.height &&
           a.width > 0 && a.height > 0;
}

/* The value of an edge kind, and whether it is an x value. */
bool edge_value(const _rect &r, long edge, double &value, bool &isx)
{
    // An edge kind outside this list returns false and leaves value and isx as they were, so
    // callers must test the result before using either.
    switch (edge) {
    case SNAP_LEFT: value = r.x, isx = true; return true;
    case SNAP_TOP: value = r.y, isx = false; return true;
    case SNAP_RIGHT: value = r.x + r.width, isx = true; return true;
    case SNAP_BOTTOM: value = r.y + r.height, isx = false; return true;
    // The vertical center is a y value and the horizontal center an x value. A box at y 10 with
    // height 20 gives 20 here.
    case SNAP_VCENTER: value = r.y + r.height * 0.5, isx = false; return true;
    case SNAP_HCENTER: value = r.x + r.width * 0.5, isx = true; return true;
    default: return false;
    }
}

/* Which side of the line through (x1, y1) and (x2, y2) a point lies on. */
double side_of(const double *line, double px, double py)
{
    return (line[1] - line[3]) * (px - line[0]) + (line[2] - line[0]) * (py - line[1]);
}

// The reference point (rx, ry) picks the region: c passes when it lies on the same side as the
// reference for both lines, which makes both products positive. A point exactly on a line gives a
// product of zero and fails, and so does every c if the reference itself is on a line.
bool between_lines(double cx, double cy, double rx, double ry, const double *l1, const double *l2)
{
    return side_of(l1, cx, cy) * side_of(l1, rx, ry) > 0 && side_of(l2, cx, cy) * side_of(l2, rx, ry) > 0;
}

/* Whether some port of the box that can connect lies between the lines. */
template <class CanConnect>
bool port_between(_jbox *b, void *view, long ports, long isoutlet, CanConnect can, double rx, double ry,
                  const double *l1, const double *l2)
{
    _rect br;
    jbox_get_rect_for_view(b, view, &br);
    for (long i = 0; i < ports; i++) {
        _rect pr = {0, 0, 0, 0};
        // The connection test runs first, so the placement of a port that cannot connect is never
        // asked for. A port whose placement fails is passed over rather than tested with an empty
        // rectangle.
        if (!can(i) || jbox_ioplacement(b, view, i, &pr, nullptr, isoutlet) != VEK_ERR_NONE)
            continue;
        // Port rectangles are relative to the box, so the box origin in this view is added before
        // taking the center. A box at x 100 with a port at x 20 and width 10 gives cx 125.
        double cx = br.x + pr.x + pr.width * 0.5, cy = br.y + pr.y + pr.height * 0.5;
        if (between_lines(cx, cy, rx, ry, l1, l2))
            return true;
    }
    return false;
}

// Holds the best cord seen so far in jpatcher_snapobjecttoconnection. A port of -1 means none yet;
// side is 1 when the cord enters the box at an inlet and 0 when it leaves from an outlet.
struct found_cord {
    long port = -1, side = 0;
    double thisx = 0, thisy = 0, farx = 0, fary = 0;
};

// With a count of zero the array is not read, so it may then be null.
bool listed(long count, atom *boxes, void *b)
{
    for (long i = 0; i < count; i++)
        if (atom_getobj(boxes + i) == b)
            return true;
    return false;
}

} // namespace

VEK_BEGIN_C

_jbox *jpatcher_snappointtoobject(_jpatcher *x, void *view, double *px, double *py, long count, atom *boxes,
                                  double margin, long exclcount, atom *excluded, long edge)
{
    // A null result means that nothing was snapped, and px and py then keep their values.
    if (!x || !px || !py)
        return nullptr;
    long n = count;
    atom *list = nullptr;
    // The filters below shrink the list in place, so the caller's boxes are copied first. Without
    // a usable list the search covers the boxes of the whole patcher. Either way the list belongs
    // to this function and is freed on each path out.
    if (count > 0 && boxes) {
        list = (atom *)sysmem_newptr((long)sizeof(atom) * count);
        atom_copy(count, boxes, list);
    } else {
        jpatcher_getboxes(x, &n, &list);
    }
    if (!list || n <= 0) {
        sysmem_freeptr(list);
        return nullptr;
    }
    jpatcher_excludeboxes(x, exclcount, excluded, &n, list);
    symbol *attr = boxlist_rectattr(view);
    _rect visible;
    // The visible rectangle is read only when clip is true, which requires both a view and a
    // successful lookup. Otherwise no box is dropped for being out of sight.
    bool clip = view && object_attr_get_rect(view, VEK_SYM("visiblecanvasrect"), &visible) == VEK_ERR_NONE;
    bool isx = true;
    boxlist_narrow(&n, list, [&](_jbox *b) {
        _rect r = rect_of(b, attr);
        double v = 0;
        // The box rectangle goes first, so with clipping on a box without width or height is
        // dropped as well. An unknown edge kind drops every box, and the function then returns
        // null.
        if ((clip && !rects_overlap(r, visible)) || !edge_value(r, edge, v, isx))
            return false;
        double c = isx ? *px : *py;
        // Both ends of the margin count: with the point at 100 and a margin of 5, edges from 95 to
        // 105 stay.
        return v >= c - margin && v <= c + margin;
    });
    _jbox *found = nullptr;
    // Among the boxes whose edge is within the margin, the winner is the one nearest to the whole
    // point, not the one with the closest edge.
    if (n > 0)
        jpatcher_nearestbox(x, view, n, list, &found, *px, *py);
    double v = 0;
    // The call to edge_value sets isx again before it selects the target, so just the coordinate
    // on the edge's axis moves and the other one stays.
    if (found && edge_value(rect_of(found, attr), edge, v, isx))
        *(isx ? px : py) = v;
    sysmem_freeptr(list);
    return found;
}

// Boxes under the point win over any distance, and the front one is taken among them. Otherwise
// the box with the shortest distance to its rectangle wins. A return of 0 can still leave *out
// null, for example with an empty list.
long jpatcher_nearestbox(_jpatcher *x, void *view, long count, atom *boxes, _jbox **out, double px, double py)
{
    if (!x || !boxes || !out)
        return -1;
    *out = nullptr;
    symbol *attr = boxlist_rectattr(view);
    std::vector<atom> under;
    _pt pt = {px, py};
    for (long i = 0; i < count; i++)
        if (_jbox *b = (_jbox *)atom_getobj(boxes + i))
            if (jbox_intersectspt(b, attr, &pt))
                under.push_back(boxes[i]);
    if (!under.empty()) {
        // The hits sit in their own vector, so sorting them does not reorder the caller's array.
        jpatcher_sortboxes_byzorder(x, 1, (long)under.size(), under.data());
        *out = (_jbox *)atom_getobj(under.data());
        return 0;
    }
    double best = 1.0e10;
    for (long i = 0; i < count; i++) {
        _jbox *b = (_jbox *)atom_getobj(boxes + i);
        if (!b)
            continue;
        _rect r = rect_of(b, attr);
        // Each axis counts only the gap outside the box. For a box spanning 10 to 30 both ways and
        // the point (7, 6), dx is 3, dy is 4 and d is 25. Distances stay squared, since only their
        // order matters.
        double dx = px < r.x ? r.x - px : px > r.x + r.width ? px - (r.x + r.width) : 0;
        double dy = py < r.y ? r.y - py : py > r.y + r.height ? py - (r.y + r.height) : 0;
        double d = dx * dx + dy * dy;
        // On a tie the earlier box in the list stays.
        if (d < best)
            best = d, *out = b;
    }
    return 0;
}

// Marks the given boxes, then walks the patcher's own box list and writes the marked ones back in
// that order. The array should hold distinct boxes of this patcher, because a slot is rewritten
// only for each marked box found.
long jpatcher_sortboxes_byzorder(_jpatcher *x, long frontfirst, long count, atom *boxes)
{
    if (!x || !boxes)
        return -1;
    if (count <= 1)
        return 0;
    // Pushing before clearing keeps marks that are already in use elsewhere. Every path from here
    // must reach the matching pop.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    for (long i = 0; i < count; i++)
        if (_jbox *b = (_jbox *)atom_getobj(boxes + i))
            jpatcher_box_settemp(x, b, 1);
    long n = 0;
    atom *all = nullptr;
    jpatcher_getboxes(x, &n, &all);
    long out = 0;
    for (long k = 0; k < n && out < count; k++) {
        // Front first reads the list from its end: with five boxes, k 0 reads index 4.
        _jbox *b = (_jbox *)atom_getobj(all + (frontfirst ? n - 1 - k : k));
        if (b && jpatcher_box_checktemp(x, b))
            atom_setobj(boxes + out++, b);
    }
    sysmem_freeptr(all);
    jpatcher_box_poptemp(x);
    return 0;
}

long jpatcher_rectintersectsboxrect(_jpatcher *x, const _rect *r, symbol *rectattr, long *count, atom *boxes)
{
    if (!x || !r || !rectattr || !count || !boxes)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) { return rects_overlap(rect_of(b, rectattr), *r); });
    return 0;
}

void jpatcher_snapobjecttoconnection(_jpatcher *x, _jbox *box, long count, atom *ignored, long mode, long anyport,
                                     double tolerance, long *port, double *thisx, double *thisy, long *side,
                                     double *farx, double *fary)
{
    // Set before the argument check, so the caller sees -1 on every path that finds no cord. The
    // other outputs are then left untouched.
    if (port)
        *port = -1;
    if (!x || !box)
        return;
    found_cord best;
    const std::vector<_jpatchline *> own =
        jpatcher_lineswhere(x, [box](_jpatchline *l) { return l->l_box1 == box || l->l_box2 == box; });
    for (_jpatchline *l : own) {
        bool dest = l->l_box2 == box;
        long p = (long)(dest ? jpatchline_get_inletnum(l) : jpatchline_get_outletnum(l));
        void *far = dest ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
        // A cord with midpoints is bent by hand, so lining up its two ends would not make it
        // straight.
        if (jpatchline_get_nummidpoints(l) > 0)
            continue;
        long last = (dest ? jbox_numinlets(box) : jbox_numoutlets(box)) - 1;
        if (!anyport && ((mode == 3 && p == 0) || (mode == 1 && p == last)))
            continue;
        // Once an inlet cord is held, an outlet cord cannot replace it. Otherwise a lower port
        // loses and an equal or higher one takes over: ports 0, 2, 1 on one side end with 2.
        if (best.port >= 0 && ((!dest && best.side == 1) || best.port > p))
            continue;
        if (listed(count, ignored, far))
            continue;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_getstartpoint(l, &sx, &sy);
        jpatchline_getendpoint(l, &ex, &ey);
        // The cord must run downwards, start above end, and its ends may differ in x by up to the
        // tolerance. With a tolerance of 5, ends at 100 and 104 pass, 100 and 106 do not.
        if (!(sy < ey) || (sx > ex ? sx - ex : ex - sx) > tolerance)
            continue;
        best.port = p;
        best.side = dest ? 1 : 0;
        best.thisx = dest ? ex : sx, best.thisy = dest ? ey : sy;
        best.farx = dest ? sx : ex, best.fary = dest ? sy : ey;
    }
    if (best.port < 0)
        return;
    if (port)
        *port = best.port;
    if (side)
        *side = best.side;
    if (thisx)
        *thisx = best.thisx;
    if (thisy)
        *thisy = best.thisy;
    if (farx)
        *farx = best.farx;
    if (fary)
        *fary = best.fary;
}

long jpatcher_outletcanconnect(_jpatcher *x, _jbox *target, long outlet, long *count, atom *boxes)
{
    if (!x || !target || !count || !boxes)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) { return jbox_outletcanconnecttoinlet(target, b, outlet, -1) != 0; });
    return 0;
}

long jpatcher_inletcanconnect(_jpatcher *x, _jbox *source, long inlet, long *count, atom *boxes)
{
    if (!x || !source || !count || !boxes)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) { return jbox_outletcanconnecttoinlet(b, source, -1, inlet) != 0; });
    return 0;
}

// The two directions split the boxes without overlap, and an edge exactly at y counts as not
// above. With y 100, a box at y 80 and height 20 is above by its top edge but not by its bottom
// edge. The patching rectangle is used whatever view is shown.
long jpatcher_boxverticalposition(_jpatcher *x, long above, long topedge, long *count, atom *boxes, double y)
{
    if (!x || !count || !boxes)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) {
        _rect r = rect_of(b, VEK_SYM("patching_rect"));
        double edge = topedge ? r.y : r.y + r.height;
        return above ? edge < y : edge >= y;
    });
    return 0;
}

long jpatcher_hasconnectableinletbetweenlines(_jpatcher *x, void *view, _jbox *source, long outlet, long *count,
                                              atom *boxes, double rx, double ry, const double *line1,
                                              const double *line2)
{
    if (!x || !source || !count || !boxes || !line1 || !line2)
        return -1;
    // The list shrinks in place to the boxes with at least one inlet that passes the connection
    // test and has its center between the lines; count is updated with it.
    boxlist_narrow(count, boxes, [&](_jbox *b) {
        auto can = [&](long i) { return jbox_outletcanconnecttoinlet(b, source, outlet, i) != 0; };
        return port_between(b, view, jbox_numinlets(b), 0, can, rx, ry, line1, line2);
    });
    return 0;
}

long jpatcher_hasconnectableoutletbetweenlines(_jpatcher *x, void *view, _jbox *target, long inlet, long *count,
                                               atom *boxes, double rx, double ry, const double *line1,
                                               const double *line2)
{
    if (!x || !target || !count || !boxes || !line1 || !line2)
        return -1;
    // Same filter as for inlets, but it walks the outlets of each box and asks for outlet
    // placements.
    boxlist_narrow(count, boxes, [&](_jbox *b) {
        auto can = [&](long i) { return jbox_outletcanconnecttoinlet(target, b, i, inlet) != 0; };
        return port_between(b, view, jbox_numoutlets(b), 1, can, rx, ry, line1, line2);
    });
    return 0;
}

VEK_END_C
