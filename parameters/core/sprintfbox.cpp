/* The "sprintf" formatting object: the format is split once, when the
 * object is made, into literal pieces and checked conversions; each
 * conversion is then formatted from a specification this file builds
 * itself (flags, width, precision, and the length that matches the value
 * it passes), so no text from a document ever reaches printf as a format. */
#include "parameters/core/sprintfbox.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Turns a format text into a list of pieces when the object is made and fills that list with atoms
// on request. sprintf_new joins its arguments into one text, split checks it and produces the
// pieces, and the object owns them until sprintf_free. The list does not change in between, so
// getargs and eval walk the same pieces in the same order: the n-th piece that is not a LITERAL
// takes the n-th atom. sprintf_initclass must run before the first object is made, as allocation
// uses the class it stores.
enum piecekind { LITERAL, INTEGER, CHARACTER, REAL, TEXT };

struct piece {
    piecekind kind;
    std::string text;   /* the literal, or the specification to format with */
};

struct t_sprintf {
    object ob;
    std::vector<piece> *pieces;
};

vekclass *s_class = nullptr;
const long kMaxFormat = 4095;
const long kMaxNumber = 255;

/* A run of digits of at most 255; false when it is longer. */
bool read_number(const char *&p, std::string &spec)
{
    long n = 0;
    const char *start = p;
    // The limit is tested digit by digit, so n stays small however long the run is: "256" goes 2,
    // 25, 256 and stops there. An empty run passes and adds nothing, which is how a missing width
    // is accepted.
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > kMaxNumber)
            return false;
        p++;
    }
    spec.append(start, (size_t)(p - start));
    return true;
}

/* The pieces of a format, or false with the reason. */
bool split(const char *format, std::vector<piece> &out, std::string &why)
{
    std::string literal;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        p++;
        if (*p == '%') {
            literal += '%';
            p++;
            continue;
        }
        std::string spec = "%";
        // strchr also finds the terminating zero of its set, so the test of *p keeps the loop from
        // running past the end of the format.
        while (*p && std::strchr("-+ #0", *p))
            spec += *p++;
        if (!read_number(p, spec)) {
            why = "a width above 255";
            return false;
        }
        if (*p == '.') {
            spec += *p++;
            if (!read_number(p, spec)) {
                why = "a precision above 255";
                return false;
            }
        }
        while (*p && std::strchr("hlLqjzt", *p))
            p++;   /* the length is the one that matches the value passed */
        char conv = *p;
        piecekind kind;
        if (conv && std::strchr("diouxX", conv)) {
            kind = INTEGER;
            // eval passes a long long, so "ll" replaces whatever length was written: "%-5hd"
            // becomes "%-5lld".
            spec += "ll";
        } else if (conv == 'c') {
            kind = CHARACTER;
        } else if (conv && std::strchr("fFeEgGaA", conv)) {
            kind = REAL;
        } else if (conv == 's') {
            kind = TEXT;
        } else {
            why = conv ? std::string("the conversion %") + conv : std::string("an unfinished conversion");
            return false;
        }
        spec += conv;
        p++;
        // Text gathered so far goes out before the conversion to keep the order: "%.2f dB" gives
        // REAL "%.2f", then LITERAL " dB" after the loop.
        if (!literal.empty())
            out.push_back({LITERAL, literal});
        literal.clear();
        out.push_back({kind, spec});
    }
    if (!literal.empty())
        out.push_back({LITERAL, literal});
    return true;
}

std::string format_of(long argc, const atom *argv)
{
    std::string text;
    for (long i = 0; i < argc; i++) {
        char word[64];
        const char *t = word;
        if (argv[i].a_type == ATOM_SYM)
            t = argv[i].a_w.w_sym->name;
        else
            atom_string(argv + i, word, sizeof word);
        if (i)
            text += ' ';
        text += t;
    }
    return text;
}

void *sprintf_new(symbol *, long argc, atom *argv)
{
    std::string format = format_of(argc, argv);
    if ((long)format.size() > kMaxFormat) {
        error("sprintf: format of %ld characters refused (at most %ld)", (long)format.size(), kMaxFormat);
        return nullptr;
    }
    // The format is split before the object exists, so a refusal has only the vector to delete.
    auto *pieces = new (std::nothrow) std::vector<piece>();
    std::string why;
    if (!pieces || !split(format.c_str(), *pieces, why)) {
        if (pieces)
            error("sprintf: format \"%s\" refused: %s", format.c_str(), why.c_str());
        delete pieces;
        return nullptr;
    }
    auto *x = (t_sprintf *)object_alloc(s_class);
    if (!x) {
        delete pieces;
        return nullptr;
    }
    x->pieces = pieces;
    return x;
}

void sprintf_free(t_sprintf *x) { delete x->pieces; }

t_vek_err sprintf_getargs(t_sprintf *x, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    long n = 0;
    for (const piece &p : *x->pieces)
        n += p.kind != LITERAL;
    *ac = 0;
    *av = nullptr;
    // A format of literals alone reports 0 and no block, so the caller has nothing to free.
    if (!n)
        return VEK_ERR_NONE;
    atom *args = (atom *)sysmem_newptr(n * (long)sizeof(atom));
    if (!args)
        return VEK_ERR_OUT_OF_MEMORY;
    long i = 0;
    for (const piece &p : *x->pieces) {
        if (p.kind == INTEGER || p.kind == CHARACTER)
            atom_setlong(args + i++, 0);
        else if (p.kind == REAL)
            atom_setfloat(args + i++, 0);
        else if (p.kind == TEXT)
            atom_setsym(args + i++, VEK_SYM(""));
    }
    *ac = n;
    *av = args;
    return VEK_ERR_NONE;
}

t_vek_err sprintf_eval(t_sprintf *x, char *buffer, long ac, atom *av)
{
    if (!buffer)
        return VEK_ERR_INVALID_PTR;
    size_t used = 0, size = SPRINTF_EVAL_SIZE;
    buffer[0] = 0;
    long next = 0;
    for (const piece &p : *x->pieces) {
        if (used >= size - 1)
            break;
        // Past the last atom this is null, which the cases below turn into 0 or an empty text;
        // surplus atoms are ignored.
        const atom *a = next < ac && av ? av + next : nullptr;
        char *at = buffer + used;
        size_t room = size - used;
        int n = 0;
        switch (p.kind) {
        case LITERAL: n = std::snprintf(at, room, "%s", p.text.c_str()); break;
        case INTEGER: n = std::snprintf(at, room, p.text.c_str(), (long long)(a ? atom_getlong(a) : 0)); break;
        // The conversion takes an int; going through unsigned char keeps the low 8 bits, so 321
        // formats as 65, "A".
        case CHARACTER: n = std::snprintf(at, room, p.text.c_str(), (int)(unsigned char)(a ? atom_getlong(a) : 0)); break;
        case REAL: n = std::snprintf(at, room, p.text.c_str(), a ? atom_getfloat(a) : 0.0); break;
        case TEXT: {
            char word[64];
            const char *t = "";
            if (a && a->a_type == ATOM_SYM)
                t = a->a_w.w_sym->name;
            else if (a) {
                atom_string(a, word, sizeof word);
                t = word;
            }
            n = std::snprintf(at, room, p.text.c_str(), t);
            break;
        }
        }
        if (p.kind != LITERAL)
            next++;
        // snprintf returns the length it wanted, not what it wrote. With room 10 and n 25, used
        // grows by 9 and lands on the terminating zero, where the check at the top of the loop
        // stops.
        if (n > 0)
            used += (size_t)n < room ? (size_t)n : room - 1;
    }
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void sprintf_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("sprintf", (method)sprintf_new, (method)sprintf_free, sizeof(t_sprintf), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)sprintf_getargs, "getargs", ATOM_CANT, 0);
    class_addmethod(c, (method)sprintf_eval, "eval", ATOM_CANT, 0);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
