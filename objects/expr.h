/* The expression language of the expr and if boxes: compiled once into a
 * flat vector of nodes in prefix order, evaluated on every trigger. The
 * instance of the box class "expr" is the expression record; expr_new and
 * expr_eval give other code (the if box) the same compiled expressions. */
#ifndef VEK_OBJECTS_EXPR_H
#define VEK_OBJECTS_EXPR_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void expr_initclass(void);
VEK_API void if_initclass(void);
/* A compiled expression of the atoms, without inlets or outlet, or null
 * ("bad expression %s" posted). The type field of types[0..8] receives the
 * declared type of $1..$9: 0 unused, 1 integer, 2 float, 3 symbol, 4 signal. */
VEK_API void *expr_new(long argc, atom *argv, atom *types);
/* Evaluates with $k taken from argv[k-1] when its type fits (the integer 0
 * for k beyond argc); 1 with the value in result, or 0 on failure. */
VEK_API long expr_eval(void *expr, long argc, atom *argv, atom *result);
VEK_END_C

#ifdef __cplusplus
namespace vekexpr {

/* Node kinds; the numbers appear in diagnostics. */
enum {
    EX_END = 0,
    EX_INT = 1,
    EX_FLOAT = 2,
    EX_OP = 3,
    EX_NAME = 4,      /* lexer output only: a name text */
    EX_TABLE = 5,     /* a table name followed by its index */
    EX_FUNC = 6,
    EX_SYM = 7,
    EX_QSYMVAR = 8,   /* "$sN": the symbol an inlet holds, as a value */
    EX_PAREN = 9,     /* after grouping: points at its ")" */
    EX_BRACKET = 16,  /* after grouping: points at its "]" */
    EX_IVAR = 17,
    EX_FVAR = 18,
    EX_SVAR = 19,     /* names a table when followed by "[" */
    EX_SIGVAR = 20
};

constexpr int EX_SLOTS = 9;
constexpr long EX_TEXTMAX = 256;   /* the compiled text, with its terminator */
constexpr long EX_MAXARGS = 10;    /* arguments a function call evaluates */

struct ex_ex;
struct t_expr;

/* One row of the function table: name(count arguments) -> one node. */
struct ex_funcrow {
    const char *name;
    void (*fn)(long argc, ex_ex *argv, ex_ex *result, t_expr *x);
    long count;
};

struct ex_ex {
    union {
        t_atom_long v_int;
        double v_flt;
        symbol *v_sym;
        const ex_funcrow *v_func;
        ex_ex *v_ptr;
        char *v_name;
    } ex_cont;
    long ex_type;
};

/* An inlet variable: its current value and declared kind (0 while unused). */
struct ex_slot {
    union {
        t_atom_long v_int;
        double v_flt;
        symbol *v_sym;
    } value;
    long kind;
};

struct t_expr {
    object ob;
    outlet *out;               /* the result outlet (the box only) */
    ex_ex *vector;              /* owned; ends with an EX_END node */
    ex_slot inlets[EX_SLOTS];
    ex_ex result;
};

/* The function table, closed by a row whose name is null. */
extern const ex_funcrow g_ex_funcs[];

/* Writes the atoms as text into a buffer of size bytes (cut, with an
 * error, when it does not fit). */
void argstostr(long argc, const atom *argv, char *buffer, long size);
/* Compiles text into x->vector and declares the inlet kinds: 0, or 1 after
 * posting why it failed. The slots must be zero before the call. */
int ex_new(t_expr *x, const char *text);
/* Evaluates the sub-expression at node into result (kind 1, 2 or 7) and
 * answers the node after it, or null on failure. */
ex_ex *ex_eval(t_expr *x, ex_ex *node, ex_ex *result);
/* Posts the nodes from node to the end, one line each. */
void ex_print(const ex_ex *node);
/* Posts a run-time error of the record's object (at most 255 characters). */
void run_err(t_expr *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
symbol *ex_getsym(const char *text);
const char *ex_symname(symbol *s);

/* A table of signed 64-bit values bound to a name (an object of class
 * "tabledata"); false when there is none. */
bool ex_table(symbol *name, t_atom_long **values, long *size);
/* Tells the table's clients that it changed. */
void ex_table_dirty(symbol *name);

} // namespace vekexpr
#endif
#endif
