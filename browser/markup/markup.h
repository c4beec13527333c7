/* The markup language of short styled texts: b, i, u, font, br, a and link
 * tags and elements defined by name, laid out as runs of a hypertext
 * component. This header is the part that needs no user interface. */
#ifndef VEK_BROWSER_MARKUP_MARKUP_H
#define VEK_BROWSER_MARKUP_MARKUP_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Writes to *out a new text (sysmem_newptr; the caller frees it): the text
 * with "&", "<" and ">" replaced by character references, so that outside
 * text can join a markup text as plain text. A null text gives an empty one. */
VEK_API void markup_escapedtext_util(const char *text, char **out);
VEK_END_C
#endif
