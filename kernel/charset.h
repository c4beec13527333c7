/* Character sets: UTF-8 helpers and conversion through ICU. */
#ifndef VEK_KERNEL_CHARSET_H
#define VEK_KERNEL_CHARSET_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API long charset_isspace(int c);
VEK_API long charset_utf8_char_bytelength(const char *p);
VEK_API long charset_utf8_bomlength(const char *text, long length); /* 3 when the text opens with a UTF-8 byte-order mark, else 0 */
VEK_API long charset_utf8_count(const char *text, long *bytes);
VEK_API const char *charset_utf8_offset(const char *text, long index);
/* Copies into dst (size bytes with the terminator) the longest run of whole
 * characters of src that fits: a text too long is cut before a character,
 * never inside one. The bytes copied. */
VEK_API long charset_utf8_copy(char *dst, const char *src, long size);
/* length -1: up to the terminator; *out (may be null): bytes valid before the first bad sequence */
VEK_API long charset_isvalidutf8(const char *text, long length, long *out);
/* "utf-8", "utf-16be", "utf-16le", "binary" or "macroman"; *out (may be null):
 * the byte-order mark's length (0 when none) */
VEK_API symbol *charset_whichencoding(const char *text, long size, long *out);
VEK_API t_vek_err charset_convert(symbol *from, const char *in, long inlen, symbol *to, char **out, long *outlen);
VEK_API unsigned short *charset_utf8tounicode(const char *text, long *outlen);
VEK_API char *charset_unicodetoutf8(const unsigned short *units, long count, long *outlen);
VEK_API char *charset_utf8tomacroman(const char *text, long length, long *outlen);
VEK_API long charset_urlencode(const char *text, char *buffer);
VEK_API void charset_initclass(void);                 /* "character sets" start-up step */
/* The "convert" method of a charset_converter (made with object_new(nobox, "charset_converter", from, to)). */
VEK_API t_vek_err charset_convert_with(object *converter, const char *in, long inlen, char **out, long *outlen);
VEK_END_C
#endif
