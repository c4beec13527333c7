/* Text layouts: a JUCE glyph arrangement filled once from a text, a font
 * and a rectangle, plus a text colour. Setting always starts from no
 * glyphs, so a layout never mixes two texts; a rectangle with a zero side
 * leaves it empty. Every glyph keeps its own copy of the font. */
#include "graphics/font_internal.h"
#include "graphics/textlayout.h"

#include <algorithm>

// Glyph positions are fixed when the text is set, and the later calls just read them.
// jtextlayout_set clears the old glyphs, works out a starting baseline and passes the text to
// add_wrapped or add_one_line, which place the glyphs and, where the justification needs it, shift
// them as a block. Measuring, glyph queries, drawing and outlines then work from that stored
// arrangement, so moving or resizing the rectangle means setting the text again. The colour is
// separate: it is read at draw time and survives a new text.
struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    _jrgba color{0, 0, 0, 1};
};

namespace {

// Placing text for these bits needs the finished block: bottom and centre depend on its total
// height, and full justification spreads lines already broken.
const int s_blockbits = JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                        JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED;

/* Lines counted by changes of baseline over all glyphs. */
long count_lines(juce::GlyphArrangement &glyphs)
{
    long lines = 0;
    // A start value far from real baselines makes the first glyph count as a line. Baselines 16,
    // 16, 30 give 2, and no glyphs give 0.
    float previous = -1e8f;
    for (int i = 0; i < glyphs.getNumGlyphs(); i++) {
        const float y = glyphs.getGlyph(i).getBaselineY();
        if (y != previous)
            lines++;
        previous = y;
    }
    return lines;
}

void add_wrapped(t_jtextlayout *l, const juce::String &text, const juce::Font &font, float xr, float baseline,
                 double y, double width, double height, int justification)
{
    // JUCE breaks the lines and applies left, right or centre within the width here, so the second
    // pass is needed only for the block bits.
    l->glyphs.addJustifiedText(font, text, xr, baseline, (float)width, juce::Justification(justification));
    if (justification & s_blockbits)
        l->glyphs.justifyGlyphs(0, l->glyphs.getNumGlyphs(), xr, (float)std::round(y), (float)width, (float)height,
                                juce::Justification(justification));
}

void add_one_line(t_jtextlayout *l, const juce::String &text, const juce::Font &font, float xr, float baseline,
                  double y, double width, double height, int justification, int flags)
{
    // The line is cut at the width and starts at xr whatever the justification, so anything but
    // plain left needs the shift below.
    l->glyphs.addCurtailedLineOfText(font, text, xr, baseline, (float)width, (flags & 2) != 0);
    const bool leftonly = (justification == 0 || justification == JGRAPHICS_TEXT_JUSTIFICATION_LEFT);
    if (!leftonly || (justification & s_blockbits))
        l->glyphs.justifyGlyphs(0, l->glyphs.getNumGlyphs(), xr, (float)std::round(y), (float)width, (float)height,
                                juce::Justification(justification));
}

} // namespace

VEK_BEGIN_C

t_jtextlayout *jtextlayout_create(void) { return new _jtextlayout; }

t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, const _jrgba *) { return jtextlayout_create(); }

void jtextlayout_destroy(t_jtextlayout *l) { delete l; }

void jtextlayout_set(t_jtextlayout *l, const char *text, t_jfont *font, double x, double y, double width,
                     double height, t_jgraphics_text_justification justification, t_jgraphics_textlayout_flags flags)
{
    if (!l)
        return;
    // Clearing comes before the early return, so a zero side or a missing font empties the layout
    // instead of keeping the old text.
    l->glyphs.clear();
    if (width == 0 || height == 0 || !font)
        return;
    const int just = (int)justification & 0x7F;
    // With a block bit the baseline is provisional, as justifyGlyphs moves the text vertically
    // afterwards. Otherwise it is final and rounded to a whole unit: y 5 with an ascent of 10.9
    // gives 16, not 15.9.
    const float baseline = (just & s_blockbits) ? 0.0f : std::round((float)y + font->font.getAscent());
    const float xr = (float)std::round(x);
    const juce::String s = font_text(text);
    if (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP)
        add_one_line(l, s, font->font, xr, baseline, y, width, height, just, (int)flags);
    else
        add_wrapped(l, s, font->font, xr, baseline, y, width, height, just);
}

void jtextlayout_settext(t_jtextlayout *l, const char *text, t_jfont *font)
{
    if (!l)
        return;
    l->glyphs.clear();
    // One unwrapped line with its baseline at the origin, so glyph tops are negative until a
    // transform moves them.
    if (font)
        l->glyphs.addLineOfText(font->font, font_text(text), 0, 0);
}

void jtextlayout_settextcolor(t_jtextlayout *l, const _jrgba *color)
{
    if (l && color)
        l->color = *color;
}

void jtextlayout_draw(t_jtextlayout *l, t_jgraphics *g)
{
    if (!l || !g)
        return;
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    // The layout's colour replaces the context's source only between save and restore, so the
    // caller's source returns even when there is no juce::Graphics to draw on.
    jgraphics_save(g);
    jgraphics_set_source_rgba(g, l->color.red, l->color.green, l->color.blue, l->color.alpha);
    if (juce::Graphics *gfx = jgraphics_gfx(g)) {
        // This reads the state's colour, so it must follow the call that sets the source.
        gfx->setColour(g->state->colour);
        if (t.isIdentity())
            l->glyphs.draw(*gfx);
        else
            l->glyphs.draw(*gfx, t);
    }
    jgraphics_restore(g);
}

void jtextlayout_measuretext(t_jtextlayout *l, long startindex, long numchars, long includewhitespace,
                             double *width, double *height, long *numlines)
{
    if (!l)
        return;
    // Clamping lets a start past the end give an empty box: 99 in a layout of 4 glyphs becomes 4.
    const int first = (int)std::clamp(startindex, 0L, (long)l->glyphs.getNumGlyphs());
    // A negative numchars means up to the last glyph.
    const juce::Rectangle<float> box = l->glyphs.getBoundingBox(first, (int)numchars, includewhitespace != 0);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    // The count covers the whole layout, whatever range was measured.
    if (numlines)
        *numlines = count_lines(l->glyphs);
}

long jtextlayout_getnumchars(t_jtextlayout *l) { return l ? l->glyphs.getNumGlyphs() : 0; }

t_vek_err jtextlayout_getcharbox(t_jtextlayout *l, long index, _rect *rect)
{
    // The range is checked on the long value, so the cast to int below cannot turn a large index
    // into a valid one.
    if (!l || !rect || index < 0 || index >= l->glyphs.getNumGlyphs())
        return VEK_ERR_GENERIC;
    const juce::PositionedGlyph &glyph = l->glyphs.getGlyph((int)index);
    rect->x = glyph.getLeft();
    rect->y = glyph.getTop(); /* baseline less the font's ascent */
    rect->width = glyph.getRight() - glyph.getLeft();
    rect->height = glyph.getBottom() - glyph.getTop();
    return VEK_ERR_NONE;
}

t_vek_err jtextlayout_getchar(t_jtextlayout *l, long index, long *pch)
{
    if (!l || !pch || index < 0 || index >= l->glyphs.getNumGlyphs())
        return VEK_ERR_GENERIC;
    *pch = (long)l->glyphs.getGlyph((int)index).getCharacter();
    return VEK_ERR_NONE;
}

t_jpath *jtextlayout_createpath(t_jtextlayout *l)
{
    // The caller owns the path and releases it with jgraphics_path_destroy.
    t_jpath *p = new _jpath;
    if (l)
        l->glyphs.createPath(p->path);
    return p;
}

VEK_END_C
