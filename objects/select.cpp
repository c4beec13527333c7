/* select (also made as "sel"): bang from the outlet of the first value
 * that matches the input, or the input unchanged from the rightmost outlet.
 * Each value has an inlet of its own that replaces it.
 *
 * "loose" decides whether an int matches a float value by truncation; it
 * starts on only for a box made without arguments and is switched on for
 * good by a number arriving at a value inlet while "matchfloat" is off. */
#include "objects/common.h"

namespace {

using namespace vekobj;

struct t_select {
    object ob;
    outlet *nomatch;
    long inletnum;
    outlet **outlets;
    atom *values;
    long count;
    char loose;
    char matchfloat;
    atom fuzzy;
    double epsilon;
};

vekclass *s_select_class;

void value_set(t_select *x, long inlet, const atom *a)
{
    if (inlet < 1 || inlet > x->count)
        return;
    x->values[inlet - 1] = *a;
    if ((a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT) && !x->matchfloat)
        x->loose = 1;
}

void value_setsym(t_select *x, long inlet, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    value_set(x, inlet, &a);
}

/* The first value within epsilon of the number, or -1. */
__attribute__((noinline)) long match_fuzzy(t_select *x, const atom *in)
{
    double f = atom_getfloat(in);
    for (long i = 0; i < x->count; i++)
        if (fuzzy_floatcmp(f, atom_getfloat(x->values + i), x->epsilon))
            return i;
    return -1;
}

/* The first value the number matches, or -1. */
long match_number(t_select *x, const atom *in)
{
    if (x->matchfloat)
        return match_fuzzy(x, in);
    t_atom_long n = in->a_type == ATOM_LONG ? in->a_w.w_long : atom_getlong(in);
    for (long i = 0; i < x->count; i++) {
        const atom *v = x->values + i;
        if (v->a_type == ATOM_LONG && v->a_w.w_long == n)
            return i;
        if (v->a_type != ATOM_FLOAT)
            continue;
        if (in->a_type == ATOM_FLOAT && v->a_w.w_float == in->a_w.w_float)
            return i;
        if (x->loose && (t_atom_long)v->a_w.w_float == n)
            return i;
    }
    return -1;
}

long match_symbol(t_select *x, symbol *s)
{
    for (long i = 0; i < x->count; i++)
        if (x->values[i].a_type == ATOM_SYM && x->values[i].a_w.w_sym == s)
            return i;
    return -1;
}

void test_number(t_select *x, const atom *in)
{
    long i = match_number(x, in);
    if (i >= 0)
        outlet_bang(x->outlets[i]);
    else if (in->a_type == ATOM_FLOAT)
        outlet_float(x->nomatch, in->a_w.w_float);
    else
        outlet_int(x->nomatch, in->a_w.w_long);
}

void select_int(t_select *x, t_atom_long n)
{
    atom a;
    a.a_type = ATOM_LONG;
    a.a_w.w_long = n;
    if (long in = inlet_of(x, x->inletnum))
        return value_set(x, in, &a);
    test_number(x, &a);
}

void select_float(t_select *x, double f)
{
    atom a;
    a.a_type = ATOM_FLOAT;
    a.a_w.w_float = f;
    if (long in = inlet_of(x, x->inletnum))
        return value_set(x, in, &a);
    test_number(x, &a);
}

void select_in1(t_select *x, t_atom_long n)
{
    atom_setlong(x->values, n);
}

void select_symbol(t_select *x, symbol *s)
{
    if (long in = inlet_of(x, x->inletnum))
        return value_setsym(x, in, s);
    long i = match_symbol(x, s);
    if (i >= 0)
        return (void)outlet_bang(x->outlets[i]);
    atom a;
    atom_setsym(&a, s);
    outlet_anything(x->nomatch, VEK_SYM("symbol"), 1, &a);
}

void select_bang(t_select *x)
{
    select_symbol(x, VEK_SYM("bang"));
}

void select_anything(t_select *x, symbol *s, long argc, atom *argv)
{
    if (long in = inlet_of(x, x->inletnum))
        return value_setsym(x, in, s);
    long i = match_symbol(x, s);
    if (i >= 0)
        outlet_bang(x->outlets[i]);
    else
        outlet_anything(x->nomatch, s, argc, argv);
}

void select_list(t_select *x, symbol *, long argc, atom *argv)
{
    if (inlet_of(x, x->inletnum) || argc < 1)
        return;
    if (x->loose && argc > 1)
        x->values[0] = argv[1];
    if (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT)
        test_number(x, argv);
    else
        select_anything(x, atom_getsym(argv), 0, nullptr);
}

t_vek_err select_fuzzy_set(t_select *x, void *, long argc, atom *argv)
{
    return fuzzy_store(&x->fuzzy, &x->epsilon, argc, argv);
}

void value_text(const atom *a, char *buf, long size)
{
    atom_gettext(1, a, &size, &buf, 0);
}

void select_assist(t_select *x, void *, long kind, long index, char *text)
{
    char value[256] = "";
    if (kind == ASSIST_INLET) {
        if (index == 0)
            return assist(text, "Value to be Tested");
        if (index <= x->count)
            value_text(x->values + index - 1, value, sizeof value);
        return assist(text, "Set Value (%s) to Match", value);
    }
    if (index >= 0 && index < x->count) {
        value_text(x->values + index, value, sizeof value);
        return assist(text, "bang if Input Matches %s", value);
    }
    assist(text, "Input if Input Doesn't Match");
}

} // namespace

VEK_BEGIN_C

void *select_new(symbol *, long argc, atom *argv)
{
    select_initclass();
    t_select *x = (t_select *)object_alloc(s_select_class);
    if (!x)
        return nullptr;
    long n = attr_args_offset((short)argc, argv);
    x->count = n > 0 ? n : 1;
    x->loose = argc <= 0;
    x->values = (atom *)sysmem_newptrclear(x->count * (long)sizeof(atom));
    x->outlets = (outlet **)sysmem_newptrclear(x->count * (long)sizeof(outlet *));
    if (!x->values || !x->outlets) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < x->count; i++) {
        if (n > 0)
            x->values[i] = argv[i];
        else
            atom_setlong(x->values + i, 0);
    }
    x->nomatch = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; i--)
        x->outlets[i] = outlet_new(x, "bang");
    for (long i = x->count; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    atom_setfloat(&x->fuzzy, 0.0);
    attr_args_process(x, (short)argc, argv);
    return x;
}

static void select_free(t_select *x)
{
    sysmem_freeptr(x->values);
    sysmem_freeptr(x->outlets);
}

void select_initclass(void)
{
    if (s_select_class)
        return;
    vekclass *c = class_new("select", (method)select_new, (method)select_free, sizeof(t_select), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)select_bang, "bang", 0);
    class_addmethod(c, (method)select_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)select_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)select_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)select_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)select_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)select_symbol, "symbol", ATOM_SYM, 0);
    class_addmethod(c, (method)select_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);

    _attr *matchfloat = declare_attr(c, "matchfloat", "char", offsetof(t_select, matchfloat), "Match Float Values",
                                     "onoff", nullptr, false);
    attr_setting(c, "matchfloat", "introduced", "8.3.0");
    _attr *exact = (_attr *)object_clone(matchfloat);
    object_method(exact, VEK_SYM("setname"), VEK_SYM("exact"));
    class_addattr(c, exact);
    attr_setting(c, "exact", "alias", "matchfloat");
    _attr *fuzzy = declare_attr(c, "fuzzy", "atom", offsetof(t_select, fuzzy), "Fuzzy floating-point comparison epsilon",
                                nullptr, nullptr, false);
    object_method(fuzzy, VEK_SYM("setmethod"), VEK_SYM("set"), (method)select_fuzzy_set);
    class_attr_addattr_parse(c, "fuzzy", "default", VEK_SYM("atom"), 0, "0.");
    register_box(c);
    s_select_class = c;
}

VEK_END_C
