/* The box and patcher hit tests. The inlet and outlet zones are the
 * placements of the ports widened by a tolerance that shrinks above zoom
 * 1.25 (so ports stay apart when large); an unlocked view also hits a
 * ring just outside a selected box (or any box with auto-lock) for
 * editing. The patcher test tries the boxes nearest the point first and
 * stops at the first hit, so a front box wins over one behind it. */
#include "ui/patcherview/boxhittest.h"
#include "patcher/jpatcher.h"
#include "ui/patcherview/patcherview.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct viewstate {
    bool locked = false, presentation = false, autolock = false;
    double zoom = 1;
};

/* The view a box shows for this view, through its "containedview" answer. */
object *contained_view(_jbox *box, void *view)
{
    return view && zgetfn(box, VEK_SYM("containedview")) ? (object *)object_method(box, VEK_SYM("containedview"), view)
                                                          : nullptr;
}

viewstate state_of(void *view)
{
    viewstate s;
    if (!view)
        return s;
    s.locked = object_attr_getchar(view, VEK_SYM("unlockedinteraction")) || object_attr_getchar(view, VEK_SYM("locked"));
    s.presentation = object_attr_getchar(view, VEK_SYM("presentation")) != 0;
    s.autolock = object_attr_getchar(view, VEK_SYM("autolockunselected")) != 0;
    s.zoom = object_attr_getfloat(view, VEK_SYM("zoomfactor"));
    if (s.zoom <= 0)
        s.zoom = 1;
    return s;
}

/* No interaction while unselected: clicks are ignored, or auto-lock does not
 * apply to the box. */
bool no_interaction(_jbox *box, bool autolock)
{
    if (box->b_ignoreclick)
        return true;
    if (!autolock)
        return false;
    if (zgetfn((object *)box, VEK_SYM("noautolockunselected")))
        return object_method(box, VEK_SYM("noautolockunselected")) != nullptr;
    return !zgetfn((object *)box, VEK_SYM("mousedown")) && !zgetfn((object *)box, VEK_SYM("mt_mousedown"));
}

/* The port of the row (inlets or outlets) holding the point, -1 for none.
 * The first port's zone reaches the box's left edge and the last one's its
 * right edge, so a press at a corner, on the port's drawn edge, finds it. */
long port_at(_jbox *box, bool outlet, double x, double y, double w, double h, bool cordsfirst, double tx, double ty)
{
    const long n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    for (long i = 0; i < n; i++) {
        _rect r;
        if (jbox_ioplacement(box, nullptr, i, &r, nullptr, outlet) != VEK_ERR_NONE)
            continue;
        double left = r.x - tx / 2, right = r.x + r.width + tx / 2;
        if (i == 0)
            left = std::min(left, 0.0);
        if (i == n - 1 && n > 1)
            right = std::max(right, w);
        double top = r.y - ty / 2, bottom = r.y + r.height + ty / 2;
        if (cordsfirst && !outlet && top < 0)
            top = 0;
        if (cordsfirst && outlet && bottom > h + 1)
            bottom = h + 1;
        if (x >= left && x <= right && y >= top && y <= bottom)
            return i;
    }
    return -1;
}

/* Inside the rounded rectangle (0, 0, w, h) with corner radius c. */
bool in_rounded(double x, double y, double w, double h, double c)
{
    const double r = std::min(c, std::min(w, h) / 2);
    if (r <= 0)
        return true;
    const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

/* Distance from the point to the box's rectangle for the view (0 inside). */
double distance_to(_jbox *box, void *view, double x, double y)
{
    _rect r;
    jbox_get_rect_for_view(box, view, &r);
    const double dx = x < r.x ? r.x - x : x > r.x + r.width ? x - (r.x + r.width) : 0;
    const double dy = y < r.y ? r.y - y : y > r.y + r.height ? y - (r.y + r.height) : 0;
    return std::sqrt(dx * dx + dy * dy);
}

bool candidate(_jbox *box, _jpatcher *patcher, bool presentation)
{
    return !box->b_hidden && !box->b_ignoreclick && !(box->b_background && jpatcher_get_bglocked(patcher)) &&
           (!presentation || box->b_presentation);
}

/* No zone reaches further than this from a box (the 6-unit ring, the ports). */
constexpr double s_reach = 16;

} // namespace

void jbox_hittest(_jbox *box, void *view, long flags, long *result, long *index, double x, double y)
{
    if (!result)
        return;
    *result = HitNothing;
    if (index)
        *index = 0;
    if (!box)
        return;
    const viewstate v = state_of(view);
    const bool cordsfirst = (flags & BOXHITTEST_OPTION) != 0;
    const bool noint = no_interaction(box, v.autolock);
    const bool selected = view && patcherview_isboxselected(view, box);
    _rect r;
    if (view)
        jbox_get_rect_for_view(box, view, &r);
    else
        jbox_get_patching_rect(box, &r);
    x -= r.x, y -= r.y;
    const double w = r.width, h = r.height;
    _jboxdrawparams p;
    jbox_getdrawparams(box, view, &p);
    double inband = p.d_inletheight + p.d_inletvoffset, outband = p.d_outletheight + p.d_outletvoffset;
    if (view && v.autolock && !noint && !selected)
        inband = outband = 0;
    if (!v.locked && !v.presentation) {
        const double shrink = v.zoom > 1.25 ? v.zoom - 1 : 0;
        const double tx = 4 - shrink, ty = 3 - shrink;
        const bool inlets = y <= inband, outlets = !inlets && y >= h - outband;
        if (inlets || outlets) {
            const long port = port_at(box, outlets, x, y, w, h, cordsfirst, tx, ty);
            if (port >= 0) {
                *result = outlets ? HitOutlet : HitInlet;
                if (index)
                    *index = port;
                return;
            }
        }
    }
    if (x >= 0 && x < w && y >= 0 && y < h) {
        if (!v.locked && v.autolock && contained_view(box, view)) {
            long inner = HitNothing, port = 0;
            _jbox *hit = nullptr;
            jboxview_hittest(box, view, &inner, &hit, &port, x, y);
            const bool stands = hit ? !object_attr_getchar(hit, VEK_SYM("ignoreclick")) : inner != HitNothing;
            *result = stands ? inner : (long)HitFrame;
            if (stands && index)
                *index = port;
            return;
        }
        if (method m = v.locked ? zgetfn((object *)box, VEK_SYM("hittest")) : nullptr) {
            using hitfn = long (*)(_jbox *, void *, double, double);
            *result = ((hitfn)m)(box, view, x, y) ? HitBox : HitNothing;
            return;
        }
        if (!in_rounded(x, y, w, h, p.d_cornersize))
            return;
        *result = v.locked || (v.autolock && !noint) ? HitBox : HitFrame;
        return;
    }
    if (v.locked || !(selected || v.autolock))
        return;
    const double m = v.autolock ? 6 : 3;
    if (x >= -m && x <= w + m && y >= -m && y <= h + m)
        *result = HitFrame;
}

void jboxview_hittest(_jbox *box, void *view, long *result, _jbox **hit, long *index, double x, double y)
{
    *result = HitNothing, *hit = nullptr, *index = 0;
    object *inner = contained_view(box, view);
    if (!inner)
        return;
    double offset[2] = {0, 0};
    object_attr_getdouble_array(box, VEK_SYM("offset"), 2, offset);
    _jpatcher *patcher =
        object_attr_get(inner, VEK_SYM("patcher")) ? (_jpatcher *)object_attr_getobj(inner, VEK_SYM("patcher")) : nullptr;
    if (!patcher)
        return;
    x -= offset[0], y -= offset[1];
    jpatcher_hittest(patcher, inner, result, hit, index, x, y);
    if (*hit && zgetfn(*hit, VEK_SYM("containedview"))) {
        _rect r{};
        jbox_get_rect_for_view(*hit, inner, &r);
        jboxview_hittest(*hit, inner, result, hit, index, x - r.x, y - r.y);
    }
}

long jpatcher_hittest(_jpatcher *patcher, void *view, long *result, _jbox **box, long *index, double x, double y)
{
    if (!patcher || !view)
        return -1;
    if (result)
        *result = HitNothing;
    if (box)
        *box = nullptr;
    if (index)
        *index = 0;
    const bool presentation = object_attr_getchar(view, VEK_SYM("presentation")) != 0;
    auto answer = [&](_jbox *b) {
        long hit = HitNothing, port = 0;
        jbox_hittest(b, view, 0, &hit, &port, x, y);
        if (hit == HitNothing)
            return false;
        if (result)
            *result = hit;
        if (box)
            *box = b;
        if (index)
            *index = port;
        return true;
    };
    /* boxes holding the point, front-most first, are asked as they are
     * met; the boxes near it wait and are asked nearest first */
    struct entry {
        _jbox *box;
        double distance;
    };
    std::vector<entry> near;
    for (_jbox *b = (_jbox *)jpatcher_get_lastobject(patcher); b; b = (_jbox *)jbox_get_prevobject(b))
        if (candidate(b, patcher, presentation)) {
            const double d = distance_to(b, view, x, y);
            if (d == 0 && answer(b))
                return 0;
            if (d > 0 && d <= s_reach)
                near.push_back({b, d});
        }
    std::stable_sort(near.begin(), near.end(), [](const entry &a, const entry &b) { return a.distance < b.distance; });
    for (const entry &e : near)
        if (answer(e.box))
            break;
    return 0;
}
