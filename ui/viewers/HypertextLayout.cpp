/*
 * Lays out an attributed text as lines of positioned glyphs and draws it, measuring a repeated
 * word only once per font. createLayout cuts the text into tokens, place gives each one a position
 * and a line, and a last pass groups their glyphs into runs and lines. Tokens point into the
 * measure cache and the text's attributes, so both must stay alive until that pass is done. draw
 * then works from the stored lines, size and justification alone.
 */
#include "ui/viewers/HypertextLayout.h"

#include <unordered_map>
#include <vector>

namespace {

/* A word's width and the glyphs drawn for it (its end trimmed unless it is
 * all blank), measured once per font in a layout. */
struct Measure {
    float width = 0;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
};

// A line break must keep its glyphs: "\r\n" becomes two blanks, since createLayout counts
// characters by glyphs and drops lines that have none.
juce::String trimmed_end_unless_blank(const juce::String &s)
{
    juce::String trimmed = s.trimEnd();
    if (trimmed.isEmpty() && s.isNotEmpty())
        trimmed = s.replaceCharacters("\r\n\t", "   ");
    return trimmed;
}

class Measures {
public:
    const Measure &of(const juce::String &text, const juce::Font &font)
    {
        // The last font is tried first, which spares the search while the font stays the same.
        // last is set anew when fonts grows, because growth can move the pairs.
        if (!last || !(last->first == font)) {
            last = nullptr;
            for (auto &f : fonts)
                if (f.first == font)
                    last = &f;
            if (!last)
                last = &fonts.emplace_back(font, std::unordered_map<juce::String, Measure>());
        }
        auto [at, added] = last->second.try_emplace(text);
        if (added) {
            at->second.width = font.getStringWidthFloat(text);
            font.getGlyphPositions(trimmed_end_unless_blank(text), at->second.glyphs, at->second.offsets);
        }
        return at->second;
    }

private:
    std::vector<std::pair<juce::Font, std::unordered_map<juce::String, Measure>>> fonts;
    std::pair<juce::Font, std::unordered_map<juce::String, Measure>> *last = nullptr;
};

// At first only the size of area is known; place fills in its position and the line.
struct Token {
    const Measure *measure;
    const juce::Font *font;
    juce::Colour colour;
    juce::Rectangle<float> area;
    int line = 0;
    bool isWhitespace, isNewLine;
};

/* 0 a line break, 2 white space, 1 anything else */
int char_type(juce::juce_wchar c)
{
    // Tested first, as both characters are white space too.
    if (c == '\r' || c == '\n')
        return 0;
    return juce::CharacterFunctions::isWhitespace(c) ? 2 : 1;
}

void add_token(std::vector<Token> &tokens, Measures &measures, juce::CharPointer_UTF8 from, juce::CharPointer_UTF8 to,
               const juce::AttributedString::Attribute &a, bool whitespace)
{
    const juce::String s(from, to);
    const bool newLine = s.containsChar('\n') || s.containsChar('\r');
    const Measure &m = measures.of(s, a.font);
    tokens.push_back({&m, &a.font, a.colour, {m.width, a.font.getHeight()}, 0, whitespace, newLine});
}

/* Splits the next `count` characters, all in one attribute, into words,
 * blanks and line breaks ("\r\n" is one). */
void tokenize(std::vector<Token> &tokens, Measures &measures, juce::CharPointer_UTF8 &p, int count,
              const juce::AttributedString::Attribute &a)
{
    juce::CharPointer_UTF8 start = p;
    int lastType = 0;
    for (int i = 0; i < count && !p.isEmpty(); ++i) {
        const juce::CharPointer_UTF8 at = p;
        const juce::juce_wchar c = p.getAndAdvance();
        const int type = char_type(c);
        // A line break closes the token before it, even another break, so "\n\n" gives two tokens;
        // words and blanks run on until the type changes. "ab  cd\n" gives "ab", two blanks, "cd"
        // and the break.
        if (type == 0 || type != lastType) {
            if (at != start)
                add_token(tokens, measures, start, at, a, lastType == 2 || lastType == 0);
            start = at;
            if (c == '\r' && i + 1 < count && *p == '\n') {
                ++p;
                ++i;
            }
        }
        lastType = type;
    }
    if (p != start)
        add_token(tokens, measures, start, p, a, lastType == 2);
}

/* Gives each token its place and line: a word that would pass the width
 * starts a new line, blanks never do. */
void place(std::vector<Token> &tokens, float maxWidth, float extraLineSpacing, bool wrap)
{
    float x = 0, y = 0, h = 0;
    int line = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        Token &t = tokens[i];
        t.area.setPosition(x, y);
        t.line = line;
        x += t.area.getWidth();
        h = juce::jmax(h, t.area.getHeight() + extraLineSpacing);
        // Nothing follows the last token, so a line break at the very end of the text opens no new
        // line.
        if (i + 1 == tokens.size())
            break;
        // Looks ahead to the next token. In a width of 100, "hello" at 40, a blank at 5 and
        // "world" at 60 make 105, so "world" goes to x 0 of the next line and the blank stays
        // behind. A word wider than the limit is not split and runs past it. A line break token
        // ends the line even with wrap off.
        const Token &next = tokens[i + 1];
        if (t.isNewLine || (!next.isWhitespace && x + next.area.getWidth() > maxWidth && wrap)) {
            x = 0;
            y += h;
            h = 0;
            ++line;
        }
    }
}

// The line owns the run from here on, which is why callers pass run.release(). Its ascent and
// descent grow to the largest of the fonts added.
void add_run(juce::TextLayout::Line &line, juce::TextLayout::Run *run, const Token &t, int start, int end)
{
    run->stringRange = {start, end};
    run->font = *t.font;
    run->colour = t.colour;
    line.ascent = juce::jmax(line.ascent, t.font->getAscent());
    line.descent = juce::jmax(line.descent, t.font->getDescent());
    line.runs.add(run);
}

} // namespace

void HypertextLayout::clear()
{
    lines.clear();
    width = height = 0;
}

void HypertextLayout::createLayout(const juce::AttributedString &text, float maxWidth)
{
    lines.clear();
    width = maxWidth;
    justification = text.getJustification();

    Measures measures;
    std::vector<Token> tokens;
    tokens.reserve((size_t)juce::jmax(64, text.getNumAttributes() * 2));
    juce::CharPointer_UTF8 p = text.getText().getCharPointer();
    for (int i = 0; i < text.getNumAttributes(); ++i) {
        const juce::AttributedString::Attribute &a = text.getAttribute(i);
        tokenize(tokens, measures, p, a.range.getLength(), a);
    }
    place(tokens, maxWidth, text.getLineSpacing(), text.getWordWrap() != juce::AttributedString::none);

    /* Glyphs in runs of one font and colour, lines at their first glyph; a
     * line's blanks after its first glyph are counted but not drawn. */
    int charPosition = 0, lineStart = 0, runStart = 0;
    std::unique_ptr<juce::TextLayout::Line> line;
    std::unique_ptr<juce::TextLayout::Run> run;
    bool needOrigin = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const juce::Array<int> &glyphs = t.measure->glyphs;
        const juce::Array<float> &offsets = t.measure->offsets;
        if (!run)
            run = std::make_unique<juce::TextLayout::Run>();
        if (!line)
            line = std::make_unique<juce::TextLayout::Line>();
        const int n = glyphs.size();
        charPosition += n;
        // A blank is drawn only while the line has no glyph yet. That gives an empty line, whose
        // sole token is its break, an origin; without one it would be dropped below.
        if (n > 0 && (!(t.isWhitespace || t.isNewLine) || needOrigin)) {
            run->glyphs.ensureStorageAllocated(run->glyphs.size() + n);
            const juce::Point<float> origin = t.area.getPosition().translated(0, t.font->getAscent());
            if (needOrigin) {
                needOrigin = false;
                line->lineOrigin = origin;
            }
            // Glyph anchors count from the line's origin, so moving lineOrigin later shifts the
            // whole line.
            const juce::Point<float> offset = origin - line->lineOrigin;
            for (int j = 0; j < n; ++j) {
                // offsets holds one entry more than glyphs, the end of the last one, so j + 1 is
                // in range.
                const float x = offsets.getUnchecked(j);
                run->glyphs.add(juce::TextLayout::Glyph(glyphs.getUnchecked(j), offset.translated(x, 0),
                                                        offsets.getUnchecked(j + 1) - x));
            }
        }
        if (i + 1 < tokens.size()) {
            const Token &next = tokens[i + 1];
            if (*t.font != *next.font || t.colour != next.colour) {
                add_run(*line, run.release(), t, runStart, charPosition);
                runStart = charPosition;
            }
            if (t.line != next.line) {
                // If the style changed at the line's end as well, the run has just been handed
                // over; an empty one, with runStart equal to charPosition, takes its place.
                if (!run)
                    run = std::make_unique<juce::TextLayout::Run>();
                add_run(*line, run.release(), t, runStart, charPosition);
                line->stringRange = {lineStart, charPosition};
                if (!needOrigin)
                    lines.add(line.release());
                runStart = lineStart = charPosition;
                needOrigin = true;
            }
        } else {
            add_run(*line, run.release(), t, runStart, charPosition);
            line->stringRange = {lineStart, charPosition};
            if (!needOrigin)
                lines.add(line.release());
            needOrigin = true;
        }
    }

    const int flags = text.getJustification().getFlags();
    if ((flags & (juce::Justification::right | juce::Justification::horizontallyCentred)) != 0)
        for (juce::TextLayout::Line *l : lines) {
            float dx = width - l->getLineBoundsX().getLength();
            if (flags & juce::Justification::horizontallyCentred)
                dx /= 2.0f;
            l->lineOrigin.x += dx;
        }

    if (lines.isEmpty()) {
        width = height = 0;
        return;
    }
    juce::Rectangle<float> bounds = lines.getFirst()->getLineBounds();
    for (const juce::TextLayout::Line *l : lines)
        bounds = bounds.getUnion(l->getLineBounds());
    // Takes the block's left edge back to 0, as draw places the block itself. Centred lines of 120
    // and 60 in 200 start at 40 and 70, then at 0 and 30, in a block 120 wide.
    for (juce::TextLayout::Line *l : lines)
        l->lineOrigin.x -= bounds.getX();
    width = bounds.getWidth();
    height = bounds.getHeight();
}

void HypertextLayout::draw(juce::Graphics &g, juce::Rectangle<float> area) const
{
    const juce::Point<float> origin =
        justification.appliedToRectangle(juce::Rectangle<float>(width, height), area).getPosition();
    juce::LowLevelGraphicsContext &context = g.getInternalContext();
    context.saveState();
    // The clip is moved into the block's coordinates. Lines run from top to bottom, so the first
    // one below the clip ends the loop, while those above it are only skipped.
    const juce::Rectangle<int> clip = context.getClipBounds();
    const float clipTop = (float)clip.getY() - origin.y, clipBottom = (float)clip.getBottom() - origin.y;
    for (const juce::TextLayout::Line *line : lines) {
        const juce::Range<float> ys = line->getLineBoundsY();
        if (ys.getEnd() < clipTop)
            continue;
        if (ys.getStart() > clipBottom)
            break;
        const juce::Point<float> lineOrigin = origin + line->lineOrigin;
        for (const juce::TextLayout::Run *run : line->runs) {
            context.setFont(run->font);
            context.setFill(run->colour);
            for (const juce::TextLayout::Glyph &glyph : run->glyphs)
                context.drawGlyph(glyph.glyphCode, juce::AffineTransform::translation(lineOrigin.x + glyph.anchor.x,
                                                                                     lineOrigin.y + glyph.anchor.y));
            // One bar spans the run, so blanks between its words are underlined although they have
            // no glyphs. With a descent of 5 it is 1.5 thick and starts 3 below the baseline.
            if (run->font.isUnderlined()) {
                const juce::Range<float> extent = run->getRunBoundsX();
                const float thickness = run->font.getDescent() * 0.3f;
                context.fillRect({extent.getStart() + lineOrigin.x, lineOrigin.y + thickness * 2.0f,
                                  extent.getLength(), thickness});
            }
        }
    }
    context.restoreState();
}
