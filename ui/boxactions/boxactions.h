/* What every box does with drags, and the object box's standard
 * transform. vekboxactions_register (a start-up step before the patcher
 * layer makes its classes) files the class-registration hooks: "jbox"
 * gives every box class the read-only attribute "droprole" and the drag
 * messages ("acceptsdrag", "dragenter", "dragmove", "dragexit",
 * "dragdrop") with their drop actions; "newobj" gives the object box the
 * transform "Changed Attributes to Arguments".
 *
 * The canvas's drop code hands a drag over a box to that box: it sends the
 * box the drag messages with the drag and the view (boxdrops_*). */
#ifndef VEK_UI_BOXACTIONS_BOXACTIONS_H
#define VEK_UI_BOXACTIONS_BOXACTIONS_H
#include "kernel/vek.h"

typedef struct _jbox _jbox;
typedef struct _jdrag t_jdrag;

VEK_BEGIN_C
VEK_API void vekboxactions_register(void);

/* For the canvas: whether the box takes the drag (its drop actions are
 * then on the drag); entering and leaving set and clear its highlight;
 * a drop runs the chosen action. */
VEK_API long boxdrops_accepts(_jbox *box, t_jdrag *drag, object *view);
VEK_API void boxdrops_enter(_jbox *box, t_jdrag *drag, object *view, double x, double y);
VEK_API void boxdrops_exit(_jbox *box, t_jdrag *drag, object *view);
VEK_API void boxdrops_drop(_jbox *box, t_jdrag *drag, object *view, double x, double y);

/* The transform: result receives a new creation dictionary ("vekclass"
 * "newobj", "text" the rewritten text) that the caller frees, or is left
 * alone when the box has no object or no text. */
VEK_API void object_transform_changedattrs(_jbox *box, void *unused, _dictionary **result);
/* *answer 0 in a patcher of class name space "zepo", else 1. */
VEK_API void transform_changedattrs_enable(_jbox *box, void *unused, char *answer);
VEK_API void jnewobj_addstandardtransforms(vekclass *c);
/* Leaves one form of rotation in d: "rotatexyz". */
VEK_API void ob3d_consolodate_rotation_attributes(object *o, _dictionary *d);
VEK_END_C
#endif
