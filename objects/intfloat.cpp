/* int (alias "i") and float (made as "f" or "float" through the legacy
 * creators): one stored number that the left inlet stores and sends, the
 * right inlet stores silently and "bang" sends again.
 *
 * The float class is built on first use and never entered in the "box"
 * name space, so its only way in is float_new. */
#include "objects/common.h"
#include "kernel/once.h"

#include <mutex>

namespace {

using namespace vekobj;

vekclass *s_int_class, *s_float_class;

void number_assist(void *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_OUTLET)
        assist(text, " Value");
    else
        assist(text, "%s", index == 0 ? " bang Outputs Value, int Sets and Outputs Value" : " Set Value Without Output");
}

/* ---- int ---- */

void int_send(t_intstore *x, symbol *, long argc, atom *argv)
{
    void *target = send_target(x, argc, argv);
    if (!target)
        return;
    if (argc > 1 && argv[1].a_type == ATOM_LONG)
        x->value = argv[1].a_w.w_long;
    atom a;
    atom_setlong(&a, x->value);
    typedmess(target, VEK_SYM("int"), 1, &a);
}

void *int_new(t_atom_long value)
{
    t_intstore *x = (t_intstore *)object_alloc(s_int_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, "int");
    inlet4(x, x, "int", "in1");
    x->value = value;
    return x;
}

/* ---- float ---- */

void float_send(t_floatstore *x, symbol *, long argc, atom *argv)
{
    void *target = send_target(x, argc, argv);
    if (!target)
        return;
    if (argc > 1 && argv[1].a_type == ATOM_LONG)
        x->value = (double)(float)argv[1].a_w.w_long;
    else if (argc > 1 && argv[1].a_type == ATOM_FLOAT)
        x->value = argv[1].a_w.w_float;
    atom a;
    atom_setfloat(&a, x->value);
    typedmess(target, VEK_SYM("float"), 1, &a);
}

void float_build(vekclass **pclass)
{
    vekclass *c = class_new("float", (method)float_new, nullptr, sizeof(t_floatstore), nullptr, ATOM_DEFFLOAT, 0);
    floatstore_methods(c);
    class_addmethod(c, (method)floatstore_set, "in1", ATOM_FLOAT, 0);
    class_addmethod(c, (method)float_send, "send", ATOM_GIMME, 0);
    class_addmethod(c, (method)number_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    *pclass = c;
}

} // namespace

VEK_BEGIN_C

void *float_new(double value)
{
    vek_once([] { float_build(&s_float_class); }); /* box_obj_new builds without a lock */
    t_floatstore *x = (t_floatstore *)box_obj_new(&s_float_class, float_build);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, "float");
    inlet4(x, x, "float", "in1");
    x->value = value;
    return x;
}

void int_initclass(void)
{
    if (s_int_class)
        return;
    vekclass *c = class_new("int", (method)int_new, nullptr, sizeof(t_intstore), nullptr, ATOM_DEFLONG, 0);
    intstore_methods(c);
    class_addmethod(c, (method)intstore_set, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)int_send, "send", ATOM_GIMME, 0);
    class_addmethod(c, (method)number_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    static const char *const aliases[] = {"i", nullptr};
    register_box(c, aliases);
    s_int_class = c;
}

VEK_END_C
