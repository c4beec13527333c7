/* The JSON writer: the nobox class "jsonwriter", which appends the JSON
 * text of dictionaries, atom arrays and atoms to a growing handle.
 *
 * Its byte layout is what every saved document looks like, so it is built
 * from two primitives only: the line break ("\n" in format 1, one space in
 * format 0) and the line of text (depth tabs, at most 511, in format 1;
 * the text; a line break). The handle always holds `length` bytes of text
 * and a terminating zero, within `capacity` bytes. */
#include "kernel/data/dictionary_private.h"
#include "kernel/data/json.h"
#include "kernel/noboxclass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

struct _jsonwriter {
    object ob;
    t_atom_long depth;
    t_handle output;
    t_atom_long length;
    t_atom_long counter;  /* 0 until the current dictionary's first entry is out */
    t_atom_long detached;
    t_atom_long format;   /* attribute "format": 1 indented lines, 0 one line */
    t_atom_long capacity; /* bytes of the handle */
};

namespace {

std::atomic<vekclass *> s_writer_class{nullptr};

constexpr long kMaxTabs = 511;

bool reserve(_jsonwriter *x, size_t n)
{
    t_atom_long need = x->length + (t_atom_long)n + 1;
    if (need <= x->capacity)
        return true;
    if (sysmem_resizehandle(x->output, (long)(need * 2)) != VEK_ERR_NONE)
        return false;
    x->capacity = need * 2;
    return true;
}

inline void put(_jsonwriter *x, const char *text, size_t n)
{
    if (x->length + (t_atom_long)n + 1 > x->capacity && !reserve(x, n))
        return;
    char *at = *x->output + x->length;
    std::memcpy(at, text, n);
    at[n] = 0;
    x->length += (t_atom_long)n;
}

void put(_jsonwriter *x, const char *text)
{
    put(x, text, std::strlen(text));
}

inline void put_char(_jsonwriter *x, char c)
{
    if (x->length + 2 > x->capacity && !reserve(x, 1))
        return;
    char *at = *x->output + x->length++;
    at[0] = c;
    at[1] = 0;
}

void linebreak(_jsonwriter *x)
{
    put_char(x, x->format ? '\n' : ' ');
}

void tabs(_jsonwriter *x)
{
    if (!x->format || x->depth <= 0)
        return;
    size_t n = (size_t)std::min<t_atom_long>(x->depth, kMaxTabs);
    if (!reserve(x, n))
        return;
    char *at = *x->output + x->length;
    std::memset(at, '\t', n);
    at[n] = 0;
    x->length += (t_atom_long)n;
}

void line_of_text(_jsonwriter *x, const char *text)
{
    tabs(x);
    put(x, text);
    linebreak(x);
}

/* Bytes a string can carry as they are; the rest are escaped. */
struct escapetable {
    bool plain[256];
    constexpr escapetable() : plain()
    {
        for (int c = 0; c < 256; c++)
            plain[c] = c >= 0x20 && c != '"' && c != '\\';
    }
};
constexpr escapetable kEscape;

/* The text of a JSON string, escaped, handed to put(pointer, length).
 * Control characters without a short escape are written as \u00XX so that
 * they survive a round trip. The text ends at its zero, which the table
 * does not count as plain. */
template <typename Put> void escape_into(Put put, const char *text)
{
    const unsigned char *s = (const unsigned char *)(text ? text : "");
    for (;;) {
        const unsigned char *run = s;
        while (kEscape.plain[*s])
            s++;
        if (s > run)
            put((const char *)run, (size_t)(s - run));
        if (!*s)
            break;
        char esc[8];
        switch (*s) {
        case '\b': put("\\b", 2); break;
        case '\t': put("\\t", 2); break;
        case '\n': put("\\n", 2); break;
        case '\r': put("\\r", 2); break;
        case '"': put("\\\"", 2); break;
        case '\\': put("\\\\", 2); break;
        default:
            std::snprintf(esc, sizeof esc, "\\u%.4x", *s);
            put(esc, 6);
            break;
        }
        s++;
    }
}

void put_escaped(_jsonwriter *x, const char *text)
{
    escape_into([x](const char *p, size_t n) { put(x, p, n); }, text);
}

void put_string(_jsonwriter *x, const char *text)
{
    put_char(x, '"');
    put_escaped(x, text);
    put_char(x, '"');
}

/* Texts the reader takes for message atoms (";", ",", "$1", "$1a") unless
 * escaped, and "$" alone. */
bool reads_as_message_atom(const char *t)
{
    auto digit = [](char c) { return c >= '1' && c <= '9'; };
    if ((t[0] == ';' || t[0] == ',' || t[0] == '$') && !t[1])
        return true;
    return t[0] == '$' && digit(t[1]) && !digit(t[2]);
}

/* The text of a symbol or a string object as a quoted JSON string: one that
 * would read back as a message atom gets its first character escaped, which
 * keeps it text. */
template <typename Put> void text_into(Put put, const char *text)
{
    put("\"", 1);
    if (text && reads_as_message_atom(text)) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%.4x", (unsigned char)text[0]);
        put(esc, 6);
        text++;
    }
    escape_into(put, text);
    put("\"", 1);
}

void put_text(_jsonwriter *x, const char *text)
{
    text_into([x](const char *p, size_t n) { put(x, p, n); }, text);
}

/* "%0.15f" with the trailing zeros removed, keeping one digit after the
 * point. Whole numbers that a long holds exactly skip the general path. */
void put_float(_jsonwriter *x, double v)
{
    char buf[1080];
    char *end;
    if (!std::isfinite(v)) {
        warn("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        v = 0;
    }
    if (v == std::floor(v) && std::fabs(v) < 9.2e18) {
        char *at = buf;
        if (v == 0 && std::signbit(v))
            *at++ = '-';
        end = std::to_chars(at, buf + sizeof buf, (long long)v).ptr;
        std::memcpy(end, ".0", 2);
        end += 2;
    } else {
        end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15).ptr;
        while (end[-1] == '0' && end[-2] != '.')
            end--;
    }
    put(x, buf, (size_t)(end - buf));
}

void put_long(_jsonwriter *x, t_atom_long v)
{
    char buf[24];
    char *end = std::to_chars(buf, buf + sizeof buf, (long long)v).ptr;
    put(x, buf, (size_t)(end - buf));
}

void write_dictionary(_jsonwriter *x, _dictionary *d);
void write_array(_jsonwriter *x, _atomarray *a);

t_vek_err write_object(_jsonwriter *x, object *o)
{
    symbol *cls = dict_classname(o);
    if (cls == VEK_SYM("dictionary")) {
        write_dictionary(x, (_dictionary *)o);
    } else if (cls == VEK_SYM("atomarray")) {
        write_array(x, (_atomarray *)o);
    } else if (cls == VEK_SYM("string")) {
        put_text(x, string_getptr((_string *)o));
    } else {
        put_string(x, cls ? cls->name : "");
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err write_atom(_jsonwriter *x, const atom *a)
{
    switch (a->a_type) {
    case ATOM_NOTHING: put(x, "null", 4); return VEK_ERR_NONE;
    case ATOM_LONG: put_long(x, a->a_w.w_long); return VEK_ERR_NONE;
    case ATOM_FLOAT: put_float(x, a->a_w.w_float); return VEK_ERR_NONE;
    case ATOM_SYM: put_text(x, a->a_w.w_sym ? a->a_w.w_sym->name : ""); return VEK_ERR_NONE;
    case ATOM_OBJ: return write_object(x, a->a_w.w_obj);
    case ATOM_SEMI: put_string(x, ";"); return VEK_ERR_GENERIC;
    case ATOM_COMMA: put_string(x, ","); return VEK_ERR_GENERIC;
    case ATOM_DOLLAR: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "$%lld", (long long)a->a_w.w_long);
        put_string(x, buf);
        return VEK_ERR_GENERIC;
    }
    case ATOM_DOLLSYM:
        put_string(x, a->a_w.w_sym ? (std::string("$") + a->a_w.w_sym->name).c_str() : "");
        return VEK_ERR_GENERIC;
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", (int)a->a_type);
        put(x, "null", 4);
        return VEK_ERR_GENERIC;
    }
}

/* Values are objects of their own, far apart: fetching them ahead hides
 * the wait. A value two ahead gets its header fetched; one ahead, whose
 * header is here by now, gets what it leads to (a dictionary's entries). */
inline void prefetch_value(const atom &a)
{
    if (a.a_type == ATOM_OBJ)
        __builtin_prefetch(a.a_w.w_obj);
}

inline void prefetch_contents(const atom &a)
{
    if (a.a_type != ATOM_OBJ)
        return;
    symbol *cls = dict_classname(a.a_w.w_obj);
    if (cls == VEK_SYM("dictionary"))
        __builtin_prefetch(((_dictionary *)a.a_w.w_obj)->d_entries.first);
    else if (cls == VEK_SYM("atomarray"))
        __builtin_prefetch(((_atomarray *)a.a_w.w_obj)->av);
}

void write_entry(_jsonwriter *x, _dictionary_entry *e)
{
    if (x->counter) {
        put_char(x, ',');
        linebreak(x);
    } else {
        x->counter = 1;
    }
    tabs(x);
    put_string(x, e->e_key ? e->e_key->name : "");
    put(x, " : ", 3);
    write_atom(x, &e->e_value);
}

/* The entries in insertion order, the dictionary locked for them. */
void write_dictionary(_jsonwriter *x, _dictionary *d)
{
    line_of_text(x, "{");
    x->depth++;
    t_atom_long saved = x->counter;
    x->counter = 0;
    {
        dictionary_guard g(d);
        dictionary_foreach(d, [x](_dictionary_entry *e) {
            if (_dictionary_entry *next = e->e_next) {
                prefetch_contents(next->e_value);
                if (next->e_next)
                    prefetch_value(next->e_next->e_value);
            }
            write_entry(x, e);
        });
    }
    x->counter = saved;
    x->depth--;
    linebreak(x);
    line_of_text(x, "}");
}

/* The array's atoms are read under its read lock (re-entrant, so an array
 * nested in itself cannot stall), which a copy would only repeat. */
void write_array(_jsonwriter *x, _atomarray *a)
{
    put(x, "[ ", 2);
    atomarray_rdlock(a);
    if (a->ac > 0) {
        x->depth++;
        for (long i = 0; i < a->ac; i++) {
            if (i + 1 < a->ac)
                prefetch_contents(a->av[i + 1]);
            if (i + 2 < a->ac)
                prefetch_value(a->av[i + 2]);
            if (i)
                put(x, ", ", 2);
            write_atom(x, a->av + i);
        }
        x->depth--;
    }
    atomarray_rdunlock(a);
    put(x, " ]", 2);
}

void writer_free(_jsonwriter *x)
{
    if (!x->detached && x->output)
        sysmem_freehandle(x->output);
    x->output = nullptr;
}

vekclass *make_writer_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(jsonwriter_writedictionary), "writedictionary"},
        {kernel_method(jsonwriter_writeatomarray), "writeatomarray"},
        {kernel_method(jsonwriter_writeatom), "writeatom"},
        {kernel_method(jsonwriter_getoutput), "getoutput"},
        {kernel_method(jsonwriter_detachoutput), "detachoutput"},
    };
    vekclass *c = kernel_class_make("jsonwriter", kernel_method(jsonwriter_new), kernel_method(writer_free),
                                    (long)sizeof(_jsonwriter), methods);
    if (c)
        class_addattr(c, attr_offset_new("format", VEK_SYM("long"), 0, nullptr, nullptr,
                                         (long)offsetof(_jsonwriter, format)));
    return c;
}

} // namespace

void json_appendtext(std::string &out, const char *text)
{
    text_into([&out](const char *p, size_t n) { out.append(p, n); }, text);
}

VEK_BEGIN_C

void jsonwriter_initclass(void)
{
    kernel_nobox_class(&s_writer_class, make_writer_class);
}

_jsonwriter *jsonwriter_new(void)
{
    vekclass *c = kernel_nobox_class(&s_writer_class, make_writer_class);
    auto *x = c ? (_jsonwriter *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    x->output = sysmem_newhandleclear(1);
    if (!x->output) {
        object_free(x);
        return nullptr;
    }
    x->capacity = 1;
    x->format = 1;
    return x;
}

t_vek_err jsonwriter_writedictionary(_jsonwriter *x, _dictionary *d)
{
    if (!x || !d)
        return VEK_ERR_GENERIC;
    write_dictionary(x, d);
    return VEK_ERR_NONE;
}

t_vek_err jsonwriter_writeatomarray(_jsonwriter *x, _atomarray *a)
{
    if (!x || !a)
        return VEK_ERR_GENERIC;
    write_array(x, a);
    return VEK_ERR_NONE;
}

t_vek_err jsonwriter_writeatom(_jsonwriter *x, const atom *a)
{
    if (!x || !a)
        return VEK_ERR_GENERIC;
    return write_atom(x, a);
}

t_vek_err jsonwriter_getoutput(_jsonwriter *x, t_handle *out)
{
    if (!x || !out)
        return VEK_ERR_GENERIC;
    if (sysmem_resizehandle(x->output, (long)x->length + 1) == VEK_ERR_NONE)
        x->capacity = x->length + 1;
    *out = x->output;
    return VEK_ERR_NONE;
}

t_vek_err jsonwriter_detachoutput(_jsonwriter *x, long flag)
{
    if (!x)
        return VEK_ERR_GENERIC;
    x->detached = flag;
    return VEK_ERR_NONE;
}

void postdictionary(_dictionary *d)
{
    _jsonwriter *x = d ? jsonwriter_new() : nullptr;
    if (!x)
        return;
    write_dictionary(x, d);
    object_poststring_flags(nullptr, POST_KIND_POST, 0, *x->output);
    object_free(x);
}

VEK_END_C
