/* The message-text tokenizer: text -> one atom at a time.
 *
 * Rules: blanks and line ends separate words; "," and ";" are atoms of
 * their own wherever they stand; a backslash takes the next byte literally;
 * double quotes group words (with the older rules switched on they are
 * ordinary characters); "$n" is a dollar atom and "$n..." a dollar-symbol;
 * a word that is wholly a number is a long or a float.
 * Invariant: the reader never looks at a byte at or past `length` nor past
 * a zero byte, and every call that returns 1 has advanced the position, so
 * no input can make it loop or read outside the text. A word that used an
 * escape or a quote is always a symbol, so any symbol can be written back in
 * a form that reads as the same symbol.
 */
#include "kernel/binbuf.h"
#include "kernel/charset.h"
#include "kernel/symbol.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::atomic<long> g_oldrules{0};

inline bool is_blank(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

inline bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

/* The numeric forms: -?digits, or -?(digits.digits* | .digits | digits) with
 * an optional exponent making it a float. Answers 1 for a long, 2 for a
 * float, 0 for anything else. */
int number_kind(const char *s, size_t n)
{
    size_t i = 0;
    if (i < n && s[i] == '-')
        i++;
    size_t intdigits = 0, fracdigits = 0;
    while (i < n && is_digit(s[i])) {
        i++;
        intdigits++;
    }
    bool isfloat = false;
    if (i < n && s[i] == '.') {
        isfloat = true;
        i++;
        while (i < n && is_digit(s[i])) {
            i++;
            fracdigits++;
        }
    }
    if (intdigits + fracdigits == 0)
        return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            j++;
        size_t expdigits = 0;
        while (j < n && is_digit(s[j])) {
            j++;
            expdigits++;
        }
        if (expdigits == 0)
            return 0;
        isfloat = true;
        i = j;
    }
    if (i != n)
        return 0;
    return isfloat ? 2 : 1;
}

void set_number(atom *out, const char *s, size_t n, int kind)
{
    if (kind == 1) {
        long long v = 0;
        auto r = std::from_chars(s, s + n, v);
        if (r.ec == std::errc() && r.ptr == s + n) {
            out->a_type = ATOM_LONG;
            out->a_w.w_long = (t_atom_long)v;
            return;
        }
        /* too large for a long: keep its magnitude as a float */
    }
    /* from_chars does not take the trailing-dot form "1." */
    std::string tmp(s, n);
    if (!tmp.empty() && tmp.back() == '.')
        tmp.push_back('0');
    double d = 0.0;
    const char *b = tmp.c_str();
    const char *e = b + tmp.size();
    if (*b == '.' || (b[0] == '-' && b[1] == '.')) {
        tmp.insert(tmp[0] == '-' ? 1 : 0, "0");
        b = tmp.c_str();
        e = b + tmp.size();
    }
    auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) {
        /* overflow gives infinity, underflow zero, keeping the sign */
        bool neg = (b[0] == '-');
        const char *ex = std::strpbrk(b, "eE");
        bool big = !ex || ex[1] != '-';
        d = big ? (neg ? -HUGE_VAL : HUGE_VAL) : (neg ? -0.0 : 0.0);
    }
    out->a_type = ATOM_FLOAT;
    out->a_w.w_float = d;
}

/* "$" followed by a digit: all digits make a dollar atom, anything after the
 * digits a dollar-symbol. */
bool set_dollar(atom *out, const std::string &w)
{
    if (w.size() < 2 || w[0] != '$' || !is_digit(w[1]))
        return false;
    size_t i = 1;
    while (i < w.size() && is_digit(w[i]))
        i++;
    if (i == w.size() && i - 1 <= 18) {
        long long v = 0;
        std::from_chars(w.data() + 1, w.data() + i, v);
        out->a_type = ATOM_DOLLAR;
        out->a_w.w_long = (t_atom_long)v;
    } else {
        out->a_type = ATOM_DOLLSYM;
        out->a_w.w_sym = gensym(w.c_str());
    }
    return true;
}

thread_local std::string t_word;

} // namespace

extern "C" long readatom_flags(char *scratch, const char *text, long *pos, long length, atom *out, long flags)
{
    (void)scratch; /* the word is collected in per-thread storage of any size */
    (void)flags;   /* every caller's rule set is the message-text one */
    if (!text || !pos || !out)
        return 0;
    long i = *pos < 0 ? 0 : *pos;
    const unsigned char *t = (const unsigned char *)text;
    while (i < length && t[i] && is_blank(t[i]))
        i++;
    if (i >= length || !t[i]) {
        *pos = i;
        return 0;
    }
    if (t[i] == ',' || t[i] == ';') {
        out->a_type = t[i] == ',' ? ATOM_COMMA : ATOM_SEMI;
        out->a_w.w_long = 0;
        *pos = i + 1;
        return 1;
    }
    bool quotes = g_oldrules.load(std::memory_order_relaxed) == 0;
    std::string &w = t_word;
    /* the plain start of the word, taken in one piece */
    long end = i;
    while (end < length && t[end] && !is_blank(t[end]) && t[end] != ',' && t[end] != ';' && t[end] != '\\' &&
           !(quotes && t[end] == '"'))
        end++;
    w.assign(text + i, (size_t)(end - i));
    i = end;
    bool literal = false; /* an escape or a quote was used */
    bool inquote = false;
    while (i < length && t[i]) {
        unsigned char c = t[i];
        if (c == '\\') {
            literal = true;
            i++;
            if (i < length && t[i])
                w.push_back((char)t[i++]);
            continue;
        }
        if (c == '"' && quotes) {
            literal = true;
            inquote = !inquote;
            i++;
            continue;
        }
        if (!inquote && (is_blank(c) || c == ',' || c == ';'))
            break;
        w.push_back((char)c);
        i++;
    }
    *pos = i;
    if (!literal) {
        int kind = number_kind(w.data(), w.size());
        if (kind) {
            set_number(out, w.data(), w.size(), kind);
            return 1;
        }
        if (set_dollar(out, w))
            return 1;
    }
    out->a_type = ATOM_SYM;
    out->a_w.w_sym = gensym(w.c_str());
    return 1;
}

extern "C" long readatom(char *scratch, const char **text, long *index, long length, atom *out)
{
    if (!text || !*text)
        return 0;
    return readatom_flags(scratch, *text, index, length, out, 0);
}

extern "C" long cmdlex_setoldreadatom(long flag)
{
    return g_oldrules.exchange(flag ? 1 : 0);
}
