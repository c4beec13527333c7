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
VEK_END_C
#endif
