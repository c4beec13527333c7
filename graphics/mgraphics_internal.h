/* Shared by the scripted drawing object's source files: relative
 * coordinates, argument readers and the method set-up of each file. */
#ifndef VEK_GRAPHICS_MGRAPHICS_INTERNAL_H
#define VEK_GRAPHICS_MGRAPHICS_INTERNAL_H
#include "graphics/graphics_internal.h"
#include "graphics/mgraphics.h"
#include "kernel/atom.h"

#include <cmath>

/* Half the height: one relative unit in pixels. */
inline double mg_unit(const t_mgraphics *x) { return x->size[1] / 2.0; }
inline double mg_aspect(const t_mgraphics *x) { return x->size[1] ? (double)x->size[0] / x->size[1] : 0; }

/* Relative point to pixels: x from -aspect to aspect, y from 1 at the top to -1. */
inline void mg_point_in(const t_mgraphics *x, double *px, double *py)
{
    *px = (*px + mg_aspect(x)) * mg_unit(x);
    *py = (1 - *py) * mg_unit(x);
}

inline void mg_point_out(const t_mgraphics *x, double *px, double *py)
{
    if (!x->size[1])
        return;
    *px = 2 * *px / x->size[1] - mg_aspect(x);
    *py = 1 - 2 * *py / x->size[1];
}

/* Point conversion only while relative coordinates are on. */
inline void mg_maybe_point_in(const t_mgraphics *x, double *px, double *py)
{
    if (x->relative_coords)
        mg_point_in(x, px, py);
}
inline void mg_maybe_point_out(const t_mgraphics *x, double *px, double *py)
{
    if (x->relative_coords)
        mg_point_out(x, px, py);
}

/* An atom as a double; infinite and not-a-number values read as 0. */
inline double mg_finite(const atom *a)
{
    double v = atom_getfloat(a);
    return std::isfinite(v) ? v : 0;
}
inline double mg_arg(long ac, const atom *av, long i, double fallback) { return i < ac ? mg_finite(av + i) : fallback; }

/* Table entries that live beside the methods they share code with. */
void mg_h_set_source_surface(t_mgraphics *x, long ac, const atom *av);
void mg_h_show_text(t_mgraphics *x, long ac, const atom *av);
void mg_h_text_path(t_mgraphics *x, long ac, const atom *av);
void mg_op_set_font_size(t_jgraphics *g, const double *v);
/* Redraws the box an instance draws for, when the patcher layer is there. */
void mg_redraw_box(t_mgraphics *x);
/* A new atom array of n floats (n at most 6) as the result. */
t_vek_err mg_answer_floats(atom *rv, long n, const double *v);
/* names[index] (names[0] outside 0..count-1) as the result; -1 without a result atom. */
t_vek_err mg_answer_name(atom *rv, long index, symbol *const *names, long count);
/* The methods of their own (mgraphics_methods.cpp), the font methods
 * (mgraphics_text.cpp), and the SVG companion class with "svg_render"
 * (mgraphics_svg.cpp). */
void mgraphics_methods_add(vekclass *c);
void mgraphics_text_methods_add(vekclass *c);
void mgraphics_svg_initclass(vekclass *drawing);
#endif
