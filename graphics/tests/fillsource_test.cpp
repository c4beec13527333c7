// Fill specifications as drawing sources and toolkit fills: solid colours,
// gradients from angles or points, the proportion stop and autogradient,
// and where each places the gradient, checked on the gradient and by pixels.
#include "drawtest.h"
#include "graphics/fillsource_juce.h"

#include <cmath>

using drawtest::Canvas;

namespace {

// Builds the two-colour gradient that the tests vary: pt1 and pt2 come from the same angle, so
// both descriptions of the direction agree. The zeroed struct leaves autogradient at 0, and a
// proportion of 0.5 adds no middle stop, so a plain gradient has just its two end colours. The red
// and blue defaults let a pixel's channel tell which end it lies near.
_fillspec gradient(double angle, _jrgba c1 = {1, 0, 0, 1}, _jrgba c2 = {0, 0, 1, 1})
{
    _fillspec fs = {};
    fs.isgradient = 1;
    fs.angle = angle;
    fs.proportion = 0.5;
    fs.color1 = c1;
    fs.color2 = c2;
    fillspec_pointsfromangle(&fs.pt1, &fs.pt2, angle);
    return fs;
}

// The cast is unchecked, so p must be a non-null gradient pattern, and the reference is good only
// until that pattern is destroyed.
const juce::ColourGradient &of(t_jpattern *p) { return static_cast<jpattern_gradient *>(p)->gradient; }

} // namespace

TEST(FillSource, ASolidFillSetsItsColourAndReturnsNoPattern)
{
    Canvas c(10, 10);
    _fillspec fs = {};
    fs.color = {0, 1, 0, 1};
    _rect r = {0, 0, 10, 10};
    EXPECT_EQ(jgraphics_setfill_fromfillspec(c.g, &fs, &r), nullptr);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(5, 5), juce::Colour(0, 255, 0));
    EXPECT_EQ(jgraphics_setfill_fromfillspec(nullptr, &fs, &r), nullptr);   // nothing to set
}

TEST(FillSource, AnglesRunTheGradientAsDocumentedAndPaintSo)
{
    struct {
        double angle;
        float x1, y1, x2, y2;   // in proportions of a 20 x 20 box
    } cases[] = {{270, 0.5f, 0, 0.5f, 1}, {0, 0, 0.5f, 1, 0.5f}, {90, 0.5f, 1, 0.5f, 0}};
    // With y growing downwards, 270 runs top to bottom, here from (10, 0) to (10, 20), 90 runs
    // bottom to top and 0 left to right.
    for (auto &k : cases) {
        Canvas c(20, 20);
        _fillspec fs = gradient(k.angle);
        _rect r = {0, 0, 20, 20};
        t_jpattern *p = jgraphics_setfill_fromfillspec(c.g, &fs, &r);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(of(p).point1.x, k.x1 * 20, 1e-3) << k.angle;
        EXPECT_NEAR(of(p).point1.y, k.y1 * 20, 1e-3) << k.angle;
        EXPECT_NEAR(of(p).point2.x, k.x2 * 20, 1e-3) << k.angle;
        EXPECT_NEAR(of(p).point2.y, k.y2 * 20, 1e-3) << k.angle;
        jgraphics_rectangle(c.g, 0, 0, 20, 20);
        jgraphics_fill(c.g);
        // An end at proportion 1 falls on 20, one past the last pixel, so it is held to 19. That
        // pixel's centre is at 19.5, or 0.975 of the way, which leaves the end colour near 249 and
        // well over 230.
        juce::Colour start = c.at((int)std::min(19.f, k.x1 * 20), (int)std::min(19.f, k.y1 * 20));
        juce::Colour end = c.at((int)std::min(19.f, k.x2 * 20), (int)std::min(19.f, k.y2 * 20));
        EXPECT_GT(start.getRed(), 230) << k.angle;
        EXPECT_GT(end.getBlue(), 230) << k.angle;
        jgraphics_pattern_destroy(p);
    }
}

TEST(FillSource, AutogradientDarkensTheFirstColourInsteadOfTheSecond)
{
    _fillspec fs = gradient(270, {1, 0.8, 0.6, 1}, {0, 1, 0, 1});
    fs.autogradient = 0.5;
    _rect r = {0, 0, 10, 10};
    // A gradient is built even without a context. Half of the first colour gives 0.5, 0.4 and 0.3
    // with alpha still 1, and the green second colour plays no part.
    t_jpattern *p = jgraphics_setfill_fromfillspec(nullptr, &fs, &r);
    juce::Colour second = of(p).getColour(of(p).getNumColours() - 1);
    EXPECT_EQ(second, juce_color_from_jrgba({0.5, 0.4, 0.3, 1}));
    jgraphics_pattern_destroy(p);
}

TEST(FillSource, AProportionAddsTheEvenMixAsAStopClampedToTheGradient)
{
    struct {
        // At 0.5 the even mix is what a two-stop gradient shows there anyway, so no stop is added;
        // 1.5 is clamped to 1.
        double proportion, at;
        int stops;
    } cases[] = {{0.5, 0, 2}, {0.25, 0.25, 3}, {1.5, 1, 3}};
    _jrgba black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
    _rect r = {0, 0, 10, 10};
    for (auto &k : cases) {
        t_jpattern *p = nullptr;
        jgraphics_gradient_with_points(&black, &white, &r, &p, 0, 0, 1, 0, k.proportion);
        ASSERT_EQ(of(p).getNumColours(), k.stops) << k.proportion;
        bool mid = false;   // a grey stop at the clamped proportion
        // Position and colour must match on the same stop: at 1 the white end stop shares the
        // place of the grey one. The mix is 127.5, so 127 to 129 passes.
        for (int i = 0; i < of(p).getNumColours(); i++)
            mid |= std::fabs(of(p).getColourPosition(i) - k.at) < 1e-6 && std::abs(of(p).getColour(i).getRed() - 128) <= 1;
        EXPECT_EQ(mid, k.stops == 3) << k.proportion;
        jgraphics_pattern_destroy(p);
    }
}

TEST(FillSource, SourcesAreBoxLocalWhileToolkitFillsArePlaced)
{
    _fillspec fs = gradient(0);
    _rect r = {100, 50, 20, 10};
    t_jpattern *p = jgraphics_setfill_fromfillspec(nullptr, &fs, &r);
    // The ends lie on the box's edges, 0 and 20, not at the inset stored points, and the box's
    // origin (100, 50) is left out.
    EXPECT_NEAR(of(p).point1.x, 0, 1e-3);
    EXPECT_NEAR(of(p).point2.x, 20, 1e-3);
    EXPECT_NEAR(of(p).point1.y, 5, 1e-3);
    jgraphics_pattern_destroy(p);

    juce::FillType fill;
    jgraphics_filltype_from_fillspec(&fs, 100, 50, 20, 10, &fill);
    ASSERT_TRUE(fill.isGradient());
    // The stored points of angle 0 are (0.05, 0.5) and (0.95, 0.5).
    EXPECT_NEAR(fill.gradient->point1.x, 101, 1e-3);
    // The far end of the stored points, inset by a twentieth of the width.
    EXPECT_NEAR(fill.gradient->point2.x, 119, 1e-3);
    EXPECT_NEAR(fill.gradient->point1.y, 55, 1e-3);

    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    dictionary_appendfloat(d, gensym("angle"), 0);
    // This width replaces the 20 passed as an argument, which would have put the second point at
    // 19.
    dictionary_appendfloat(d, gensym("width"), 40);
    jgraphics_filltype_from_dictionary(d, 0, 0, 20, 10, &fill);
    EXPECT_NEAR(fill.gradient->point2.x, 38, 1e-3);   // 0.95 of the dictionary's width
    object_free(d);

    _fillspec solid = {};
    solid.color = {0.5, 0, 0, 1};
    // The same fill object is reused, so a solid specification must replace the gradient left in
    // it.
    jgraphics_filltype_from_fillspec(&solid, 0, 0, 1, 1, &fill);
    EXPECT_EQ(fill.colour, juce::Colour(128, 0, 0));
}
