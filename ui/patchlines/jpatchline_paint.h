/* Patch cords on screen: the cord class's drawing methods (added through
 * the "jpatchline" class-registration hook), the registry of painters by
 * data type, the cord's drawing path (straight, curved or cornered, with
 * rounded corners), the type painters, the rectangle hit test, and the
 * curved-cords preference with its animated switch.
 *
 * A cord's path is built lazily (painting, hit tests, bounds) in patcher
 * coordinates and dropped whenever the patcher reports the cord changed;
 * the outline shape is cached beside it and dropped with it. Everything
 * here runs on the main thread and needs no display. */
#ifndef VEK_UI_PATCHLINES_JPATCHLINE_PAINT_H
#define VEK_UI_PATCHLINES_JPATCHLINE_PAINT_H
#include "graphics/jgraphics.h"
#include "patcher/jpatchline.h"

/* A painter: what the cord class's "paint" does for one data type. */
typedef void (*jpatchline_painter)(_jpatchline *x, void *view, long hilite, long hover);

/* The record the registry keeps per type (plain memory it owns). */
typedef struct _jpatchline_paintmethod {
    jpatchline_painter painter;
    double a, b;                    /* given at registration; painting does not use them */
} jpatchline_paintmethod;

/* The animation record of a cord (zero-filled when made; the cord owns it). */
typedef struct _jpatchline_animation {
    double progress;                /* 0..1 */
    double split;                   /* share of the animation moving the loose end; 1 retracting */
    double fromx, fromy;            /* where the animated end starts */
    char animatestart, animateend, retract;
} jpatchline_animation;

VEK_BEGIN_C
/* Start-up step before the cord class and "vek" are made: cord drawing and
 * its preference. */
VEK_API void vekpatchlines_register(void);
/* Registers the cord class's view attributes and messages; the hook filed
 * under "jpatchline". */
void jpatchline_register_gui(vekclass *c);

/* Paints the cord into the view's current context (patcherview_get_jgraphics);
 * hilite: selected and boxes not moving; hover: mouse over the cord. */
VEK_API void jpatchline_paint(_jpatchline *x, void *view, long hilite, long hover);
/* Files a painter for a data type, replacing (and freeing) any earlier one. */
VEK_API void jpatchline_addpaintmethod(symbol *type, jpatchline_painter painter, double a, double b);
/* Chooses the cord's painter from its outlet's, inlet's or default type. */
VEK_API void jpatchline_initpaintmethod(_jpatchline *x);

/* The cord's path (built when missing; null when it cannot be), its cached
 * outline shape, and its bounds (zeros without a path). The cord owns the paths. */
VEK_API t_jpath *jpatchline_getpath(_jpatchline *x);
VEK_API t_jpath *jpatchline_getstrokedpath(_jpatchline *x);
VEK_API void jpatchline_getbounds(_jpatchline *x, _rect *out);
VEK_API void jpatchline_updatepath(_jpatchline *x);
/* Adds the cord curve from (x0, y0) to (x1, y1) to g's path: curvature c,
 * animation progress t, pixel offset e. */
VEK_API void jpatchline_curveto(t_jgraphics *g, double c, double t, double e, double x0, double y0, double x1,
                                double y1);

/* Data types of a cord. */
VEK_API symbol *jpatchline_gettype(_jpatchline *x);
VEK_API long jpatchline_istype(_jpatchline *x, symbol *type);
VEK_API long jpatchline_issignaltype(_jpatchline *x);
VEK_API long jpatchline_ismultichannelsignal(_jpatchline *x);
/* The n-th type an outlet carries, through subpatcher outlet boxes to what
 * feeds them; nothing is written when there is none. A plain outlet answers
 * only n = 0 unless `any` is non-zero. */
VEK_API void outlet_gets2_nth(outlet *o, long n, object **owner, symbol **type, long *ordinal, long any);

/* Rectangle hit test in patcher coordinates: 0 and the segment crossing
 * the rectangle's border (or -1) in *segment; -1 without a path. */
VEK_API t_vek_err jpatchline_hittest(_jpatchline *x, _rect r, long *segment);
/* 1 when the segment a-b crosses the rectangle's border. */
VEK_API long jpatchline_lineintersectsrect(const _pt *a, const _pt *b, const _rect *r);

/* Animations through the patcher's animator (animation.cpp). Completing
 * wiggles for wiggle_ms (none for 0, the running one stopped); the
 * "completeconnection" of the cord class takes "wiggletime" inside a
 * user-interface event and 0 elsewhere. An abandoned cord draws its loose
 * end back over ms milliseconds and is freed at the end (at once for 0). */
VEK_API long jpatchline_completeconnection_animated(_jpatchline *x, _jbox *box, long n, long wiggle_ms);
VEK_API long jpatchline_completeconnection_ui(_jpatchline *x, _jbox *box, long n);
VEK_API void jpatchline_free_animated(_jpatchline *x, long ms);
/* "animate" (the animator's call) and "cancelanimations". */
VEK_API void jpatchline_animate(_jpatchline *x, void *record, long done, double progress);
VEK_API void jpatchline_cancelanimations(_jpatchline *x);

/* The curved-cords value ("patchline_curved"), and whether its animated
 * switch is running. Setting it animates unless start-up is under way;
 * shift stretches the animation to 2.5 s. */
VEK_API long jpatchline_get_curved(void);
VEK_API void jpatchline_set_curved(long curved, long shift);
VEK_API long jpatchline_curving(void);
VEK_END_C
#endif
