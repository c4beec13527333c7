/* switch: one control inlet, several data inlets and one outlet; whatever
 * reaches the open data inlet goes straight out.
 *
 * The open inlet is wired to the outlet (inlet_to) and closed ones have no
 * target, so passing messages run no method of the box; only a change of
 * the open inlet rewires, in the box's own methods. */
#include "objects/common.h"

namespace {

using namespace vekobj;

constexpr long SWITCH_MAX = 100;

struct t_switch {
    object ob;
    inlet **inlets;     /* data inlet k at k - 1 */
    long open;          /* 0 all closed, else 1 .. count */
    long count;
    outlet *out;
};

vekclass *s_switch_class;

long clamp_inlet(t_switch *x, t_atom_long n)
{
    t_atom_ulong m = n < 0 ? 0 - (t_atom_ulong)n : (t_atom_ulong)n;
    return m > (t_atom_ulong)x->count ? x->count : (long)m;
}

/* True when the open inlet changed. */
bool switch_open(t_switch *x, long j)
{
    if (j == x->open)
        return false;
    if (x->open)
        inlet_to(x->inlets[x->open - 1], nullptr);
    if (j)
        inlet_to(x->inlets[j - 1], x->out);
    x->open = j;
    return true;
}

void switch_change(t_switch *x, long j)
{
    if (switch_open(x, j))
        object_notify(x, VEK_SYM("connectionschanged"), nullptr);
}

void switch_int(t_switch *x, t_atom_long n)
{
    switch_change(x, clamp_inlet(x, n));
}

void switch_bang(t_switch *x)
{
    outlet_int(x->out, x->open);
}

void switch_next(t_switch *x)
{
    switch_change(x, x->open >= x->count ? 1 : x->open + 1);
}

/* The connection editor's (in, out, gain), in counted from 0. */
void switch_route(t_switch *x, t_atom_long in, t_atom_long out, double gain)
{
    if (out != 0 || in >= x->count)
        return;
    switch_open(x, gain == 0 ? 0 : clamp_inlet(x, in + 1));
}

void switch_set(t_switch *x, symbol *, long argc, atom *argv)
{
    if (argc >= 3)
        switch_route(x, atom_getlong(argv), atom_getlong(argv + 1), atom_getfloat(argv + 2));
}

void switch_getconnections(t_switch *x, _dictionary *d)
{
    routing_describe(d, x->count, 1, x->open - 1, 0);
}

void switch_setdictionary(t_switch *x, _dictionary *d)
{
    t_atom_long in, out;
    double gain;
    if (!routing_first(d, &in, &out, &gain))
        switch_open(x, 0);
    else
        switch_route(x, in, out, gain);
}

void switch_assist(t_switch *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_OUTLET)
        assist(text, "Output if Open Input Receives Anything");
    else if (index == 0)
        assist(text, "0 Turns switch Off, Non-zero Selects Input");
    else
        assist(text, "Switch Input %d (Currently %s)", (int)index, x->open == index ? "Open" : "Closed");
}

void *switch_new(t_atom_long count, t_atom_long open)
{
    t_switch *x = (t_switch *)object_alloc(s_switch_class);
    if (!x)
        return nullptr;
    x->count = count > SWITCH_MAX ? SWITCH_MAX : count < 3 ? 2 : count;
    x->inlets = (inlet **)sysmem_newptrclear(x->count * (long)sizeof(inlet *));
    if (!x->inlets) {
        object_free(x);
        return nullptr;
    }
    for (long k = x->count; k >= 1; k--) {
        x->inlets[k - 1] = inlet_new(x, nullptr);
        inlet_to(x->inlets[k - 1], nullptr);
    }
    x->out = outlet_new(x, nullptr);
    switch_change(x, open < 0 ? 0 : open > x->count ? x->count : (long)open);
    return x;
}

void switch_free(t_switch *x)
{
    sysmem_freeptr(x->inlets);
}

} // namespace

VEK_BEGIN_C

void switch_initclass(void)
{
    if (s_switch_class)
        return;
    vekclass *c = class_new("switch", (method)switch_new, (method)switch_free, sizeof(t_switch), nullptr,
                            ATOM_DEFLONG, ATOM_DEFLONG, 0);
    class_addmethod(c, (method)switch_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)switch_bang, "bang", 0);
    class_addmethod(c, (method)switch_next, "next", 0);
    class_addmethod(c, (method)switch_set, "set", ATOM_GIMME, 0);
    object_addattr_parse(class_getmethod_object(c, VEK_SYM("set")), "undocumented", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)switch_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)inletinfo_coldleft, "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, (method)switch_getconnections, "getconnections", ATOM_CANT, 0);
    class_addmethod(c, (method)switch_setdictionary, "setdictionary", ATOM_CANT, 0);
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    register_box(c);
    s_switch_class = c;
}

VEK_END_C
