/* The expression language: lexer, number reader, grouping pass, parser
 * into prefix order, evaluator, diagnostic printer and table reads.
 *
 * Compilation keeps its cursor in a lexer of its own, so expressions may be
 * compiled on any thread. The parser splits a range at its rightmost
 * operator of lowest precedence and writes that operator before its two
 * operands, so evaluation is one recursive walk that answers the node after
 * each sub-expression. Integer arithmetic wraps and never traps. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vekexpr {

using vekobj::trunc_long;

namespace {

// Each code packs a precedence above the low 16 bits and a running operator number inside them:
// OP_MUL is 0xC0014, so precedence 12 and number 20. A higher precedence binds tighter. The
// running number is also the row position in k_ops, so a new operator has to take the same place
// in both. OP_NEG to OP_NOT must stay consecutive, because parse and eval_op recognise unary
// operators as that range.
enum : t_atom_long {
    OP_SEMI = 0x10001,
    OP_COMMA = 0x20002,
    OP_LOR = 0x30003,
    OP_LAND = 0x40004,
    OP_BOR = 0x50005,
    OP_XOR = 0x60006,
    OP_BAND = 0x70007,
    OP_NE = 0x80008,
    OP_EQ = 0x80009,
    OP_GE = 0x9000A,
    OP_GT = 0x9000B,
    OP_LE = 0x9000C,
    OP_LT = 0x9000D,
    OP_SR = 0xA000E,
    OP_SL = 0xA000F,
    OP_SUB = 0xB0010,
    OP_ADD = 0xB0011,
    OP_MOD = 0xC0012,
    OP_DIV = 0xC0013,
    OP_MUL = 0xC0014,
    OP_NEG = 0xD0015,
    OP_COMPL = 0xD0016,
    OP_NOT = 0xD0017,
    OP_RB = 0xE0018,
    OP_LB = 0xE0019,
    OP_RP = 0xE001A,
    OP_LP = 0xE001B
};

// OP_ADD gives 11 and OP_MUL gives 12, so parse divides 1+2*3 at the plus and the product becomes
// its right operand.
long precedence(t_atom_long op)
{
    return (long)(op >> 16);
}

// A left of 0 also tells eval_op that the row is not a binary operator. rightfloat is reported
// instead of right when the left operand was a float.
struct optext {
    t_atom_long code;
    const char *text;
    int left, right, rightfloat; /* diagnostic numbers of bad operands */
};

const optext k_ops[] = {
    {OP_SEMI, ";", 0, 0, 0},     {OP_COMMA, ",", 0, 0, 0},     {OP_LOR, "||", 804, 804, 804},
    {OP_LAND, "&&", 802, 802, 802}, {OP_BOR, "|", 800, 800, 800}, {OP_XOR, "^", 798, 798, 798},
    {OP_BAND, "&", 796, 796, 796}, {OP_NE, "!=", 794, 794, 794}, {OP_EQ, "==", 792, 792, 792},
    {OP_GE, ">=", 790, 790, 790}, {OP_GT, ">", 788, 788, 788},   {OP_LE, "<=", 786, 786, 786},
    {OP_LT, "<", 784, 784, 784},   {OP_SR, ">>", 782, 782, 782}, {OP_SL, "<<", 780, 780, 780},
    {OP_SUB, "-", 778, 778, 778},  {OP_ADD, "+", 776, 776, 776}, {OP_MOD, "%", 769, 739, 763},
    {OP_DIV, "/", 713, 684, 707},  {OP_MUL, "*", 662, 662, 662}, {OP_NEG, "-", 0, 0, 0},
    {OP_COMPL, "~", 0, 0, 0},      {OP_NOT, "!", 0, 0, 0},       {OP_RB, "]", 0, 0, 0},
    {OP_LB, "[", 0, 0, 0},         {OP_RP, ")", 0, 0, 0},        {OP_LP, "(", 0, 0, 0}};

/* k_ops is in operator-number order, from 1. */
const optext *op_of(t_atom_long code)
{
    // The low half selects the row; comparing the whole code then rejects a value whose high half
    // does not belong to that row. Callers get null for such a code and report it as a bad
    // operator.
    t_atom_long n = code & 0xFFFF;
    if (n < 1 || n > (t_atom_long)(sizeof k_ops / sizeof k_ops[0]) || k_ops[n - 1].code != code)
        return nullptr;
    return &k_ops[n - 1];
}

// Fills the integer member of the union, so a caller that wants a float, symbol or text stores it
// afterwards over the zero.
ex_ex node(long type, t_atom_long v = 0)
{
    ex_ex e;
    e.ex_cont.v_int = v;
    e.ex_type = type;
    return e;
}

ex_ex op_node(t_atom_long code)
{
    return node(EX_OP, code);
}

/* ---- lexer ---- */

struct lexer {
    // Receives the error messages, and its inlet slots are declared while tokens are being read.
    t_expr *x;
    const char *p;   /* the cursor, private to this compilation */
};

// The cast matters because isalnum is undefined for negative char values. Digits count here, but a
// name cannot begin with one: getoken sends a leading digit to atoif.
bool is_namechar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '#';
}

// Answers -1 for anything else, the terminating zero included, which is what stops the loops in
// atoif at the end of the text.
int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* A number at the cursor; no exponent form, so e and E are errors. */
bool atoif(lexer &lx, ex_ex &tok)
{
    const char *start = lx.p;
    const char *p = lx.p;
    // Digits accumulate unsigned, so a number too large for 64 bits wraps instead of overflowing a
    // signed value.
    t_atom_ulong v = 0;
    // Hexadecimal form: 0x1F runs 1, then 1*16+15 = 31. A point directly after the digits is
    // refused, since there are no hexadecimal fractions.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2;; p++) {
            int d = hexdigit(*p);
            if (d >= 0) {
                v = v * 16 + (t_atom_ulong)d;
            } else if (*p == '.') {
                object_error(lx.x, "expr: syntax error %s", start);
                return false;
            } else {
                break;
            }
        }
        tok = node(EX_INT, (t_atom_long)v);
        lx.p = p;
        return true;
    }
    bool isfloat = false;
    for (;; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            v = v * 10 + (t_atom_ulong)(c - '0');
        } else if (c == '.' && !isfloat) {
            isfloat = true;
        } else if (c == '.' || hexdigit(c) >= 0) {
            object_error(lx.x, "expr: syntax error %s", start);
            return false;
        } else {
            break;
        }
    }
    if (isfloat) {
        tok = node(EX_FLOAT);
        // The digits are copied first so that strtod sees exactly the characters accepted above
        // and nothing of the text behind them. The sum in v is not used for floats.
        tok.ex_cont.v_flt = std::strtod(std::string(start, p).c_str(), nullptr);
    } else {
        tok = node(EX_INT, (t_atom_long)v);
    }
    lx.p = p;
    return true;
}

// Declared ahead because quoted_token and getoken call each other.
bool getoken(lexer &lx, ex_ex &tok);

/* "$" with a kind letter and an inlet number from 1 to 9. */
bool inlet_token(lexer &lx, ex_ex &tok)
{
    const char *at = lx.p;
    long kind;
    switch (at[1]) {
    case 'i':
    case 'I': kind = EX_IVAR; break;
    case 'f':
    case 'F': kind = EX_FVAR; break;
    case 's':
    case 'S': kind = EX_SVAR; break;
    case '~': kind = EX_SIGVAR; break;
    default: object_error(lx.x, "syntax error %s", at); return false;
    }
    // The cursor moves past "$" and the kind letter, while at keeps the start of the token for the
    // messages.
    lx.p = at + 2;
    ex_ex num;
    if (!std::isdigit((unsigned char)*lx.p)) {
        object_error(lx.x, "syntax error %s", at);
        return false;
    }
    // All following digits are read, so "$i12" is reported as out of range and not taken as "$i1"
    // followed by 2.
    if (!atoif(lx, num))
        return false;
    if (num.ex_type != EX_INT) {
        object_error(lx.x, "syntax error %s", at);
        return false;
    }
    if (num.ex_cont.v_int < 1 || num.ex_cont.v_int > EX_SLOTS) {
        object_error(lx.x, "inlet out of range: %s", at);
        return false;
    }
    // The first use of an inlet fixes its kind, and every later use must agree: "$i1 + $f1" fails
    // at the second token. The kind is written into the record at once, so it stays there even if
    // compilation fails later.
    ex_slot &slot = lx.x->inlets[num.ex_cont.v_int - 1];
    if (!slot.kind) {
        slot.kind = kind;
    } else if (slot.kind != kind) {
        object_error(lx.x, "inlets can only have one type: %s", at);
        return false;
    }
    // The node holds the slot index counted from 0: "$f3" becomes an EX_FVAR node with value 2,
    // which ex_eval uses directly as the index into inlets.
    tok = node(kind, num.ex_cont.v_int - 1);
    return true;
}

/* A name or a symbol inlet between double quotes: a symbol value. */
bool quoted_token(lexer &lx, ex_ex &tok)
{
    // Steps over the opening quote; at still points to it for the messages.
    const char *at = lx.p++;
    if (*lx.p == '"' || !*lx.p) {
        object_error(lx.x, "empty symbol: %s", at);
        return false;
    }
    ex_ex inner;
    // The content is read as one ordinary token, so a quoted text can hold a single name or "$sN"
    // and nothing longer.
    if (!getoken(lx, inner))
        return false;
    if (inner.ex_type == EX_SVAR) {
        tok = node(EX_QSYMVAR, inner.ex_cont.v_int);
    } else if (inner.ex_type == EX_NAME) {
        tok = node(EX_SYM);
        // The symbol is looked up before the text is released. From here on the token is an EX_SYM
        // and owns no memory, so free_names passes over it.
        tok.ex_cont.v_sym = ex_getsym(inner.ex_cont.v_name);
        sysmem_freeptr(inner.ex_cont.v_name);
    } else {
        object_error(lx.x, "bad symbol name: %s", at);
        return false;
    }
    // The token must end right at the closing quote: "a b" in quotes stops after a and is refused
    // here.
    if (*lx.p != '"') {
        object_error(lx.x, "missing '\"'");
        return false;
    }
    lx.p++;
    return true;
}

bool name_token(lexer &lx, ex_ex &tok)
{
    const char *q = lx.p;
    while (is_namechar(*q))
        q++;
    // No name character at all means that no case of getoken knows this character; without this
    // check the cursor would never advance.
    if (q == lx.p) {
        object_error(lx.x, "syntax error %s", lx.p);
        return false;
    }
    size_t n = (size_t)(q - lx.p);
    // The token owns this buffer until ex_match turns the name into a function or table, or
    // free_names releases it.
    char *text = (char *)sysmem_newptr((long)n + 1);
    if (!text) {
        object_error(lx.x, "out of memory");
        return false;
    }
    std::memcpy(text, lx.p, n);
    text[n] = 0;
    tok = node(EX_NAME);
    tok.ex_cont.v_name = text;
    lx.p = q;
    return true;
}

/* An operator that may be doubled ("||") or followed by "=" (">="). */
void op_token(lexer &lx, ex_ex &tok, t_atom_long one, char second, t_atom_long two)
{
    // A second of 0 means there is no longer form. It has to be tested first: for an operator at
    // the very end of the text lx.p[1] is 0 as well, and a match would carry the cursor past the
    // terminator.
    if (second && lx.p[1] == second) {
        tok = op_node(two);
        lx.p += 2;
    } else {
        tok = op_node(one);
        lx.p++;
    }
}

/* ">" or "<": doubled a shift, followed by "=" the comparison with equality. */
void angle_token(lexer &lx, ex_ex &tok, t_atom_long shift, t_atom_long orequal, t_atom_long alone)
{
    char c = *lx.p;
    // The doubled form goes first and always matches inside op_token, so the 0 passed for the
    // single form is never stored.
    if (lx.p[1] == c)
        op_token(lx, tok, 0, c, shift);
    else
        op_token(lx, tok, alone, '=', orequal);
}

bool getoken(lexer &lx, ex_ex &tok)
{
    // Fetches the next token and leaves the cursor behind it; on failure the reason has been
    // posted. At the end of the text the cursor stays put.
    if (!lx.p) {
        post("getoken: expression string not set\n");
        return false;
    }
    while (*lx.p == ' ' || *lx.p == '\t')
        lx.p++;
    const char *p = lx.p;
    switch (*p) {
    case 0: tok = node(EX_END); return true;
    case ',': op_token(lx, tok, OP_COMMA, 0, 0); return true;
    case '|': op_token(lx, tok, OP_BOR, '|', OP_LOR); return true;
    case '&': op_token(lx, tok, OP_BAND, '&', OP_LAND); return true;
    case '^': op_token(lx, tok, OP_XOR, 0, 0); return true;
    case '!': op_token(lx, tok, OP_NOT, '=', OP_NE); return true;
    case '+': op_token(lx, tok, OP_ADD, 0, 0); return true;
    // A minus is always read as subtraction here; ex_match sees the token before it and changes it
    // to OP_NEG where it is a sign.
    case '-': op_token(lx, tok, OP_SUB, 0, 0); return true;
    case '*': op_token(lx, tok, OP_MUL, 0, 0); return true;
    case '/': op_token(lx, tok, OP_DIV, 0, 0); return true;
    case '%': op_token(lx, tok, OP_MOD, 0, 0); return true;
    case '~': op_token(lx, tok, OP_COMPL, 0, 0); return true;
    case '(': op_token(lx, tok, OP_LP, 0, 0); return true;
    case ')': op_token(lx, tok, OP_RP, 0, 0); return true;
    case '[': op_token(lx, tok, OP_LB, 0, 0); return true;
    case ']': op_token(lx, tok, OP_RB, 0, 0); return true;
    case '>': angle_token(lx, tok, OP_SR, OP_GE, OP_GT); return true;
    case '<': angle_token(lx, tok, OP_SL, OP_LE, OP_LT); return true;
    case '=':
        // A single "=" has no meaning in the language, so only "==" goes on to op_token.
        if (p[1] != '=') {
            object_error(lx.x, " =");
            return false;
        }
        op_token(lx, tok, 0, '=', OP_EQ);
        return true;
    case ';': object_error(lx.x, "expr: ';' not implemented\n"); return false;
    case '$': return inlet_token(lx, tok);
    case '"': return quoted_token(lx, tok);
    default:
        if (*p == '.' || std::isdigit((unsigned char)*p))
            return atoif(lx, tok);
        return name_token(lx, tok);
    }
}

// Resetting the type keeps a second pass from releasing the same text again.
void free_names(std::vector<ex_ex> &tokens)
{
    for (ex_ex &t : tokens)
        if (t.ex_type == EX_NAME) {
            sysmem_freeptr(t.ex_cont.v_name);
            t.ex_type = EX_END;
        }
}

// On success the list ends with exactly one EX_END, which lets ex_match and ex_print run without a
// length. On failure the tokens read so far stay in the list for ex_new to clean up.
bool ex_lex(t_expr *x, const char *text, std::vector<ex_ex> &tokens)
{
    lexer lx = {x, text};
    tokens.reserve(200);
    for (;;) {
        ex_ex tok;
        if (!getoken(lx, tok))
            return false;
        // Room is added 200 tokens at a time. Moving the tokens is harmless at this stage because
        // pointers between them are first made in ex_match.
        if (tokens.size() == tokens.capacity())
            tokens.reserve(tokens.size() + 200);
        tokens.push_back(tok);
        if (tok.ex_type == EX_END)
            return true;
    }
}

/* ---- grouping ---- */

/* Groups tokens from i on until the closer (0: the end); answers the index
 * of the closer or the end, -1 on failure. */
long ex_match(t_expr *x, std::vector<ex_ex> &t, long i, t_atom_long closer)
{
    long start = i;
    for (;; i++) {
        ex_ex &e = t[(size_t)i];
        switch (e.ex_type) {
        case EX_END:
            if (closer) {
                object_error(x, "open %s not matched", closer == OP_RP ? "parenthesis" : "bracket");
                return -1;
            }
            return i;
        case EX_OP: {
            t_atom_long code = e.ex_cont.v_int;
            if (code == OP_LP || code == OP_LB) {
                // The recursion handles the inside of the group and stops on its closer, so
                // nesting of mixed brackets is checked one level at a time.
                long j = ex_match(x, t, i + 1, code == OP_LP ? OP_RP : OP_RB);
                if (j < 0)
                    return -1;
                e.ex_type = code == OP_LP ? EX_PAREN : EX_BRACKET;
                // This points into the vector's own storage, so the token list must not grow or be
                // copied elsewhere between grouping and the end of parsing.
                e.ex_cont.v_ptr = &t[(size_t)j];
                // Continues behind the closer. The opener has changed its type, but the closer
                // remains an EX_OP, which the sign test below and ex_print both depend on.
                i = j;
            } else if (code == OP_RP || code == OP_RB) {
                if (code == closer)
                    return i;
                if (closer) {
                    object_error(x, "parenthesis or brackets not matched");
                    return -1;
                }
            } else if (code == OP_SUB) {
                // A minus is a sign at the start of a range or after an operator other than a
                // closer. In "2*-3" it follows "*" and becomes OP_NEG; in "(1)-3" it follows ")"
                // and remains a subtraction.
                const ex_ex *before = i > start ? &t[(size_t)i - 1] : nullptr;
                if (!before || (before->ex_type == EX_OP && before->ex_cont.v_int != OP_RP &&
                                before->ex_cont.v_int != OP_RB))
                    e.ex_cont.v_int = OP_NEG;
            }
            break;
        }
        case EX_NAME: {
            // Reading one token ahead stays inside the list, because EX_END is last and a name can
            // therefore never be.
            const ex_ex &next = t[(size_t)i + 1];
            bool opens = next.ex_type == EX_OP;
            if (opens && next.ex_cont.v_int == OP_LP) {
                const ex_funcrow *row = g_ex_funcs;
                // The comparison respects case, as the table has separate rows for "sum" and
                // "Sum".
                while (row->name && std::strcmp(row->name, e.ex_cont.v_name) != 0)
                    row++;
                if (!row->name) {
                    object_error(x, "function %s not found", e.ex_cont.v_name);
                    return -1;
                }
                // The text is released before the type changes, and the token then carries the
                // table row itself. In the error paths the type stays EX_NAME, so free_names still
                // releases the text.
                sysmem_freeptr(e.ex_cont.v_name);
                e.ex_type = EX_FUNC;
                e.ex_cont.v_func = row;
            } else if (opens && next.ex_cont.v_int == OP_LB) {
                symbol *s = ex_getsym(e.ex_cont.v_name);
                sysmem_freeptr(e.ex_cont.v_name);
                e.ex_type = EX_TABLE;
                e.ex_cont.v_sym = s;
            } else {
                object_error(x, "bad string \"%s\"", e.ex_cont.v_name);
                return -1;
            }
            break;
        }
        case EX_TABLE:
        case EX_FUNC:
        case EX_PAREN:
        case EX_BRACKET: object_error(x, "ex_match: unexpected type, %ld", e.ex_type); return -1;
        case EX_INT:
        case EX_FLOAT:
        case EX_SYM:
        case EX_QSYMVAR:
        case EX_IVAR:
        case EX_FVAR:
        case EX_SVAR:
        case EX_SIGVAR: break;
        default: object_error(x, "ex_match: bad type\n"); return -1;
        }
    }
}

/* ---- parsing ---- */

bool is_group(const ex_ex *e)
{
    return e->ex_type == EX_PAREN || e->ex_type == EX_BRACKET;
}

/* The item after e: a group, or a function, table or symbol inlet with
 * the group that follows it, counts as one. */
ex_ex *next_item(ex_ex *e, ex_ex *last)
{
    // Jumps over everything inside a group. In "min(1,2)+3" the item after min is the plus, so the
    // comma inside is never seen when the outer range is split.
    if (is_group(e))
        return e->ex_cont.v_ptr + 1;
    if ((e->ex_type == EX_FUNC || e->ex_type == EX_TABLE || e->ex_type == EX_SVAR) && e + 1 < last && is_group(e + 1))
        return e[1].ex_cont.v_ptr + 1;
    return e + 1;
}

// Reads the grouped tokens and appends nodes to out in prefix order. After a failure out may hold
// a partial expression, and ex_new then discards it.
struct parser {
    t_expr *x;
    std::vector<ex_ex> &out;

    // Posts the message and, when from is given, the tokens from there to the end. It returns
    // false so that callers can fail in a single statement.
    bool fail(const ex_ex *from, const char *fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        char text[256];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        object_error(x, "%s", text);
        if (from)
            ex_print(from);
        return false;
    }

    /* One range [first, last): a single item, a unary operation, or a split
     * at the rightmost operator of lowest precedence. */
    bool parse(ex_ex *first, ex_ex *last, bool argmode, long *commas)
    {
        if (first >= last)
            return fail(nullptr, "ex_parse: input is null, iptr = 0x%lx", (unsigned long)(t_ptr_uint)first);
        ex_ex *split = nullptr;
        // LONG_MAX lets the first operator found become the candidate, whatever its precedence.
        long lowest = LONG_MAX, items = 0, splititem = -1;
        for (ex_ex *e = first; e < last;) {
            ex_ex *next = next_item(e, last);
            if (e->ex_type == EX_OP) {
                // argmode is true only for the arguments of a call. A comma anywhere else, or one
                // with nothing on either side, is refused; so commas may be null whenever argmode
                // is false.
                if (e->ex_cont.v_int == OP_COMMA && (!argmode || e == first || next >= last))
                    return fail(e, "illegal comma");
                if (next >= last)
                    return fail(e, "missing operand");
                // Using <= moves the split to the rightmost operator of equal precedence, which
                // makes operators group to the left. "8-3-2" splits at the second minus and gives
                // the nodes - - 8 3 2, that is (8-3)-2 = 3.
                if (precedence(e->ex_cont.v_int) <= lowest) {
                    lowest = precedence(e->ex_cont.v_int);
                    split = e;
                    splititem = items;
                }
            }
            items++;
            e = next;
        }
        if (!split)
            return single(first, last, items, argmode);
        t_atom_long code = split->ex_cont.v_int;
        // With the weakest operator in first place there is no binary operator to split at, so the
        // range must be a unary operator and one item. "-2*3" does not come here: it splits at "*"
        // and the sign stays in the left part.
        if (splititem == 0) {
            if (items != 2)
                return fail(first, "missing operand");
            if (code < OP_NEG || code > OP_NOT)
                return fail(first, "not a unary operator");
            out.push_back(*split);
            return parse(split + 1, last, argmode, commas);
        }
        if (items == 2)
            return fail(first, "ex_parse: unary operator should be first");
        // Commas are counted but not written, because a call's arguments simply follow one
        // another: "min(1,2)" becomes the nodes min 1 2.
        if (code == OP_COMMA)
            (*commas)++;
        else
            out.push_back(*split);
        return parse(first, split, argmode, commas) && parse(split + 1, last, argmode, commas);
    }

    // Handles a range without an operator. More than one item then means two values stand side by
    // side, as in "1 2".
    bool single(ex_ex *first, ex_ex *last, long items, bool argmode)
    {
        if (items != 1)
            return fail(first, "missing operation");
        switch (first->ex_type) {
        case EX_INT:
        case EX_FLOAT:
        case EX_IVAR:
        case EX_FVAR:
        case EX_SIGVAR: out.push_back(*first); return true;
        case EX_SYM:
        case EX_QSYMVAR:
            if (!argmode)
                return fail(first, "symbols allowed for functions only");
            out.push_back(*first);
            return true;
        case EX_PAREN:
        case EX_BRACKET:
            if (first + 1 == first->ex_cont.v_ptr)
                return fail(first, "empty \"%s\"", first->ex_type == EX_PAREN ? "()" : "[]");
            // The group leaves no node of its own, since prefix order already expresses it:
            // "(1+2)*3" becomes * + 1 2 3. argmode goes back to false, so commas and bare symbols
            // are not allowed inside.
            return parse(first + 1, first->ex_cont.v_ptr, false, nullptr);
        case EX_FUNC: return call(first);
        case EX_TABLE:
        case EX_SVAR:
            // A "$sN" without quotes is only valid as a table name, so it needs an index just as a
            // plain table name does.
            if (first + 1 == last || first[1].ex_type != EX_BRACKET)
                return fail(first, "tables need left bracket");
            out.push_back(*first);
            // The bracket group is parsed as one item, placing the index expression directly
            // behind the table node where ex_eval expects it.
            return parse(first + 1, last, false, nullptr);
        default: return fail(first, "ex_parse: type = 0x%lx\n", (unsigned long)first->ex_type);
        }
    }

    bool call(ex_ex *fn)
    {
        // ex_match made this an EX_FUNC only because "(" followed, so the next token exists.
        ex_ex *group = fn + 1;
        if (group->ex_type != EX_PAREN)
            return fail(fn, "ex_parse: no parenthesis\n");
        if (group + 1 == group->ex_cont.v_ptr)
            return fail(fn, "missing argument");
        out.push_back(*fn);
        long commas = 0;
        if (!parse(group + 1, group->ex_cont.v_ptr, true, &commas))
            return false;
        const ex_funcrow *row = fn->ex_cont.v_func;
        // One comma fewer than arguments is expected: "pow(2)" has none, so 0 + 1 differs from 2
        // and fails. eval_call relies on this check, because the nodes carry no argument count.
        if (commas + 1 != row->count)
            return fail(fn, "function \"%s\" needs %ld arguments", row->name, row->count);
        return true;
    }
};

/* ---- evaluation ---- */

struct number {
    bool isfloat;
    t_atom_long i;
    double f;
    double real() const { return isfloat ? f : (double)i; }
    t_atom_long whole() const { return isfloat ? trunc_long(f) : i; }
    bool zero() const { return isfloat ? f == 0.0 : i == 0; }
};

/* Integers, floats and symbols (by identity) are numbers. */
bool as_number(const ex_ex &v, number &n)
{
    n = {false, 0, 0.0};
    switch (v.ex_type) {
    case EX_INT: n.i = v.ex_cont.v_int; return true;
    case EX_FLOAT:
        n.isfloat = true;
        n.f = v.ex_cont.v_flt;
        return true;
    // The symbol's address serves as the value, so two symbols compare equal exactly when they are
    // the same symbol.
    case EX_SYM: n.i = (t_atom_long)(t_ptr_int)v.ex_cont.v_sym; return true;
    default: return false;
    }
}

void set_int(ex_ex *r, t_atom_long v)
{
    *r = node(EX_INT, v);
}

void set_float(ex_ex *r, double v)
{
    *r = node(EX_FLOAT);
    r->ex_cont.v_flt = v;
}

// The three wrap helpers calculate unsigned because signed overflow is undefined in C++. The
// largest integer plus 1 thus becomes the smallest one.
t_atom_long wrap_add(t_atom_long a, t_atom_long b)
{
    return (t_atom_long)((t_atom_ulong)a + (t_atom_ulong)b);
}

t_atom_long wrap_sub(t_atom_long a, t_atom_long b)
{
    return (t_atom_long)((t_atom_ulong)a - (t_atom_ulong)b);
}

t_atom_long wrap_mul(t_atom_long a, t_atom_long b)
{
    return (t_atom_long)((t_atom_ulong)a * (t_atom_ulong)b);
}

// Negation keeps the operand's kind, while the other two always give an integer: ~2.7 truncates to
// 2 and gives -3, and !0.5 is 0 because zero looks at the untruncated value.
void unary(t_atom_long code, const number &a, ex_ex *r)
{
    switch (code) {
    case OP_NEG:
        if (a.isfloat)
            set_float(r, -a.f);
        else
            set_int(r, wrap_sub(0, a.i));
        break;
    case OP_COMPL: set_int(r, ~a.whole()); break;
    default: set_int(r, a.zero() ? 1 : 0); break;
    }
}

// The result takes the kind of the comparison: 1 < 2 gives the integer 1, but 1 < 2.0 gives 1.0,
// so the kind carries on into the surrounding arithmetic.
void compare(bool isfloat, bool truth, ex_ex *r)
{
    if (isfloat)
        set_float(r, truth ? 1.0 : 0.0);
    else
        set_int(r, truth ? 1 : 0);
}

bool binary(t_expr *x, t_atom_long code, number a, number b, ex_ex *r)
{
    bool anyfloat = a.isfloat || b.isfloat;
    switch (code) {
    case OP_ADD:
        if (anyfloat)
            set_float(r, a.real() + b.real());
        else
            set_int(r, wrap_add(a.i, b.i));
        return true;
    case OP_SUB:
        if (anyfloat)
            set_float(r, a.real() - b.real());
        else
            set_int(r, wrap_sub(a.i, b.i));
        return true;
    case OP_MUL:
        if (anyfloat)
            set_float(r, a.real() * b.real());
        else
            set_int(r, wrap_mul(a.i, b.i));
        return true;
    case OP_DIV:
        // A zero divisor is replaced by 1 of the same kind, so evaluation continues and 7/0 gives
        // 7. The message appears only when the left operand is an integer.
        if (b.zero()) {
            if (!a.isfloat)
                run_err(x, "divide by zero detected");
            b = {b.isfloat, 1, 1.0};
        }
        if (anyfloat)
            set_float(r, a.real() / b.real());
        else
            set_int(r, b.i == -1 ? wrap_sub(0, a.i) : a.i / b.i);
        return true;
    case OP_MOD: {
        t_atom_long l = a.whole(), d = b.whole();
        // The remainder is taken on truncated operands, so any float divisor between -1 and 1
        // would become 0. In 7 % 0.5 the divisor is therefore replaced by 1, and the result is 0.
        if (b.isfloat ? (b.f > -1.0 && b.f < 1.0) : b.i == 0) {
            run_err(x, "divide by zero detected");
            d = 1;
        }
        // A divisor of -1 always leaves 0, and answering that directly avoids the same trap as in
        // the division.
        set_int(r, d == -1 ? 0 : l % d);
        return true;
    }
    case OP_EQ: compare(anyfloat, anyfloat ? a.real() == b.real() : a.i == b.i, r); return true;
    case OP_NE: compare(anyfloat, anyfloat ? a.real() != b.real() : a.i != b.i, r); return true;
    case OP_LT: compare(anyfloat, anyfloat ? a.real() < b.real() : a.i < b.i, r); return true;
    case OP_LE: compare(anyfloat, anyfloat ? a.real() <= b.real() : a.i <= b.i, r); return true;
    case OP_GT: compare(anyfloat, anyfloat ? a.real() > b.real() : a.i > b.i, r); return true;
    case OP_GE: compare(anyfloat, anyfloat ? a.real() >= b.real() : a.i >= b.i, r); return true;
    // Both operands are evaluated before binary is called, so nothing is short-circuited and a
    // store on the right takes effect even when the left is 0. Floats are truncated first: 0.5 &&
    // 1 is 0.
    case OP_LAND: set_int(r, a.whole() && b.whole()); return true;
    case OP_LOR: set_int(r, a.whole() || b.whole()); return true;
    case OP_BAND: set_int(r, a.whole() & b.whole()); return true;
    case OP_BOR: set_int(r, a.whole() | b.whole()); return true;
    case OP_XOR: set_int(r, a.whole() ^ b.whole()); return true;
    // Masking keeps the count within 0 to 63, as a shift by 64 or more is undefined: 1 << 65
    // shifts by 1 and gives 2, and a count of -1 becomes 63.
    case OP_SL: set_int(r, (t_atom_long)((t_atom_ulong)a.whole() << (b.whole() & 63))); return true;
    case OP_SR: set_int(r, a.whole() >> (b.whole() & 63)); return true;
    default: return false;
    }
}

// Evaluates the operands behind e in order and answers the node after the last one, or null once
// an error has been posted.
ex_ex *eval_op(t_expr *x, ex_ex *e, ex_ex *r)
{
    t_atom_long code = e->ex_cont.v_int;
    const optext *op = op_of(code);
    bool isunary = code >= OP_NEG && code <= OP_NOT;
    // Commas and brackets have rows in k_ops but no evaluation rule; their zero left number turns
    // them away here.
    if (!op || (!isunary && !op->left)) {
        run_err(x, "ex_print: bad op 0x%p", (void *)(t_ptr_int)code);
        return nullptr;
    }
    if (e[1].ex_type == EX_END) {
        run_err(x, "ex_eval: not enough nodes 1\n");
        return nullptr;
    }
    ex_ex left = node(EX_INT), right = node(EX_INT);
    ex_ex *n = ex_eval(x, e + 1, &left);
    if (!n)
        return nullptr;
    number a, b;
    // The verdict on the left operand is kept and, for a binary operator, reported only after the
    // right operand has been evaluated.
    bool aok = as_number(left, a);
    if (isunary) {
        if (!aok) {
            run_err(x, "ex_eval: unexpected type %ld", left.ex_type);
            return nullptr;
        }
        unary(code, a, r);
        return n;
    }
    if (n->ex_type == EX_END) {
        run_err(x, "ex_eval: not enough nodes 2\n");
        return nullptr;
    }
    n = ex_eval(x, n, &right);
    if (!n)
        return nullptr;
    if (!aok) {
        run_err(x, "ex_eval(%d): bad left type %ld", op->left, left.ex_type);
        return nullptr;
    }
    if (!as_number(right, b)) {
        run_err(x, "ex_eval(%d): bad right type %ld", a.isfloat ? op->rightfloat : op->right, right.ex_type);
        return nullptr;
    }
    return binary(x, code, a, b, r) ? n : nullptr;
}

/* The value of a table at an index; an index of -1 gives the table's name. */
bool table_read(t_expr *x, symbol *name, const ex_ex &index, ex_ex *r)
{
    t_atom_long *v = nullptr;
    long size = 0;
    // Sets the result to 0 in advance, so an existing but empty table reads as 0 and counts as a
    // success.
    set_int(r, 0);
    if (!ex_table(name, &v, &size)) {
        run_err(x, "no such table \"%s\"", ex_symname(name));
        return false;
    }
    if (index.ex_type != EX_INT && index.ex_type != EX_FLOAT) {
        run_err(x, "bad argument for table \"%s\"", ex_symname(name));
        return false;
    }
    if (size <= 0 || !v)
        return true;
    if (index.ex_type == EX_INT) {
        t_atom_long i = index.ex_cont.v_int;
        // Gives back the name as a symbol, which lets a function receive a table: size(tab[-1])
        // passes tab itself. Only the integer -1 does this; the float -1.0 reads the first cell.
        if (i == -1) {
            *r = node(EX_SYM);
            r->ex_cont.v_sym = name;
            return true;
        }
        // Indexes past the end wrap around and negative ones read the first cell: with 8 values,
        // index 10 reads cell 2.
        set_int(r, v[i < 0 ? 0 : i % size]);
        return true;
    }
    double f = index.ex_cont.v_flt;
    // Written as a negated comparison so that a NaN index also lands here.
    if (!(f >= 0.0)) { /* negative positions stay at the table's start */
        set_int(r, v[0]);
        return true;
    }
    // A float index interpolates between neighbouring cells. With v[1] = 10 and v[2] = 20, index
    // 1.25 gives 10 plus 2.5 truncated to 2, so 12. The whole part wraps like an integer index,
    // while the last cell is returned without interpolation.
    double whole = std::trunc(f);
    long i = (long)(trunc_long(whole) % size);
    t_atom_long value = v[i];
    if (i < size - 1)
        value = wrap_add(value, trunc_long(((double)v[i + 1] - (double)v[i]) * (f - whole)));
    set_int(r, value);
    return true;
}

ex_ex *eval_call(t_expr *x, ex_ex *e, ex_ex *r)
{
    const ex_funcrow *row = e->ex_cont.v_func;
    // Protects the fixed args array below, should a row with more arguments be added to the table.
    if (row->count > EX_MAXARGS) {
        run_err(x, "eval_func: asking too many arguments");
        return nullptr;
    }
    ex_ex args[EX_MAXARGS];
    ex_ex *n = e + 1;
    // Each evaluation answers where the next argument begins, and that is the only thing
    // separating them. Nested calls have their own args, so an inner call does not disturb the
    // outer one.
    for (long i = 0; i < row->count; i++) {
        args[i] = node(EX_INT);
        n = ex_eval(x, n, &args[i]);
        if (!n)
            return nullptr;
    }
    // The function returns nothing, so trouble it reports does not stop the evaluation; whatever
    // it left in r is used.
    row->fn(row->count, args, r, x);
    return n;
}

} // namespace

/* ---- the language's entry points ---- */

symbol *ex_getsym(const char *text)
{
    // A null text stands for the empty symbol.
    return gensym(text ? text : "");
}

// Never answers null, so the result can go straight to a "%s" format.
const char *ex_symname(symbol *s)
{
    return s && s->name ? s->name : "";
}

void run_err(t_expr *x, const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The finished text is passed as an argument and not as the format, so a percent sign in a
    // table name is printed as it is.
    object_error(x, "%s", text);
}

// Every written atom ends with a space, which keeps neighbours apart for the lexer: the integer 3
// and the float 1.5 become "3 1.500000 ".
void argstostr(long argc, const atom *argv, char *buffer, long size)
{
    if (size <= 0) {
        error("argstostr: bad size");
        return;
    }
    std::string text;
    char number[64];
    for (long i = 0; i < argc; i++) {
        const atom &a = argv[i];
        switch (a.a_type) {
        case ATOM_LONG:
            std::snprintf(number, sizeof number, "%lld ", (long long)a.a_w.w_long);
            text += number;
            break;
        case ATOM_FLOAT:
            // "%f" never writes an exponent, a form atoif would refuse when the text is compiled.
            std::snprintf(number, sizeof number, "%f ", a.a_w.w_float);
            text += number;
            break;
        case ATOM_SYM:
            text += ex_symname(a.a_w.w_sym);
            text += ' ';
            break;
        case ATOM_SEMI: text += "; "; break;
        case ATOM_COMMA: text += ", "; break;
        case ATOM_DOLLAR: text += "$ "; break;
        case ATOM_NOTHING: break;
        default: error("argstostr: wrong type %ld", (long)a.a_type); break;
        }
        // Stops as soon as the text can no longer fit, so a long list is not converted in vain.
        if ((long)text.size() >= size)
            break;
    }
    // The text needs one byte more for its terminator, so a buffer of 256 bytes holds at most 255
    // characters.
    if ((long)text.size() >= size) {
        text.resize((size_t)size - 1);
        error("expr: args truncated");
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

int ex_new(t_expr *x, const char *text)
{
    std::vector<ex_ex> tokens;
    std::vector<ex_ex> out;
    bool ok = false;
    // The vectors and strings used while compiling may throw when memory runs out; catching it
    // here turns that into the ordinary failure result.
    try {
        ok = ex_lex(x, text, tokens) && ex_match(x, tokens, 0, 0) >= 0;
        if (ok) {
            // Parsing writes at most one node per token, so this reservation is enough for the
            // whole expression.
            out.reserve(tokens.size());
            parser p{x, out};
            // The final EX_END is left out of the range. An empty text therefore gives an empty
            // range, which parse refuses.
            ok = p.parse(tokens.data(), tokens.data() + tokens.size() - 1, false, nullptr);
        }
    } catch (const std::bad_alloc &) {
        object_error(x, "out of memory");
        ok = false;
    }
    // Needed on both paths: a failure in the lexer or in grouping can leave name texts that no
    // later step takes over.
    free_names(tokens);
    if (!ok)
        return 1;
    // One extra node is for the EX_END that stops evaluation and printing.
    ex_ex *vector = (ex_ex *)sysmem_newptr((long)(out.size() + 1) * (long)sizeof(ex_ex));
    if (!vector) {
        object_error(x, "out of memory");
        return 1;
    }
    std::memcpy(vector, out.data(), out.size() * sizeof(ex_ex));
    vector[out.size()] = node(EX_END);
    // The old vector is given up only once the new one is complete, so a failed compilation leaves
    // the record's previous expression in place.
    sysmem_freeptr(x->vector);
    x->vector = vector;
    return 0;
}

// Inlet values are read at this moment, not when compiling, so one vector serves every trigger.
// The vector is not changed by evaluation.
ex_ex *ex_eval(t_expr *x, ex_ex *e, ex_ex *r)
{
    switch (e->ex_type) {
    case EX_INT:
    case EX_FLOAT:
    case EX_SYM: *r = *e; return e + 1;
    case EX_IVAR: set_int(r, x->inlets[e->ex_cont.v_int].value.v_int); return e + 1;
    case EX_FVAR: set_float(r, x->inlets[e->ex_cont.v_int].value.v_flt); return e + 1;
    case EX_QSYMVAR:
        *r = node(EX_SYM);
        r->ex_cont.v_sym = x->inlets[e->ex_cont.v_int].value.v_sym;
        return e + 1;
    case EX_TABLE:
    case EX_SVAR: {
        ex_ex index = node(EX_INT);
        // The index expression stands directly behind the table node, and the node after it is
        // also the one after the whole table access.
        ex_ex *n = ex_eval(x, e + 1, &index);
        if (!n)
            return nullptr;
        symbol *name = e->ex_cont.v_sym;
        if (e->ex_type == EX_SVAR) {
            // The table is chosen by the symbol the inlet holds now, so the same expression may
            // read a different table each time.
            name = x->inlets[e->ex_cont.v_int].value.v_sym;
            if (!name) {
                run_err(x, "no string for inlet %ld", (long)e->ex_cont.v_int);
                return nullptr;
            }
        }
        return table_read(x, name, index, r) ? n : nullptr;
    }
    case EX_FUNC: return eval_call(x, e, r);
    case EX_OP: return eval_op(x, e, r);
    // Also reached by EX_END when an argument or index is expected but the vector has ended.
    default: run_err(x, "ex_eval: unexpected type %d", (int)e->ex_type); return nullptr;
    }
}

// Works on grouped tokens as well as on a finished vector, and needs a closing EX_END in either
// case. An opened group prints its bracket from its own type, the closer from its operator row.
void ex_print(const ex_ex *e)
{
    for (;; e++) {
        // Read before the type is known; only the cases whose node holds an integer or operator
        // code use it.
        t_atom_long v = e->ex_cont.v_int;
        switch (e->ex_type) {
        case EX_END: post("%s", ""); return;
        case EX_INT: post("%ld ", v); break;
        case EX_FLOAT: post("%f ", e->ex_cont.v_flt); break;
        case EX_NAME: post("%s ", e->ex_cont.v_name); break;
        case EX_FUNC: post("%s ", e->ex_cont.v_func->name); break;
        case EX_SYM: post("\"%s\" ", ex_symname(e->ex_cont.v_sym)); break;
        case EX_TABLE: post("%s", ex_symname(e->ex_cont.v_sym)); break;
        case EX_QSYMVAR: post("\"$s%ld\" ", v); break;
        case EX_IVAR: post("$i%ld ", v); break;
        case EX_FVAR: post("$f%ld ", v); break;
        case EX_SVAR: post("$s%ld ", v); break;
        case EX_SIGVAR: post("$~%ld ", v); break;
        case EX_PAREN: post("("); break;
        case EX_BRACKET: post("["); break;
        case EX_OP: {
            const optext *op = op_of(v);
            if (!op)
                post("ex_print: bad op 0x%lx", (unsigned long)v);
            else if (std::strlen(op->text) == 2)
                post("%s", op->text);
            else if (v == OP_RP || v == OP_RB)
                post("%c ", op->text[0]);
            else
                post("%c", op->text[0]);
            break;
        }
        default: post("ex_print: bad type 0x%lx", (unsigned long)e->ex_type); break;
        }
    }
}

bool ex_table(symbol *name, t_atom_long **values, long *size)
{
    void *o = name ? name->thing : nullptr;
    // A name can be bound to any kind of object, so validity and class are checked before table
    // messages are sent. On false the outputs are untouched, and callers set them beforehand.
    if (!o || !object_valid(o) || object_classname(o) != VEK_SYM("tabledata"))
        return false;
    // The block is fetched through its handle on each call and not kept, so a table that moved or
    // changed size since the last evaluation is read correctly. Without a block the size is
    // reported as 0, so a size above 0 guarantees usable values.
    t_handle h = nullptr;
    long n = 0;
    object_method(o, VEK_SYM("gettabhandle"), &h);
    object_method(o, VEK_SYM("getsize"), &n);
    *values = h && *h ? (t_atom_long *)*h : nullptr;
    *size = *values && n > 0 ? n : 0;
    return true;
}

void ex_table_dirty(symbol *name)
{
    // Repeats the checks of ex_table, since the name is looked up afresh; if no table is bound to
    // it, nothing happens and nothing is posted.
    void *o = name ? name->thing : nullptr;
    if (o && object_valid(o) && object_classname(o) == VEK_SYM("tabledata"))
        object_notify(o, VEK_SYM("modified"), nullptr);
}

} // namespace vekexpr
