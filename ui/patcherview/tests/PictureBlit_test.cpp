// Pictures put down straight into the renderer's pixels: byte for byte
// what drawImageAt draws, under every clip, origin and layer the renderer
// can hold, and nothing at all when the blit refuses.
#include "ui/patcherview/PictureBlit.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Comparing raw bytes also catches differences in alpha or rounding that comparing by eye or with
// a tolerance would miss.
const auto bytes = viewtest::image_bytes;

// The same seed gives the same picture on each run, so a failing case can be repeated. The
// software image type keeps the pixels in plain memory and makes Graphics use JUCE's software
// renderer.
juce::Image noise(juce::Image::PixelFormat format, int w, int h, int seed, bool opaque)
{
    juce::Image image(format, w, h, true, juce::SoftwareImageType());
    juce::Random random(seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int kind = random.nextInt(4); /* clear, opaque, and two of partial alpha */
            const juce::uint8 alpha = opaque || kind == 1 ? 255 : kind == 0 ? 0 : (juce::uint8)random.nextInt(256);
            image.setPixelAt(x, y, juce::Colour((juce::uint32)random.nextInt()).withAlpha(alpha));
        }
    return image;
}

} // namespace

// Two copies of one noisy canvas get the same set-up; one takes the blit, the other drawImageAt(),
// and they must end up identical. A blit that refuses must leave its canvas and its Graphics as
// they were, because the caller then draws the picture the ordinary way.
TEST(PictureBlit, DrawsWhatDrawImageAtDrawsOrNothing)
{
    using G = juce::Graphics;
    // area is cut from the picture and its top-left corner lands at the point at, in the Graphics'
    // own coordinates: with the origin moved to (9, -4), a point of (-3, 2) means canvas pixel (6,
    // -2), so two rows fall off the top. opaque both makes the picture and is told to the blit, so
    // the two agree.
    const struct {
        const char *what;
        std::function<void(G &)> setUp; /* before the picture is put down */
        juce::Rectangle<int> area;
        juce::Point<int> at;
        bool opaque, blits;
        juce::Image::PixelFormat canvas = juce::Image::ARGB;
        bool layer = false; /* setUp began a transparency layer */
    } cases[] = {
        {"whole canvas", [](G &) {}, {3, 2, 30, 20}, {5, 6}, false, true},
        {"opaque rows", [](G &) {}, {3, 2, 30, 20}, {5, 6}, true, true},
        {"clip of several rectangles",
         [](G &g) {
             g.reduceClipRegion(4, 3, 40, 30);
             g.excludeClipRegion({10, 8, 7, 9});
             g.excludeClipRegion({20, 0, 3, 60});
         },
         {0, 0, 40, 28}, {2, 1}, false, true},
        {"partly off the canvas", [](G &) {}, {0, 0, 40, 28}, {-7, 30}, false, true},
        {"moved origin under a clip",
         [](G &g) {
             g.setOrigin({9, -4});
             g.reduceClipRegion(0, 6, 25, 20);
         },
         {5, 5, 30, 20}, {-3, 2}, true, true},
        {"inside a transparency layer",
         [](G &g) {
             g.reduceClipRegion(6, 6, 30, 30);
             g.beginTransparencyLayer(0.6f);
         },
         {0, 0, 40, 28}, {1, 4}, false, true, juce::Image::ARGB, true},
        {"nothing of it in the clip", [](G &g) { g.reduceClipRegion(0, 0, 4, 4); }, {0, 0, 10, 10}, {20, 20}, false,
         true},
        {"an empty clip", [](G &g) { g.reduceClipRegion(0, 0, 0, 0); }, {0, 0, 10, 10}, {2, 2}, false, true},
        {"RGB canvas", [](G &) {}, {0, 0, 40, 28}, {2, 3}, false, false, juce::Image::RGB},
        {"scaled", [](G &g) { g.addTransform(juce::AffineTransform::scale(1.5f)); }, {0, 0, 20, 20}, {2, 3}, false,
         false},
        {"clipped by a path",
         [](G &g) {
             juce::Path p;
             p.addEllipse(3, 3, 30, 25);
             g.reduceClipRegion(p);
         },
         {0, 0, 40, 28}, {0, 0}, false, false},
        {"faded", [](G &g) { g.setOpacity(0.5f); }, {0, 0, 40, 28}, {1, 1}, false, false},
    };
    for (const auto &k : cases) {
        const juce::Image picture = noise(juce::Image::ARGB, 40, 28, 7, k.opaque);
        juce::Image drawn = noise(k.canvas, 48, 40, 72, true), blitted = drawn.createCopy();
        const std::vector<juce::uint8> before = bytes(blitted);
        bool blit = false;
        {
            G g(blitted);
            k.setUp(g);
            blit = blitPicture(g, picture, k.area, k.at, k.opaque);
            // True means the blit dealt with the picture, not that pixels changed: with the
            // picture wholly outside the clip it still returns true.
            EXPECT_EQ(blit, k.blits) << k.what;
            if (!blit) {
                // A partly drawn refusal would have its translucent pixels blended twice once the
                // fallback draws over them.
                EXPECT_TRUE(bytes(blitted) == before) << k.what << ": drawn though refused";
                g.drawImageAt(picture.getClippedImage(k.area), k.at.x, k.at.y);
            }
            // A layer reaches the canvas only when it is ended, so this has to happen before the
            // bytes are compared.
            if (k.layer)
                g.endTransparencyLayer();
        }
        {
            G g(drawn);
            k.setUp(g);
            g.drawImageAt(picture.getClippedImage(k.area), k.at.x, k.at.y);
            if (k.layer)
                g.endTransparencyLayer();
        }
        EXPECT_TRUE(bytes(blitted) == bytes(drawn)) << k.what;
    }
}
