/* Typefaces for family names. "Arial" (and the default sans-serif name) is
 * served by Liberation Sans and "Lato" by Lato, read from their files, so
 * widths are the same on every machine with the project's fonts; other
 * names go through fontconfig, which also picks what stands in for a family
 * that is not installed. A typeface carries the family name it was
 * asked for, so a font made for "Arial" keeps that name while drawing with
 * the file that serves it.
 * Files are read once and their typefaces shared; one alias typeface per
 * requested name and style. Main thread only. */
#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/post.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

namespace juce {
using GetTypefaceForFont = Typeface::Ptr (*)(const Font &);
extern GetTypefaceForFont juce_getTypefaceForFont;
} // namespace juce

namespace {

/* A typeface under another name: every query goes to the one serving it. */
class AliasTypeface : public juce::Typeface {
public:
    AliasTypeface(const juce::String &name, const juce::String &style, juce::Typeface::Ptr inner)
        : Typeface(name, style), inner(std::move(inner))
    {
    }
    float getAscent() const override { return inner->getAscent(); }
    float getDescent() const override { return inner->getDescent(); }
    float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor(); }
    float getStringWidth(const juce::String &text) override { return inner->getStringWidth(text); }
    void getGlyphPositions(const juce::String &text, juce::Array<int> &glyphs, juce::Array<float> &x) override
    {
        inner->getGlyphPositions(text, glyphs, x);
    }
    bool getOutlineForGlyph(int glyph, juce::Path &path) override { return inner->getOutlineForGlyph(glyph, path); }
    juce::EdgeTable *getEdgeTableForGlyph(int glyph, const juce::AffineTransform &t, float height) override
    {
        return inner->getEdgeTableForGlyph(glyph, t, height);
    }
    bool isHinted() const override { return inner->isHinted(); }

    const juce::Typeface::Ptr inner;
};

const char *const s_liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-";
const char *const s_lato = "/usr/share/fonts/truetype/lato/Lato-";

const char *style_suffix(bool bold, bool italic)
{
    return bold ? (italic ? "BoldItalic.ttf" : "Bold.ttf") : (italic ? "Italic.ttf" : "Regular.ttf");
}

bool is_default_sans(const juce::String &lower)
{
    return lower.isEmpty() || lower == "arial" || lower == juce::Font::getDefaultSansSerifFontName().toLowerCase();
}

/* fontconfig's file for a family and style; empty when it has none. */
juce::String fontconfig_file(const juce::String &family, bool bold, bool italic)
{
    juce::String name = family;
    if (family == juce::Font::getDefaultMonospacedFontName())
        name = "monospace";
    else if (family == juce::Font::getDefaultSerifFontName())
        name = "serif";
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, (const FcChar8 *)name.toRawUTF8());
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, p, &result);
    juce::String file;
    FcChar8 *path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = juce::String::fromUTF8((const char *)path);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(p);
    return file;
}

juce::String file_for(const juce::String &family, bool bold, bool italic)
{
    const juce::String lower = family.toLowerCase();
    if (is_default_sans(lower))
        return juce::String(s_liberation) + style_suffix(bold, italic);
    if (lower == "lato")
        return juce::String(s_lato) + style_suffix(bold, italic);
    return fontconfig_file(family, bold, italic);
}

/* The typefaces made so far: one per file, read whole once, and one alias
 * per requested name and style. Released with JUCE's other singletons at
 * shutdown, fontconfig's own caches with them. */
struct caches : juce::DeletedAtShutdown {
    std::map<juce::String, juce::Typeface::Ptr> files;
    std::map<std::tuple<juce::String, bool, bool>, juce::Typeface::Ptr> aliases;
    ~caches() override
    {
        files.clear(), aliases.clear();
        instance() = nullptr;
        FcFini();
    }
    static caches *&instance()
    {
        static caches *s;
        return s;
    }
    static caches &get()
    {
        if (!instance())
            instance() = new caches;
        return *instance();
    }
};

juce::Typeface::Ptr typeface_of_file(const juce::String &path)
{
    std::map<juce::String, juce::Typeface::Ptr> &files = caches::get().files;
    auto it = files.find(path);
    if (it != files.end())
        return it->second;
    juce::MemoryBlock data;
    juce::Typeface::Ptr face;
    if (path.isNotEmpty() && juce::File(path).loadFileAsData(data) && data.getSize() > 0) {
        face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        if (face && face->getName().isEmpty())
            face = nullptr; /* not a font file FreeType reads */
    }
    files[path] = face;
    return face;
}

juce::Typeface::Ptr serving_typeface(const juce::String &family, bool bold, bool italic)
{
    if (juce::Typeface::Ptr face = typeface_of_file(file_for(family, bold, italic)))
        return face;
    if (juce::Typeface::Ptr face = typeface_of_file(juce::String(s_liberation) + style_suffix(bold, italic)))
        return face;
    /* without the project's fonts: whatever JUCE finds for its default */
    juce::Font plain(juce::Font::getDefaultSansSerifFontName(), 12.0f,
                     (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0));
    return juce::Font::getDefaultTypefaceForFont(plain);
}

juce::String style_name(bool bold, bool italic)
{
    return bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
}

} // namespace

juce::Typeface::Ptr jgraphics_typeface_for_font(const juce::Font &f)
{
    return font_typeface(f.getTypefaceName(), f.isBold(), f.isItalic());
}

juce::Typeface::Ptr font_typeface(const juce::String &family, bool bold, bool italic)
{
    std::map<std::tuple<juce::String, bool, bool>, juce::Typeface::Ptr> &aliases = caches::get().aliases;
    const juce::String name = family.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : family;
    auto it = aliases.find({name, bold, italic});
    if (it != aliases.end())
        return it->second;
    juce::Typeface::Ptr face = new AliasTypeface(name, style_name(bold, italic), serving_typeface(name, bold, italic));
    aliases[{name, bold, italic}] = face;
    return face;
}

juce::Font font_make(const juce::String &family, bool bold, bool italic, float points, bool underline)
{
    juce::Font f(font_typeface(family, bold, italic));
    f = f.withPointHeight(points);
    f.setUnderline(underline);
    return f;
}

juce::Font font_restyle(const juce::Font &f, const juce::String &family, bool bold, bool italic)
{
    return font_make(family, bold, italic, f.getHeightInPoints(), f.isUnderlined());
}

static juce::Typeface::Ptr inner_of(const juce::String &family, bool bold, bool italic)
{
    juce::Typeface::Ptr face = font_typeface(family, bold, italic);
    return static_cast<AliasTypeface *>(face.get())->inner;
}

juce::String font_real_family(const juce::String &family, bool bold, bool italic)
{
    return inner_of(family, bold, italic)->getName();
}

juce::String font_real_style(const juce::String &family, bool bold, bool italic)
{
    return inner_of(family, bold, italic)->getStyle();
}

void font_install_resolver()
{
    if (juce::juce_getTypefaceForFont != jgraphics_typeface_for_font) {
        juce::juce_getTypefaceForFont = jgraphics_typeface_for_font;
        juce::Typeface::clearTypefaceCache();
    }
}

juce::String font_text(const char *text)
{
    font_install_resolver();
    if (!text)
        return {};
    size_t n = strnlen(text, JFONT_TEXT_MAX + 1);
    if (n <= JFONT_TEXT_MAX)
        return juce::String::fromUTF8(text, (int)n);
    n = JFONT_TEXT_MAX;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
        n--; /* back to the start of a character */
    static size_t s_reported = 0;
    const size_t length = std::strlen(text);
    if (length != s_reported) {
        s_reported = length;
        error("text of %zu bytes: only the first %d are measured and drawn", length, JFONT_TEXT_MAX);
    }
    return juce::String::fromUTF8(text, (int)n);
}
