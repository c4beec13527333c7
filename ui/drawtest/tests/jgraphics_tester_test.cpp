// The drawing test box painted in a view without a window, checked by
// chosen pixels: the samples chosen by number, the background pattern
// from a colour or colour stops, the transform, files read as images or
// SVG drawings, autoscale; and the box made by its name in a patcher.
#include "ui/drawtest/jgraphics_tester.h"
#include "ui/patcherview/tests/viewtest.h"
#include "kernel/files/searchpath.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Drives the box by messages and judges it by single pixels of a snapshot. The fixture registers
// the class, loads a document with one box at 20, 20 and keeps its middle pixel as the empty
// reference before a message is sent. A test then calls send, which also pumps the view, and reads
// pixels with at, in coordinates of the box. Comparisons with the empty reference are exact, those
// with a painted colour allow a small difference.
atom f(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

// Integers and floats need separate makers because the box tells them apart: setpattern turns 1.,
// 0., 0. into red and ignores 1, 0, 0.
atom l(t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom s(const char *v)
{
    atom a;
    atom_setsym(&a, gensym(v));
    return a;
}

class TesterBox : public ViewTest {
protected:
    void SetUp() override
    {
        // The class has to exist before load, since the document makes the box by its class name.
        jgraphics_tester_initclass();
        load(document({box("jgraphics_tester", "obj-1", 20, 20, 128, 128)}));
        tester_ = (object *)jbox_get_object(boxnamed("obj-1"));
        ASSERT_NE(tester_, nullptr);
        ASSERT_EQ(object_classname(tester_), gensym("jgraphics_tester")) << object_classname(tester_)->name;
        // Read before a message is sent, so it holds what shows where the box paints nothing.
        background_ = at(64, 64);
    }
    void send(const char *sel, std::vector<atom> args = {})
    {
        typedmess(tester_, gensym(sel), (long)args.size(), args.data());
        pump();
    }
    // A pixel of the box, at a point inside it.
    rgb at(int x, int y) const { return pixel(snapshot(), 20 + x, 20 + y); }
    static bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // The tolerance counts per channel: with 8, blue_ accepts a red value from 18 to 34.
    static bool near(rgb a, rgb b, int by = 8)
    {
        return std::abs(a.r - b.r) <= by && std::abs(a.g - b.g) <= by && std::abs(a.b - b.b) <= by;
    }
    object *tester_ = nullptr;
    rgb background_{};
    const rgb blue_ = {26, 26, 255}, red_ = {255, 0, 0};
};

TEST_F(TesterBox, SamplesAreChosenByNumberAndOtherNumbersKeepTheCurrentOne)
{
    EXPECT_TRUE(same(at(64, 64), at(5, 5))) << "a new box draws nothing";
    send("int", {l(23)}); // a blue surface over the box
    EXPECT_TRUE(near(at(64, 64), blue_));
    EXPECT_TRUE(near(at(2, 125), blue_));
    // The samples are numbered 0 to 30, so 31 is the first number past the end and -1 lies just
    // below the start.
    for (t_atom_long n : {31, -1}) {
        send("int", {l(n)});
        EXPECT_TRUE(near(at(64, 64), blue_)) << n;
    }
    send("paintmeth", {s("oval")});
    EXPECT_TRUE(same(at(64, 64), background_)) << "another name clears the paint function";
    send("int", {l(27)}); // a rounded rectangle from 50, 50 stroked 50 wide
    // A stroke 50 wide reaches 25 to each side of the edge at x = 50, so it covers 25 to 75 and x
    // = 40 is black.
    EXPECT_TRUE(near(at(40, 64), {0, 0, 0}));
}

TEST_F(TesterBox, SetpatternTakesColoursAsFloatsOnly)
{
    send("setpattern", {l(1), l(0), l(0)});
    EXPECT_TRUE(same(at(64, 64), background_)) << "ints make no pattern";
    send("setpattern", {f(1), f(0), f(0)});
    EXPECT_TRUE(near(at(64, 64), red_));
    send("clearcolorstops");
    EXPECT_TRUE(near(at(64, 64), red_)) << "a solid colour stays";
}

TEST_F(TesterBox, AGradientNeedsTwoStopsAndClearingTheStopsRemovesIt)
{
    // The gradient runs straight down from 0, 0 to 0, 128. At y = 4 it is about 3% of the way from
    // red to blue, at y = 124 about 97%, which leaves the limits of 200 and 50 ample room.
    send("setpattern", {s("linear"), f(0), f(0), f(0), f(128)});
    send("addcolorstop", {f(0), f(1), f(0), f(0)});
    EXPECT_TRUE(same(at(64, 10), background_)) << "one stop shows nothing";
    send("addcolorstop", {f(1), f(0), f(0), f(1)});
    const rgb top = at(64, 4), bottom = at(64, 124);
    EXPECT_GT(top.r, 200);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 50);
    send("clearcolorstops");
    EXPECT_TRUE(same(at(64, 64), background_));
}

TEST_F(TesterBox, RotateTurnsAboutTheTopLeftCornerOrTheGivenCentre)
{
    send("int", {l(30)}); // white at the top to black at the bottom
    EXPECT_GT(at(64, 4).r - at(64, 124).r, 200);
    send("rotate", {l(90)});
    // A quarter turn about 0, 0 makes one coordinate of every point negative, so nothing is left
    // inside the box.
    EXPECT_TRUE(same(at(64, 64), background_)) << "turned out of the box about its corner";
    send("identity");
    send("rotate", {l(90), l(64), l(64)});
    // The difference is taken without its sign, so the test holds for either direction of turn.
    EXPECT_GT(std::abs(at(4, 64).r - at(124, 64).r), 200) << "turned about its middle: across the box";
    EXPECT_LT(std::abs(at(64, 4).r - at(64, 124).r), 8);
}

TEST_F(TesterBox, AutoscaleGivesEachSampleAUnitSquare)
{
    send("int", {l(27)});
    ASSERT_TRUE(near(at(40, 64), {0, 0, 0}));
    send("autoscale", {l(1)});
    // With one unit stretched over 128 pixels, the stroke's outer edge at 25 would land at 3200.
    EXPECT_TRUE(same(at(40, 64), background_)) << "a 1 x 1 size puts the rectangle far outside";
}

TEST_F(TesterBox, FilesReadAsSvgByTheirNameAndAnUndecodableOneKeepsTheDrawing)
{
    vektest::TempFolder folder;
    // The upper-case ending checks that the file type is found without regard to case. The drawing
    // is 10 x 10, so red at 64, 64 also shows that it is scaled up.
    const std::string svg = folder.file("shape.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)");
    const std::string bad = folder.file("broken.png", "not an image");
    send("read", {s(svg.c_str())});
    EXPECT_TRUE(near(at(64, 64), red_)) << "read as an SVG drawing";
    // Capturing starts after the good file is read, so the lines checked below come from the
    // broken one.
    PostCapture posts;
    send("read", {s(bad.c_str())});
    EXPECT_TRUE(near(at(64, 64), red_)) << "the last drawing stays";
    bool reported = false;
    for (const PostedLine &p : posts.lines())
        reported |= p.kind == 1 && p.text.find("broken.png") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(TesterBox, TheImageSamplesSayWhenTheirImageIsMissing)
{
    PostCapture posts;
    send("int", {l(8)});
    // The pixel is thrown away; the call is there to make the box paint, so that a message posted
    // while painting is caught.
    at(64, 64);
    EXPECT_TRUE(posts.contains("can't find prototypes1.png"));
    EXPECT_TRUE(same(at(64, 64), background_));
}

// (After the test above: the search path keeps the folder added here.)
TEST_F(TesterBox, TheImageSamplesDrawTheShippedImageFromTheSearchPath)
{
    path_addnamed(PATH_PREF_SEARCH, VEK_TEST_SOURCE_DIR "/app/resources", 0);
    PostCapture posts;
    send("int", {l(8)}); // the image (a black dot in its middle) turned about the middle
    // A dot in the middle stays in place when the image turns about its middle, so the angle does
    // not matter here.
    EXPECT_TRUE(near(at(64, 64), {0, 0, 0}));
    send("int", {l(9)}); // the image as a repeating pattern
    EXPECT_FALSE(same(at(64, 64), background_));
    EXPECT_FALSE(posts.contains("can't find prototypes1.png"));
}

TEST_F(TesterBox, TypedByNameItIsA128By128Box)
{
    // The script gives a name and a position but no size, so the 128 x 128 checked below has to
    // come from the class's own default.
    atom av[5] = {s("newdefault"), s("typed"), l(200), l(20), s("jgraphics_tester")};
    typedmess(patcher(), gensym("script"), 5, av);
    _jbox *b = jpatcher_getnamedbox((_jpatcher *)patcher(), gensym("typed"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(b)), gensym("jgraphics_tester"));
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
}

} // namespace
