// Sources: solid colours through the colour transform, surfaces, gradients,
// the stipple and the rules for replacing a source.
#include "drawtest.h"

using drawtest::Canvas;

// Sets sources on a canvas and checks the pattern held by the state, the 8-bit colour derived from
// it or the painted pixels. A context takes its own reference to a pattern, so the creator still
// destroys the one it made. Colour scaling and translation stay in the context and act on colours
// set later, whereas an alpha passed to a fill lasts for that draw alone. The helper yields null
// when the current source is not solid, so it is used right after a solid colour has been set.
static jpattern_solid *solid_source(t_jgraphics *g) { return dynamic_cast<jpattern_solid *>(g->state->pattern); }

TEST(Pattern, SolidSourcesAndTheColourTransform)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    EXPECT_EQ(jgraphics_pattern_get_type(c.g->state->pattern), JGRAPHICS_PATTERN_TYPE_SOLID);
    EXPECT_EQ(c.g->state->colour, juce::Colours::red);

    // The pattern keeps out-of-range components, while the drawing colour is clamped and rounded:
    // 1.5 gives 255, -0.2 gives 0, and 0.5 gives 127.5, rounded to 128.
    jgraphics_set_source_rgba(c.g, 1.5, -0.2, 0.5, 1);
    EXPECT_EQ(solid_source(c.g)->red, 1.5);  // kept as given
    EXPECT_EQ(c.g->state->colour, juce::Colour((juce::uint8)255, (juce::uint8)0, (juce::uint8)128, (juce::uint8)255));

    jgraphics_scale_source_rgba(c.g, 0.5, 1, 1, 1);
    jgraphics_set_source_rgba(c.g, 1, 1, 1, 1);
    EXPECT_EQ(solid_source(c.g)->red, 0.5);
    // The offset is added after the scaling: 1 * 0.5 + 0.25 = 0.75. The other order would give
    // 0.625.
    jgraphics_translate_source_rgba(c.g, 0.25, 0, 0, 0);
    jgraphics_set_source_rgb(c.g, 1, 1, 1);
    EXPECT_EQ(solid_source(c.g)->red, 0.75);
    EXPECT_EQ(solid_source(c.g)->alpha, 1);
    // A null colour and a null context must both be accepted.
    jgraphics_set_source_jrgba(c.g, nullptr);
    jgraphics_set_source_jrgba(nullptr, nullptr);
}

TEST(Pattern, SettingTheSameSourceAgainChangesNothing)
{
    Canvas c;
    t_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_set_source(c.g, p);
    // One reference belongs to the creator and one to the context.
    EXPECT_EQ(p->refcount, 2);
    // Changes the user transform between the two calls, so a renewed source transform would show
    // up as a non-zero offset below.
    jgraphics_translate(c.g, 5, 5);
    jgraphics_set_source(c.g, p);
    EXPECT_EQ(p->refcount, 2);
    EXPECT_EQ(c.g->state->source.mat02, 0);  // the source transform was not renewed
    // Clearing the source gives back the context's reference and leaves the creator's.
    jgraphics_set_source(c.g, nullptr);
    EXPECT_EQ(p->refcount, 1);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle(c.g, 0, 0, 5, 5);
    jgraphics_fill(c.g);  // the graphics' default fill: opaque black
    // The translation by 5 still applies, so the rectangle covers 5 to 10 on both axes.
    EXPECT_EQ(c.at(6, 6), juce::Colours::black);
}

TEST(Pattern, SurfaceSourcesArePlacedAtTheUserPointAndRepeat)
{
    t_jsurface *img = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    jgraphics_image_surface_set_pixel(img, 0, 0, {1, 0, 0, 1});
    jgraphics_image_surface_set_pixel(img, 1, 0, {0, 0, 1, 1});
    Canvas c;
    jgraphics_set_source_surface(c.g, img, 10, 20);
    EXPECT_EQ(jgraphics_pattern_get_surface(c.g->state->pattern), img);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.at(10, 20), juce::Colours::red);
    EXPECT_EQ(c.at(11, 20), juce::Colours::blue);
    // One image width and height on from (10, 20), so this is the image's pixel (0, 0) again.
    EXPECT_EQ(c.at(14, 24), juce::Colours::red);  // repeated
    jgraphics_surface_destroy(img);
}

TEST(Pattern, GradientsAndTheirMatrices)
{
    Canvas c(40, 10);
    t_jpattern *lin = jgraphics_pattern_create_linear(0, 0, 40, 0);
    jgraphics_pattern_add_color_stop_rgba(lin, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 1, 0, 0, 1, 1);
    EXPECT_EQ(jgraphics_pattern_get_extend(lin), JGRAPHICS_EXTEND_PAD);
    EXPECT_EQ(jgraphics_pattern_get_surface(lin), nullptr);
    jgraphics_set_source(c.g, lin);
    jgraphics_paint(c.g);
    EXPECT_GT(c.at(1, 5).getRed(), 240);
    EXPECT_GT(c.at(38, 5).getBlue(), 240);
    // Halfway along the 40 units red has dropped to about half, with slack for the pixel's centre.
    EXPECT_NEAR(c.at(20, 5).getRed(), 128, 8);
    jgraphics_pattern_destroy(lin);

    Canvas r(60, 10);
    t_jpattern *rad = jgraphics_pattern_create_radial(0, 0, 5, 10, 0, 50);
    EXPECT_EQ(jgraphics_pattern_get_type(rad), JGRAPHICS_PATTERN_TYPE_RADIAL);
    jgraphics_pattern_add_color_stop_rgba(rad, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(rad, 1, 0, 0, 0, 1);
    jgraphics_set_source(r.g, rad);
    jgraphics_paint(r.g);
    EXPECT_LT(r.at(11, 0).getRed(), 10);  // last stop reached 10 units out, whatever the radii
    // Pixel (2, 0) has its centre about 2.5 of the 10 units out, so roughly three quarters of the
    // white remains, near 190.
    EXPECT_GT(r.at(2, 0).getRed(), 180);
    jgraphics_pattern_destroy(rad);

    t_jpattern *p = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    jgraphics_pattern_scale(p, 2, 2);
    // The offset stays 5 and is not doubled, because the earlier scale does not act on a later
    // translation.
    jgraphics_pattern_translate(p, 5, 0);
    t_jmatrix m;
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.x0, 5);  // scale, then translate
    jgraphics_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);  // ignored for a solid
    jgraphics_pattern_identity_matrix(p);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.x0, 0);
    jgraphics_pattern_destroy(p);
    // Null patterns are accepted by these calls.
    jgraphics_pattern_translate(nullptr, 1, 1);
    jgraphics_pattern_destroy(nullptr);
}

TEST(Pattern, AlphaBelongsToEachDrawAlone)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 1, 1, 1, 1);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    jgraphics_fill_with_alpha(c.g, 0.5);
    EXPECT_NEAR(c.alpha(5, 5), 128, 1);
    // The source is not set again, so full coverage here shows that the half alpha did not stick
    // to it.
    jgraphics_rectangle(c.g, 20, 0, 10, 10);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.alpha(25, 5), 255);
}

TEST(Pattern, StippleIsAOnePixelCheckerboard)
{
    jgraphics_init();
    Canvas c;
    jgraphics_set_source_shared(c.g);
    jgraphics_rectangle(c.g, 0, 0, 2, 2);
    jgraphics_fill(c.g);
    // Pixels whose x + y is even are black and those with an odd sum are white.
    EXPECT_EQ(c.at(0, 0), juce::Colours::black);
    EXPECT_EQ(c.at(1, 1), juce::Colours::black);
    EXPECT_EQ(c.at(1, 0), juce::Colours::white);
    EXPECT_EQ(c.at(0, 1), juce::Colours::white);
}
