/* The view layer's methods of the patch-cord class. The cord class runs
 * the "jpatchline" registration hooks when it is made, so the view adds
 * "completeconnection" before any cord exists; a static initialiser files
 * the hook before the patcher layer starts.
 *
 * A cord is completed only once, and only with both ends known. */
#include "ui/jpatchline_view.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"

namespace {

struct registrar {
    registrar() { register_class_registration_hook("jpatchline", jpatchline_register_view); }
} s_registrar;

} // namespace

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

void jpatchline_register_view(vekclass *c)
{
    class_addmethod(c, (method)jpatchline_completeconnection, "completeconnection", ATOM_CANT, 0);
}

VEK_END_C
