/* Fill specifications (style/fillcodec.h) as things that draw: a context
 * source for a box's background, or a toolkit fill for code that paints
 * with JUCE directly. Not exported. */
#ifndef VEK_GRAPHICS_FILLSPEC_H
#define VEK_GRAPHICS_FILLSPEC_H
#include "graphics/jgraphics.h"
#include "style/fillcodec.h"

/* Sets g's source from fs for a box of rectangle r (the gradient is in
 * box-local coordinates). Returns the gradient pattern, which the caller
 * releases, or null for a solid colour (nothing is set without g). */
t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const _fillspec *fs, const _rect *r);
/* A linear gradient from c1 at (x1, y1) to c2 at (x2, y2), the points in
 * proportions of r; a proportion other than 0.5 (clamped to 0..1) adds the
 * middle mix as a stop there. */
void jgraphics_gradient_with_points(const _jrgba *c1, const _jrgba *c2, const _rect *r, t_jpattern **out, double x1,
                                    double y1, double x2, double y2, double proportion);
#endif
