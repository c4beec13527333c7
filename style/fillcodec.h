/* The decoded fill: a plain colour or a linear two-colour gradient, and its
 * dictionary form {"type", "color", "color1", "color2", "angle",
 * "proportion", "autogradient", "pt1", "pt2"}.
 *
 * Angles grow counter-clockwise on a y-down screen: 270 runs from color1 at
 * the top to color2 at the bottom. Stateless; needs only the kernel. */
#ifndef VEK_STYLE_FILLSPEC_H
#define VEK_STYLE_FILLSPEC_H
#include "kernel/types.h"

typedef struct _fillspec {
    char isgradient;
    char haspoints;     /* both points came from "pt1" and "pt2" */
    _pt pt1, pt2;       /* in the unit square of the box */
    double angle;       /* degrees */
    double proportion;
    _jrgba color1, color2, color;
    double autogradient;
} _fillspec;

VEK_BEGIN_C
/* Decodes d into fs; a null d gives black colours and no points and leaves
 * the other fields as they were, as does a "pt1" without "pt2" for pt2. */
VEK_API void fillspec_fromdictionary(_dictionary *d, _fillspec *fs);
VEK_API void fillspec_setdictionary(const _fillspec *fs, _dictionary *d);
VEK_API double fillspec_anglefrompoints(double *angle, double x1, double y1, double x2, double y2);
VEK_API void fillspec_pointsfromangle(_pt *pt1, _pt *pt2, double angle);
VEK_END_C
#endif
