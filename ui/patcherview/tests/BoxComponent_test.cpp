// Box components: their place at each zoom (the box plus a 7-unit margin),
// the border and the inlets where the box geometry puts them, the presses,
// drags, releases and keys a locked view hands to the box's class, and
// their repaints.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxImageCache.h"
#include "ui/patcherview/PatcherComponent.h"
#include "graphics/jgraphics_juce.h"
#include "tests/support/wait.h"

#include <map>
#include <thread>

using namespace viewtest;

namespace {

class BoxComponentTest : public ViewTest {
protected:
    juce::MouseEvent event(BoxComponent *c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0, 0, 0, 0, 0, c, c,
                                now, {x, y}, now, 1, false);
    }
    /* The canvas content painted as a window paints it, through the boxes' caches. */
    juce::Image paintCanvas(bool runQueuesFirst = true)
    {
        if (runQueuesFirst)
            pump();
        juce::Component &content = canvas()->getContent();
        juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        content.paintEntireComponent(g, false);
        return image;
    }
};

bool same(const juce::Image &a, const juce::Image &b)
{
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return a.getBounds() == b.getBounds();
}

TEST_F(BoxComponentTest, TakesTheBoxRectangleAndItsMarginAtEachZoom)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    BoxComponent *c = component("obj-1");
    ASSERT_NE(c, nullptr);
    struct row {
        double zoom;
        juce::Rectangle<int> bounds;
    };
    for (const row &r : {row{1.0, {33, 23, 114, 36}}, row{2.0, {66, 46, 228, 72}}}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), r.zoom);
        pump();
        EXPECT_EQ(c->getBounds(), r.bounds) << "zoom " << r.zoom;
        double x, y, w, h;
        c->getBoundsCanvasRelative(x, y, w, h);
        EXPECT_EQ((juce::Rectangle<double>(x, y, w, h)), (juce::Rectangle<double>(33, 23, 114, 36)));
    }
}

// A box 100 wide with three inlets has them at x 6, 46.5 and 87, 7 wide,
// the lower half of each inside the box; the border is 1 unit of grey.
TEST_F(BoxComponentTest, PaintsTheBorderAndTheInletsWhereTheGeometryPutsThem)
{
    load(document({testbox("obj-1", 40, 30, 100, 22, 2, 1)}));
    for (int zoom : {1, 2}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        const juce::Image image = snapshot();
        auto at = [&](double x, double y) { return pixel(image, (int)(zoom * x), (int)(zoom * y)); };
        const rgb border = at(40, 41), inside = at(61, 44); // off the grid dots
        EXPECT_EQ(border.r, 146) << "zoom " << zoom;
        EXPECT_EQ(border.g, 146);
        for (double inlet : {6.0, 46.5, 87.0}) {
            const rgb centre = at(40 + inlet + 3.5, 31.5), beside = at(40 + inlet + 10.5, 31.5);
            EXPECT_NE(centre.r, inside.r) << "inlet at " << inlet << ", zoom " << zoom;
            EXPECT_EQ(beside.r, inside.r) << "right of the inlet at " << inlet << ", zoom " << zoom;
        }
        const rgb outlet = at(40 + 6 + 3.5, 30 + 22 - 1.5);
        EXPECT_NE(outlet.r, inside.r) << "outlet, zoom " << zoom;
    }
}

TEST_F(BoxComponentTest, InALockedViewTheClassGetsPressDragReleaseAndKeys)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    BoxComponent *c = component("obj-1");
    // With the 7-unit margin, (19, 12) in the component is (12, 5) in the box.
    c->mouseDown(event(c, 19, 12));
    c->mouseUp(event(c, 19, 12));
    EXPECT_TRUE(testbox_heard().empty()) << "an unlocked view edits; the class hears nothing";

    object_attr_setchar(view(), gensym("locked"), 1);
    c->mouseDown(event(c, 19, 12));
    c->mouseDrag(event(c, 29, 14));
    c->mouseUp(event(c, 29, 14, {}));
    EXPECT_TRUE(c->keyPressed(juce::KeyPress('a', 0, 'a')));
    EXPECT_EQ(testbox_heard(), (std::vector<std::string>{"mousedown 12 5 16", "mousedrag 22 7 16", "mouseup 22 7 0",
                                                    "key 97 0 97"}));
}

TEST_F(BoxComponentTest, AtZoomTwoTheClassGetsPointsInPatcherUnits)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    object_attr_setfloat(view(), gensym("zoomfactor"), 2.0);
    object_attr_setchar(view(), gensym("locked"), 1);
    BoxComponent *c = component("obj-1");
    c->mouseDown(event(c, 14 + 24, 14 + 10));
    EXPECT_EQ(testbox_heard(), (std::vector<std::string>{"mousedown 12 5 16"}));
}

TEST_F(BoxComponentTest, CtrlEOnTheCanvasTogglesTheLock)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    const juce::KeyPress ctrl_e('e', juce::ModifierKeys::commandModifier, 0);
    for (char expected : {1, 0}) {
        EXPECT_TRUE(canvas()->getContent().keyPressed(ctrl_e));
        EXPECT_EQ(object_attr_getchar(view(), gensym("locked")), expected);
    }
}

// The toggle's own painter (the box painters) inside the box component: a
// click in a locked view flips it, and its cross shows.
TEST_F(BoxComponentTest, AClickedToggleInALockedViewShowsItsCross)
{
    load(document({box("toggle", "obj-1", 40, 30, 20, 20)}));
    object_attr_setchar(view(), gensym("locked"), 1);
    const rgb off = pixel(snapshot(), 50, 40);
    BoxComponent *c = component("obj-1");
    c->mouseDown(event(c, 17, 17));
    c->mouseUp(event(c, 17, 17, {}));
    const rgb on = pixel(snapshot(), 50, 40), corner = pixel(snapshot(), 42, 48);
    EXPECT_GT(on.r, off.r + 60) << "the cross is light on the dark box";
    EXPECT_EQ(corner.r, off.r) << "away from the cross the box stays dark";
    c->mouseDown(event(c, 17, 17));
    c->mouseUp(event(c, 17, 17, {}));
    EXPECT_EQ(pixel(snapshot(), 50, 40).r, off.r);
}

// A buffered box puts down only the inked part of its image: the canvas
// must come out pixel for pixel as unbuffered, fresh or from the cache, as
// the selection outline grows the ink into the margin and takes it away.
// Boxes of one size share the picture of a frame they draw alike; each
// still shows its own inlets and outlets (connected, hilited) at each zoom:
// what the same box shows painted first in a view of its own.
TEST_F(BoxComponentTest, BoxesOfOneSizeEachShowTheirOwnFrame)
{
    const std::string doc = document({testbox("obj-1", 40, 30, 60, 22, 2, 2), testbox("obj-2", 40, 80, 60, 22, 2, 2),
                                      testbox("obj-3", 140, 30, 60, 22, 2, 2), testbox("obj-4", 140, 80, 60, 22, 2, 2)},
                                     {cord("obj-1", 0, "obj-2", 0), cord("obj-3", 1, "obj-4", 1)});
    const char *ids[] = {"obj-1", "obj-2", "obj-3", "obj-4"};
    auto shown = [&](const char *id, double zoom) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        component("obj-2")->setHilitedInletOutlet(1, false);
        pump();
        BoxComponent *c = component(id);
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        c->paintEntireComponent(g, false);
        return image;
    };
    for (double zoom : {1.0, 2.0})
        for (const char *id : ids) {
            load(doc);
            snapshot();
            for (const char *other : ids)
                shown(other, zoom);
            const juce::Image afterOthers = shown(id, zoom);
            load(doc);
            EXPECT_EQ(differing_pixels(afterOthers, shown(id, zoom)), 0) << id << ", zoom " << zoom;
        }
}

// A frame's picture, put down from its inked part where its pixels meet
// whole pixels, shows exactly what drawing the frame shows.
TEST_F(BoxComponentTest, AFramePictureShowsWhatDrawingTheFrameShows)
{
    load(document({testbox("obj-1", 40, 30, 60, 22)}));
    BoxFramePictures::Frame frame;
    const _jrgba border = {0.2, 0.3, 0.4, 1}, io = {0.9, 0.5, 0.1, 1};
    frame.stroke(0.5, 0.5, 59, 21, 4, 1, border);
    frame.iolet(0, 0.5, 7, false, false, io);
    frame.iolet(53, 15.5, 7, true, true, io);
    const double m = BoxComponent::margin, w = 60 + 2 * m, h = 22 + 2 * m;
    BoxFramePictures pictures;
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        auto drawn = [&](bool picture) {
            juce::Image image(juce::Image::ARGB, (int)(zoom * w), (int)(zoom * h), true, juce::SoftwareImageType());
            juce::Graphics g(image);
            t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform::scale((float)zoom).translated(
                                                                (float)(zoom * m), (float)(zoom * m)), w, h);
            if (picture)
                EXPECT_TRUE(pictures.paint(view(), jg, frame, w, h, m, -m, -m));
            else
                frame.draw(jg);
            jgraphics_destroy(jg);
            return image;
        };
        EXPECT_EQ(differing_pixels(drawn(true), drawn(false)), 0) << "zoom " << zoom;
    }
}

// A frame is pictured only while its picture is small enough to be worth
// sharing: the frame of a view that fills a window would keep a picture of
// mostly empty pixels, so it is refused, nothing is drawn, and the frame
// drawn by its box shows as the picture would.
TEST_F(BoxComponentTest, OnlyFramesSmallEnoughToShareArePictured)
{
    load(document({testbox("obj-1", 40, 30, 60, 22)}));
    const _jrgba border = {0.2, 0.3, 0.4, 1};
    const double m = BoxComponent::margin;
    const struct {
        const char *what;
        double width, height, zoom;
        bool pictured;
    } cases[] = {
        {"a box", 60, 22, 1, true},
        {"a box at zoom 2", 60, 22, 2, true},
        {"a view filling a window", 575, 480, 1, false},
        {"a panel at zoom 2", 200, 150, 2, false},
    };
    BoxFramePictures pictures;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        object_attr_setfloat(view(), gensym("zoomfactor"), k.zoom);
        BoxFramePictures::Frame frame;
        frame.stroke(0.5, 0.5, k.width - 1, k.height - 1, 4, 1, border);
        const double w = k.width + 2 * m, h = k.height + 2 * m;
        auto drawn = [&](bool picture, bool *pictured) {
            juce::Image image(juce::Image::ARGB, (int)(k.zoom * w), (int)(k.zoom * h), true, juce::SoftwareImageType());
            juce::Graphics g(image);
            t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform::scale((float)k.zoom).translated(
                                                                (float)(k.zoom * m), (float)(k.zoom * m)), w, h);
            if (picture)
                *pictured = pictures.paint(view(), jg, frame, w, h, m, -m, -m);
            else
                frame.draw(jg);
            jgraphics_destroy(jg);
            return image;
        };
        bool pictured = false;
        const juce::Image put = drawn(true, &pictured);
        EXPECT_EQ(pictured, k.pictured);
        const juce::Image clear(juce::Image::ARGB, put.getWidth(), put.getHeight(), true, juce::SoftwareImageType());
        if (k.pictured)
            EXPECT_EQ(differing_pixels(put, drawn(false, nullptr)), 0);
        else
            EXPECT_EQ(differing_pixels(put, clear), 0) << "a refused frame is left to its box";
    }
}

// A frame's picture blended straight into the picture being painted leaves
// every byte the renderer leaves putting it down there, on pixels of mixed
// colours and alphas, within a clip that cuts its pieces or misses them,
// at a place the renderer rounds to whole pixels; a translucent colour, a
// picture drawn larger or an image without alpha is left to the renderer,
// and the target is not touched.
TEST_F(BoxComponentTest, AFrameBlendedIntoThePictureLeavesWhatTheRendererLeaves)
{
    load(document({testbox("obj-1", 40, 30, 60, 22)}));
    BoxFramePictures::Frame frame;
    const _jrgba border = {0.2, 0.3, 0.4, 0.8}, io = {0.9, 0.5, 0.1, 1};
    frame.stroke(0.5, 0.5, 59, 21, 4, 1, border);
    frame.iolet(0, -3, 7, false, false, io);
    frame.iolet(26, -3, 7, false, false, io);
    frame.iolet(53, 18.5, 7, false, true, io);
    const double m = BoxComponent::margin, w = 60 + 2 * m, h = 22 + 2 * m;
    BoxFramePictures pictures;
    auto background = [](juce::Image::PixelFormat format) { return random_image(format, 148, 72, 72); };
    const auto bytes = image_bytes;
    juce::RectangleList<int> holed({0, 0, 148, 72});
    holed.subtract(juce::Rectangle<int>(10, 5, 40, 12));
    holed.subtract(juce::Rectangle<int>(90, 30, 3, 30));
    const struct {
        const char *what;
        double zoom, alpha, shift, larger;
        juce::Image::PixelFormat format;
        juce::RectangleList<int> clip;
        bool direct;
    } cases[] = {
        {"whole", 1, 1, 0, 1, juce::Image::ARGB, juce::RectangleList<int>({0, 0, 148, 72}), true},
        {"a clip with holes", 1, 1, 0, 1, juce::Image::ARGB, holed, true},
        {"a clip above the frame", 1, 1, 0, 1, juce::Image::ARGB, juce::RectangleList<int>({0, 0, 148, 3}), true},
        {"zoom 2, a clip with holes", 2, 1, 0, 1, juce::Image::ARGB, holed, true},
        {"half a pixel over", 1, 1, 0.5, 1, juce::Image::ARGB, holed, true},
        {"translucent", 1, 0.5, 0, 1, juce::Image::ARGB, holed, false},
        {"drawn larger", 1, 1, 0, 1.5, juce::Image::ARGB, holed, false},
        {"no alpha", 1, 1, 0, 1, juce::Image::RGB, holed, false},
    };
    for (const auto &k : cases) {
        object_attr_setfloat(view(), gensym("zoomfactor"), k.zoom);
        auto paint = [&](juce::Image &image, const BoxImageCache::Target *into) {
            juce::Graphics g(image);
            g.getInternalContext().clipToRectangleList(k.clip);
            const float z = (float)(k.zoom * k.larger);
            t_jgraphics *jg = jgraphics_create_internal(
                &g, juce::AffineTransform::scale(z).translated((float)(k.zoom * m + k.shift), (float)(k.zoom * m)), w, h);
            jgraphics_set_source_rgba(jg, 0, 0, 0, k.alpha);
            EXPECT_TRUE(pictures.paint(view(), jg, frame, w, h, m, -m, -m, into)) << k.what;
            jgraphics_destroy(jg);
        };
        const juce::Image under = background(k.format);
        juce::Image rendered = under.createCopy(), drawn = under.createCopy(), target = under.createCopy();
        paint(rendered, nullptr);
        const BoxImageCache::Target into = {target, k.clip};
        paint(drawn, &into);
        EXPECT_TRUE(bytes(k.direct ? target : drawn) == bytes(rendered)) << k.what;
        EXPECT_TRUE(bytes(k.direct ? drawn : target) == bytes(under)) << k.what;
    }
}

// The pieces of an inked area hold each pixel that shows exactly once, and
// leave out only transparent ones: a frame (its inside left out), a filled
// box, ink at the centre only, a frame with a mark inside, nothing at all.
TEST(BoxImageCache, InkedPiecesHoldEveryPixelThatShowsOnce)
{
    const struct {
        const char *what;
        std::function<void(juce::Graphics &)> draw;
        size_t pieces;
    } cases[] = {
        {"frame", [](juce::Graphics &g) { g.drawRect(3, 4, 50, 30, 2); g.fillEllipse(5, 2, 7, 7); }, 4},
        {"filled", [](juce::Graphics &g) { g.fillRoundedRectangle(3.5f, 4.5f, 50, 30, 4); }, 1},
        {"centre", [](juce::Graphics &g) { g.fillRect(27, 18, 4, 3); }, 1},
        {"marked frame", [](juce::Graphics &g) { g.drawRect(3, 4, 50, 30, 1); g.fillRect(40, 10, 3, 3); }, 4},
        {"nothing", [](juce::Graphics &) {}, 0},
    };
    for (const auto &k : cases) {
        juce::Image image(juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::black.withAlpha(0.6f));
            k.draw(g);
        }
        std::vector<juce::Rectangle<int>> pieces;
        for (const auto &r : BoxImageCache::inkedPieces(image, BoxImageCache::inkedArea(image)))
            if (!r.isEmpty())
                pieces.push_back(r);
        EXPECT_EQ(pieces.size(), k.pieces) << k.what;
        for (int y = 0; y < image.getHeight(); y++)
            for (int x = 0; x < image.getWidth(); x++) {
                const int holders = (int)std::count_if(pieces.begin(), pieces.end(),
                                                       [&](const juce::Rectangle<int> &r) { return r.contains(x, y); });
                EXPECT_LE(holders, 1) << k.what << " at " << x << ", " << y;
                if (image.getPixelAt(x, y).getAlpha() != 0) {
                    EXPECT_EQ(holders, 1) << k.what << " at " << x << ", " << y;
                }
            }
    }
}

// Rows are judged whole, several pixels at a time: a single pixel of the
// faintest ink, or a single one short of opaque, counts wherever it lies in
// a row of any width.
TEST(BoxImageCache, OnePixelCountsWhereverItLiesInARow)
{
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 23})
        for (int x = 0; x < width; x++) {
            juce::Image faint(juce::Image::ARGB, width, 5, true, juce::SoftwareImageType());
            faint.setPixelAt(x, 1, juce::Colour(0x01000000u));
            EXPECT_EQ(BoxImageCache::inkedArea(faint), juce::Rectangle<int>(x, 1, 1, 1)) << width << " at " << x;
            juce::Image opaque(juce::Image::ARGB, width, 7, false, juce::SoftwareImageType());
            opaque.clear(opaque.getBounds(), juce::Colours::black);
            opaque.setPixelAt(x, 1, juce::Colours::black.withAlpha((juce::uint8)254));
            EXPECT_EQ(BoxImageCache::opaqueCore(opaque, opaque.getBounds()), juce::Rectangle<int>(0, 2, width, 5))
                << width << " at " << x;
        }
}

// A picture with an opaque core puts the core down as a copy and the rest
// round it as before: on a canvas of mixed colours and alphas, with and
// without alpha of its own, every byte is what blending the inked picture
// leaves. A translucent body, a hollow frame and a faded owner have no
// core or do not use it.
TEST(BoxImageCache, AnOpaqueCoreCopiedShowsWhatBlendingThePictureShows)
{
    struct Painter : juce::Component {
        std::function<void(juce::Graphics &)> draw;
        void paint(juce::Graphics &g) override { draw(g); }
    };
    const juce::Colour body(0xff3a6b8c);
    const struct {
        const char *what;
        std::function<void(juce::Graphics &)> draw;
        float alpha;
        bool core;
    } cases[] = {
        {"body and text below it",
         [&](juce::Graphics &g) {
             g.fillAll(juce::Colours::transparentBlack);
             g.setColour(body);
             g.fillRect(7, 7, 40, 22);
             g.setColour(juce::Colours::white);
             g.setFont(14.0f);
             g.drawText("gjpq 12", 9, 16, 40, 20, juce::Justification::left);
         },
         1.0f, true},
        {"rounded body with an outline",
         [&](juce::Graphics &g) {
             g.setColour(body);
             g.fillRoundedRectangle(6.5f, 6.5f, 41, 23, 5);
             g.setColour(juce::Colours::orange.withAlpha(0.7f));
             g.drawRoundedRectangle(6.5f, 6.5f, 41, 23, 5, 1.5f);
         },
         1.0f, true},
        {"translucent body", [&](juce::Graphics &g) { g.setColour(body.withAlpha(0.8f)); g.fillRect(7, 7, 40, 22); },
         1.0f, false},
        {"hollow frame", [&](juce::Graphics &g) { g.setColour(body); g.drawRect(7, 7, 40, 22, 2); }, 1.0f, false},
        {"faded owner", [&](juce::Graphics &g) { g.setColour(body); g.fillRect(7, 7, 40, 22); }, 0.5f, true},
    };
    auto canvas = [](juce::Image::PixelFormat format) { return random_image(format, 54, 36, 72); };
    const auto bytes = image_bytes;
    for (const auto &k : cases)
        for (juce::Image::PixelFormat format : {juce::Image::ARGB, juce::Image::RGB}) {
            Painter p;
            p.draw = k.draw;
            p.setBounds(0, 0, 54, 36);
            p.setAlpha(k.alpha);
            juce::Image picture(juce::Image::ARGB, 54, 36, true, juce::SoftwareImageType());
            {
                juce::Graphics g(picture);
                p.paintEntireComponent(g, true);
            }
            EXPECT_EQ(!BoxImageCache::opaqueCore(picture, BoxImageCache::inkedArea(picture)).isEmpty(), k.core)
                << k.what;
            juce::Image blended = canvas(format), shown = canvas(format);
            {
                const juce::Rectangle<int> ink = BoxImageCache::inkedArea(picture);
                juce::Graphics g(blended);
                g.setColour(juce::Colours::black.withAlpha(p.getAlpha()));
                g.drawImageAt(picture.getClippedImage(ink), ink.getX(), ink.getY());
            }
            auto *cache = new BoxImageCache(p);
            p.setCachedComponentImage(cache);
            {
                juce::Graphics g(shown);
                cache->paint(g);
            }
            EXPECT_TRUE(bytes(shown) == bytes(blended)) << k.what << (format == juce::Image::RGB ? ", RGB" : ", ARGB");
        }
}

// Owners that draw alike share one picture: each shows what a picture of
// its own shows, one drawing in another colour paints its own, and an
// owner that took a picture and then draws otherwise paints into a new
// image, leaving the one it shared as it was.
TEST(BoxImageCache, OwnersThatDrawAlikeShareAPictureAndRepaintIntoTheirOwn)
{
    struct Painter : juce::Component {
        explicit Painter(juce::Colour c) : colour(c) { setBounds(0, 0, 30, 20); }
        void paint(juce::Graphics &g) override
        {
            if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&g.getInternalContext()))
                rendered++;
            g.setColour(colour);
            g.fillEllipse(2.5f, 3.5f, 20, 11);
            g.drawRect(1, 1, 28, 18);
        }
        juce::Colour colour;
        int rendered = 0;
    };
    SharedPictures table;
    auto cached = [&](Painter &p, bool shared) {
        auto *cache = new BoxImageCache(p);
        if (shared)
            cache->setSharing(&table, [] { return true; });
        p.setCachedComponentImage(cache);
        return cache;
    };
    auto shown = [](BoxImageCache *cache) {
        juce::Image image(juce::Image::ARGB, 30, 20, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        cache->paint(g);
        return image;
    };
    auto alone = [&](juce::Colour c) {
        Painter p(c);
        return shown(cached(p, false));
    };
    const juce::Colour black = juce::Colours::black, red = juce::Colours::red, blue = juce::Colours::blue;
    Painter a(black), b(black), c(red);
    BoxImageCache *ca = cached(a, true), *cb = cached(b, true), *cc = cached(c, true);
    EXPECT_EQ(differing_pixels(shown(ca), alone(black)), 0);
    EXPECT_EQ(differing_pixels(shown(cb), alone(black)), 0);
    EXPECT_EQ(differing_pixels(shown(cc), alone(red)), 0);
    EXPECT_EQ(a.rendered, 1);
    EXPECT_EQ(b.rendered, 0) << "the same drawing was painted twice";
    EXPECT_EQ(c.rendered, 1) << "another colour took a picture";
    b.colour = blue;
    cb->invalidateAll();
    EXPECT_EQ(differing_pixels(shown(cb), alone(blue)), 0);
    EXPECT_EQ(differing_pixels(shown(ca), alone(black)), 0) << "a repaint went into the shared picture";
}

// Owners whose pictures come out pixel for pixel alike hold one image
// (text too, which the drawing table cannot share), others keep their own;
// a repaint of one goes into a new image and leaves what the others show;
// a kept picture no owner holds is let go when another is kept.
TEST(BoxImageCache, PicturesOfEqualPixelsAreHeldOnce)
{
    struct Painter : juce::Component {
        Painter(juce::String t, juce::Colour c) : text(std::move(t)), colour(c) { setBounds(0, 0, 40, 20); }
        void paint(juce::Graphics &g) override
        {
            g.setColour(colour);
            g.drawRect(1, 1, 38, 18);
            g.setFont(12.0f);
            g.drawText(text, 3, 3, 34, 14, juce::Justification::centredLeft);
        }
        juce::String text;
        juce::Colour colour;
    };
    auto shown = [](BoxImageCache &cache) {
        juce::Image image(juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        cache.paint(g);
        return image;
    };
    auto alone = [&](const juce::String &text, juce::Colour colour) {
        Painter p(text, colour);
        BoxImageCache cache(p);
        return shown(cache);
    };
    EqualPictures table;
    const juce::Colour black = juce::Colours::black;
    const struct {
        const char *text;
        juce::Colour colour;
        int sharesWith; /* the first owner whose image it takes, or -1 */
    } owners[] = {{"+ 1", black, -1}, {"+ 1", black, 0}, {"+ 2", black, -1}, {"+ 1", juce::Colours::red, -1},
                  {"+ 1", black, 0}};
    std::vector<std::unique_ptr<Painter>> painters;
    std::vector<std::unique_ptr<BoxImageCache>> caches;
    for (const auto &o : owners) {
        painters.push_back(std::make_unique<Painter>(o.text, o.colour));
        caches.push_back(std::make_unique<BoxImageCache>(*painters.back()));
        caches.back()->setEqualPictures(&table);
        EXPECT_EQ(differing_pixels(shown(*caches.back()), alone(o.text, o.colour)), 0) << o.text;
    }
    auto first = [&](size_t i) { return owners[i].sharesWith < 0 ? (int)i : owners[i].sharesWith; };
    for (size_t i = 0; i < caches.size(); i++)
        for (size_t j = 0; j < i; j++)
            EXPECT_EQ(caches[i]->picturePixels().getPixelData() == caches[j]->picturePixels().getPixelData(),
                      first(i) == first(j))
                << i << " and " << j;
    EXPECT_EQ(table.kept(), 3u);
    painters[1]->text = "+ 3";
    caches[1]->invalidate({0, 0, 30, 20});
    EXPECT_EQ(differing_pixels(shown(*caches[1]), alone("+ 3", black)), 0) << "a repaint in part";
    EXPECT_EQ(differing_pixels(shown(*caches[0]), alone("+ 1", black)), 0) << "a repaint went into the held image";
    EXPECT_EQ(differing_pixels(shown(*caches[4]), alone("+ 1", black)), 0) << "a repaint went into the held image";
    /* the last holders of "+ 2" and of the red one let theirs go */
    caches[2]->releaseResources();
    caches[3]->releaseResources();
    painters[0]->text = "+ 4";
    caches[0]->invalidateAll();
    EXPECT_EQ(differing_pixels(shown(*caches[0]), alone("+ 4", black)), 0);
    EXPECT_EQ(differing_pixels(shown(*caches[4]), alone("+ 1", black)), 0) << "the first holder painted into it";
    EXPECT_EQ(table.kept(), 3u) << "kept: \"+ 1\", \"+ 3\" and \"+ 4\"";
}

// An owner drawn from the drawing taken down for the table, not painted a
// second time: each kind of operation, in its clip and colour (an opacity
// after the colour replaces its alpha, a colour after an opacity does not
// keep it), puts down what painting the owner puts down, byte for byte.
TEST(BoxImageCache, APictureDrawnFromItsTakenDrawingIsThePaintedOne)
{
    struct Painter : juce::Component {
        explicit Painter(std::function<void(juce::Graphics &)> d) : draw(std::move(d)) { setBounds(0, 0, 40, 30); }
        void paint(juce::Graphics &g) override
        {
            if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&g.getInternalContext()))
                rendered++;
            draw(g);
        }
        std::function<void(juce::Graphics &)> draw;
        int rendered = 0;
    };
    juce::Path star, ring;
    star.addStar({20.3f, 14.6f}, 5, 4.2f, 12.7f, 0.3f);
    ring.addEllipse(4.5f, 3.25f, 31, 23.5f);
    ring.addEllipse(12.5f, 9.75f, 15, 10.5f);
    ring.setUsingNonZeroWinding(false);
    juce::RectangleList<float> bars;
    bars.addWithoutMerging({3.25f, 4.5f, 6, 20.75f});
    bars.addWithoutMerging({30.5f, 2.25f, 5.5f, 25});
    const struct {
        const char *what;
        std::function<void(juce::Graphics &)> draw;
    } cases[] = {
        {"a curved band, stroked", [&](juce::Graphics &g) {
             juce::Path p;
             p.startNewSubPath(3.5f, 26.5f);
             p.cubicTo(10, -8, 28, 40, 36.5f, 4.5f);
             g.setColour(juce::Colour(0xff2b5d8a));
             g.strokePath(p, juce::PathStrokeType(2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
             g.setColour(juce::Colour(0xc0e0a040));
             g.strokePath(p, juce::PathStrokeType(0.5f));
         }},
        {"a star in an excluded clip", [&](juce::Graphics &g) {
             g.excludeClipRegion({15, 10, 8, 6});
             g.setColour(juce::Colours::darkred);
             g.fillPath(star);
         }},
        {"an even-odd ring over bars",
         [&](juce::Graphics &g) {
             g.getInternalContext().setFill(juce::Colours::olive);
             g.getInternalContext().fillRectList(bars);
             g.setColour(juce::Colours::teal);
             g.fillPath(ring);
         }},
        {"rectangles, whole and fractional, one replacing",
         [&](juce::Graphics &g) {
             g.setColour(juce::Colours::orange.withAlpha(0.6f));
             g.fillRect(2, 3, 30, 20);
             g.fillRect(juce::Rectangle<float>(10.25f, 6.5f, 20.5f, 17.75f));
             g.setColour(juce::Colours::transparentBlack);
             g.getInternalContext().fillRect({14, 12, 6, 5}, true);
         }},
        {"opacities set before and after a colour",
         [&](juce::Graphics &g) {
             g.setColour(juce::Colours::navy);
             g.setOpacity(0.4f);
             g.fillEllipse(3, 3, 20, 20);
             g.setColour(juce::Colours::crimson);
             g.fillEllipse(16.5f, 6.5f, 20, 20);
         }},
        {"an origin moved by whole pixels, clipped", [&](juce::Graphics &g) {
             g.setOrigin({6, -3});
             g.reduceClipRegion(0, 5, 24, 20);
             g.setColour(juce::Colours::purple);
             g.fillPath(star);
         }},
    };
    for (const auto &k : cases) {
        auto shown = [](BoxImageCache *cache) {
            juce::Image image(juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            cache->paint(g);
            return image;
        };
        SharedPictures table;
        Painter alone(k.draw), taken(k.draw);
        auto *own = new BoxImageCache(alone), *cache = new BoxImageCache(taken);
        alone.setCachedComponentImage(own);
        cache->setSharing(&table, [] { return true; });
        cache->setPaintingShownPartOnly(true);
        cache->setDrawingFromTheTakenDrawing(true);
        taken.setCachedComponentImage(cache);
        const juce::Image want = shown(own);
        EXPECT_EQ(differing_pixels(shown(cache), want), 0) << k.what;
        EXPECT_EQ(taken.rendered, 0) << k.what << ": painted instead of drawn from its drawing";
    }
}

// A picture painted only where it shows (a long cord running out of the
// view): through a run of clips, each cutting a slanted band at a
// different place, every pixel inside the clip is what the picture painted
// whole puts there, also for a second owner of the same drawing, which takes
// the first one's picture where that was painted and paints its own where
// it was not.
TEST(BoxImageCache, APicturePaintedWhereItShowsShowsWhatTheWholePictureShows)
{
    struct Band : juce::Component {
        Band() { setBounds(0, 0, 300, 24); }
        void paint(juce::Graphics &g) override
        {
            if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&g.getInternalContext()))
                rendered++;
            juce::Path band;
            band.startNewSubPath(2.5f, 3.5f);
            band.lineTo(297.5f, 19.5f);
            g.setColour(juce::Colour(0xff3a6b8c));
            g.strokePath(band, juce::PathStrokeType(2.0f));
        }
        int rendered = 0;
    };
    Band whole;
    juce::Image picture(juce::Image::ARGB, 300, 24, true, juce::SoftwareImageType());
    {
        juce::Graphics g(picture);
        whole.paintEntireComponent(g, true);
    }
    auto shown = [](const std::function<void(juce::Graphics &)> &put, const juce::Rectangle<int> &clip) {
        juce::Image image(juce::Image::ARGB, 300, 24, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.reduceClipRegion(clip);
        put(g);
        return image;
    };
    SharedPictures table;
    Band a, b;
    auto *ca = new BoxImageCache(a), *cb = new BoxImageCache(b);
    for (BoxImageCache *c : {ca, cb}) {
        c->setSharing(&table, [] { return true; });
        c->setPaintingShownPartOnly(true);
    }
    a.setCachedComponentImage(ca);
    b.setCachedComponentImage(cb);
    const struct {
        BoxImageCache *cache;
        juce::Rectangle<int> clip;
        int paintsOfB; /* after this paint */
    } steps[] = {
        {ca, {0, 0, 41, 24}, 0},   {ca, {100, 0, 80, 11}, 0}, {ca, {251, 0, 49, 24}, 0},
        {cb, {5, 3, 30, 15}, 0},   {cb, {60, 0, 30, 24}, 1}, {ca, {0, 0, 300, 24}, 1},
        {cb, {0, 0, 300, 24}, 2},  {cb, {10, 2, 200, 20}, 2},
    };
    for (const auto &step : steps) {
        const juce::Image want = shown([&](juce::Graphics &g) { g.drawImageAt(picture, 0, 0); }, step.clip);
        EXPECT_EQ(differing_pixels(shown([&](juce::Graphics &g) { step.cache->paint(g); }, step.clip), want), 0)
            << (step.cache == ca ? "a" : "b") << " in " << step.clip.toString();
        EXPECT_EQ(b.rendered, step.paintsOfB) << step.clip.toString();
    }
    ca->invalidateAll();
    EXPECT_EQ(differing_pixels(shown([&](juce::Graphics &g) { ca->paint(g); }, {200, 0, 11, 24}),
                               shown([&](juce::Graphics &g) { g.drawImageAt(picture, 0, 0); }, {200, 0, 11, 24})),
              0)
        << "after an invalidation";
}

TEST_F(BoxComponentTest, ABufferedBoxPaintsExactlyWhatAnUnbufferedOneDoes)
{
    load(document({testbox("obj-1", 40, 30, 100, 22, 2, 1), box("toggle", "obj-2", 40, 80, 20, 20)}));
    BoxComponent *boxes[] = {component("obj-1"), component("obj-2")};
    auto paint = [&](bool buffered) {
        for (BoxComponent *c : boxes)
            c->setBufferedToImage(buffered);
        return paintCanvas();
    };
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        for (bool selected : {false, true, false}) {
            canvas()->setSelectedBoxes(selected ? std::vector<BoxComponent *>{boxes[0]} : std::vector<BoxComponent *>{});
            pump();
            const juce::Image plain = paint(false);
            EXPECT_TRUE(same(plain, paint(true))) << "fresh cache, zoom " << zoom << ", selected " << selected;
            EXPECT_TRUE(same(plain, paint(true))) << "kept cache, zoom " << zoom << ", selected " << selected;
        }
    }
}

// A buffered box repainted at both ends keeps its middle: the frame drawn
// again over the ends alone must leave what an unbuffered box shows.
TEST_F(BoxComponentTest, ABufferedBoxRepaintedAtItsEndsPaintsExactlyWhatAnUnbufferedOneDoes)
{
    load(document({testbox("obj-1", 40, 30, 100, 22, 3, 1)}));
    BoxComponent *c = component("obj-1");
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        c->setBufferedToImage(false);
        const juce::Image plain = paintCanvas();
        c->setBufferedToImage(true);
        paintCanvas();
        const int end = (int)(zoom * 30);
        c->repaint(0, 0, end, c->getHeight());
        c->repaint(c->getWidth() - end, 0, end, c->getHeight());
        EXPECT_TRUE(same(plain, paintCanvas(false))) << "zoom " << zoom;
    }
}

// A buffered box resized step by step (a scaling drag) keeps drawing in the
// store of an earlier size when that holds the new one: each size must come
// out as the unbuffered box paints it, growing, shrinking a little and a lot.
TEST_F(BoxComponentTest, AResizedBufferedBoxPaintsExactlyWhatAnUnbufferedOneDoes)
{
    auto doc = [](double scale) {
        return document({testbox("obj-1", 40, 30, 100 * scale, 22 * scale, 2, 1),
                         box("toggle", "obj-2", 40, 80, 20 * scale, 20 * scale)});
    };
    auto paint = [&](bool buffered) {
        for (const char *id : {"obj-1", "obj-2"})
            component(id)->setBufferedToImage(buffered);
        return paintCanvas();
    };
    const double scales[] = {1.1, 1.3, 1.2, 2.0, 1.0, 0.5};
    std::vector<juce::Image> unbuffered;
    for (double scale : scales) {
        load(doc(scale));
        unbuffered.push_back(paint(false));
    }
    load(doc(1));
    paint(true);
    for (size_t i = 0; i < std::size(scales); i++) {
        const double r1[4] = {40, 30, 100 * scales[i], 22 * scales[i]}, r2[4] = {40, 80, 20 * scales[i], 20 * scales[i]};
        object_attr_setdouble_array((object *)boxnamed("obj-1"), gensym("patching_rect"), 4, r1);
        object_attr_setdouble_array((object *)boxnamed("obj-2"), gensym("patching_rect"), 4, r2);
        pump();
        EXPECT_TRUE(same(unbuffered[i], paintCanvas())) << "scale " << scales[i];
    }
}

// Only the size, the zoom and what the box shows decide a buffered box's
// picture: a move keeps the image (the class is not asked to paint again)
// and puts it down at the new place; every other change paints anew.
TEST_F(BoxComponentTest, AMovedBufferedBoxKeepsItsImageAndPaintsAtItsNewPlace)
{
    load(document({testbox("obj-1", 40, 30, 100, 22, 2, 1)}));
    BoxComponent *c = component("obj-1");
    object *b = (object *)boxnamed("obj-1");
    auto place = [&](double x, double y, double w) {
        const double r[4] = {x, y, w, 22};
        object_attr_setdouble_array(b, gensym("patching_rect"), 4, r);
    };
    c->setBufferedToImage(true);
    const juce::Image before = paintCanvas();
    const int paints = testbox_paints();
    place(70, 60, 100);
    const juce::Image moved = paintCanvas();
    EXPECT_EQ(testbox_paints(), paints) << "a move repainted the cached image";
    EXPECT_FALSE(same(before, moved));
    c->setBufferedToImage(false);
    EXPECT_TRUE(same(moved, paintCanvas())) << "the kept image is not where an unbuffered box paints";
    c->setBufferedToImage(true);

    struct row {
        const char *change;
        std::function<void()> make;
    };
    const row rows[] = {
        {"size", [&] { place(70, 60, 120); }},
        {"zoom", [&] { object_attr_setfloat(view(), gensym("zoomfactor"), 2.0); }},
        {"lock", [&] { object_attr_setchar(view(), gensym("locked"), 1); }},
        {"highlight", [&] { c->setHilitedInletOutlet(1, false); }},
        {"redraw", [&] { canvas()->boxnotify_redraw(b); }},
    };
    for (const row &r : rows) {
        paintCanvas();
        const int n = testbox_paints();
        r.make();
        paintCanvas();
        EXPECT_GT(testbox_paints(), n) << r.change << " kept a stale image";
    }
}

// The selection outline is drawn over a buffered box's image, not into it:
// selecting and deselecting show and take away the outline without asking
// the class to paint again.
TEST_F(BoxComponentTest, SelectingABufferedBoxDrawsTheOutlineOverTheKeptImage)
{
    load(document({testbox("obj-1", 40, 30, 100, 22, 2, 1)}));
    BoxComponent *c = component("obj-1");
    c->setBufferedToImage(true);
    const juce::Image plain = paintCanvas();
    const int paints = testbox_paints();
    canvas()->setSelectedBoxes({c});
    pump();
    EXPECT_FALSE(same(plain, paintCanvas())) << "no outline";
    canvas()->setSelectedBoxes({});
    pump();
    EXPECT_TRUE(same(plain, paintCanvas())) << "the outline stayed";
    EXPECT_EQ(testbox_paints(), paints) << "the selection repainted the image";
}

// The first entry into edit mode of a view that opened locked: a box whose
// class paints alike locked and unlocked shows its locked picture with the
// unlocked frame and marks put down on it, without being painted again;
// one whose class reads the lock (or does not say) is painted again. Either
// way the canvas shows what painting every box anew shows.
std::map<object *, std::pair<method, int>> s_counted;

void counted_paint(object *b, void *view)
{
    auto &entry = s_counted[b];
    entry.second++;
    ((void (*)(object *, void *))entry.first)(b, view);
}

TEST_F(BoxComponentTest, ALockedViewUnlockedRepaintsOnlyTheBoxesWhoseClassReadsTheLock)
{
    struct kind {
        const char *what, *id;
        std::string record;
        bool painted;
    };
    const kind kinds[] = {
        {"an object box", "obj-1", box("newobj", "obj-1", 20, 20, 60, 22, "\"text\": \"+ 1\""), false},
        {"a message box", "obj-2", box("message", "obj-2", 120, 20, 60, 22, "\"text\": \"go\""), false},
        {"a toggle", "obj-3", box("toggle", "obj-3", 220, 20, 22, 22), false},
        {"an annotated object box", "obj-4",
         box("newobj", "obj-4", 20, 80, 60, 22, "\"text\": \"+ 2\", \"annotation\": \"a note\""), false},
        {"a presentation box", "obj-5",
         box("newobj", "obj-5", 120, 80, 60, 22, "\"text\": \"+ 3\", \"presentation\": 1"), false},
        {"a box whose class does not say", "obj-6", testbox("obj-6", 220, 80, 60, 22, 2, 1), true},
        {"an object box whose look reads the lock", "obj-7",
         box("newobj", "obj-7", 20, 140, 60, 22, "\"text\": \"+ 4\""), true},
    };
    std::vector<std::string> records;
    for (const kind &k : kinds)
        records.push_back(k.record);
    load(document(records, {cord("obj-1", 0, "obj-4", 0), cord("obj-2", 0, "obj-6", 1)}));
    /* as a frozen text makes it */
    object_addmethod(boxnamed("obj-7"), (method)method_false, "lockindependent", ATOM_CANT, 0);
    s_counted.clear();
    for (const kind &k : kinds) {
        object *b = (object *)boxnamed(k.id);
        s_counted[b] = {zgetfn(b, gensym("paint")), 0};
        object_addmethod(b, (method)counted_paint, "paint", ATOM_CANT, 0);
    }
    auto release = [&] {
        for (const kind &k : kinds)
            component(k.id)->getCachedComponentImage()->releaseResources();
    };
    object_attr_setchar(view(), gensym("locked"), 1);
    release();
    const juce::Image locked = paintCanvas();
    for (const kind &k : kinds)
        ASSERT_EQ(s_counted[(object *)boxnamed(k.id)].second, 1) << k.what << " painted locked";

    object_attr_setchar(view(), gensym("locked"), 0);
    const juce::Image unlocked = paintCanvas();
    for (const kind &k : kinds)
        EXPECT_EQ(s_counted[(object *)boxnamed(k.id)].second, k.painted ? 2 : 1) << k.what;
    EXPECT_FALSE(same(locked, unlocked)) << "no inlets or outlets appeared";
    release();
    EXPECT_TRUE(same(unlocked, paintCanvas())) << "the kept pictures differ from every box painted anew";
    object_attr_setchar(view(), gensym("locked"), 1);
    EXPECT_TRUE(same(locked, paintCanvas())) << "locked again";
}

// A redraw asked for on another thread (a clock in overdrive) leaves the
// box alone there and repaints it once the main thread runs its queues.
TEST_F(BoxComponentTest, ARedrawFromAnotherThreadRepaintsTheBoxOnTheMainThread)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    object_method(view(), gensym("vis"));
    component("obj-1")->setBufferedToImage(true);
    paintCanvas();
    const int paints = testbox_paints();
    _jbox *b = boxnamed("obj-1");
    std::thread([b] { jbox_redraw(b); }).join();
    paintCanvas(false);
    EXPECT_EQ(testbox_paints(), paints) << "the box's image went stale on the other thread";
    EXPECT_TRUE(vektest::run_until([&] { return testbox_paints() > paints; }, [&] {
        pump();
        paintCanvas(false);
    })) << "the redraw never reached the box";
}

} // namespace
