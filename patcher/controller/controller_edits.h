/* The undoable edits of the controller that this layer builds: cords
 * (made, deleted, completed, connected, lined up, routed, their midpoints
 * and segments moved), attributes of boxes and cords ("setattr") and box
 * rectangles ("setboxrect"). Each list method records its undo and do
 * calls unless the controller is replaying, when it only makes the
 * change; all of them take boxes and cords as objects, monikers or ids. */
#ifndef VEK_PATCHER_CONTROLLER_EDITS_H
#define VEK_PATCHER_CONTROLLER_EDITS_H
#include "patcher/controller/jpatchercontroller.h"

VEK_BEGIN_C
/* Adds the list methods below to the controller class. */
VEK_API void jpatchercontroller_addeditmethods(vekclass *c);

/* Cords. */
VEK_API long jpatchercontroller_newlines_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_removelines_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_removelines(_jpatchercontroller *x, long count, atom *cords);
VEK_API long jpatchercontroller_completeconnection_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_completeconnection(_jpatchercontroller *x, _jpatchline *cord, _jbox *box, long inlet);
/* name: the "transactions" key of the step, null for "insertobject". */
VEK_API long jpatchercontroller_connectobjects(_jpatchercontroller *x, _jbox *box1, long outlet, _jbox *box2,
                                               long inlet, symbol *name);
VEK_API _jpatchline *jpatchercontroller_doconnectobj(_jpatcher *p, _jbox *box1, long outlet, _jbox *box2, long inlet);
VEK_API long jpatchercontroller_alignlines_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_route_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_movelines(_jpatchercontroller *x, long first, long count, atom *cords, double dx,
                                          double dy);
VEK_API long jpatchercontroller_movesegment(_jpatchercontroller *x, _jpatchline *cord, long first, long segment,
                                            double dx, double dy);
VEK_API long jpatchercontroller_removesegment(_jpatchercontroller *x, _jpatchline *cord, long segment);
VEK_API long jpatchercontroller_alignconnections_imp(_jpatchercontroller *x, void *ignored, long count, atom *boxes);
/* "newlines" of the cords, recorded on one side; the patcher's error or 0. */
VEK_API long jpatchercontroller_savelines(_jpatchercontroller *x, long which, long count, atom *cords);

/* Attributes and rectangles. */
VEK_API long jpatchercontroller_setattr_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_saveattr(_jpatchercontroller *x, long which, long count, atom *targets,
                                         symbol *attr);
VEK_API long jpatchercontroller_setboxrect_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_setboxrect(_jpatchercontroller *x, long flags, atom *box, symbol *attr,
                                           const _rect *r);
VEK_API long jpatchercontroller_dosaveboxrects(_jpatchercontroller *x, long which, symbol *attr, long count,
                                               atom *boxes);

/* Box placement: moving, fitting, lining up, aligning, distributing,
 * snapping to the grid, the drawing order and defaults. Rectangle edits
 * end in "setboxrect"; order edits record "setzorder". */
VEK_API void jpatchercontroller_addplacementmethods(vekclass *c);
VEK_API long jpatchercontroller_moveboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* Moves boxes by (dx, dy) directly through the patcher; records nothing. */
VEK_API long jpatchercontroller_moveboxes(_jpatchercontroller *x, long count, atom *boxes, symbol *attr, double dx,
                                          double dy);
/* "setboxrects" [attribute, (box, x, y, width, height)...]: the rectangles
 * of many boxes, recorded as one call a side. */
VEK_API long jpatchercontroller_setboxrects_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* Inside the caller's transaction: one finished drag or resize of a box.
 * The rectangles of the boxes one gesture finishes gather in one
 * "setboxrects" call a side. */
VEK_API long jpatchercontroller_finishmoveorsizebox(_jpatchercontroller *x, _jbox *box, symbol *attr,
                                                    const _rect *old, double oldfontsize);
VEK_API long jpatchercontroller_fixwidth_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* "bfixwidth" of each box for both rectangles; records nothing. */
VEK_API void jpatchercontroller_fitwidths(_jpatchercontroller *x, long count, atom *boxes);
/* "bfixwidth" of each box in the controller's view (both rectangles
 * without a view); records nothing. */
VEK_API void jpatchercontroller_fitwidths_inview(_jpatchercontroller *x, long count, atom *boxes);
VEK_API long jpatchercontroller_alignboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_alignboxes_specific_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_distribute_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_applygrid_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_savezorders(_jpatchercontroller *x, long which, long count, atom *boxes);
VEK_API long jpatchercontroller_setzorder_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_setdefaults_imp(_jpatchercontroller *x, long count, atom *boxes, long keepstyle);
VEK_END_C
#endif
