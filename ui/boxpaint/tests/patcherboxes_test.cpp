// The object box, its placeholder looks, its text field and the inlet and
// outlet boxes drawn into images.
#include "ui/boxpaint/tests/paintfixture.h"

#include "style/jcolor.h"

using namespace bptest;

namespace {

// Boxes are built from record text in a Patch, painted into images, and judged by single pixels or
// by counts of pixels near a colour. The records use strong, distinct colours so that fill, bands
// and text cannot be mistaken for one another. Inlet and outlet labels are instead compared with a
// reference label drawn by reference_ink(). Colours set through jcolor_new() go in by name, not
// into a patch, and no test here takes them back. Each image is destroyed by the test that painted
// it.
const _jrgba kRed = {1, 0, 0, 1}, kGreen = {0, 1, 0, 1}, kBlue = {0, 0, 1, 1};

/* Ink of a colour in the label area of a 30-unit inlet or outlet box. */
long ink(t_jsurface *s, const _jrgba &c) { return count_near(s, c, 0.15); }

TEST(BoxPaintObjectBox, FillsWithItsColoursAndAMissingClassWithTheBogusTheme)
{
    // Neither colour is close to the blue and red of the good box, so a mix-up of the two looks
    // would fail. The first one is expected as the fill and the second as the bands.
    const _jrgba on = {0.9, 0.1, 0.6, 1}, off = {0.1, 0.9, 0.2, 1};
    jcolor_new(gensym("object_bogus_color"), &on, &off, 0, nullptr, nullptr, nullptr);
    Patch patch;
    _jbox *good = patch.box("@vekclass newobj @text bprecord @patching_rect 0 0 80 22 @bgcolor 0. 0. 1. 1. "
                            "@color 1. 0. 0. 1.");
    _jbox *bad = patch.box("@vekclass newobj @text \"nosuchclass 1\" @patching_rect 0 40 80 22");
    ASSERT_TRUE(good && bad);
    // An unknown class still yields a box, marked as bogus, so the test can go on to paint it.
    ASSERT_TRUE(jbox_get_bogus(bad));
    struct {
        _jbox *box;
        _jrgba fill, band;
    } const cases[] = {{good, kBlue, kRed}, {bad, on, off}};
    for (const auto &c : cases) {
        t_jsurface *s = paint(c.box, patch.view);
        // x 78 of 80 lies to the right of the text, so the fill is sampled without hitting a
        // letter. Rows 1 and 20 of the 22 lie inside the top and bottom bands.
        EXPECT_TRUE(near(pixel(s, 78, 11), c.fill));
        EXPECT_TRUE(near(pixel(s, 40, 1), c.band)) << "top band";
        EXPECT_TRUE(near(pixel(s, 40, 20), c.band)) << "bottom band";
        jgraphics_surface_destroy(s);
    }
}

TEST(BoxPaintObjectBox, UnsetColoursAreTheStylesAndSetOnesStay)
{
    // Turns an 8-bit component into the 0 to 1 range: 74 becomes about 0.29.
    auto b = [](int v) { return v / 255.; };
    const _jrgba fill = {b(74), b(79), b(77), 1}, accent = {b(125), b(127), b(132), 1};
    const _jrgba light = {b(235), b(234), b(238), 1}, black = {0, 0, 0, 1};
    Patch patch;
    // The records differ in @textcolor alone (and in position): left out, the text is light;
    // given, it stays black, while fill and bands are the same in both.
    struct {
        const char *record;
        _jrgba text;
    } const cases[] = {
        {"@vekclass newobj @text \"bprecord wwwww\" @patching_rect 0 0 100 22", light},
        {"@vekclass newobj @text \"bprecord wwwww\" @patching_rect 0 40 100 22 @textcolor 0. 0. 0. 1.", black},
    };
    for (const auto &c : cases) {
        _jbox *box = patch.box(c.record);
        ASSERT_NE(box, nullptr) << c.record;
        t_jsurface *s = paint(box, patch.view);
        EXPECT_TRUE(near(pixel(s, 98, 11), fill)) << c.record;
        EXPECT_TRUE(near(pixel(s, 50, 1), accent)) << "top band: " << c.record;
        EXPECT_TRUE(near(pixel(s, 50, 20), accent)) << "bottom band: " << c.record;
        long ink = 0;   /* between the bands */
        for (long y = 5; y < 17; y++)
            for (long x = 0; x < 100; x++)
                ink += near(pixel(s, x, y), c.text, 0.1);
        // The fill's components are at least 0.29 away from black, well outside the tolerance of
        // 0.1, so the background adds nothing to the count.
        EXPECT_GT(ink, 15) << "text ink: " << c.record;
        jgraphics_surface_destroy(s);
    }
}

TEST(BoxPaintObjectBox, ABoxNotShownYetMakesItsTextFieldToPaintItsText)
{
    Patch patch;
    _jbox *box = patch.box("@vekclass newobj @text \"bprecord wwwww\" @patching_rect 0 0 100 22 @textcolor 0. 0. 0. 1.");
    ASSERT_NE(box, nullptr);
    // The member is read directly because jbox_get_textfield() can itself make the field, which
    // would spoil the check.
    ASSERT_EQ(box->b_textfield, nullptr) << "no view has shown the box yet";
    t_jsurface *s = paint(box, patch.view);
    long ink = 0;
    for (long y = 5; y < 17; y++)
        for (long x = 0; x < 100; x++)
            ink += near(pixel(s, x, y), {0, 0, 0, 1}, 0.1);
    EXPECT_GT(ink, 15);
    EXPECT_NE(box->b_textfield, nullptr);
    jgraphics_surface_destroy(s);
}

TEST(BoxPaintObjectBox, PlaceholderOfAMissingBoxClassIsHatchedAndLabelled)
{
    Patch patch;
    _jbox *big = patch.box("@vekclass nosuchuibox @patching_rect 0 0 160 60");
    _jbox *tiny = patch.box("@vekclass nosuchuibox @patching_rect 0 80 20 10");
    ASSERT_TRUE(big && tiny);
    // The label's grey is matched with a tight tolerance of 0.05, so that fewer blended pixels of
    // the hatching pass as label.
    const _jrgba label = {0.4, 0.4, 0.4, 1};
    t_jsurface *s = paint(big, patch.view);
    t_jsurface *t = paint(tiny, patch.view);
    EXPECT_GT(count_near(s, label, 0.05), 20) << "the label (nosuchuibox)";
    EXPECT_EQ(count_near(t, label, 0.05), 0) << "too small for a label at size 10";
    EXPECT_GT(pixel(t, 0, 5).alpha, 0.3) << "the frame (half of it inside)";
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(t);
}

TEST(BoxPaintTextField, EmptyTextShowsItsPlaceholderAndTheEditedViewNothing)
{
    const _jrgba empty = {0, 1, 0, 1};
    jcolor_new(gensym("toolbar_searchbar_emptytext"), &empty, nullptr, 1, nullptr, nullptr, nullptr);
    Patch patch;
    // No @text is given, so the field is empty, and on a black background the green of the
    // placeholder text is the ink to count.
    _jbox *b = patch.box("@vekclass newobj @patching_rect 0 0 100 22 @bgcolor 0. 0. 0. 1.");
    ASSERT_NE(b, nullptr);
    object *tf = (object *)jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    // A first image without an empty text shows that the green counted later comes from the
    // placeholder and not from the box itself.
    t_jsurface *none = paint(b, patch.view);
    EXPECT_EQ(ink(none, kGreen), 0) << "no empty text set";
    jgraphics_surface_destroy(none);
    object_attr_setsym(tf, gensym("emptytext"), gensym("type here"));
    t_jsurface *shown = paint(b, patch.view);
    EXPECT_GT(ink(shown, kGreen), 10);
    jgraphics_surface_destroy(shown);
    // This is the same view that paint() passes to the box; the field leaves its text out for the
    // view that is editing it.
    object_method(tf, gensym("seteditview"), patch.view);
    t_jsurface *editing = paint(b, patch.view);
    EXPECT_EQ(ink(editing, kGreen), 0) << "the editor shows the text";
    jgraphics_surface_destroy(editing);
    // The edit view is taken back before patch goes out of scope, because its destructor frees the
    // view that the field was given.
    object_method(tf, gensym("seteditview"), nullptr);
}

/* The reference: a label drawn as the inlet and outlet boxes draw theirs. */
long reference_ink(const char *text, double w, double y, const _jrgba &c)
{
    // The image is w by w, and the layout is given in fractions of w. For w 30 and y 0.45 the font
    // size is 12 and the text area starts at 6, 13.5 and measures 18 by 15.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)w, (long)w);
    t_jgraphics *g = jgraphics_create(s);
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 0.4 * w);
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, text, f, 0.2 * w, y * w, 0.6 * w, 0.5 * w, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                    (t_jgraphics_textlayout_flags)0);
    jtextlayout_settextcolor(layout, &c);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(f);
    jgraphics_destroy(g);
    // The tolerance has to equal the one in ink(), or the two counts could not be compared.
    long n = count_near(s, c, 0.15);
    jgraphics_surface_destroy(s);
    return n;
}

TEST(BoxPaintInOutBox, LabelIsThePlaceOnTheHoldingBoxFrom14UnitsWide)
{
    Patch patch;
    // Colour and font are set on both patchers, since the lone outlet sits in the outer one and
    // the other boxes in the inner one. Red Arial is also what the reference is drawn in.
    object_attr_setcolor(patch.p, gensym("textcolor_inverse"), &kRed);
    object_attr_setsym(patch.p, gensym("fontname"), gensym("Arial"));
    _jbox *holder = patch.box("@vekclass newobj @text \"p inner\" @patching_rect 0 0 60 22");
    ASSERT_NE(holder, nullptr);
    _jpatcher *inner = (_jpatcher *)jbox_get_object(holder);
    object_attr_setcolor(inner, gensym("textcolor_inverse"), &kRed);
    object_attr_setsym(inner, gensym("fontname"), gensym("Arial"));
    // Patch links its view to the outer patcher alone, so the inner one is linked by hand and
    // unlinked at the end, before the view is freed.
    jpatcher_linkview(inner, patch.view);
    _jbox *out30 = newobject_sprintf(inner, "@vekclass outlet @patching_rect 0 0 30 30");
    _jbox *out13 = newobject_sprintf(inner, "@vekclass outlet @patching_rect 100 0 13 13");
    _jbox *in30 = newobject_sprintf(inner, "@vekclass inlet @patching_rect 0 100 30 30");
    // This outlet lies in the top patcher, which no box holds, so it has no place number and shows
    // "o" instead.
    _jbox *lone = patch.box("@vekclass outlet @patching_rect 0 100 30 30");
    ASSERT_TRUE(out30 && out13 && in30 && lone);
    struct {
        _jbox *box;
        const char *label;
        double y;
    } const cases[] = {{out30, "1", 0.45}, {in30, "1", 0.05}, {lone, "o", 0.45}};
    for (const auto &c : cases) {
        t_jsurface *s = paint(c.box, patch.view);
        long expected = reference_ink(c.label, 30, c.y, kRed);
        // With an empty reference the check below would accept a box without a label, as its
        // tolerance would still be 1.
        EXPECT_GT(expected, 5);
        // The allowance is a tenth in whole numbers plus one: a reference of 57 pixels accepts a
        // difference of up to 6.
        EXPECT_NEAR(ink(s, kRed), expected, expected / 10 + 1) << c.label << " at " << c.y;
        jgraphics_surface_destroy(s);
    }
    t_jsurface *small = paint(out13, patch.view);
    EXPECT_EQ(ink(small, kRed), 0) << "no label below 14 units";
    jgraphics_surface_destroy(small);
    jpatcher_unlinkview(inner, patch.view);
}

} // namespace
