/* Typefaces for family names. "Arial" (and the default sans-serif name) is
 * served by Liberation Sans and "Lato" by Lato, read from their files, so
 * widths are the same on every machine with the project's fonts; other
 * names go through fontconfig, which also picks what stands in for a family
 * that is not installed. A typeface carries the family name it was
 * asked for, so a font made for "Arial" keeps that name while drawing with
 * the file that serves it. A character the serving file lacks (a menu's
 * triangle in Liberation Sans) is drawn from the file fontconfig finds for
 * it in the same style, so it never shows as the missing-glyph box.
 * A file's typeface is made once and shared, FreeType reading the file
 * where it lies (mapped, not copied to memory); one alias typeface per
 * requested name and style. Main thread only. */
#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/post.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace juce {
using GetTypefaceForFont = Typeface::Ptr (*)(const Font &);
extern GetTypefaceForFont juce_getTypefaceForFont;
} // namespace juce

namespace {

const char *const s_liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-";
const char *const s_lato = "/usr/share/fonts/truetype/lato/Lato-";

const char *style_suffix(bool bold, bool italic)
{
    return bold ? (italic ? "BoldItalic.ttf" : "Bold.ttf") : (italic ? "Italic.ttf" : "Regular.ttf");
}

juce::String style_name(bool bold, bool italic)
{
    return bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
}

bool is_default_sans(const juce::String &lower)
{
    return lower.isEmpty() || lower == "arial" || lower == juce::Font::getDefaultSansSerifFontName().toLowerCase();
}

/* fontconfig's file for a family and style, one holding the character c
 * when c is not 0; empty when it has none. */
juce::String fontconfig_match(const juce::String &family, bool bold, bool italic, juce::juce_wchar c)
{
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, (const FcChar8 *)family.toRawUTF8());
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (c) {
        FcCharSet *wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, (FcChar32)c);
        FcPatternAddCharSet(p, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
    }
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

juce::String fontconfig_file(const juce::String &family, bool bold, bool italic)
{
    juce::String name = family;
    if (family == juce::Font::getDefaultMonospacedFontName())
        name = "monospace";
    else if (family == juce::Font::getDefaultSerifFontName())
        name = "serif";
    return fontconfig_match(name, bold, italic, 0);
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

/* FreeType's library, held by every face made with it: a face may outlive
 * the caches in JUCE's own typeface cache. */
using ftlibrary = std::shared_ptr<FT_LibraryRec_>;

ftlibrary ft_library()
{
    static std::weak_ptr<FT_LibraryRec_> s;
    ftlibrary lib = s.lock();
    if (!lib) {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return nullptr;
        lib = ftlibrary(l, [](FT_Library x) { FT_Done_FreeType(x); });
        s = lib;
    }
    return lib;
}

/* The typeface of a font file that FreeType reads in place. Its glyphs,
 * widths, kerning and proportions are made as JUCE makes them for a font
 * given in memory, so text measures and draws the same. */
class FileTypeface : public juce::CustomTypeface {
public:
    static juce::Typeface::Ptr open(const juce::String &path)
    {
        ftlibrary lib = ft_library();
        FT_Face face = nullptr;
        if (!lib || FT_New_Face(lib.get(), path.toRawUTF8(), 0, &face) != 0)
            return nullptr;
        if (FT_Select_Charmap(face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
        return new FileTypeface(std::move(lib), face);
    }
    ~FileTypeface() override { FT_Done_Face(face_); }

    bool loadGlyphIfPossible(juce::juce_wchar c) override
    {
        const FT_UInt index = FT_Get_Char_Index(face_, (FT_ULong)c);
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0 ||
            face_->glyph->format != ft_glyph_format_outline)
            return false;
        const float scale = 1.0f / (float)(face_->ascender - face_->descender);
        juce::Path shape;
        if (!outline_to_path(shape, face_->glyph->outline, scale))
            return false;
        addGlyph(c, shape, (float)face_->glyph->metrics.horiAdvance * scale);
        if (face_->face_flags & FT_FACE_FLAG_KERNING)
            add_kerning(c, index);
        return true;
    }

private:
    FileTypeface(ftlibrary lib, FT_Face face) : lib_(std::move(lib)), face_(face)
    {
        setCharacteristics(face->family_name, face->style_name,
                           face->ascender / (float)(face->ascender - face->descender), L' ');
    }

    void add_kerning(juce::juce_wchar c, FT_UInt index)
    {
        const float height = (float)(face_->ascender - face_->descender);
        FT_UInt right = 0;
        FT_ULong code = FT_Get_First_Char(face_, &right);
        while (right != 0) {
            FT_Vector k;
            if (FT_Get_Kerning(face_, index, right, ft_kerning_unscaled, &k) == 0 && k.x != 0)
                addKerningPair(c, (juce::juce_wchar)code, (float)k.x / height);
            code = FT_Get_Next_Char(face_, code, &right);
        }
    }

    /* The outline as a path, its points scaled by scale (y turned down);
     * false for a cubic run that does not end on the curve. */
    static bool outline_to_path(juce::Path &path, const FT_Outline &outline, float scale)
    {
        const auto at = [&](int p) { return juce::Point<float>(scale * (float)outline.points[p].x, -scale * (float)outline.points[p].y); };
        const auto tag = [&](int p) { return FT_CURVE_TAG(outline.tags[p]); };
        for (int c = 0; c < outline.n_contours; ++c) {
            const int first = c == 0 ? 0 : outline.contours[c - 1] + 1, last = outline.contours[c];
            for (int p = first; p <= last; ++p) {
                const juce::Point<float> here = at(p);
                if (p == first) {
                    if (tag(p) == FT_Curve_Tag_Conic) {
                        juce::Point<float> start = at(last);
                        if (tag(last) != FT_Curve_Tag_On)
                            start = (here + start) * 0.5f;
                        path.startNewSubPath(start);
                    } else {
                        path.startNewSubPath(here);
                    }
                }
                if (tag(p) == FT_Curve_Tag_On) {
                    if (p != first)
                        path.lineTo(here);
                } else if (tag(p) == FT_Curve_Tag_Conic) {
                    const int next = p == last ? first : p + 1;
                    juce::Point<float> end = at(next);
                    if (tag(next) == FT_Curve_Tag_Conic)
                        end = (here + end) * 0.5f;
                    else
                        ++p;
                    path.quadraticTo(here, end);
                } else if (tag(p) == FT_Curve_Tag_Cubic) {
                    const int next1 = p + 1, next2 = p == last - 1 ? first : p + 2;
                    if (p >= last || tag(next1) != FT_Curve_Tag_Cubic || tag(next2) != FT_Curve_Tag_On)
                        return false;
                    path.cubicTo(here, at(next1), at(next2));
                    p += 2;
                }
            }
            path.closeSubPath();
        }
        return true;
    }

    const ftlibrary lib_;
    const FT_Face face_;
};

/* The typefaces made so far: one per file, made once, and one alias
 * per requested name and style. Released with JUCE's other singletons at
 * shutdown, fontconfig's own caches with them. */
struct caches : juce::DeletedAtShutdown {
    std::map<juce::String, juce::Typeface::Ptr> files;
    std::map<std::tuple<juce::String, bool, bool>, juce::Typeface::Ptr> aliases;
    std::map<juce::String, FcCharSet *> charsets;        /* by file */
    std::map<std::tuple<juce::juce_wchar, bool, bool>, int> standin; /* character and style: face number */
    std::vector<juce::Typeface::Ptr> standins;           /* faces 1, 2 ... */
    ~caches() override
    {
        aliases.clear(), standins.clear(), files.clear();
        for (auto &set : charsets)
            if (set.second)
                FcCharSetDestroy(set.second);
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
    juce::Typeface::Ptr face = path.isNotEmpty() ? FileTypeface::open(path) : nullptr;
    if (face && face->getName().isEmpty())
        face = nullptr; /* no family: not a font file for drawing */
    files[path] = face;
    return face;
}

/* The characters a font file holds; null when fontconfig cannot say. */
const FcCharSet *charset_of_file(const juce::String &path)
{
    std::map<juce::String, FcCharSet *> &sets = caches::get().charsets;
    auto it = sets.find(path);
    if (it != sets.end())
        return it->second;
    FcCharSet *set = nullptr;
    int count = 0;
    if (path.isNotEmpty())
        if (FcPattern *p = FcFreeTypeQuery((const FcChar8 *)path.toRawUTF8(), 0, nullptr, &count)) {
            FcCharSet *found = nullptr;
            if (FcPatternGetCharSet(p, FC_CHARSET, 0, &found) == FcResultMatch && found)
                set = FcCharSetCopy(found);
            FcPatternDestroy(p);
        }
    sets[path] = set;
    return set;
}

/* Controls and spaces are laid out by every face. */
bool drawn_by(const FcCharSet *chars, juce::juce_wchar c)
{
    return !chars || c < 0x20 || juce::CharacterFunctions::isWhitespace(c) || FcCharSetHasChar(chars, (FcChar32)c);
}

/* The file fontconfig gives a family and style when it must hold c; empty
 * when no installed file holds it. */
juce::String file_holding(const juce::String &family, bool bold, bool italic, juce::juce_wchar c)
{
    const juce::String file = fontconfig_match(family, bold, italic, c);
    const FcCharSet *chars = charset_of_file(file);
    return chars && FcCharSetHasChar(chars, (FcChar32)c) ? file : juce::String();
}

/* The number of the stand-in face for c in a style (1 and up), or 0 when
 * there is none. */
int standin_for(const juce::String &family, bool bold, bool italic, juce::juce_wchar c)
{
    caches &k = caches::get();
    auto key = std::make_tuple(c, bold, italic);
    auto it = k.standin.find(key);
    if (it != k.standin.end())
        return it->second;
    int number = 0;
    if (juce::Typeface::Ptr face = typeface_of_file(file_holding(family, bold, italic, c))) {
        auto same = std::find(k.standins.begin(), k.standins.end(), face);
        if (same == k.standins.end()) {
            k.standins.push_back(face);
            same = k.standins.end() - 1;
        }
        number = (int)(same - k.standins.begin()) + 1;
    }
    k.standin[key] = number;
    return number;
}

/* A typeface under another name: every query goes to the one serving it,
 * but for the characters it lacks. Their glyphs carry the number of the
 * face that draws them above the inner face's glyph numbers. */
class AliasTypeface : public juce::Typeface {
public:
    AliasTypeface(const juce::String &name, bool bold, bool italic, juce::Typeface::Ptr inner, const FcCharSet *chars)
        : Typeface(name, style_name(bold, italic)), inner(std::move(inner)), chars_(chars), bold_(bold),
          italic_(italic)
    {
    }
    float getAscent() const override { return inner->getAscent(); }
    float getDescent() const override { return inner->getDescent(); }
    float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor(); }
    float getStringWidth(const juce::String &text) override
    {
        if (!lacksAny(text))
            return inner->getStringWidth(text);
        juce::Array<int> glyphs;
        juce::Array<float> x;
        getGlyphPositions(text, glyphs, x);
        return x.isEmpty() ? 0.0f : x.getLast();
    }
    void getGlyphPositions(const juce::String &text, juce::Array<int> &glyphs, juce::Array<float> &xs) override
    {
        if (!lacksAny(text)) {
            inner->getGlyphPositions(text, glyphs, xs);
            return;
        }
        /* runs of characters drawn by one face, one after the other */
        float at = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty();) {
            const int face = faceFor(*p);
            const auto start = p;
            while (!p.isEmpty() && faceFor(*p) == face)
                ++p;
            juce::Array<int> g;
            juce::Array<float> x;
            faceNumbered(face)->getGlyphPositions(juce::String(start, p), g, x);
            for (int i = 0; i < g.size(); ++i) {
                glyphs.add(face ? (face << kFaceShift) | g[i] : g[i]);
                xs.add(at + x[i]);
            }
            at += x.isEmpty() ? 0.0f : x.getLast();
        }
        xs.add(at);
    }
    bool getOutlineForGlyph(int glyph, juce::Path &path) override
    {
        return faceNumbered(glyph >> kFaceShift)->getOutlineForGlyph(glyph & kGlyphMask, path);
    }
    juce::EdgeTable *getEdgeTableForGlyph(int glyph, const juce::AffineTransform &t, float height) override
    {
        return faceNumbered(glyph >> kFaceShift)->getEdgeTableForGlyph(glyph & kGlyphMask, t, height);
    }
    bool isHinted() const override { return inner->isHinted(); }

    const juce::Typeface::Ptr inner;

private:
    static constexpr int kFaceShift = 22, kGlyphMask = (1 << kFaceShift) - 1;
    bool lacksAny(const juce::String &text) const
    {
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            if (!drawn_by(chars_, *p))
                return true;
        return false;
    }
    int faceFor(juce::juce_wchar c) const
    {
        return drawn_by(chars_, c) ? 0 : standin_for(getName(), bold_, italic_, c);
    }
    juce::Typeface *faceNumbered(int face) const
    {
        const std::vector<juce::Typeface::Ptr> &standins = caches::get().standins;
        return face > 0 && face <= (int)standins.size() ? standins[(size_t)face - 1].get() : inner.get();
    }
    const FcCharSet *chars_;
    const bool bold_, italic_;
};

/* The face that serves a family in a style, and the file it was read from
 * (empty for JUCE's own default). */
juce::Typeface::Ptr serving_typeface(const juce::String &family, bool bold, bool italic, juce::String *file)
{
    for (const juce::String &path : {file_for(family, bold, italic), juce::String(s_liberation) + style_suffix(bold, italic)})
        if (juce::Typeface::Ptr face = typeface_of_file(path)) {
            *file = path;
            return face;
        }
    /* without the project's fonts: whatever JUCE finds for its default */
    juce::Font plain(juce::Font::getDefaultSansSerifFontName(), 12.0f,
                     (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0));
    file->clear();
    return juce::Font::getDefaultTypefaceForFont(plain);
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
    juce::String file;
    juce::Typeface::Ptr inner = serving_typeface(name, bold, italic, &file);
    juce::Typeface::Ptr face = new AliasTypeface(name, bold, italic, inner, file.isEmpty() ? nullptr : charset_of_file(file));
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
