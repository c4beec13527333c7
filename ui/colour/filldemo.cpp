/* The fill editor box (see the header). */
#include "ui/colour/filldemo.h"
#include "graphics/colorattr.h"
#include "graphics/fillsource.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "patcher/jbox.h"
#include "style/fillcodec.h"
#include "style/style.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Draws the bgcolor fill and, in edit mode, lets the user drag the gradient's two end points and
// its blend point. A press picks a handle into target, drags change the fill record, write_fill
// pushes it into the bgcolor attribute, and a change of that attribute comes back through notify
// into read_fill. Points are kept as fractions of the box size and may lie outside it; painting
// and hit testing both call place_handles to find where the handles show.
struct t_filldemo {
    _jbox box;
    char editmode;
    // 0 and 1 are the end points, 2 the blend handle, -1 nothing. Set by mousedown and kept until
    // the next press.
    int target;
    _fillspec fill;
    char outside1, outside2;
    // Last drawn handle places, in fractions of the box. They also serve as input for the next
    // placement when both points lie outside.
    _pt shown1, shown2;
    // Pixel distance between the shown handles, as of the last edit-mode paint; blend_t reads it
    // during hit testing as well.
    double length;
};

vekclass *s_class;


// Half-open range: 0 counts as inside and 1 as outside, so a point at {1, 0.5} is outside.
bool outside(const _pt &p) { return !(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1); }

void recompute_outside(t_filldemo *x)
{
    x->outside1 = outside(x->fill.pt1);
    x->outside2 = outside(x->fill.pt2);
}

void read_fill(t_filldemo *x)
{
    object_attr_getfillspec(x, VEK_SYM("bgcolor"), &x->fill);
    recompute_outside(x);
}

// Sets the attribute through a temporary dictionary, which carries the whole fill where four
// numbers would carry just a colour. The dictionary is freed here once the attribute has been set.
void write_fill(t_filldemo *x)
{
    _dictionary *d = dictionary_new();
    fillspec_setdictionary(&x->fill, d);
    atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(x, VEK_SYM("bgcolor"), 1, &a);
    object_free(d);
}

/* Where handle k shows: its point, or where the way to the other one leaves the unit square. */
_pt shown_position(t_filldemo *x, int k)
{
    const _pt p = k == 0 ? x->fill.pt1 : x->fill.pt2;
    if (!(k == 0 ? x->outside1 : x->outside2))
        return p;
    _pt o = k == 0 ? x->fill.pt2 : x->fill.pt1;
    // With both points outside, the other point can't serve as the aim, because the line between
    // them may miss the square. Its last shown place, pulled in to 0.01 to 0.99, lies inside, so
    // the line has an edge to cross.
    if (k == 0 ? x->outside2 : x->outside1) {
        const _pt last = k == 0 ? x->shown2 : x->shown1;
        o = {std::clamp(last.x, 0.01, 0.99), std::clamp(last.y, 0.01, 0.99)};
    }
    _pt at = p;
    // For a point at -1, 0.5 and the other at 0.5, 0.5 the crossing is at 0, 0.5, which is where
    // the handle shows.
    jgraphics_line_intersects_rect(p.x, p.y, o.x, o.y, _rect{0, 0, 1, 1}, &at.x, &at.y);
    return at;
}

// Order matters when both points are outside: the first handle uses the previous shown2, the
// second already uses the new shown1.
void place_handles(t_filldemo *x)
{
    x->shown1 = shown_position(x, 0);
    x->shown2 = shown_position(x, 1);
}

// Keeps the blend handle at least 8 pixels from either end so it can be grabbed. At a length of 80
// the limits are 0.1 and 0.9, so a proportion of 0.03 shows at 0.1; the stored proportion doesn't
// change. At 16 or less there is no room and it sits in the middle.
double blend_t(const t_filldemo *x)
{
    if (x->length <= 16)
        return 0.5;
    const double edge = 8 / x->length;
    return x->fill.proportion < edge ? edge : std::min(x->fill.proportion, 1 - edge);
}

bool box_size(t_filldemo *x, object *view, double *w, double *h)
{
    _rect r;
    if (jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return false;
    *w = r.width, *h = r.height;
    return true;
}

void *filldemo_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_filldemo *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->editmode = 0;
    x->target = -1;
    x->fill = _fillspec{};
    x->fill.haspoints = 1;
    x->fill.proportion = 0.5;
    x->fill.pt1 = {0, 0.5}, x->fill.pt2 = {1, 0.5};
    x->outside1 = x->outside2 = 0;
    x->shown1 = x->shown2 = {0, 0};
    x->length = 0;
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    // Comes after the attributes are processed, so the handles start from the box's actual bgcolor
    // and not from the defaults above.
    read_fill(x);
    return x;
}

void filldemo_free(t_filldemo *x) { jbox_free(&x->box); }

void filldemo_paint(t_filldemo *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    double w, h;
    if (!g || !box_size(x, view, &w, &h))
        return;
    _fillspec fs;
    object_attr_getfillspec(x, VEK_SYM("bgcolor"), &fs);
    const _rect r = {0, 0, w, h};
    t_jpattern *p = jgraphics_setfill_fromfillspec(g, &fs, &r);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    if (p)
        jgraphics_pattern_destroy(p);
    if (!x->editmode)
        return;
    place_handles(x);
    const _pt h1 = {x->shown1.x * w, x->shown1.y * h}, h2 = {x->shown2.x * w, x->shown2.y * h};
    const _jrgba line = {0.8, 0.8, 0.8, 1};
    jgraphics_set_source_jrgba(g, &line);
    jgraphics_set_line_width(g, 2);
    jgraphics_move_to(g, h1.x, h1.y);
    jgraphics_line_to(g, h2.x, h2.y);
    jgraphics_stroke(g);
    // Must be stored before blend_t runs, which reads it.
    x->length = std::hypot(h2.x - h1.x, h2.y - h1.y);
    const double t = blend_t(x);
    jgraphics_ellipse(g, h1.x + t * (h2.x - h1.x) - 3, h1.y + t * (h2.y - h1.y) - 3, 6, 6);
    jgraphics_fill(g);
    const _pt handles[2] = {h1, h2};
    const char outs[2] = {x->outside1, x->outside2};
    for (int k = 0; k < 2; k++) {
        const _jrgba white = {1, 1, 1, 1}, ring = outs[k] ? _jrgba{0.85, 0.85, 0.85, 1} : _jrgba{0.25, 0.25, 0.25, 1};
        jgraphics_set_source_jrgba(g, &white);
        jgraphics_ellipse(g, handles[k].x - 4, handles[k].y - 4, 8, 8);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &ring);
        jgraphics_set_line_width(g, 2);
        jgraphics_ellipse(g, handles[k].x - 4, handles[k].y - 4, 8, 8);
        jgraphics_stroke(g);
    }
}

void filldemo_mousedrag(t_filldemo *x, object *view, _pt pt, long)
{
    double w, h;
    if (!x->editmode || x->target < 0 || !box_size(x, view, &w, &h))
        return;
    if (x->target == 2) {
        place_handles(x);
        // Projects the mouse onto the line between the shown handles. With handles at 0, 0.5 and
        // 1, 0.5 in a box 200 wide, u is 200, v is 0 and n is 40000, so a mouse at x 50 gives 50 *
        // 200 / 40000 = 0.25. A zero-length line gives 0 without dividing.
        const double u = w * (x->shown2.x - x->shown1.x), v = h * (x->shown2.y - x->shown1.y), n = u * u + v * v;
        x->fill.proportion =
            n <= 0 ? 0 : std::clamp(((pt.x - w * x->shown1.x) * u + (pt.y - h * x->shown1.y) * v) / n, 0.01, 0.99);
    } else {
        _pt &p = x->target == 0 ? x->fill.pt1 : x->fill.pt2;
        // Not clamped: a drag to x -20 in a box 200 wide stores -0.1, and the outside flag makes
        // the handle show on the edge.
        p = {pt.x / w, pt.y / h};
        x->fill.haspoints = 1;
        (x->target == 0 ? x->outside1 : x->outside2) = !jgraphics_ptinrect(pt, _rect{0, 0, w, h});
    }
    write_fill(x);
    object_notify(x, VEK_SYM("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->box);
}

void filldemo_mousedown(t_filldemo *x, object *view, _pt pt, long)
{
    double w, h;
    if (!x->editmode || !box_size(x, view, &w, &h))
        return;
    place_handles(x);
    auto near = [&](double cx, double cy) { return jgraphics_ptinrect(pt, _rect{cx - 4, cy - 4, 8, 8}) != 0; };
    const double t = blend_t(x);
    // The end points are tested before the blend handle, so they win where the 8 pixel squares
    // overlap. A press that hits nothing sets -1, which makes later drags do nothing, yet
    // drag_start is still sent.
    if (near(x->shown1.x * w, x->shown1.y * h))
        x->target = 0;
    else if (near(x->shown2.x * w, x->shown2.y * h))
        x->target = 1;
    else if (near((x->shown1.x + t * (x->shown2.x - x->shown1.x)) * w, (x->shown1.y + t * (x->shown2.y - x->shown1.y)) * h))
        x->target = 2;
    else
        x->target = -1;
    object_notify(x, VEK_SYM("drag_start"), nullptr);
}

void filldemo_mouseup(t_filldemo *x, object *view, _pt pt, long modifiers)
{
    if (!x->editmode)
        return;
    // Applies the release position as a last drag step before drag_end, so clients get the final
    // fill inside the gesture.
    filldemo_mousedrag(x, view, pt, modifiers);
    object_notify(x, VEK_SYM("drag_end"), nullptr);
}

void filldemo_notify(t_filldemo *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("attr_modified") && sender == x && data && attr_getname(data) == VEK_SYM("bgcolor"))
        read_fill(x);
}

// Computes the angle from the current points instead of returning the stored one, so it stays
// right after a handle is dragged. The caller's atom is used if there is room for one; otherwise a
// new one is allocated.
t_vek_err get_angle(t_filldemo *x, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (!*av || *ac < 1)
        *av = (atom *)sysmem_newptr(sizeof(atom));
    if (!*av)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = 1;
    double angle = 0;
    fillspec_anglefrompoints(&angle, x->fill.pt1.x, x->fill.pt1.y, x->fill.pt2.x, x->fill.pt2.y);
    atom_setfloat(*av, angle);
    return VEK_ERR_NONE;
}

t_vek_err set_angle(t_filldemo *x, void *, long ac, atom *av)
{
    if (ac != 1 || !av)
        return VEK_ERR_NONE;
    x->fill.angle = atom_getfloat(av);
    fillspec_pointsfromangle(&x->fill.pt1, &x->fill.pt2, x->fill.angle);
    x->outside1 = x->outside2 = 0;
    return VEK_ERR_NONE;
}

// Takes x1 y1 x2 y2 and writes the result through to bgcolor. Any other count is ignored but still
// reports VEK_ERR_NONE.
t_vek_err set_points(t_filldemo *x, void *, long ac, atom *av)
{
    if (ac != 4 || !av)
        return VEK_ERR_NONE;
    x->fill.pt1 = {atom_getfloat(av), atom_getfloat(av + 1)};
    x->fill.pt2 = {atom_getfloat(av + 2), atom_getfloat(av + 3)};
    x->fill.haspoints = 1;
    recompute_outside(x);
    write_fill(x);
    jbox_redraw(&x->box);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void filldemo_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("filldemo", (method)filldemo_new, (method)filldemo_free, sizeof(t_filldemo), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", VEK_SYM("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba, -1,
                                           (long)offsetof(t_filldemo, fill.color)));
    class_attr_addattr_parse(c, "bgcolor", "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgcolor", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "label", VEK_SYM("symbol"), 0, "Fill");
    class_attr_setstyle(c, "bgcolor");
    class_attr_stylemap(c, "bgcolor", "bgfillcolor");
    class_attr_setfill(c, "bgcolor", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0 0 200 200");
    class_addattr(c, attr_offset_new("editmode", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(t_filldemo, editmode)));
    class_addattr(c, attr_offset_new("angle", VEK_SYM("float64"), 0, (method)get_angle, (method)set_angle,
                                     (long)offsetof(t_filldemo, fill.angle)));
    // Has no getter, so reading takes four float64 values starting at fill.pt1; pt2 must therefore
    // follow pt1 directly in _fillspec.
    class_addattr(c, attr_offset_array_new("points", VEK_SYM("float64"), 4, 0, nullptr, (method)set_points, -1,
                                           (long)offsetof(t_filldemo, fill.pt1)));
    class_addattr(c, attr_offset_new("proportion", VEK_SYM("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filldemo, fill.proportion)));
    class_addmethod(c, (method)filldemo_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)filldemo_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)filldemo_mousedrag, "mousedrag", ATOM_CANT, 0L);
    class_addmethod(c, (method)filldemo_mouseup, "mouseup", ATOM_CANT, 0L);
    class_addmethod(c, (method)filldemo_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
