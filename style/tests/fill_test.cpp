// Fill dictionaries and fill attributes: decoding with defaults, angles and
// points, fills read through the style chain, setting one key of an
// inherited fill, plain colours on a gradient, and the flattened form.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "graphics/colorattr.h"
#include "graphics/jgraphics.h"
#include "tests/support/juceshutdown.h"

#include <cmath>

using namespace stest;

namespace {

::testing::Environment *const s_juce = vektest::release_juce_at_end();

using vektest::S;

// Reads the attribute with an empty buffer, which yields the fill as one object atom; anything
// else gives null. Only the atom buffer is freed. The dictionary is borrowed, so callers must not
// free it.
_dictionary *fill_of(void *o)
{
    long ac = 0;
    atom *av = nullptr;
    _dictionary *d = nullptr;
    if (object_attr_getvalueof(o, S("bgfillcolor"), &ac, &av) == VEK_ERR_NONE && ac == 1 && av->a_type == ATOM_OBJ)
        d = (_dictionary *)av->a_w.w_obj;
    sysmem_freeptr(av);
    return d;
}

} // namespace

// Points are fractions of the filled area, with y growing downwards and the ends held 0.05 inside
// the edges. Angle 0 runs left to right, 90 from the bottom (y 0.95) to the top (y 0.05), and 270
// from top to bottom.
TEST(FillSpec, AnglesAndPointsConvertBothWays)
{
    struct {
        double angle, x1, y1, x2, y2;
    } cases[] = {{0, 0.05, 0.5, 0.95, 0.5}, {90, 0.5, 0.95, 0.5, 0.05}, {270, 0.5, 0.05, 0.5, 0.95}};
    for (auto &k : cases) {
        _pt p1, p2;
        fillspec_pointsfromangle(&p1, &p2, k.angle);
        EXPECT_NEAR(p1.x, k.x1, 1e-9) << k.angle;
        EXPECT_NEAR(p1.y, k.y1, 1e-9) << k.angle;
        EXPECT_NEAR(p2.x, k.x2, 1e-9) << k.angle;
        EXPECT_NEAR(p2.y, k.y2, 1e-9) << k.angle;
        // The reverse conversion accepts null as its first argument.
        EXPECT_NEAR(fillspec_anglefrompoints(nullptr, k.x1, k.y1, k.x2, k.y2), k.angle, 1e-9);
    }
}

// One struct is decoded three times while the dictionary grows: empty, with only "pt1", then with
// both points.
TEST(FillSpec, DecodingFillsInDefaultsAndKeepsWhatAHalfGivenPointLeaves)
{
    _dictionary *d = dictionary_new();
    _fillspec fs = {};
    // An empty dictionary still fills in the struct: solid, opaque black, angle 270, proportion
    // 0.5. The points follow from the angle, which puts pt1 at y 0.05.
    fillspec_fromdictionary(d, &fs);
    EXPECT_FALSE(fs.isgradient);
    EXPECT_EQ(vec(fs.color1), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(fs.angle, 270);
    EXPECT_DOUBLE_EQ(fs.proportion, 0.5);   // the default gradient dictionary says 0.39, a bare one 0.5
    EXPECT_NEAR(fs.pt1.y, 0.05, 1e-9);

    dictionary_appendsym(d, S("type"), S("gradient"));
    atom pt[2];
    atom_setfloat(pt, 0.1), atom_setfloat(pt + 1, 0.2);
    dictionary_appendatoms(d, S("pt1"), 2, pt);
    // Values no default would produce, so a field the decoder leaves alone can be told from one it
    // resets.
    fs.pt2 = {7, 8};
    fs.angle = 33;
    fs.haspoints = 0;
    // With "pt1" alone, pt1 is read as 0.1, 0.2, but pt2 stays at 7, 8, the angle at 33 and
    // haspoints at 0. Callers that reuse a struct therefore keep old values here.
    fillspec_fromdictionary(d, &fs);
    EXPECT_TRUE(fs.isgradient);
    EXPECT_DOUBLE_EQ(fs.pt1.x, 0.1);
    EXPECT_DOUBLE_EQ(fs.pt2.x, 7);   // no "pt2": left as it was, with the angle and the flag
    EXPECT_DOUBLE_EQ(fs.angle, 33);
    EXPECT_FALSE(fs.haspoints);

    // With both points present the fill counts as point-based, and writing it back includes "pt2".
    dictionary_appendatoms(d, S("pt2"), 2, pt);
    fillspec_fromdictionary(d, &fs);
    EXPECT_TRUE(fs.haspoints);
    _dictionary *back = dictionary_new();
    fillspec_setdictionary(&fs, back);
    EXPECT_TRUE(dictionary_hasentry(back, S("pt2")));
    object_free(back);
    object_free(d);
}

// The same attribute answers in two forms, depending on the buffer it is given: an object atom by
// default, colour components when the caller brings room for four atoms.
TEST(FillAttribute, AFillReadsAsItsColourOrItsDictionary)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p);
    _dictionary *d = fill_of(b);   // the global default gradient
    ASSERT_NE(d, nullptr);
    symbol *type = nullptr;
    dictionary_getsym(d, S("type"), &type);
    EXPECT_EQ(type, S("gradient"));
    atom four[4];
    // A count of 4 with a buffer of the caller's own asks for the components. The atoms are on the
    // stack, so nothing is freed afterwards.
    long ac = 4;
    atom *av = four;
    ASSERT_EQ(object_attr_getvalueof(b, S("bgfillcolor"), &ac, &av), VEK_ERR_NONE);
    EXPECT_NEAR(atom_getfloat(four), 74 / 255., 1e-9);   // the fill's "color"
    _fillspec fs;
    ASSERT_EQ(object_attr_getfillspec(b, S("bgfillcolor"), &fs), VEK_ERR_NONE);
    // 0.39 shows that the spec came from the default gradient dictionary; decoding a bare one
    // would give 0.5.
    EXPECT_DOUBLE_EQ(fs.proportion, 0.39);
    free_patcher(p);
}

// Writing one key of an inherited fill has to copy the fill first. Without the copy the change
// would show in the other box and in the global style, which the checks on both rule out.
TEST(FillAttribute, OneKeyOfAnInheritedFillMakesACopyTheBoxOwns)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p), *other = make_box(p);
    EXPECT_TRUE(object_attr_getinherited(b, S("bgfillcolor")));
    set(b, "bgfillcolor_color1", {1, 0, 0, 1});
    EXPECT_FALSE(object_attr_getinherited(b, S("bgfillcolor")));
    EXPECT_EQ(get(b, "bgfillcolor_color1"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_NE(get(other, "bgfillcolor_color1"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_NE(get(style_getglobal(), "bgfillcolor_color1"), (std::vector<double>{1, 0, 0, 1}));

    // A plain colour keeps the gradient's keys; "gradient" again brings it back.
    set(b, "bgfillcolor", {0, 1, 0, 1});
    _fillspec fs;
    object_attr_getfillspec(b, S("bgfillcolor"), &fs);
    EXPECT_FALSE(fs.isgradient);
    EXPECT_EQ(vec(fs.color), (std::vector<double>{0, 1, 0, 1}));
    setsym(b, "bgfillcolor_type", "gradient");
    object_attr_getfillspec(b, S("bgfillcolor"), &fs);
    EXPECT_TRUE(fs.isgradient);
    // The red color1 set at the start has survived the plain colour in between.
    EXPECT_EQ(vec(fs.color1), (std::vector<double>{1, 0, 0, 1}));
    free_patcher(p);
}

// The flattened form spreads a fill over keys made of the attribute's name and the fill's key,
// such as "bgfillcolor_angle".
TEST(FillAttribute, TheFlattenedFormRoundTripsAndKnowsTheOldDefault)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p), *copy = make_box(p);
    set(b, "bgfillcolor_angle", {45});
    _dictionary *flat = dictionary_new();
    fill_appendtodictionary(fill_of(b), S("bgfillcolor"), flat);
    double angle = 0;
    EXPECT_EQ(dictionary_getfloat(flat, S("bgfillcolor_angle"), &angle), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(angle, 45);
    fill_fromdictionary(copy, S("bgfillcolor"), flat, 0);
    // Loading a flattened fill gives the target a fill of its own, so it no longer inherits.
    EXPECT_FALSE(object_attr_getinherited(copy, S("bgfillcolor")));
    EXPECT_EQ(get(copy, "bgfillcolor_angle"), (std::vector<double>{45}));
    object_free(flat);

    _dictionary *old = dictionary_new();
    dictionary_appendsym(old, S("bgfillcolor_type"), S("gradient"));
    atom c1[4], c2[4];
    const double a[] = {0.376471, 0.384314, 0.4, 1.0}, z[] = {0.290196, 0.309804, 0.301961, 1.0};
    // Only the first colour is shifted, by 0.0005: 0.376471 is stored as 0.376971 and must still
    // be recognised, so the comparison needs a tolerance.
    for (int i = 0; i < 4; i++)
        atom_setfloat(c1 + i, a[i] + 0.0005), atom_setfloat(c2 + i, z[i]);
    dictionary_appendatoms(old, S("bgfillcolor_color1"), 4, c1);
    dictionary_appendatoms(old, S("bgfillcolor_color2"), 4, c2);
    EXPECT_FALSE(fill_isvek7default(old));   // no angle or proportion
    dictionary_appendfloat(old, S("bgfillcolor_angle"), 270);
    dictionary_appendfloat(old, S("bgfillcolor_proportion"), 0.395);
    EXPECT_TRUE(fill_isvek7default(old));
    // A template patcher carrying the old default leaves the fill alone.
    dictionary_appendsym(old, S("subpatcher_template"), S("tmpl"));
    _jbox *untouched = make_box(p);
    // The record matches the old default and names a template, so the box must go on inheriting
    // its fill.
    fill_fromdictionary(untouched, S("bgfillcolor"), old, 1);
    EXPECT_TRUE(object_attr_getinherited(untouched, S("bgfillcolor")));
    object_free(old);
    free_patcher(p);
}

// A box's fill attribute as the drawing source: the gradient answers its
// pattern, a plain colour answers none and paints, no fill sets nothing.
TEST(FillAttribute, TheDrawingLayerTakesTheFillAsItsSource)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    t_jgraphics *g = jgraphics_create(s);
    _rect area = {0, 0, 10, 10};
    t_jpattern *gradient = jgraphics_attr_setfill(b, g, S("bgfillcolor"), &area);
    EXPECT_NE(gradient, nullptr);
    // The returned pattern belongs to the caller, who has to destroy it.
    jgraphics_pattern_destroy(gradient);

    set(b, "bgfillcolor", {0, 1, 0, 1});
    // Null doesn't mean failure here: the colour has become the context's source, which the
    // rectangle painted next and the pixel read back confirm.
    EXPECT_EQ(jgraphics_attr_setfill(b, g, S("bgfillcolor"), &area), nullptr);
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
    _jrgba px = {};
    jgraphics_image_surface_get_pixel(s, 5, 5, &px);
    EXPECT_EQ(vec(px), (std::vector<double>{0, 1, 0, 1}));
    // An unknown attribute also answers null, so the return value alone can't tell a plain colour
    // from no fill.
    EXPECT_EQ(jgraphics_attr_setfill(b, g, S("nosuchfill"), &area), nullptr);
    // The context draws on the surface, so it goes first.
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    free_patcher(p);
}
