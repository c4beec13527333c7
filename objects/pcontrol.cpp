/* pcontrol: controls the subpatchers connected to its outlet and loads
 * patchers and help files by name. It never calls a subpatcher directly:
 * each command is a method call through the outlet to the connected inlets
 * whose owner is of the class of the patcher that holds the box, so only
 * patchers receive it. Every command but "assist" runs later on the main
 * thread, also when sent from there. */
#include "objects/builtins.h"
#include "objects/common.h"
#include "kernel/files/loader.h"
#include "kernel/appinterfaces.h"

namespace {

using namespace vekobj;

struct t_pcontrol {
    object ob;
    outlet *out;
    void *home;
};

vekclass *s_pcontrol_class;

void pcontrol_call(t_pcontrol *x, const char *sel, void *a, void *b)
{
    if (x->home && object_valid(x->home))
        outlet_msg(x->out, object_classname(x->home), gensym(sel), a, b);
}

void pcontrol_doenable(t_pcontrol *x, symbol *, long argc, atom *argv)
{
    t_atom_long n = argc > 0 ? atom_getlong(argv) : 0, m = argc > 1 ? atom_getlong(argv + 1) : 0;
    pcontrol_call(x, "setrock", (void *)(t_ptr_int)n, (void *)(t_ptr_int)m);
}

void pcontrol_doopen(t_pcontrol *x, symbol *, long, atom *)
{
    pcontrol_call(x, "dblclick", nullptr, nullptr);
}

void pcontrol_doclose(t_pcontrol *x, symbol *, long, atom *)
{
    pcontrol_call(x, "wclose", nullptr, nullptr);
}

/* "load", "loadunique" and "shroud": a patcher file by name, with the
 * remaining atoms as its arguments. */
void pcontrol_doload(t_pcontrol *, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return;
    char visible = s != VEK_SYM("shroud"), unique = s == VEK_SYM("loadunique");
    nameload_unique(argv[0].a_w.w_sym->name, (short)(argc - 1), argv + 1, visible, unique);
}

/* The help of a class, by the help service. */
void pcontrol_dohelp(t_pcontrol *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv[0].a_type == ATOM_SYM)
        interface_refpage_classname_openhelp_ex(nullptr, argv[0].a_w.w_sym->name);
}

void pcontrol_later(t_pcontrol *x, symbol *s, long argc, atom *argv)
{
    method fn = s == VEK_SYM("help") ? (method)pcontrol_dohelp : (method)pcontrol_doload;
    defer_low(x, fn, s, argc, argv);
}

void pcontrol_enable(t_pcontrol *x, symbol *s, long argc, atom *argv)
{
    defer_low(x, (method)pcontrol_doenable, s, argc, argv);
}

void pcontrol_open(t_pcontrol *x)
{
    defer_low(x, (method)pcontrol_doopen, nullptr, 0, nullptr);
}

void pcontrol_close(t_pcontrol *x)
{
    defer_low(x, (method)pcontrol_doclose, nullptr, 0, nullptr);
}

void pcontrol_assist(t_pcontrol *, void *, long kind, long, char *text)
{
    assist(text, "%s",
           kind == ASSIST_INLET ? " Control Message to Send to Patcher Window"
                                : " Connect to Inlet of Patcher to be Controlled");
}

void *pcontrol_new()
{
    t_pcontrol *x = (t_pcontrol *)object_alloc(s_pcontrol_class);
    if (!x)
        return nullptr;
    x->home = VEK_SYM("#P")->thing;
    x->out = outlet_new(x, nullptr);
    return x;
}

} // namespace

VEK_BEGIN_C

void pcontrol_initclass(void)
{
    if (s_pcontrol_class)
        return;
    vekclass *c = class_new("pcontrol", (method)pcontrol_new, nullptr, sizeof(t_pcontrol), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)pcontrol_enable, "enable", ATOM_GIMME, 0);
    class_addmethod(c, (method)pcontrol_open, "open", 0);
    class_addmethod(c, (method)pcontrol_close, "close", 0);
    for (const char *m : {"load", "loadunique", "shroud", "help"})
        class_addmethod(c, (method)pcontrol_later, m, ATOM_GIMME, 0);
    class_addmethod(c, (method)pcontrol_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_pcontrol_class = c;
}

VEK_END_C
