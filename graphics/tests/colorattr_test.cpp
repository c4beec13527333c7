// Colour attribute accessors, theme colours as toolkit colours, the image
// file type table and the retired drawing settings.
#include "graphics/colorattr.h"
#include "style/jcolor.h"
#include "drawtest.h"

#include "tests/support/atoms.h"

#include <cstddef>
#include <vector>

namespace {

// Sends values to colour attributes by name and reads the object's fields directly to see where
// they landed. One class, built on first use, wires an attribute to each four-double field with
// different accessors and alias settings; the tests allocate their own objects from it, so the
// fields start at zero. The remaining tests look up registered theme colours as JUCE colours, and
// check the file type table and the messages of the retired settings.
struct Painted {
    object ob;
    double color[4];
    double bgcolor[4];
    double legacy[4];
    double rgba[4];
    double styled[4];
    double aliased[4];
    double plainalias[4];
};

vekclass *painted_class()
{
    // The static initialiser runs once, so the tests share one class and it is registered a single
    // time.
    static vekclass *c = [] {
        vekclass *k = class_new("colorattrtest", nullptr, nullptr, sizeof(Painted), nullptr, ATOM_CANT, 0);
        auto colour = [k](const char *name, size_t offset, method get, method set) {
            class_addattr(k, attr_offset_array_new(name, gensym("float64"), 4, 0, get, set, -1, (long)offset));
        };
        colour("color", offsetof(Painted, color), (method)jgraphics_attr_getrgba, (method)jgraphics_attr_setrgb_alias);
        colour("bgcolor", offsetof(Painted, bgcolor), nullptr, nullptr);
        colour("legacy", offsetof(Painted, legacy), nullptr, (method)jgraphics_attr_setrgb_alias);
        // The attribute has to be on the class before a setting can be attached to it by name,
        // hence each parse call follows its colour call.
        class_attr_addattr_parse(k, "legacy", "stylealias", gensym("symbol"), 0, "bgcolor");
        colour("rgba", offsetof(Painted, rgba), nullptr, (method)jgraphics_attr_setrgba);
        colour("styled", offsetof(Painted, styled), nullptr, (method)jgraphics_attr_setrgba);
        class_attr_addattr_parse(k, "styled", "style", gensym("symbol"), 0, "rgba");
        colour("aliased", offsetof(Painted, aliased), nullptr, (method)jgraphics_attr_setrgba);
        // This alias leads to an attribute that has a style setting, so a value set here is
        // redirected. The alias of plainalias leads to bgcolor, which has none, and its value
        // stays in its own field.
        class_attr_addattr_parse(k, "aliased", "alias", gensym("symbol"), 0, "styled");
        colour("plainalias", offsetof(Painted, plainalias), nullptr, (method)jgraphics_attr_setrgba);
        class_attr_addattr_parse(k, "plainalias", "alias", gensym("symbol"), 0, "bgcolor");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Turns a field into a vector, so that one comparison covers four components and a failure prints
// them.
std::vector<double> values(const double *v) { return {v[0], v[1], v[2], v[3]}; }

TEST(ColourAttributes, LegacyIntegerColoursAreClampedAndFollowTheirAlias)
{
    Painted *p = (Painted *)object_alloc(painted_class());
    struct Case {
        const char *args;
        std::vector<double> rgba;
    } cases[] = {{"255 128 0", {1.0, 128 / 255.0, 0.0, 1.0}}, {"300 -5", {1.0, 0.0, 0.0, 1.0}}, {"", {0, 0, 0, 1}}};
    for (const Case &c : cases) {
        std::vector<atom> av = vektest::atoms_of(c.args);
        object_attr_setvalueof(p, gensym("color"), (long)av.size(), av.data());
        EXPECT_EQ(values(p->color), c.rgba) << c.args;
    }
    EXPECT_NEAR(p->color[1], 0.0, 1e-12);

    std::vector<atom> orange = vektest::atoms_of("255 128 0");
    object_attr_setvalueof(p, gensym("legacy"), 3, orange.data());
    EXPECT_EQ(values(p->bgcolor), (std::vector<double>{1.0, 128 / 255.0, 0.0, 1.0}));
    // The value went to bgcolor through the stylealias setting, and the attribute's own field was
    // left at zero.
    EXPECT_EQ(values(p->legacy), (std::vector<double>{0, 0, 0, 0}));

    // The getter reads the field, into the caller's atoms or new ones.
    p->color[0] = 0.25;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(p, gensym("color"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), 0.25);
    EXPECT_EQ(atom_gettype(av + 3), ATOM_FLOAT);
    // A null pointer and zero count made the getter allocate the atoms, so they are the caller's
    // to free.
    sysmem_freeptr(av);
    void *attr = object_attr_get(p, gensym("color"));
    // The pointer is cleared because its memory has just been freed. The attribute passed next is
    // a real one, which leaves the null object as the cause of the error.
    ac = 0, av = nullptr;
    EXPECT_EQ(jgraphics_attr_getrgba(nullptr, attr, &ac, &av), VEK_ERR_GENERIC);

    const _jrgba blue = {0, 0, 1, 0.5};
    EXPECT_EQ(object_attr_setjrgba(p, gensym("bgcolor"), &blue), VEK_ERR_NONE);
    EXPECT_EQ(values(p->bgcolor), (std::vector<double>{0, 0, 1, 0.5}));
    object_free(p);
}

// The colour setter writes the field (missing green and blue 0, missing
// alpha 1), and an alias naming a style attribute takes the value instead.
TEST(ColourAttributes, TheColourSetterWritesTheFieldOrItsStyledAlias)
{
    Painted *p = (Painted *)object_alloc(painted_class());
    const struct {
        const char *attr, *args;
        // Where the value is expected to arrive, which for the redirected attribute is another
        // field than the one it names.
        const double *field;
        std::vector<double> rgba;
    } cases[] = {{"rgba", "0.5 0.25 1 0.75", p->rgba, {0.5, 0.25, 1, 0.75}},
                 {"rgba", "0.5", p->rgba, {0.5, 0, 0, 1}},
                 {"aliased", "0.2 0.4 0.6 0.8", p->styled, {0.2, 0.4, 0.6, 0.8}},
                 {"plainalias", "0.1 0.1 0.1", p->plainalias, {0.1, 0.1, 0.1, 1}}};
    for (const auto &c : cases) {
        std::vector<atom> av = vektest::atoms_of(c.args);
        object_attr_setvalueof(p, gensym(c.attr), (long)av.size(), av.data());
        EXPECT_EQ(values(c.field), c.rgba) << c.attr << " " << c.args;
    }
    EXPECT_EQ(values(p->aliased), (std::vector<double>{0, 0, 0, 0})) << "the alias took the value";
    // This holds because the object is new and no case above writes to bgcolor itself.
    EXPECT_EQ(values(p->bgcolor), (std::vector<double>{0, 0, 0, 0})) << "an alias without a style setting took it";
    EXPECT_EQ(jgraphics_attr_setrgba(nullptr, object_attr_get(p, gensym("rgba")), 0, nullptr), VEK_ERR_GENERIC);
    object_free(p);
}

// Theme colours come from the colour registry: one with both colours, one
// without an off colour (bit 0 of its flags).
TEST(ColourAttributes, ThemeColoursAsToolkitColours)
{
    jcolor_initclass();
    const _jrgba on = {1.0, 0.5, 0.25, 0.75}, off = {0.1, 0.2, 0.3, 1.0};
    jcolor_new(gensym("test_both"), &on, &off, 0, nullptr, nullptr, nullptr);
    // The flag value 1 goes together with the null off colour.
    jcolor_new(gensym("test_onlyon"), &on, nullptr, 1, nullptr, nullptr, nullptr);
    // Green serves as a marker: if it is still there after a lookup, the call did not write to
    // that colour.
    juce::Colour first = juce::Colours::green, second = juce::Colours::green;
    jcolor_getjucecolors(gensym("test_nosuchcolour"), first, second);
    EXPECT_EQ(first, juce::Colours::green);
    jcolor_getjucecolors(gensym("test_both"), first, second);
    // Components are cut, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
    // 63. The direct conversion juce_color_from_jrgba gives 128 and 64 for the same inputs.
    EXPECT_EQ(first, juce::Colour((juce::uint8)255, 127, 63, 0.75f));
    EXPECT_EQ(second, juce::Colour((juce::uint8)25, 51, 76, 1.0f));
    // The previous lookup left its off colour here, so the marker is set again.
    second = juce::Colours::green;
    jcolor_getjucecolors(gensym("test_onlyon"), first, second);
    EXPECT_EQ(second, juce::Colours::green);
}

TEST(ColourAttributes, FileTypesAndRetiredSettings)
{
    long count = 0;
    t_fourcc *types = nullptr;
    // Starts at 1 so that the 0 checked below must have been written by the call. It tells the
    // caller not to free the table.
    char mustfree = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &mustfree);
    // Stops the test on a wrong count, since the lines below index up to entry 33.
    ASSERT_EQ(count, 34);
    EXPECT_EQ(mustfree, 0);
    EXPECT_EQ(types[7], types[30]);  // 'FLI ' stands twice
    EXPECT_EQ(types[24], VEK_FOURCC('P', 'N', 'G', ' '));
    EXPECT_EQ(types[33], VEK_FOURCC('s', 'v', 'g', ' '));

    PostCapture posts;
    jgraphics_setdebugrepaints(1);
    jgraphics_setcoalescerepaintrectangles(0);
    jgraphics_settriggerrepaintsfrommainthread(1);
    jgraphics_setscrollmultiplier(2.5);
    // Four setters were called but three messages are expected: the scroll multiplier posts
    // nothing.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"debugrepaints message is no longer supported!",
                                                        "coalescerepaintrectangles message is no longer supported!",
                                                        "triggerrepaintsfrommainthread message is no longer supported!"}));
}

}  // namespace
