// Image buffers: creation and sizes, pixel and channel edits, colour keys,
// premultiplication, copies between images and from outside "sketch"
// objects, rescaling, files and named matrices.
#include "graphics/sketch_image.h"
#include "drawtest.h"

#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "tests/support/atoms.h"
#include "tests/support/tempfolder.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

using vektest::AO;
using vektest::atoms_of;

namespace {

// An image made by name with its arguments, freed at the end of the scope.
struct Image {
    // Initialises the class on each construction, so a test can run alone or in any order. The
    // atoms go straight to the object's own constructor, and x is what that constructor returned.
    explicit Image(std::vector<atom> args = {})
    {
        sketch_image_init();
        x = (t_sketch_image *)object_new_typed(gensym("nobox"), gensym("sketch_image"), (long)args.size(),
                                               args.data());
    }
    explicit Image(const std::string &args) : Image(atoms_of(args)) {}
    ~Image() { object_free(x); }
    // The destructor frees x, so a copy would free the same object a second time.
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // The message's answer (a long).
    long send(const char *msg, std::vector<atom> args = {}) const
    {
        // The untyped call passes pointer-sized values, so the argument count is widened to one,
        // and the returned pointer is narrowed back to a long. That is how an answer of -1 comes
        // through.
        return (long)(t_ptr_int)object_method(x, gensym(msg), (void *)(t_ptr_int)args.size(), args.data());
    }
    long send(const char *msg, const std::string &args) const { return send(msg, atoms_of(args)); }
    // The message with this image's or another's object atom in front.
    long send_with(const char *msg, void *source, const std::string &rest = "") const
    {
        std::vector<atom> args = atoms_of(rest);
        // The source must be the first atom: in "copypixels" the object comes before its numbers,
        // and those keep their order behind it.
        args.insert(args.begin(), AO(source));
        return send(msg, args);
    }
    t_jsurface *surface() const { return (t_jsurface *)object_method(x, gensym("getsurface")); }
    // Bytes as stored: red, green, blue, alpha.
    std::array<int, 4> at(int px, int py) const
    {
        // Reads the stored bytes with no conversion, so premultiplied and straight colours show as
        // they are. The surface must exist and the point must lie inside it, since getPixelPointer
        // does not check its coordinates.
        juce::Image::BitmapData bits(surface()->image, juce::Image::BitmapData::readOnly);
        const unsigned char *b = bits.getPixelPointer(px, py);
        return {b[2], b[1], b[0], b[3]};
    }
    void put(int px, int py, std::array<int, 4> rgba) const
    {
        // Writes the four bytes unchanged. A test can therefore store a colour above its alpha,
        // such as {200, 3, 0, 100}, which a colour-aware setter would alter.
        juce::Image::BitmapData bits(surface()->image, juce::Image::BitmapData::readWrite);
        unsigned char *b = bits.getPixelPointer(px, py);
        b[2] = (unsigned char)rgba[0], b[1] = (unsigned char)rgba[1], b[0] = (unsigned char)rgba[2];
        b[3] = (unsigned char)rgba[3];
    }
    // "getpixel" as the floats it answers.
    std::vector<double> getpixel(long px, long py) const
    {
        std::vector<atom> args = {vektest::A(px), vektest::A(py)};
        atom rv;
        // This message is typed: its answer comes back through rv as a list of four values, red,
        // green, blue and alpha, on a scale of 0 to 1.
        object_method_typed(x, gensym("getpixel"), 2, args.data(), &rv);
        return drawtest::floats_of(rv);
    }
    std::pair<long, long> size() const { return {x->width, x->height}; }

    t_sketch_image *x;
};

// A stand-in for the outside "sketch" class: an image surface and "fsaa".
struct Sketch {
    // The object header has to stay first, because a Sketch pointer is handed to the kernel as a
    // plain object pointer.
    object ob;
    t_jsurface *surface;
    t_atom_long fsaa;
};

vekclass *sketch_class()
{
    // The static local registers the class on the first call, and later calls return the same
    // pointer. Registering inside each SketchObject would repeat the name in "nobox".
    static vekclass *c = [] {
        vekclass *k = class_new("sketch", nullptr, nullptr, sizeof(Sketch), nullptr, ATOM_CANT, 0);
        // The unary plus turns the captureless lambda into an ordinary function pointer, which can
        // then be cast to method.
        class_addmethod(k, (method)+[](Sketch *s) { return s->surface; }, "getsurface", ATOM_CANT, 0);
        class_addattr(k, attr_offset_new("fsaa", gensym("long"), 0, nullptr, nullptr, offsetof(Sketch, fsaa)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct SketchObject {
    SketchObject(int w, int h, bool fsaa)
    {
        s = (Sketch *)object_alloc(sketch_class());
        s->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        s->fsaa = fsaa;
    }
    ~SketchObject()
    {
        // The surface goes first because its pointer is stored in the object; after object_free,
        // s->surface would be a read of freed memory.
        jgraphics_surface_destroy(s->surface);
        object_free(s);
    }
    // Bytes in memory order: blue, green, red, alpha.
    void put(int px, int py, std::array<unsigned char, 4> bgra) const
    {
        juce::Image::BitmapData bits(s->surface->image, juce::Image::BitmapData::readWrite);
        std::memcpy(bits.getPixelPointer(px, py), bgra.data(), 4);
    }
    Sketch *s;
};

TEST(SketchImage, CreationSizesAndTheSizeAttribute)
{
    Image plain;
    EXPECT_EQ(plain.size(), std::make_pair(32L, 32L));
    EXPECT_EQ(plain.getpixel(0, 0), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(plain.at(31, 31), (std::array<int, 4>{0, 0, 0, 255}));

    // One number serves for both sides, sides below 1 become 1, and fractions are cut off: "0"
    // gives 1 x 1, "-4 7" gives 1 x 7 and "5.9 2" gives 5 x 2.
    struct Case {
        const char *args;
        long w, h;
    } cases[] = {{"0", 1, 1}, {"-4 7", 1, 7}, {"300", 300, 300}, {"5.9 2", 5, 2}};
    for (const Case &c : cases) {
        Image i(c.args);
        EXPECT_EQ(i.size(), std::make_pair(c.w, c.h)) << c.args;
        EXPECT_EQ(jgraphics_image_surface_get_width(i.surface()), c.w) << c.args;
    }

    plain.send("size", "10");
    EXPECT_EQ(plain.size(), std::make_pair(10L, 10L));
    long ac = 0;
    atom *av = nullptr;
    // The count and pointer start empty, so the getter supplies the array of two atoms. The test
    // owns it afterwards and releases it with sysmem_freeptr.
    object_attr_getvalueof(plain.x, gensym("size"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 10);
    sysmem_freeptr(av);
}

TEST(SketchImage, EnormousSizesAreRefusedAndNothingIsLost)
{
    // Needed here because the first object is made without the Image helper, which would otherwise
    // do the initialising.
    sketch_image_init();
    PostCapture posts;
    void *huge = object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, atoms_of("100000").data());
    EXPECT_EQ(huge, nullptr);
    EXPECT_TRUE(posts.contains("sketch_image: 100000 x 100000 pixels is too large (at most 32768 a side and "
                               "67108864 pixels)", 1));

    Image i("8 8");
    i.send("clear", "0 1 0 1");
    posts.clear();
    // The two rows break different limits. 20000 is an allowed side, but 20000 x 20000 is
    // 400000000 pixels; 40000 x 1 has few pixels but one side above 32768. Setting the attribute
    // and scaling each post once per row, which makes the four lines counted below.
    for (const char *args : {"20000 20000", "40000 1"}) {
        object_attr_setvalueof(i.x, gensym("size"), 2, atoms_of(args).data());
        EXPECT_EQ(i.send("scale", args), -1);
    }
    EXPECT_EQ(posts.lines().size(), 4u);
    EXPECT_EQ(i.size(), std::make_pair(8L, 8L));
    EXPECT_EQ(i.at(7, 7), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(SketchImage, PixelsClearAndPremultiplication)
{
    Image i("4 4");
    // Components are limited to 0..1 and then cut to a byte: 2 becomes 255, -1 becomes 0, and 0.5
    // gives 127.5, stored as 127.
    EXPECT_EQ(i.send("setpixel", "0 0 2 -1 0.5 1"), 0);
    EXPECT_EQ(i.at(0, 0), (std::array<int, 4>{255, 0, 127, 255}));
    // Points outside the image are skipped, yet the message still answers 0, so callers can't tell
    // a skipped write from its return value.
    EXPECT_EQ(i.send("setpixel", "4 0 1 1 1 1"), 0);
    EXPECT_EQ(i.send("setpixel", "-1 2 1 1 1 1"), 0);
    EXPECT_EQ(i.at(3, 0), (std::array<int, 4>{0, 0, 0, 255}));
    // Reading outside gives opaque black, the same value a new image holds, not an error.
    for (auto p : {std::make_pair(-1L, 0L), std::make_pair(4L, 0L), std::make_pair(0L, 9L)})
        EXPECT_EQ(i.getpixel(p.first, p.second), (std::vector<double>{0, 0, 0, 1}));

    // The colour is stored straight: red stays 255 beside an alpha of 127. Multiplying it in is
    // left to "premultiply".
    EXPECT_EQ(i.send("clear", "1 0 0 0.5"), 0);
    EXPECT_EQ(i.at(2, 3), (std::array<int, 4>{255, 0, 0, 127}));
    EXPECT_DOUBLE_EQ(i.getpixel(2, 3)[3], 127 / 255.0);
    i.put(1, 1, {10, 20, 30, 0});
    i.put(1, 2, {10, 20, 30, 255});
    EXPECT_EQ(i.send("premultiply"), 0);
    // Red becomes 255 * 127 / 255 = 127. With alpha 0 the colour is wiped to 0 and can't be
    // recovered, and with alpha 255 it is unchanged.
    EXPECT_EQ(i.at(2, 3), (std::array<int, 4>{127, 0, 0, 127}));
    EXPECT_EQ(i.at(1, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(i.at(1, 2), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(i.send("unpremultiply"), 0);
    EXPECT_EQ(i.at(2, 3), (std::array<int, 4>{255, 0, 0, 127}));
    i.put(0, 0, {200, 3, 0, 100});  // above its alpha: capped at 255
    i.send("unpremultiply");
    // Red is 200 * 255 / 100 = 510, held at 255; green is 3 * 255 / 100 = 7.65, cut to 7.
    EXPECT_EQ(i.at(0, 0), (std::array<int, 4>{255, 7, 0, 100}));
}

TEST(SketchImage, ChannelsByNameAndUnknownNames)
{
    Image i("3 2");
    EXPECT_EQ(i.send("clearchannel", "green 0.5"), 0);
    EXPECT_EQ(i.send("clearchannel"), 0);  // red 1
    EXPECT_EQ(i.at(2, 1), (std::array<int, 4>{255, 127, 0, 255}));
    i.put(0, 0, {100, 0, 0, 255});
    // The numbers are a factor and an offset on the 0..1 scale. 100 turns into 255 - 100 = 155 and
    // 255 into 0, so -1 and 1 invert a channel.
    EXPECT_EQ(i.send("adjustchannel", "red -1 1"), 0);
    EXPECT_EQ(i.at(0, 0)[0], 155);
    EXPECT_EQ(i.at(1, 0)[0], 0);
    // 0 * 2 + 0.1 is 25.5 of 255, cut to 25.
    EXPECT_EQ(i.send("adjustchannel", "blue 2 0.1"), 0);  // 0 -> 25
    EXPECT_EQ(i.at(0, 0)[2], 25);

    Image other("3 2");
    for (const char *msg : {"clearchannel", "adjustchannel"})
        EXPECT_EQ(i.send(msg, "purple"), -1) << msg;
    // The source channel is named before the destination. "cyan" therefore tests a bad destination
    // and "magenta" below a bad source; both are refused and leave the pixels alone.
    EXPECT_EQ(i.send_with("copychannel", other.x, "red cyan"), -1);
    EXPECT_EQ(i.send_with("blendchannel", other.x, "1 magenta red"), -1);
    EXPECT_EQ(i.at(0, 0), (std::array<int, 4>{155, 0, 25, 255}));
}

TEST(SketchImage, AlphaChromaKeysByColourDistance)
{
    // The red 25 and blue 24 pixels end transparent, the green 50 one opaque, and {10, 10, 17} in
    // between at 121. Keying thus has a soft band between its two ends and is no plain cut.
    struct Case {
        std::array<int, 4> pixel;
        int alpha;
    } cases[] = {{{25, 0, 0, 255}, 0}, {{10, 10, 17, 9}, 121}, {{0, 50, 0, 255}, 255}, {{0, 0, 24, 255}, 0}};
    Image i("4 1");
    for (int n = 0; n < 4; n++)
        i.put(n, 0, cases[n].pixel);
    EXPECT_EQ(i.send("alphachroma", "0 0 0 0.1 0.1 0 1"), 0);
    for (int n = 0; n < 4; n++) {
        EXPECT_EQ(i.at(n, 0)[3], cases[n].alpha) << n;
        EXPECT_EQ(i.at(n, 0)[0], cases[n].pixel[0]) << n;  // colours untouched
    }
    // The defaults make exact black transparent and everything else opaque.
    i.put(1, 0, {0, 0, 1, 0});
    // Both pixels start with the opposite of the alpha expected of them, so a message that did
    // nothing would fail here.
    i.put(2, 0, {0, 0, 0, 255});
    i.send("alphachroma");
    EXPECT_EQ(i.at(1, 0)[3], 255);
    EXPECT_EQ(i.at(2, 0)[3], 0);
}

TEST(SketchImage, FlipTransposeAndScale)
{
    Image i("3 2");
    i.put(0, 0, {1, 0, 0, 255});
    i.put(2, 0, {2, 0, 0, 255});
    // Without arguments both axes are flipped: in a 3 x 2 image (0, 0) moves to (2, 1) and (2, 0)
    // to (0, 1). The "0 1" further down flips top to bottom alone, bringing the marked pixel to
    // (2, 0).
    EXPECT_EQ(i.send("flip"), 0);
    EXPECT_EQ(i.at(2, 1)[0], 1);
    EXPECT_EQ(i.at(0, 1)[0], 2);
    EXPECT_EQ(i.send("flip", "0 1"), 0);
    EXPECT_EQ(i.at(2, 0)[0], 1);

    // Swapping the axes also swaps the sizes: 3 x 2 becomes 2 x 3, and the pixel at (2, 0) lands
    // at (0, 2).
    EXPECT_EQ(i.send("swapxy"), 0);
    EXPECT_EQ(i.size(), std::make_pair(2L, 3L));
    EXPECT_EQ(i.at(0, 2)[0], 1);
    EXPECT_EQ(i.at(0, 0)[0], 2);

    // Across many rows and columns every pixel lands at its mirror place.
    Image big("70 33");
    // Each pixel stores its own coordinates as red and green. 69 and 32 fit in a byte, so no two
    // pixels are alike and a misplaced one can't go unnoticed.
    for (int y = 0; y < 33; y++)
        for (int x = 0; x < 70; x++)
            big.put(x, y, {x, y, 0, 255});
    big.send("swapxy");
    EXPECT_EQ(big.size(), std::make_pair(33L, 70L));
    // One flag gathers the 2310 comparisons, so a broken transpose reports one failure instead of
    // thousands. The result at (x, y) must hold what stood at (y, x).
    bool mirrored = true;
    for (int y = 0; y < 70; y++)
        for (int x = 0; x < 33; x++)
            mirrored &= big.at(x, y) == std::array<int, 4>{y, x, 0, 255};
    EXPECT_TRUE(mirrored);

    Image narrow("1 3");
    narrow.put(0, 1, {9, 0, 0, 255});
    // With a width of 1 the mirrored column is the column itself, so the pixel has to stay.
    narrow.send("flip", "1 0");
    EXPECT_EQ(narrow.at(0, 1)[0], 9);

    Image s("32 20");
    s.send("clear", "1 0.5 0 1");
    // Scaling has a floor of 4 pixels a side, and a missing height keeps the current one: 32 x 20
    // scaled to 2 gives 4 x 20. With no numbers at all the size stays as it is.
    EXPECT_EQ(s.send("scale", "2"), 0);
    EXPECT_EQ(s.size(), std::make_pair(4L, 20L));
    EXPECT_EQ(s.send("scale", "100"), 0);
    EXPECT_EQ(s.size(), std::make_pair(100L, 20L));
    EXPECT_EQ(s.send("scale"), 0);
    EXPECT_EQ(s.size(), std::make_pair(100L, 20L));
    // The filter needs two pixels each way; a thinner image is stretched.
    Image dot("1 3");
    dot.send("clear", "1 0 0 1");
    EXPECT_EQ(dot.send("scale", "6"), 0);
    // The width is the one asked for, while the untouched height of 3 is raised to the floor of 4.
    EXPECT_EQ(dot.size(), std::make_pair(6L, 4L));
    EXPECT_EQ(dot.at(5, 3), (std::array<int, 4>{255, 0, 0, 255}));

    // The image was one flat colour before it shrank to 4 columns and grew to 100. Filter weights
    // that did not add up to one would shift it, so the middle may differ by rounding alone.
    std::array<int, 4> mid = s.at(50, 10);
    EXPECT_NEAR(mid[0], 255, 1);
    EXPECT_NEAR(mid[1], 127, 1);
    EXPECT_EQ(jgraphics_image_surface_get_width(s.surface()), 100);
}

TEST(SketchImage, CopyAndBlendRectanglesBetweenImages)
{
    Image src("10 4"), dst("8 4");
    for (int x = 0; x < 10; x++)
        src.put(x, 0, {x * 10, 0, 0, 255});
    // A destination x of -5 cuts off the first five source columns: column 0 receives source
    // column 5 (50) and column 4 receives column 9 (90).
    EXPECT_EQ(dst.send_with("copypixels", src.x, "-5"), 0);
    EXPECT_EQ(dst.at(0, 0)[0], 50);
    EXPECT_EQ(dst.at(4, 0)[0], 90);
    EXPECT_EQ(dst.at(5, 0), (std::array<int, 4>{0, 0, 0, 255}));  // clipped to the source

    // Whole pixels from a rectangle; nothing for one lying outside.
    Image d2("8 4");
    src.put(3, 2, {1, 2, 3, 4});
    // After the source come destination x and y, source x and y, then width and height. The pixel
    // from (3, 2) lands at (6, 1) with its alpha of 4, copied and not blended.
    EXPECT_EQ(d2.send_with("copypixels", src.x, "6 1 3 2 1 1"), 0);
    EXPECT_EQ(d2.at(6, 1), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(d2.send_with("copypixels", src.x, "9 0 0 0 1 1"), 0);

    // Numbers far outside every image are clipped without overflowing.
    for (const char *args : {"1 0 0 0 9223372036854775807 1", "-9223372036854775807 0 0 0 9223372036854775807 1",
                             "0 0 -9223372036854775807 0 9223372036854775807 9223372036854775807"})
        EXPECT_EQ(d2.send_with("copypixels", src.x, args), 0) << args;
    // The second and third rectangles start at -9223372036854775807 and are as wide, so they end
    // at column 0 and cover nothing. The first starts at 1, where start plus width would pass the
    // largest 64-bit value.
    EXPECT_EQ(d2.at(0, 0), (std::array<int, 4>{0, 0, 0, 255}));

    // Within one image, pixels are read and written in loop order.
    Image self("4 1");
    for (int x = 0; x < 4; x++)
        self.put(x, 0, {x + 1, 0, 0, 255});
    // The areas overlap by two pixels and there is no temporary copy. Column 0 is written to
    // column 1 before column 1 is read, so 1 2 3 4 turns into 1 1 1 1.
    EXPECT_EQ(self.send_with("copypixels", self.x, "1 0 0 0 3 1"), 0);
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(self.at(x, 0)[0], 1) << x;

    Image a("2 1"), b("2 1");
    a.put(0, 0, {200, 100, 50, 255});
    b.put(0, 0, {10, 20, 30, 255});
    b.put(1, 0, {10, 20, 30, 255});
    // The number is the source's share: 0 keeps the destination and 1 replaces it entirely.
    EXPECT_EQ(b.send_with("blendpixels", a.x, "0"), 0);
    EXPECT_EQ(b.at(0, 0), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(b.send_with("blendpixels", a.x, "1"), 0);
    EXPECT_EQ(b.at(0, 0), (std::array<int, 4>{200, 100, 50, 255}));
    EXPECT_EQ(b.at(1, 0), (std::array<int, 4>{0, 0, 0, 255}));  // a's black, opaque

    // Channels over the common area, inverted.
    Image c("3 3");
    a.put(1, 0, {40, 0, 0, 255});
    // The last 1 inverts, so red 200 becomes alpha 55 and red 40 becomes 215. Column 2 lies beyond
    // the 2 x 1 source and keeps its 255.
    EXPECT_EQ(c.send_with("copychannel", a.x, "red alpha 1"), 0);
    EXPECT_EQ(c.at(0, 0)[3], 55);
    EXPECT_EQ(c.at(1, 0)[3], 215);
    EXPECT_EQ(c.at(2, 0)[3], 255);
    // Half of red 200 plus half of the green already there, 0, gives 100.
    EXPECT_EQ(c.send_with("blendchannel", a.x, "0.5 red green"), 0);
    EXPECT_EQ(c.at(0, 0)[1], 100);

    // Another class: nothing changes.
    _atomarray *arr = atomarray_new(0, nullptr);
    // The answers differ for a source of an unsupported class: the pixel messages return 0 as if
    // done, the channel message returns -1. Leaving the object out, as below, also returns 0.
    EXPECT_EQ(c.send_with("copypixels", arr, ""), 0);
    EXPECT_EQ(c.send_with("copychannel", arr, ""), -1);
    EXPECT_EQ(c.send("blendpixels", "1"), 0);
    object_free(arr);
}

TEST(SketchImage, SketchObjectsAreFlatOrSupersampledSources)
{
    SketchObject fine(4, 4, true);
    fine.put(0, 0, {0, 0, 100, 255});
    fine.put(1, 0, {0, 0, 200, 255});
    fine.put(0, 1, {0, 0, 0, 255});
    fine.put(1, 1, {0, 0, 100, 0});
    Image copied(std::vector<atom>{AO(fine.s)});
    EXPECT_EQ(copied.size(), std::make_pair(2L, 2L));
    // With "fsaa" on, each 2 x 2 block becomes one pixel, which halves the size. Red is (100 + 200
    // + 0 + 100) / 4 = 100 and alpha (255 * 3 + 0) / 4 = 191.25, cut to 191.
    EXPECT_EQ(copied.at(0, 0), (std::array<int, 4>{100, 0, 0, 191}));

    Image flat("2 2");
    EXPECT_EQ(flat.send_with("copypixels", fine.s), 0);
    EXPECT_EQ(flat.at(0, 0), (std::array<int, 4>{100, 0, 0, 255}));  // alpha ignored

    SketchObject plain(2, 1, false);
    plain.put(1, 0, {0, 0, 90, 0});
    Image ch("2 1");
    // With "fsaa" off the source is read pixel for pixel. Red 90 arrives in blue although that
    // source pixel has alpha 0.
    EXPECT_EQ(ch.send_with("copychannel", plain.s, "red blue"), 0);
    EXPECT_EQ(ch.at(1, 0)[2], 90);
}

TEST(SketchImage, ReadsFilesFromTheSearchPath)
{
    vektest::TempFolder folder("vek-sketch");
    {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 5, 3);
        s->image.setPixelAt(1, 1, juce::Colours::red);
        ASSERT_EQ(jgraphics_image_surface_writepng(s, "dot.png", path_new_from_folder(folder.root().c_str()), 0), 0);
        jgraphics_surface_destroy(s);
    }
    // Images are looked up by bare name, so the folder has to be on the search path before the
    // first "read".
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);

    PostCapture posts;
    Image i("2 2");
    EXPECT_EQ(i.send("read", "dot.png"), 0);
    EXPECT_EQ(i.size(), std::make_pair(5L, 3L));
    EXPECT_EQ(i.at(1, 1), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(i.send("read"), -1);
    EXPECT_EQ(i.send("read", "nowhere.png"), -1);
    EXPECT_TRUE(posts.contains("sketch_image: can't find file nowhere.png", 1));
    folder.file("broken.png", "not a picture");
    // The file is found but can't be decoded. As with the other failures here, the picture read
    // earlier stays in place at 5 x 3.
    EXPECT_EQ(i.send("read", "broken.png"), -1);
    EXPECT_EQ(i.size(), std::make_pair(5L, 3L));
    folder.fifo("pipe.png"); // read at once, with no writer to wait for
    EXPECT_EQ(i.send("read", "pipe.png"), -1);
    EXPECT_TRUE(posts.contains("can't read image " + folder.path("pipe.png") + ": a named pipe, not a regular file", 1));
    EXPECT_EQ(i.size(), std::make_pair(5L, 3L));

    Image fromfile("dot.png");
    EXPECT_EQ(fromfile.size(), std::make_pair(5L, 3L));
    // An image made from a file that isn't found still exists, but without a surface, so at() and
    // put() must not be used on it. Whole-image messages answer -1 and "setpixel" 0, until setting
    // a size creates the surface.
    Image missing("nowhere.png");
    EXPECT_EQ(missing.surface(), nullptr);
    for (const char *msg : {"premultiply", "flip", "clearchannel"})
        EXPECT_EQ(missing.send(msg), -1) << msg;
    EXPECT_EQ(missing.send("setpixel", "0 0 1 1 1 1"), 0);
    missing.send("size", "3");
    EXPECT_NE(missing.surface(), nullptr);
}

// A stand-in for the matrix library: one registered matrix of char planes.
struct Matrix {
    object ob;
    t_sketch_matrix_info info;
    std::vector<unsigned char> cells;
    // The state last passed to "lock". The tests compare it with its starting value to see that
    // the lock was put back.
    long locked;
    bool fixed;  // keeps its size whatever "setinfo" asks
    // Lays out rows of four bytes a cell, whatever the plane count says, and clears the data. It
    // must run after each change of dim, or the stride and the buffer no longer match the size.
    void shape()
    {
        info.dimstride[1] = 4 * info.dim[0];
        cells.assign((size_t)(4 * info.dim[0] * info.dim[1]), 0);
    }
};

// The single matrix the library below can find. MatrixObject sets it and clears it, so two of them
// must not be alive together.
Matrix *s_matrix;

vekclass *matrix_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("testmatrix", nullptr, nullptr, sizeof(Matrix), nullptr, ATOM_CANT, 0);
        // Returns the previous state, which lets a caller restore it when done instead of simply
        // unlocking.
        class_addmethod(k, (method)+[](Matrix *m, void *state) {
            void *previous = (void *)m->locked;
            m->locked = (long)state;
            return previous;
        }, "lock", ATOM_CANT, 0);
        class_addmethod(k, (method)+[](Matrix *m, t_sketch_matrix_info *i) { *i = m->info; }, "getinfo", ATOM_CANT, 0);
        // Takes over the size and type but not the plane count, and reshaping drops the old cells.
        // A pointer from "getdata" is stale after this, so data must be fetched once the size is
        // settled.
        class_addmethod(k, (method)+[](Matrix *m, t_sketch_matrix_info *i) {
            if (m->fixed)
                return;
            m->info.dim[0] = i->dim[0];
            m->info.dim[1] = i->dim[1];
            m->info.type = i->type;
            m->shape();
        }, "setinfo", ATOM_CANT, 0);
        class_addmethod(k, (method)+[](Matrix *m, unsigned char **d) { *d = m->cells.data(); }, "getdata", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        vekclass *lib = class_new("testvideolibrary", nullptr, nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
        class_addmethod(lib, (method)+[](symbol *name) { return name == gensym("frame") ? s_matrix : nullptr; },
                        "zvl_object_findregistered", ATOM_CANT, 0);
        class_addmethod(lib, (method)+[]() { return nullptr; }, "zvl_object_getinner", ATOM_CANT, 0);
        class_register(gensym("nobox"), lib);
        // Hanging the library on this symbol is what makes it reachable. It happens when the first
        // MatrixObject is built, which is why an import before that finds no library.
        gensym("zarvel")->thing = object_alloc(lib);
        return k;
    }();
    return c;
}

struct MatrixObject {
    MatrixObject(long w, long h, long planes)
    {
        s_matrix = m = (Matrix *)object_alloc(matrix_class());
        // object_alloc runs no C++ constructors, so the vector is constructed in place before
        // shape() assigns to it.
        new (&m->cells) std::vector<unsigned char>();
        m->info = {};
        m->info.type = gensym("char");
        m->info.planecount = planes;
        m->info.dim[0] = w;
        m->info.dim[1] = h;
        m->shape();
        // Neither 0 nor 1, so a caller that merely unlocked, without restoring the earlier state,
        // would be noticed.
        m->locked = 7;
        m->fixed = false;
    }
    ~MatrixObject()
    {
        // The counterpart of the placement new: object_free releases the memory without running
        // the vector's destructor, and the cells would leak.
        m->cells.~vector();
        object_free(m);
        s_matrix = nullptr;
    }
    Matrix *m;
};

TEST(SketchImage, NamedMatricesImportPremultipliedAndExportStraight)
{
    Image i("2 2");
    EXPECT_EQ(i.send("fromnamedmatrix", "frame"), -1);  // no library yet
    {
        MatrixObject mx(3, 1, 4);
        const unsigned char cell[4] = {127, 255, 0, 10};  // alpha red green blue
        std::memcpy(&mx.m->cells[4], cell, 4);
        EXPECT_EQ(i.send("fromnamedmatrix", "frame"), 0);
        EXPECT_EQ(i.size(), std::make_pair(3L, 1L));
        // Cells are ordered alpha, red, green, blue, and the import multiplies by alpha: red 255 *
        // 127 / 255 = 127, and blue 10 * 127 / 255 = 4.98, rounded to 5.
        EXPECT_EQ(i.at(1, 0), (std::array<int, 4>{127, 0, 5, 127}));
        EXPECT_EQ(mx.m->locked, 7);
        EXPECT_EQ(i.send("fromnamedmatrix", "elsewhere"), -1);

        i.send("size", "2 2");
        i.send("clear", "1 0 0 0.5");
        i.send("premultiply");
        EXPECT_EQ(i.send("tonamedmatrix", "frame"), 0);
        EXPECT_EQ(mx.m->info.dim[0], 2);
        // The image holds red 127 at alpha 127, and the export divides that back to 255. The
        // matrix has also been resized from 3 x 1 to the image's 2 x 2.
        EXPECT_EQ(std::vector<int>(mx.m->cells.begin(), mx.m->cells.begin() + 4), (std::vector<int>{127, 255, 0, 0}));
        EXPECT_EQ(i.at(0, 0)[0], 127);  // the image keeps its bytes
    }
    {
        MatrixObject three(4, 4, 3);
        Image keep("2 2");
        EXPECT_EQ(keep.send("fromnamedmatrix", "frame"), -1);
        EXPECT_EQ(keep.size(), std::make_pair(2L, 2L));
    }
    {
        // A matrix that keeps a smaller size gets only what fits in it.
        MatrixObject small(1, 1, 4);
        small.m->fixed = true;
        EXPECT_EQ(i.send("tonamedmatrix", "frame"), 0);
        // The 2 x 2 image would need 16 bytes and this matrix has 4, so the export must go by the
        // size the matrix reports after "setinfo", not by the one it asked for.
        EXPECT_EQ(small.m->cells.size(), 4u);
        EXPECT_EQ(small.m->cells[1], 255);
    }
    {
        MatrixObject one(9, 9, 1);
        one.m->info.type = gensym("long");
        // "setinfo" leaves the plane count at 1, so the export fails after the resize has already
        // happened. The lock is restored on this path too.
        EXPECT_EQ(i.send("tonamedmatrix", "frame"), -1);
        EXPECT_EQ(one.m->info.dim[0], 2);  // resized and retyped all the same
        EXPECT_EQ(one.m->info.type, gensym("char"));
        EXPECT_EQ(one.m->locked, 7);
    }
}

}  // namespace
