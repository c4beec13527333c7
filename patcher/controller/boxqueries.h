/* Questions the editor asks about the boxes of a patcher while the user
 * drags, connects and moves the selection: snapping a point to a box
 * edge, the nearest box, z-order, lining a box up with a straight cord,
 * which boxes a dragged cord could reach, attribute and method queries,
 * the span of boxes, the next box in a direction and the cord under a
 * point.
 *
 * None keeps state. A box list is a count and an array of object atoms;
 * the filters narrow it in place, keeping the order of the boxes they
 * keep and rewriting the count (an atom holding no object is dropped). A
 * count of 0 returns 0 at once; a null argument returns -1. */
#ifndef VEK_PATCHER_CONTROLLER_BOXQUERIES_H
#define VEK_PATCHER_CONTROLLER_BOXQUERIES_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

/* Edge kinds of jpatcher_snappointtoobject. */
enum {
    SNAP_LEFT = 1,    /* x: left edge */
    SNAP_TOP = 2,     /* y: top edge */
    SNAP_RIGHT = 3,   /* x: right edge */
    SNAP_BOTTOM = 4,  /* y: bottom edge */
    SNAP_VCENTER = 5, /* y: vertical centre */
    SNAP_HCENTER = 6  /* x: horizontal centre */
};

/* Directions of jpatcher_findnextbox. */
enum { NEXTBOX_UP = 1, NEXTBOX_DOWN = 2, NEXTBOX_LEFT = 3, NEXTBOX_RIGHT = 4 };

VEK_BEGIN_C
/* ---- snapping and connection tests ---- */
/* The box whose edge of the kind lies within margin of the point (count 0:
 * all boxes; the excluded ones never), nearest first; that coordinate of
 * the point becomes the edge's. Null, the point unchanged, when none. */
VEK_API _jbox *jpatcher_snappointtoobject(_jpatcher *x, void *view, double *px, double *py, long count, atom *boxes,
                                          double margin, long exclcount, atom *excluded, long edge);
/* The front-most box under the point, else the nearest (earlier wins ties;
 * none beyond 100000 points). */
VEK_API long jpatcher_nearestbox(_jpatcher *x, void *view, long count, atom *boxes, _jbox **out, double px,
                                 double py);
VEK_API long jpatcher_sortboxes_byzorder(_jpatcher *x, long frontfirst, long count, atom *boxes);
VEK_API long jpatcher_rectintersectsboxrect(_jpatcher *x, const _rect *r, symbol *rectattr, long *count, atom *boxes);
/* A straight cord (no midpoints, running downward, within tolerance of
 * vertical) at the box: *port stays -1 when there is none. mode 1 skips the
 * box's last port, mode 3 its port 0, unless anyport is set. side: 1 when
 * the box is the cord's destination. */
VEK_API void jpatcher_snapobjecttoconnection(_jpatcher *x, _jbox *box, long count, atom *ignored, long mode,
                                             long anyport, double tolerance, long *port, double *thisx,
                                             double *thisy, long *side, double *farx, double *fary);
/* Boxes whose outlet (-1: any) can connect to some inlet of target. */
VEK_API long jpatcher_outletcanconnect(_jpatcher *x, _jbox *target, long outlet, long *count, atom *boxes);
/* Boxes whose inlet (-1: any) some outlet of source can reach. */
VEK_API long jpatcher_inletcanconnect(_jpatcher *x, _jbox *source, long inlet, long *count, atom *boxes);
/* above: top (topedge) or bottom strictly above y; else at or below it. */
VEK_API long jpatcher_boxverticalposition(_jpatcher *x, long above, long topedge, long *count, atom *boxes, double y);
/* Boxes with a port that can take (give) the cord whose centre lies on the
 * reference point's side of both lines (line = x1, y1, x2, y2). */
VEK_API long jpatcher_hasconnectableinletbetweenlines(_jpatcher *x, void *view, _jbox *source, long outlet,
                                                      long *count, atom *boxes, double rx, double ry,
                                                      const double *line1, const double *line2);
VEK_API long jpatcher_hasconnectableoutletbetweenlines(_jpatcher *x, void *view, _jbox *target, long inlet,
                                                       long *count, atom *boxes, double rx, double ry,
                                                       const double *line1, const double *line2);

/* ---- box queries and keyboard navigation ---- */
/* Boxes whose attribute matches: operation 0 equal, -1 less than the one
 * value, 1 equal or greater; invert turns the selection round. */
VEK_API long jpatcher_queryattr(_jpatcher *x, symbol *attr, long operation, long invert, long valuecount,
                                atom *values, long *count, atom *boxes);
VEK_API long jpatcher_understands(_jpatcher *x, symbol *message, long *count, atom *boxes);
/* The rectangle the boxes (count 0: all) and the cords between them cover. */
VEK_API long jpatcher_boxspan(_jpatcher *x, void *view, long count, atom *boxes, _rect *out);
VEK_API long jpatcher_findnextbox(_jpatcher *x, void *view, _jbox *box, long direction, long count, atom *boxes,
                                  _jbox **out);
/* The first cord whose "hittest" answers for a 5 x 5 square at the point. */
VEK_API long jpatcher_hittest_line(_jpatcher *x, void *view, _jpatchline **out, long *segment, double px, double py);
VEK_END_C
#endif
