/* The readers of translation string files. Both work on whole texts in
 * memory and never read outside them: a quoted string keeps at most
 * TRANSLATION_STRING_MAX characters (the rest up to its closing quote is
 * passed over), and a string that is never closed ends the file, keeping
 * the pairs read before it. */
#include "environment/translation.h"

#include <cstring>
#include <string>

namespace {

/* UTF-8 to code points and back; a malformed byte stands for itself. */
std::u32string decode(const char *text)
{
    std::u32string out;
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        char32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) {
            c &= 0x3F >> extra;
            int i = 1;
            for (; i <= extra && (p[i] & 0xC0) == 0x80; i++)
                c = (c << 6) | (p[i] & 0x3F);
            if (i <= extra) {
                out += (char32_t)*p++;
                continue;
            }
            p += extra;
        }
        out += c;
        p++;
    }
    return out;
}

std::string encode(const std::u32string &s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

symbol *sym(const std::u32string &s) { return gensym(encode(s).c_str()); }

/* The conversions of a text read as a printf format, in order: each as its
 * '*' arguments, length and conversion character ("d", "ls", "*d"), "%%"
 * left out. A translation stands in for its text in formats, so it must
 * take the very same arguments. */
std::string conversions(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char *q = p + 1;
        std::string one, digits;
        for (; *q && std::strchr("0123456789$-+ #'I.*", *q); q++) {
            if (*q >= '0' && *q <= '9') {
                digits += *q;
                continue;
            }
            if (*q == '$')
                one += digits + '$'; /* a numbered argument names its place */
            else if (*q == '*')
                one += '*';
            digits.clear();
        }
        while (*q && std::strchr("hlLqjzZt", *q))
            one += *q++;
        char c = *q ? *q : '?';
        one += c == 'i' ? 'd' : c;
        out += one;
        out += ' ';
        if (!*q)
            break;
        p = q;
    }
    return out;
}

/* Refusals of one reading, reported by name for the first few. */
constexpr long REFUSALS_NAMED = 5;
long s_refused;

void store(_hashtab *map, symbol *english, symbol *translation)
{
    if (conversions(english->name) != conversions(translation->name)) {
        if (s_refused++ < REFUSALS_NAMED)
            error("translation of \"%s\" refused: \"%s\" takes other values than the text", english->name,
                  translation->name);
        return;
    }
    hashtab_storeflags(map, english, translation, HASHTAB_FLAG_DATA);
}

/* The position of the next double quote at or after i, or npos. */
size_t next_quote(const std::u32string &t, size_t i) { return t.find(U'"', i); }

/* Reads a string starting at i (just after its opening quote): true with
 * the string and the position after its closing quote. */
bool read_string(const std::u32string &t, size_t i, std::u32string &out, size_t &after)
{
    out.clear();
    bool escape = false;
    auto put = [&out](char32_t c) {
        if (out.size() < TRANSLATION_STRING_MAX)
            out += c;
    };
    for (; i < t.size(); i++) {
        char32_t c = t[i];
        if (c == U'\\') {
            escape = true;
        } else if (c == U'%') {
            bool next_is_quote = i + 1 < t.size() && t[i + 1] == U'"';
            if (!out.empty() && out.back() != U' ' && !next_is_quote)
                put(U' ');
            put(U'%');
            while (i + 1 < t.size() && t[i + 1] == U' ')
                i++;
        } else if (c == U'"' && !escape) {
            after = i + 1;
            return true;
        } else {
            put(c);
            escape = false;
        }
    }
    return false;
}

} // namespace

VEK_BEGIN_C

long translation_processfile(const char *text, _hashtab *map)
{
    s_refused = 0;
    if (!text || !map)
        return 0;
    std::u32string t = decode(text);
    std::u32string english, translated;
    for (size_t pos = 0;;) {
        size_t q = next_quote(t, pos);
        if (q == std::u32string::npos || !read_string(t, q + 1, english, pos))
            return s_refused;
        q = next_quote(t, pos);
        if (q == std::u32string::npos || !read_string(t, q + 1, translated, pos))
            return s_refused;
        store(map, sym(english), sym(translated));
    }
}

void translation_parsecsvline(const char *line, long length, symbol **english, symbol **translation)
{
    std::u32string l = decode(std::string(line ? line : "", line ? (size_t)length : 0).c_str());
    std::u32string buf, eng, tr;
    bool quote = false, field = false, done = false;
    const size_t n = l.size();
    for (size_t i = 0; i < n; i++) {
        char32_t c = l[i];
        if (c == U',' && !quote) {
            (done ? tr : eng) = buf;
            buf.clear();
            done = true;
            field = false;
        } else if (c == U'\\') {
            if ((quote || field) && i + 1 < n && (l[i + 1] == U'"' || l[i + 1] == U'\\'))
                buf += l[++i];
        } else if (c == U'"') {
            if ((quote || field) && i + 1 < n && l[i + 1] == U'"') {
                buf += U'"';
                i++;
                field = !field;
                continue;
            }
            if (i >= 3 && i + 1 < n && l[i - 1] != U',' && l[i + 1] != U',')
                buf += U'"';
            quote = !quote;
            field = !field;
        } else {
            buf += c;
            field = true;
        }
    }
    if (!quote && !buf.empty())
        (done ? tr : eng) = buf;
    if (english)
        *english = sym(eng);
    if (translation)
        *translation = sym(tr);
}

long translation_processcsvfile(const char *text, _hashtab *map)
{
    s_refused = 0;
    if (!text || !map)
        return 0;
    const char *p = text;
    while (*p) {
        const char *end = p;
        while (*end && *end != '\n')
            end++;
        symbol *english = nullptr, *translated = nullptr;
        translation_parsecsvline(p, (long)(end - p), &english, &translated);
        store(map, english, translated);
        p = *end ? end + 1 : end;
    }
    return s_refused;
}

VEK_END_C
