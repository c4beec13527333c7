/* The text calls of a drawing context: choosing its font and drawing one
 * line of text, or its outlines, at the current point. The context's font
 * lives in its drawing state as a t_jfont record (saved and restored with
 * it); choosing a t_jfont copies its JUCE font and keeps no reference.
 * A line starts at the current point mapped back to user space and leaves
 * the point at its end, so a second call continues the text. */
#include "graphics/font_internal.h"

namespace {

t_jfont *state_font(t_jgraphics *g) { return &g->state->font; }

/* The laid-out line at the current point, and that point in user space. */
juce::GlyphArrangement line_at_point(t_jgraphics *g, const juce::String &text, juce::Point<float> *origin)
{
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    *origin = {(float)x, (float)y};
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(g->state->font.font, text, origin->x, origin->y);
    return glyphs;
}

void advance_point(t_jgraphics *g, const juce::GlyphArrangement &glyphs, juce::Point<float> origin)
{
    const float width = glyphs.getBoundingBox(0, -1, true).getWidth();
    g->path.startNewSubPath(jgraphics_map(g->state->user, origin.x + width, origin.y));
}

} // namespace

VEK_BEGIN_C

void jgraphics_select_font_face(t_jgraphics *g, const char *family, t_jgraphics_font_slant slant,
                                t_jgraphics_font_weight weight)
{
    t_jfont *f = jfont_create(family, slant, weight, jfont_get_font_size(state_font(g)));
    g->state->font.font = f->font;
    jfont_destroy(f);
}

void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f)
{
    if (f)
        g->state->font.font = f->font;
}

void jgraphics_set_font_size(t_jgraphics *g, double size) { jfont_set_font_size(state_font(g), size); }

void jgraphics_set_underline(t_jgraphics *g, char underline) { jfont_set_underline(state_font(g), underline); }

void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents)
{
    jfont_extents(state_font(g), extents);
}

void jgraphics_text_measure(t_jgraphics *g, const char *text, double *width, double *height)
{
    jfont_text_measure(state_font(g), text, width, height);
}

void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *text, double wrapwidth, long includewhitespace,
                                        double *width, double *height, long *numlines)
{
    jfont_text_measuretext_wrapped(state_font(g), text, wrapwidth, includewhitespace, width, height, numlines);
}

void jgraphics_show_text(t_jgraphics *g, const char *text)
{
    const juce::String s = font_text(text);
    if (s.isEmpty())
        return;
    juce::Point<float> origin;
    const juce::GlyphArrangement glyphs = line_at_point(g, s, &origin);
    if (juce::Graphics *gfx = jgraphics_gfx(g)) {
        jgraphics_state *st = g->state;
        if (st->pattern)
            gfx->setFillType(st->pattern->getFillType(st->source.followedBy(st->base), 1.0));
        glyphs.draw(*gfx, jgraphics_drawing_transform(g));
    }
    advance_point(g, glyphs, origin);
}

void jgraphics_text_path(t_jgraphics *g, const char *text)
{
    const juce::String s = font_text(text);
    if (s.isEmpty())
        return;
    juce::Point<float> origin;
    const juce::GlyphArrangement glyphs = line_at_point(g, s, &origin);
    juce::Path outlines;
    glyphs.createPath(outlines);
    g->path.addPath(outlines, g->state->user);
    advance_point(g, glyphs, origin);
}

long jgraphics_system_canantialiastexttotransparentbg(void) { return 1; }

VEK_END_C
