/* Small numeric objects: abs, accum and change. Each picks int or float
 * behaviour from its first argument once, at creation.
 *
 * accum keeps its value as a double in both modes and rounds only when it
 * sends in int mode; change keeps its last value as an atom so that the
 * type of the latest input decides how the next one is compared. */
#include "objects/common.h"

#include <cmath>

namespace {

using namespace vekobj;

struct t_abs {
    object ob;
    long mode;      /* 1 int, 2 float */
    outlet *out;
};

struct t_accum {
    object ob;
    outlet *out;
    // A double holds whole numbers exactly only up to 2^53; larger ints may lose their low digits
    // even in int mode.
    double value;
    char floatmode;
};

struct t_change {
    object ob;
    char mode;      /* 0 changed values, 1 -1 on decreases, 2 1 on increases */
    // Whether last is non-zero. It must be updated with last, since the transition outlets are
    // judged against it.
    char nonzero;
    // Set only by a float first argument; without it float input is truncated to int before
    // comparing.
    char floatinput;
    atom last;
    outlet *zeroout;
    outlet *nonzeroout;
    outlet *out;
};

vekclass *s_abs_class, *s_accum_class, *s_change_class;

// A missing argument or one of another type counts as int.
bool float_first(long argc, const atom *argv)
{
    return argc > 0 && argv[0].a_type == ATOM_FLOAT;
}

/* ---- abs ---- */

t_atom_ulong magnitude(t_atom_long n)
{
    // Negating in unsigned arithmetic avoids overflow for the most negative number, whose
    // magnitude has no signed counterpart.
    return n < 0 ? 0 - (t_atom_ulong)n : (t_atom_ulong)n;
}

void abs_int(t_abs *x, t_atom_long n)
{
    // The value is narrowed to float precision before it is sent, so 16777217 comes out as
    // 16777216.
    if (x->mode == 2)
        outlet_float(x->out, (double)(float)magnitude(n));
    else
        outlet_int(x->out, (t_atom_long)magnitude(n));
}

void abs_float(t_abs *x, double f)
{
    if (x->mode == 2)
        outlet_float(x->out, std::fabs(f));
    else
        outlet_int(x->out, (t_atom_long)magnitude((t_atom_long)f));
}

void abs_assist(t_abs *, void *, long kind, long index, char *text)
{
    if (index != 0)
        return assist(text, "%s", "");
    assist(text, "%s", kind == ASSIST_INLET ? " Input for Absolute Value" : " Absolute Value of Input");
}

void *abs_new(symbol *, long argc, atom *argv)
{
    t_abs *x = (t_abs *)object_alloc(s_abs_class);
    if (!x)
        return nullptr;
    x->mode = float_first(argc, argv) ? 2 : 1;
    x->out = outlet_new(x, x->mode == 2 ? "float" : "int");
    return x;
}

/* ---- accum ---- */

void accum_bang(t_accum *x)
{
    // The cast truncates, so adding or subtracting a half rounds to nearest with halves away from
    // zero: 2.5 sends 3 and -2.5 sends -3. The stored value keeps its fraction.
    if (x->floatmode)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, (t_atom_long)(x->value >= 0 ? x->value + 0.5 : x->value - 0.5));
}

void accum_int(t_accum *x, t_atom_long n)
{
    x->value = (double)n;
    accum_bang(x);
}

// The fraction is kept in int mode as well: 2.6 sends 3, but later additions and multiplications
// start from 2.6.
void accum_float(t_accum *x, double f)
{
    x->value = f;
    accum_bang(x);
}

// Changes the value without sending it. In int mode the argument passes through an integer, so
// unlike accum_float no fraction is stored; an empty message is ignored.
void accum_set(t_accum *x, symbol *, long argc, atom *argv)
{
    if (argc > 0)
        x->value = x->floatmode ? atom_getfloat(argv) : (double)atom_getlong(argv);
}

void accum_in1(t_accum *x, t_atom_long n)
{
    x->value += (double)n;
}

void accum_ft1(t_accum *x, double f)
{
    x->value += f;
}

// Like the adding inlet, this changes the value silently; the result goes out on the next bang. In
// int mode 5 times 0.5 is stored as 2.5 and a bang sends 3.
void accum_in2(t_accum *x, double f)
{
    x->value *= f;
}

void accum_assist(t_accum *, void *, long kind, long index, char *text)
{
    static const char *const inlets[] = {" int Sets and Outputs Value, bang Outputs Value",
                                         " Add Input to Current Value", " Multiplies Current Value by Input"};
    if (kind == ASSIST_OUTLET)
        assist(text, " Accumulator Output");
    else
        assist(text, "%s", index >= 0 && index < 3 ? inlets[index] : "");
}

void *accum_new(symbol *, long argc, atom *argv)
{
    // A first argument that is not a number stops creation before anything is allocated.
    if (argc > 0 && argv[0].a_type != ATOM_LONG && argv[0].a_type != ATOM_FLOAT) {
        error("accum: bad input arg");
        return nullptr;
    }
    t_accum *x = (t_accum *)object_alloc(s_accum_class);
    if (!x)
        return nullptr;
    x->floatmode = float_first(argc, argv);
    x->value = argc > 0 ? atom_getfloat(argv) : 0;
    x->out = outlet_new(x, x->floatmode ? "float" : "int");
    // Inlets are added from right to left, so the multiplier comes first. The mode then decides
    // whether the middle inlet takes floats through ft1 or ints through in1.
    inlet4(x, x, "float", "in2");
    if (x->floatmode)
        inlet4(x, x, "float", "ft1");
    else
        inlet4(x, x, "int", "in1");
    return x;
}

/* ---- change ---- */

bool atom_nonzero(const atom *a)
{
    return a->a_type == ATOM_FLOAT ? a->a_w.w_float != 0 : a->a_w.w_long != 0;
}

/* -1, 0 or 1 for less, equal (or unordered), greater. */
int compare(const atom *v, const atom *l)
{
    // Two ints are compared as ints because large neighbours such as 2^53 and 2^53 + 1 would look
    // equal as doubles. Mixed types are compared as doubles, so 3 equals 3.0.
    if (v->a_type == ATOM_LONG && l->a_type == ATOM_LONG)
        return (v->a_w.w_long > l->a_w.w_long) - (v->a_w.w_long < l->a_w.w_long);
    double a = atom_getfloat(v), b = atom_getfloat(l);
    return (a > b) - (a < b);
}

// An equal value is dropped entirely and does not even change the type kept in last. NaN compares
// as equal, so it is dropped too.
void change_value(t_change *x, const atom *v)
{
    int d = compare(v, &x->last);
    if (d == 0)
        return;
    // The old state must be saved before the update. The new state is complete before anything is
    // sent, so a value fed back from an outlet is compared with this one.
    bool was = x->nonzero;
    x->last = *v;
    x->nonzero = atom_nonzero(v);
    if (!x->nonzero && was)
        outlet_int(x->zeroout, 1);
    if (x->nonzero && !was)
        outlet_int(x->nonzeroout, 1);
    // The transition outlets have already fired by now. Going from 3 to 0 in mode 1 sends 1 from
    // zeroout and then -1 here; in mode 2 the same step sends nothing here.
    if (x->mode == 0)
        outlet_atoms(x->out, 1, v);
    else if (x->mode == 2 && d == 1)
        outlet_int(x->out, 1);
    else if (x->mode == 1 && d == -1)
        outlet_int(x->out, -1);
}

void change_int(t_change *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    change_value(x, &a);
}

void change_float(t_change *x, double f)
{
    // With int behaviour 2.1 after 2 is no change, because both compare as 2.
    if (!x->floatinput)
        return change_int(x, (t_atom_long)f);
    atom a;
    atom_setfloat(&a, f);
    change_value(x, &a);
}

// Replaces the remembered value without output. The non-zero state moves with it, so the next
// transition is judged from the value set here; anything but a number is ignored.
void change_set(t_change *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || (argv[0].a_type != ATOM_LONG && argv[0].a_type != ATOM_FLOAT) || compare(argv, &x->last) == 0)
        return;
    x->last = argv[0];
    x->nonzero = atom_nonzero(argv);
}

// Any symbol other than + or - gives mode 0, so the mode message can also restore plain change
// reporting.
char mode_of(symbol *s)
{
    return s == VEK_SYM("+") ? 2 : s == VEK_SYM("-") ? 1 : 0;
}

void change_mode(t_change *x, symbol *s)
{
    x->mode = mode_of(s);
}

void change_assist(t_change *, void *, long kind, long index, char *text)
{
    static const char *const outlets[] = {" Number if it Changes", " 1 for Logical Transition from 0 to Non-Zero",
                                          " 1 for Logical Transition from Non-Zero to 0"};
    if (kind == ASSIST_INLET)
        assist(text, " Repeated to Output if Number Changes");
    else
        assist(text, "%s", index >= 0 && index < 3 ? outlets[index] : "");
}

void *change_new(symbol *, long argc, atom *argv)
{
    t_change *x = (t_change *)object_alloc(s_change_class);
    if (!x)
        return nullptr;
    // Without a number argument the memory starts at int 0, so a first input of 0 sends nothing;
    // with the argument 5 a first 5 is swallowed in the same way.
    atom_setlong(&x->last, 0);
    if (argc > 0 && (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT)) {
        x->last = argv[0];
        x->floatinput = argv[0].a_type == ATOM_FLOAT;
        if (argc > 1 && argv[1].a_type == ATOM_SYM)
            x->mode = mode_of(argv[1].a_w.w_sym);
    } else if (argc > 0 && argv[0].a_type == ATOM_SYM) {
        // A symbol in first place sets the mode alone and leaves the start value at int 0.
        x->mode = mode_of(argv[0].a_w.w_sym);
    }
    // Has to come after last is settled; with a start value of 5, a first input of 0 then counts
    // as a transition to zero.
    x->nonzero = atom_nonzero(&x->last);
    // Made in reverse of the order in change_assist, where the changed number is outlet 0. That
    // outlet has no fixed type because it passes on ints or floats.
    x->zeroout = outlet_new(x, "int");
    x->nonzeroout = outlet_new(x, "int");
    x->out = outlet_new(x, nullptr);
    return x;
}

} // namespace

VEK_BEGIN_C

void abs_initclass(void)
{
    if (s_abs_class)
        return;
    vekclass *c = class_new("abs", (method)abs_new, nullptr, sizeof(t_abs), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)abs_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)abs_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)abs_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_abs_class = c;
}

void accum_initclass(void)
{
    if (s_accum_class)
        return;
    vekclass *c = class_new("accum", (method)accum_new, nullptr, sizeof(t_accum), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)accum_bang, "bang", 0);
    class_addmethod(c, (method)accum_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)accum_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)accum_float, "float", ATOM_FLOAT, 0);
    // Both in1 and ft1 are registered for the class, though each object has an inlet for only one
    // of them, chosen in accum_new.
    class_addmethod(c, (method)accum_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)accum_ft1, "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, (method)accum_in2, "in2", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)accum_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    register_box(c);
    s_accum_class = c;
}

void change_initclass(void)
{
    if (s_change_class)
        return;
    vekclass *c = class_new("change", (method)change_new, nullptr, sizeof(t_change), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)change_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)change_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)change_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)change_mode, "mode", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)change_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_change_class = c;
}

VEK_END_C
