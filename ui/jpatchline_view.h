/* The patcher view's part of the patch-cord class: the methods it adds
 * under the class-registration hook "jpatchline". Headless for now: the
 * cord is plugged in without painting or animation. */
#ifndef VEK_UI_JPATCHLINE_VIEW_H
#define VEK_UI_JPATCHLINE_VIEW_H
#include "patcher/jpatchline.h"

VEK_BEGIN_C
/* "completeconnection": with a box, gives the pending end to it; then plugs
 * the cord in. 0, or -1 with a message when it cannot. */
VEK_API long jpatchline_completeconnection(_jpatchline *x, _jbox *box, long index);
VEK_API void jpatchline_register_view(vekclass *c);
VEK_END_C
#endif
