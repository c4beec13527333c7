/* Query formats to placeholders and bound values (see sqlformat.h).
 *
 * One pass over the format keeps two forms of the current quoted literal:
 * its raw text (what goes into the statement when it holds no conversion)
 * and its value (quotes undoubled, conversions formatted as printf would).
 * Each conversion spec is read whole first, so the arguments are taken in
 * printf's order and with printf's types whatever the SQL around them. */
#include "environment/db/sqlformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct spec {
    std::string text; /* the spec with '*' replaced by the numbers read */
    std::string length;
    char conversion = 0;
    bool plain = true; /* no flags, width or precision */
};

/* Reads the spec after '%' at *p (leaving *p after it), taking '*' widths
 * and precisions from the arguments. */
void read_spec(const char *&p, va_list &args, spec &s)
{
    s.text = "%";
    while (*p && std::strchr("-+ #0'", *p)) {
        s.text += *p++;
        s.plain = false;
    }
    auto number = [&] {
        if (*p == '*') {
            s.text += std::to_string(va_arg(args, int));
            p++;
            s.plain = false;
        }
        while (*p >= '0' && *p <= '9') {
            s.text += *p++;
            s.plain = false;
        }
    };
    number();
    if (*p == '.') {
        s.text += *p++;
        s.plain = false;
        number();
    }
    while (*p && std::strchr("hlLqjzt", *p))
        s.length += *p++;
    s.text += s.length;
    s.conversion = *p ? *p++ : 0;
    s.text += s.conversion;
}

std::string format_one(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format_one(const char *fmt, ...)
{
    char small[256];
    va_list a, b;
    va_start(a, fmt);
    va_copy(b, a);
    int n = std::vsnprintf(small, sizeof small, fmt, a);
    va_end(a);
    std::string out;
    if (n >= 0 && (size_t)n < sizeof small) {
        out.assign(small, (size_t)n);
    } else if (n > 0) {
        out.resize((size_t)n + 1);
        std::vsnprintf(&out[0], out.size(), fmt, b);
        out.resize((size_t)n);
    }
    va_end(b);
    return out;
}

/* One conversion's value as printf would read it: a number, a text or,
 * for the text form inside a literal, that value formatted by the spec. */
struct value {
    enum { none, integer, unsignedinteger, real, text } kind = none;
    long long i = 0;
    unsigned long long u = 0;
    long double f = 0;
    const char *s = nullptr;
};

bool read_value(const spec &s, va_list &args, value &v, std::string &why)
{
    const std::string &l = s.length;
    switch (s.conversion) {
    case 'd':
    case 'i':
        v.kind = value::integer;
        if (l == "ll" || l == "q")
            v.i = va_arg(args, long long);
        else if (l == "l")
            v.i = va_arg(args, long);
        else if (l == "j")
            v.i = (long long)va_arg(args, intmax_t);
        else if (l == "z" || l == "t")
            v.i = (long long)va_arg(args, ptrdiff_t);
        else
            v.i = va_arg(args, int);
        return true;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        v.kind = value::unsignedinteger;
        if (l == "ll" || l == "q")
            v.u = va_arg(args, unsigned long long);
        else if (l == "l")
            v.u = va_arg(args, unsigned long);
        else if (l == "j")
            v.u = (unsigned long long)va_arg(args, uintmax_t);
        else if (l == "z" || l == "t")
            v.u = (unsigned long long)va_arg(args, size_t);
        else
            v.u = va_arg(args, unsigned int);
        return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        v.kind = value::real;
        v.f = l == "L" ? va_arg(args, long double) : (long double)va_arg(args, double);
        return true;
    case 'c':
        if (l == "l")
            break;
        v.kind = value::integer;
        v.i = va_arg(args, int);
        return true;
    case 's':
        if (l == "l")
            break;
        v.kind = value::text;
        v.s = va_arg(args, const char *);
        return true;
    case 'p':
        v.kind = value::unsignedinteger;
        v.u = (unsigned long long)(uintptr_t)va_arg(args, void *);
        return true;
    default:
        break;
    }
    why = "the conversion " + s.text + " cannot be bound";
    return false;
}

/* The text printf writes for the conversion. */
std::string formatted(const spec &s, const value &v)
{
    const char *f = s.text.c_str();
    switch (v.kind) {
    case value::integer:
        if (s.conversion == 'c')
            return format_one(f, (int)v.i);
        return format_one(std::string(s.text).replace(s.text.size() - 1 - s.length.size(), s.length.size(), "ll")
                              .c_str(),
                          v.i);
    case value::unsignedinteger:
        if (s.conversion == 'p')
            return format_one(f, (void *)(uintptr_t)v.u);
        return format_one(std::string(s.text).replace(s.text.size() - 1 - s.length.size(), s.length.size(), "ll")
                              .c_str(),
                          v.u);
    case value::real:
        if (s.length == "L")
            return format_one(f, v.f);
        return format_one(f, (double)v.f);
    case value::text:
        return format_one(f, v.s ? v.s : "(null)");
    default:
        return std::string();
    }
}

t_db_value text_value(db_boundquery &q, std::string text)
{
    q.storage.push_back(std::move(text));
    t_db_value out{};
    out.kind = t_db_value::DB_VALUE_TEXT;
    out.text = q.storage.back().c_str();
    out.length = q.storage.back().size();
    return out;
}

/* A conversion outside quotes: its value as it is. */
t_db_value bare_value(db_boundquery &q, const spec &s, const value &v)
{
    t_db_value out{};
    switch (v.kind) {
    case value::integer:
        if (s.conversion == 'c')
            return text_value(q, std::string(1, (char)v.i));
        out.kind = t_db_value::DB_VALUE_INTEGER;
        out.integer = v.i;
        break;
    case value::unsignedinteger:
        if (v.u > (unsigned long long)INT64_MAX)
            return text_value(q, std::to_string(v.u));
        out.kind = t_db_value::DB_VALUE_INTEGER;
        out.integer = (long long)v.u;
        break;
    case value::real:
        out.kind = t_db_value::DB_VALUE_REAL;
        out.real = (double)v.f;
        break;
    case value::text:
        if (!v.s) {
            out.kind = t_db_value::DB_VALUE_NULL;
            break;
        }
        out.kind = t_db_value::DB_VALUE_TEXT;
        out.text = v.s;
        out.length = std::strlen(v.s);
        break;
    default:
        break;
    }
    return out;
}

} // namespace

bool db_bindformat(const char *format, va_list args, db_boundquery &out)
{
    va_list a;
    va_copy(a, args);
    char quote = 0;          /* the quote of the literal being read, or 0 */
    std::string raw, inside; /* the literal's raw text and its value */
    long conversions = 0;    /* inside the current literal */
    const char *single = nullptr; /* the literal is exactly one plain "%s" of this text */
    bool ok = true;
    for (const char *p = format ? format : ""; *p && ok;) {
        char c = *p;
        if (c == '%' && p[1] == '%') {
            p += 2;
            (quote ? inside : out.text) += '%';
            if (quote)
                raw += '%';
            single = nullptr;
            continue;
        }
        if (c == '%') {
            p++;
            spec s;
            read_spec(p, a, s);
            value v;
            if (!(ok = read_value(s, a, v, out.error)))
                break;
            if (!quote) {
                out.text += '?';
                out.values.push_back(bare_value(out, s, v));
                continue;
            }
            single = conversions == 0 && inside.empty() && s.plain && s.conversion == 's' && v.s ? v.s : nullptr;
            conversions++;
            inside += formatted(s, v);
            continue;
        }
        p++;
        if (!quote) {
            if (c == '\'' || c == '"') {
                quote = c;
                raw.assign(1, c);
                inside.clear();
                conversions = 0;
                single = nullptr;
            } else {
                out.text += c;
            }
            continue;
        }
        raw += c;
        if (c != quote) {
            inside += c;
            single = nullptr;
            continue;
        }
        if (*p == quote) { /* a doubled quote stands for one */
            raw += *p++;
            inside += c;
            single = nullptr;
            continue;
        }
        quote = 0;
        if (!conversions) {
            out.text += raw;
        } else {
            out.text += '?';
            if (single && conversions == 1 && inside == single) {
                t_db_value t{};
                t.kind = t_db_value::DB_VALUE_TEXT;
                t.text = single;
                t.length = inside.size();
                out.values.push_back(t);
            } else {
                out.values.push_back(text_value(out, inside));
            }
        }
    }
    va_end(a);
    /* An unclosed literal keeps its error for the engine to report, but
     * none of its values. */
    if (ok && quote)
        out.text += conversions ? std::string(1, quote) : raw;
    return ok;
}
