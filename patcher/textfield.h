/* The text field of text boxes: nobox class "textfield", made with the box
 * as its argument; the box owns it. */
#ifndef VEK_PATCHER_TEXTFIELD_H
#define VEK_PATCHER_TEXTFIELD_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void textfield_initclass(void);
/* 0, -1 without a text field or text, -4 out of memory (the field then holds no text). */
VEK_API t_vek_err textfield_settext(object *tf, const char *text);
VEK_API const char *textfield_gettext(object *tf);   /* never null */
VEK_API long textfield_getcapacity(object *tf);

/* The font layer's measuring calls. It adds them to the class as the
 * method "fontfuncs" (answering this table) through a class registration
 * hook; until then "getlayoutinfo" answers -1 and boxes keep their size. */
typedef struct _textfield_fontfuncs {
    void *(*createfont)(object *owner, char underline);  /* the owner's font, or null */
    void (*destroyfont)(void *font);
    long (*isequal)(void *a, void *b);
    void (*emdimensions)(void *font, double *width, double *height);
    double (*lineheight)(void *font);
    void (*measure)(void *font, const char *text, double wrapwidth, long includewhitespace, double *width,
                    double *height, long *lines);
} t_textfield_fontfuncs;
VEK_END_C
#endif
