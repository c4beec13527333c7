/* Painting a cord: the refresh rule of its cached path, the default
 * painter (an outlined band in the cord colour), the painters of signal,
 * multichannel-signal and matrix-like data, the grey dot of a loose end
 * and the selection halo.
 *
 * Every painter draws into the view's current context and leaves its path
 * empty; the cord's own paths are only appended, never changed, so one
 * build serves every painter and view. */
#include "ui/patchlines/patchlines_internal.h"
#include "graphics/viewcontext.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"

#include <cmath>

namespace {

_jrgba contrasting(const _jrgba &c, double amount)
{
    _jrgba out;
    jgraphics_jrgba_contrasting(&out, &c, amount);
    return out;
}

_jrgba rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// Only the path and the colour are set here; line width and dash are whatever the context holds,
// so the caller sets both first.
void stroke_path(t_jgraphics *g, t_jpath *path, const _jrgba &colour)
{
    jgraphics_new_path(g);
    jgraphics_append_path(g, path);
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_stroke_with_alpha(g, 1.0);
}

/* The outline of a shape, 0.5 wide, undashed. */
void stroke_outline(t_jgraphics *g, t_jpath *shape, const _jrgba &colour)
{
    // The band painters arrive here with their dashes still set. Clearing them keeps the outline
    // solid and also leaves the context undashed for the dot, the halo and the next cord.
    jgraphics_set_dash(g, nullptr, 0, 0);
    jgraphics_set_line_width(g, cordstyle::outlinewidth);
    stroke_path(g, shape, colour);
}

void set_dashes(t_jgraphics *g, const double *dashes, long count)
{
    // Room for the longest pattern signal_dashes returns; count must not exceed 32.
    double copy[32];
    for (long i = 0; i < count; i++)
        copy[i] = (float)dashes[i];
    jgraphics_set_dash(g, copy, count, 0);
}

/* Signal dashes: a moving probe shifts the 8-pixel period by its phase. */
long signal_dashes(_jpatchline *x, double *dashes)
{
    jpatchline_view *v = jpatchline_get_view(x);
    long p = v ? v->probephase : 0;
    if (p == 0) {
        dashes[0] = dashes[1] = 4;
        return 2;
    }
    // The phase as a fraction of 16 steps: p = 4 gives 0.25, so the pattern opens with a dash of 2
    // and closes with a gap of 6; p = 20 gives the same.
    double h = (p % 16) * 0.0625;
    // A non-zero multiple of 16 would make the first dash zero long; 0.01 gives 0.08 and a closing
    // gap of 7.92 instead.
    if (h == 0)
        h = 0.01;
    dashes[0] = 8 * h;
    for (int i = 1; i <= 30; i++)
        dashes[i] = 4;
    // First and last entries add up to 8 whatever the phase, so with the thirty 4s the pattern is
    // 128 long, sixteen whole periods, and repeats without a jump. The even count keeps dashes and
    // gaps from swapping roles.
    dashes[31] = 8 * (1 - h);
    return 32;
}

// The cord's own colour wins. The fixed colour counts only when no default name is given: a named
// default without a patcher comes back as opaque black, not as fixed.
_jrgba base_colour(_jpatchline *x, symbol *defaultname, _jrgba fixed)
{
    _jrgba c;
    if (cord_owncolor(x, &c))
        return c;
    return defaultname ? cord_defaultcolor(x, defaultname) : fixed;
}

void paint_signal_like(_jpatchline *x, void *view, bool multichannel)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_jpath *path = jpatchline_getpath(x);
    if (!g || !path)
        return;
    double w = cordstyle::innerwidth();
    _jrgba base = base_colour(x, multichannel ? VEK_SYM("default_multichannelplcolor") : VEK_SYM("default_sigplcolor"),
                              {0, 0, 0, 1});
    jgraphics_set_line_width(g, multichannel ? 1.5 + w : w);
    // Solid first pass; the contrasting dashes then go over it at the same width, so the base
    // colour shows in the gaps. It relies on no dash being set on entry, which is why each way out
    // below clears it.
    stroke_path(g, path, base);
    double dashes[32];
    set_dashes(g, dashes, signal_dashes(x, dashes));
    stroke_path(g, path, contrasting(base, 0.75));
    if (!cordstyle::outlined) {
        jgraphics_set_dash(g, nullptr, 0, 0);
        return;
    }
    if (!multichannel) {
        stroke_outline(g, jpatchline_getstrokedpath(x), rgb255(180, 180, 180));
        return;
    }
    // The cached outline is built for the single-width band, so the wider one needs a shape of its
    // own, owned here and destroyed after use.
    t_jpath *shape = jgraphics_path_createstroked(path, 1.5 * w, JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_BUTT);
    stroke_outline(g, shape, rgb255(180, 180, 180));
    jgraphics_path_destroy(shape);
}

/* Matrix-like data: a contrasting band dashed 4 on, 2 off in the base colour. */
void paint_matrix_like(_jpatchline *x, void *view, symbol *defaultname, _jrgba fixed)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_jpath *path = jpatchline_getpath(x);
    if (!g || !path)
        return;
    _jrgba base = base_colour(x, defaultname, fixed), other = contrasting(base, 0.75);
    jgraphics_set_line_width(g, cordstyle::innerwidth());
    stroke_path(g, path, other);
    static const double dashes[2] = {4, 2};
    // The dash goes on after the solid pass, so the contrasting colour shows through the 2-pixel
    // gaps.
    set_dashes(g, dashes, 2);
    stroke_path(g, path, base);
    if (cordstyle::outlined)
        stroke_outline(g, jpatchline_getstrokedpath(x), other);
    else
        jgraphics_set_dash(g, nullptr, 0, 0);
}

void paint_default(_jpatchline *x, t_jgraphics *g)
{
    _jrgba colour;
    jpatchline_getcolor(x, &colour);
    jgraphics_set_line_width(g, 1.0);
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_new_path(g);
    if (!cordstyle::outlined) {
        jgraphics_append_path(g, jpatchline_getpath(x));
        jgraphics_stroke_with_alpha(g, 1.0);
        return;
    }
    // The outlined band is the stroked shape filled, not a wide line. The fill preserves the path,
    // so the same shape is then stroked as the edge.
    jgraphics_append_path(g, jpatchline_getstrokedpath(x));
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_fill_preserve(g);
    _jrgba edge = contrasting(colour, cordstyle::outlinecontrast);
    jgraphics_set_source_jrgba(g, &edge);
    jgraphics_set_line_width(g, cordstyle::outlinewidth);
    jgraphics_stroke_with_alpha(g, 1.0);
}

/* A cord with only one box shows a grey dot at its loose end. */
void paint_loose_end(_jpatchline *x, t_jgraphics *g)
{
    bool src = jpatchline_get_box1(x) != nullptr, dst = jpatchline_get_box2(x) != nullptr;
    double px = 0, py = 0;
    // With both boxes or neither there is no single loose end, and nothing is drawn.
    bool found = src && !dst   ? jpatchline_getendpoint(x, &px, &py) == VEK_ERR_NONE
                 : dst && !src ? jpatchline_getstartpoint(x, &px, &py) == VEK_ERR_NONE
                               : false;
    if (!found)
        return;
    jgraphics_new_path(g);
    jgraphics_ellipse(g, px - 3, py - 3, 6, 6);
    jgraphics_set_source_rgba(g, 0.7, 0.7, 0.7, 1);
    jgraphics_fill(g);
}

void paint_halo(_jpatchline *x, t_jgraphics *g)
{
    // Drawn after the cord and translucent, so the cord's colours stay visible beneath it.
    jgraphics_new_path(g);
    jgraphics_append_path(g, jpatchline_getpath(x));
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
    jgraphics_set_line_width(g, 5.0);
    jgraphics_set_source_rgba(g, 0.0, 0.2, 0.8, 0.35);
    jgraphics_stroke_with_alpha(g, 1.0);
}

/* The path is stale when the curved-cords value changed, while that switch
 * animates, and while the cord itself is animated. */
void refresh_path(_jpatchline *x, jpatchline_view *v)
{
    if (!v->path)
        return;
    // updatepath records the global curvature, not the reduced one of a flat cord, so this
    // comparison holds for every cord. A path built during an animation is recorded as curved;
    // with straight cords it therefore counts as stale once more when the animation is over.
    if (v->curvature != cordstyle::curvature || v->curved != jpatchline_get_curved() ||
        curving_progress(nullptr) || v->animation)
        jpatchline_freepath_view(x);
}

} // namespace

_jpatcher *cord_patcher(_jpatchline *x)
{
    // One connected box is enough, so a cord still being dragged finds its patcher; without boxes
    // the result is null.
    _jbox *b = (_jbox *)jpatchline_get_box1(x);
    if (!b)
        b = (_jbox *)jpatchline_get_box2(x);
    return b ? (_jpatcher *)jbox_get_patcher(b) : nullptr;
}

// On false, c is left unwritten and the caller must supply a colour.
bool cord_owncolor(_jpatchline *x, _jrgba *c)
{
    if (object_method(x, VEK_SYM("defaultattr")))
        return false;    /* it follows the patcher's colour */
    jpatchline_getcolor(x, c);
    return true;
}

_jrgba cord_defaultcolor(_jpatchline *x, symbol *name)
{
    // Opaque black stays when the cord has no patcher.
    _jrgba c = {0, 0, 0, 1};
    if (_jpatcher *p = cord_patcher(x))
        object_attr_getcolor(p, name, &c);
    return c;
}

_jrgba cord_paintcolor(_jpatchline *x)
{
    _jrgba c;
    if (cord_owncolor(x, &c))
        return c;
    struct base {
        const char *type, *defaultname;
        _jrgba fixed;
    };
    // The first matching entry decides. A null default name means the fixed colour is used;
    // otherwise that field is ignored. Names and colours repeat those the painters below pass, so
    // change both together.
    static const base bases[] = {{"multichannelsignal", "default_multichannelplcolor", {}},
                                 {"signal", "default_sigplcolor", {}},
                                 {"zvl_matrix", "default_matrixplcolor", {}},
                                 {"zvl_gl_texture", nullptr, rgb255(142, 198, 243)},
                                 {"zvl_geometry", nullptr, rgb255(240, 74, 90)}};
    for (const base &b : bases)
        if (cord_has_painter(x, gensym(b.type)))
            return b.defaultname ? cord_defaultcolor(x, gensym(b.defaultname)) : b.fixed;
    jpatchline_getcolor(x, &c);
    return c;
}

VEK_BEGIN_C

void jpatchline_paint(_jpatchline *x, void *view, long hilite, long hover)
{
    jpatchline_view *v = jpatchline_get_view(x);
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!v || !g)
        return;
    // Must come before getpath, which returns an existing path as it stands; dropping it here is
    // what gives an animated cord a new shape at each paint.
    refresh_path(x, v);
    if (!jpatchline_getpath(x))
        return;
    if (jpatchline_paintmethod *m = (jpatchline_paintmethod *)v->paintmethod)
        m->painter(x, view, hilite, hover);
    else
        paint_default(x, g);
    // Dot and halo are added here, on top of whichever painter ran, so painters can ignore hilite
    // as those below do.
    paint_loose_end(x, g);
    if (hilite && !object_attr_getchar(x, VEK_SYM("editactive")))
        paint_halo(x, g);
    jgraphics_new_path(g);
}

void jpatchline_paint_signal(_jpatchline *x, void *view, long, long) { paint_signal_like(x, view, false); }
void jpatchline_paint_multichannelsignal(_jpatchline *x, void *view, long, long) { paint_signal_like(x, view, true); }
void jpatchline_paint_zvl_matrix(_jpatchline *x, void *view, long, long)
{
    paint_matrix_like(x, view, VEK_SYM("default_matrixplcolor"), {});
}
void jpatchline_paint_zvl_gl_texture(_jpatchline *x, void *view, long, long)
{
    paint_matrix_like(x, view, nullptr, rgb255(142, 198, 243));
}
void jpatchline_paint_zvl_geometry(_jpatchline *x, void *view, long, long)
{
    paint_matrix_like(x, view, nullptr, rgb255(240, 74, 90));
}

VEK_END_C
