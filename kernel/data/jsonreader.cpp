/* The JSON reader: the nobox class "jsonreader", a table-driven state
 * machine over character classes with a stack of levels that collect atoms.
 *
 * Each byte is classified, the state table gives the next state or an
 * action, and the token buffer collects the text of the string or number
 * being read. A completed value is appended to the top level; closing a
 * level hands its result to the level below (an object's key-value pairs
 * wait on its level and are stored when it closes, all entries in one
 * block), so at every moment each value built so far is held by exactly one
 * level, and a failed parse frees them all with the stack. The stack lives
 * on the heap and nesting is bounded, so no input can exhaust the machine
 * stack, here or when the result is freed. Line and column are worked out
 * from the stopping position only when a message needs them.
 *
 * Deferring, the records of the patcher's "boxes" and "lines" are checked
 * but not built: a plain record is skimmed to its end, any other goes
 * through the machine with placeholders for its values, so a fault in
 * either stops the parse where and as it would when building. */
#include "kernel/data/dictionary_private.h"
#include "kernel/data/json.h"
#include "kernel/noboxclass.h"

#include <algorithm>
#include <charconv>
#include <emmintrin.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Level kinds; the numbers index the kind names of messages. */
enum { KIND_ROOT = 1, KIND_DICTIONARY = 2, KIND_KEY = 3, KIND_DICTVALUE = 5, KIND_ARRAY = 9 };

const char *const kKindNames[] = {"unknown", "done", "dictionary", "key", "string",
                                  "dictvalue", "value", "number", "string", "array"};

const char *kind_name(long kind)
{
    return kKindNames[kind >= 0 && kind < 10 ? kind : 0];
}

/* Containers nested deeper than this fail: freeing, writing and comparing
 * what the reader makes recurse once per level. */
constexpr long kMaxNesting = 1024;

/* Texts this long get table sizes from a pre-scan of each object. */
constexpr long kPrescanLength = 250000;

} // namespace

/* One level of the stack; its atom block is kept for reuse (a small one from parse to parse). */
struct jsonreader_stack_entry {
    long kind;
    long count;
    atom *atoms;
    long capacity;
};

/* Slot-count advice for one large or deep object, by the position of its "{". */
struct jsonreader_sizehint {
    long pos;
    long slots; /* 0: the default */
    long deep;  /* nesting inside it goes beyond ten levels */
};

struct jsonreader_cachedkey {
    symbol *sym;
    long length; /* of its name */
};

struct _jsonreader {
    object ob;
    const unsigned char *text;
    long length;
    long pos;
    t_int32 state;
    symbol *lastkey;
    jsonreader_stack_entry *levels; /* levels[0] is the root */
    long nlevels, levelcap;
    long result;
    t_atom_long line, column;
    long finalkind;
    char *token;
    long toklen, tokcap;
    long escape;
    long deep;
    /* beyond the reader's public state */
    long nesting;          /* open objects and arrays */
    long toodeep;          /* the parse failed at the nesting bound */
    long endedearly;       /* the text ended before the top-level value closed */
    unsigned hexvalue;     /* the \u digits so far */
    unsigned highsurrogate; /* waiting for its low half, 0 when none */
    jsonreader_sizehint *hints;
    long nhints, nexthint;
    long prescanned;
    long counted;         /* the bytes that line and column are of, counted when needed */
    long bom;             /* bytes of a byte-order mark skipped before the text */
    jsonreader_cachedkey keycache[64]; /* recent keys (symbols are never freed) */
    /* records checked but not built (jsonreader_deferrecords) */
    long deferasked;               /* jsonreader_deferrecords */
    long defer;                    /* this parse: asked, and the text short enough for 32-bit offsets */
    long skipfrom;                 /* the nesting the record being checked opened; 0 when building */
    long recordstart;              /* where that record's "{" is */
    jsonreader_record *records[2]; /* of "boxes" and of "lines", in text order */
    long nrecords[2], recordcap[2];
};

namespace {

std::atomic<vekclass *> s_reader_class{nullptr};

/* Atoms are set in place, the pointers and symbols never null. */
inline void set_long(atom *a, t_atom_long v) { a->a_type = ATOM_LONG, a->a_w.w_long = v; }
inline void set_float(atom *a, double v) { a->a_type = ATOM_FLOAT, a->a_w.w_float = v; }
inline void set_sym(atom *a, symbol *s) { a->a_type = ATOM_SYM, a->a_w.w_sym = s; }
inline void set_obj(atom *a, void *o) { a->a_type = ATOM_OBJ, a->a_w.w_obj = (object *)o; }
inline void set_nothing(atom *a) { a->a_type = ATOM_NOTHING, a->a_w.w_long = 0; }

/* ---- character classes and the state table ---- */

enum {
    C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE, C_BACKS, C_SLASH,
    C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F,
    C_LOW_L, C_LOW_N, C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ABCDF, C_E, C_ETC, NCLASSES,
    C_IGNORE = -1, C_NBSP = -2 /* 0xA0: white unless inside a UTF-8 sequence */
};

struct classtable {
    signed char of[256];
    constexpr void set(const char *bytes, int cls)
    {
        for (; *bytes; bytes++)
            of[(unsigned char)*bytes] = (signed char)cls;
    }
    constexpr classtable() : of()
    {
        for (int c = 0; c < 256; c++)
            of[c] = c > 0 && c < 0x20 ? C_IGNORE : C_ETC;
        set("\t\n\r", C_WHITE), set(" ", C_SPACE);
        set("{", C_LCURB), set("}", C_RCURB), set("[", C_LSQRB), set("]", C_RSQRB), set(":", C_COLON);
        set(",", C_COMMA), set("\"", C_QUOTE), set("\\", C_BACKS), set("/", C_SLASH), set("+", C_PLUS);
        set("-", C_MINUS), set(".", C_POINT), set("0", C_ZERO), set("123456789", C_DIGIT);
        set("a", C_LOW_A), set("b", C_LOW_B), set("c", C_LOW_C), set("d", C_LOW_D), set("e", C_LOW_E);
        set("f", C_LOW_F), set("l", C_LOW_L), set("n", C_LOW_N), set("r", C_LOW_R), set("s", C_LOW_S);
        set("t", C_LOW_T), set("u", C_LOW_U), set("ABCDF", C_ABCDF), set("E", C_E);
        of[0xA0] = C_NBSP;
    }
};
constexpr classtable kClass;

/* States. */
enum {
    S_GO, S_OBJECT, S_ARRAY, S_STRING, S_ESCAPE, S_U1, S_U2, S_U3, S_U4, S_AFTER,
    S_T1, S_T2, S_T3, S_F1, S_F2, S_F3, S_F4, S_N1, S_N2, S_N3,
    S_MINUS, S_ZERO, S_INT, S_FRAC, S_E1, S_E2, S_E3, S_KEYDONE, S_VALUE, S_KEY, NSTATES
};
/* Actions, by the codes the state field shows when one fails after a number. */
enum { A_COLON = -2, A_COMMA = -3, A_ENDSTRING = -4, A_ENDARRAY = -5, A_BEGINARRAY = -6,
       A_ENDOBJECT = -7, A_BEGINOBJECT = -8, A_ENDEMPTY = -9, ERR = -100 };

inline bool is_number_state(int s) { return s >= S_MINUS && s <= S_E3; }

struct statetable {
    signed char next[NSTATES][NCLASSES];
    constexpr void ws(int s, int to) { next[s][C_SPACE] = next[s][C_WHITE] = (signed char)to; }
    constexpr void value_start(int s)
    {
        next[s][C_LCURB] = A_BEGINOBJECT, next[s][C_LSQRB] = A_BEGINARRAY, next[s][C_QUOTE] = S_STRING;
        next[s][C_MINUS] = S_MINUS, next[s][C_ZERO] = S_ZERO, next[s][C_DIGIT] = S_INT;
        next[s][C_LOW_F] = S_F1, next[s][C_LOW_N] = S_N1, next[s][C_LOW_T] = S_T1;
    }
    constexpr void value_end(int s)
    {
        ws(s, S_AFTER);
        next[s][C_RCURB] = A_ENDOBJECT, next[s][C_RSQRB] = A_ENDARRAY, next[s][C_COMMA] = A_COMMA;
    }
    constexpr void hex(int s, int to)
    {
        const int digits[] = {C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_ABCDF, C_E};
        for (int c : digits)
            next[s][c] = (signed char)to;
    }
    constexpr void digits(int s, int to) { next[s][C_ZERO] = next[s][C_DIGIT] = (signed char)to; }
    constexpr statetable() : next()
    {
        for (auto &row : next)
            for (auto &cell : row)
                cell = ERR;
        ws(S_GO, S_GO);
        next[S_GO][C_LCURB] = A_BEGINOBJECT, next[S_GO][C_LSQRB] = A_BEGINARRAY;
        ws(S_OBJECT, S_OBJECT);
        next[S_OBJECT][C_RCURB] = A_ENDEMPTY, next[S_OBJECT][C_QUOTE] = S_STRING;
        ws(S_ARRAY, S_ARRAY);
        value_start(S_ARRAY);
        next[S_ARRAY][C_RSQRB] = A_ENDARRAY;
        for (auto &cell : next[S_STRING])
            cell = S_STRING;
        next[S_STRING][C_WHITE] = ERR, next[S_STRING][C_QUOTE] = A_ENDSTRING, next[S_STRING][C_BACKS] = S_ESCAPE;
        const int escapes[] = {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T};
        for (int c : escapes)
            next[S_ESCAPE][c] = S_STRING;
        next[S_ESCAPE][C_LOW_U] = S_U1;
        hex(S_U1, S_U2), hex(S_U2, S_U3), hex(S_U3, S_U4), hex(S_U4, S_STRING);
        value_end(S_AFTER);
        next[S_T1][C_LOW_R] = S_T2, next[S_T2][C_LOW_U] = S_T3, next[S_T3][C_LOW_E] = S_AFTER;
        next[S_F1][C_LOW_A] = S_F2, next[S_F2][C_LOW_L] = S_F3, next[S_F3][C_LOW_S] = S_F4;
        next[S_F4][C_LOW_E] = S_AFTER;
        next[S_N1][C_LOW_U] = S_N2, next[S_N2][C_LOW_L] = S_N3, next[S_N3][C_LOW_L] = S_AFTER;
        next[S_MINUS][C_ZERO] = S_ZERO, next[S_MINUS][C_DIGIT] = S_INT;
        value_end(S_ZERO);
        next[S_ZERO][C_POINT] = S_FRAC;
        value_end(S_INT);
        next[S_INT][C_POINT] = S_FRAC, next[S_INT][C_LOW_E] = next[S_INT][C_E] = S_E1;
        digits(S_INT, S_INT);
        value_end(S_FRAC);
        digits(S_FRAC, S_FRAC);
        next[S_FRAC][C_LOW_E] = next[S_FRAC][C_E] = S_E1;
        next[S_E1][C_PLUS] = next[S_E1][C_MINUS] = S_E2;
        digits(S_E1, S_E3), digits(S_E2, S_E3);
        value_end(S_E3);
        digits(S_E3, S_E3);
        ws(S_KEYDONE, S_KEYDONE);
        next[S_KEYDONE][C_COLON] = A_COLON;
        ws(S_VALUE, S_VALUE);
        value_start(S_VALUE);
        ws(S_KEY, S_KEY);
        next[S_KEY][C_QUOTE] = S_STRING;
    }
};
constexpr statetable kTable;

/* Bytes a string takes as they are, the fast way (everything else goes
 * through the table: quotes, escapes, control bytes, 0xA0 and the end). */
struct plaintable {
    bool plain[256];
    constexpr plaintable() : plain()
    {
        for (int c = 0x20; c < 256; c++)
            plain[c] = c != '"' && c != '\\' && c != 0xA0;
    }
};
constexpr plaintable kPlain;

/* 0xA0 is part of a UTF-8 sequence after a lead byte, after a continuation
 * byte that follows a three- or four-byte lead, or as the third byte after
 * a four-byte lead; otherwise it is a Latin-1 no-break space. */
int nbsp_class(const unsigned char *text, long pos)
{
    auto at = [&](long back) -> int { return pos >= back ? text[pos - back] : 0; };
    auto lead = [](int b) { return b >= 0xC0 && b <= 0xF7; };
    auto lead34 = [](int b) { return b >= 0xE0 && b <= 0xF7; };
    auto lead4 = [](int b) { return b >= 0xF0 && b <= 0xF7; };
    auto cont = [](int b) { return b >= 0x80 && b <= 0xBF; };
    if (lead(at(1)) || (cont(at(1)) && lead34(at(2))) || (cont(at(1)) && cont(at(2)) && lead4(at(3))))
        return C_ETC;
    return C_WHITE;
}

/* ---- the token ---- */

bool token_reserve(_jsonreader *x, long more)
{
    if (x->tokcap - x->toklen - more > 8)
        return true;
    long cap = x->tokcap;
    while (cap - x->toklen - more <= 8)
        cap *= 2;
    char *t = (char *)sysmem_resizeptr(x->token, cap);
    if (!t)
        return false;
    x->token = t;
    x->tokcap = cap;
    return true;
}

void token_put(_jsonreader *x, const char *bytes, long n)
{
    if (!token_reserve(x, n))
        return;
    std::memcpy(x->token + x->toklen, bytes, (size_t)n);
    x->toklen += n;
    x->token[x->toklen] = 0;
}

void token_putcode(_jsonreader *x, unsigned cp)
{
    char b[4];
    long n;
    if (cp < 0x80) {
        b[0] = (char)cp, n = 1;
    } else if (cp < 0x800) {
        b[0] = (char)(0xC0 | cp >> 6), b[1] = (char)(0x80 | (cp & 0x3F)), n = 2;
    } else if (cp < 0x10000) {
        b[0] = (char)(0xE0 | cp >> 12), b[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        b[2] = (char)(0x80 | (cp & 0x3F)), n = 3;
    } else {
        b[0] = (char)(0xF0 | cp >> 18), b[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        b[2] = (char)(0x80 | ((cp >> 6) & 0x3F)), b[3] = (char)(0x80 | (cp & 0x3F)), n = 4;
    }
    token_put(x, b, n);
}

/* A high surrogate still waiting when anything else arrives stands alone. */
void flush_surrogate(_jsonreader *x)
{
    if (x->highsurrogate) {
        x->highsurrogate = 0;
        token_putcode(x, 0xFFFD);
    }
}

/* The code point of a complete \u escape; a surrogate pair becomes one
 * character, a lone surrogate U+FFFD. */
void token_putescape(_jsonreader *x, unsigned cp)
{
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        flush_surrogate(x);
        x->highsurrogate = cp;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (x->highsurrogate)
            token_putcode(x, 0x10000 + ((x->highsurrogate - 0xD800) << 10) + (cp - 0xDC00));
        else
            token_putcode(x, 0xFFFD);
        x->highsurrogate = 0;
    } else {
        flush_surrogate(x);
        token_putcode(x, cp);
    }
    x->escape = 1;
}

void token_putchar(_jsonreader *x, char c)
{
    flush_surrogate(x);
    token_put(x, &c, 1);
}

unsigned hexdigit(unsigned char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

/* ---- levels ---- */

void free_atoms(long ac, atom *av)
{
    for (long i = 0; i < ac; i++)
        if (av[i].a_type == ATOM_OBJ && av[i].a_w.w_obj)
            object_free(av[i].a_w.w_obj);
}

/* The objects among a level's atoms from one index on. */
void free_from(jsonreader_stack_entry *e, long first)
{
    if (e->count > first)
        free_atoms(e->count - first, e->atoms + first);
}

jsonreader_stack_entry *top(_jsonreader *x)
{
    return x->levels + x->nlevels - 1;
}

/* Room for one more in a block of count items: doubled when full (from
 * first items), the new part zeroed. */
template <class T> bool room_for_one(T *&block, long count, long &capacity, long first)
{
    if (count < capacity)
        return true;
    long cap = capacity ? capacity * 2 : first;
    auto *grown = (T *)sysmem_resizeptrclear(block, cap * (long)sizeof(T));
    if (!grown)
        return false;
    block = grown;
    capacity = cap;
    return true;
}

bool push(_jsonreader *x, long kind)
{
    if (!room_for_one(x->levels, x->nlevels, x->levelcap, 16))
        return false;
    jsonreader_stack_entry *e = x->levels + x->nlevels++;
    e->kind = kind;
    e->count = 0;
    return true;
}

bool level_append(jsonreader_stack_entry *e, const atom &a)
{
    if (!room_for_one(e->atoms, e->count, e->capacity, 8))
        return false;
    /* field by field: the caller has just written them one by one */
    atom &to = e->atoms[e->count++];
    to.a_type = a.a_type;
    to.a_w = a.a_w;
    return true;
}

/* Appends to the top level; an atom that finds no room is freed. */
bool append(_jsonreader *x, const atom &a)
{
    if (level_append(top(x), a))
        return true;
    free_atoms(1, const_cast<atom *>(&a));
    return false;
}

bool room_for_two(jsonreader_stack_entry *e)
{
    return room_for_one(e->atoms, e->count + 1, e->capacity, 8);
}

/* Stores the key-value pairs that follow a closing object's dictionary on
 * its level, in text order, into entries made in one block. */
void store_pairs(jsonreader_stack_entry *e)
{
    if (e->atoms[0].a_type != ATOM_OBJ)
        return free_from(e, 1);
    auto *d = (_dictionary *)e->atoms[0].a_w.w_obj;
    dictionary_reserve(d, (e->count - 1) / 2);
    for (long i = 1; i + 1 < e->count; i += 2)
        if (dictionary_appendatom(d, e->atoms[i].a_w.w_sym, &e->atoms[i + 1]) != VEK_ERR_NONE)
            free_atoms(1, &e->atoms[i + 1]);
    if (e->count % 2 == 0)
        free_from(e, e->count - 1);
    e->count = 1;
}

symbol *atom_keysym(const atom &a)
{
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym;
    if (a.a_type == ATOM_OBJ && dict_isa(a.a_w.w_obj, VEK_SYM("string"))) {
        symbol *s = gensym(string_getptr((_string *)a.a_w.w_obj));
        object_free(a.a_w.w_obj);
        return s;
    }
    return nullptr;
}

/* ---- deferred records ----
 * While a record is checked (skipfrom set) every value it holds is a
 * placeholder without storage: the levels, keys and numbers go as they
 * would, so a fault stops the machine where and as it would otherwise. */

/* The record list of an array key: 0 "boxes", 1 "lines", else -1. */
int record_key(symbol *key)
{
    return key == VEK_SYM("boxes") ? 0 : key == VEK_SYM("lines") ? 1 : -1;
}

/* The levels root, document, "patcher" value and patcher dictionary are
 * the first four, with the key of a value of the patcher on the fifth. */
bool in_patcher(_jsonreader *x, long nlevels)
{
    const jsonreader_stack_entry *l = x->levels;
    return x->defer && x->nlevels == nlevels && l[1].kind == KIND_DICTIONARY && l[2].kind == KIND_DICTVALUE &&
           l[2].atoms[0].a_w.w_sym == VEK_SYM("patcher") && l[3].kind == KIND_DICTIONARY &&
           l[4].kind == KIND_DICTVALUE;
}

/* The list the array on top fills with records, or -1. */
int record_array(_jsonreader *x)
{
    return in_patcher(x, 6) && x->levels[5].kind == KIND_ARRAY ? record_key(x->levels[4].atoms[0].a_w.w_sym) : -1;
}

/* A value for "patcher" in the document, or for "boxes" or "lines" in it,
 * replaces the earlier one: so do its records. Called with the key's value
 * level just pushed. */
void forget_replaced_records(_jsonreader *x)
{
    if (!x->defer)
        return;
    symbol *key = top(x)->atoms[0].a_w.w_sym;
    if (x->nlevels == 3 && x->levels[1].kind == KIND_DICTIONARY && key == VEK_SYM("patcher"))
        x->nrecords[0] = x->nrecords[1] = 0;
    else if (int which = in_patcher(x, 5) ? record_key(key) : -1; which >= 0)
        x->nrecords[which] = 0;
}

/* Lists the record at [start, end] of the array on top, its place holding 0. */
bool list_record(_jsonreader *x, int which, long start, long end)
{
    jsonreader_stack_entry *array = top(x);
    if (array->count < 1 || !room_for_one(x->records[which], x->nrecords[which], x->recordcap[which], 64))
        return false;
    set_long(array->atoms + array->count - 1, 0);
    x->records[which][x->nrecords[which]++] = {(t_uint32)(array->count - 1), (t_uint32)(x->bom + start),
                                               (t_uint32)(end - start + 1)};
    return true;
}

/* The array level just popped holds records and nothing else (its places all 0). */
bool only_records(_jsonreader *x, const jsonreader_stack_entry *array)
{
    int which = in_patcher(x, 5) ? record_key(top(x)->atoms[0].a_w.w_sym) : -1;
    return which >= 0 && array->count > 0 && x->nrecords[which] == array->count;
}

/* The record that just closed on the array on top: its place holds 0, its text is listed. */
bool end_record(_jsonreader *x)
{
    x->skipfrom = 0;
    int which = record_array(x);
    return which >= 0 && list_record(x, which, x->recordstart, x->pos);
}

/* Pops the top level when it is of the kind expected, handing what it made
 * to the level below. */
bool pop(_jsonreader *x, long kind)
{
    if (x->nlevels < 2 || top(x)->kind != kind)
        return false;
    jsonreader_stack_entry *e = top(x);
    jsonreader_stack_entry *below = e - 1;
    x->nlevels--; /* what the level holds now belongs to the code below */
    switch (kind) {
    case KIND_KEY:
        if (e->count > 0)
            x->lastkey = atom_keysym(e->atoms[0]);
        free_from(e, 1);
        return true;
    case KIND_DICTVALUE: {
        symbol *key = e->count > 0 ? atom_keysym(e->atoms[0]) : nullptr;
        atom value;
        if (e->count > 1)
            value = e->atoms[1];
        else
            value.a_type = ATOM_NOTHING, value.a_w.w_long = 0;
        if (x->skipfrom) {
            free_from(e, 1);
            return true;
        }
        if (below->count < 1 || below->atoms[0].a_type != ATOM_OBJ) {
            post("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
            free_from(e, 1);
            return true;
        }
        /* the pair waits on the dictionary's level until the object closes */
        atom keyatom;
        set_sym(&keyatom, key);
        if (!key || !room_for_two(below) || !level_append(below, keyatom) || !level_append(below, value))
            free_atoms(1, &value);
        free_from(e, 2);
        return true;
    }
    case KIND_DICTIONARY: {
        if (e->count % 2 != 1)
            post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
        bool ok = e->count < 1 || (store_pairs(e), level_append(below, e->atoms[0]));
        x->nesting--;
        if (x->skipfrom && x->nesting < x->skipfrom)
            return ok && e->count >= 1 && end_record(x);
        return ok;
    }
    case KIND_ARRAY: {
        x->nesting--;
        if (x->skipfrom) {
            atom a;
            set_nothing(&a);
            return append(x, a);
        }
        /* an array of records alone keeps none of their places: its list gives them */
        _atomarray *arr = atomarray_new(only_records(x, e) ? 0 : e->count, e->atoms);
        if (!arr) {
            free_atoms(e->count, e->atoms);
            return false;
        }
        atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
        atom a;
        set_obj(&a, arr);
        return append(x, a);
    }
    default: return false;
    }
}

/* ---- the pre-scan of large objects ---- */

long slots_for(long keys)
{
    return keys < 500 ? 0 : keys < 10000 ? 113 : keys < 50000 ? 557 : 1997;
}

/* The first of "{", "}", ":" and NUL from p on, sixteen bytes at a time;
 * near the end, where fewer are left, the caller goes on byte by byte. */
const unsigned char *next_stop(const unsigned char *p, const unsigned char *end)
{
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), colon = _mm_set1_epi8(':');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)p);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, zero)));
        if (int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz((unsigned)mask);
    }
    return p;
}

/* One pass over the whole text gives every object what a scan from its own
 * "{" would: keys at its own depth (colons, strings not excepted, as the
 * estimate has always been) and whether nesting inside it passes ten
 * levels. Only objects with advice are kept, in text order. */
void prescan(_jsonreader *x)
{
    struct frame {
        long pos, colons, maxdepth;
    };
    std::vector<frame> open;
    std::vector<jsonreader_sizehint> hints;
    const unsigned char *t = x->text;
    /* a frame's height reaches its parent when it closes */
    auto close = [&]() {
        frame f = open.back();
        open.pop_back();
        long height = f.maxdepth - (long)open.size();
        if (slots_for(f.colons) || height > 10)
            hints.push_back({f.pos, slots_for(f.colons), height > 10});
        if (!open.empty())
            open.back().maxdepth = std::max(open.back().maxdepth, f.maxdepth);
    };
    long untracked = 0; /* braces past the nesting bound: no object there is ever made */
    static constexpr struct stops {
        bool at[256];
        constexpr stops() : at()
        {
            at[0] = at[(unsigned char)'{'] = at[(unsigned char)'}'] = at[(unsigned char)':'] = true;
        }
    } kStops;
    for (const unsigned char *p = t, *end = t + x->length; p < end; p++) {
        p = next_stop(p, end);
        while (p < end && !kStops.at[*p])
            p++;
        if (p == end || !*p)
            break;
        if (*p == '{') {
            long depth = (long)open.size() + 1;
            if (depth > kMaxNesting + 1 || untracked)
                untracked++;
            else
                open.push_back({(long)(p - t), 0, depth});
        } else if (*p == '}') {
            if (untracked)
                untracked--;
            else if (!open.empty())
                close();
        } else if (!open.empty() && !untracked) {
            open.back().colons++;
        }
    }
    while (!open.empty())
        close();
    std::sort(hints.begin(), hints.end(),
              [](const jsonreader_sizehint &a, const jsonreader_sizehint &b) { return a.pos < b.pos; });
    if (!hints.empty() && (x->hints = (jsonreader_sizehint *)sysmem_newptr((long)(hints.size() * sizeof hints[0]))))
    {
        std::copy(hints.begin(), hints.end(), x->hints);
        x->nhints = (long)hints.size();
    }
    x->prescanned = 1;
}

/* The slot count of the object whose "{" is at pos. */
long object_slots(_jsonreader *x, long pos)
{
    if (x->length < kPrescanLength || x->deep)
        return 0;
    if (!x->prescanned)
        prescan(x);
    while (x->nexthint < x->nhints && x->hints[x->nexthint].pos < pos)
        x->nexthint++;
    if (x->nexthint == x->nhints || x->hints[x->nexthint].pos != pos)
        return 0;
    const jsonreader_sizehint &h = x->hints[x->nexthint];
    if (h.deep)
        x->deep = 1;
    return h.slots;
}

/* ---- actions ---- */

/* The symbol of the key token; the same few keys recur throughout a text. */
symbol *key_symbol(_jsonreader *x)
{
    const char *t = x->token;
    long n = x->toklen;
    unsigned h = n ? ((unsigned)n * 31u + (unsigned char)t[0] * 7u + (unsigned char)t[n - 1]) & 63u : 0;
    jsonreader_cachedkey &c = x->keycache[h];
    /* a token with a NUL inside never matches: gensym takes it to the NUL */
    if (c.sym && c.length == n && std::memcmp(c.sym->name, t, (size_t)n) == 0)
        return c.sym;
    c.sym = gensym(t);
    c.length = (long)std::strlen(c.sym->name);
    return c.sym;
}

atom string_atom(_jsonreader *x)
{
    const char *t = x->token;
    long n = x->toklen;
    atom a;
    if (!x->escape) {
        if (n == 1 && (t[0] == ';' || t[0] == ',')) {
            a.a_type = t[0] == ';' ? ATOM_SEMI : ATOM_COMMA;
            a.a_w.w_long = 0;
            return a;
        }
        if (n >= 2 && t[0] == '$' && t[1] >= '1' && t[1] <= '9') {
            if (n == 2) {
                a.a_type = ATOM_DOLLAR;
                a.a_w.w_long = t[1] - '0';
                return a;
            }
            if (!(t[2] >= '1' && t[2] <= '9')) {
                a.a_type = ATOM_DOLLSYM;
                a.a_w.w_sym = gensym(t + 1);
                return a;
            }
        }
    }
    set_obj(&a, string_new_fromcstring(t, n));
    return a;
}

bool begin_container(_jsonreader *x)
{
    if (x->nesting >= kMaxNesting) {
        x->toodeep = 1;
        return false;
    }
    x->nesting++;
    return true;
}

bool run_action(_jsonreader *x, int action, int *next)
{
    switch (action) {
    case A_BEGINOBJECT: {
        if (!begin_container(x))
            return false;
        long slots = object_slots(x, x->pos);
        if (!x->skipfrom && record_array(x) >= 0) {
            x->skipfrom = x->nesting;
            x->recordstart = x->pos;
        }
        atom a;
        if (x->skipfrom) {
            set_nothing(&a);
        } else {
            _dictionary *d = dictionary_new_slots(slots);
            if (!d)
                return false;
            d->d_locking = 0; /* read-only mode: nobody else sees it yet */
            set_obj(&a, d);
        }
        if (!push(x, KIND_DICTIONARY)) {
            free_atoms(1, &a);
            return false;
        }
        *next = S_OBJECT;
        return append(x, a) && push(x, KIND_KEY);
    }
    case A_ENDEMPTY: *next = S_AFTER; return pop(x, KIND_KEY) && pop(x, KIND_DICTIONARY);
    case A_ENDOBJECT: *next = S_AFTER; return pop(x, KIND_DICTVALUE) && pop(x, KIND_DICTIONARY);
    case A_BEGINARRAY: *next = S_ARRAY; return begin_container(x) && push(x, KIND_ARRAY);
    case A_ENDARRAY: *next = S_AFTER; return pop(x, KIND_ARRAY);
    case A_ENDSTRING: {
        flush_surrogate(x);
        long kind = top(x)->kind;
        atom a;
        if (kind == KIND_KEY) {
            *next = S_KEYDONE;
            set_sym(&a, key_symbol(x));
        } else if (kind == KIND_DICTVALUE || kind == KIND_ARRAY) {
            *next = S_AFTER;
            if (x->skipfrom)
                set_nothing(&a);
            else
                a = string_atom(x);
        } else {
            return false;
        }
        return append(x, a);
    }
    case A_COMMA: {
        long kind = top(x)->kind;
        if (kind == KIND_DICTVALUE) {
            *next = S_KEY;
            return pop(x, KIND_DICTVALUE) && push(x, KIND_KEY);
        }
        *next = S_VALUE;
        return kind == KIND_ARRAY;
    }
    case A_COLON: {
        *next = S_VALUE;
        if (!pop(x, KIND_KEY) || !push(x, KIND_DICTVALUE))
            return false;
        atom a;
        set_sym(&a, x->lastkey ? x->lastkey : VEK_SYM(""));
        if (!append(x, a))
            return false;
        forget_replaced_records(x);
        return true;
    }
    default: return false;
    }
}

/* A decimal without exponent of at most 15 digits, 22 after the point: its
 * digits and the power of ten are exact doubles, so one division rounds
 * correctly, as from_chars would. */
bool simple_decimal(const char *p, const char *end, double *v)
{
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = p < end && *p == '-';
    p += negative;
    unsigned long long m = 0;
    int digits = 0, after = -1;
    for (; p < end; p++) {
        if (*p >= '0' && *p <= '9') {
            m = m * 10 + (unsigned)(*p - '0');
            digits++;
            after += after >= 0;
        } else if (*p == '.' && after < 0) {
            after = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15 || after < 1 || after > 22)
        return false;
    double r = (double)m / kPow10[after];
    *v = negative ? -r : r;
    return true;
}

/* The number token as an atom; false when it does not fit. A float too
 * small for a double is not an error: strtod decides what it becomes. */
bool number_atom(_jsonreader *x, int state, atom *a)
{
    const char *begin = x->token, *end = x->token + x->toklen;
    if (state == S_ZERO || state == S_INT) {
        long long v = 0;
        if (std::from_chars(begin, end, v).ec != std::errc())
            return false;
        set_long(a, (t_atom_long)v);
        return true;
    }
    double v = 0;
    if (simple_decimal(begin, end, &v)) {
        set_float(a, v);
        return true;
    }
    if (std::from_chars(begin, end, v).ec != std::errc()) {
        errno = 0;
        v = std::strtod(begin, nullptr);
        if (errno == ERANGE && std::isinf(v))
            return false;
    }
    set_float(a, v);
    return true;
}

void free_levels(_jsonreader *x, bool values)
{
    for (long i = 0; i < x->nlevels; i++)
        if (values)
            free_atoms(x->levels[i].count, x->levels[i].atoms);
    for (long i = 0; i < x->levelcap; i++)
        sysmem_freeptr(x->levels[i].atoms);
    sysmem_freeptr(x->levels);
    x->levels = nullptr;
    x->nlevels = x->levelcap = 0;
}

/* Blocks a parse of a small text needs: kept from parse to parse, so a
 * reader parsing many small texts allocates them once. */
constexpr long kKeptLevels = 16, kKeptAtoms = 64, kKeptToken = 8192;

/* After a parse: the values go, and the blocks too unless they are small. */
void trim_levels(_jsonreader *x)
{
    for (long i = 0; i < x->nlevels; i++)
        free_atoms(x->levels[i].count, x->levels[i].atoms);
    x->nlevels = 0;
    if (x->levelcap > kKeptLevels)
        return free_levels(x, false);
    for (long i = 0; i < x->levelcap; i++)
        if (x->levels[i].capacity > kKeptAtoms) {
            sysmem_freeptr(x->levels[i].atoms);
            x->levels[i].atoms = nullptr;
            x->levels[i].capacity = 0;
        }
    if (x->tokcap > kKeptToken) {
        sysmem_freeptr(x->token);
        x->token = nullptr;
        x->tokcap = 0;
    }
}

/* ---- the machine ---- */

inline bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

/* The end of the run of digits from pos. */
inline long digits_from(const unsigned char *text, long pos, long length)
{
    while (pos < length && is_digit(text[pos]))
        pos++;
    return pos;
}

/* Records nested this deep, or holding anything but plain text, are left to the machine. */
constexpr int kSkimDepth = 8;

inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* The end of a string of plain bytes whose quote is at p (its closing
 * quote), or -1 for any other string. */
long skim_string(const unsigned char *t, long p, long length)
{
    for (p++; p < length; p++) {
        unsigned char c = t[p];
        if (c == '"')
            return p;
        if (c < 0x20 || c == '\\' || c == 0xA0)
            return -1;
    }
    return -1;
}

/* The last byte of a number at p without exponent, of at most 18 digits
 * (every one fits), or -1 for any other. */
long skim_number(const unsigned char *t, long p, long length)
{
    long digits = 0;
    p += p < length && t[p] == '-';
    if (p >= length || !is_digit(t[p]))
        return -1;
    if (t[p] == '0')
        digits = 1, p++;
    else
        for (; p < length && is_digit(t[p]); p++)
            digits++;
    if (p < length && t[p] == '.') {
        long from = ++p;
        for (; p < length && is_digit(t[p]); p++)
            digits++;
        if (p == from)
            return -1;
    }
    if (digits > 18 || (p < length && (is_digit(t[p]) || t[p] == 'e' || t[p] == 'E')))
        return -1;
    return p - 1;
}

/* The last byte of the literal at p, or -1. */
long skim_literal(const unsigned char *t, long p, long length)
{
    for (const char *word : {"true", "false", "null"}) {
        long n = (long)std::strlen(word);
        if (p + n <= length && std::memcmp(t + p, word, (size_t)n) == 0)
            return p + n - 1;
    }
    return -1;
}

/* The position of the "}" closing the record whose "{" is at pos, when the
 * record is plain enough to be checked here: blanks, strings of plain
 * bytes, short numbers without exponent, literals, shallow nesting. The
 * machine takes every such record without fault, reaching the same end.
 * -1 for any other record, which the machine then checks itself. The last
 * key's span is given back (length -1 when there is none). */
long skim_record(const unsigned char *t, long pos, long length, long *keystart, long *keylength)
{
    enum { VALUE, FIRSTVALUE, KEY, FIRSTKEY, COLON, AFTER } want = VALUE;
    bool object[kSkimDepth];
    int depth = 0;
    *keylength = -1;
    for (long p = pos; p < length; p++) {
        unsigned char c = t[p];
        if (is_blank(c))
            continue;
        if ((want == FIRSTVALUE && c == ']') || (want == FIRSTKEY && c == '}') ||
            (want == AFTER && (c == '}' || c == ']'))) {
            if (object[depth - 1] != (c == '}'))
                return -1;
            if (--depth == 0)
                return p;
            want = AFTER;
            continue;
        }
        switch (want) {
        case VALUE:
        case FIRSTVALUE:
            if (c == '{' || c == '[') {
                if (depth == kSkimDepth)
                    return -1;
                object[depth++] = c == '{';
                want = c == '{' ? FIRSTKEY : FIRSTVALUE;
                continue;
            }
            p = c == '"' ? skim_string(t, p, length) : c == '-' || is_digit(c) ? skim_number(t, p, length)
                                                                                : skim_literal(t, p, length);
            want = AFTER;
            break;
        case KEY:
        case FIRSTKEY:
            if (c != '"')
                return -1;
            *keystart = p + 1;
            p = skim_string(t, p, length);
            *keylength = p - *keystart;
            want = COLON;
            break;
        case COLON:
            if (c != ':')
                return -1;
            want = VALUE;
            break;
        case AFTER:
            if (c != ',')
                return -1;
            want = object[depth - 1] ? KEY : VALUE;
            break;
        }
        if (p < 0)
            return -1;
    }
    return -1;
}

/* A record of the patcher taken whole by skim_record, as the machine would
 * leave it: listed, its place holding 0, the last key its last key. The
 * position of its "}", or -1 when the machine is to read it. */
long skim_deferred(_jsonreader *x, long pos)
{
    int which = x->skipfrom ? -1 : record_array(x);
    long keystart = 0, keylength = -1;
    long end = which < 0 ? -1 : skim_record(x->text, pos, x->length, &keystart, &keylength);
    if (end < 0)
        return -1;
    atom placeholder;
    set_long(&placeholder, 0);
    if (!level_append(top(x), placeholder))
        return -1;
    if (!list_record(x, which, pos, end)) {
        top(x)->count--;
        return -1;
    }
    x->toklen = 0;
    if (keylength >= 0 && token_reserve(x, keylength)) {
        std::memcpy(x->token, x->text + keystart, (size_t)keylength);
        x->token[x->toklen = keylength] = 0;
        x->lastkey = key_symbol(x);
    }
    return end;
}

/* Line and column after the first `count` bytes: every byte counts one
 * column; CR, LF and CR LF end a line. */
void count_position(_jsonreader *x, long count)
{
    const unsigned char *text = x->text;
    for (long i = 0; i < count; i++) {
        unsigned char c = text[i];
        x->column++;
        if (c == '\n') {
            if (!(i > 0 && text[i - 1] == '\r'))
                x->line++;
            x->column = 1;
        } else if (c == '\r') {
            x->line++;
            x->column = 1;
        }
    }
}

/* Runs the machine over the text; false at a syntax error, the state field
 * then telling what failed. Runs of spaces, of plain string text and of
 * digits are taken in one step each, with the same effect as byte by byte.
 * Where it stopped is kept as a byte count; line and column come from it
 * only when a message needs them. */
bool run(_jsonreader *x)
{
    const unsigned char *text = x->text;
    const long length = x->length;
    int state = S_GO;
    long pos = 0;
    auto stop = [&](int s, bool ok) {
        x->state = s;
        x->pos = pos;
        x->counted = pos + 1; /* the byte it stopped at counts */
        return ok;
    };
    /* After an action: the spaces, colons and commas that follow, taken
     * as the loop below would take them, in one go; false when an action
     * fails (the stop is made). */
    auto punctuation = [&]() {
        for (;;) {
            if (kTable.next[state][C_SPACE] == state)
                while (pos + 1 < length && text[pos + 1] == ' ')
                    pos++;
            if (pos + 1 >= length || (text[pos + 1] != ':' && text[pos + 1] != ','))
                return true;
            int action = kTable.next[state][kClass.of[text[pos + 1]]];
            if (action != A_COLON && action != A_COMMA)
                return true;
            int arrived = state;
            x->pos = ++pos;
            if (!run_action(x, action, &state))
                return stop(arrived, false);
        }
    };
    for (; pos < length; pos++) {
        unsigned char c = text[pos];
        if (!c)
            break;
        int cls = kClass.of[c];
        if (cls == C_IGNORE)
            continue;
        if (cls == C_NBSP)
            cls = nbsp_class(text, pos);
        int next = kTable.next[state][cls];
        if (cls == C_SPACE && next == state && state != S_STRING) {
            while (pos + 1 < length && text[pos + 1] == ' ')
                pos++;
            continue;
        }
        if (next == ERR)
            return stop(is_number_state(state) ? -1 : state, false);
        if (is_number_state(state) && !is_number_state(next)) {
            atom a;
            if (!number_atom(x, state, &a))
                return stop(state, false); /* a number that does not fit */
            if (!append(x, a))
                return stop(next, false);
        } else if (next == S_AFTER && (state == S_T3 || state == S_F4 || state == S_N3)) {
            atom a;
            if (state == S_N3)
                a.a_type = ATOM_NOTHING, a.a_w.w_long = 0;
            else
                set_long(&a, state == S_T3 ? 1 : 0);
            if (!append(x, a))
                return stop(state, false);
        }
        if (next == S_STRING || is_number_state(next)) {
            if (state != S_STRING && state != S_ESCAPE && state != S_U4 && !is_number_state(state)) {
                x->toklen = 0;
                x->token[0] = 0;
                x->escape = 0;
                x->highsurrogate = 0;
                if (c != '"')
                    token_putchar(x, (char)c);
            } else if (state == S_ESCAPE) {
                static const char escaped[] = {'b', '\b', 'f', '\f', 'n', '\n', 'r', '\r', 't', '\t'};
                char out = (char)c;
                for (size_t i = 0; i < sizeof escaped; i += 2)
                    if (escaped[i] == (char)c)
                        out = escaped[i + 1];
                token_putchar(x, out);
            } else if (state == S_U4) {
                token_putescape(x, (x->hexvalue << 4) | hexdigit(c));
            } else {
                token_putchar(x, (char)c);
            }
            long run = pos + 1;
            if (next == S_STRING) {
                while (run < length && kPlain.plain[text[run]])
                    run++;
            } else if (next == S_INT || next == S_FRAC || next == S_E3) {
                run = digits_from(text, run, length);
            }
            if ((next == S_INT || next == S_ZERO) && run + 1 < length && text[run] == '.' && is_digit(text[run + 1])) {
                /* the point and the digits after it, as S_FRAC takes them */
                run = digits_from(text, run + 2, length);
                next = S_FRAC;
            }
            if (run > pos + 1) {
                flush_surrogate(x);
                token_put(x, (const char *)text + pos + 1, run - pos - 1);
                pos = run - 1;
            }
            if (next == S_STRING && run < length && text[run] == '"') {
                /* the closing quote at once */
                state = S_STRING;
                x->pos = pos = run;
                if (!run_action(x, A_ENDSTRING, &state))
                    return stop(S_STRING, false);
                if (!punctuation())
                    return false;
                continue;
            }
        } else if (next == S_U1) {
            x->hexvalue = 0;
        } else if (next >= S_U2 && next <= S_U4) {
            x->hexvalue = (x->hexvalue << 4) | hexdigit(c);
        }
        if (next == A_BEGINOBJECT && x->defer) {
            long end = skim_deferred(x, pos);
            if (end >= 0) {
                pos = end;
                state = S_AFTER;
                if (!punctuation())
                    return false;
                continue;
            }
        }
        if (next < 0) {
            /* a failure right after a number shows the action, any other the state it arrived in */
            int arrived = state;
            x->pos = pos;
            if (!run_action(x, next, &state))
                return stop(is_number_state(arrived) ? next : arrived, false);
            if (!punctuation())
                return false;
        } else {
            state = next;
        }
    }
    stop(state, true);
    x->counted = pos;
    return true;
}

void reader_free(_jsonreader *x)
{
    free_levels(x, true);
    for (jsonreader_record *&list : x->records) {
        sysmem_freeptr(list);
        list = nullptr;
    }
    sysmem_freeptr(x->token);
    sysmem_freeptr(x->hints);
    x->token = nullptr;
    x->tokcap = 0;
    x->hints = nullptr;
}

t_vek_err parse(_jsonreader *x, const char *text, long length, atom *result)
{
    trim_levels(x);
    sysmem_freeptr(x->hints);
    x->hints = nullptr;
    x->nhints = x->nexthint = x->prescanned = 0;
    x->bom = charset_utf8_bomlength(text, length);
    x->text = (const unsigned char *)text + x->bom;
    x->length = length - x->bom;
    x->pos = 0;
    x->state = S_GO;
    x->lastkey = nullptr;
    x->result = 0;
    x->endedearly = 0;
    x->line = 1;
    x->column = 1;
    x->finalkind = -1;
    x->toklen = 0;
    x->escape = x->deep = x->nesting = x->toodeep = 0;
    x->highsurrogate = 0;
    x->defer = x->deferasked && x->length <= (long)UINT32_MAX;
    x->skipfrom = 0;
    x->nrecords[0] = x->nrecords[1] = 0;
    /* the key cache stays from parse to parse: symbols are never freed */
    if (!x->token) {
        x->token = (char *)sysmem_newptr(kKeptToken);
        x->tokcap = x->token ? kKeptToken : 0;
    }
    if (!x->token || !push(x, KIND_ROOT)) {
        x->result = -1;
        return VEK_ERR_GENERIC;
    }
    x->token[0] = 0;
    x->counted = 0;
    bool ok = run(x), produced = false;
    x->finalkind = x->nlevels ? top(x)->kind : -1;
    if (!ok) {
        x->result = -1;
    } else if (x->state == S_AFTER && x->nlevels == 1) {
        jsonreader_stack_entry *root = x->levels;
        if (root->count == 1) {
            *result = root->atoms[0];
            root->count = 0;
            produced = true;
        } else {
            post("jsonreader_parse: done but e->s_argc != 1");
        }
    } else {
        /* ended inside the top-level value: no value, but a reason to give */
        x->endedearly = x->state != S_GO;
    }
    if (x->result || x->endedearly)
        count_position(x, x->counted);
    if (!produced)
        x->nrecords[0] = x->nrecords[1] = 0;
    trim_levels(x);
    x->toklen = 0;
    return x->result ? VEK_ERR_GENERIC : VEK_ERR_NONE;
}

std::string describe(_jsonreader *x)
{
    const char *key = x->lastkey ? x->lastkey->name : "<unknown>";
    long k = x->finalkind;
    auto with_key = [key](const char *fmt) {
        char buf[512];
        std::snprintf(buf, sizeof buf, fmt, key);
        return std::string(buf);
    };
    if (x->toodeep)
        return "nesting too deep";
    switch (x->state) {
    case S_GO: return "parsing object, possible missing initial '{' character";
    case S_OBJECT: return "parsing object";
    case S_ARRAY: return "parsing array";
    case S_STRING:
    case S_ESCAPE:
        return k == KIND_KEY ? "parsing key, possible missing quote" : "parsing string, possible missing quote";
    case S_U1: case S_U2: case S_U3: case S_U4: return "parsing unicode escape";
    case S_AFTER:
        if (k == KIND_DICTVALUE)
            return with_key("',' or '}' character expected after value for key '%s'");
        return k == KIND_ARRAY ? "',' or ']' character expected in array" : "',' or ']' or '}' character expected";
    case S_T1: case S_T2: case S_T3: case S_F1: case S_F2: case S_F3: case S_F4: return "parsing boolean";
    case S_N1: case S_N2: case S_N3: return "parsing null";
    case S_MINUS: case S_ZERO: case S_INT: case S_FRAC: case S_E1: case S_E2: case S_E3: return "parsing number";
    case S_KEYDONE:
        return k == KIND_DICTVALUE || k == KIND_KEY ? "':' character expected after key" : "':' character expected";
    case S_VALUE:
        if (k == KIND_DICTVALUE)
            return with_key("value expected for key '%s'");
        return k == KIND_ARRAY ? "value expected in array, possible extra comma or missing ']'"
                               : "value expected, possible extra comma";
    case S_KEY: return "key expected, possible extra comma or missing '}'";
    case A_ENDEMPTY: return "'}' character unexpected (empty)";
    case A_BEGINOBJECT: return "'{' character unexpected";
    case A_ENDOBJECT: return "'}' character unexpected";
    case A_BEGINARRAY: return "'[' character unexpected";
    case A_ENDARRAY: return "']' character unexpected";
    case A_ENDSTRING: return "'\"' character unexpected";
    case A_COMMA: return "',' character unexpected";
    case A_COLON: return "':' character unexpected";
    case -1:
        if (k == KIND_DICTVALUE)
            return "syntax error" + with_key(" in value for key '%s'");
        return std::string("syntax error in ") + kind_name(k);
    default: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "state=%d", (int)x->state);
        return buf;
    }
    }
}

vekclass *make_reader_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(jsonreader_parse), "parse"},
        {kernel_method(jsonreader_parse_len), "parse_len"},
        {kernel_method(jsonreader_errorstring), "errorstring"},
    };
    return kernel_class_make("jsonreader", kernel_method(jsonreader_new), kernel_method(reader_free),
                             (long)sizeof(_jsonreader), methods);
}

} // namespace

VEK_BEGIN_C

void jsonreader_initclass(void)
{
    kernel_nobox_class(&s_reader_class, make_reader_class);
}

_jsonreader *jsonreader_new(void)
{
    vekclass *c = kernel_nobox_class(&s_reader_class, make_reader_class);
    return c ? (_jsonreader *)object_alloc(c) : nullptr;
}

t_vek_err jsonreader_parse(_jsonreader *x, const char *text, atom *result)
{
    if (!x || !text || !result)
        return VEK_ERR_GENERIC;
    return parse(x, text, (long)std::strlen(text), result);
}

t_vek_err jsonreader_parse_len(_jsonreader *x, const char *text, long length, atom *result)
{
    if (!x || !result || (length > 0 && !text))
        return VEK_ERR_GENERIC;
    if (length > 0 && text[length - 1] == 0)
        length--;
    return parse(x, text, length > 0 ? length : 0, result);
}

void jsonreader_deferrecords(_jsonreader *x, long on)
{
    if (x)
        x->deferasked = on != 0;
}

long jsonreader_getrecords(_jsonreader *x, long which, const jsonreader_record **records)
{
    if (records)
        *records = nullptr;
    if (!x || which < 0 || which > 1 || !records)
        return 0;
    *records = x->records[which];
    return x->nrecords[which];
}

t_vek_err jsonreader_errorstring(_jsonreader *x, const char *text, char *buffer)
{
    if (!x || !buffer)
        return VEK_ERR_GENERIC;
    if (!x->result && !x->endedearly) {
        std::snprintf(buffer, 256, "error: none");
        return VEK_ERR_NONE;
    }
    std::string excerpt;
    if (text)
        text += x->bom;
    if (text && x->pos < x->length) {
        long from = std::max(0L, x->pos - 64);
        for (long i = from; i <= x->pos && text[i]; i++) {
            char c = text[i];
            bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (!blank)
                excerpt += c;
            else if (excerpt.empty() || excerpt.back() != ' ')
                excerpt += ' ';
        }
    }
    std::snprintf(buffer, 256, "%s: line=%ld, char=%ld, text='...%s'", describe(x).c_str(), (long)x->line,
                  (long)x->column, excerpt.c_str());
    return VEK_ERR_NONE;
}

VEK_END_C
