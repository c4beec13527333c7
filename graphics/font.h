/* Fonts and text of the drawing API: font objects (t_jfont), measuring,
 * ellipsis, the text calls of a drawing context, box fonts, the font
 * information table of old patchers' font numbers, and the text-field
 * measurer that fits boxes to their text. Sizes are points; all text is
 * NUL-terminated UTF-8. Main thread only; reference counts are plain. */
#ifndef VEK_GRAPHICS_FONT_H
#define VEK_GRAPHICS_FONT_H
#include "kernel/types.h"

typedef struct _jgraphics t_jgraphics;

typedef struct jfont_record t_jfont;

typedef enum _jgraphics_font_slant {
    JGRAPHICS_FONT_SLANT_NORMAL = 0,
    JGRAPHICS_FONT_SLANT_ITALIC = 1
} t_jgraphics_font_slant;

typedef enum _jgraphics_font_weight {
    JGRAPHICS_FONT_WEIGHT_NORMAL = 0,
    JGRAPHICS_FONT_WEIGHT_BOLD = 1
} t_jgraphics_font_weight;

/* max_x_advance and max_y_advance are always 0. */
typedef struct _jgraphics_font_extents {
    double ascent, descent, height, max_x_advance, max_y_advance;
} t_jgraphics_font_extents;

VEK_BEGIN_C
/* Module set-up (run by jgraphics_init): the typeface resolver and the
 * text field's measurer. Idempotent. */
VEK_API void jfont_init(void);

/* Font objects. A null font is ignored by setters; getters give 0, the empty symbol or 0.0. */
VEK_API t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant, t_jgraphics_font_weight weight,
                              double size);
VEK_API t_jfont *jfont_create_from_vekfont(long number, long size);
VEK_API t_jfont *jfont_reference(t_jfont *f);
VEK_API void jfont_destroy(t_jfont *f);
VEK_API long jfont_isequalto(t_jfont *a, t_jfont *b);
VEK_API void jfont_set_family(t_jfont *f, symbol *family);
VEK_API symbol *jfont_get_family(t_jfont *f);
VEK_API void jfont_set_slant(t_jfont *f, t_jgraphics_font_slant slant);   /* italic only for 1 */
VEK_API t_jgraphics_font_slant jfont_get_slant(t_jfont *f);
VEK_API void jfont_set_weight(t_jfont *f, t_jgraphics_font_weight weight); /* bold only for 1 */
VEK_API t_jgraphics_font_weight jfont_get_weight(t_jfont *f);
VEK_API void jfont_set_font_size(t_jfont *f, double size);
VEK_API double jfont_get_font_size(t_jfont *f);
VEK_API void jfont_set_underline(t_jfont *f, char underline);
VEK_API char jfont_get_underline(t_jfont *f);
VEK_API double jfont_get_heighttocharheightratio(t_jfont *f);
VEK_API void jfont_extents(t_jfont *f, t_jgraphics_font_extents *extents);
/* Texts longer than JFONT_TEXT_MAX bytes are measured and laid out up to that length only. */
#define JFONT_TEXT_MAX 65536
VEK_API void jfont_text_measure(t_jfont *f, const char *text, double *width, double *height);
VEK_API void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth, long includewhitespace,
                                            double *width, double *height, long *numlines);
VEK_API void jfont_get_em_dimensions(t_jfont *f, double *width, double *height);
/* Shortens text in place to the longest prefix that fits maxwidth with an ellipsis. */
VEK_API void jfont_ellipsifytext(t_jfont *f, char *text, long bufsize, double maxwidth);
/* Every family and style; *names is a sysmem block the caller frees. 0 or -1. */
VEK_API t_vek_err jfont_getfontlist(long *count, symbol ***names);
VEK_API void jfont_normalizefontname(symbol *name, symbol **family, symbol **style);
VEK_API long jfont_isfixedwidth(const char *name);
VEK_API const char *jfont_get_default_fixedwidth_name(void);
/* With a null buffer fills the cached default sans-serif name; else copies it, always terminated. */
VEK_API void jfont_copy_juce_platform_fontname(char *buffer, long size);

/* Text calls of a drawing context (its current font, point and source). */
VEK_API void jgraphics_select_font_face(t_jgraphics *g, const char *family, t_jgraphics_font_slant slant,
                                        t_jgraphics_font_weight weight);
VEK_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f);
VEK_API void jgraphics_set_font_size(t_jgraphics *g, double size);
VEK_API void jgraphics_set_underline(t_jgraphics *g, char underline);
VEK_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
VEK_API void jgraphics_text_measure(t_jgraphics *g, const char *text, double *width, double *height);
VEK_API void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *text, double wrapwidth,
                                                long includewhitespace, double *width, double *height,
                                                long *numlines);
VEK_API void jgraphics_show_text(t_jgraphics *g, const char *text);
VEK_API void jgraphics_text_path(t_jgraphics *g, const char *text);
VEK_API long jgraphics_system_canantialiastexttotransparentbg(void);

/* Box fonts, from the box's "fontname", "fontsize" and "fontface" attributes. */
VEK_API void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant);
VEK_API t_jfont *jbox_createfont(object *box);   /* null for a null box; the caller owns it */

/* Font information table: old font numbers and families, imported sizes,
 * old 8-bit text. Source encodings are the old text-encoding numbers
 * (0 Mac Roman, 0x500 Windows Latin 1, ...). */
VEK_API void fontinfo_init(void);
VEK_API void fontinfo_add(void *ignored, short number, symbol *name);
VEK_API symbol *fontinfo_getname(short number);
VEK_API short fontinfo_getnumber(symbol *name);
VEK_API double fontinfo_getsize(short size);
/* The scale fontinfo_getsize applies: the vek object's "importfontscale". */
VEK_API void fontinfo_setimportfontscale(double scale);
/* Start-up step: the table follows the vek object's "importfontscale". */
VEK_API void fontinfo_register(void);
VEK_API long fontinfo_convert(object *x, const char *text, long length, long srcencoding, char **out);
VEK_API void fontinfo_reconverthandle(object *x, t_handle h, long srcencoding);
VEK_API long fontinfo_getencoding(void);
VEK_API long fontinfo_prefcheckencoding(void);
VEK_API long fontinfo_makefile(void);
VEK_API long fontinfo_makecode(void);
VEK_END_C
#endif
