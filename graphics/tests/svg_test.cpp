// SVG drawings: reading shapes, paints and transforms, damaged and
// oversized input refused with a message, sizes, fitting into rectangles
// with and without the view box, files and the shared cache, and
// recoloured copies.
#include "drawtest.h"
#include "kernel/files/path.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/searchpath.h"
#include "kernel/symbol.h"
#include "tests/support/tempfolder.h"

#include <string>

using drawtest::Canvas;

namespace {

std::string svg(const std::string &body, const std::string &attrs = "width=\"40\" height=\"40\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attrs + ">" + body + "</svg>";
}

// Definitions of the shape `first` (id prefix + "0") and of groups prefix1 to
// prefixN, each using the level below ten times, and one use of the last:
// 10^levels copies of the shape.
std::string ten_uses_a_level(const std::string &first, const std::string &prefix, int levels)
{
    std::string text = "<defs>" + first;
    for (int i = 1; i <= levels; i++) {
        text += "<g id=\"" + prefix + std::to_string(i) + "\">";
        for (int j = 0; j < 10; j++)
            text += "<use xlink:href=\"#" + prefix + std::to_string(i - 1) + "\"/>";
        text += "</g>";
    }
    return text + "</defs><use xlink:href=\"#" + prefix + std::to_string(levels) + "\"/>";
}

struct Drawing {
    explicit Drawing(const std::string &text) : s(jsvg_create_from_xmlstring(text.c_str())) {}
    ~Drawing() { jsvg_destroy(s); }
    t_jsvg *s;
};

bool near(juce::Colour c, juce::uint32 argb)
{
    juce::Colour want(argb);
    return std::abs(c.getRed() - want.getRed()) < 8 && std::abs(c.getGreen() - want.getGreen()) < 8 &&
           std::abs(c.getBlue() - want.getBlue()) < 8 && std::abs(c.getAlpha() - want.getAlpha()) < 8;
}

}  // namespace

TEST(Svg, ShapesPaintsAndTransforms)
{
    Drawing d(svg("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#f00\"/>"
                  "<g fill=\"rgb(0,255,0)\" transform=\"translate(20 0)\"><circle cx=\"5\" cy=\"5\" r=\"5\"/></g>"
                  "<path d=\"M0 20 h10 v10 H0 z\" style=\"fill: blue\"/>"
                  "<path d=\"M20 20 l10 0 0 10 -10 0 Z\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>"
                  "<rect x=\"30\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\" opacity=\"0\"/>"
                  "<polygon points=\"30,30 40,30 40,40\" fill=\"#000000\" fill-opacity=\"0.5\"/>"
                  "<path d=\"M0 35 A5 5 0 0 0 10 35\" fill=\"orange\"/>"));
    ASSERT_TRUE(d.s);
    Canvas c(40, 40);
    jsvg_render(d.s, c.g);
    EXPECT_TRUE(near(c.at(5, 5), 0xFFFF0000));
    EXPECT_TRUE(near(c.at(25, 5), 0xFF00FF00));          // group fill, inherited, translated
    EXPECT_TRUE(near(c.at(5, 25), 0xFF0000FF));          // style declaration
    EXPECT_TRUE(near(c.at(20, 25), 0xFF000000));         // stroke only: the edge is drawn
    EXPECT_EQ(c.alpha(25, 25), 0);                       // ... the inside is not
    EXPECT_EQ(c.alpha(35, 5), 0);                        // opacity 0
    EXPECT_NEAR(c.alpha(38, 32), 128, 8);                // fill-opacity
    EXPECT_TRUE(near(c.at(5, 37), 0xFFFFA500));          // arc bulging down from y 35
    EXPECT_EQ(c.alpha(5, 33), 0);

    Canvas moved(40, 40);
    jgraphics_translate(moved.g, 10, 10);                // rendering goes through the user transform
    jsvg_render(d.s, moved.g);
    EXPECT_TRUE(near(moved.at(15, 15), 0xFFFF0000));
    EXPECT_EQ(moved.alpha(5, 5), 0);

    Drawing grad(svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                     "<stop offset=\"100%\" stop-color=\"blue\"/></linearGradient></defs>"
                     "<rect width=\"40\" height=\"40\" fill=\"url(#g)\"/>"));
    Canvas gc(40, 40);
    jsvg_render(grad.s, gc.g);
    EXPECT_GT(gc.at(1, 20).getRed(), 230);
    EXPECT_GT(gc.at(38, 20).getBlue(), 230);

    // Before the first stop its colour holds.
    Drawing late(svg("<defs><linearGradient id=\"g\"><stop offset=\"50%\" stop-color=\"red\"/>"
                     "<stop offset=\"100%\" stop-color=\"blue\"/></linearGradient></defs>"
                     "<rect width=\"40\" height=\"40\" fill=\"url(#g)\"/>"));
    Canvas lc(40, 40);
    jsvg_render(late.s, lc.g);
    EXPECT_TRUE(near(lc.at(2, 20), 0xFFFF0000));
    EXPECT_TRUE(near(lc.at(18, 20), 0xFFFF0000)) << lc.at(18, 20).toDisplayString(true);

    // A gradient squeezed under a pixel is drawn as its end colour.
    Drawing thin(svg("<defs><linearGradient id=\"g\" x1=\"0.5\" x2=\"0.5001\"><stop offset=\"0\" stop-color=\"red\"/>"
                     "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>"
                     "<rect width=\"40\" height=\"40\" fill=\"url(#g)\"/>"));
    Canvas tc(40, 40);
    jsvg_render(thin.s, tc.g);
    EXPECT_TRUE(near(tc.at(1, 20), 0xFF0000FF));
    EXPECT_TRUE(near(tc.at(38, 20), 0xFF0000FF));

    // One stretched past what the renderer can count: its colour where the shape is.
    Drawing wide(svg("<defs><linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"-1e9\" x2=\"1e9\">"
                     "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                     "</defs><rect width=\"40\" height=\"40\" fill=\"url(#g)\"/>"));
    Canvas wc(40, 40);
    jsvg_render(wide.s, wc.g);
    EXPECT_TRUE(near(wc.at(1, 20), 0xFF800080)) << wc.at(1, 20).toDisplayString(true);
    EXPECT_TRUE(near(wc.at(38, 20), 0xFF800080));
}

TEST(Svg, DamagedOrOversizedInputIsRefused)
{
    std::string deep;
    for (int i = 0; i < 100; i++)
        deep += "<g>";
    deep += "<rect width=\"5\" height=\"5\"/>";
    for (int i = 0; i < 100; i++)
        deep += "</g>";
    // Ten uses of the level below at each of eight levels: 10^8 shapes.
    const std::string laughs = ten_uses_a_level("<rect id=\"l0\" width=\"1\" height=\"1\"/>", "l", 8);
    // A path of 200 points used 10^4 times: two million points.
    std::string path = "<path id=\"p0\" d=\"M0 0";
    for (int i = 0; i < 199; i++)
        path += " L" + std::to_string(i % 10) + " " + std::to_string(i % 7);
    const std::string uses = ten_uses_a_level(path + "\"/>", "p", 4);
    std::string million = "<polyline fill=\"none\" points=\"";
    for (int i = 0; i <= 1000000; i++)
        million += i % 2 ? "1 1 " : "0 0 ";
    million += "\"/>";
    const std::string xlink = "width=\"10\" height=\"10\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    const struct { std::string text, reason; } cases[] = {
        {"<svg><rect", "jsvg: can't read SVG text: "},
        {"", "jsvg: can't read SVG text: no text"},
        {svg("<rect title=\"\xd3\xcd\"/>"), "jsvg: can't read SVG text: not UTF-8 text (at byte 76)"},
        {svg("<path d=\"M0 0 L 10 x\"/>"), "jsvg: can't read SVG text: bad path data"},
        {svg("<path d=\"10 10\"/>"), "jsvg: can't read SVG text: bad path data"},
        {svg("<path d=\"M0 0 L nan 1\"/>"), "jsvg: can't read SVG text: bad path data"},
        {svg("<polygon points=\"0 0 inf 1 2 2\"/>"), "jsvg: can't read SVG text: bad points"},
        {svg("<rect width=\"1\" height=\"1\" transform=\"translate(-infinity)\"/>"), "jsvg: can't read SVG text: bad transform"},
        {svg("<rect width=\"1\" height=\"1\" transform=\"spin(3)\"/>"), "jsvg: can't read SVG text: bad transform"},
        {svg(deep), "jsvg: can't read SVG text: nesting deeper than 64 elements"},
        {svg("<rect width=\"1\" height=\"1\"/>", "width=\"1000000\" height=\"10\""),
         "jsvg: can't read SVG text: declared size 1000000 x 10 is larger than 100000"},
        {svg("", "width=\"10\" height=\"1e30\""),
         "jsvg: can't read SVG text: declared size 10 x 1000000015047466219876688855040 is larger than 100000"},
        {svg("<rect width=\"1e9\" height=\"1\"/>"), "jsvg: can't read SVG text: drawing reaches beyond 100000 units"},
        {"<!DOCTYPE svg [<!ENTITY a \"aaaa\">]>" + svg("&a;"),
         "jsvg: can't read SVG text: entity declarations are not read"},
        {svg(laughs, xlink), "jsvg: can't read SVG text: more than 200000 elements"},
        {svg(uses, xlink), "jsvg: can't read SVG text: more than 1000000 path points"},
        {svg(million), "jsvg: can't read SVG text: more than 1000000 path points"},
        {svg("<g id=\"a\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#a\"/></g>", xlink),
         "jsvg: can't read SVG text: nesting deeper than 64 elements"},
        // Numbers within bounds that multiply past a float, in one transform or through nesting.
        {svg("<rect width=\"1\" height=\"1\" transform=\"scale(1e30) scale(1e30) scale(0)\"/>"),
         "jsvg: can't read SVG text: bad transform"},
        {svg("<g transform=\"scale(1e20)\"><rect width=\"1\" height=\"1\" transform=\"scale(1e20)\"/></g>"),
         "jsvg: can't read SVG text: drawing reaches beyond 100000 units"},
        // A shape of no area counts with its place.
        {svg("<g transform=\"translate(0 1e21)\"><path d=\"M0 0 L1 0\"/></g>"),
         "jsvg: can't read SVG text: drawing reaches beyond 100000 units"},
    };
    for (const auto &c : cases) {
        PostCapture posts;
        EXPECT_EQ(jsvg_create_from_xmlstring(c.text.c_str()), nullptr) << c.text.substr(0, 60);
        ASSERT_EQ(posts.lines().size(), 1u) << c.text.substr(0, 60);
        EXPECT_EQ(posts.lines()[0].text.rfind(c.reason, 0), 0u) << posts.lines()[0].text;
        EXPECT_EQ(posts.lines()[0].kind, 1);
    }
    // Malformed tags that once kept an XML reader looping: refused at once.
    const std::string soup = vektest::read_file(VEK_TEST_SOURCE_DIR "/fuzz/corpus/svg_fuzz/tag_soup.svg");
    ASSERT_FALSE(soup.empty());
    {
        PostCapture posts;
        EXPECT_EQ(jsvg_create_from_xmlstring(soup.c_str()), nullptr);
        EXPECT_EQ(posts.lines().size(), 1u);
    }

    // XML that is no SVG: a handle with nothing to draw, and no message.
    PostCapture posts;
    Drawing other("<html><body/></html>");
    ASSERT_TRUE(other.s);
    EXPECT_TRUE(posts.lines().empty());
    double w = -1, h = -1;
    jsvg_get_size(other.s, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    Canvas c;
    _rect r = {0, 0, 40, 40};
    jsvg_render(other.s, c.g);
    jgraphics_draw_jsvg(c.g, other.s, &r, 2, 1.0);
    EXPECT_TRUE(c.covered().isEmpty());
}

TEST(Svg, SizesAndFitting)
{
    Drawing d(svg("<rect width=\"100\" height=\"50\" fill=\"red\"/>", "width=\"100\" height=\"50\""));
    double w = 0, h = 0;
    jsvg_get_size(d.s, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    jsvg_get_size(nullptr, &w, nullptr);
    EXPECT_EQ(w, 0);

    Canvas c(100, 100);
    _rect none = {0, 0, 0, 100};
    jgraphics_draw_jsvg(c.g, d.s, &none, 0, 1.0);        // a zero-wide rectangle: nothing
    EXPECT_TRUE(c.covered().isEmpty());
    _rect r = {0, 0, 100, 100};
    jgraphics_draw_jsvg(c.g, d.s, &r, 0, 1.0);
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(0, 25, 100, 50));  // aspect kept, centred

    Canvas faint(100, 100);
    jgraphics_draw_jsvg(faint.g, d.s, &r, 0, 0.5);
    EXPECT_NEAR(faint.alpha(50, 50), 128, 4);

    // The view box: shapes reaching outside it are clipped with flag 2.
    Drawing box(svg("<rect x=\"10\" y=\"0\" width=\"30\" height=\"20\" fill=\"red\"/>",
                    "width=\"20\" height=\"20\" viewBox=\"0 0 20 20\""));
    Canvas clipped(100, 40);
    _rect square = {0, 0, 40, 40};
    jgraphics_draw_jsvg(clipped.g, box.s, &square, 2, 1.0);
    EXPECT_EQ(clipped.covered(), juce::Rectangle<int>(20, 0, 20, 40));
    Canvas bounds(100, 40);
    jgraphics_draw_jsvg(bounds.g, box.s, &square, 0, 1.0);   // fitted by what it draws
    EXPECT_EQ(bounds.covered().getWidth(), 40);

    // The fit ignores the user transform and keeps the zoom of the context.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 200);
    t_jgraphics *zoomed = jgraphics_create_zoomed(s, 2.0);
    jgraphics_translate(zoomed, 50, 50);
    jgraphics_draw_jsvg(zoomed, d.s, &r, 0, 1.0);
    _jrgba px;
    jgraphics_image_surface_get_pixel(s, 100, 60, &px);
    EXPECT_EQ(px.alpha, 1.0);
    jgraphics_image_surface_get_pixel(s, 100, 40, &px);
    EXPECT_EQ(px.alpha, 0.0);
    jgraphics_destroy(zoomed);
    jgraphics_surface_destroy(s);
}

// JUCE's edge table keeps room on every line of the clip for as many edge
// points as its fullest line, and a nearly flat edge puts up to 256 points
// on a line: forty thousand such edges piled on a line of a tall clip ask
// for more memory than there is, and the renderer fails with the
// allocation. Such a shape is left out (said once); drawn small, or beside
// it, everything else is drawn.
TEST(Svg, AShapeTooDenseToFillAtTheSizeDrawnIsLeftOutAndSaidOnce)
{
    std::string points;
    for (int i = 0; i < 40000; i++)
        points += i % 2 ? "0,50 " : "100,51 ";
    Drawing d(svg("<polygon points=\"" + points + "100,100 0,100\"/><rect width=\"10\" height=\"10\"/>",
                  "width=\"100\" height=\"100\""));
    ASSERT_TRUE(d.s);
    Canvas small(4, 4);
    _rect r4 = {0, 0, 4, 4};
    {
        PostCapture posts;
        jgraphics_draw_jsvg(small.g, d.s, &r4, 0, 1.0);
        EXPECT_TRUE(posts.lines().empty());
    }
    EXPECT_GT(small.covered_in_row(3), 0);
    Canvas large(1000, 1000);
    _rect r1000 = {0, 0, 1000, 1000};
    PostCapture posts;
    jgraphics_draw_jsvg(large.g, d.s, &r1000, 0, 1.0);
    jgraphics_draw_jsvg(large.g, d.s, &r1000, 2, 1.0);
    EXPECT_EQ(large.covered_in_row(950), 0);
    EXPECT_EQ(large.covered_in_row(50), 100) << "the rest of the drawing is drawn";
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "jsvg: a shape of the drawing is too dense to draw at this size and is left out");
}

// Only regular files are read: a named pipe (which would block the reader),
// a link to a device that never ends and a folder are refused by name,
// from a folder, by full path and through the cache.
TEST(Svg, FilesThatAreNotRegularAreRefusedByName)
{
    vektest::TempFolder t;
    t.fifo("icons/pipe.svg");
    t.link("icons/zero.svg", "/dev/zero");
    t.folder("icons/folder.svg");
    const short folder = path_new_from_folder(t.path("icons").c_str());
    const struct {
        const char *name, *refusal;
    } cases[] = {{"pipe.svg", "a named pipe, not a regular file"},
                 {"zero.svg", "a device, not a regular file"},
                 {"folder.svg", "a folder, not a regular file"}};
    for (const auto &c : cases) {
        const std::string said = "jsvg: can't read " + t.path("icons/") + c.name + ": " + c.refusal;
        for (bool full : {false, true}) {
            PostCapture posts;
            EXPECT_EQ(full ? jsvg_create_from_file(t.path(std::string("icons/") + c.name).c_str(), 0)
                           : jsvg_create_from_file(c.name, folder),
                      nullptr);
            ASSERT_EQ(posts.lines().size(), 1u) << c.name;
            EXPECT_EQ(posts.lines()[0].text, said);
        }
    }
    fileformat_init();
    path_init();
    path_searchpath_clear();
    path_searchpath_add(folder, 0);
    t_jsvg *cached = nullptr;
    {
        PostCapture posts;
        jsvg_load_cached(gensym("pipe.svg"), &cached);
    }
    EXPECT_EQ(cached, nullptr);
    jgraphics_shutdown();
    path_searchpath_clear();
}

TEST(Svg, FilesAndTheCache)
{
    vektest::TempFolder t;
    const std::string file = t.file("icons/dot.svg", svg("<circle cx=\"20\" cy=\"20\" r=\"10\" fill=\"red\"/>"));
    t_jsvg *direct = jsvg_create_from_file(file.c_str(), 0);
    ASSERT_TRUE(direct);
    jsvg_destroy(direct);
    EXPECT_EQ(jsvg_create_from_file(t.path("icons/none.svg").c_str(), 0), nullptr);

    // A bundle's resource of type "svg"; missing and empty resources give none.
    t.file("bundle/Resources/badge.svg", svg("<rect width=\"4\" height=\"4\"/>"));
    t.file("bundle/Resources/empty.svg", "");
    t_jsvg *res = jsvg_create_from_resource(t.path("bundle").c_str(), "badge");
    EXPECT_TRUE(res);
    jsvg_destroy(res);
    EXPECT_EQ(jsvg_create_from_resource(t.path("bundle").c_str(), "absent"), nullptr);
    EXPECT_EQ(jsvg_create_from_resource(t.path("bundle").c_str(), "empty"), nullptr);

    fileformat_init();
    path_init();
    path_searchpath_clear();
    short folder = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_frompathname(t.path("icons").c_str(), &folder, name), 0);
    path_searchpath_add(folder, 0);
    t_jsvg *first = nullptr, *again = nullptr, *missing = nullptr;
    jsvg_load_cached(gensym("dot.svg"), &first);
    ASSERT_TRUE(first);
    jsvg_load_cached(gensym("dot.svg"), &again);
    EXPECT_EQ(again, first);                             // parsed once, shared
    jsvg_load_cached(gensym("absent.svg"), &missing);
    EXPECT_EQ(missing, nullptr);                         // not found: untouched, no message

    t.file("icons/dot.svg", svg("<rect width=\"40\" height=\"40\" fill=\"blue\"/>"));
    jsvg_uncache_drawable(gensym("dot.svg"));
    t_jsvg *reread = nullptr;
    jsvg_load_cached(gensym("dot.svg"), &reread);
    ASSERT_TRUE(reread);
    Canvas c;
    jsvg_render(reread, c.g);
    EXPECT_TRUE(near(c.at(2, 2), 0xFF0000FF));            // read from the file again
    t_jsvg *fromfolder = jsvg_create_from_file("dot.svg", folder);
    EXPECT_TRUE(fromfolder);
    jsvg_destroy(fromfolder);
    jgraphics_shutdown();                                // frees every cached drawing
    t_jsvg *after = nullptr;
    jsvg_load_cached(gensym("dot.svg"), &after);
    EXPECT_TRUE(after);
    jgraphics_shutdown();
    path_searchpath_clear();
}

TEST(Svg, RecolouredCopies)
{
    Drawing d(svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                  "<stop offset=\"1\" stop-color=\"#00ff00\"/></linearGradient></defs>"
                  "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
                  "<rect x=\"10\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>"
                  "<rect y=\"20\" width=\"40\" height=\"10\" fill=\"url(#g)\"/>"
                  "<rect x=\"20\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"4\"/>"
                  "<rect x=\"30\" width=\"10\" height=\"10\" fill=\"#ff0000\" fill-opacity=\"0\"/>"));
    const _jrgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1}, white = {1, 1, 1, 1};

    t_jsvg_remap *map = jsvg_remap_create(d.s);
    jsvg_remap_addcolor(map, &red, &blue);
    t_jsvg *mapped = nullptr;
    jsvg_remap_perform(map, &mapped);
    Canvas m;
    jsvg_render(mapped, m.g);
    EXPECT_TRUE(near(m.at(5, 5), 0xFF0000FF));            // red fill became blue
    EXPECT_TRUE(near(m.at(15, 5), 0xFF00FF00));           // green stays
    EXPECT_GT(m.at(0, 25).getBlue(), 230);               // the red gradient stop too
    EXPECT_TRUE(near(m.at(20, 5), 0xFF0000FF));           // and the red stroke
    jsvg_destroy(mapped);
    jsvg_remap_destroy(map);

    t_jsvg_remap *single = jsvg_remap_create(d.s);
    jsvg_remap_addsinglecolor(single, &white);
    t_jsvg *whitened = nullptr;
    jsvg_remap_perform(single, &whitened);
    Canvas s;
    jsvg_render(whitened, s.g);
    EXPECT_TRUE(near(s.at(5, 5), 0xFFFFFFFF));
    EXPECT_TRUE(near(s.at(15, 5), 0xFFFFFFFF));
    EXPECT_GT(s.at(0, 25).getRed(), 230);                // gradients keep their colours
    EXPECT_LT(s.at(0, 25).getGreen(), 30);
    EXPECT_EQ(s.alpha(25, 5), 0);                        // "none" stays none
    EXPECT_EQ(s.alpha(35, 5), 0);                        // a transparent colour stays
    jsvg_destroy(whitened);
    jsvg_remap_destroy(single);

    Canvas original;                                     // the source drawing is untouched
    jsvg_render(d.s, original.g);
    EXPECT_TRUE(near(original.at(5, 5), 0xFFFF0000));

    Drawing empty("<p/>");
    t_jsvg_remap *e = jsvg_remap_create(empty.s);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(e, &copy);
    ASSERT_TRUE(copy);
    double w = -1;
    jsvg_get_size(copy, &w, nullptr);
    EXPECT_EQ(w, 0);
    jsvg_destroy(copy);
    jsvg_remap_destroy(e);
}
