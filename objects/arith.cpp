/* The seventeen two-operand operators ("+" to "<<"), each an integer class
 * and, for ten of them, a float class of the same name that the integer
 * class's constructor picks when its first argument is a float.
 *
 * Every method is instantiated per operator, so the hot "int" path is one
 * store, the operation and the outlet call. Integer arithmetic wraps in 64
 * bits; the right operand of "/" and "%" is never 0, and the one quotient
 * that overflows (the most negative value by -1) is computed without
 * dividing. */
#include "objects/common.h"
#include "kernel/once.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <mutex>

namespace {

using namespace vekobj;

enum opcode { PLUS, MINUS, TIMES, DIV, GT, GE, LT, LE, EQ, NE, LAND, BAND, LOR, BOR, MOD, SHR, SHL, NOPS };

struct opinfo {
    const char *name;
    const char *file;
    bool hasfloat;
    const char *floatoutlet;   /* declared type of the float class's outlet */
};

const opinfo k_ops[NOPS] = {
    {"+", "plus", true, "float"},           {"-", "minus", true, "float"},
    {"*", "times", true, "float"},          {"/", "div", true, "float"},
    {">", "greaterthan", true, "int"},      {">=", "greaterthaneq", true, "int"},
    {"<", "lessthan", true, "int"},         {"<=", "lessthaneq", true, "int"},
    {"==", "equals", true, "int"},          {"!=", "notequals", true, "int"},
    {"&&", "logand", false, nullptr},       {"&", "bitand", false, nullptr},
    {"||", "logor", false, nullptr},        {"|", "bitor", false, nullptr},
    {"%", "modulo", true, "int"},           {">>", "shiftright", false, nullptr},
    {"<<", "shiftleft", false, nullptr},
};

constexpr bool is_fuzzy(int op) { return op == GE || op == LE || op == EQ || op == NE; }
constexpr bool is_comparison(int op) { return op >= GT && op <= NE; }
constexpr bool guards_zero(int op) { return op == DIV || op == MOD; }

/* Each record's one outlet is the header's. The int send reads left, right
 * and the outlet's mirrored call: one record. */
struct ibinop {
    object ob;
    t_atom_long left;
    t_atom_long right;
    outlet_mirror sent;
};

struct fbinop {
    object ob;
    double left;
    double right;      /* "/" keeps the reciprocal */
    outlet_numbermirror sent;
};

/* The fuzzy comparisons add their attribute's value and epsilon. */
struct fuzzybinop {
    fbinop op;
    atom fuzzy;
    double epsilon;
};

template <int OP>
constexpr long fbinop_size()
{
    return is_fuzzy(OP) ? sizeof(fuzzybinop) : sizeof(fbinop);
}

vekclass *s_iclass[NOPS], *s_fclass[NOPS];

template <int OP>
inline t_atom_long icompute(t_atom_long l, t_atom_long r)
{
    typedef t_atom_ulong u;
    switch (OP) {
    case PLUS: return (t_atom_long)((u)l + (u)r);
    case MINUS: return (t_atom_long)((u)l - (u)r);
    case TIMES: return (t_atom_long)((u)l * (u)r);
    case DIV:
        if (r == -1)
            return (t_atom_long)(0 - (u)l); /* wraps for the most negative value */
        return r ? l / r : l;
    case GT: return l > r;
    case GE: return l >= r;
    case LT: return l < r;
    case LE: return l <= r;
    case EQ: return l == r;
    case NE: return l != r;
    case LAND: return l && r;
    case BAND: return l & r;
    case LOR: return l || r;
    case BOR: return l | r;
    case MOD: return r == -1 || r == 0 ? 0 : l % r;
    case SHR: return l >> (r & 63);
    case SHL: return (t_atom_long)((u)l << (r & 63));
    default: return 0;
    }
}

template <int OP>
inline double fcompute(double l, double r)
{
    switch (OP) {
    case PLUS: return l + r;
    case MINUS: return l - r;
    case TIMES: return l * r;
    case DIV: return l * r;
    case GT: return l > r;
    case GE: return l >= r;
    case LT: return l < r;
    case LE: return l <= r;
    case EQ: return l == r;
    case NE: return l != r;
    case MOD: return std::fmod(l, r);
    default: return 0;
    }
}

/* ---- integer instances ---- */

template <int OP>
void ibinop_bang(ibinop *x)
{
    outlet_int_mirrored_first(&x->sent, icompute<OP>(x->left, x->right), &x->ob.o_outlet);
}

/* A chain of operators runs its int methods hop after hop: aligned to a
 * cache line, their few instructions sit the same way in the fetch blocks
 * whatever code around them grows or shrinks, so a change elsewhere does
 * not move a chain's time per message. */
template <int OP>
__attribute__((aligned(64))) void ibinop_int(ibinop *x, t_atom_long n)
{
    x->left = n;
    outlet_int_mirrored_first(&x->sent, icompute<OP>(n, x->right), &x->ob.o_outlet);
}

/* ibinop_int entered by a mirrored hop, which hands on the thread's hop
 * count and limit. */
template <int OP>
__attribute__((aligned(64))) void *ibinop_int_hop(ibinop *x, t_atom_long n, long hops, char *limit)
{
    x->left = n;
    return outlet_int_mirrored_from(&x->sent, icompute<OP>(n, x->right), &x->ob.o_outlet, hops, limit);
}

template <int OP>
void ibinop_float(ibinop *x, double f)
{
    ibinop_int<OP>(x, (t_atom_long)f);
}

template <int OP>
void *ibinop_float_hop(ibinop *x, double f, long hops, char *limit)
{
    return ibinop_int_hop<OP>(x, (t_atom_long)f, hops, limit);
}

void ibinop_set(ibinop *x, t_atom_long n)
{
    x->left = n;
}

template <int OP>
void ibinop_in1(ibinop *x, t_atom_long n)
{
    x->right = guards_zero(OP) && n == 0 ? 1 : n;
}

/* ---- float instances ---- */

/* The result through the outlet's mirror, where the thread's hop count is
 * hops and its limit limit: a float, or the int of a comparison. */
template <int OP>
void *fbinop_send(fbinop *x, double result, long hops, char *limit)
{
    if (OP == MOD || !is_comparison(OP))
        return outlet_float_mirrored_from(&x->sent, result, &x->ob.o_outlet, hops, limit);
    return outlet_int_mirrored_from(&x->sent.m, (t_atom_long)result, &x->ob.o_outlet, hops, limit);
}

template <int OP>
void fbinop_bang(fbinop *x)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    fbinop_send<OP>(x, fcompute<OP>(x->left, x->right), hops, limit);
}

/* fbinop_int and fbinop_float entered by a mirrored hop, which hands on the
 * thread's hop count and limit. */
template <int OP>
void *fbinop_int_hop(fbinop *x, t_atom_long n, long hops, char *limit)
{
    x->left = (double)n;
    return fbinop_send<OP>(x, fcompute<OP>(x->left, x->right), hops, limit);
}

/* Only a float at the left inlet compares within the epsilon. */
template <int OP>
void *fbinop_float_hop(fbinop *x, double f, long hops, char *limit)
{
    x->left = f;
    if (!is_fuzzy(OP) || ((fuzzybinop *)x)->epsilon == 0)
        return fbinop_send<OP>(x, fcompute<OP>(f, x->right), hops, limit);
    bool equal = fuzzy_floatcmp(f, x->right, ((fuzzybinop *)x)->epsilon) != 0;
    bool result = OP == EQ ? equal : OP == NE ? !equal : OP == GE ? (f >= x->right || equal) : (f <= x->right || equal);
    return outlet_int_mirrored_from(&x->sent.m, result, &x->ob.o_outlet, hops, limit);
}

template <int OP>
void fbinop_int(fbinop *x, t_atom_long n)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    fbinop_int_hop<OP>(x, n, hops, limit);
}

template <int OP>
void fbinop_float(fbinop *x, double f)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    fbinop_float_hop<OP>(x, f, hops, limit);
}

void fbinop_set(fbinop *x, double f)
{
    x->left = f;
}

template <int OP>
void fbinop_ft1(fbinop *x, double f)
{
    x->right = OP == DIV ? 1.0 / f : f;
}

t_vek_err fbinop_fuzzy_set(fuzzybinop *x, void *, long argc, atom *argv)
{
    return fuzzy_store(&x->fuzzy, &x->epsilon, argc, argv);
}

/* ---- shared by both kinds ---- */

void binop_assist(object *x, void *, long kind, long index, char *text)
{
    char name[256];
    strncpy_zero(name, object_classname(x)->name, sizeof name);
    if (kind == ASSIST_OUTLET)
        assist(text, "Result = Left %s Right", name);
    else if (index == 0)
        assist(text, "Set Left Operand, Trigger the Calculation");
    else if (index == 1)
        assist(text, "Set Right Operand");
    else
        assist(text, "%s", "");
}

long binop_opname(object *x, char *text)
{
    if (text)
        strncpy_zero(text, object_classname(x)->name, 256);
    return 0;
}

template <int OP>
void *binop_new(symbol *, long argc, atom *argv)
{
    atom first;
    if (argc > 0)
        first = argv[0];
    else
        atom_setlong(&first, 0);
    if (first.a_type == ATOM_FLOAT) {
        if (!s_fclass[OP]) {
            object_error(newbox(), "int only");
            return nullptr;
        }
        fbinop *x = (fbinop *)object_alloc(s_fclass[OP]);
        if (!x)
            return nullptr;
        outlet_numbermirror_attach(outlet_new(x, k_ops[OP].floatoutlet), &x->sent);
        inlet4(x, x, "float", "ft1");
        double r = first.a_w.w_float;
        if (OP == DIV)
            r = 1.0 / r;
        else if (OP == MOD && r == 0)
            r = 1.0;
        x->right = r;
        if (is_fuzzy(OP)) {
            atom_setfloat(&((fuzzybinop *)x)->fuzzy, 0.0);
            attr_args_process(x, (short)argc, argv);
        }
        return x;
    }
    ibinop *x = (ibinop *)object_alloc(s_iclass[OP]);
    if (!x)
        return nullptr;
    outlet_mirror_attach(outlet_new(x, "int"), &x->sent);
    inlet4(x, x, "int", "in1");
    x->right = first.a_type == ATOM_LONG ? first.a_w.w_long : 0;
    if (guards_zero(OP) && x->right == 0)
        x->right = 1;
    return x;
}

void add_common(vekclass *c)
{
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)binop_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, (method)binop_opname, "opname", ATOM_CANT, 0);
}

template <int OP>
void mkfix()
{
    const opinfo &info = k_ops[OP];
    vekclass *c = class_new(info.name, (method)binop_new<OP>, nullptr, sizeof(ibinop), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)ibinop_int<OP>, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)ibinop_bang<OP>, "bang", 0);
    class_addmethod(c, (method)ibinop_set, "set", ATOM_LONG, 0);
    class_addmethod(c, (method)ibinop_float<OP>, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)ibinop_in1<OP>, "in1", ATOM_LONG, 0);
    outlet_mirror_hopentry((void *(*)(void *, t_atom_long))(method)ibinop_int<OP>,
                           (outlet_mirror_call)ibinop_int_hop<OP>);
    outlet_mirror_fhopentry((void *(*)(void *, double))(method)ibinop_float<OP>,
                            (outlet_mirror_fcall)ibinop_float_hop<OP>);
    add_common(c);
    register_box(c);
    s_iclass[OP] = c;
}

template <int OP>
void mkflt_setup()
{
    const opinfo &info = k_ops[OP];
    vekclass *c = class_new(info.name, (method)binop_new<OP>, nullptr, fbinop_size<OP>(), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)fbinop_int<OP>, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)fbinop_bang<OP>, "bang", 0);
    class_addmethod(c, (method)fbinop_set, "set", ATOM_FLOAT, 0);
    class_addmethod(c, (method)fbinop_float<OP>, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)fbinop_ft1<OP>, "ft1", ATOM_FLOAT, 0);
    outlet_mirror_hopentry((void *(*)(void *, t_atom_long))(method)fbinop_int<OP>,
                           (outlet_mirror_call)fbinop_int_hop<OP>);
    outlet_mirror_fhopentry((void *(*)(void *, double))(method)fbinop_float<OP>,
                            (outlet_mirror_fcall)fbinop_float_hop<OP>);
    add_common(c);
    if (is_fuzzy(OP)) {
        _attr *a = declare_attr(c, "fuzzy", "atom", offsetof(fuzzybinop, fuzzy), "Fuzzy floating-point comparison epsilon",
                                nullptr, nullptr, false);
        object_method(a, VEK_SYM("setmethod"), VEK_SYM("set"), (method)fbinop_fuzzy_set);
        class_attr_addattr_parse(c, "fuzzy", "default", VEK_SYM("atom"), 0, "0.");
    }
    /* the integer class holds the name; the float class is reached only
     * through its constructor */
    s_fclass[OP] = c;
}

template <int OP>
void make()
{
    if (k_ops[OP].hasfloat)
        mkflt_setup<OP>();
    mkfix<OP>();
}

template <int... OPS>
void make_all(std::integer_sequence<int, OPS...>)
{
    (make<OPS>(), ...);
}

} // namespace

VEK_BEGIN_C

void binop_initclass(void)
{
    if (s_iclass[0])
        return;
    binop_names_init();
    make_all(std::make_integer_sequence<int, NOPS>());
}

void binop_names_init(void)
{
    vek_once([] {
        for (const opinfo &info : k_ops)
            nametab_add(gensym(info.name), gensym(info.file), VEK_SYM(""), 0);
    });
}

VEK_END_C
