/* The expr box and the exported expression API (expr_new, expr_eval).
 *
 * The box's first inlet sets $1 and evaluates; inlet k (2 to 9) only
 * stores into slot k through the selectors "ink-1", "ftk-1" or "smk-1" of
 * its declared kind, so every inlet up to the highest used variable exists
 * and inlet k always feeds variable k. A slot keeps its declared kind; a
 * value of another kind is converted or refused, never stored raw. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <cstdio>

using namespace vekexpr;

namespace {

using namespace vekobj;

vekclass *s_expr_class;

// Entry n - 2 belongs to inlet n, so "in1" feeds the second inlet. The first inlet needs no entry,
// as it receives plain messages.
const char *const g_expr_fixsyms[EX_SLOTS] = {"in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8", "in9"};
const char *const g_expr_floatsyms[EX_SLOTS] = {"ft1", "ft2", "ft3", "ft4", "ft5", "ft6", "ft7", "ft8", "ft9"};
const char *const g_expr_symsyms[EX_SLOTS] = {"sm1", "sm2", "sm3", "sm4", "sm5", "sm6", "sm7", "sm8", "sm9"};

/* Compiles the atoms into a fresh record of the class; null after posting why not. */
t_expr *expr_compile(long argc, atom *argv)
{
    // The record comes from s_expr_class, so the class must be registered first. The caller owns
    // the result.
    t_expr *x = (t_expr *)object_alloc(s_expr_class);
    if (!x)
        return nullptr;
    char text[EX_TEXTMAX];
    argstostr(argc, argv, text, EX_TEXTMAX);
    // Anything but 0 means the text did not compile; the half-made record is then freed through
    // its class, which runs expr_free on it.
    if (ex_new(x, text) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

/* ---- storing into slots; k counts slots from 1 ---- */

void store_long(t_expr *x, long k, t_atom_long n, bool quiet)
{
    // Only the upper end is tested, so k must be at least 1.
    if (k > EX_SLOTS) {
        object_error(x, "expr_integer: inlet out of range %ld", k);
        return;
    }
    ex_slot &s = x->inlets[k - 1];
    // An integer for a float slot is converted and an integer slot takes it as it is. Slots of
    // another kind refuse it, with an error unless quiet; a slot of kind 0, a variable the
    // expression does not use, ignores it silently.
    if (s.kind == EX_FVAR)
        s.value.v_flt = (double)n;
    else if (s.kind == EX_IVAR)
        s.value.v_int = n;
    else if (s.kind && !quiet)
        object_error(x, "expr_integer: bad type for inlet %ld", k);
}

void store_float(t_expr *x, long k, double f, bool quiet)
{
    if (k > EX_SLOTS) {
        object_error(x, "expr_flt: inlet out of range %ld", k);
        return;
    }
    ex_slot &s = x->inlets[k - 1];
    // The mirror image of store_long: a float for an integer slot goes through trunc_long, so the
    // slot never holds float bits under an integer kind.
    if (s.kind == EX_IVAR)
        s.value.v_int = trunc_long(f);
    else if (s.kind == EX_FVAR)
        s.value.v_flt = f;
    else if (s.kind && !quiet)
        object_error(x, "expr_flt: bad type for inlet %ld", k);
}

/* A symbol from an "sm" message, or from "set" when fromset. */
void store_symbol(t_expr *x, long k, const atom *a, bool fromset)
{
    if (k > EX_SLOTS) {
        object_error(x, "list: inlet out of range %ld", k);
        return;
    }
    ex_slot &s = x->inlets[k - 1];
    if (!s.kind)
        return;
    if (s.kind != EX_SVAR) {
        // In the first position of "set", only a number slot draws the error; other kinds are
        // passed over.
        if (fromset && k == 1) {
            if (s.kind == EX_IVAR || s.kind == EX_FVAR)
                object_error(x, "set: bad type for inlet %ld", k);
        } else {
            object_error(x, "list: bad type for inlet %ld", k);
        }
        return;
    }
    // Null stands for an "sm" message that came without a value; the slot keeps what it had.
    if (!a)
        return;
    if (a->a_type != ATOM_SYM) {
        object_error(x, "list: inlet %ld expects a symbol", k);
        return;
    }
    s.value.v_sym = a->a_w.w_sym;
}

void store_atoms(t_expr *x, long argc, const atom *argv)
{
    // Stores from the last atom to the first: "set 3 2.5" fills slot 2 with 2.5, then slot 1 with
    // 3. Each atom is checked on its own, so one refused value does not stop the others.
    for (long i = argc - 1; i >= 0; i--) {
        long k = i + 1;
        switch (argv[i].a_type) {
        case ATOM_LONG: store_long(x, k, argv[i].a_w.w_long, k == 1); break;
        case ATOM_FLOAT: store_float(x, k, argv[i].a_w.w_float, k == 1); break;
        case ATOM_SYM: store_symbol(x, k, argv + i, true); break;
        default: break;
        }
    }
}

/* ---- the box ---- */

void expr_bang(t_expr *x)
{
    // When evaluation fails nothing is sent. A symbol result has no outlet message here and ends
    // in the error below, whereas expr_eval can return it.
    if (!ex_eval(x, x->vector, &x->result))
        return;
    if (x->result.ex_type == EX_INT)
        outlet_int(x->out, x->result.ex_cont.v_int);
    else if (x->result.ex_type == EX_FLOAT)
        outlet_float(x->out, x->result.ex_cont.v_flt);
    else
        object_error(x, "bang: unrecognized result %ld", x->result.ex_type);
}

void expr_int(t_expr *x, t_atom_long n)
{
    // Quiet, because a number in the first inlet also serves as a trigger: if $1 is a symbol or
    // unused, the number is dropped and the expression is still evaluated.
    store_long(x, 1, n, true);
    expr_bang(x);
}

void expr_float(t_expr *x, double f)
{
    store_float(x, 1, f, true);
    expr_bang(x);
}

void expr_symbol(t_expr *x, symbol *, long argc, atom *argv)
{
    // Only the first atom is used, and without one the expression runs on the stored values.
    if (argc > 0)
        store_atoms(x, 1, argv);
    expr_bang(x);
}

void expr_set(t_expr *x, symbol *, long argc, atom *argv)
{
    store_atoms(x, argc, argv);
}

/* The digit of an "in", "ft" or "sm" selector is the slot number less one. */
long slot_of(symbol *sel)
{
    // "ft3" gives 3 + 1 = 4, the slot of the fourth inlet. This reads a single digit, so the
    // selectors cannot go past 9.
    return sel->name[2] - '0' + 1;
}

void expr_inlet_int(t_expr *x, symbol *sel, long, atom *argv)
{
    store_long(x, slot_of(sel), atom_getlong(argv), false);
}

void expr_inlet_float(t_expr *x, symbol *sel, long, atom *argv)
{
    store_float(x, slot_of(sel), atom_getfloat(argv), false);
}

void expr_inlet_symbol(t_expr *x, symbol *sel, long argc, atom *argv)
{
    store_symbol(x, slot_of(sel), argc > 0 ? argv : nullptr, false);
}

void expr_assist(t_expr *, void *, long kind, long index, char *text)
{
    if (kind != ASSIST_INLET)
        assist(text, " Expression Result");
    else if (index == 0)
        assist(text, " Evaluate Expression, int $i1, float $f1, table $s1");
    else
        assist(text, "int $i%ld, float $f%ld, table $s%ld", index + 1, index + 1, index + 1);
}

void *c_expr_new(symbol *, long argc, atom *argv)
{
    if (argc <= 0) {
        // The error is posted on newbox() because this box does not exist yet.
        object_error(newbox(), "missing an expression");
        return nullptr;
    }
    t_expr *x = expr_compile(argc, argv);
    if (!x)
        return nullptr;
    bool higher = false;
    // Runs from the highest variable down, so inlets are made right to left. Once one exists, each
    // unused variable below it gets an integer inlet to hold its place. For "$i1 + $f4", inlet 4
    // is made as "ft3", then 3 and 2 as "in2" and "in1", while 5 to 9 get none.
    for (int n = EX_SLOTS; n >= 2; n--) {
        long kind = x->inlets[n - 1].kind;
        if (kind == EX_SIGVAR) {
            object_error(x, "bad type (%lx) inlet = %d\n", kind, n - 1);
            continue;
        }
        if (kind == EX_FVAR)
            inlet4(x, x, "float", g_expr_floatsyms[n - 2]);
        else if (kind == EX_SVAR)
            inlet4(x, x, "symbol", g_expr_symsyms[n - 2]);
        else if (kind == EX_IVAR || higher)
            inlet4(x, x, "int", g_expr_fixsyms[n - 2]);
        else
            continue;
        higher = true;
    }
    // The outlet has no fixed type, as a result may be an integer or a float.
    x->out = outlet_new(x, nullptr);
    return x;
}

void expr_free(t_expr *x)
{
    sysmem_freeptr(x->vector);
}

// Registers one handler under a whole row of selectors; the handler finds its slot again from the
// selector's digit.
void method_range(vekclass *c, method fn, const char *const *names, short type)
{
    for (int i = 0; i < EX_SLOTS; i++)
        class_addmethod(c, fn, names[i], type, 0);
}

} // namespace

VEK_BEGIN_C

void expr_initclass(void)
{
    if (s_expr_class)
        return;
    vekclass *c = class_new("expr", (method)c_expr_new, (method)expr_free, sizeof(t_expr), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)expr_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)expr_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)expr_bang, "bang", 0);
    class_addmethod(c, (method)expr_symbol, "symbol", ATOM_GIMME, 0);
    method_range(c, (method)expr_inlet_int, g_expr_fixsyms, ATOM_GIMME);
    method_range(c, (method)expr_inlet_float, g_expr_floatsyms, ATOM_GIMME);
    method_range(c, (method)expr_inlet_symbol, g_expr_symsyms, ATOM_GIMME);
    class_addmethod(c, (method)expr_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)expr_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    register_box(c);
    s_expr_class = c;
}

void *expr_new(long argc, atom *argv, atom *types)
{
    class_findbyname(VEK_SYM("box"), VEK_SYM("expr"));
    // The caller owns the returned record. Unlike the box it gets no inlets and no outlet, so it
    // is meant for expr_eval and not for messages that send a result.
    t_expr *x = expr_compile(argc, argv);
    if (!x) {
        char text[EX_TEXTMAX];
        argstostr(argc, argv, text, EX_TEXTMAX);
        error("bad expression %s", text);
        return nullptr;
    }
    for (int k = 0; k < EX_SLOTS; k++) {
        short type;
        switch (x->inlets[k].kind) {
        case 0: type = ATOM_NOTHING; break;
        case EX_IVAR: type = ATOM_LONG; break;
        case EX_FVAR: type = ATOM_FLOAT; break;
        case EX_SVAR: type = ATOM_SYM; break;
        case EX_SIGVAR: type = ATOM_OBJ; break;
        default:
            object_error(x, "expr: bad type (%lx) inlet = %d", x->inlets[k].kind, k + 1);
            object_free(x);
            return nullptr;
        }
        // types may be null. Otherwise it must have room for EX_SLOTS atoms: each gets the type
        // its variable expects, ATOM_NOTHING for an unused one, with the value cleared.
        if (types) {
            types[k].a_type = type;
            types[k].a_w.w_long = 0;
        }
    }
    return x;
}

long expr_eval(void *o, long argc, atom *argv, atom *result)
{
    // Each test guards the next: the object must be valid before its class is read, and the class
    // must match before the cast.
    if (!o || !s_expr_class || !object_valid(o) || object_class(o) != s_expr_class) {
        error("invalid object for expr_eval");
        return 0;
    }
    t_expr *x = (t_expr *)o;
    for (long k = 1; k <= EX_SLOTS; k++) {
        ex_slot &s = x->inlets[k - 1];
        if (k > argc) {
            s.value.v_int = 0;
            s.kind = EX_IVAR;
            continue;
        }
        const atom &a = argv[k - 1];
        // Unlike the box, nothing is converted here. An atom whose type differs from the slot's
        // kind is passed over, and the slot keeps its earlier value.
        if (a.a_type == ATOM_LONG && s.kind == EX_IVAR)
            s.value.v_int = a.a_w.w_long;
        else if (a.a_type == ATOM_FLOAT && s.kind == EX_FVAR)
            s.value.v_flt = a.a_w.w_float;
        else if (a.a_type == ATOM_SYM && s.kind == EX_SVAR)
            s.value.v_sym = a.a_w.w_sym;
    }
    // Returns 0 and leaves result untouched when the evaluation fails.
    if (!ex_eval(x, x->vector, &x->result))
        return 0;
    switch (x->result.ex_type) {
    case EX_INT: atom_setlong(result, x->result.ex_cont.v_int); break;
    case EX_FLOAT: atom_setfloat(result, x->result.ex_cont.v_flt); break;
    case EX_SYM: atom_setsym(result, x->result.ex_cont.v_sym); break;
    case EX_END:
        result->a_type = ATOM_NOTHING;
        result->a_w.w_long = 0;
        break;
    default:
        // An unknown result type is reported and handed back as integer 0, and the call still
        // returns 1.
        object_error(x, "extoa: unknown expr type %ld", x->result.ex_type);
        atom_setlong(result, 0);
        break;
    }
    return 1;
}

VEK_END_C
