/* gate: the right inlet's messages leave through the one open outlet, or
 * through none.
 *
 * The data inlet is wired straight to the open outlet (inlet_to), so a
 * passing message runs no method of the gate; only opening and closing
 * change the wiring, and they run in the gate's own methods. */
#include "objects/common.h"

namespace {

using namespace vekobj;

constexpr long GATE_MAX = 100;

struct t_gate {
    object ob;
    outlet **outs;      /* outlet k at k - 1, outlet 1 leftmost */
    inlet *data;
    long count;
    // Written only by gate_open, which rewires the data inlet in the same call, so this number and
    // the wiring stay in step.
    t_atom_long open;   /* 0 closed, else 1 .. count */
};

vekclass *s_gate_class;

// Every change of outlet ends here. It sends no notification; gate_int, gate_next and gate_new do
// that themselves afterwards.
void gate_open(t_gate *x, t_atom_long k)
{
    // With 4 outlets, 9 becomes 4 and -2 becomes 0, so the index open - 1 below stays inside outs.
    x->open = k < 0 ? 0 : k > x->count ? x->count : k;
    inlet_to(x->data, x->open ? x->outs[x->open - 1] : nullptr);
}

void notify_changed(t_gate *x)
{
    object_notify(x, VEK_SYM("connectionschanged"), nullptr);
}

void gate_int(t_gate *x, t_atom_long n)
{
    // A negative number opens outlet 1 here, whereas gate_open by itself would take it as closed.
    gate_open(x, n < 0 ? 1 : n);
    notify_changed(x);
}

void gate_bang(t_gate *x)
{
    outlet_int(x->outs[0], x->open);
}

void gate_next(t_gate *x)
{
    // Steps through the outlets and wraps without passing through closed: with 3 outlets, 0 goes
    // to 1, 2 to 3 and 3 back to 1.
    gate_open(x, x->open >= x->count ? 1 : x->open + 1);
    notify_changed(x);
}

/* The connection editor's (in, out, gain), out counted from 0. */
void gate_route(t_gate *x, t_atom_long in, t_atom_long out, double gain)
{
    // This test comes first, so an out past the last outlet changes nothing, even with a gain of
    // 0.
    if (in != 0 || out >= x->count)
        return;
    // A gain of 0 closes the gate whichever outlet is named, not just when that outlet is the open
    // one.
    if (gain == 0 || out == -1)
        gate_open(x, 0);
    else
        gate_open(x, out + 1 < 1 ? 1 : out + 1);
}

void gate_set(t_gate *x, symbol *, long argc, atom *argv)
{
    if (argc >= 3)
        gate_route(x, atom_getlong(argv), atom_getlong(argv + 1), atom_getfloat(argv + 2));
}

void gate_getconnections(t_gate *x, _dictionary *d)
{
    // Outlets count from 0 here, so open outlet 3 is passed as 0 and 2; a closed gate passes -1
    // for both.
    routing_describe(d, 1, x->count, x->open ? 0 : -1, x->open - 1);
}

void gate_setdictionary(t_gate *x, _dictionary *d)
{
    t_atom_long in, out;
    double gain;
    // With no connection to read, the gate closes, and in, out and gain are not used.
    if (!routing_first(d, &in, &out, &gain))
        gate_open(x, 0);
    else
        gate_route(x, in, out, gain);
}

void gate_assist(t_gate *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "%s", index == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet" : " Incoming Gated Messages");
    else
        assist(text, "Gate Output %d (Currently %s)", (int)(index + 1), x->open == index + 1 ? "Open" : "Closed");
}

void *gate_new(t_atom_long count, t_atom_long open)
{
    t_gate *x = (t_gate *)object_alloc(s_gate_class);
    if (!x)
        return nullptr;
    x->count = count < 1 ? 1 : count > GATE_MAX ? GATE_MAX : count;
    x->outs = (outlet **)sysmem_newptrclear(x->count * (long)sizeof(outlet *));
    if (!x->outs) {
        object_free(x);
        return nullptr;
    }
    // Created from the highest number down, because outlets are added right to left; this puts
    // outlet 1 leftmost.
    for (long k = x->count; k >= 1; k--)
        x->outs[k - 1] = outlet_new(x, nullptr);
    x->data = inlet_new(x, nullptr);
    // Needs count, the filled outs array and the data inlet, so it has to follow all three.
    gate_open(x, open);
    notify_changed(x);
    return x;
}

void gate_free(t_gate *x)
{
    // Releases only the array of pointers, not the outlets they refer to.
    sysmem_freeptr(x->outs);
}

} // namespace

VEK_BEGIN_C

void gate_initclass(void)
{
    // A repeated call leaves the class already registered as it is.
    if (s_gate_class)
        return;
    vekclass *c = class_new("gate", (method)gate_new, (method)gate_free, sizeof(t_gate), nullptr, ATOM_DEFLONG,
                            ATOM_DEFLONG, 0);
    class_addmethod(c, (method)gate_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)gate_bang, "bang", 0);
    class_addmethod(c, (method)gate_next, "next", 0);
    class_addmethod(c, (method)gate_set, "set", ATOM_GIMME, 0);
    object_addattr_parse(class_getmethod_object(c, VEK_SYM("set")), "undocumented", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)gate_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)inletinfo_coldleft, "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, (method)gate_getconnections, "getconnections", ATOM_CANT, 0);
    class_addmethod(c, (method)gate_setdictionary, "setdictionary", ATOM_CANT, 0);
    register_box(c);
    s_gate_class = c;
}

VEK_END_C
