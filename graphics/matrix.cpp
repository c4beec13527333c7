/* Matrix records of six doubles (xx, yx, xy, yy, x0, y0) and their JUCE
 * form. The initialisers keep double precision; everything that combines
 * matrices goes through JUCE's float transform, so results carry floats. */
#include "graphics/graphics_internal.h"
#include <cmath>

// Each operation on an existing matrix converts the record to a JUCE transform, lets JUCE compute,
// and copies the six floats back. Translate, scale and rotate share one helper for this, while the
// init functions write the record directly. No state is kept between calls.
juce::AffineTransform jgraphics_matrix_to_juce(const t_jmatrix &m)
{
    // JUCE takes its values row by row, while the record is stored column by column, so xy comes
    // second here and yx fourth.
    return juce::AffineTransform((float)m.xx, (float)m.xy, (float)m.x0, (float)m.yx, (float)m.yy, (float)m.y0);
}

void jgraphics_matrix_from_juce(t_jmatrix *m, const juce::AffineTransform &t)
{
    m->xx = t.mat00;
    m->xy = t.mat01;
    m->x0 = t.mat02;
    m->yx = t.mat10;
    m->yy = t.mat11;
    m->y0 = t.mat12;
}

void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0, double y0)
{
    *m = {xx, yx, xy, yy, x0, y0};
}

void jgraphics_matrix_init_identity(t_jmatrix *m) { *m = {1, 0, 0, 1, 0, 0}; }
void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty) { *m = {1, 0, 0, 1, tx, ty}; }
void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy) { *m = {sx, 0, 0, sy, 0, 0}; }

void jgraphics_matrix_init_rotate(t_jmatrix *m, double radians)
{
    double c = std::cos(radians), s = std::sin(radians);
    *m = {c, s, -s, c, 0, 0};
}

// The step applies after what the matrix already does: scaling by 2 and then translating by 10
// sends x = 1 to 12, not 22.
static void then(t_jmatrix *m, const juce::AffineTransform &step)
{
    jgraphics_matrix_from_juce(m, jgraphics_matrix_to_juce(*m).followedBy(step));
}

void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty)
{
    then(m, juce::AffineTransform::translation((float)tx, (float)ty));
}

void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy)
{
    then(m, juce::AffineTransform::scale((float)sx, (float)sy));
}

void jgraphics_matrix_rotate(t_jmatrix *m, double radians)
{
    then(m, juce::AffineTransform::rotation((float)radians));
}

// JUCE hands back a singular matrix unchanged, so a zero scale gives no error.
void jgraphics_matrix_invert(t_jmatrix *m) { jgraphics_matrix_from_juce(m, jgraphics_matrix_to_juce(*m).inverted()); }

void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b)
{
    // Applies a first, then b. The local copy lets result be the same record as a or b.
    juce::AffineTransform t = jgraphics_matrix_to_juce(*a).followedBy(jgraphics_matrix_to_juce(*b));
    jgraphics_matrix_from_juce(result, t);
}

void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y)
{
    juce::Point<float> p = jgraphics_map(jgraphics_matrix_to_juce(*m), *x, *y);
    *x = p.x;
    *y = p.y;
}
