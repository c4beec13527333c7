/* Patch cords: nobox class "jpatchline", one connection from an outlet of a
 * source box to an inlet of a destination box in one patcher. While plugged
 * in, the source outlet holds a connection to the destination inlet; the
 * patcher owns the cord and announces every change of it to its views. */
#ifndef VEK_PATCHER_JPATCHLINE_H
#define VEK_PATCHER_JPATCHLINE_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

/* What the view layer keeps in each cord to draw and hit it. The patcher
 * layer only hands the record out and, when the cord changes or goes,
 * drops the paths by sending the cord "freepath" (the view layer's method)
 * and zeroing the bounds. */
typedef struct _jpatchline_view {
    struct _jpath *path;            /* the drawing path; null: rebuild */
    struct _jpath *strokedpath;     /* outline shape of the path, cached; null: not built */
    double curvature;               /* with which the path was last built */
    t_atom_long curved;             /* whether it was built curved */
    _rect bounds;                   /* the path's extent plus a margin */
    void *paintmethod;              /* the type painter's record; null: the default painter */
    void *routedata;                /* obstacles while a route is computed */
    symbol *defpaintmethod;         /* "defpaintmethod": type used when no end has one */
    void *animation;                /* present while the cord is animated */
    char pulsate;
    signed char probephase;         /* 0 no signal probe; 1..31 phase of its dashes */
    char probestarted;
} jpatchline_view;

VEK_BEGIN_C
VEK_API void jpatchline_initclass(void);
/* The cord's drawing state, made on first use; null for anything but a cord. */
VEK_API jpatchline_view *jpatchline_get_view(_jpatchline *x);
/* The drawing state if it was made, else null: for readers that need only
 * its defaults (a cord never drawn has none). */
VEK_API jpatchline_view *jpatchline_peek_view(_jpatchline *x);
VEK_API long jpatchline_iscord(void *o); /* a live patch cord */
/* List form: patcher, source box (object or id), outlet, destination box,
 * inlet. Dictionary form: patcher, then the saved "patchline" record. */
VEK_API void *jpatchline_new(symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatchline_plugin(_jpatchline *x);
VEK_API t_vek_err jpatchline_unplug(_jpatchline *x);
VEK_API t_vek_err jpatchline_patchlineupdate(_jpatchline *x, long type); /* 0 disconnected, 1 connected, 2 order */
VEK_API void jpatchline_updateinletnum(_jpatchline *x, long notify);
VEK_API void jpatchline_updateoutletnum(_jpatchline *x, long notify);
VEK_API void jpatchline_disableoutlet(_jpatchline *x);       /* in a "zepo" patcher the outlet passes nothing */
VEK_API void jpatchline_freepath(_jpatchline *x);
VEK_API void jpatchline_notifychanged(_jpatchline *x);
VEK_API t_vek_err jpatchline_getstartpoint(_jpatchline *x, double *px, double *py);
VEK_API t_vek_err jpatchline_getendpoint(_jpatchline *x, double *px, double *py);
VEK_API void jpatchline_cleartemp(_jpatchline *x);
VEK_API long jpatchline_isconnected(_jpatchline *x);
/* Gives a pending cord its missing end (the source when it has none, else
 * the destination) and drops the midpoint that stood for it. */
VEK_API t_vek_err jpatchline_setpendingend(_jpatchline *x, _jbox *box, long index);
/* "completeconnection": with a box, gives the pending end to it; then plugs
 * the cord in. 0, or -1 with a message when it cannot. */
VEK_API long jpatchline_completeconnection(_jpatchline *x, _jbox *box, long index);

/* Midpoints: the trail holds them in patching coordinates. */
VEK_API void jpatchline_settrail(_jpatchline *x, long argc, atom *argv);   /* x, y pairs; paste offset and snapping */
VEK_API t_vek_err jpatchline_alloctrail(_jpatchline *x, long capacity);  /* an empty trail of at least 10 */
VEK_API t_vek_err jpatchline_dosetmidpoint(_jpatchline *x, long index, double px, double py);
VEK_API void jpatchline_straightenends(_jpatchline *x);
VEK_API void jpatchline_dostraighten(_jpatchline *x, long notify);

/* Colour and formatting. */
VEK_API void jpatchline_getcolor(_jpatchline *x, _jrgba *c);         /* own colour, else the patcher's */
VEK_API _dictionary *jpatchline_getformatting(_jpatchline *x);       /* the caller frees it */
VEK_API void jpatchline_applyformatting(_jpatchline *x, _dictionary *d);
/* The saved "patchline" record (Part of the patcher document). */
VEK_API t_vek_err jpatchline_appendtodictionary(_jpatchline *x, _dictionary *d);
/* An outlet's effective type: through a subpatcher's outlet box to what feeds it. */
VEK_API symbol *outlet_gets2(outlet *o, void **owner, long *index);

VEK_API void *jpatchline_get_box1(_jpatchline *x);
VEK_API void *jpatchline_get_box2(_jpatchline *x);
VEK_API t_atom_long jpatchline_get_outletnum(_jpatchline *x);
VEK_API t_atom_long jpatchline_get_inletnum(_jpatchline *x);
VEK_API t_atom_long jpatchline_get_nummidpoints(_jpatchline *x);
VEK_API void *jpatchline_get_nextline(_jpatchline *x);
VEK_API void *jpatchline_get_wiretap(_jpatchline *x);
VEK_API char jpatchline_get_pending(_jpatchline *x);
VEK_API char jpatchline_get_hidden(_jpatchline *x);
VEK_API t_vek_err jpatchline_set_hidden(_jpatchline *x, char c);
VEK_API char jpatchline_get_straightstart(_jpatchline *x);
VEK_API t_vek_err jpatchline_set_straightstart(_jpatchline *x, char c);
VEK_API char jpatchline_get_straightend(_jpatchline *x);
VEK_API t_vek_err jpatchline_set_straightend(_jpatchline *x, char c);
VEK_API double jpatchline_get_straightthresh(_jpatchline *x);
VEK_API t_vek_err jpatchline_set_straightthresh(_jpatchline *x, double value);
VEK_API t_vek_err jpatchline_get_startpoint(_jpatchline *x, double *px, double *py);
VEK_API t_vek_err jpatchline_get_endpoint(_jpatchline *x, double *px, double *py);
VEK_API t_vek_err jpatchline_get_color(_jpatchline *x, _jrgba *c);
VEK_API t_vek_err jpatchline_set_color(_jpatchline *x, const _jrgba *c);

/* Cords of a patcher. */
VEK_API _jpatchline *jpatcher_doconnectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum);
VEK_API _jpatchline *jpatcher_getpatchline(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum);
/* Cords into, out of, within or touching a set of boxes (object atoms or
 * id symbols): a new array of object atoms the caller frees, null for none;
 * -1 when an output pointer is null. */
VEK_API t_vek_err jpatcher_getinletlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines);
VEK_API t_vek_err jpatcher_getoutletlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines);
VEK_API t_vek_err jpatcher_getfullyconnectedlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines);
VEK_API t_vek_err jpatcher_getsemiconnectedlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines);
VEK_END_C
#endif
