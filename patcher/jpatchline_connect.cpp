/* The cord's own "completeconnection": gives a pending cord its missing
 * end and plugs it in. The cord class has it from the start, so cords
 * connect in every program, with or without a view; a method of the same
 * name added by a registration hook takes its place.
 *
 * A cord is completed only once, and only with both ends known. */
#include "patcher/jpatchline.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"

VEK_BEGIN_C

long jpatchline_completeconnection(_jpatchline *x, _jbox *box, long index)
{
    if (!x)
        return -1;
    if (box)
        jpatchline_setpendingend(x, box, index);
    if (jpatchline_isconnected(x)) {
        object_error(x, "jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    _jbox *src = (_jbox *)jpatchline_get_box1(x), *dst = (_jbox *)jpatchline_get_box2(x);
    if (!src || !dst) {
        object_error(x, "jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    long inletnum = (long)jpatchline_get_inletnum(x);
    if (!jbox_getinlet(dst, inletnum) && !jbox_get_bogus(dst)) {
        object_error(dst, "%s", str_tr("patchcord inlet out of range: deleting patchcord"));
        return -1;
    }
    return (long)jpatchline_plugin(x);
}

VEK_END_C
