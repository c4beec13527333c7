// Fills held by box attributes: a rectangle filled from the attribute (the
// translation kept, a gradient laid out from the rectangle's corner), the
// transformed source, and the colour along a gradient.
#include "graphics/colorattr.h"
#include "kernel/data/dictionary.h"
#include "style/style.h"
#include "drawtest.h"

#include <cmath>

using drawtest::Canvas;

namespace {

struct Filled {
    object ob;
    _dictionary *fill;
};

// The caller may pass a null *av, in which case the atom is allocated here; an atom it already
// supplies is reused. The atom is set from x->fill itself, so the dictionary must outlive the box.
t_vek_err fill_get(Filled *x, void *, long *ac, atom **av)
{
    if (!*av)
        *av = (atom *)sysmem_newptr(sizeof(atom));
    *ac = 1;
    atom_setobj(*av, x->fill);
    return VEK_ERR_NONE;
}

// An object whose attribute "bgfill" holds the fill dictionary d.
Filled *filled(_dictionary *d)
{
    // The static initialiser runs on the first call only, so the class is registered once and
    // later boxes share it.
    static vekclass *c = [] {
        vekclass *k = class_new("attrfilltest", nullptr, nullptr, sizeof(Filled), nullptr, ATOM_CANT, 0);
        class_addattr(k, attribute_new("bgfill", gensym("atom"), 0, (method)fill_get, nullptr));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (Filled *)object_alloc(c);
    x->fill = d;
    return x;
}

void put(_dictionary *d, const char *key, std::initializer_list<double> v)
{
    // Sized up front because the loop writes by index: {0, 0.5} gives two atoms, set at 0 and 1.
    std::vector<atom> av(v.size());
    size_t i = 0;
    for (double f : v)
        atom_setfloat(&av[i++], f);
    dictionary_appendatoms(d, gensym(key), (long)av.size(), av.data());
}

_dictionary *plain(double r, double g, double b)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("color"));
    put(d, "color", {r, g, b, 1});
    return d;
}

// Red to blue, left to right: the points are fractions of the rectangle, so x runs from 0 to 1 at
// half height.
_dictionary *gradient()
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    put(d, "color1", {1, 0, 0, 1});
    put(d, "color2", {0, 0, 1, 1});
    put(d, "pt1", {0, 0.5});
    put(d, "pt2", {1, 0.5});
    dictionary_appendfloat(d, gensym("proportion"), 0.5);
    return d;
}

// Owns the dictionary and the box. The box only points at the dictionary, so the destructor frees
// the box first.
struct Fixture {
    explicit Fixture(_dictionary *d) : dict(d), box(filled(d)) {}
    ~Fixture()
    {
        object_free(box);
        object_free(dict);
    }
    _dictionary *dict;
    Filled *box;
};

} // namespace

TEST(AttributeFill, APlainFillFillsExactlyTheRectangleAndKeepsTheTranslation)
{
    Fixture f(plain(0, 1, 0));
    Canvas c(40, 40);
    // Covers x 10 to 17 and y 10 to 15, so (17, 15) is the last pixel inside, while column 18 and
    // row 16 must stay transparent.
    _rect r = {10, 10, 8, 6};
    jgraphics_attr_fillrect(f.box, c.g, gensym("bgfill"), &r);
    EXPECT_EQ(c.at(10, 10), juce::Colour(0, 255, 0));
    EXPECT_EQ(c.at(17, 15), juce::Colour(0, 255, 0));
    EXPECT_EQ(c.at(18, 10).getAlpha(), 0);
    EXPECT_EQ(c.at(10, 16).getAlpha(), 0);
    // The user origin must still map to device (0, 0); a translation left behind by the fill would
    // show up here.
    double x = 0, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(jgraphics_attr_setfill(f.box, c.g, gensym("bgfill"), &r), nullptr) << "a plain colour has no pattern";
}

TEST(AttributeFill, AGradientIsLaidOutFromTheRectanglesCorner)
{
    Fixture f(gradient());
    Canvas c(60, 20);
    // Equal sizes at different corners, so pixel (dx, 5) of the left one corresponds to (40 + dx,
    // 15) of the right one.
    _rect left = {0, 0, 20, 10}, right = {40, 10, 20, 10};
    jgraphics_attr_fillrect(f.box, c.g, gensym("bgfill"), &left);
    jgraphics_attr_fillrect(f.box, c.g, gensym("bgfill"), &right);
    for (int dx : {1, 10, 18}) {
        const juce::Colour a = c.at(dx, 5), b = c.at(40 + dx, 15);
        EXPECT_NEAR(a.getRed(), b.getRed(), 2) << dx;
        EXPECT_NEAR(a.getBlue(), b.getBlue(), 2) << dx;
    }
    // The comparison above would also pass for two identical flat fills; these check that red
    // really runs to blue.
    EXPECT_GT(c.at(41, 15).getRed(), 200);
    EXPECT_GT(c.at(58, 15).getBlue(), 200);
}

TEST(AttributeFill, TransformsChangeTheSourceNotTheAttributeAndAlphaIsExact)
{
    Fixture f(plain(1, 1, 1));
    Canvas c(10, 10);
    _dictionary *t = dictionary_new();
    dictionary_appendfloat(t, gensym("darker"), 0.5);
    dictionary_appendfloat(t, gensym("withalpha"), 0.3);
    _rect r = {0, 0, 10, 10};
    EXPECT_EQ(jgraphics_attr_setfill_transformed(f.box, c.g, gensym("bgfill"), &r, t), nullptr);
    auto *src = dynamic_cast<jpattern_solid *>(c.g->state->pattern);
    ASSERT_NE(src, nullptr);
    // 0.3 * 255 is 76.5, so an alpha rounded to 8 bits would miss this exact value, whereas the
    // darkened red below must be a whole number of 255ths.
    EXPECT_DOUBLE_EQ(src->alpha, 0.3);
    EXPECT_LT(src->red, 0.9);
    EXPECT_NEAR(src->red * 255, std::round(src->red * 255), 1e-9) << "darkened on the 8-bit form";
    _fillspec fs;
    ASSERT_EQ(object_attr_getfillspec(f.box, gensym("bgfill"), &fs), VEK_ERR_NONE);
    EXPECT_EQ(fs.color.red, 1) << "the attribute keeps its colour";
    object_free(t);
}

TEST(AttributeFill, TheColourAlongAGradientEndsAtItsColours)
{
    _fillspec fs = {};
    fs.isgradient = 1;
    fs.color1 = {0, 0, 0, 1};
    fs.color2 = {1, 1, 1, 1};
    fs.pt1 = {0, 0};
    fs.pt2 = {1, 0};
    struct {
        double at, grey;
    } cases[] = {{0.5, 128 / 255.0}, {-1, 0}, {2, 1}, {0, 0}, {1, 1}};
    for (const auto &k : cases) {
        // Starts outside the colour range so that a component left unwritten fails the checks.
        _jrgba out = {-1, -1, -1, -1};
        fillspec_getfillcolor_atposition(&fs, k.at, &out);
        EXPECT_NEAR(out.red, k.grey, 1.5 / 255) << k.at;
        EXPECT_EQ(out.red, out.blue) << k.at;
        EXPECT_EQ(out.alpha, 1) << k.at;
    }
    // color1 and color2 are still set, so a green of 0.5 at 0.9 shows that the plain colour is
    // used and the position ignored.
    fs.isgradient = 0;
    fs.color = {0.25, 0.5, 0.75, 1};
    _jrgba out;
    fillspec_getfillcolor_atposition(&fs, 0.9, &out);
    EXPECT_EQ(out.green, 0.5);
}
