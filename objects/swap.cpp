/* swap and fswap (one class, made only through the legacy creators): the
 * number at the left inlet leaves the right outlet, then the stored right
 * number leaves the left outlet.
 *
 * Each value is kept in the form it is sent in (an int, or a double when
 * the matching float flag is set), so sending never converts twice. */
#include "objects/common.h"
#include "kernel/once.h"

#include <mutex>

namespace {

using namespace vekobj;

union number {
    t_atom_long i;
    double f;
};

struct t_swap {
    object ob;
    number left;
    number right;
    outlet *rightout;
    outlet *leftout;
    char floatout;      /* fswap: the left inlet's value leaves as a float */
    short floatright;   /* the argument was a float */
};

vekclass *s_swap_class;

void swap_bang(t_swap *x)
{
    if (x->floatout)
        outlet_float(x->rightout, x->left.f);
    else
        outlet_int(x->rightout, x->left.i);
    if (x->floatright)
        outlet_float(x->leftout, x->right.f);
    else
        outlet_int(x->leftout, x->right.i);
}

void swap_int(t_swap *x, t_atom_long n)
{
    if (x->floatout)
        x->left.f = (double)n;
    else
        x->left.i = n;
    swap_bang(x);
}

void swap_float(t_swap *x, double f)
{
    if (x->floatout)
        x->left.f = f;
    else
        x->left.i = (t_atom_long)f;
    swap_bang(x);
}

void swap_in1(t_swap *x, t_atom_long n)
{
    x->right.i = n;
}

void swap_ft1(t_swap *x, double f)
{
    x->right.f = f;
}

void swap_assist(t_swap *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "%s", index == 0 ? " Sets Value for Right Outlet, Causes Output" : " Sets Value for Left Outlet");
    else
        assist(text, "%s", index == 0 ? " Value From Right Inlet" : " Value From Left Inlet");
}

void swap_build(vekclass **pclass)
{
    vekclass *c = class_new("swap", (method)swap_new, nullptr, sizeof(t_swap), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)swap_bang, "bang", 0);
    class_addmethod(c, (method)swap_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)swap_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)swap_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)swap_ft1, "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)swap_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    *pclass = c;
}

void *xswap_new(char floatout, long argc, atom *argv)
{
    vek_once([] { swap_build(&s_swap_class); }); /* box_obj_new builds without a lock */
    t_swap *x = (t_swap *)box_obj_new(&s_swap_class, swap_build);
    if (!x)
        return nullptr;
    if (argc > 1)
        warn("swap: too many arguments");
    x->floatout = floatout;
    if (argc > 0 && argv[0].a_type == ATOM_FLOAT) {
        x->right.f = argv[0].a_w.w_float;
        x->floatright = 1;
    } else {
        x->right.i = argc > 0 && argv[0].a_type == ATOM_LONG ? argv[0].a_w.w_long : 0;
    }
    const char *type = x->floatright ? "float" : "int";
    x->rightout = outlet_new(x, type);
    if (x->floatright)
        inlet4(x, x, "float", "ft1");
    else
        inlet4(x, x, "int", "in1");
    x->leftout = outlet_new(x, type);
    return x;
}

} // namespace

VEK_BEGIN_C

void *swap_new(symbol *, long argc, atom *argv)
{
    return xswap_new(0, argc, argv);
}

void *fswap_new(symbol *, long argc, atom *argv)
{
    return xswap_new(1, argc, argv);
}

VEK_END_C
