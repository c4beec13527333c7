/* Colour arithmetic: the one conversion between _jrgba doubles and JUCE's
 * 8-bit colours, and the helpers that derive colours through JUCE's.
 * Every helper converts its inputs first, so its results are quantised to
 * 1/255 and clamped to 0..1, except where a helper returns an input as is. */
#include "graphics/graphics_internal.h"
#include <cmath>
#include <cstring>

// Maps 0..1 onto 0..255 by rounding to the nearest step: 0.5 gives 127.5 and so 128, which
// jrgba_from_juce_color turns back into 128/255, about 0.502. The tiny addend lifts a product that
// falls a hair short of a half, so it rounds up like the exact half.
static juce::uint8 component_to_byte(double c)
{
    if (!(c > 0.0)) /* NaN counts as 0 */
        return 0;
    // The cap comes before the cast, since a byte would wrap on anything above 255.
    if (c > 1.0)
        c = 1.0;
    return (juce::uint8)std::lround(c * 255.0 + 1.5e-8);
}

juce::Colour juce_color_from_jrgba(const _jrgba &c)
{
    return juce::Colour(component_to_byte(c.red), component_to_byte(c.green), component_to_byte(c.blue),
                        component_to_byte(c.alpha));
}

void jrgba_from_juce_color(_jrgba *out, juce::Colour c)
{
    out->red = c.getRed() / 255.0;
    out->green = c.getGreen() / 255.0;
    out->blue = c.getBlue() / 255.0;
    out->alpha = c.getAlpha() / 255.0;
}

static double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Clamps in place without the trip through bytes, so a component already in range keeps its full
// precision.
void jgraphics_clip_rgba(_jrgba *c)
{
    c->red = clamp01(c->red);
    c->green = clamp01(c->green);
    c->blue = clamp01(c->blue);
    c->alpha = clamp01(c->alpha);
}

// The input is converted before out is written, so out and c may be the same colour; the other
// JUCE-based helpers here allow this too.
void jgraphics_jrgba_brighter(_jrgba *out, const _jrgba *c, double amount)
{
    jrgba_from_juce_color(out, juce_color_from_jrgba(*c).brighter((float)amount));
}

void jgraphics_jrgba_darker(_jrgba *out, const _jrgba *c, double amount)
{
    jrgba_from_juce_color(out, juce_color_from_jrgba(*c).darker((float)amount));
}

// The sign picks the direction. An amount of 0 takes the darker branch, which leaves the colour
// alone apart from rounding it to bytes.
void jgraphics_jrgba_set_brightness(_jrgba *c, double amount)
{
    juce::Colour colour = juce_color_from_jrgba(*c);
    jrgba_from_juce_color(c, amount > 0 ? colour.brighter((float)amount) : colour.darker((float)-amount));
}

void jgraphics_jrgba_contrasting(_jrgba *out, const _jrgba *c, double amount)
{
    jrgba_from_juce_color(out, juce_color_from_jrgba(*c).contrasting((float)amount));
}

void jgraphics_jrgba_contrastwith(_jrgba *out, const _jrgba *c1, const _jrgba *c2)
{
    jrgba_from_juce_color(out, juce::Colour::contrasting(juce_color_from_jrgba(*c1), juce_color_from_jrgba(*c2)));
}

void jgraphics_jrgba_overlay(_jrgba *out, const _jrgba *background, const _jrgba *foreground)
{
    // With a fully clear foreground the background is copied as doubles: a red of 0.3 stays 0.3
    // instead of becoming 77/255.
    if (foreground->alpha == 0.0) {
        *out = *background;
        return;
    }
    jrgba_from_juce_color(out, juce_color_from_jrgba(*background).overlaidWith(juce_color_from_jrgba(*foreground)));
}

void jgraphics_jrgba_interpolate(_jrgba *out, const _jrgba *c1, const _jrgba *c2, double proportion)
{
    jrgba_from_juce_color(out,
                          juce_color_from_jrgba(*c1).interpolatedWith(juce_color_from_jrgba(*c2), (float)proportion));
}

// The three outputs are optional; brightness is also the return value, so a caller wanting only
// that can pass nulls.
double jgraphics_jrgba_gethsb(const _jrgba *c, double *hue, double *saturation, double *brightness)
{
    float h, s, b;
    juce_color_from_jrgba(*c).getHSB(h, s, b);
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = s;
    if (brightness)
        *brightness = b;
    return b;
}

void jgraphics_jrgba_fromhsb(_jrgba *out, double hue, double saturation, double brightness, double alpha)
{
    jrgba_from_juce_color(out, juce::Colour::fromHSV((float)hue, (float)saturation, (float)brightness, (float)alpha));
}

const char *jgraphics_jrgba_tohexstring(const _jrgba *c, long withalpha)
{
    // One buffer serves all calls: the next call overwrites the text, so a caller that keeps it
    // must copy it first, and two threads must not call this at once. Opaque red reads FF0000, or
    // FFFF0000 with alpha in front.
    static char text[16];
    juce::String s = juce_color_from_jrgba(*c).toDisplayString(withalpha != 0);
    std::strncpy(text, s.toRawUTF8(), sizeof text - 1);
    return text;
}
