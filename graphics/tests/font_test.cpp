// Fonts: the font information table and old text, font objects and their
// properties, the project's fonts serving "Arial" and "Lato", measuring and
// ellipsis, long texts, the font list and names, box fonts, and the text
// calls of a drawing context.
#include "drawtest.h"
#include "graphics/font_internal.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using drawtest::Canvas;

namespace {

// A bare object with the three font attributes, standing for a box in the BoxFonts test. The
// object header must stay the first member, because a fontbox pointer is cast to an object pointer
// and the allocator fills it in as one.
struct fontbox {
    object ob;
    symbol *fontname;
    double fontsize;
    char fontface;
};

// Registers the class on the first call, then allocates an object and fills its fields directly,
// without going through the attributes. The caller releases the result with object_free.
fontbox *make_fontbox(const char *name, double size, char face)
{
    static vekclass *c;
    // The static pointer keeps the class between calls, so the attributes are added and the class
    // registered once, however many boxes a test makes.
    if (!c) {
        c = class_new("test_fontbox", (method)object_alloc, nullptr, sizeof(fontbox), nullptr, ATOM_NOTHING, 0);
        // Each attribute finds its field by byte offset and reads it as the type named here, so
        // the type symbol must match the member: a symbol pointer, a double and a char.
        class_addattr(c, attr_offset_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(fontbox, fontname)));
        class_addattr(c, attr_offset_new("fontsize", VEK_SYM("float64"), 0, nullptr, nullptr,
                                         (long)offsetof(fontbox, fontsize)));
        class_addattr(c, attr_offset_new("fontface", VEK_SYM("char"), 0, nullptr, nullptr,
                                         (long)offsetof(fontbox, fontface)));
        class_register(VEK_SYM("nobox"), c);
    }
    fontbox *b = (fontbox *)object_alloc(c);
    b->fontname = gensym(name), b->fontsize = size, b->fontface = face;
    return b;
}

// The width starts at -1 and is returned unchanged if the measuring call does not write it, which
// is how a null font shows up in the tests. The null height pointer says that only the width is
// wanted.
double width_of(t_jfont *f, const char *text)
{
    double w = -1;
    jfont_text_measure(f, text, &w, nullptr);
    return w;
}

}  // namespace

TEST(FontInfo, NumbersNamesAndSizes)
{
    // The tests that look up font numbers each fill the table themselves, so neither depends on
    // the other having run first.
    fontinfo_init();
    // Several numbers may read as one name: 0 is Arial, and so are numbers the table does not
    // hold, such as -5 and 20000.
    const struct { short number; const char *name; } names[] = {
        {3, "Geneva"}, {4, "Courier New"}, {200, "Fixedsys"}, {12077, "Arial Black"},
        {0, "Arial"}, {142, "@Arial Unicode MS"}, {315, "WST_Span"}, {-5, "Arial"}, {20000, "Arial"},
    };
    for (const auto &n : names)
        EXPECT_STREQ(fontinfo_getname(n.number)->name, n.name) << n.number;
    // Looking up by name ignores case and is not the exact reverse of looking up by number: Arial
    // gives 139, though 0 also reads as Arial. An unknown name gives -1 instead of a default.
    const struct { const char *name; short number; } numbers[] = {
        {"GENEVA", 3}, {"geneva", 3}, {"Arial", 139}, {"Times New Roman", 140}, {"courier new", 141},
        {"Arial Black", 12077}, {"No Such Family", -1},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(fontinfo_getnumber(gensym(n.name)), n.number) << n.name;
    // An added pair works in both directions at once, and the name is again found whatever its
    // case.
    fontinfo_add(nullptr, 400, gensym("Lato"));
    EXPECT_STREQ(fontinfo_getname(400)->name, "Lato");
    EXPECT_EQ(fontinfo_getnumber(gensym("LATO")), 400);

    EXPECT_EQ(fontinfo_getsize(12), 12.0);
    fontinfo_setimportfontscale(1.5);
    EXPECT_EQ(fontinfo_getsize(12), 18.0);
    // The scale is shared state that outlives the test, so it goes back to 1; otherwise later
    // sizes would stay multiplied, as 12 became 18 above.
    fontinfo_setimportfontscale(1.0);
    EXPECT_EQ(fontinfo_getencoding(), 0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
}

TEST(FontInfo, OldTextBecomesUtf8)
{
    const struct { const char *bytes; long encoding; const char *utf8; } cases[] = {
        {"caf\x8e", 0, "caf\xc3\xa9"},          // Mac Roman e-acute
        {"\x80 5", 0x500, "\xe2\x82\xac 5"},     // Windows Latin 1 euro
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        // A successful conversion returns 0 and hands over a new zero-terminated block, which the
        // caller frees with sysmem_freeptr.
        char *out = nullptr;
        ASSERT_EQ(fontinfo_convert(nullptr, c.bytes, (long)std::strlen(c.bytes), c.encoding, &out), 0);
        EXPECT_STREQ(out, c.utf8);
        sysmem_freeptr(out);
    }
    // The capture has to exist before the failing call, or the message would be posted with
    // nothing collecting it. An unknown encoding gives a non-zero result and leaves the output
    // pointer null, so there is nothing to free.
    PostCapture posts;
    char *out = nullptr;
    EXPECT_NE(fontinfo_convert(nullptr, "abc", 3, 0x7777, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(posts.contains("error -8738 converting text"));

    // Text read as Mac Roman but written in Windows Latin 1 is read again right.
    t_handle h = sysmem_newhandle(0);
    // Six bytes are the five of the text and its closing zero.
    sysmem_ptrandhand("caf\xc3\x84", h, 6);  // Mac Roman 0x80 is A-umlaut; in Windows Latin 1 it is the euro
    sysmem_nullterminatehandle(h);
    // The text is first turned back into the bytes it came from, then read in the given encoding:
    // A-umlaut returns to 0x80, which Windows Latin 1 reads as the euro. The two-byte character
    // becomes three bytes, so the text grows, and it must be read through the handle again
    // afterwards and not through an older pointer.
    fontinfo_reconverthandle(nullptr, h, 0x500);
    EXPECT_STREQ(*h, "caf\xe2\x82\xac");
    fontinfo_reconverthandle(nullptr, h, 0x7777);  // refused: unchanged
    EXPECT_STREQ(*h, "caf\xe2\x82\xac");
    sysmem_freehandle(h);
}

TEST(Font, CreationAndProperties)
{
    t_jfont *plain = jfont_create("", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    EXPECT_STREQ(jfont_get_family(plain)->name, juce::Font().getTypefaceName().toRawUTF8());
    EXPECT_EQ(jfont_get_font_size(plain), 12.0);
    EXPECT_EQ(jfont_get_slant(plain), JGRAPHICS_FONT_SLANT_NORMAL);

    // The casts pass values outside the named constants on purpose, to show how creation treats
    // them.
    t_jfont *f = jfont_create("Arial", (t_jgraphics_font_slant)2, (t_jgraphics_font_weight)5, 12);
    EXPECT_STREQ(jfont_get_family(f)->name, "Arial");
    EXPECT_EQ(jfont_get_slant(f), JGRAPHICS_FONT_SLANT_ITALIC);   // any non-zero slant at creation
    EXPECT_EQ(jfont_get_weight(f), JGRAPHICS_FONT_WEIGHT_BOLD);
    jfont_set_slant(f, (t_jgraphics_font_slant)2);                // only 1 turns it on afterwards
    EXPECT_EQ(jfont_get_slant(f), JGRAPHICS_FONT_SLANT_NORMAL);
    // Weight follows the same rule as slant: 5 gave bold at creation, but 2 set afterwards turns
    // bold off.
    jfont_set_weight(f, (t_jgraphics_font_weight)2);
    EXPECT_EQ(jfont_get_weight(f), JGRAPHICS_FONT_WEIGHT_NORMAL);
    jfont_set_font_size(f, 18.5);
    EXPECT_NEAR(jfont_get_font_size(f), 18.5, 1e-5);
    jfont_set_underline(f, 0);
    EXPECT_EQ(jfont_get_underline(f), 0);
    jfont_set_underline(f, 1);
    EXPECT_EQ(jfont_get_underline(f), 1);
    // Changing the family replaces only the name; the underline and the size set above must
    // survive it.
    jfont_set_family(f, gensym("Lato"));
    EXPECT_STREQ(jfont_get_family(f)->name, "Lato");
    EXPECT_EQ(jfont_get_underline(f), 1);
    EXPECT_NEAR(jfont_get_font_size(f), 18.5, 1e-5);

    EXPECT_EQ(jfont_isequalto(plain, plain), 1);
    EXPECT_EQ(jfont_isequalto(plain, f), 0);
    EXPECT_EQ(jfont_isequalto(plain, nullptr), 0);
    // Taking a reference returns the same pointer and raises the count to 2, so two destroys are
    // needed. After the first the font is still alive with a count of 1, which is why its field
    // may be read; after the second it may not.
    EXPECT_EQ(jfont_reference(f), f);
    jfont_destroy(f);
    EXPECT_EQ(f->refcount, 1);
    jfont_destroy(f);
    jfont_destroy(plain);

    // Null fonts are ignored and read as nothing.
    jfont_destroy(nullptr);
    jfont_set_font_size(nullptr, 3);
    EXPECT_STREQ(jfont_get_family(nullptr)->name, "");
    EXPECT_EQ(jfont_get_font_size(nullptr), 0.0);
    // The ratio reads as 1 and not 0, so a caller multiplying a size by it keeps that size.
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1.0);
    EXPECT_EQ(width_of(nullptr, "x"), -1);

    fontinfo_init();
    // The first argument is a number in the font table, so the table must have been filled; 3
    // gives Geneva at size 9.
    t_jfont *old = jfont_create_from_vekfont(3, 9);
    EXPECT_STREQ(jfont_get_family(old)->name, fontinfo_getname(3)->name);
    EXPECT_EQ(jfont_get_font_size(old), 9.0);
    jfont_destroy(old);
}

TEST(Font, ProjectFontsServeTheirNames)
{
    // "Arial" is drawn with Liberation Sans: the same widths and metrics,
    // whichever name asks; a family that is not installed still measures.
    const char *text = "Measured text 0123";
    t_jfont *arial = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *liberation =
        jfont_create("Liberation Sans", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *bold = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 12);
    t_jfont *lato = jfont_create("Lato", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *missing =
        jfont_create("No Such Family 42", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    // Exact equality is meant: one file serves both names, so the same sums are done on the same
    // numbers.
    EXPECT_EQ(width_of(arial, text), width_of(liberation, text));
    EXPECT_GT(width_of(bold, text), width_of(arial, text));
    EXPECT_NE(width_of(lato, text), width_of(arial, text));
    EXPECT_GT(width_of(missing, text), 0);
    // The font keeps the name it was asked for, although another family has to supply the widths.
    EXPECT_STREQ(jfont_get_family(missing)->name, "No Such Family 42");

    t_jgraphics_font_extents e = {};
    jfont_extents(arial, &e);
    // Liberation Sans: ascent 1854, descent 434; JUCE's points measure the ascent.
    EXPECT_NEAR(e.ascent, 12, 0.01);
    // The size stands for the ascent, so the descent is 12 * 434 / 1854, about 2.81. That makes
    // the height about 14.81, and its ratio to the size about 1.234.
    EXPECT_NEAR(e.descent, 12 * 434 / 1854.0, 0.01);
    EXPECT_NEAR(e.height, e.ascent + e.descent, 0.01);
    EXPECT_EQ(e.max_x_advance, 0);
    EXPECT_NEAR(jfont_get_heighttocharheightratio(arial), e.height / 12, 1e-4);
    double emw = 0, emh = 0, w = 0, h = 0;
    // The em width is the measured width of a capital M, and the em height is the height that any
    // measured line of this font has.
    jfont_get_em_dimensions(arial, &emw, &emh);
    jfont_text_measure(arial, "M", &w, &h);
    EXPECT_NEAR(emw, w, 0.01);
    EXPECT_EQ(emh, h);
    EXPECT_NEAR(h, e.height, 0.01);
    for (t_jfont *f : {arial, liberation, bold, lato, missing})
        jfont_destroy(f);
}

// The project's fonts are read in place: their names, proportions, glyph
// numbers, positions (kerning with them), widths and outlines are those of
// JUCE's typeface made from the same file copied to memory.
TEST(Font, FilesReadInPlaceMeasureAndDrawAsFromMemory)
{
    // Pairs such as AV, To and Wa bring kerning into the positions, and the last two characters
    // lie outside ASCII, which is why the string is made with fromUTF8.
    const juce::String text = juce::String::fromUTF8("AVATAR To Wa yT 0123 fi; \"q\" \xc3\xa9\xc3\x9f");
    struct {
        const char *family;
        bool bold, italic;
        const char *file;
    } cases[] = {
        {"Arial", false, false, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"Arial", true, false, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
        {"Arial", false, true, "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"},
        {"Arial", true, true, "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"},
        {"Lato", false, false, "/usr/share/fonts/truetype/lato/Lato-Regular.ttf"},
        {"Lato", true, false, "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"},
    };
    for (const auto &c : cases) {
        juce::MemoryBlock data;
        // The fonts must be installed at these paths. A missing file ends the whole test here, so
        // the cases after it are not tried.
        ASSERT_TRUE(juce::File(c.file).loadFileAsData(data)) << c.file;
        // The block is declared before the typeface made from it, so within each round it is
        // destroyed after it.
        juce::Typeface::Ptr copied = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        juce::Typeface::Ptr mapped = font_typeface(c.family, c.bold, c.italic);
        ASSERT_TRUE(copied && mapped) << c.file;
        // The real family and style are those of the serving file and not of the request: asking
        // for Arial gives Liberation Sans.
        EXPECT_EQ(font_real_family(c.family, c.bold, c.italic), copied->getName()) << c.file;
        EXPECT_EQ(font_real_style(c.family, c.bold, c.italic), copied->getStyle()) << c.file;
        EXPECT_EQ(mapped->getAscent(), copied->getAscent()) << c.file;
        EXPECT_EQ(mapped->getDescent(), copied->getDescent()) << c.file;
        EXPECT_EQ(mapped->getHeightToPointsFactor(), copied->getHeightToPointsFactor()) << c.file;
        // Widths and positions are compared without a tolerance, since both typefaces must reach
        // them from the same font data in the same way.
        EXPECT_EQ(mapped->getStringWidth(text), copied->getStringWidth(text)) << c.file;
        juce::Array<int> mg, cg;
        juce::Array<float> mx, cx;
        mapped->getGlyphPositions(text, mg, mx);
        copied->getGlyphPositions(text, cg, cx);
        EXPECT_TRUE(mg == cg) << c.file;
        EXPECT_TRUE(mx == cx) << c.file;
        // Outlines are fetched by glyph number. The return values are compared as well as the
        // paths, so a glyph without an outline has to be reported alike by both typefaces.
        for (int g : cg) {
            juce::Path mp, cp;
            EXPECT_EQ(mapped->getOutlineForGlyph(g, mp), copied->getOutlineForGlyph(g, cp)) << c.file << " " << g;
            EXPECT_TRUE(mp == cp) << c.file << " glyph " << g;
        }
    }
}

TEST(Font, Ellipsis)
{
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    const char *text = "A rather long box text";
    const double full = width_of(f, text);
    char buf[64];

    std::strcpy(buf, text);
    jfont_ellipsifytext(f, buf, sizeof buf, full + 0.5);  // fits: untouched
    EXPECT_STREQ(buf, text);

    std::strcpy(buf, text);
    jfont_ellipsifytext(f, buf, sizeof buf, full);        // equal widths are shortened
    // The ellipsis is one character but three bytes in UTF-8, so the last three bytes of the
    // buffer are compared.
    EXPECT_STREQ(buf + std::strlen(buf) - 3, "\xe2\x80\xa6");
    EXPECT_LE(width_of(f, buf), full);

    std::strcpy(buf, text);
    jfont_ellipsifytext(f, buf, sizeof buf, 40);
    EXPECT_STREQ(buf + std::strlen(buf) - 3, "\xe2\x80\xa6");
    EXPECT_LE(width_of(f, buf), 40);
    // Shows that nothing more would have fitted: the ellipsis is taken off, the next character of
    // the original is added and the ellipsis put back, and the result must pass 40. Indexing by
    // the prefix's length works because the text is ASCII, one byte to a character.
    std::string longer(buf, std::strlen(buf) - 3);
    longer += text[longer.size()];
    EXPECT_GT(width_of(f, (longer + "\xe2\x80\xa6").c_str()), 40);  // the longest prefix that fits

    std::strcpy(buf, text);
    jfont_ellipsifytext(f, buf, sizeof buf, 2);           // narrower than the ellipsis: untouched
    EXPECT_STREQ(buf, text);

    std::strcpy(buf, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    // Six bytes leave room for five and the closing zero. Each character takes two bytes, so two
    // whole ones fit and the fifth byte would split the third. The two that remain are narrower
    // than 30, so no ellipsis is added.
    jfont_ellipsifytext(f, buf, 6, 30);                   // cut to the buffer on a character boundary
    EXPECT_STREQ(buf, "\xc3\xa9\xc3\xa9");
    jfont_destroy(f);
}

TEST(Font, LongTextsAreBounded)
{
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    std::string huge(100000, 'x');
    PostCapture posts;
    const double w = width_of(f, huge.c_str());
    // A run of one letter is as wide as its count times the letter's width, so the total shows how
    // many characters were measured: JFONT_TEXT_MAX and not 100000. The tolerance is a thousandth
    // of the total, because small rounding adds up over so many letters.
    EXPECT_NEAR(w, JFONT_TEXT_MAX * width_of(f, "x"), w * 1e-3);
    EXPECT_TRUE(posts.contains("text of 100000 bytes: only the first 65536 are measured and drawn", 1));
    // Shortening works in place, so the text is copied to a writable buffer and given the closing
    // zero that the vector's copy lacks; the size passed counts that zero.
    std::vector<char> buf(huge.begin(), huge.end());
    buf.push_back(0);
    jfont_ellipsifytext(f, buf.data(), (long)buf.size(), 100);
    EXPECT_LE(width_of(f, buf.data()), 100);
    jfont_destroy(f);
}

TEST(Font, WrappedMeasurement)
{
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    double w = -1, h = -1;
    long lines = -1;
    jfont_text_measuretext_wrapped(f, "", 100, 1, &w, &h, &lines);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(lines, 0);

    const char *text = "one two three four five six seven eight";
    // At 60 wide the words need at least three lines. The width reported is that of the wrapped
    // text, within the limit, and the height is the line count times the font's height, so three
    // lines would be about 44.4.
    jfont_text_measuretext_wrapped(f, text, 60, 0, &w, &h, &lines);
    EXPECT_GE(lines, 3);
    EXPECT_LE(w, 60);
    t_jgraphics_font_extents e;
    jfont_extents(f, &e);
    EXPECT_NEAR(h, lines * e.height, 1.0);
    // Both letters would fit on one line of 1000, so the second line comes from the line break
    // alone. The null pointers leave out results that are not wanted.
    jfont_text_measuretext_wrapped(f, "a\nb", 1000, 0, nullptr, nullptr, &lines);
    EXPECT_EQ(lines, 2);
    // Trailing white space counts only when asked for.
    double without = 0, with = 0;
    jfont_text_measuretext_wrapped(f, "ab   ", 1000, 0, &without, nullptr, nullptr);
    jfont_text_measuretext_wrapped(f, "ab   ", 1000, 1, &with, nullptr, nullptr);
    EXPECT_GT(with, without);
    jfont_destroy(f);
}

TEST(Font, ListNamesAndFixedWidth)
{
    long count = 0;
    symbol **names = nullptr;
    // The assertion stops the test before the loop would read an array that was not delivered. On
    // success the array belongs to the caller, who frees it but not the symbols in it.
    ASSERT_EQ(jfont_getfontlist(&count, &names), 0);
    bool plain = false, bold = false;
    for (long i = 0; i < count; i++) {
        // A styled face is listed as an entry of its own, with the style after the family, beside
        // the plain family.
        plain |= !std::strcmp(names[i]->name, "Liberation Sans");
        bold |= !std::strcmp(names[i]->name, "Liberation Sans Bold");
    }
    EXPECT_TRUE(plain && bold);
    sysmem_freeptr(names);
    // Without a place for the count the list is refused with -1.
    EXPECT_EQ(jfont_getfontlist(nullptr, &names), -1);

    // The style words at the end of a name are split off, a name without them gets Regular, and
    // the family becomes the one that serves it, so Arial Bold gives Liberation Sans and Bold.
    const struct { const char *name, *family, *style; } normal[] = {
        {"Arial", "Liberation Sans", "Regular"},
        {"Arial Bold", "Liberation Sans", "Bold"},
        {"Lato Bold Italic", "Lato", "Bold Italic"},
    };
    for (const auto &n : normal) {
        symbol *family = nullptr, *style = nullptr;
        jfont_normalizefontname(gensym(n.name), &family, &style);
        EXPECT_STREQ(family->name, n.family) << n.name;
        EXPECT_STREQ(style->name, n.style) << n.name;
    }
    // Either result may be declined with a null pointer.
    jfont_normalizefontname(gensym("Arial"), nullptr, nullptr);

    EXPECT_EQ(jfont_isfixedwidth("Liberation Mono"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Arial"), 0);
    const char *fixed = jfont_get_default_fixedwidth_name();
    EXPECT_NE(fixed[0], 0);
    EXPECT_EQ(jfont_isfixedwidth(fixed), 1);
    // Compares the addresses and not the text: repeated calls return the same string, so it is not
    // the caller's to free.
    EXPECT_EQ(jfont_get_default_fixedwidth_name(), fixed);

    char buf[8];
    jfont_copy_juce_platform_fontname(nullptr, 0);
    // Eight bytes hold seven characters and the closing zero.
    jfont_copy_juce_platform_fontname(buf, sizeof buf);
    EXPECT_STREQ(buf, "Liberat");  // "Liberation Sans", cut to fit
}

TEST(Font, BoxFonts)
{
    // The face is a set of bits: 1 is bold, 2 is italic and 3 is both. The value 4 has neither
    // bit, so it reads as plain.
    const struct { char face; long weight, slant; } faces[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0},
    };
    for (const auto &f : faces) {
        fontbox *b = make_fontbox("Lato", 10, f.face);
        // Starting from -1 shows that the zeros expected for a plain face were really written.
        long weight = -1, slant = -1;
        jbox_fontface_to_weight_slant((object *)b, &weight, &slant);
        EXPECT_EQ(weight, f.weight) << (int)f.face;
        EXPECT_EQ(slant, f.slant) << (int)f.face;
        // The created font belongs to the caller and is destroyed apart from the box.
        t_jfont *font = jbox_createfont((object *)b);
        EXPECT_STREQ(jfont_get_family(font)->name, "Lato");
        EXPECT_EQ(jfont_get_font_size(font), 10.0);
        EXPECT_EQ(jfont_get_weight(font), f.weight);
        EXPECT_EQ(jfont_get_slant(font), f.slant);
        jfont_destroy(font);
        object_free(b);
    }
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
}

TEST(FontContext, ShowTextDrawsAndAdvances)
{
    Canvas c(120, 40);
    jgraphics_select_font_face(c.g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(c.g, 16);
    double x = -1, y = -1;
    jgraphics_move_to(c.g, 10, 30);
    jgraphics_show_text(c.g, "");
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 30);
    EXPECT_TRUE(c.covered().isEmpty());

    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_show_text(c.g, "HH");
    double w = 0;
    jgraphics_text_measure(c.g, "HH", &w, nullptr);
    jgraphics_get_current_point(c.g, &x, &y);
    // Showing text moves the current point right by the measured width and leaves it on the
    // baseline, so the next call can carry on from there.
    EXPECT_NEAR(x, 10 + w, 0.01);
    EXPECT_EQ(y, 30);
    const juce::Rectangle<int> ink = c.covered();
    EXPECT_GE(ink.getX(), 10);
    // The extra pixel allows for the fraction cut from the width and for a softened edge.
    EXPECT_LE(ink.getRight(), 11 + (int)w);
    EXPECT_LE(ink.getBottom(), 31);                     // the baseline is at 30
    // The sample is taken one pixel inside the ink, since the first column may be only partly
    // covered and so too faint to judge the colour.
    EXPECT_GT(c.at(ink.getX() + 1, ink.getCentreY()).getRed(), 200);

    jgraphics_show_text(c.g, "H");                      // continues where the last ended
    EXPECT_GT(c.covered().getRight(), ink.getRight() + 5);
}

// A character the serving file lacks (Liberation Sans has no small
// triangles) is drawn by a file that has it, as its own family would draw
// it, and is measured so; text around it keeps its own face.
TEST(FontContext, CharactersTheFontLacksAreDrawnFromAFontThatHasThem)
{
    const char *const marks[] = {"\xe2\x96\xbe", "\xe2\x96\xb8"}; // the small down and right triangles
    // Draws one text on a fresh canvas with the same size, colour and starting point whatever the
    // family, so two results can be compared pixel by pixel. The canvas is returned through a
    // pointer and outlives the call.
    auto ink = [](const char *family, const char *text) {
        auto c = std::make_unique<Canvas>(60, 40);
        jgraphics_select_font_face(c->g, family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
        jgraphics_set_font_size(c->g, 24);
        jgraphics_set_source_rgba(c->g, 0, 0, 0, 1);
        jgraphics_move_to(c->g, 5, 30);
        jgraphics_show_text(c->g, text);
        return c;
    };
    for (const char *mark : marks) {
        auto arial = ink("Arial", mark), dejavu = ink("DejaVu Sans", mark);
        // A difference counts only above 64 of 255, which forgives small changes in edge
        // smoothing. The count of inked pixels is needed too, because two blank canvases would
        // also agree.
        int differ = 0, inked = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 60; x++) {
                differ += std::abs(arial->alpha(x, y) - dejavu->alpha(x, y)) > 64;
                inked += arial->alpha(x, y) > 127;
            }
        EXPECT_GT(inked, 10) << mark;
        EXPECT_EQ(differ, 0) << mark << ": not the glyph of a font that has it";
    }
    t_jfont *arial = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *dejavu = jfont_create("DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    const std::string all = std::string("All ") + marks[0];
    // the mark takes the width of its own face, drawn at the height of the text around it
    const double expected = width_of(arial, "All ") + width_of(dejavu, marks[0]);
    EXPECT_NEAR(width_of(arial, all.c_str()), expected, expected * 0.01);
    jfont_destroy(arial);
    jfont_destroy(dejavu);
}

TEST(FontContext, TextPathStateAndTransforms)
{
    Canvas c(80, 80);
    jgraphics_select_font_face(c.g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(c.g, 20);
    jgraphics_save(c.g);
    // The size changes inside the save, so the extents taken before the restore are for 40 and
    // those after it for 20, twice as high against once.
    jgraphics_set_font_size(c.g, 40);
    t_jgraphics_font_extents big;
    jgraphics_font_extents(c.g, &big);
    jgraphics_restore(c.g);
    t_jgraphics_font_extents e;
    jgraphics_font_extents(c.g, &e);
    EXPECT_NEAR(big.height, 2 * e.height, 0.01);        // restore brings back the size

    // Outlines only: nothing drawn until the path is filled, then in place.
    jgraphics_translate(c.g, 20, 0);
    jgraphics_move_to(c.g, 0, 40);
    jgraphics_text_path(c.g, "I");
    EXPECT_TRUE(c.covered().isEmpty());
    double x = 0, y = 0;
    // The text path moves the current point as drawn text does, and the point is read back in
    // translated coordinates: y is still 40.
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_GT(x, 3);
    EXPECT_EQ(y, 40);
    jgraphics_fill(c.g);
    const juce::Rectangle<int> ink = c.covered();
    // The outline starts at 0 before the translation, so its ink may not begin left of 20 on the
    // canvas.
    EXPECT_GE(ink.getX(), 20);
    EXPECT_LE(ink.getBottom(), 41);

    t_jfont *f = jfont_create("Lato", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_NORMAL, 9);
    jgraphics_select_jfont(c.g, f);
    jfont_destroy(f);                                    // the context keeps no reference
    // These calls come after the font was destroyed, so the context must have taken what it needs
    // when the font was selected.
    double w = 0, h = 0;
    jgraphics_text_measure(c.g, "x", &w, &h);
    EXPECT_GT(w, 0);
    long lines = 0;
    jgraphics_text_measuretext_wrapped(c.g, "x y", 1000, 0, nullptr, nullptr, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 1);
}
