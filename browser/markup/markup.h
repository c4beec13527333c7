/* The markup language of short styled texts: b, i, u, font, br, a and link
 * tags and elements defined by name, laid out as runs of a hypertext
 * component. This header is the part that needs no user interface. */
#ifndef VEK_BROWSER_MARKUP_MARKUP_H
#define VEK_BROWSER_MARKUP_MARKUP_H
#include "kernel/vek.h"

/* A tag defined by name: its text styled, or, for a link, a link whose
 * target is the format with the text in place of "%s". */
typedef struct _markup_element {
    symbol *name;
    symbol *format;
    long link;
    long bold;
    long underline;
    long italic;
    _jrgba color;
    char hascolor; /* any of the colour's components non-zero */
} t_markup_element;

VEK_BEGIN_C
/* Writes to *out a new text (sysmem_newptr; the caller frees it): the text
 * with "&", "<" and ">" replaced by character references, so that outside
 * text can join a markup text as plain text. A null text gives an empty one. */
VEK_API void markup_escapedtext_util(const char *text, char **out);
/* A new definition (sysmem_newptr; freed with sysmem_freeptr). */
VEK_API t_markup_element *element_new(symbol *name, symbol *format, long link, long bold, long italic,
                                      long underline, const _jrgba *color);
/* The box class "markup" and the parser class "layout" ("nobox"). */
VEK_API void markup_initclass(void);
VEK_END_C
#endif
