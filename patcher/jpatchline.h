/* Patch cords: nobox class "jpatchline", one connection from an outlet of a
 * source box to an inlet of a destination box in one patcher. While plugged
 * in, the source outlet holds a connection to the destination inlet; the
 * patcher owns the cord and announces every change of it to its views. */
#ifndef VEK_PATCHER_JPATCHLINE_H
#define VEK_PATCHER_JPATCHLINE_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

VEK_BEGIN_C
VEK_API void jpatchline_initclass(void);
/* List form: patcher, source box (object or id), outlet, destination box, inlet. */
VEK_API void *jpatchline_new(symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatchline_plugin(_jpatchline *x);
VEK_API t_vek_err jpatchline_unplug(_jpatchline *x);
VEK_API t_vek_err jpatchline_patchlineupdate(_jpatchline *x, long type); /* 0 disconnected, 1 connected, 2 order */
VEK_API void jpatchline_updateinletnum(_jpatchline *x, long notify);
VEK_API void jpatchline_updateoutletnum(_jpatchline *x, long notify);
VEK_API void jpatchline_freepath(_jpatchline *x);
VEK_API void jpatchline_notifychanged(_jpatchline *x);
VEK_API t_vek_err jpatchline_getstartpoint(_jpatchline *x, double *px, double *py);
VEK_API t_vek_err jpatchline_getendpoint(_jpatchline *x, double *px, double *py);
VEK_API void jpatchline_cleartemp(_jpatchline *x);
VEK_API long jpatchline_isconnected(_jpatchline *x);
/* Gives a pending cord its missing end (the source when it has none, else
 * the destination) and drops the midpoint that stood for it. */
VEK_API t_vek_err jpatchline_setpendingend(_jpatchline *x, _jbox *box, long index);

VEK_API void *jpatchline_get_box1(_jpatchline *x);
VEK_API void *jpatchline_get_box2(_jpatchline *x);
VEK_API t_atom_long jpatchline_get_outletnum(_jpatchline *x);
VEK_API t_atom_long jpatchline_get_inletnum(_jpatchline *x);
VEK_API void *jpatchline_get_nextline(_jpatchline *x);
VEK_API char jpatchline_get_pending(_jpatchline *x);
VEK_API char jpatchline_get_hidden(_jpatchline *x);
VEK_API t_vek_err jpatchline_set_hidden(_jpatchline *x, char c);

/* Cord creation for a patcher: null when a box is missing or the cord exists already. */
VEK_API _jpatchline *jpatcher_doconnectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum);
VEK_API _jpatchline *jpatcher_getpatchline(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum);
VEK_END_C
#endif
