/* What a point in patcher coordinates hits on one box and on the boxes of
 * a patcher, for one view: nothing, the body as an object (the box takes
 * the click), an inlet, an outlet, or the box for editing. The answer
 * depends only on the box, the point, the view's lock, presentation and
 * auto-lock state and the modifiers given, so the canvas and the box
 * components can ask at any time without keeping state. */
#ifndef VEK_UI_PATCHERVIEW_BOXHITTEST_H
#define VEK_UI_PATCHERVIEW_BOXHITTEST_H
#include "kernel/vek.h"
#include "patcher/jbox.h"

/* Results of the hit tests; the canvas adds its own zones (grow handle,
 * cords) to the same numbering. */
enum _HitTestResult {
    HitNothing = 0,
    HitBox = 1,
    HitInlet = 2,
    HitOutlet = 3,
    HitGrow = 4,
    HitLine = 5,
    HitLineLocked = 6,
    HitFrame = 7
};

/* Modifier bit of the flags that turns the cord priority round. */
enum { BOXHITTEST_OPTION = 8 };

VEK_BEGIN_C
/* The box test: *result one of 0, 1, 2, 3, 7 and *index the inlet or outlet
 * number (index may be null). flags: the kernel's modifier word. */
VEK_API void jbox_hittest(_jbox *box, void *view, long flags, long *result, long *index, double x, double y);
/* The test inside the view a box shows (point relative to the box): what
 * the contained view of this view hits in its patcher, through nested box
 * views; nothing without a contained view or patcher. */
VEK_API void jboxview_hittest(_jbox *box, void *view, long *result, _jbox **hit, long *index, double x, double y);
/* The front-most box of the patcher that the point hits in the view: 0, or
 * -1 (outputs untouched) without a patcher or view. */
VEK_API long jpatcher_hittest(_jpatcher *patcher, void *view, long *result, _jbox **box, long *index, double x,
                              double y);
VEK_END_C
#endif
