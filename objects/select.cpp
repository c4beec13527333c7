/* select (also made as "sel"): bang from the outlet of the first value
 * that matches the input, or the input unchanged from the rightmost outlet.
 * Each value has an inlet of its own that replaces it.
 *
 * "loose" decides whether an int matches a float value by truncation; it
 * starts on only for a box made without arguments and is switched on for
 * good by a number arriving at a value inlet while "matchfloat" is off. */
#include "objects/common.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using namespace vekobj;

constexpr long SMALL = 4;

struct t_select {
    object ob;
    outlet *nomatch;
    outlet_numbermirror sent; /* nomatch's calls */
    long inletnum;
    outlet **outlets;
    atom *values;
    long count;
    char loose;
    char matchfloat;
    char ints;          /* every value an int */
    char few;           /* every value an int, and no more than SMALL of them */
    t_atom_long small[SMALL]; /* the values while few, the first again past them */
    atom fuzzy;
    double epsilon;
};

vekclass *s_select_class;

void values_changed(t_select *x)
{
    x->ints = 1;
    for (long i = 0; i < x->count; i++)
        if (x->values[i].a_type != ATOM_LONG)
            x->ints = 0;
    x->few = x->ints && x->count <= SMALL;
    if (x->few)
        for (long i = 0; i < SMALL; i++)
            x->small[i] = x->values[i < x->count ? i : 0].a_w.w_long;
}

void value_set(t_select *x, long inlet, const atom *a)
{
    if (inlet < 1 || inlet > x->count)
        return;
    x->values[inlet - 1] = *a;
    values_changed(x);
    if ((a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT) && !x->matchfloat)
        x->loose = 1;
}

void value_setsym(t_select *x, long inlet, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    value_set(x, inlet, &a);
}

/* The first value within epsilon of f, or -1. */
__attribute__((noinline)) long match_fuzzy(t_select *x, double f)
{
    for (long i = 0; i < x->count; i++)
        if (fuzzy_floatcmp(f, atom_getfloat(x->values + i), x->epsilon))
            return i;
    return -1;
}

/* A number as matching reads it: n is a float's truncation (as atom_getlong
 * makes it: 0 for NaN and what a long cannot hold). */
struct number {
    bool isfloat;
    double f;
    t_atom_long n;
};

inline number of_int(t_atom_long n) { return {false, (double)n, n}; }
#ifdef __SSE2__
/* The truncation is past the bounds exactly where f is (it is the lowest
 * long where f is NaN or past every long), so it is tested in their place. */
inline number of_float(double f)
{
    t_atom_long n = _mm_cvttsd_si64(_mm_set_sd(f));
    return {true, f, (unsigned long long)n + 9199999999999999999ULL < 18399999999999999999ULL ? n : 0};
}
#else
inline number of_float(double f) { return {true, f, f > -9.2e18 && f < 9.2e18 ? (t_atom_long)f : 0}; }
#endif

/* The first value the number matches, or -1. */
inline long match_number(t_select *x, number in)
{
    if (x->ints) { /* what the loop below matches of int values alone */
        const atom *v = x->values, *end = v + x->count;
        for (; v != end; v++)
            if (v->a_w.w_long == in.n)
                return v - x->values;
        return -1;
    }
    for (long i = 0; i < x->count; i++) {
        const atom *v = x->values + i;
        if (v->a_type == ATOM_LONG && v->a_w.w_long == in.n)
            return i;
        if (v->a_type != ATOM_FLOAT)
            continue;
        if (in.isfloat && v->a_w.w_float == in.f)
            return i;
        if (x->loose && (t_atom_long)v->a_w.w_float == in.n)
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

/* A number at the left inlet, where the thread's hop count is hops and its
 * limit limit (a mirrored hop's, or the thread's own). */
inline void *send_match(t_select *x, long i, number in, long hops, char *limit)
{
    if (i >= 0) {
        vek_thread_keephops(hops);
        return outlet_bang(x->outlets[i]);
    }
    if (in.isfloat)
        return outlet_float_mirrored_from(&x->sent, in.f, &x->nomatch, hops, limit);
    return outlet_int_mirrored_from(&x->sent.m, in.n, &x->nomatch, hops, limit);
}

__attribute__((noinline)) void *test_fuzzy(t_select *x, number in, long hops, char *limit)
{
    return send_match(x, match_fuzzy(x, in.f), in, hops, limit);
}

/* The match loop makes no call, so the common send is a jump. */
inline void *test_number(t_select *x, number in, long hops, char *limit)
{
    if (__builtin_expect(x->matchfloat, 0))
        return test_fuzzy(x, in, hops, limit);
    return send_match(x, match_number(x, in), in, hops, limit);
}

/* A number at a value inlet replaces its value: answers whether it came by one. */
__attribute__((noinline)) bool at_value_inlet(t_select *x, number in, long hops)
{
    vek_thread_keephops(hops);
    long k = inlet_of(x, x->inletnum);
    if (!k)
        return false;
    atom a;
    if (in.isfloat)
        atom_setfloat(&a, in.f);
    else
        atom_setlong(&a, in.n);
    value_set(x, k, &a);
    return true;
}

static_assert(SMALL == 4, "match_few reads four values");

/* The first of few values n is, or -1. */
inline long match_few(const t_select *x, t_atom_long n)
{
    const t_atom_long *v = x->small;
    if (__builtin_expect(!((v[0] == n) | (v[1] == n) | (v[2] == n) | (v[3] == n)), 1))
        return -1;
    return v[0] == n ? 0 : v[1] == n ? 1 : v[2] == n ? 2 : 3;
}

/* A number at the left inlet of a box of few values and no matchfloat:
 * what test_number does, with no frame of its own. */
inline bool takes_few(const t_select *x)
{
    return x->few && !x->inletnum && !x->matchfloat;
}

inline void *send_few(t_select *x, number in, long hops, char *limit)
{
    return send_match(x, match_few(x, in.n), in, hops, limit);
}

/* The hops below off the path of few values. */
__attribute__((noinline)) void *select_int_slow(t_select *x, t_atom_long n, long hops, char *limit)
{
    if (__builtin_expect(x->inletnum != 0, 0) && at_value_inlet(x, of_int(n), hops))
        return nullptr;
    return test_number(x, of_int(n), hops, limit);
}

__attribute__((noinline)) void *select_float_slow(t_select *x, double f, long hops, char *limit)
{
    if (__builtin_expect(x->inletnum != 0, 0) && at_value_inlet(x, of_float(f), hops))
        return nullptr;
    return test_number(x, of_float(f), hops, limit);
}

/* select_int and select_float entered by a mirrored hop. */
void *select_int_hop(t_select *x, t_atom_long n, long hops, char *limit)
{
    if (__builtin_expect(takes_few(x), 1))
        return send_few(x, of_int(n), hops, limit);
    return select_int_slow(x, n, hops, limit);
}

void *select_float_hop(t_select *x, double f, long hops, char *limit)
{
    if (__builtin_expect(takes_few(x), 1))
        return send_few(x, of_float(f), hops, limit);
    return select_float_slow(x, f, hops, limit);
}

void select_int(t_select *x, t_atom_long n)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    select_int_hop(x, n, hops, limit);
}

void select_float(t_select *x, double f)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    select_float_hop(x, f, hops, limit);
}

void select_in1(t_select *x, t_atom_long n)
{
    atom_setlong(x->values, n);
    values_changed(x);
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
    if (x->loose && argc > 1) {
        x->values[0] = argv[1];
        values_changed(x);
    }
    if (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT) {
        char *limit;
        long hops = vek_thread_hops(&limit);
        test_number(x, argv[0].a_type == ATOM_FLOAT ? of_float(argv[0].a_w.w_float) : of_int(argv[0].a_w.w_long),
                    hops, limit);
    }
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
    values_changed(x);
    x->nomatch = outlet_new(x, nullptr);
    outlet_numbermirror_attach(x->nomatch, &x->sent);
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
    outlet_mirror_hopentry((void *(*)(void *, t_atom_long))(method)select_int, (outlet_mirror_call)select_int_hop);
    outlet_mirror_fhopentry((void *(*)(void *, double))(method)select_float, (outlet_mirror_fcall)select_float_hop);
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
