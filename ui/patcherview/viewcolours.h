/* The named colours the view draws with. A theme or colour file that
 * defines a name wins; without one the view falls back to a flat, quiet
 * default of its own, so drawing never depends on a colour file being
 * loaded (headless image export, tests). */
#ifndef VEK_UI_PATCHERVIEW_VIEWCOLOURS_H
#define VEK_UI_PATCHERVIEW_VIEWCOLOURS_H
#include "kernel/vek.h"

/* The on colour of a named colour, or its off colour; the built-in value
 * when the registry has none of that name. */
_jrgba view_colour(symbol *name, bool off = false);
#endif
