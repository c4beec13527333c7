/* Shared between the files of the cord drawing layer (ui/patchlines/ only):
 * the cord style every patcher holds, the cord's patcher and colours, and
 * the state of the curved-cords switch that path building reads. */
#ifndef VEK_UI_PATCHLINES_INTERNAL_H
#define VEK_UI_PATCHLINES_INTERNAL_H
#include "ui/patchlines/jpatchline_paint.h"

#include <vector>

/* The cord style of every patcher: fixed when the patcher is made. */
namespace cordstyle {
constexpr bool outlined = true;
constexpr double width = 3.0;
constexpr double outlinecontrast = 0.4;
constexpr double outlinewidth = 0.5;
constexpr double curvature = 0.3;
/* Width of a type painter's line: one less than the cord width above 1. */
constexpr double innerwidth() { return width > 1 ? width - 1 : width; }
} // namespace cordstyle

/* The cord's corners ("midpoints") in order from the outlet end. */
std::vector<_pt> cord_corners(_jpatchline *x);
/* The patcher the cord belongs to, through whichever box it has. */
_jpatcher *cord_patcher(_jpatchline *x);
/* The cord's own colour when it has one; else false and *c untouched. */
bool cord_owncolor(_jpatchline *x, _jrgba *c);
/* The patcher's default colour of that name ("default_sigplcolor", ...). */
_jrgba cord_defaultcolor(_jpatchline *x, symbol *name);

/* Whether the cord paints with the painter registered for that type. */
bool cord_has_painter(_jpatchline *x, symbol *type);
/* The colour the cord's painter uses ("paintcolor"). */
_jrgba cord_paintcolor(_jpatchline *x);

/* While the curved-cords switch animates: true and its progress in [0, 1). */
bool curving_progress(double *progress);
/* Defines the "patchline_curved" preference (once the vek object exists). */
void curved_define_preference(void);

/* "freepath": drops the cord's path and outline shape. */
VEK_BEGIN_C
void jpatchline_freepath_view(_jpatchline *x);
VEK_END_C

/* The "movesegment" message: index (1 .. corners - 1), dx, dy [, free];
 * result atom; 0, or -1 for too few arguments or a bad index. */
t_vek_err jpatchline_movesegment_message(_jpatchline *x, symbol *s, long argc, atom *argv, atom *result);
/* The "hittest" message: rectangle x, y, w, h; result atom; 0 or -1. */
t_vek_err jpatchline_hittest_message(_jpatchline *x, symbol *s, long argc, atom *argv, atom *result);
#endif
