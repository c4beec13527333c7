// The canvas content's background: the flat locked colour, the editing
// colour with its grid painted from one cached tile, the device area, and
// the focus order a locked canvas takes from its boxes.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherContentComponent.h"

using namespace viewtest;

namespace {

class ContentTest : public ViewTest {
protected:
    void open(const std::string &extra = "", const std::vector<std::string> &boxes = {})
    {
        load(document(boxes, {}, extra));
        canvas()->setSize(400, 300);
        pump();
    }
    PatcherContentComponent &content() { return canvas()->getContent(); }
    const void *brushPixels()
    {
        const juce::Image *b = content().getGridBrush();
        return b ? juce::Image::BitmapData(*b, juce::Image::BitmapData::readOnly).data : nullptr;
    }
    static juce::Colour at(const juce::Image &image, int x, int y) { return image.getPixelAt(x, y); }
};

const char *k_colours = "\"bgcolor\": [0.2, 0.4, 0.6, 1.0], \"editing_bgcolor\": [0.9, 0.9, 0.9, 1.0]";

TEST_F(ContentTest, LockedViewPaintsOneFlatColour)
{
    open(std::string(k_colours) + ", \"devicewidth\": 100.0, \"deviceheight\": 80.0");
    object_attr_setchar(view(), gensym("locked"), 1);
    const juce::Image shot = snapshot();
    const juce::Colour flat = juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.6f, 1.0f);
    for (juce::Point<int> p : {juce::Point<int>(0, 0), {15, 15}, {99, 40}, {100, 79}, {200, 150}, {399, 299}})
        EXPECT_EQ(at(shot, p.x, p.y).toString(), flat.toString()) << p.toString();
}

TEST_F(ContentTest, GridTileIsBuiltOnceForItsStepFlagAndColour)
{
    open(std::string(k_colours) + ", \"gridsize\": [15.0, 15.0]");
    const juce::Colour bg = juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.0f);
    struct {
        bool grid;
        juce::Colour line;
    } cases[] = {{true, bg.contrasting(0.1f)}, {false, bg.contrasting(0.2f)}};
    for (auto &k : cases) {
        object_attr_setchar(view(), gensym("grid"), k.grid);
        const juce::Image shot = snapshot();
        const juce::Image *tile = content().getGridBrush();
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->getWidth(), 510);
        EXPECT_EQ(tile->getHeight(), 510);
        EXPECT_EQ(content().getBrushHasLines(), k.grid);
        EXPECT_DOUBLE_EQ(content().getGridStepX(), 15);
        // a crossing is marked in both; between crossings only lines are
        EXPECT_EQ(at(shot, 30, 45).toString(), k.line.toString());
        EXPECT_EQ(at(shot, 37, 45).toString(), (k.grid ? k.line : bg).toString());
        EXPECT_EQ(at(shot, 37, 52).toString(), bg.toString());
        // far from the origin the tiles keep the canvas grid
        EXPECT_EQ(at(shot, 390, 285).toString(), k.line.toString());
    }
    const void *pixels = brushPixels();
    snapshot();
    EXPECT_EQ(brushPixels(), pixels) << "unchanged step, flag and colour reuse the tile";
    const double grey[4] = {0.5, 0.5, 0.5, 1.0};
    object_attr_setdouble_array(patcher(), gensym("editing_bgcolor"), 4, grey);
    snapshot();
    EXPECT_NE(brushPixels(), pixels) << "a new editing colour rebuilds it";
    pixels = brushPixels();
    object_attr_setfloat(view(), gensym("zoomfactor"), 2.0);
    snapshot();
    EXPECT_NE(brushPixels(), pixels) << "a new step rebuilds it";
    EXPECT_DOUBLE_EQ(content().getGridStepX(), 30);
    EXPECT_EQ(content().getGridBrush()->getWidth(), 510);
}

// Over an opaque colour a dotted grid fills its plain rows with the colour
// and copies only its marked rows; lines copy the tile whole. Either way
// each pixel is the tile's: at zoom 1 the tile laid from the canvas origin,
// in the whole view and in a repaint of an area that starts and ends inside
// tiles and rows; at a zoom whose step is fractional, the tiles shift, and
// the repaint shows what the whole view does. A new editing colour lays
// the marked rows over it anew.
TEST_F(ContentTest, OpaqueGridPixelsAreTheTilesWhereverTheRepaintFalls)
{
    open(std::string(k_colours) + ", \"gridsize\": [15.0, 15.0]");
    const juce::Rectangle<int> repainted(37, 23, 301, 174);
    for (double grey : {0.9, 0.2})
        for (double zoom : {1.0, 1.5})
            for (bool lines : {false, true}) {
                const double editing[4] = {grey, grey, grey, 1.0};
                object_attr_setdouble_array(patcher(), gensym("editing_bgcolor"), 4, editing);
                const juce::Colour bg = juce::Colour::fromFloatRGBA((float)grey, (float)grey, (float)grey, 1.0f);
                object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
                object_attr_setchar(view(), gensym("grid"), lines);
                const juce::Image shot = snapshot();
                const juce::Image *tile = content().getGridBrush();
                ASSERT_TRUE(tile);
                const juce::Colour mark = bg.contrasting(lines ? 0.1f : 0.2f);
                juce::Image part(juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
                {
                    juce::Graphics g(part);
                    g.reduceClipRegion(repainted);
                    content().paintEntireComponent(g, false);
                }
                int wrong = 0, wrongPart = 0, marked = 0;
                for (int y = 0; y < 300; y++)
                    for (int x = 0; x < 400; x++) {
                        const bool dot = tile->getPixelAt(x % tile->getWidth(), y % tile->getHeight()).getAlpha() != 0;
                        marked += shot.getPixelAt(x, y) == mark;
                        if (zoom == 1.0)
                            wrong += shot.getPixelAt(x, y) != (dot ? mark : bg);
                        if (repainted.contains(x, y))
                            wrongPart += part.getPixelAt(x, y) != shot.getPixelAt(x, y);
                        else
                            wrongPart += part.getPixelAt(x, y).getAlpha() != 0;
                    }
                EXPECT_GT(marked, 100) << grey << " " << zoom << " " << lines;
                EXPECT_EQ(wrong, 0) << grey << " " << zoom << " " << lines;
                EXPECT_EQ(wrongPart, 0) << grey << " " << zoom << " " << lines;
            }
}

// The opaque grid puts down the tile's own pixels over the colour for
// steps whose marks fall on every row, on rows side by side, on rows
// rounded from a fractional step and on a tile of one step.
TEST_F(ContentTest, OpaqueGridRowsAreTheTilesForEveryKindOfStep)
{
    const juce::Colour bg = juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.0f);
    struct Case {
        double step;
        bool lines;
    } cases[] = {{1.0, false}, {2.0, false}, {7.3, false}, {15.0, false}, {513.0, false}, {2.0, true}, {7.3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + (c.lines ? " lines" : " dots"));
        open(std::string(k_colours) + ", \"gridsize\": [" + std::to_string(c.step) + ", " + std::to_string(c.step) + "]");
        object_attr_setchar(view(), gensym("grid"), c.lines);
        const juce::Image shot = snapshot();
        const juce::Image *tile = content().getGridBrush();
        ASSERT_TRUE(tile);
        const juce::Colour mark = bg.contrasting(c.lines ? 0.1f : 0.2f);
        int wrong = 0;
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 400; x++) {
                const bool dot = tile->getPixelAt(x % tile->getWidth(), y % tile->getHeight()).getAlpha() != 0;
                wrong += shot.getPixelAt(x, y) != (dot ? mark : bg);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A document's grid step never makes an unbounded tile: steps below 1 are
// refused, 600 or more is a tile of one step, a huge one is drawn directly.
TEST_F(ContentTest, GridStepsOfBadSizeKeepTheTileBounded)
{
    struct {
        const char *gridsize;
        int tile;   // 0: no tile
        int marked; // a canvas x that carries a line
    } cases[] = {
        {"[0.0, 15.0]", 510, 15}, {"[-4.0, -4.0]", 510, 15}, {"[600.0, 600.0]", 600, 0},
        {"[1000000000.0, 1000000000.0]", 0, 0}, {"[7.0, 7.0]", 511, 7},
    };
    for (auto &k : cases) {
        open(std::string(k_colours) + ", \"gridsize\": " + k.gridsize);
        object_attr_setchar(view(), gensym("grid"), 1);
        const juce::Image shot = snapshot();
        const juce::Image *tile = content().getGridBrush();
        EXPECT_EQ(tile ? tile->getWidth() : 0, k.tile) << k.gridsize;
        EXPECT_EQ(tile ? tile->getHeight() : 0, k.tile) << k.gridsize;
        const juce::Colour bg = juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.0f);
        EXPECT_EQ(at(shot, k.marked, 151).toString(), bg.contrasting(0.1f).toString()) << k.gridsize;
        EXPECT_EQ(at(shot, k.marked + 3, 151).toString(), bg.toString()) << k.gridsize;
    }
}

TEST_F(ContentTest, DeviceAreaIsShadedOutsideAndOutlined)
{
    const juce::Colour bg = juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.0f);
    struct {
        const char *extra;
        double width, height;
        bool presentation;
        juce::Colour inside, outside, outline;
    } cases[] = {
        // devicewidth and height, or the open rectangle's size
        {"", 100, 80, false, bg, bg.contrasting(0.05f), bg.contrasting(0.7f)},
        {", \"openrect\": [0.0, 0.0, 100.0, 80.0]", 0, 0, false, bg, bg.contrasting(0.05f), bg.contrasting(0.7f)},
        // none: the whole component, outlined beyond its edges
        {"", 0, 0, false, bg, bg, bg},
        // a presenting view of a patcher that does not open presenting
        {"", 100, 80, true, bg, bg, bg},
    };
    for (auto &k : cases) {
        open(std::string(k_colours) + ", \"gridsize\": [1000.0, 1000.0]" + k.extra);
        object_attr_setfloat(patcher(), gensym("devicewidth"), k.width);
        object_attr_setfloat(patcher(), gensym("deviceheight"), k.height);
        object_attr_setchar(view(), gensym("grid"), 1);
        object_attr_setchar(view(), gensym("presentation"), k.presentation);
        const juce::Image shot = snapshot();
        EXPECT_EQ(at(shot, 50, 40).toString(), k.inside.toString()) << k.extra;
        EXPECT_EQ(at(shot, 150, 40).toString(), k.outside.toString()) << k.extra;
        EXPECT_EQ(at(shot, 50, 200).toString(), k.outside.toString()) << k.extra;
        EXPECT_EQ(at(shot, 100, 40).toString(), k.outline.toString()) << k.extra;
        EXPECT_EQ(at(shot, 50, 80).toString(), k.outline.toString()) << k.extra;
    }
}

TEST_F(ContentTest, LockedFocusFollowsNextAndPreviousFocus)
{
    open("", {testbox("obj-1", 10, 10, 40, 20), testbox("obj-2", 80, 10, 40, 20), testbox("obj-3", 150, 10, 40, 20)});
    // the box classes that take part declare the two; the test box gets them per box
    auto name = [this](const char *id, const char *attr, const char *to) {
        object_addattr(jbox_get_object(boxnamed(id)), attribute_new_sym(attr, gensym("symbol"), 0, gensym(to)));
    };
    name("obj-1", "nextfocus", "obj-3");
    name("obj-3", "prevfocus", "obj-1");
    name("obj-2", "nextfocus", "obj-1");
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    // such classes take keys when locked
    for (const char *id : {"obj-1", "obj-2", "obj-3"})
        component(id)->setWantsKeyboardFocus(true);
    auto traverser = content().createKeyboardFocusTraverser();
    auto *t = dynamic_cast<juce::KeyboardFocusTraverser *>(traverser.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDefaultComponent(&content()), nullptr);
    EXPECT_EQ(t->getNextComponent(component("obj-1")), component("obj-3"));
    EXPECT_EQ(t->getPreviousComponent(component("obj-3")), component("obj-1"));
    // a target that takes no keys, a box naming none, and no box at all
    component("obj-1")->setWantsKeyboardFocus(false);
    EXPECT_EQ(t->getNextComponent(component("obj-2")), &content());
    EXPECT_EQ(t->getNextComponent(component("obj-3")), &content());
    EXPECT_EQ(t->getPreviousComponent(component("obj-2")), canvas());
    EXPECT_EQ(t->getNextComponent(&content()), &content());
    // unlocked, the names count for nothing
    component("obj-1")->setWantsKeyboardFocus(true);
    object_attr_setchar(view(), gensym("locked"), 0);
    EXPECT_EQ(t->getNextComponent(component("obj-2")), &content());
}

} // namespace
