/* Kernel-private text helpers shared by the atom text form and the quoting
 * functions: which texts need quotes, and how a symbol or a float is
 * written. C++ only; not part of the host API. */
#ifndef VEK_KERNEL_TEXTQUOTE_H
#define VEK_KERNEL_TEXTQUOTE_H
#include "kernel/types.h"

#ifdef __cplusplus
#include <string>

/* A blank or a control character from tab to carriage return. */
inline bool text_isblank(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}
bool text_hasblank(const char *text, size_t limit = (size_t)-1);
/* Longer than one character, a double quote at both ends. */
bool text_isquoted(const char *text);
/* Appends text with a backslash before every character found in `escape`. */
void text_append_escaped(std::string &out, const char *text, const char *escape);
/* Appends one symbol's text the way atom_gettext writes it under `flags`. */
void text_append_symbol(std::string &out, const char *text, long flags);
/* Appends one float the way atom_gettext writes it under `flags`. */
void text_append_float(std::string &out, double f, long flags);
#endif
#endif
