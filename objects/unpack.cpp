/* unpack: a list split into its elements, one outlet each, right to left.
 * Each element remembers the last atom it was given, whatever its type,
 * so "bang" can send them all again; its kind, fixed at creation, decides
 * how that atom is sent. */
#include "objects/common.h"

namespace {

using namespace vekobj;

// kind is taken once from the starting atom and never changes, while stored accepts an atom of
// another type, so a float element can hold a symbol.
struct unpack_entry {
    atom stored;
    short kind;
    outlet *out;
};

struct t_unpack {
    t_fan fan;
};

vekclass *s_unpack_class;

unpack_entry *elements(t_unpack *x)
{
    return (unpack_entry *)x->fan.entries;
}

// Stores first and sends second, so whatever the outlet triggers already finds the new value in
// the slot. A number element converts atoms of another type; an element of any other kind sends
// symbols only, so a number given to it is remembered without output.
void give(unpack_entry *e, const atom *a)
{
    e->stored = *a;
    if (e->kind == ATOM_LONG)
        outlet_int(e->out, a->a_type == ATOM_LONG ? a->a_w.w_long : atom_toint(a));
    else if (e->kind == ATOM_FLOAT)
        outlet_float(e->out, a->a_type == ATOM_FLOAT ? a->a_w.w_float : atom_tofloat(a));
    else if (a->a_type == ATOM_SYM)
        outlet_anything(e->out, a->a_w.w_sym, 0, nullptr);
}

void unpack_list(t_unpack *x, symbol *, long argc, atom *argv)
{
    // Elements past the end of a short list keep their atoms and stay silent, and surplus atoms
    // are ignored: with three outlets, a list of two sets elements 1 and 0 only.
    long n = argc < x->fan.count ? argc : x->fan.count;
    for (long i = n - 1; i >= 0; i--)
        give(elements(x) + i, argv + i);
}

void unpack_int(t_unpack *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    // Element 0 exists in every box, since unpack_new makes at least one entry.
    give(elements(x), &a);
}

void unpack_float(t_unpack *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    give(elements(x), &a);
}

void unpack_anything(t_unpack *x, symbol *s, long argc, atom *argv)
{
    // The selector takes element 0, so argument i - 1 goes to element i. With three outlets and
    // foo 7 8 9, m is 2: element 2 gets 8, element 1 gets 7, 9 is dropped, and foo leaves last.
    long m = argc < x->fan.count ? argc : x->fan.count - 1;
    for (long i = m; i >= 1; i--)
        give(elements(x) + i, argv + i - 1);
    atom a;
    atom_setsym(&a, s);
    give(elements(x), &a);
}

void unpack_bang(t_unpack *x)
{
    for (long i = x->fan.count - 1; i >= 0; i--) {
        // give writes this same slot, so it is handed a copy rather than the slot itself.
        atom a = elements(x)[i].stored;
        give(elements(x) + i, &a);
    }
}

void unpack_assist(t_unpack *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "List to be Unpacked");
    else
        assist(text, "Element %ld of List", index + 1);
}

} // namespace

VEK_BEGIN_C

void *unpack_new(symbol *, long argc, atom *argv)
{
    // Makes sure the class exists before object_alloc uses it.
    unpack_initclass();
    t_unpack *x = (t_unpack *)object_alloc(s_unpack_class);
    if (!x)
        return nullptr;
    long n = argc > 0 ? argc : 2;
    unpack_entry *e = (unpack_entry *)sysmem_newptrclear(n * (long)sizeof(unpack_entry));
    if (!e) {
        object_free(x);
        return nullptr;
    }
    x->fan.entries = e;
    x->fan.count = n;
    // The symbols i and f stand for a zero of their type; any other argument sets both kind and
    // starting value, so 5 makes an int element that a bang sends as 5.
    for (long i = 0; i < n; i++) {
        const atom *arg = argc > 0 ? argv + i : nullptr;
        if (!arg)
            atom_setlong(&e[i].stored, 0);
        else if (arg->a_type == ATOM_SYM && arg->a_w.w_sym == VEK_SYM("i"))
            atom_setlong(&e[i].stored, 0);
        else if (arg->a_type == ATOM_SYM && arg->a_w.w_sym == VEK_SYM("f"))
            atom_setfloat(&e[i].stored, 0);
        else
            e[i].stored = *arg;
        e[i].kind = e[i].stored.a_type;
    }
    for (long i = n - 1; i >= 0; i--)
        e[i].out = outlet_new(x, e[i].kind == ATOM_LONG ? "int" : e[i].kind == ATOM_FLOAT ? "float" : nullptr);
    return x;
}

void unpack_initclass(void)
{
    if (s_unpack_class)
        return;
    vekclass *c = class_new("unpack", (method)unpack_new, (method)fan_free, sizeof(t_unpack), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)unpack_bang, "bang", 0);
    class_addmethod(c, (method)unpack_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)unpack_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)unpack_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)unpack_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)unpack_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_unpack_class = c;
}

VEK_END_C
