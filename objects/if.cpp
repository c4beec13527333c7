/* The if box: a condition in the expression language, a message for true
 * and optionally one for false.
 *
 * Its values $1..$9 live in one array of atoms that both the condition
 * (through expr_eval) and the messages (as dollar arguments of their
 * message buffers) read, so a message always shows the values the
 * condition was tested with. A value keeps its declared type: the typed
 * store converts between integer and float and refuses anything else. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <cstdio>
#include <vector>

namespace {

using namespace vekobj;

// Message arguments are one digit, $1 to $9, stored at indexes 0 to 8, so code that turns a digit
// into an index subtracts 1.
constexpr int IF_VALUES = 9;

// These numbers must agree with the atom type codes: ifthen_new copies a_type straight into types,
// and ifthen_lst compares the two directly.
enum { TYPE_UNUSED = 0, TYPE_INT = 1, TYPE_FLOAT = 2, TYPE_SYMBOL = 3, TYPE_SIGNAL = 4 };

// count is the highest value number in use and at least 1. It sets how many values the condition
// and the messages get and how many inlets exist. thenout or elseout is null when that part begins
// with "send" or is absent.
struct t_ifthen {
    object ob;
    void *condition;
    binbuf *thenmsg;
    outlet *thenout;
    binbuf *elsemsg;
    outlet *elseout;
    atom result;
    long count;
    char types[IF_VALUES];
    atom values[IF_VALUES];
};

vekclass *s_ifthen_class;

/* Where a prepared message goes: no outlet (it begins with a send), the left or the right one. */
enum { TO_NONE = 0, TO_LEFT = 1, TO_RIGHT = 2 };

/* Makes the message buffer of a "then" or "else" part: "send" becomes a
 * semicolon, "out2" is dropped, "$i2" and the like become dollar atoms. */
int ifthen_initmsg(t_ifthen *x, long argc, atom *argv, binbuf **out)
{
    // Works on a copy, because the words are rewritten and erased below while the caller's argv
    // must stay as it is.
    std::vector<atom> atoms(argv, argv + argc);
    int to = TO_LEFT;
    if (!atoms.empty() && atoms[0].a_type == ATOM_SYM) {
        if (atoms[0].a_w.w_sym == VEK_SYM("send")) {
            atoms[0].a_type = ATOM_SEMI;
            atoms[0].a_w.w_long = 0;
            to = TO_NONE;
        } else if (atoms[0].a_w.w_sym == VEK_SYM("out2")) {
            atoms.erase(atoms.begin());
            to = TO_RIGHT;
        }
    }
    for (atom &a : atoms) {
        const char *s = a.a_type == ATOM_SYM && a.a_w.w_sym ? a.a_w.w_sym->name : "";
        // The tests run left to right and stop at the first mismatch, so a word shorter than three
        // characters ends at its terminating zero and is never read past it.
        if (s[0] != '$' || (s[1] != 'i' && s[1] != 'f' && s[1] != 's') || s[2] < '1' || s[2] > '9')
            continue;
        int n = s[2] - '0';
        // The first use fixes the type. With $i1 in the condition, a $f1 in a message still reads
        // an integer.
        if (x->types[n - 1] == TYPE_UNUSED)
            x->types[n - 1] = s[1] == 'i' ? TYPE_INT : s[1] == 'f' ? TYPE_FLOAT : TYPE_SYMBOL;
        // A value named only in a message counts too: condition $i1 with message $i3 raises count
        // to 3, which also gives value 2 an inlet.
        if (n > x->count)
            x->count = n;
        a.a_type = ATOM_DOLLAR;
        a.a_w.w_long = n;
    }
    *out = binbuf_new();
    if (*out)
        binbuf_set(*out, nullptr, (long)atoms.size(), atoms.data());
    return to;
}

/* Atoms into consecutive values from index `from`, each kept to its value's type. */
void ifthen_lst(t_ifthen *x, long from, long argc, const atom *argv)
{
    // Atoms that would land beyond the ninth value are dropped. A type conflict leaves that one
    // value unchanged and the loop goes on with the next atom.
    for (long i = 0; i < argc && from + i < IF_VALUES; i++) {
        long k = from + i;
        const atom &a = argv[i];
        int declared = x->types[k];
        if (declared == TYPE_UNUSED || declared == a.a_type)
            x->values[k] = a;
        else if (declared == TYPE_INT && a.a_type == ATOM_FLOAT)
            atom_setlong(&x->values[k], trunc_long(a.a_w.w_float));
        else if (declared == TYPE_FLOAT && a.a_type == ATOM_LONG)
            atom_setfloat(&x->values[k], (double)a.a_w.w_long);
        else
            object_error(x, "type conflict, %d, if %d, in %d", (int)k, declared, (int)a.a_type);
    }
}

void ifthen_bang(t_ifthen *x)
{
    // When the evaluation fails, neither message is sent.
    if (!expr_eval(x->condition, x->count, x->values, &x->result))
        return;
    if (x->result.a_w.w_long != 0) {
        if (x->thenmsg)
            binbuf_eval_dynamic(x->thenmsg, x->count, x->values, x->thenout, 0);
    } else if (x->elsemsg) {
        binbuf_eval_dynamic(x->elsemsg, x->count, x->values, x->elseout, 0);
    }
}

void ifthen_int(t_ifthen *x, t_atom_long n)
{
    // An undeclared first value falls to the default and takes the integer. A symbol or signal
    // value keeps what it held, yet the condition is still evaluated.
    switch (x->types[0]) {
    case TYPE_FLOAT: atom_setfloat(x->values, (double)n); break;
    case TYPE_SYMBOL:
    case TYPE_SIGNAL: break;
    default: atom_setlong(x->values, n); break;
    }
    ifthen_bang(x);
}

void ifthen_float(t_ifthen *x, double f)
{
    switch (x->types[0]) {
    case TYPE_INT: atom_setlong(x->values, trunc_long(f)); break;
    case TYPE_SYMBOL:
    case TYPE_SIGNAL: break;
    default: atom_setfloat(x->values, f); break;
    }
    ifthen_bang(x);
}

void ifthen_symbol(t_ifthen *x, symbol *, long argc, atom *argv)
{
    ifthen_lst(x, 0, argc, argv);
    ifthen_bang(x);
}

// Stores from the first value on, like a list, but evaluates nothing and sends nothing.
void ifthen_set(t_ifthen *x, symbol *, long argc, atom *argv)
{
    ifthen_lst(x, 0, argc, argv);
}

/* "in1" .. "sm8" store into values 2 .. 9; the digit 9 names no value. */
void ifthen_inlet(t_ifthen *x, symbol *sel, long argc, atom *argv)
{
    // The digit serves directly as the array index: "in3" gives k = 3, which is $4. Only the first
    // atom is stored and nothing is evaluated, whichever prefix the selector has.
    long k = sel->name[2] - '0';
    if (k >= 1 && k <= 8 && argc > 0)
        ifthen_lst(x, k, 1, argv);
}

void ifthen_assist(t_ifthen *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "int = $i%ld, float = $f%ld", index + 1, index + 1);
    else if (index == 0)
        assist(text, " Message Following \"then\" or \"else\"");
    else
        assist(text, " Message if \"out2\" Follows then or else");
}

// The index returned counts from the start of argv, not from `from`; -1 means the word was not
// found.
long find_word(long from, long argc, const atom *argv, const char *word)
{
    for (long i = from; i < argc; i++)
        if (argv[i].a_type == ATOM_SYM && argv[i].a_w.w_sym == gensym(word))
            return i;
    return -1;
}

void *ifthen_new(symbol *, long argc, atom *argv)
{
    long then = find_word(0, argc, argv, "then");
    if (then < 0) {
        // No if object exists yet, so the error is reported against newbox().
        object_error(newbox(), "if: missing then");
        return nullptr;
    }
    atom declared[IF_VALUES];
    // The condition is every atom before "then". It is built before the object, so a bad
    // expression returns early with nothing to release, while a failed object_alloc must free the
    // condition.
    void *condition = expr_new(then, argv, declared);
    if (!condition)
        return nullptr;
    t_ifthen *x = (t_ifthen *)object_alloc(s_ifthen_class);
    if (!x) {
        object_free(condition);
        return nullptr;
    }
    x->condition = condition;
    x->count = 1;
    for (int k = 0; k < IF_VALUES; k++) {
        x->types[k] = (char)declared[k].a_type;
        if (x->types[k] != TYPE_UNUSED)
            x->count = k + 1;
    }
    // Without an else part elsemsg is not written here, so ifthen_bang and ifthen_free rely on
    // object_alloc leaving it null.
    long otherwise = find_word(then + 1, argc, argv, "else");
    long thenend = otherwise < 0 ? argc : otherwise;
    // For "$i1 > 3 then $i1 else out2 $i1", then is 3, otherwise is 5 and argc is 8: the first
    // message is 5 - 3 - 1 = 1 atom from index 4, the second 8 - 5 - 1 = 2 atoms from index 6.
    int thento = ifthen_initmsg(x, thenend - then - 1, argv + then + 1, &x->thenmsg);
    int elseto = TO_NONE;
    if (otherwise >= 0)
        elseto = ifthen_initmsg(x, argc - otherwise - 1, argv + otherwise + 1, &x->elsemsg);
    // Runs after both ifthen_initmsg calls, since they may still give types to values the
    // condition did not use.
    for (int k = 0; k < IF_VALUES; k++) {
        switch (x->types[k]) {
        case TYPE_FLOAT: atom_setfloat(&x->values[k], 0.0); break;
        case TYPE_SYMBOL: atom_setsym(&x->values[k], VEK_SYM("")); break;
        default: atom_setlong(&x->values[k], 0); break;
        }
    }
    // The right outlet is made before the left, and each only if a part needs it. Two parts with
    // the same destination share one outlet.
    outlet *right = thento == TO_RIGHT || elseto == TO_RIGHT ? outlet_new(x, nullptr) : nullptr;
    outlet *left = thento != TO_NONE || elseto != TO_NONE ? outlet_new(x, nullptr) : nullptr;
    x->thenout = thento == TO_RIGHT ? right : thento == TO_LEFT ? left : nullptr;
    x->elseout = elseto == TO_RIGHT ? right : elseto == TO_LEFT ? left : nullptr;
    static const char *const ints[] = {"in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8"};
    static const char *const floats[] = {"ft1", "ft2", "ft3", "ft4", "ft5", "ft6", "ft7", "ft8"};
    static const char *const syms[] = {"sm1", "sm2", "sm3", "sm4", "sm5", "sm6", "sm7", "sm8"};
    // Inlets are made from the highest value down to 2; value 1 arrives through the box's own left
    // inlet. A float $f4 gets "ft3", which ifthen_inlet stores at index 3.
    for (long n = x->count; n >= 2; n--) {
        switch (x->types[n - 1]) {
        case TYPE_FLOAT: inlet4(x, x, "float", floats[n - 2]); break;
        case TYPE_SYMBOL: inlet4(x, x, "symbol", syms[n - 2]); break;
        case TYPE_SIGNAL: break;
        default: inlet4(x, x, "int", ints[n - 2]); break;
        }
    }
    return x;
}

void ifthen_free(t_ifthen *x)
{
    if (x->thenmsg)
        object_free(x->thenmsg);
    if (x->elsemsg)
        object_free(x->elsemsg);
    if (x->condition)
        object_free(x->condition);
}

} // namespace

VEK_BEGIN_C

void if_initclass(void)
{
    if (s_ifthen_class)
        return;
    // The expression class has to be ready before an if box can call expr_new.
    expr_initclass();
    vekclass *c = class_new("if", (method)ifthen_new, (method)ifthen_free, sizeof(t_ifthen), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)ifthen_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)ifthen_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)ifthen_bang, "bang", 0);
    class_addmethod(c, (method)ifthen_symbol, "symbol", ATOM_GIMME, 0);
    static const char *const prefixes[] = {"in", "ft", "sm"};
    // All three prefixes lead to the same handler, as the type stored depends on the value's
    // declaration and not on the selector.
    for (const char *prefix : prefixes)
        for (int k = 1; k <= IF_VALUES; k++) {
            char sel[8];
            snprintf(sel, sizeof sel, "%s%d", prefix, k);
            class_addmethod(c, (method)ifthen_inlet, sel, ATOM_GIMME, 0);
        }
    class_addmethod(c, (method)ifthen_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)ifthen_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    register_box(c);
    s_ifthen_class = c;
}

VEK_END_C
