/* Font objects (t_jfont): a plain reference count and one JUCE font whose
 * typeface carries the requested family name (fonttypeface.cpp). Sizes are
 * points: a size goes to JUCE as a height in points times the font scale
 * (1.0) and comes back divided by it. Measuring a string never lays out
 * glyphs; wrapped measurement goes through a temporary text layout. */
#include "graphics/font_internal.h"
#include "graphics/textlayout.h"
#include "kernel/attr.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

#include <cmath>
#include <cstring>

namespace {

const double s_fontscale = 1.0;

juce::String family_of(const juce::Font &f) { return f.getTypefaceName(); }

void set_style(t_jfont *f, bool bold, bool italic)
{
    f->font = font_restyle(f->font, family_of(f->font), bold, italic);
}

/* The longest prefix of text (in characters) whose width plus extra is at
 * most max, or -1. Advances give the candidate; real widths confirm it. */
int fitting_prefix(const juce::Font &font, const juce::String &text, float extra, double max)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions(text, glyphs, offsets);
    int n = text.length();
    while (n > 0 && n < offsets.size() && offsets[n] + extra > max + 1.0f)
        n--;
    for (; n >= 0; n--)
        if (font.getStringWidthFloat(text.substring(0, n)) + extra <= max)
            return n;
    return -1;
}

void copy_terminated(char *buffer, long size, const char *text)
{
    if (size <= 0)
        return;
    size_t n = std::min(std::strlen(text), (size_t)size - 1);
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
        n--; /* never cut a character in two */
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

char s_defaultsans[128];

} // namespace


VEK_BEGIN_C

void jfont_init(void)
{
    static bool s_done;
    if (s_done)
        return;
    s_done = true;
    font_install_resolver();
    textmeasure_install();
}

t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant, t_jgraphics_font_weight weight, double size)
{
    t_jfont *f = new jfont_record;
    juce::String name = family && *family ? juce::String::fromUTF8(family) : juce::Font().getTypefaceName();
    f->font = font_make(name, weight != 0, slant != 0, (float)(size * s_fontscale), false);
    return f;
}

t_jfont *jfont_create_from_vekfont(long number, long size)
{
    symbol *name = fontinfo_getname((short)number);
    const char *family = name && name->name[0] ? name->name : "Courier";
    return jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, (double)(short)size);
}

t_jfont *jfont_reference(t_jfont *f)
{
    if (f)
        f->refcount++;
    return f;
}

void jfont_destroy(t_jfont *f)
{
    if (f && --f->refcount <= 0)
        delete f;
}

long jfont_isequalto(t_jfont *a, t_jfont *b) { return a && b && a->font == b->font; }

void jfont_set_family(t_jfont *f, symbol *family)
{
    if (f && family)
        f->font = font_restyle(f->font, juce::String::fromUTF8(family->name), f->font.isBold(), f->font.isItalic());
}

symbol *jfont_get_family(t_jfont *f)
{
    return f ? gensym(family_of(f->font).toRawUTF8()) : VEK_SYM("");
}

void jfont_set_slant(t_jfont *f, t_jgraphics_font_slant slant)
{
    if (f)
        set_style(f, f->font.isBold(), slant == JGRAPHICS_FONT_SLANT_ITALIC);
}

t_jgraphics_font_slant jfont_get_slant(t_jfont *f)
{
    return f && f->font.isItalic() ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL;
}

void jfont_set_weight(t_jfont *f, t_jgraphics_font_weight weight)
{
    if (f)
        set_style(f, weight == JGRAPHICS_FONT_WEIGHT_BOLD, f->font.isItalic());
}

t_jgraphics_font_weight jfont_get_weight(t_jfont *f)
{
    return f && f->font.isBold() ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL;
}

void jfont_set_font_size(t_jfont *f, double size)
{
    if (f)
        f->font = f->font.withPointHeight((float)(size * s_fontscale));
}

double jfont_get_font_size(t_jfont *f) { return f ? f->font.getHeightInPoints() / s_fontscale : 0.0; }

void jfont_set_underline(t_jfont *f, char underline)
{
    if (f)
        f->font.setUnderline(underline != 0);
}

char jfont_get_underline(t_jfont *f) { return f && f->font.isUnderlined(); }

double jfont_get_heighttocharheightratio(t_jfont *f)
{
    juce::Typeface *face = f ? f->font.getTypefacePtr().get() : nullptr;
    return face && face->getHeightToPointsFactor() > 0 ? 1.0 / face->getHeightToPointsFactor() : 1.0;
}

void jfont_extents(t_jfont *f, t_jgraphics_font_extents *extents)
{
    if (!f || !extents)
        return;
    extents->ascent = f->font.getAscent();
    extents->descent = f->font.getDescent();
    extents->height = f->font.getHeight();
    extents->max_x_advance = extents->max_y_advance = 0;
}

void jfont_text_measure(t_jfont *f, const char *text, double *width, double *height)
{
    if (!f)
        return;
    if (height)
        *height = f->font.getHeight();
    if (text && width)
        *width = f->font.getStringWidthFloat(font_text(text));
}

void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth, long includewhitespace,
                                    double *width, double *height, long *numlines)
{
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, text, f, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                    (t_jgraphics_textlayout_flags)0);
    jtextlayout_measuretext(layout, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(layout);
}

void jfont_get_em_dimensions(t_jfont *f, double *width, double *height)
{
    juce::Typeface *face = f ? f->font.getTypefacePtr().get() : nullptr;
    if (!face)
        return;
    if (width)
        *width = face->getStringWidth("M") * f->font.getHeight();
    if (height)
        *height = f->font.getHeight();
}

void jfont_ellipsifytext(t_jfont *f, char *text, long bufsize, double maxwidth)
{
    if (!f || !text || bufsize <= 0)
        return;
    const juce::String s = font_text(text);
    if (maxwidth > f->font.getStringWidthFloat(s))
        return;
    const juce::String ellipsis = juce::String::charToString((juce::juce_wchar)0x2026);
    const int n = fitting_prefix(f->font, s, f->font.getStringWidthFloat(ellipsis), maxwidth);
    if (n >= 0)
        copy_terminated(text, bufsize, (s.substring(0, n) + ellipsis).toRawUTF8());
}

t_vek_err jfont_getfontlist(long *count, symbol ***names)
{
    if (!count || !names)
        return VEK_ERR_GENERIC;
    juce::StringArray all;
    for (const juce::String &family : juce::Font::findAllTypefaceNames())
        for (const juce::String &style : juce::Font::findAllTypefaceStyles(family))
            all.add(style.equalsIgnoreCase("Regular") ? family : family + " " + style);
    symbol **list = (symbol **)sysmem_newptr((long)(all.size() * sizeof(symbol *)));
    if (!list && all.size() > 0) {
        *count = 0, *names = nullptr;
        return VEK_ERR_GENERIC;
    }
    for (int i = 0; i < all.size(); i++)
        list[i] = gensym(all[i].toRawUTF8());
    *count = all.size();
    *names = list;
    return VEK_ERR_NONE;
}

void jfont_normalizefontname(symbol *name, symbol **family, symbol **style)
{
    juce::String full = name ? juce::String::fromUTF8(name->name).trim() : juce::String();
    bool bold = false, italic = false;
    /* trailing style words ("Arial Bold Italic") when the whole is no family */
    if (!juce::Font::findAllTypefaceNames().contains(full, true)) {
        for (;;) {
            juce::String last = full.fromLastOccurrenceOf(" ", false, false);
            if (last.equalsIgnoreCase("bold"))
                bold = true;
            else if (last.equalsIgnoreCase("italic") || last.equalsIgnoreCase("oblique"))
                italic = true;
            else if (!last.equalsIgnoreCase("regular") && !last.equalsIgnoreCase("plain"))
                break;
            full = full.upToLastOccurrenceOf(" ", false, false).trimEnd();
        }
    }
    if (family)
        *family = gensym(font_real_family(full, bold, italic).toRawUTF8());
    if (style)
        *style = gensym(font_real_style(full, bold, italic).toRawUTF8());
}

long jfont_isfixedwidth(const char *name)
{
    juce::Font f = font_make(juce::String::fromUTF8(name ? name : ""), false, false, 12.0f, false);
    const float w = f.getStringWidthFloat("M");
    for (const char *probe : {"i", "W", ".", "l", " "})
        if (std::fabs(f.getStringWidthFloat(probe) - w) > 0.001f)
            return 0;
    return 1;
}

const char *jfont_get_default_fixedwidth_name(void)
{
    static char s_name[128];
    if (!s_name[0])
        copy_terminated(s_name, sizeof s_name,
                        font_real_family(juce::Font::getDefaultMonospacedFontName(), false, false).toRawUTF8());
    return s_name;
}

void jfont_copy_juce_platform_fontname(char *buffer, long size)
{
    if (!buffer) {
        copy_terminated(s_defaultsans, sizeof s_defaultsans,
                        font_real_family(juce::Font::getDefaultSansSerifFontName(), false, false).toRawUTF8());
        return;
    }
    copy_terminated(buffer, size, s_defaultsans);
}

void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant)
{
    const char face = box ? object_attr_getchar(box, VEK_SYM("fontface")) : 0;
    if (weight)
        *weight = (face & 0xFD) == 1;
    if (slant)
        *slant = (face & 0xFE) == 2;
}

t_jfont *jbox_createfont(object *box)
{
    if (!box)
        return nullptr;
    long weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    symbol *name = object_attr_getsym(box, VEK_SYM("fontname"));
    return jfont_create(name ? name->name : nullptr, (t_jgraphics_font_slant)slant, (t_jgraphics_font_weight)weight,
                        object_attr_getfloat(box, VEK_SYM("fontsize")));
}

VEK_END_C
