/* Quoting, bounded copies and small text utilities, and the private helpers
 * that write symbols and floats for the atom text form.
 *
 * Every function that hands back a "shared" buffer uses one per thread, so
 * the text stays valid until the same thread calls it again and two threads
 * never write over each other. Bounded functions always leave a terminated
 * text when given room for at least one byte.
 */
#include "kernel/text.h"
#include "kernel/atom.h"
#include "kernel/charset.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/textquote.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

// One size serves two roles: it is the length of the per-thread buffers behind quotestring and
// mayquote, and the length quotestring_copy assumes for its caller's buffer. Texts flow through
// the same few helpers: text_hasblank and text_isquoted decide whether quotes are needed, then
// quote_into or text_append_escaped writes them. Lowering the value shortens the longest quoted
// text, and raising it makes quotestring_copy write past buffers that callers sized at 2048.
constexpr size_t SHARED_SIZE = 2048;

/* Appends text wrapped in double quotes, cut so that the result fits a
 * buffer of `size` bytes with its terminator. */
void quote_into(char *buffer, size_t size, const char *text)
{
    // Three bytes are held back for the two quotes and the terminator, so a size of 2048 leaves
    // 2045 for text. The subtraction is unsigned, so size must be at least 3.
    size_t room = size - 3;
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    buffer[0] = '"';
    std::memcpy(buffer + 1, text, n);
    buffer[n + 1] = '"';
    buffer[n + 2] = 0;
}

} // namespace

bool text_hasblank(const char *text, size_t limit)
{
    // The limit is tested before the byte is read, so a text without a terminator is fine as long
    // as limit stays within it.
    for (size_t i = 0; i < limit && text[i]; i++)
        if (text_isblank((unsigned char)text[i]))
            return true;
    return false;
}

bool text_isquoted(const char *text)
{
    size_t n = std::strlen(text);
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    return n > 1 && text[0] == '"' && text[n - 1] == '"';
}

void text_append_escaped(std::string &out, const char *text, const char *escape)
{
    for (const char *p = text; *p; p++) {
        // The loop ends at the terminator, which matters here because strchr would also find a
        // zero byte at the end of the escape set.
        if (std::strchr(escape, *p))
            out += '\\';
        out += *p;
    }
}

void text_append_symbol(std::string &out, const char *text, long flags)
{
    if (flags & ATOM_GETTEXT_RAWQUOTE) {
        // In this mode inner quotes and backslashes are written as they are, and a text that
        // already carries its quotes is not wrapped twice: a b becomes "a b", while "a b" stays
        // unchanged.
        bool quote = (text_hasblank(text) || ((flags & ATOM_GETTEXT_QUOTENUMERIC) && text_is_numeric(text))) &&
                     !text_isquoted(text);
        if (quote)
            out += '"';
        out += text;
        if (quote)
            out += '"';
        return;
    }
    if (flags & ATOM_GETTEXT_QUOTEALL) {
        out += '"';
        text_append_escaped(out, text, "\"\\");
        out += '"';
        return;
    }
    if (flags & ATOM_GETTEXT_NOQUOTE) {
        out += text;
        return;
    }
    // Inside quotes only the quote and the backslash need escaping. Commas and semicolons get a
    // backslash only in the unquoted form below, so a,b is written a\,b but a, b is written "a,
    // b".
    bool quote = text_hasblank(text) || ((flags & ATOM_GETTEXT_QUOTENUMERIC) && text_is_numeric(text));
    if (quote) {
        out += '"';
        text_append_escaped(out, text, "\"\\");
        out += '"';
        return;
    }
    /* unquoted, every character the tokenizer would take apart is escaped;
     * a leading "$" and digit would read as an argument */
    if (text[0] == '$' && text[1] >= '0' && text[1] <= '9')
        out += '\\';
    text_append_escaped(out, text, "\"\\,;");
}

void text_append_float(std::string &out, double f, long flags)
{
    // PRECISION12 wins when both precision flags are set, and 6 digits apply when neither is.
    int precision = (flags & ATOM_GETTEXT_PRECISION12) ? 12 : (flags & ATOM_GETTEXT_PRECISION2) ? 2 : 6;
    char buf[96];
    /* locale-independent: a decimal point whatever the process locale */
    auto format = std::fabs(f) > 1e15 ? std::chars_format::scientific : std::chars_format::fixed;
    // The end passed in is one byte short of the buffer, which keeps room for the terminator
    // written next. Fixed notation is used only up to 1e15, so even with 12 decimals the text is
    // about 30 characters long.
    auto res = std::to_chars(buf, buf + sizeof buf - 1, f, format, precision);
    *res.ptr = 0;
    if (!(flags & ATOM_GETTEXT_KEEPZEROS)) {
        char *dot = std::strchr(buf, '.');
        if (dot) {
            char *e = std::strchr(dot, 'e');
            char *end = e ? e : res.ptr;
            char *cut = end;
            // Trailing zeros go but the point stays, so the text still reads as a float: 1.500000
            // becomes 1.5 and 2.000000 becomes "2.". Infinity and NaN have no point and skip this
            // step.
            while (cut > dot + 1 && cut[-1] == '0')
                cut--;
            // Closes the gap left by the zeros, moving the exponent and the terminator:
            // 1.500000e+20 becomes 1.5e+20. The two ranges can overlap, hence memmove.
            std::memmove(cut, end, std::strlen(end) + 1);
        }
    }
    out += buf;
}

VEK_BEGIN_C

const char *quotestring(const char *text)
{
    // Null, empty, already quoted and blank-free texts come back as the caller's own pointer, so a
    // result may live either in this buffer or in the argument.
    static thread_local char shared[SHARED_SIZE];
    if (!text || !*text || text_isquoted(text))
        return text;
    // Only the first 2045 bytes are searched, the same number that quote_into can keep.
    if (!text_hasblank(text, SHARED_SIZE - 3))
        return text;
    quote_into(shared, SHARED_SIZE, text);
    return shared;
}

const char *mayquote(const char *text)
{
    static thread_local char shared[SHARED_SIZE];
    if (!text || !*text || text_isquoted(text))
        return text;
    // Unlike quotestring, a comma or semicolon also calls for quotes, and inner quotes and
    // backslashes are escaped.
    if (!text_hasblank(text) && !std::strpbrk(text, ",;"))
        return text;
    std::string q = "\"";
    text_append_escaped(q, text, "\"\\");
    // Cutting to 2046 bytes leaves room for the closing quote and the terminator, which fill the
    // 2048 bytes exactly.
    if (q.size() > SHARED_SIZE - 2)
        q.resize(SHARED_SIZE - 2);
    q += '"';
    std::memcpy(shared, q.c_str(), q.size() + 1);
    return shared;
}

void quotestring_copy(const char *text, char *buffer, long numeric, long clearer)
{
    if (!buffer)
        return;
    if (!text) {
        buffer[0] = 0;
        return;
    }
    // An already quoted text is copied as it is unless clearer is set. Then its own quotes are
    // kept as escaped characters, and blanks or numeric add a new outer pair: "a b" becomes "\"a
    // b\"".
    const bool quoted = text_isquoted(text);
    std::string body;
    if (quoted && clearer) {
        body = "\\\"";
        body.append(text + 1, std::strlen(text) - 2);
        body += "\\\"";
    } else {
        body = text;
    }
    const bool wrap = (numeric || text_hasblank(text)) && !(quoted && !clearer);
    if (wrap)
        quote_into(buffer, SHARED_SIZE, body.c_str());
    else
        strncpy_zero(buffer, body.c_str(), SHARED_SIZE);
}

long text_is_numeric(const char *text)
{
    if (!text)
        return 0;
    /* the tokenizer's numbers: no sign but a leading minus */
    const char *p = text;
    if (*p == '-')
        p++;
    // Digits may stand on either side of the point but at least one is needed: 5, "5." and .5
    // pass, while a lone point or minus does not.
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        p++;
    bool mantissa = p > digits;
    if (*p == '.') {
        p++;
        const char *frac = p;
        while (*p >= '0' && *p <= '9')
            p++;
        mantissa = mantissa || p > frac;
    }
    if (!mantissa)
        return 0;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        const char *exp = p;
        while (*p >= '0' && *p <= '9')
            p++;
        // An exponent mark must be followed by a digit, so 1e5 and 1e-5 are numbers and 1e is not.
        if (p == exp)
            return 0;
    }
    return *p == 0;
}

char *strncpy_zero(char *dst, const char *src, long size)
{
    if (!dst || size <= 0)
        return dst;
    // size counts the terminator, so at most size - 1 bytes are copied, and strnlen never reads
    // the source beyond that. A null source gives an empty text.
    size_t n = src ? strnlen(src, (size_t)size - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = 0;
    return dst;
}

char *strncat_zero(char *dst, const char *src, long size)
{
    if (!dst || size <= 0)
        return dst;
    // size is the whole length of dst, not the space left. With size 8 and "abcde" in place, 3
    // bytes remain, enough for two more characters and the terminator.
    size_t have = strnlen(dst, (size_t)size);
    if (have >= (size_t)size) { /* unterminated: terminate in place */
        dst[size - 1] = 0;
        return dst;
    }
    strncpy_zero(dst + have, src, size - (long)have);
    return dst;
}

int vsnprintf_zero(char *buffer, size_t size, const char *fmt, va_list args)
{
    if (!buffer || size == 0)
        return 0;
    int n = std::vsnprintf(buffer, size, fmt, args);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    buffer[size - 1] = 0;
    // Returns the characters really stored, not the length vsnprintf would have needed: a
    // 12-character result in 8 bytes gives 7.
    return (size_t)n >= size ? (int)size - 1 : n;
}

int snprintf_zero(char *buffer, size_t size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf_zero(buffer, size, fmt, args);
    va_end(args);
    return n;
}

long object_classname_compare(void *o, symbol *name)
{
    if (!name)
        return 0;
    symbol *cls = o && object_valid(o) ? object_classname(o) : VEK_SYM("");
    // Symbols are compared by address, not by their text.
    return cls == name;
}

void upper_string(char *text)
{
    for (char *p = text; p && *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

const char *OSTypeString(t_fourcc code)
{
    static thread_local char shared[5];
    // The highest byte comes first, so 0x61626364 gives "abcd". A zero byte within the code ends
    // the text early.
    for (int i = 0; i < 4; i++)
        shared[i] = (char)((code >> (24 - 8 * i)) & 0xFF);
    shared[4] = 0;
    return shared;
}

void ctopcpy(unsigned char *dst, const char *src)
{
    if (!dst)
        return;
    // The length must fit one byte, so longer texts are cut at 255 and dst may need up to 256
    // bytes.
    size_t n = src ? strnlen(src, 255) : 0;
    dst[0] = (unsigned char)n;
    std::memcpy(dst + 1, src ? src : "", n);
}

void ptoccpy(char *dst, const unsigned char *src)
{
    if (!dst)
        return;
    // The length is read before anything is written and the bytes are moved with memmove, so dst
    // and src may be the same buffer. dst needs one byte more than the length.
    size_t n = src ? src[0] : 0;
    if (n)
        std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

void debracket(char *text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    // Works in place and removes one outer pair only: [abc] becomes abc, and [] becomes empty.
    if (n >= 2 && text[0] == '[' && text[n - 1] == ']') {
        std::memmove(text, text + 1, n - 2);
        text[n - 2] = 0;
    }
}

char *sqlstring_escape(const char *text)
{
    if (!text)
        return nullptr;
    std::string out;
    for (const char *p = text; *p; p++) {
        // Each LIKE wildcard is put in brackets so that it matches itself: a_b becomes a[_]b.
        if (*p == '_' || *p == '%') {
            out += '[';
            out += *p;
            out += ']';
        } else {
            out += *p;
        }
    }
    char *block = (char *)sysmem_newptr((long)out.size() + 1);
    if (block)
        std::memcpy(block, out.c_str(), out.size() + 1);
    return block;
}

char *UnicodeToUTF8(const unsigned short *units, long count)
{
    long length = 0;
    return charset_unicodetoutf8(units, count, &length);
}

unsigned short *UTF8ToUnicode(const char *text, long *count)
{
    return charset_utf8tounicode(text, count);
}

long vekstring_conform(const char *text, long length, char **outtext, long *outlength)
{
    if (!text || !outtext)
        return 0;
    if (length < 0)
        length = (long)std::strlen(text);
    // Pure ASCII reads the same in every encoding handled here, so it returns 0 and leaves the
    // outputs untouched. The caller then keeps using its own text; 1 means outtext holds a new
    // block that the caller owns.
    bool high = false;
    for (long i = 0; i < length && !high; i++)
        high = (unsigned char)text[i] >= 0x80;
    if (!high)
        return 0;
    /* bytes that are no UTF-8 are taken as Mac Roman, the only other
     * encoding old documents carry; the result is composed (NFC) UTF-8 */
    char *utf8 = nullptr;
    long utf8len = 0;
    if (!charset_isvalidutf8(text, length, nullptr)) {
        if (charset_convert(VEK_SYM("macroman"), text, length, VEK_SYM("utf-8"), &utf8, &utf8len) != 0)
            return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(utf8);
        return 0;
    }
    // fromUTF8 copies the bytes into UTF-16, so the converted block can be released right after it
    // but not before.
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8 ? utf8 : text, (int32_t)(utf8 ? utf8len : length)));
    sysmem_freeptr(utf8);
    icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status))
        return 0;
    std::string out;
    composed.toUTF8String(out);
    char *block = (char *)sysmem_newptr((long)out.size() + 1);
    if (!block)
        return 0;
    std::memcpy(block, out.data(), out.size());
    block[out.size()] = 0;
    *outtext = block;
    if (outlength)
        *outlength = (long)out.size();
    return 1;
}

VEK_END_C
