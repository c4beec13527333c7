/* Quoting, bounded copies and small text utilities. */
#ifndef VEK_KERNEL_TEXT_H
#define VEK_KERNEL_TEXT_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API const char *quotestring(const char *text);     /* may return a shared buffer */
VEK_API const char *mayquote(const char *text);        /* may return a shared buffer */
VEK_API void quotestring_copy(const char *text, char *buffer, long numeric, long clearer); /* buffer of 2048 */
VEK_API long text_is_numeric(const char *text);
VEK_API char *strncpy_zero(char *dst, const char *src, long size);
VEK_API char *strncat_zero(char *dst, const char *src, long size);
VEK_API int vsnprintf_zero(char *buffer, size_t size, const char *fmt, va_list args);
VEK_API int snprintf_zero(char *buffer, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
VEK_API long object_classname_compare(void *o, symbol *name);
VEK_API void upper_string(char *text);
VEK_API const char *OSTypeString(t_fourcc code);      /* shared buffer */
VEK_API void ctopcpy(unsigned char *dst, const char *src); /* plain -> length-prefixed */
VEK_API void ptoccpy(char *dst, const unsigned char *src); /* length-prefixed -> plain */
VEK_API void debracket(char *text);
VEK_API char *sqlstring_escape(const char *text);      /* caller frees */
VEK_API char *UnicodeToUTF8(const unsigned short *units, long count); /* caller frees */
VEK_API unsigned short *UTF8ToUnicode(const char *text, long *count); /* caller frees */
VEK_API long vekstring_conform(const char *text, long length, char **outtext, long *outlength);
VEK_END_C
#endif
