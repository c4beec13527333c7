/* Start-up of the built-in objects: the registration of every built-in
 * class in a fixed order and the legacy creators of the "#N" class factory.
 *
 * The creators are filed as a class-registration hook under "#N" by a static
 * initialiser in this file, which every program that registers the built-in
 * classes links (it calls vek_internals_init), so the hook is in place
 * before the kernel makes "#N". When "#N" exists already, start-up adds the
 * creators itself; adding a method twice replaces it, so either path is
 * safe to repeat. */
#include "objects/builtins.h"
#include "objects/common.h"
#include "objects/dict.h"
#include "objects/midi.h"

#include <mutex>

namespace {

/* Each creator answers the new object, also left in g_vek_newest as the
 * class factory's creations are. */
void *made(void *o)
{
    if (o)
        g_vek_newest = (object *)o;
    return o;
}

void *qnew_float(object *, double value)
{
    return made(float_new(value));
}

void *qnew_select(object *, symbol *sel, long argc, atom *argv)
{
    return made(select_new(sel, argc, argv));
}

void *qnew_swap(object *, symbol *sel, long argc, atom *argv)
{
    return made(swap_new(sel, argc, argv));
}

void *qnew_fswap(object *, symbol *sel, long argc, atom *argv)
{
    return made(fswap_new(sel, argc, argv));
}

void *qnew_unpack(object *, symbol *sel, long argc, atom *argv)
{
    return made(unpack_new(sel, argc, argv));
}

struct qnew_hook {
    qnew_hook() { register_class_registration_hook("#N", qnew_register_internals); }
} s_qnew_hook;

} // namespace

VEK_BEGIN_C

void qnew_register_internals(vekclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)qnew_float, "f", ATOM_DEFFLOAT, 0);
    class_addmethod(c, (method)qnew_float, "float", ATOM_DEFFLOAT, 0);
    class_addmethod(c, (method)qnew_select, "select", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_select, "sel", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_fswap, "fswap", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_swap, "swap", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_unpack, "unpack", ATOM_GIMME, 0);
    stripnote_qnew_register(c);
    seq_qnew_register(c);
}

void vek_internals_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        abs_initclass();
        accum_initclass();
        change_initclass();
        error_initclass();
        gate_initclass();
        int_initclass();
        binop_initclass();
        pack_initclass();
        print_initclass();
        random_initclass();
        route_initclass();
        select_initclass();
        switch_initclass();
        trigger_initclass();
        unpack_initclass();
        active_initclass();
        bag_initclass();
        bangbang_initclass();
        closebang_initclass();
        expr_initclass();
        freebang_initclass();
        grab_initclass();
        if_initclass();
        vekpcre_init();
        receive_initclass();
        savebang_initclass();
        send_initclass();
        stripnote_initclass();
        through_initclass();
        value_initclass();
        key_initclass();
        keyup_initclass();
        thispatcher_initclass();
        pcontrol_initclass();
        stdboxes_initclass();
        vek_internals_midi_init();
        seq_initclass();
        follow_initclass();
        dictobj_initclass();
        arrayobj_initclass();
        stringobj_initclass();
        if (g_vek_qnewobj)
            qnew_register_internals(object_class(g_vek_qnewobj));
    });
}

VEK_END_C
