// The scripted drawing object's text and SVG: font messages and queries,
// the "mgraphics_svg" companion (SVG text, files, colour maps) and
// "svg_render".
#include "graphics/mgraphics.h"
#include "drawtest.h"

#include "tests/support/atoms.h"
#include "tests/support/tempfolder.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"

#include <string>
#include <vector>

using vektest::AO;
using vektest::atoms_of;

namespace {

// Drives live objects by message name and checks the returned atoms, the posted errors or the
// pixels left on the drawing surface. Instance creates the object, forwards messages to it and
// frees it at the end of its scope, so fonts and surfaces reached through it must not be used
// afterwards. An "mgraphics_svg" instance holds a parsed drawing and its colour map, and a
// "mgraphics" instance renders it when given the object as an argument. The shared SVG is solid
// red over 10 by 8, so (5, 4) lies inside it and (15, 4) outside.
const char *kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"8\">"
    "<rect x=\"0\" y=\"0\" width=\"10\" height=\"8\" fill=\"#ff0000\"/></svg>";

struct Instance {
    Instance(const char *cls, std::vector<atom> args)
    {
        mgraphics_initclass();
        o = (object *)object_new_typed(gensym("nobox"), gensym(cls), (long)args.size(), args.data());
    }
    ~Instance() { object_free(o); }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    // The error code is dropped unless err is given, so a test of a failing message has to pass
    // it.
    atom ask(const char *msg, std::vector<atom> args = {}, t_vek_err *err = nullptr) const
    {
        atom rv;
        t_vek_err e = object_method_typed(o, gensym(msg), (long)args.size(), args.data(), &rv);
        if (err)
            *err = e;
        return rv;
    }
    std::vector<double> floats(const char *msg, std::vector<atom> args = {}) const
    {
        return drawtest::floats_of(ask(msg, args));
    }
    // Nothing checks the class, so this and at() are for instances made from "mgraphics", not for
    // the SVG companion.
    t_mgraphics *drawing() const { return (t_mgraphics *)o; }
    juce::Colour at(int x, int y) const { return drawing()->surface->image.getPixelAt(x, y); }
    object *o;
};

// How many pixels are more than half covered.
int inked(t_jsurface *s)
{
    // The comparison adds 0 or 1 for each pixel: alpha 128 counts, alpha 127 does not.
    int n = 0;
    for (int y = 0; y < s->image.getHeight(); y++)
        for (int x = 0; x < s->image.getWidth(); x++)
            n += s->image.getPixelAt(x, y).getAlpha() > 127;
    return n;
}

std::vector<atom> text(const char *t) { return {vektest::AS(t)}; }

TEST(MGraphicsText, FontsSizesAndMeasures)
{
    Instance d("mgraphics", atoms_of("80 40"));
    d.ask("set_font_size", atoms_of("20"));
    d.ask("select_font_face", atoms_of("Arial italic bold"));
    // The pointer is read again after the second face change without being fetched anew, so the
    // font has to stay in place within the state.
    t_jfont *font = &d.drawing()->g->state->font;
    EXPECT_EQ(jfont_get_slant(font), JGRAPHICS_FONT_SLANT_ITALIC);
    EXPECT_EQ(jfont_get_weight(font), JGRAPHICS_FONT_WEIGHT_BOLD);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(font), 20);  // the size is kept
    // Leaving out "italic" brings the slant back to normal: a new face replaces the old style and
    // does not add to it.
    d.ask("select_font_face", atoms_of("Arial bold"));
    EXPECT_EQ(jfont_get_slant(font), JGRAPHICS_FONT_SLANT_NORMAL);

    std::vector<double> extents = d.floats("font_extents");
    ASSERT_EQ(extents.size(), 3u);
    EXPECT_GT(extents[0], 10);
    // The third value is about the sum of the first two, with one unit of slack.
    EXPECT_NEAR(extents[2], extents[0] + extents[1], 1);
    std::vector<double> one = d.floats("text_measure", text("W")), two = d.floats("text_measure", text("WW"));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_GT(one[0], 5);
    EXPECT_NEAR(two[0], 2 * one[0], 1);
    t_vek_err err;
    d.ask("text_measure", {}, &err);
    EXPECT_EQ(err, VEK_ERR_GENERIC);

    atom fonts = d.ask("getfontlist");
    ASSERT_TRUE(atomisatomarray(&fonts));
    EXPECT_GT(atomarray_getsize((_atomarray *)atom_getobj(&fonts)), 0);
    // The returned array belongs to the caller and is freed once its size has been read.
    object_free(atom_getobj(&fonts));

    d.ask("set_source_rgb", atoms_of("0 0 0"));
    d.ask("move_to", atoms_of("2 30"));
    d.ask("show_text", text("WWW"));
    // The limit is loose so that the result does not hang on the exact glyph shapes.
    EXPECT_GT(inked(d.drawing()->surface), 20);
    // Starts afresh, so that the extents below come from the text outline alone.
    d.ask("new_path");
    d.ask("move_to", atoms_of("2 30"));
    d.ask("text_path", text("W"));
    std::vector<double> box = d.floats("fill_extents");
    ASSERT_EQ(box.size(), 4u);
    EXPECT_GT(box[2] - box[0], 5);

    // Built around another object instead of a width and height, this one answers font queries
    // with an error. It is declared after d and so is destroyed before it.
    Instance boxed("mgraphics", {AO(d.o)});
    boxed.ask("font_extents", {}, &err);
    EXPECT_EQ(err, VEK_ERR_GENERIC);
}

TEST(MGraphicsText, SvgFromTextAndFiles)
{
    // Must exist before the first failing message, or its post would be missed.
    PostCapture posts;
    Instance svg("mgraphics_svg", text(kRedSquare));
    EXPECT_EQ(object_attr_getlong(svg.o, gensym("loaded")), 1);
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(svg.o, gensym("size"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getfloat(av), 10);
    EXPECT_EQ(atom_getfloat(av + 1), 8);
    sysmem_freeptr(av);

    atom rv = svg.ask("setsvg", text("nosuch.svg"));
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_TRUE(posts.contains("could not locate svg file: nosuch.svg", 1));
    EXPECT_EQ(object_attr_getlong(svg.o, gensym("loaded")), 0);
    // The pointer was freed above, so both values are cleared before the attribute is asked for
    // again. The size now reads 0: a failed load also drops the drawing held before.
    ac = 0, av = nullptr;
    object_attr_getvalueof(svg.o, gensym("size"), &ac, &av);
    EXPECT_EQ(atom_getfloat(av), 0);
    sysmem_freeptr(av);
    // Text that starts like markup is parsed as XML and not looked up as a file, as the different
    // message shows.
    rv = svg.ask("setsvg", text("<svg <<<"));
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_TRUE(posts.contains("could not create svg object from XML string", 1));

    vektest::TempFolder folder("vek-mgsvg");
    folder.file("square.svg", kRedSquare);
    folder.file("broken.svg", "not a drawing");
    // Bare file names are found through the search path. broken.svg is located and then fails to
    // parse, which gives a different message from a missing file.
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
    rv = svg.ask("setsvg", text("square.svg"));
    EXPECT_EQ(atom_getlong(&rv), 1);
    rv = svg.ask("setsvg", text("broken.svg"));
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_TRUE(posts.contains("could not create svg object for file: broken.svg", 1));
}

TEST(MGraphicsText, SvgRenderRecolouredCopiesAndTemporaries)
{
    Instance d("mgraphics", atoms_of("40 20"));
    Instance svg("mgraphics_svg", text(kRedSquare));
    d.ask("svg_render", {AO(svg.o)});
    EXPECT_EQ(d.at(5, 4), juce::Colours::red);
    EXPECT_EQ(d.at(15, 4).getAlpha(), 0);

    svg.ask("mapcolor", atoms_of("1 0 0 1 0 0 1"));  // seven numbers: nothing
    std::vector<atom> args = {AO(svg.o)};
    // Left 20, top 0, width 20, height 16: the drawing is doubled, so pixel (30, 10) shows its
    // point (5, 5).
    for (double v : {20.0, 0.0, 20.0, 16.0})
        args.push_back(vektest::AF(v));
    d.ask("svg_render", args);
    EXPECT_EQ(d.at(30, 10), juce::Colours::red);
    // The first four numbers are the colour to replace and the last four its replacement: opaque
    // red becomes opaque blue.
    svg.ask("mapcolor", atoms_of("1 0 0 1 0 0 1 1"));
    d.ask("svg_render", args);
    EXPECT_EQ(d.at(30, 10), juce::Colours::blue);
    // The map stays for a drawing loaded later; mapreset drops it.
    svg.ask("setsvg", text(kRedSquare));
    d.ask("svg_render", {AO(svg.o)});
    EXPECT_EQ(d.at(5, 4), juce::Colours::blue);
    // Red returns without loading the SVG again, so the recolouring never altered the loaded
    // drawing itself.
    svg.ask("mapreset");
    d.ask("svg_render", {AO(svg.o)});
    EXPECT_EQ(d.at(5, 4), juce::Colours::red);

    Instance other("mgraphics", atoms_of("20 20"));
    // SVG text stands in for a companion object here.
    other.ask("svg_render", text(kRedSquare));
    EXPECT_EQ(other.at(9, 7), juce::Colours::red);
    EXPECT_EQ(other.at(11, 9).getAlpha(), 0);
}

}  // namespace
