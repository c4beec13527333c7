// Surface records, pixel access and locks, scrolling, the device offset,
// drawing surfaces onto contexts, and surfaces over caller-owned memory.
#include "drawtest.h"
#include "graphics/sketch_image.h"

#include <climits>
#include <limits>

using drawtest::Canvas;

TEST(Surface, FormatsSizesAndReferences)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 0, 0);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(s->image.getFormat(), juce::Image::ARGB);
    // Referencing returns the same pointer and adds one to the count, so two destroys are needed
    // before the surface is released.
    EXPECT_EQ(jgraphics_surface_reference(s), s);
    EXPECT_EQ(s->refcount, 2);
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(s);
    // A format value outside the known ones falls back to a single channel, and the height of -4
    // is raised to 1.
    t_jsurface *a8 = jgraphics_image_surface_create((t_jgraphics_format)7, 3, -4);
    EXPECT_EQ(a8->image.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ(jgraphics_image_surface_get_height(a8), 1);
    jgraphics_surface_destroy(a8);
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
    jgraphics_surface_destroy(nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
}

TEST(Surface, PixelsLocksAndClear)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // Here 0.5 rounds up to 128, while the sketch image's "setpixel" cuts the same value to 127.
    jgraphics_image_surface_set_pixel(s, 1, 2, {1, 0.5, 0, 1});
    jgraphics_image_surface_set_pixel(s, 9, 9, {1, 1, 1, 1});  // outside: nothing
    _jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 2, &c);
    EXPECT_EQ(c.red, 1);
    EXPECT_DOUBLE_EQ(c.green, 128 / 255.0);
    // c still holds the opaque colour read before, so the 0 shows that a read outside the surface
    // overwrites it with transparency.
    jgraphics_image_surface_get_pixel(s, -1, 0, &c);
    EXPECT_EQ(c.alpha, 0);

    long line = 0, pixel = 0;
    // The pointer addresses the first pixel of the locked rectangle, not of the surface. The
    // strides are those of the whole surface: 4 bytes a pixel and 4 * 4 = 16 a line.
    unsigned char *p = jgraphics_image_surface_lockpixels(s, 1, 2, 2, 1, &line, &pixel);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixel, 4);
    EXPECT_EQ(line, 16);
    EXPECT_EQ(p[3], 255);  // alpha of (1, 2)
    p[4 + 2] = 255;        // red of (2, 2), premultiplied ARGB
    p[4 + 3] = 255;
    // A second lock releases the first.
    const unsigned char *q = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, 4, 4, nullptr, nullptr);
    EXPECT_NE(q, nullptr);
    jgraphics_image_surface_unlockpixels_readonly(s, q);
    jgraphics_image_surface_unlockpixels(s, p);  // no lock left: nothing
    // The bytes written through p reached the image although its lock was ended by the second one
    // and not by its own unlock.
    EXPECT_EQ(s->image.getPixelAt(2, 2), juce::Colours::red);
    jgraphics_image_surface_clear(s, 0, 0, 4, 4);
    EXPECT_EQ(s->image.getPixelAt(1, 2).getAlpha(), 0);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
}

TEST(Surface, ScrollMovesRowsAndReportsTheStaleArea)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    for (int y = 0; y < 10; y++)
        s->image.setPixelAt(0, y, juce::Colour((juce::uint8)(y * 20), (juce::uint8)0, (juce::uint8)0, (juce::uint8)255));
    t_jpath *stale = nullptr;
    // Moving down by 2 puts old row y - 2 in row y, so row 2 reads 0 and row 9 reads 140. The top
    // two rows have no source and come back as the stale path, which the caller must destroy.
    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 0, 2, &stale);
    for (int y = 2; y < 10; y++)
        EXPECT_EQ(s->image.getPixelAt(0, y).getRed(), (y - 2) * 20);
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->path.getBounds(), juce::Rectangle<float>(0, 0, 10, 2));
    jgraphics_path_destroy(stale);
    jgraphics_surface_destroy(s);
}

TEST(Surface, DeviceOffsetMovesTheGraphicsOriginByTheChange)
{
    Canvas c;
    jgraphics_surface_set_device_offset(c.surface, 5, 5);
    // The graphics origin moves by the difference, 3, and not by the full 8. Adding whole offsets
    // would put the rectangle below at x 13 instead of 8.
    jgraphics_surface_set_device_offset(c.surface, 8, 5);
    double x, y;
    jgraphics_surface_get_device_offset(c.surface, &x, &y);
    EXPECT_EQ(x, 8);
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 2, 2);
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(8, 5, 2, 2));
    jgraphics_surface_set_device_offset(nullptr, 1, 1);
    // A null surface reports an offset of 0, overwriting the 8 left in x, and an output pointer
    // may be null.
    jgraphics_surface_get_device_offset(nullptr, &x, nullptr);
    EXPECT_EQ(x, 0);
}

TEST(Surface, DrawingScalesAndTakesTheColourOpacity)
{
    t_jsurface *img = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    juce::Graphics(img->image).fillAll(juce::Colours::red);
    Canvas c;
    jgraphics_scale(c.g, 0.5, 0.5);
    // The target rectangle passes through the context's scale: 20 x 20 at 0.5 covers 10 x 10.
    jgraphics_image_surface_draw(c.g, img, {0, 0, 10, 10}, {0, 0, 20, 20});
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(0, 0, 10, 10));

    Canvas f;
    jgraphics_translate(f.g, 3.5, 2);
    // The fast draw takes just the opacity from the source colour, so an opaque image at 0.5 gives
    // an alpha of about 128.
    jgraphics_set_source_rgba(f.g, 0, 0, 0, 0.5);
    jgraphics_image_surface_draw_fast(f.g, img);
    EXPECT_NEAR(f.alpha(5, 5), 128, 1);
    EXPECT_EQ(f.alpha(3, 5), 0);  // 3.5 rounds to even: 4
    EXPECT_NE(f.alpha(4, 2), 0);
    jgraphics_image_surface_draw(f.g, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1});
    jgraphics_surface_destroy(img);
}

TEST(Surface, CallerOwnedPixelsAreDrawnInPlaceAndReleasedOnce)
{
    struct Owner {
        // Four rows of 32 bytes, though 4 pixels use 16 of them. The other half of each row is
        // padding, which shows whether drawing respects the stride.
        unsigned char pixels[8 * 4 * 4] = {};
        int released = 0;
    } owner;
    t_jsurface *s = jgraphics_image_surface_create_for_data(
        owner.pixels, JGRAPHICS_FORMAT_ARGB32, 4, 4, 32, [](void *o) { static_cast<Owner *>(o)->released++; }, &owner);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    EXPECT_EQ(owner.pixels[0], 255);  // blue byte of pixel 0, written in place
    EXPECT_EQ(owner.pixels[3], 255);
    EXPECT_EQ(owner.pixels[4 * 4 + 3], 0);  // padding past the row is untouched
    // Gives up the caller's reference. The context holds its own, so the release callback must
    // wait until the context is destroyed; running it earlier would let the owner free memory
    // still being drawn into.
    jgraphics_surface_destroy(s);
    EXPECT_EQ(owner.released, 0);  // the context still draws into it
    jgraphics_destroy(g);
    EXPECT_EQ(owner.released, 1);

    unsigned char px[3][4] = {{50, 100, 200, 128}, {9, 9, 9, 0}, {1, 2, 3, 255}};
    // Premultiplies the caller's own buffer during creation: at alpha 128, 50, 100 and 200 become
    // 25, 50 and 100. The pixel with alpha 0 is cleared and the opaque one is unchanged.
    t_jsurface *p = jgraphics_image_surface_create_for_data_premult(&px[0][0], JGRAPHICS_FORMAT_ARGB32, 3, 1, 12,
                                                                    nullptr, nullptr);
    EXPECT_EQ(px[0][0], 25);
    EXPECT_EQ(px[0][1], 50);
    EXPECT_EQ(px[0][2], 100);
    EXPECT_EQ(px[1][0], 0);
    EXPECT_EQ(px[2][2], 3);
    jgraphics_surface_destroy(p);
}

TEST(Surface, RawImageTypeAndClone)
{
    RawImageType type;
    EXPECT_EQ(type.getTypeID(), 101);
    juce::Image rgb(type.create(juce::Image::RGB, 10, 2, true));
    // Three bytes a pixel for 10 pixels, with no padding at the end of a line.
    EXPECT_EQ(static_cast<RawImage *>(rgb.getPixelData())->lineStride, 30);

    // Two ARGB pixels take 8 bytes, so each 12-byte line ends in 4 bytes of padding. Numbering the
    // bytes shows which ones a copy carried over.
    unsigned char padded[2 * 12] = {};
    for (int i = 0; i < 24; i++)
        padded[i] = (unsigned char)i;
    juce::Image source(new RawImage(juce::Image::ARGB, 2, 2, 12, padded, nullptr, nullptr));
    // The clone keeps the line stride and copies whole lines, 24 bytes in total. raw points into
    // it, so copy has to stay alive while raw is used.
    juce::ImagePixelData::Ptr copy = source.getPixelData()->clone();
    RawImage *raw = static_cast<RawImage *>(copy.get());
    EXPECT_EQ(raw->lineStride, 12);
    EXPECT_EQ(raw->pixels[8], 8);  // padding copied
    EXPECT_EQ(raw->pixels[23], 23);
    EXPECT_EQ(raw->createType()->getTypeID(), 101);
}

// Sizes past the image limits make no surface and say so; 0 or less is 1.
TEST(Surface, SizesPastTheLimitsAreRefusedWithAnError)
{
    struct row {
        long w, h;
        bool made;
    };
    // 8193 x 8193 is 67125249 pixels, just over the 67108864 allowed. For the huge pairs the sides
    // must be judged before multiplying: 2^33 * 2^33 is 2^66, which wraps to 0 in 64 bits and
    // would pass a check on the product.
    const row rows[] = {
        {SKETCH_IMAGE_MAX_SIDE, 1, true},     {-5, SKETCH_IMAGE_MAX_SIDE, true},
        {SKETCH_IMAGE_MAX_SIDE + 1, 1, false}, {1, 1L << 40, false},
        {1L << 33, 1L << 33, false},           {LONG_MAX, LONG_MAX, false},
        {8193, 8193, false},  // each side allowed, too many pixels
    };
    for (const row &r : rows) {
        PostCapture posts;
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, r.w, r.h);
        EXPECT_EQ(s != nullptr, r.made) << r.w << " x " << r.h;
        EXPECT_EQ(posts.lines().size(), r.made ? 0u : 1u) << r.w << " x " << r.h;
        // Refused rows arrive here with a null surface, which destroy accepts.
        jgraphics_surface_destroy(s);
    }
}

// Rectangles with a value that is no number or too far out draw nothing and
// say so; the target keeps its pixels.
TEST(Surface, DrawingRectanglesOutOfRangeDrawNothing)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        _rect src, dst;
        double scale;
        bool drawn;
    };
    // The first row is the control that does draw. The others spoil one value at a time, in the
    // source, the target or the scale; in the last, both rectangles are ordinary and 8 * 1e20 is
    // what goes too far.
    const row rows[] = {
        {{0, 0, 4, 4}, {0, 0, 8, 8}, 1, true},
        {{0, 0, 4, 4}, {nan, 0, 8, 8}, 1, false},
        {{0, 0, 4, 4}, {0, 0, inf, 8}, 1, false},
        {{0, 0, 4, 4}, {0, -inf, 8, 8}, 1, false},
        {{0, 0, 4, 4}, {0, 0, 1e300, 8}, 1, false},
        {{0, 0, 4, 4}, {-1e12, 0, 8, 8}, 1, false},
        {{nan, 0, 4, 4}, {0, 0, 8, 8}, 1, false},
        {{0, 0, 4, 1e30}, {0, 0, 8, 8}, 1, false},
        {{0, 0, 4, 4}, {0, 0, 8, 8}, 1e20, false},  // the transform takes it out of range
    };
    t_jsurface *img = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    juce::Graphics(img->image).fillAll(juce::Colours::red);
    for (const row &r : rows) {
        // A fresh canvas for each row, so that pixels drawn by the control can't hide a later row
        // that wrongly draws or wrongly stays empty.
        Canvas c;
        jgraphics_scale(c.g, r.scale, r.scale);
        PostCapture posts;
        jgraphics_image_surface_draw(c.g, img, r.src, r.dst);
        EXPECT_EQ(c.covered().isEmpty(), !r.drawn) << r.dst.x << " " << r.dst.width << " " << r.src.x;
        EXPECT_EQ(posts.lines().size(), r.drawn ? 0u : 1u);
    }
    jgraphics_surface_destroy(img);
}
