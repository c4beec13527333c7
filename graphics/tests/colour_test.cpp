// Colour conversion to and from JUCE's 8-bit colours and the derived-colour helpers.
#include "drawtest.h"

// Converts floating-point colours to JUCE's 8-bit ones and back, then runs the helpers that derive
// one colour from another. Expected values depend on whether a helper goes through bytes: those
// that do return multiples of 1/255, the others keep the exact input.
TEST(Colour, ConversionClampsQuantisesAndRoundsUp)
{
    struct Case {
        _jrgba in;
        juce::uint8 r, g, b, a;
    } cases[] = {
        {{0.5, 0.5, 0.5, 1}, 128, 128, 128, 255},
        {{2, -1, 0.25, 0.5}, 255, 0, 64, 128},
        {{1.5, -0.2, 0.5, 1}, 255, 0, 128, 255},
        {{NAN, 0, 0, 1}, 0, 0, 0, 255},
    };
    for (const Case &c : cases) {
        juce::Colour out = juce_color_from_jrgba(c.in);
        EXPECT_EQ(out.getRed(), c.r);
        EXPECT_EQ(out.getGreen(), c.g);
        EXPECT_EQ(out.getBlue(), c.b);
        EXPECT_EQ(out.getAlpha(), c.a);
    }
    _jrgba back;
    jrgba_from_juce_color(&back, juce_color_from_jrgba({0.5, 0.5, 0.5, 1}));
    // The trip through a byte is not exact: 0.5 * 255 = 127.5 is stored as 128.
    EXPECT_DOUBLE_EQ(back.red, 128 / 255.0);
    EXPECT_DOUBLE_EQ(back.alpha, 1.0);
}

TEST(Colour, ClipOverlayAndBrightness)
{
    _jrgba c = {1.2, -0.1, 0.5, 2};
    jgraphics_clip_rgba(&c);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0.5);
    EXPECT_EQ(c.alpha, 1);

    // A transparent foreground returns the background exactly, unconverted.
    const _jrgba bg = {1.7, -3, 0.123456, 1}, clear = {1, 1, 1, 0};
    _jrgba out;
    jgraphics_jrgba_overlay(&out, &bg, &clear);
    EXPECT_EQ(out.red, 1.7);
    EXPECT_EQ(out.blue, 0.123456);
    const _jrgba red = {1, 0, 0, 1}, black = {0, 0, 0, 1};
    jgraphics_jrgba_overlay(&out, &black, &red);
    EXPECT_EQ(out.red, 1);

    _jrgba q = {0.3, 0.3, 0.3, 1};
    jgraphics_jrgba_set_brightness(&q, 0);
    // An amount of 0 still goes through bytes: 0.3 * 255 = 76.5 becomes 77.
    EXPECT_DOUBLE_EQ(q.red, 77 / 255.0);  // quantised, otherwise unchanged
    _jrgba brighter;
    jgraphics_jrgba_brighter(&brighter, &q, 0.5);
    EXPECT_GT(brighter.red, q.red);
}

TEST(Colour, InterpolateHsbAndHex)
{
    const _jrgba black = {0, 0, 0, 1}, white = {1, 1, 1, 1}, red = {1, 0, 0, 1};
    _jrgba mid;
    jgraphics_jrgba_interpolate(&mid, &black, &white, 0.5);
    // No byte stands for exactly 0.5, so one step of 1/255 is allowed.
    EXPECT_NEAR(mid.red, 0.5, 1 / 255.0);
    double h, s, b;
    EXPECT_DOUBLE_EQ(jgraphics_jrgba_gethsb(&red, &h, &s, &b), 1.0);
    EXPECT_DOUBLE_EQ(h, 0.0);
    EXPECT_DOUBLE_EQ(s, 1.0);
    _jrgba fromhsb;
    jgraphics_jrgba_fromhsb(&fromhsb, 0, 1, 1, 1);
    EXPECT_EQ(fromhsb.red, 1);
    // With the flag set, alpha comes first: FF, then FF0000.
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&red, 1), "FFFF0000");
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&red, 0), "FF0000");
}
