/* Box queries and keyboard navigation: attribute and method filters, the
 * span of boxes and their cords, the next box in a direction for the
 * arrow keys, and the cord under a point.
 *
 * The next box in a direction prefers a box that overlaps the given one
 * across the direction of travel, however much closer a box that does
 * not overlap is; only boxes strictly ahead count. */
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/boxlist.h"
#include "kernel/vek.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the editor's questions about boxes: which ones match an attribute or understand a
// message, what area they span, which lies next in a direction, and which cord is near a point.
// The two filters narrow the caller's array in place, so the count and the array are both input
// and output. The span and the next-box search take a given list or, without one, all boxes of the
// patcher, measured as the view shows them. Finding nothing still returns 0 and shows in the
// outputs; -1 means a missing argument.
bool same_atom(const atom &a, const atom &b)
{
    return a.a_type == b.a_type && !std::memcmp(&a.a_w, &b.a_w, sizeof a.a_w);
}

/* Operation 1 and -1: the one value is less than the given one. */
bool less_than(const atom &value, const atom &given)
{
    // The type of the attribute's value picks the comparison, and the given value is read as that
    // type.
    switch (value.a_type) {
    case ATOM_FLOAT: return atom_getfloat(&value) < atom_getfloat(&given);
    case ATOM_LONG: return atom_getlong(&value) < atom_getlong(&given);
    default: error("jpatcher_queryattr: not meaningful on this data type"); return false;
    }
}

bool attr_matches(long n, atom *av, long operation, long valuecount, atom *values)
{
    if (n != valuecount)
        return false;
    // Equality needs the same type as well as the same value, so a long 1 does not match a float
    // 1.0.
    if (operation == 0) {
        for (long i = 0; i < n; i++)
            if (!same_atom(av[i], values[i]))
                return false;
        return true;
    }
    if (operation != 1 && operation != -1) {
        error("jpatcher_queryattr: unknown attr_op");
        return false;
    }
    if (n > 1) {
        error("jpatcher_queryattr: can't test array attr in this way");
        return false;
    }
    // n is 1 here: larger counts were turned away above, and jpatcher_queryattr refuses a
    // valuecount of 0.
    return less_than(av[0], values[0]);
}

bool queryattr_selector(_jbox *b, symbol *attr, long operation, long invert, long valuecount, atom *values)
{
    long n = 0;
    atom *av = nullptr;
    // A box whose attribute cannot be read is dropped, whatever invert says.
    if (object_attr_getvalueof(b, attr, &n, &av) != VEK_ERR_NONE)
        return false;
    bool match = attr_matches(n, av, operation, valuecount, values);
    sysmem_freeptr(av);
    // Operation 1 is the less-than test turned round. Against a given 3, a value of 5 or 3 is kept
    // and 2 is dropped; with invert set, only the 2 is kept.
    bool inv = operation == 1 ? !invert : invert != 0;
    return match != inv;
}

// Starts inside out so that the first add sets all four edges: x 10 with width 50 gives x0 10 and
// x1 60. Check any before using the edges.
struct bounds {
    double x0 = 1.0e10, y0 = 1.0e10, x1 = -1.0e10, y1 = -1.0e10;
    bool any = false;
    void add(double x, double y, double w, double h)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + w), y1 = std::max(y1, y + h);
        any = true;
    }
};

/* A cord's extent: its ends and its corners. */
void add_cord(bounds &r, _jpatchline *l)
{
    // Room for 512 numbers, which is 256 corners as x and y pairs.
    double sx = 0, sy = 0, ex = 0, ey = 0, mids[512];
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    r.add(sx, sy, 0, 0);
    r.add(ex, ey, 0, 0);
    long n = object_attr_getdouble_array(l, VEK_SYM("midpoints"), 512, mids);
    // The i + 1 test leaves out an odd last number that has no partner.
    for (long i = 0; i + 1 < n; i += 2)
        r.add(mids[i], mids[i + 1], 0, 0);
}

/* The distance ahead of s in the direction, and whether b overlaps s across it. */
double ahead(const _rect &s, const _rect &b, long direction, bool &overlap)
{
    // Three cases: b starts inside a, b ends inside a, or b covers a. Ends are included, so 10 to
    // 30 and 30 to 50 overlap.
    auto spans = [](double a0, double a1, double b0, double b1) {
        return (b0 >= a0 && b0 <= a1) || (b1 >= a0 && b1 <= a1) || (b0 <= a0 && b1 >= a1);
    };
    bool vertical = direction == NEXTBOX_UP || direction == NEXTBOX_DOWN;
    overlap = vertical ? spans(s.x, s.x + s.width, b.x, b.x + b.width)
                       : spans(s.y, s.y + s.height, b.y, b.y + b.height);
    double st = s.y, sb = s.y + s.height, sl = s.x, sr = s.x + s.width;
    double bt = b.y, bb = b.y + b.height, bl = b.x, br = b.x + b.width;
    switch (direction) {
    // A box wholly clear of s is measured by the gap, any other by how far its leading edge passes
    // that of s. With s at y 100, a box from 40 to 60 gives 40 and one from 90 to 120 gives 10. A
    // top at 100 or lower gives zero or less, which the caller skips.
    case NEXTBOX_UP: return bb < st ? st - bb : st - bt;
    case NEXTBOX_DOWN: return bt > sb ? bt - sb : bb - sb;
    case NEXTBOX_LEFT: return br < sl ? sl - br : sl - bl;
    case NEXTBOX_RIGHT: return bl > sr ? bl - sr : br - sr;
    // An unknown direction puts no box ahead, so the search finds none.
    default: return 0;
    }
}

} // namespace

VEK_BEGIN_C

long jpatcher_queryattr(_jpatcher *x, symbol *attr, long operation, long invert, long valuecount, atom *values,
                        long *count, atom *boxes)
{
    if (!x || !attr || !values || !count || !boxes || valuecount == 0)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) { return queryattr_selector(b, attr, operation, invert, valuecount, values); });
    return 0;
}

long jpatcher_understands(_jpatcher *, symbol *message, long *count, atom *boxes)
{
    if (!count || !boxes)
        return -1;
    boxlist_narrow(count, boxes, [&](_jbox *b) { return zgetfn(b, message) != nullptr; });
    return 0;
}

long jpatcher_boxspan(_jpatcher *x, void *view, long count, atom *boxes, _rect *out)
{
    if (!x || !out)
        return -1;
    // Frees its own copy of the list when the function returns, so the early return below needs no
    // cleanup.
    boxlist_or_all all(x, count, boxes);
    long n = all.n;
    atom *list = all.list;
    *out = {0, 0, 0, 0};
    if (n <= 0 || !list)
        return 0;
    bounds r;
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)atom_getobj(list + i);
        _rect br;
        if (!b || (view && jbox_hiddenforview(b, view)) || jbox_get_rect_for_view(b, view, &br) != VEK_ERR_NONE)
            continue;
        r.add(br.x, br.y, br.width, br.height);
    }
    // Without this the inside-out starting values would remain and give a width of -2e10.
    if (!r.any)
        r.x0 = r.y0 = r.x1 = r.y1 = 0;
    if (!(view && patcherview_get_presentation(view))) {
        long nc = 0;
        atom *cords = nullptr;
        jpatcher_getfullyconnectedlines(x, n, list, &nc, &cords);
        // A hidden cord still counts in an unlocked view or without a view; only a locked view
        // leaves it out.
        bool locked = view && patcherview_get_locked(view);
        for (long i = 0; i < nc; i++) {
            _jpatchline *l = (_jpatchline *)atom_getobj(cords + i);
            if (l && !(locked && jpatchline_get_hidden(l)))
                add_cord(r, l);
        }
        sysmem_freeptr(cords);
    }
    *out = {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    return 0;
}

long jpatcher_findnextbox(_jpatcher *x, void *view, _jbox *box, long direction, long count, atom *boxes, _jbox **out)
{
    // Cleared ahead of the checks, so the caller gets null even when the call answers -1.
    if (out)
        *out = nullptr;
    if (!x || !box || !out)
        return -1;
    boxlist_or_all all(x, count, boxes);
    long n = all.n;
    atom *list = all.list;
    symbol *attr = boxlist_rectattr(view);
    _rect s;
    jbox_getrect(box, attr, &s);
    double best = 0;
    bool bestoverlap = false;
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)atom_getobj(list + i);
        if (!b || b == box)
            continue;
        _rect r;
        jbox_getrect(b, attr, &r);
        bool overlap = false;
        double d = ahead(s, r, direction, overlap);
        if (d <= 0)
            continue;
        // An overlapping box at distance 200 replaces a non-overlapping one at 10, and a later
        // non-overlapping one at 5 cannot win it back. At equal distance and equal overlap the
        // later box in the list wins.
        bool better = !*out || (overlap && !bestoverlap) || (overlap == bestoverlap && d <= best);
        if (better)
            *out = b, best = d, bestoverlap = overlap;
    }
    return 0;
}

long jpatcher_hittest_line(_jpatcher *x, void *, _jpatchline **out, long *segment, double px, double py)
{
    if (out)
        *out = nullptr;
    if (segment)
        *segment = -1;
    if (!x)
        return -1;
    // A point is hard to hit exactly, so a square of side 5 is tested: for the point 100, 50 it
    // starts at 98, 48.
    atom square[4];
    atom_setfloat(square, px - 2), atom_setfloat(square + 1, py - 2);
    atom_setfloat(square + 2, 5), atom_setfloat(square + 3, 5);
    for (_jpatchline *l = (_jpatchline *)jpatcher_get_firstline(x); l; l = (_jpatchline *)jpatchline_get_nextline(l)) {
        atom result;
        // Preset to a miss, so a "hittest" that leaves the result untouched does not count as a
        // hit.
        atom_setlong(&result, -1);
        if (!zgetfn(l, VEK_SYM("hittest")) || object_method_typed(l, VEK_SYM("hittest"), 4, square, &result) != VEK_ERR_NONE)
            continue;
        // Segment 0 is a hit too. The first cord hit in the patcher's line order ends the search,
        // even if a later one is nearer.
        if (atom_getlong(&result) >= 0) {
            if (out)
                *out = l;
            if (segment)
                *segment = (long)atom_getlong(&result);
            return 0;
        }
    }
    return 0;
}

VEK_END_C
