/* Text layouts: a text laid out once in a rectangle (wrapping, justification,
 * ellipsis) and then drawn, measured or queried glyph by glyph. The layout
 * owns its glyphs and copies of their fonts, so the t_jfont it was set with
 * may go at once. Main thread only. */
#ifndef VEK_GRAPHICS_TEXTLAYOUT_H
#define VEK_GRAPHICS_TEXTLAYOUT_H
#include "graphics/font.h"

typedef struct _jpath t_jpath;

typedef struct _jtextlayout t_jtextlayout;

/* Bits of a justification; only the low seven count. */
typedef enum _jgraphics_text_justification {
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 36
} t_jgraphics_text_justification;

typedef enum _jgraphics_textlayout_flags {
    JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3
} t_jgraphics_textlayout_flags;

VEK_BEGIN_C
VEK_API t_jtextlayout *jtextlayout_create(void);
VEK_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, const _jrgba *bgcolor); /* both ignored */
VEK_API void jtextlayout_destroy(t_jtextlayout *layout);
VEK_API void jtextlayout_set(t_jtextlayout *layout, const char *text, t_jfont *font, double x, double y,
                             double width, double height, t_jgraphics_text_justification justification,
                             t_jgraphics_textlayout_flags flags);
VEK_API void jtextlayout_settext(t_jtextlayout *layout, const char *text, t_jfont *font);
VEK_API void jtextlayout_settextcolor(t_jtextlayout *layout, const _jrgba *color);
VEK_API void jtextlayout_draw(t_jtextlayout *layout, t_jgraphics *g);
VEK_API void jtextlayout_measuretext(t_jtextlayout *layout, long startindex, long numchars,
                                     long includewhitespace, double *width, double *height, long *numlines);
VEK_API long jtextlayout_getnumchars(t_jtextlayout *layout);
VEK_API t_vek_err jtextlayout_getcharbox(t_jtextlayout *layout, long index, _rect *rect);
VEK_API t_vek_err jtextlayout_getchar(t_jtextlayout *layout, long index, long *pch);
VEK_API t_jpath *jtextlayout_createpath(t_jtextlayout *layout);
VEK_END_C
#endif
