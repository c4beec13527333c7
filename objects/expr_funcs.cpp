/* The function table of the expression language: each row a name, a fixed
 * argument count and a function from the evaluated argument nodes to one
 * result node. The parser has checked every call's argument count, so a
 * function always gets exactly its row's count of nodes. Table functions
 * report through run_err and still yield an integer. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <cmath>

namespace vekexpr {

using vekobj::trunc_long;

namespace {

/* An argument as a double (floats as they are, anything else by its value word). */
double real(const ex_ex &a)
{
    return a.ex_type == EX_FLOAT ? a.ex_cont.v_flt : (double)a.ex_cont.v_int;
}

/* An argument as an integer (floats truncated toward zero). */
t_atom_long whole(const ex_ex &a)
{
    return a.ex_type == EX_FLOAT ? trunc_long(a.ex_cont.v_flt) : a.ex_cont.v_int;
}

void set_int(ex_ex *r, t_atom_long v)
{
    r->ex_type = EX_INT;
    r->ex_cont.v_int = v;
}

void set_float(ex_ex *r, double v)
{
    r->ex_type = EX_FLOAT;
    r->ex_cont.v_flt = v;
}

/* -1 when a < b, 0 when equal, 1 when greater; compared as doubles unless both are integers. */
int order(const ex_ex &a, const ex_ex &b)
{
    if (a.ex_type != EX_FLOAT && b.ex_type != EX_FLOAT)
        return a.ex_cont.v_int < b.ex_cont.v_int ? -1 : a.ex_cont.v_int > b.ex_cont.v_int;
    double x = real(a), y = real(b);
    return x < y ? -1 : x > y;
}

void ex_min(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    *r = order(argv[0], argv[1]) < 0 ? argv[0] : argv[1];
}

void ex_max(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    *r = order(argv[0], argv[1]) > 0 ? argv[0] : argv[1];
}

void ex_toint(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    set_int(r, whole(argv[0]));
}

void ex_tofloat(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    set_float(r, real(argv[0]));
}

void ex_pow(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    double v = std::pow(real(argv[0]), real(argv[1]));
    if (argv[0].ex_type != EX_FLOAT && argv[1].ex_type != EX_FLOAT)
        set_int(r, trunc_long(v));
    else
        set_float(r, v);
}

/* The one-argument functions of the math library. */
template <double (*F)(double)> void ex_math(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    set_float(r, F(real(argv[0])));
}

double d_sqrt(double v) { return std::sqrt(v); }
double d_exp(double v) { return std::exp(v); }
double d_log10(double v) { return std::log10(v); }
double d_log(double v) { return std::log(v); }
double d_sin(double v) { return std::sin(v); }
double d_cos(double v) { return std::cos(v); }
double d_tan(double v) { return std::tan(v); }
double d_asin(double v) { return std::asin(v); }
double d_acos(double v) { return std::acos(v); }
double d_atan(double v) { return std::atan(v); }
double d_sinh(double v) { return std::sinh(v); }
double d_cosh(double v) { return std::cosh(v); }
double d_tanh(double v) { return std::tanh(v); }
double d_ceil(double v) { return std::ceil(v); }
double d_floor(double v) { return std::floor(v); }
double d_round(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

void ex_atan2(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    set_float(r, std::atan2(real(argv[0]), real(argv[1])));
}

void ex_fmod(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    double d = real(argv[1]);
    set_float(r, std::fmod(real(argv[0]), d == 0.0 ? 1.0 : d));
}

/* The product wraps past 20! and stays 0 once 2^64 divides it. */
void ex_fact(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    t_atom_long n = whole(argv[0]);
    t_atom_ulong product = n < 0 ? 0 : 1;
    for (t_atom_long i = 2; i <= n && product; i++)
        product *= (t_atom_ulong)i;
    set_int(r, (t_atom_long)product);
}

void ex_random(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    t_int32 lo = (t_int32)whole(argv[0]), hi = (t_int32)whole(argv[1]);
    t_atom_long span = (t_int32)((t_uint32)hi - (t_uint32)lo);
    t_atom_long n = rerand() & 0x7FFFFFFF;
    set_int(r, lo + ((span * n) >> 31));
}

/* Other kinds than numbers come back unchanged. */
void ex_abs(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    *r = argv[0];
    if (argv[0].ex_type == EX_FLOAT)
        r->ex_cont.v_flt = std::fabs(argv[0].ex_cont.v_flt);
    else if (argv[0].ex_type == EX_INT && argv[0].ex_cont.v_int < 0)
        r->ex_cont.v_int = (t_atom_long)(0 - (t_atom_ulong)argv[0].ex_cont.v_int);
}

void ex_bitfill(long, ex_ex *argv, ex_ex *r, t_expr *)
{
    set_int(r, (whole(argv[0]) & 1) ? 127 : 0);
}

/* ---- tables ---- */

/* The table named by a symbol argument; false (posted) when the argument
 * is no symbol. A name without a table gives an empty one. */
bool table_arg(t_expr *x, const char *fn, const ex_ex &a, t_atom_long **values, long *size)
{
    *values = nullptr;
    *size = 0;
    if (a.ex_type != EX_SYM) {
        run_err(x, "%s: need a table name", fn);
        return false;
    }
    ex_table(a.ex_cont.v_sym, values, size);
    return true;
}

t_atom_long sum_range(const t_atom_long *v, long from, long to)
{
    t_atom_ulong s = 0;
    for (long i = from; i < to; i++)
        s += (t_atom_ulong)v[i];
    return (t_atom_long)s;
}

/* The end of a range: the size for -1 or past it. */
long range_end(t_atom_long hi, long size)
{
    return hi == -1 || hi > size ? size : (long)hi;
}

void ex_size(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v;
    long n;
    table_arg(x, "size", argv[0], &v, &n);
    set_int(r, n);
}

void ex_sum(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v;
    long n;
    table_arg(x, "sum", argv[0], &v, &n);
    set_int(r, sum_range(v, 0, n));
}

void ex_avg(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v;
    long n;
    table_arg(x, "avg", argv[0], &v, &n);
    set_int(r, n > 0 ? sum_range(v, 0, n) / n : 0);
}

/* The integer bounds of Sum and Avg; false (posted) when one is not an integer. */
bool bounds(t_expr *x, const char *fn, ex_ex *argv, t_atom_long *lo, t_atom_long *hi)
{
    if (argv[1].ex_type != EX_INT || argv[2].ex_type != EX_INT) {
        run_err(x, "%s: boundries have to be int values", fn);
        return false;
    }
    *lo = argv[1].ex_cont.v_int;
    *hi = argv[2].ex_cont.v_int;
    return true;
}

void ex_Sum(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v, lo, hi;
    long n;
    set_int(r, 0);
    if (!table_arg(x, "Sum", argv[0], &v, &n) || !bounds(x, "Sum", argv, &lo, &hi))
        return;
    long end = range_end(hi, n);
    long from = lo < 0 ? 0 : lo > n ? n : (long)lo;
    set_int(r, from < end ? sum_range(v, from, end) : 0);
}

void ex_Avg(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v, lo, hi;
    long n;
    set_int(r, 0);
    if (!table_arg(x, "Avg", argv[0], &v, &n) || !bounds(x, "Avg", argv, &lo, &hi) || lo >= hi)
        return;
    t_atom_long span = (t_atom_long)((t_atom_ulong)hi - (t_atom_ulong)lo);
    if (span <= 0)
        return;
    long end = range_end(hi, n);
    long from = lo < 0 ? 0 : lo > n ? n : (long)lo;
    set_int(r, from < end ? sum_range(v, from, end) / span : 0);
}

void ex_store(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    t_atom_long *v;
    long n;
    if (!table_arg(x, "store", argv[0], &v, &n))
        return;
    if (argv[1].ex_type != EX_INT || argv[2].ex_type != EX_INT) {
        run_err(x, "store: arguments have to be integer");
        set_int(r, 0);
        return;
    }
    if (n > 0) {
        t_atom_long i = argv[1].ex_cont.v_int;
        v[i < 0 ? 0 : i % n] = argv[2].ex_cont.v_int;
        ex_table_dirty(argv[0].ex_cont.v_sym);
    }
    *r = argv[2];
}

void ex_checksum(long, ex_ex *argv, ex_ex *r, t_expr *x)
{
    void *o = VEK_SYM("__sxformat__")->thing;
    method m = o && object_valid(o) ? zgetfn(o, VEK_SYM("checksum")) : nullptr;
    set_int(r, 0);
    if (!m) {
        run_err(x, "checksum: no current object");
        return;
    }
    unsigned char cell = 0;
    ((void (*)(void *, t_atom_long, t_atom_long, t_atom_long, unsigned char *))m)(o, whole(argv[0]), whole(argv[1]),
                                                                                   whole(argv[2]), &cell);
    set_int(r, cell);
}

} // namespace

const ex_funcrow g_ex_funcs[] = {
    {"min", ex_min, 2},
    {"max", ex_max, 2},
    {"int", ex_toint, 1},
    {"float", ex_tofloat, 1},
    {"pow", ex_pow, 2},
    {"sqrt", ex_math<d_sqrt>, 1},
    {"exp", ex_math<d_exp>, 1},
    {"log10", ex_math<d_log10>, 1},
    {"ln", ex_math<d_log>, 1},
    {"log", ex_math<d_log>, 1},
    {"sin", ex_math<d_sin>, 1},
    {"cos", ex_math<d_cos>, 1},
    {"tan", ex_math<d_tan>, 1},
    {"asin", ex_math<d_asin>, 1},
    {"acos", ex_math<d_acos>, 1},
    {"atan", ex_math<d_atan>, 1},
    {"atan2", ex_atan2, 2},
    {"sinh", ex_math<d_sinh>, 1},
    {"cosh", ex_math<d_cosh>, 1},
    {"tanh", ex_math<d_tanh>, 1},
    {"fact", ex_fact, 1},
    {"random", ex_random, 2},
    {"abs", ex_abs, 1},
    {"size", ex_size, 1},
    {"sum", ex_sum, 1},
    {"Sum", ex_Sum, 3},
    {"avg", ex_avg, 1},
    {"Avg", ex_Avg, 3},
    {"store", ex_store, 3},
    {"checksum", ex_checksum, 3},
    {"bitfill", ex_bitfill, 1},
    {"round", ex_math<d_round>, 1},
    {"ceil", ex_math<d_ceil>, 1},
    {"floor", ex_math<d_floor>, 1},
    {"fmod", ex_fmod, 2},
    {nullptr, nullptr, 0}};

} // namespace vekexpr
