/* Atoms: typed getters and setters, allocation helpers, format packing,
 * cloning and the substitution of patcher and dollar arguments.
 *
 * An atom is plain data: every function here copies it bytewise and never
 * takes ownership of an object it holds, except where a function says it
 * frees or replaces one (string_toatom, atom_replacearg).
 */
#include "kernel/atom.h"
#include "kernel/internal.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/* Non-zero when the atom holds a live object of the named class. */
bool holds_class(const atom *a, symbol *classname)
{
    // The order of the tests matters: object_valid runs before object_classname, so a stale
    // pointer is turned down before its class is looked up. The class is compared by pointer, so
    // classname has to be the interned symbol, not just one with equal text.
    return a && a->a_type == ATOM_OBJ && a->a_w.w_obj && object_valid(a->a_w.w_obj) &&
           object_classname(a->a_w.w_obj) == classname;
}

_string *held_string(const atom *a)
{
    return holds_class(a, VEK_SYM("string")) ? (_string *)a->a_w.w_obj : nullptr;
}

// Takes the longest decimal prefix: "12abc" gives 12 and "3.7" gives 3, both without a warning.
// Only text with no leading number at all, the empty text included, warns and gives 0. Values
// beyond the long long range saturate, as strtoll defines.
t_atom_long parse_long(symbol *s)
{
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s->name, &end, 10);
    if (end == s->name) {
        warn("%s: bad number", s->name);
        return 0;
    }
    return (t_atom_long)v;
}

// Prefix parsing as in parse_long, but fractions and exponents count: "1e3x" gives 1000. strtof
// rounds to single precision, whatever the width of the result type.
t_atom_float parse_float(symbol *s)
{
    char *end = nullptr;
    float v = std::strtof(s->name, &end);
    if (end == s->name) {
        warn("%s: bad number", s->name);
        return 0;
    }
    return v;
}

/* The atom at the index converted into *value; the value untouched when
 * there is no such atom. */
template <class T, class Get>
t_vek_err arg_get(T *value, long index, long argc, const atom *argv, Get get)
{
    // The range is checked before get sees the pointer, so the getters are only handed an atom
    // inside argv. The caller can preset *value with a default and ignore the error.
    if (!value || !argv || index < 0 || index >= argc)
        return VEK_ERR_GENERIC;
    *value = (T)get(argv + index);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

long atom_gettype(const atom *a)
{
    return a ? (long)a->a_type : (long)ATOM_NOTHING;
}

// Converts rather than checks: floats truncate toward zero (2.9 gives 2, -2.9 gives -2), symbols
// are parsed as decimal text, and objects, dollars and separators give 0. A 0 therefore does not
// prove that the atom held a number.
t_atom_long atom_getlong(const atom *a)
{
    if (!a)
        return 0;
    switch (a->a_type) {
    case ATOM_LONG:
        return a->a_w.w_long;
    case ATOM_FLOAT:
        /* out of range or NaN: 0 rather than undefined behaviour */
        return std::isfinite(a->a_w.w_float) && std::fabs(a->a_w.w_float) < 9.2e18 ? (t_atom_long)a->a_w.w_float : 0;
    case ATOM_SYM:
        return a->a_w.w_sym ? parse_long(a->a_w.w_sym) : 0;
    default:
        return 0;
    }
}

t_atom_float atom_getfloat(const atom *a)
{
    if (!a)
        return 0;
    switch (a->a_type) {
    case ATOM_LONG:
        return (t_atom_float)a->a_w.w_long;
    case ATOM_FLOAT:
        return a->a_w.w_float;
    case ATOM_SYM:
        return a->a_w.w_sym ? parse_float(a->a_w.w_sym) : 0;
    default:
        return 0;
    }
}

// Does not return null for a null atom, a null symbol or a type without text; those give the empty
// symbol, which lets atom_getformat read ->name directly. The text of a string object is interned,
// while the object stays alive and the atom unchanged.
symbol *atom_getsym(const atom *a)
{
    if (!a)
        return VEK_SYM("");
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym ? a->a_w.w_sym : VEK_SYM("");
    if (_string *s = held_string(a))
        return gensym(string_getptr(s));
    return VEK_SYM("");
}

// Returns the pointer as stored, without the object_valid test that holds_class makes.
object *atom_getobj(const atom *a)
{
    return a && a->a_type == ATOM_OBJ ? a->a_w.w_obj : nullptr;
}

// Clamps instead of wrapping: 300 gives 255 and -5 gives 0. It goes through atom_getlong, so the
// symbol "300" gives 255 as well.
long atom_getcharfix(const atom *a)
{
    t_atom_long v = atom_getlong(a);
    return v < 0 ? 0 : v > 255 ? 255 : (long)v;
}

t_vek_err atom_setlong(atom *a, t_atom_long v)
{
    if (!a)
        return VEK_ERR_INVALID_PTR;
    a->a_type = ATOM_LONG;
    a->a_w.w_long = v;
    return VEK_ERR_NONE;
}

t_vek_err atom_setfloat(atom *a, double v)
{
    if (!a)
        return VEK_ERR_INVALID_PTR;
    a->a_type = ATOM_FLOAT;
    a->a_w.w_float = v;
    return VEK_ERR_NONE;
}

t_vek_err atom_setsym(atom *a, symbol *s)
{
    if (!a)
        return VEK_ERR_INVALID_PTR;
    a->a_type = ATOM_SYM;
    a->a_w.w_sym = s ? s : VEK_SYM("");
    return VEK_ERR_NONE;
}

// Stores the bare pointer, replacing whatever the atom held; an object held before is not freed.
t_vek_err atom_setobj(atom *a, void *o)
{
    if (!a)
        return VEK_ERR_INVALID_PTR;
    a->a_type = ATOM_OBJ;
    a->a_w.w_obj = (object *)o;
    return VEK_ERR_NONE;
}

// Numeric atoms only: unlike atom_getlong it does not parse symbols, so the symbol "12" gives 0
// here and no warning is posted. Floats go through atom_getlong for its range check.
long atom_toint(const atom *a)
{
    if (a && a->a_type == ATOM_LONG)
        return (long)a->a_w.w_long;
    if (a && a->a_type == ATOM_FLOAT)
        return atom_getlong(a);
    return 0;
}

double atom_tofloat(const atom *a)
{
    if (a && a->a_type == ATOM_LONG)
        return (double)a->a_w.w_long;
    if (a && a->a_type == ATOM_FLOAT)
        return a->a_w.w_float;
    return 0;
}

t_vek_err atom_arg_getlong(t_atom_long *value, long index, long argc, const atom *argv)
{
    return arg_get(value, index, argc, argv, atom_getlong);
}

t_vek_err atom_arg_getfloat(float *value, long index, long argc, const atom *argv)
{
    return arg_get(value, index, argc, argv, atom_getfloat);
}

t_vek_err atom_arg_getdouble(double *value, long index, long argc, const atom *argv)
{
    return arg_get(value, index, argc, argv, atom_getfloat);
}

t_vek_err atom_arg_getsym(symbol **value, long index, long argc, const atom *argv)
{
    return arg_get(value, index, argc, argv, atom_getsym);
}

// Types are compared first, so long 1 and float 1.0 differ. Symbols and objects compare by
// pointer: two string objects with the same text are unequal. A float NaN is unequal even to
// itself, and two null pointers count as equal.
long atom_equal(const atom *a, const atom *b)
{
    if (!a || !b)
        return a == b;
    if (a->a_type != b->a_type)
        return 0;
    switch (a->a_type) {
    case ATOM_LONG:
    case ATOM_DOLLAR:
        return a->a_w.w_long == b->a_w.w_long;
    case ATOM_FLOAT:
        return a->a_w.w_float == b->a_w.w_float;
    case ATOM_SYM:
    case ATOM_DOLLSYM:
        return a->a_w.w_sym == b->a_w.w_sym;
    case ATOM_OBJ:
        return a->a_w.w_obj == b->a_w.w_obj;
    default:
        return 1; /* nothing, semicolon, comma: the type is the value */
    }
}

void atom_copy(long count, const atom *from, atom *to)
{
    // memmove allows the two ranges to overlap, as when atoms are shifted within one array. Object
    // pointers are copied too, so both atoms then refer to the same object.
    if (count > 0 && from && to)
        std::memmove(to, from, sizeof(atom) * (size_t)count);
}

// Makes sure there is room for one atom. A caller's array is kept with its *ac as it was, so 4
// stays 4; otherwise one zeroed atom is allocated. *alloc tells the caller whether there is a new
// block to free.
t_vek_err atom_alloc(long *ac, atom **av, char *alloc)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    if (*ac > 0 && *av) {
        if (alloc)
            *alloc = 0;
        return VEK_ERR_NONE;
    }
    *av = (atom *)sysmem_newptrclear(sizeof(atom));
    if (!*av)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = 1;
    if (alloc)
        *alloc = 1;
    return VEK_ERR_NONE;
}

// On reuse *ac shrinks to the count asked for: room for 8 with minsize 3 comes back as 3. When the
// array is too small, *av is pointed at a new block and the old one is not freed, so a caller who
// owns it must keep its own pointer.
t_vek_err atom_alloc_array(long minsize, long *ac, atom **av, char *alloc)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    if (minsize <= 0)
        return VEK_ERR_OUT_OF_MEMORY;
    if (*av && *ac >= minsize) {
        if (alloc)
            *alloc = 0;
        *ac = minsize;
        return VEK_ERR_NONE;
    }
    // Held in a local until the allocation is known to have worked, so a failure leaves *ac and
    // *av as they were.
    atom *block = (atom *)sysmem_newptrclear((long)sizeof(atom) * minsize);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    *av = block;
    *ac = minsize;
    if (alloc)
        *alloc = 1;
    return VEK_ERR_NONE;
}

// Gives the caller's local array when count fits and a heap block otherwise. Only the heap block
// is zeroed; the local one keeps its contents. The result may be null and must go to
// atom_dynamic_end with the same local pointer, since comparing the two is how that function
// decides whether to free.
atom *atom_dynamic_start(const atom *local, long capacity, long count)
{
    if (local && count <= capacity)
        return (atom *)local;
    return (atom *)sysmem_newptrclear((long)sizeof(atom) * (count > 0 ? count : 1));
}

void atom_dynamic_end(const atom *local, atom *block)
{
    if (block && block != local)
        sysmem_freeptr(block);
}

/* Format letters: l long, i/h/c int, f/d double, s symbol, S C text (interned),
 * o object, a atom (copied). Blanks are ignored. */
t_vek_err atom_setformat_va(long *ac, atom **av, const char *fmt, va_list args)
{
    if (!ac || !av || !fmt)
        return VEK_ERR_INVALID_PTR;
    long n = 0;
    // A first pass checks and counts the letters, so a bad format is refused before anything is
    // allocated, written or read from args. "l s" counts 2.
    for (const char *p = fmt; *p; p++) {
        if (*p == ' ')
            continue;
        if (!std::strchr("lihcfdsSoa", *p))
            return VEK_ERR_GENERIC;
        n++;
    }
    if (n == 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    // The flag stays in this function. A caller that passed its own array learns of a new block by
    // comparing *av with the pointer it passed.
    char allocated = 0;
    t_vek_err err = atom_alloc_array(n, ac, av, &allocated);
    if (err != VEK_ERR_NONE)
        return err;
    atom *a = *av;
    for (const char *p = fmt; *p; p++) {
        switch (*p) {
        case 'l': atom_setlong(a++, va_arg(args, long)); break;
        case 'i':
        case 'h':
        // Small integers reach a variadic function as int, and float as double, so these letters
        // must be read with the promoted types.
        case 'c': atom_setlong(a++, va_arg(args, int)); break;
        case 'f':
        case 'd': atom_setfloat(a++, va_arg(args, double)); break;
        case 's': atom_setsym(a++, va_arg(args, symbol *)); break;
        case 'S': atom_setsym(a++, gensym(va_arg(args, const char *))); break;
        case 'o': atom_setobj(a++, va_arg(args, void *)); break;
        case 'a': {
            const atom *src = va_arg(args, const atom *);
            if (src)
                *a = *src;
            else
                a->a_type = ATOM_NOTHING;
            a++;
            break;
        }
        default: break;
        }
    }
    return VEK_ERR_NONE;
}

t_vek_err atom_setformat(long *ac, atom **av, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_vek_err err = atom_setformat_va(ac, av, fmt, args);
    va_end(args);
    return err;
}

/* The reverse: one pointer per letter (l long*, i int*, h short*, c char*,
 * f float*, d double*, s symbol**, S const char**, o object**, a atom*). */
t_vek_err atom_getformat(long ac, const atom *av, const char *fmt, ...)
{
    if (!fmt || (ac > 0 && !av))
        return VEK_ERR_INVALID_PTR;
    va_list args;
    va_start(args, fmt);
    t_vek_err err = VEK_ERR_NONE;
    long i = 0;
    for (const char *p = fmt; *p && err == VEK_ERR_NONE; p++) {
        if (*p == ' ')
            continue;
        // Too few atoms stops the loop, but targets already handled stay written: "ls" with one
        // atom stores the long and then returns an error. Surplus atoms are ignored.
        if (i >= ac) {
            err = VEK_ERR_GENERIC;
            break;
        }
        const atom *a = av + i++;
        switch (*p) {
        case 'l': *va_arg(args, long *) = atom_getlong(a); break;
        case 'i': *va_arg(args, int *) = (int)atom_getlong(a); break;
        case 'h': *va_arg(args, short *) = (short)atom_getlong(a); break;
        case 'c': *va_arg(args, char *) = (char)atom_getlong(a); break;
        case 'f': *va_arg(args, float *) = (float)atom_getfloat(a); break;
        case 'd': *va_arg(args, double *) = atom_getfloat(a); break;
        case 's': *va_arg(args, symbol **) = atom_getsym(a); break;
        // The text belongs to the symbol; the caller must not free it.
        case 'S': *va_arg(args, const char **) = atom_getsym(a)->name; break;
        case 'o': *va_arg(args, object **) = atom_getobj(a); break;
        case 'a': *va_arg(args, atom *) = *a; break;
        default: err = VEK_ERR_GENERIC; break;
        }
    }
    va_end(args);
    return err;
}

long atomisdictionary(const atom *a)
{
    return holds_class(a, VEK_SYM("dictionary"));
}

long atomisatomarray(const atom *a)
{
    return holds_class(a, VEK_SYM("atomarray"));
}

long atomisstring(const atom *a)
{
    return holds_class(a, VEK_SYM("string"));
}

void string_toatom(atom *a)
{
    _string *s = held_string(a);
    if (!s)
        return;
    // Interned before the free, because the text pointer comes from the string object.
    symbol *text = gensym(string_getptr(s));
    object_free(s);
    atom_setsym(a, text);
}

// Copies the atoms and then clones the objects in them. With an array supplied, the count is cut
// to its size: 5 atoms into room for 3 copies 3 and sets *dstc to 3. Otherwise a block is
// allocated, which the caller has to free.
t_vek_err cloneatoms(long srcc, const atom *srcv, long *dstc, atom **dstv)
{
    if (srcc <= 0 || !srcv || !dstc || !dstv)
        return VEK_ERR_GENERIC;
    long n = srcc;
    if (*dstv && *dstc > 0) {
        n = *dstc < srcc ? *dstc : srcc;
    } else {
        *dstv = (atom *)sysmem_newptr((long)sizeof(atom) * srcc);
        if (!*dstv)
            return VEK_ERR_GENERIC;
    }
    atom_copy(n, srcv, *dstv);
    *dstc = n;
    for (long i = 0; i < n; i++) {
        atom *a = *dstv + i;
        if (a->a_type != ATOM_OBJ || !a->a_w.w_obj)
            continue;
        // After the bytewise copy the slot still holds the source's pointer. If cloning fails it
        // stays there, so the object is shared by both arrays and the call still succeeds.
        if (void *clone = object_clone(a->a_w.w_obj))
            a->a_w.w_obj = (object *)clone;
        else
            cpost("cloneatoms: non-clonable object; class is %s", object_classname(a->a_w.w_obj)->name);
    }
    return VEK_ERR_NONE;
}

long ispound(const atom *a)
{
    if (!a || a->a_type != ATOM_SYM || !a->a_w.w_sym)
        return 0;
    const char *t = a->a_w.w_sym->name;
    // Matches "#0" to "#9" exactly; "#10" and "#1a" fail. The tests run left to right, so a short
    // text ends the check at its terminator and nothing is read past it.
    return t[0] == '#' && t[1] >= '0' && t[1] <= '9' && t[2] == 0;
}

// Builds a block of ten atoms: a serial number in slot 0, up to nine arguments from slot 1, and
// long 0 in the rest. Two arguments fill slots 1 and 2 and leave 3 to 9 zero; of twelve, the last
// three are dropped. The caller owns the block.
void argpad(long argc, const atom *argv, long *outc, atom **outv)
{
    enum { PADDED = 10 };
    static std::atomic<t_atom_long> serial{1000};
    if (!outc || !outv)
        return;
    atom *out = (atom *)sysmem_newptrclear((long)sizeof(atom) * PADDED);
    if (!out) {
        *outc = 0;
        *outv = nullptr;
        return;
    }
    // The increment is atomic, so concurrent calls get different numbers; the first is 1001.
    atom_setlong(out, ++serial);
    long given = argv ? (argc < PADDED - 1 ? argc : PADDED - 1) : 0;
    atom_copy(given, argv, out + 1);
    for (long i = 1 + (given > 0 ? given : 0); i < PADDED; i++)
        atom_setlong(out + i, 0);
    *outc = PADDED;
    *outv = out;
}

// Replaces a marker and digit at the very start of the text; "a#1" is left alone. Returns 1 when
// the atom was replaced and 0 when it is unchanged. The digit indexes argv directly, so "#1" takes
// argv[1], which suits the layout of argpad, where slot 0 is the serial. nofree leaves a replaced
// string object alive for the caller.
long atom_replacearg(atom *a, long argc, const atom *argv, char marker, long keep, long nofree)
{
    if (!a)
        return 0;
    long n;
    const char *rest = nullptr;  /* text after the marker and digit */
    _string *str = nullptr;
    if (marker == '$' && a->a_type == ATOM_DOLLAR) {
        n = (long)a->a_w.w_long;
    } else {
        const char *text;
        if (a->a_type == ATOM_SYM || (marker == '$' && a->a_type == ATOM_DOLLSYM))
            text = a->a_w.w_sym ? a->a_w.w_sym->name : "";
        else if ((str = held_string(a)))
            text = string_getptr(str);
        else
            return 0;
        if (!text || text[0] != marker || text[1] < '0' || text[1] > '9')
            return 0;
        // Just one digit is read: "#12" means argument 1 followed by the text "2".
        n = text[1] - '0';
        rest = text + 2;
    }
    const bool inrange = argv && n >= 0 && n < argc;
    // With nothing after the digit the atom takes the argument whole, type included, so "#1" can
    // become a long or an object. An object is shared with argv, not cloned. Without such an
    // argument, keep restores the marker text and otherwise the atom becomes long 0.
    if (!rest || !*rest) {
        atom value;
        if (inrange)
            value = argv[n];
        else if (keep) {
            char name[32];
            std::snprintf(name, sizeof name, "%c%ld", marker, n);
            atom_setsym(&value, gensym(name));
        } else
            atom_setlong(&value, 0);
        if (str && !nofree)
            object_free(str);
        *a = value;
        return 1;
    }
    /* a longer text: the argument's text followed by the rest */
    char head[512];
    // Out of range and without keep, "#3-a" becomes "0-a". The buffer limits the argument's part
    // to 511 characters, while the rest is copied in full.
    if (inrange)
        atom_string(argv + n, head, sizeof head);
    else if (keep)
        std::snprintf(head, sizeof head, "%c%ld", marker, n);
    else
        std::strcpy(head, "0");
    size_t hl = std::strlen(head), rl = std::strlen(rest);
    char *joined = (char *)sysmem_newptr((long)(hl + rl + 1));
    if (!joined)
        return 0;
    std::memcpy(joined, head, hl);
    // The extra byte brings the terminator along. For a string object rest points into its text,
    // so this copy has to come before the object is freed.
    std::memcpy(joined + hl, rest, rl + 1);
    // A joined text keeps the kind of its source: a string object gives a new string object, while
    // a symbol or dollar symbol gives a plain symbol.
    if (str) {
        _string *replacement = string_new(joined);
        if (!nofree)
            object_free(str);
        atom_setobj(a, replacement);
    } else {
        atom_setsym(a, gensym(joined));
    }
    sysmem_freeptr(joined);
    return 1;
}

VEK_END_C

t_vek_err atom_answer_long(long *ac, atom **av, t_atom_long v)
{
    // The flag is dropped here, as in the other atom_answer functions, so a caller that passed no
    // array has to free *av itself. If it passed a longer one, the first atom is written and *ac
    // keeps its value.
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, v);
    return VEK_ERR_NONE;
}

t_vek_err atom_answer_float(long *ac, atom **av, double v)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, v);
    return VEK_ERR_NONE;
}

t_vek_err atom_answer_sym(long *ac, atom **av, symbol *s)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, s ? s : VEK_SYM(""));
    return VEK_ERR_NONE;
}

t_vek_err atom_answer_obj(long *ac, atom **av, void *o)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setobj(*av, o);
    return VEK_ERR_NONE;
}
