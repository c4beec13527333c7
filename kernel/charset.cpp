/* Character sets: UTF-8 walking and validation, encoding detection, URL
 * encoding, and conversion between encodings through ICU, including the
 * nobox class "charset_converter".
 *
 * Conversions stop at the first byte or character the target cannot hold
 * (never a silent substitute), and every text they make is a sysmem block
 * ending in four zero bytes, so it is terminated as 8-bit text and as UTF-16.
 */
#include "kernel/charset.h"
#include "kernel/noboxclass.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

#include <cstring>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace {

/* Encoding names as this system spells them, to ICU's. */
const char *icu_name(symbol *s)
{
    // MacRoman is known here under two names, and both map to ICU's "macintosh"; other names go to
    // ICU as they stand, so whatever ICU recognises also works.
    if (!s)
        return nullptr;
    if (!std::strcmp(s->name, "macroman") || !std::strcmp(s->name, "macintosh"))
        return "macintosh";
    return s->name;
}

// Opens an ICU converter that fails on unmappable or malformed input, where ICU's default
// callbacks would put in a substitute. The caller owns the result and must ucnv_close it; null
// means the name is unknown or the set-up failed.
UConverter *open_strict(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *c = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return nullptr;
    // ICU calls do nothing when the status they receive is already a failure, so the one check
    // after both calls covers either.
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(c);
        return nullptr;
    }
    return c;
}

/* A sysmem copy of the bytes followed by four zero bytes. */
char *terminated_block(const void *bytes, size_t n)
{
    // The four extra bytes are allocated even for n = 0, so an empty result is still a real block
    // and null can mean only that memory ran out.
    char *block = (char *)sysmem_newptr((long)(n + 4));
    if (!block)
        return nullptr;
    if (n)
        std::memcpy(block, bytes, n);
    std::memset(block + n, 0, 4);
    return block;
}

/* Decodes one UTF-8 sequence strictly (no overlong forms, no surrogates,
 * nothing above U+10FFFF); its length, or 0 when invalid. */
int utf8_sequence(const unsigned char *p, size_t avail)
{
    // p[0] is read before avail is looked at, so the caller must have at least one byte left; the
    // loop in charset_isvalidutf8 ensures this with i < n.
    unsigned c = p[0];
    int n;
    unsigned cp, min;
    if (c < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if ((size_t)n > avail)
        return 0;
    // Each continuation byte adds six bits: E2 82 AC starts at 0x02, becomes 0x82, then 0x20AC,
    // which passes the three-byte minimum of 0x800. E0 80 80 ends at 0 and fails that minimum, and
    // ED A0 80 gives 0xD800, a surrogate.
    for (int i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

/* ---- the converter class -------------------------------------------- */

struct charset_converter {
    object ob;
    symbol *from;
    symbol *to;
};

std::atomic<vekclass *> s_converter_class{nullptr};

bool known_encoding(symbol *s)
{
    UConverter *c = open_strict(icu_name(s));
    if (c)
        ucnv_close(c);
    return c != nullptr;
}

// The object keeps just the two encoding symbols. Both names are tried out here, and
// converter_convert opens fresh ICU converters for each conversion, so no state carries over from
// one text to the next.
void *converter_new(symbol *from, symbol *to)
{
    if (!known_encoding(from) || !known_encoding(to))
        return nullptr;
    auto *x = (charset_converter *)object_alloc(s_converter_class.load(std::memory_order_acquire));
    if (!x)
        return nullptr;
    x->from = from;
    x->to = to;
    return x;
}

t_vek_err converter_convert(charset_converter *x, const char *in, long inlen, char **out, long *outlen)
{
    return charset_convert(x->from, in, inlen, x->to, out, outlen);
}

vekclass *make_converter_class()
{
    static const kernel_cant_method methods[] = {{kernel_method(converter_convert), "convert"}};
    return kernel_class_make("charset_converter", kernel_method(converter_new), nullptr,
                             (long)sizeof(charset_converter), methods);
}

} // namespace

VEK_BEGIN_C

long charset_isspace(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

long charset_utf8_bomlength(const char *text, long length)
{
    const unsigned char *u = (const unsigned char *)text;
    return u && length >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF ? 3 : 0;
}

long charset_utf8_copy(char *dst, const char *src, long size)
{
    if (!dst || size <= 0)
        return 0;
    long n = src ? (long)std::strlen(src) : 0;
    // Cutting "aé€" (61 C3 A9 E2 82 AC) for size 6: n becomes 5, src[5] and src[4] are
    // continuation bytes, src[3] is the lead byte E2, so n stops at 3 and "aé" is copied whole.
    if (n > size - 1) {
        n = size - 1;
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80)
            n--; /* src[n] would be the first byte left out: not inside a character */
    }
    if (n > 0)
        std::memcpy(dst, src, (size_t)n);
    dst[n] = 0;
    return n;
}

// Judges by the lead byte alone and checks nothing after it. Zero means the terminator or a stray
// continuation byte, which is what ends the walking loops; F8 to FF count as single bytes so a
// walk can still move on.
long charset_utf8_char_bytelength(const char *p)
{
    if (!p)
        return 0;
    unsigned c = (unsigned char)*p;
    if (c == 0 || (c >= 0x80 && c <= 0xBF))
        return 0;
    if (c < 0x80)
        return 1;
    if (c <= 0xDF)
        return 2;
    if (c <= 0xEF)
        return 3;
    if (c <= 0xF7)
        return 4;
    return 1;
}

// Counts characters up to the terminator, a stray continuation byte, or a last character cut short
// by the terminator. *bytes receives the offset where counting stopped, so a caller can tell a
// full walk from a broken one by looking at the byte there.
long charset_utf8_count(const char *text, long *bytes)
{
    long count = 0;
    const char *p = text;
    if (p) {
        for (long n; (n = charset_utf8_char_bytelength(p)) > 0; count++) {
            long i = 1;
            while (i < n && p[i]) /* never past the terminator */
                i++;
            if (i < n)
                break;
            p += n;
        }
    }
    if (bytes)
        *bytes = text ? (long)(p - text) : 0;
    return count;
}

// A positive index stops at the terminator when the text is shorter, and gives null on a stray
// continuation byte. A negative index walks back from text with no lower bound, so that many whole
// characters must lie before the pointer.
const char *charset_utf8_offset(const char *text, long index)
{
    if (!text)
        return nullptr;
    const char *p = text;
    if (index < 0) {
        for (long i = 0; i < -index; i++) {
            p--;
            // At most three continuation bytes are skipped, since the longest UTF-8 character has
            // four bytes.
            for (int k = 0; k < 3 && ((unsigned char)*p & 0xC0) == 0x80; k++)
                p--;
        }
        return p;
    }
    for (long i = 0; i < index; i++) {
        if (!*p)
            return p;
        long n = charset_utf8_char_bytelength(p);
        if (n == 0)
            return nullptr;
        for (long k = 0; k < n && *p; k++)
            p++;
    }
    return *p && charset_utf8_char_bytelength(p) == 0 ? nullptr : p;
}

long charset_isvalidutf8(const char *text, long length, long *out)
{
    if (!text) {
        if (out)
            *out = 0;
        return 0;
    }
    // With an explicit length, zero bytes inside the text count as valid one-byte characters; a
    // negative length stops at the first of them.
    size_t n = length < 0 ? std::strlen(text) : (size_t)length;
    const auto *p = (const unsigned char *)text;
    size_t i = 0;
    while (i < n) {
        int k = utf8_sequence(p + i, n - i);
        if (!k)
            break;
        i += (size_t)k;
    }
    if (out)
        *out = (long)i;
    return i == n;
}

symbol *charset_whichencoding(const char *text, long size, long *out)
{
    long bom = 0;
    symbol *result;
    const auto *p = (const unsigned char *)text;
    size_t n = !text ? 0 : size < 0 ? std::strlen(text) : (size_t)size;
    while (n > 0 && p[n - 1] == 0) /* a terminator is no sign of binary data */
        n--;
    // The byte-order marks must be tested before the search for zero bytes, because UTF-16 text
    // usually contains some. Without a mark, 41 00 42 00 is trimmed to 41 00 42 and reported as
    // "binary".
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        result = VEK_SYM("utf-16be"), bom = 2;
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        result = VEK_SYM("utf-16le"), bom = 2;
    } else if (n && std::memchr(p, 0, n)) {
        // Empty or null text skips this branch, as n is 0, and comes out as "utf-8" below.
        result = VEK_SYM("binary");
    } else if (charset_isvalidutf8(text ? text : "", (long)n, nullptr)) {
        result = VEK_SYM("utf-8");
        if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            bom = 3;
    } else {
        result = VEK_SYM("macroman");
    }
    if (out)
        *out = bom;
    return result;
}

// On success the caller owns *out and frees it with sysmem_freeptr. The outputs are cleared first,
// so any failure after that leaves a null text and a zero length. Null input is taken as empty
// text unless inlen is positive.
t_vek_err charset_convert(symbol *from, const char *in, long inlen, symbol *to, char **out, long *outlen)
{
    if (out)
        *out = nullptr;
    if (outlen)
        *outlen = 0;
    if (!from || !to || !out || (!in && inlen > 0))
        return VEK_ERR_INVALID_PTR;
    if (!in)
        in = "";
    if (inlen < 0)
        inlen = (long)std::strlen(in);
    // Both converters are opened before either is tested, and there is one way out below, so each
    // that did open is closed there exactly once.
    UConverter *src = open_strict(icu_name(from));
    UConverter *dst = open_strict(icu_name(to));
    t_vek_err err = VEK_ERR_GENERIC;
    if (src && dst) {
        /* through UTF-16, all at once: these texts are small */
        UErrorCode status = U_ZERO_ERROR;
        // This first pass only measures. Its status is not examined because the second pass reads
        // the same bytes, meets the same malformed input and reports it.
        int32_t units = ucnv_toUChars(src, nullptr, 0, in, (int32_t)inlen, &status);
        std::u16string mid((size_t)units, u'\0');
        status = U_ZERO_ERROR;
        // The capacity of units + 1 takes in the string's own terminator position, where ICU
        // writes its closing zero.
        ucnv_toUChars(src, (UChar *)&mid[0], units + 1, in, (int32_t)inlen, &status);
        if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
            status = U_ZERO_ERROR;
            int32_t bytes = ucnv_fromUChars(dst, nullptr, 0, (const UChar *)mid.data(), units, &status);
            // An overflow is the normal outcome of measuring with no buffer. A character the
            // target cannot hold gives a different failure, and err stays VEK_ERR_GENERIC.
            if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
                std::string result((size_t)bytes, '\0');
                status = U_ZERO_ERROR;
                ucnv_fromUChars(dst, &result[0], bytes, (const UChar *)mid.data(), units, &status);
                if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
                    *out = terminated_block(result.data(), result.size());
                    if (*out) {
                        // The length reported leaves out the four zero bytes that terminated_block
                        // adds.
                        if (outlen)
                            *outlen = bytes;
                        err = VEK_ERR_NONE;
                    } else {
                        err = VEK_ERR_OUT_OF_MEMORY;
                    }
                }
            }
        }
    }
    if (src)
        ucnv_close(src);
    if (dst)
        ucnv_close(dst);
    return err;
}

unsigned short *charset_utf8tounicode(const char *text, long *outlen)
{
    if (outlen)
        *outlen = 0;
    if (!text)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    // The -1 makes ICU read up to the terminator. Overflow is expected from this measuring call;
    // any other failure means malformed UTF-8, and null is returned.
    u_strFromUTF8(nullptr, 0, &units, text, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    // There is room for the text and one closing zero unit; *outlen counts UTF-16 units without
    // it, so a character above U+FFFF counts as two.
    auto *block = (unsigned short *)sysmem_newptr((long)sizeof(UChar) * (units + 1));
    if (!block)
        return nullptr;
    status = U_ZERO_ERROR;
    u_strFromUTF8((UChar *)block, units + 1, nullptr, text, -1, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(block);
        return nullptr;
    }
    if (outlen)
        *outlen = units;
    return block;
}

char *charset_unicodetoutf8(const unsigned short *units, long count, long *outlen)
{
    if (outlen)
        *outlen = 0;
    if (!units)
        return nullptr;
    // A negative count means the text ends at a zero unit; a count of zero or more is taken as
    // given, and zero units within it are converted too.
    if (count < 0)
        count = u_strlen((const UChar *)units);
    UErrorCode status = U_ZERO_ERROR;
    int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, (const UChar *)units, (int32_t)count, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    char *block = (char *)sysmem_newptr(bytes + 1);
    if (!block)
        return nullptr;
    status = U_ZERO_ERROR;
    u_strToUTF8(block, bytes + 1, nullptr, (const UChar *)units, (int32_t)count, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(block);
        return nullptr;
    }
    if (outlen)
        *outlen = bytes;
    return block;
}

char *charset_utf8tomacroman(const char *text, long length, long *outlen)
{
    char *out = nullptr;
    if (charset_convert(VEK_SYM("utf-8"), text, length, VEK_SYM("macroman"), &out, outlen) != VEK_ERR_NONE)
        return nullptr;
    return out;
}

// The buffer must hold three times the text's bytes plus one, as any byte can become three
// characters: "a b" gives "a%20b" and "é" gives "%C3%A9". URL punctuation such as / ? & is kept,
// but % itself is encoded, so text already encoded is encoded again: "%20" becomes "%2520".
long charset_urlencode(const char *text, char *buffer)
{
    if (!text || !buffer)
        return -1;
    static const char hex[] = "0123456789ABCDEF";
    char *o = buffer;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned c = *p;
        // strchr would also match the terminator of its list, but c cannot be zero here because
        // the loop ends on a zero byte.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("@`!$&*+,-./;=?_", (int)c);
        if (plain) {
            *o++ = (char)c;
        } else {
            *o++ = '%';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 15];
        }
    }
    *o = 0;
    return 0;
}

void charset_initclass(void)
{
    kernel_nobox_class(&s_converter_class, make_converter_class);
}

t_vek_err charset_convert_with(object *converter, const char *in, long inlen, char **out, long *outlen)
{
    if (out)
        *out = nullptr;
    if (!converter || !object_valid(converter))
        return VEK_ERR_INVALID_PTR;
    // The method returns its error code in a pointer-sized result, so it is narrowed through
    // t_ptr_int to get the code back.
    return (t_vek_err)(t_ptr_int)object_method(converter, VEK_SYM("convert"), in, inlen, out, outlen);
}

VEK_END_C
