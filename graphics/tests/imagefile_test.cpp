// Image files: PNG and JPEG written through the safe writer and read back,
// file data, base64 text, damaged input, shared surfaces and resources.
#include "drawtest.h"
#include "kernel/compression.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"

#include <unistd.h>
#include <zlib.h>


namespace {

// A temporary folder whose subfolders get path ids.
class Folder {
public:
    // Gives the path id the image calls take in place of a folder path. With no argument it is the
    // id of the temporary root; otherwise temp.folder(sub) supplies the path, so id("a") and
    // id("b") give one test two separate folders.
    short id(const std::string &sub = "") const
    {
        return path_new_from_folder(sub.empty() ? temp.root().c_str() : temp.folder(sub).c_str());
    }
    // Paths given here and to write are relative to the temporary root, even when the image itself
    // was written through the id of a subfolder.
    std::string bytes(const std::string &rel) const { return temp.read(rel); }
    void write(const std::string &rel, const std::string &data) const { temp.file(rel, data); }
    // The entries of the folder, without hidden ones.
    int entries() const
    {
        int n = 0;
        // The false argument keeps the walk to the top level, so a file inside a subfolder is not
        // counted. Each visible name adds 1 and each name starting with a dot adds 0.
        for (const juce::DirectoryEntry &e : juce::RangedDirectoryIterator(juce::File(temp.root()), false))
            n += !e.getFile().getFileName().startsWith(".");
        return n;
    }
    // Left public because the tests also ask it for pipes, links and full paths.
    vektest::TempFolder temp{"vek-images"};
};

// A 6 x 4 picture: opaque colours, one half-transparent and one clear pixel.
t_jsurface *picture()
{
    // The caller owns the surface and must release it with jgraphics_surface_destroy. The tests
    // rely on this layout: (0,0) lies in the red block, which covers x 0 to 2 and y 0 to 1, and
    // (5,0) is white.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 6, 4);
    juce::Graphics g(s->image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::red);
    g.fillRect(0, 0, 3, 2);
    // setPixelAt replaces the pixel. Filling with the same half-transparent blue through g would
    // blend it over the white and leave an opaque pixel, and the round trip would then have no
    // partial alpha to check. The clear call likewise replaces the white at (4,3) with nothing.
    s->image.setPixelAt(5, 3, juce::Colour((juce::uint8)0, (juce::uint8)0, (juce::uint8)255, (juce::uint8)128));
    s->image.clear({4, 3, 1, 1});
    return s;
}

// Reads four bytes, highest first, as PNG stores its numbers. The caller must make sure that at +
// 3 is inside the string.
juce::uint32 read_be32(const std::string &b, size_t at)
{
    // The cast to unsigned char comes first because char may be signed: a byte such as 0x86 would
    // otherwise widen to a negative number and set all the higher bits. The bytes 00 00 0B 13 give
    // 11 * 256 + 19 = 2835.
    return (juce::uint32)(unsigned char)b[at] << 24 | (juce::uint32)(unsigned char)b[at + 1] << 16 |
           (juce::uint32)(unsigned char)b[at + 2] << 8 | (unsigned char)b[at + 3];
}

}  // namespace

TEST(ImageFile, PngRoundTripKeepsPixelsAndRecordsTheResolution)
{
    Folder f;
    short dir = f.id();
    t_jsurface *s = picture();
    // A file of that name exists before the write, so the single entry counted afterwards shows
    // that the picture took its place.
    f.write("pic.png", "old contents");
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "pic.png", dir, 72), 0);
    EXPECT_EQ(f.entries(), 1);  // replaced in place, no temporary left
    const std::string bytes = f.bytes("pic.png");
    // The four letters are the chunk's type, and its data follows them directly: pixels per unit
    // across at +4, down at +8, and the unit at +12, where 1 means metres. 72 dots per inch are 72
    // / 0.0254 = 2834.6 per metre, rounded to 2835.
    size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(read_be32(bytes, phys + 4), 2835u);
    EXPECT_EQ(read_be32(bytes, phys + 8), 2835u);
    EXPECT_EQ(bytes[phys + 12], 1);

    t_jsurface *back = jgraphics_image_surface_create_from_file("pic.png", dir);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->image.getFormat(), juce::Image::ARGB);
    // PNG loses nothing, so each pixel must match exactly. The comparison uses the premultiplied
    // value, in which alpha has already scaled the colour, so the clear pixel compares as 0
    // whatever colour lies behind its zero alpha.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(back->image.getPixelAt(x, y).getPixelARGB().getNativeARGB(),
                      s->image.getPixelAt(x, y).getPixelARGB().getNativeARGB())
                << x << "," << y;

    // A resolution of 0 leaves the chunk out altogether instead of recording a zero.
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "nodpi.png", dir, 0), 0);
    EXPECT_EQ(f.bytes("nodpi.png").find("pHYs"), std::string::npos);
    // The writer does not create the missing subfolder; it answers -1, as it does for a null
    // surface.
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "missing/x.png", dir, 72), -1);
    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "x.png", dir, 72), -1);
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(s);
}

TEST(ImageFile, JpegIsWrittenAsRgbAndReadBackWithinTheCodecError)
{
    Folder f;
    short dir = f.id();
    t_jsurface *s = picture();
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "pic.jpg", dir), 0);
    const std::string bytes = f.bytes("pic.jpg");
    // Decoding from memory keeps the format found in the data, which is how the test sees that the
    // JPEG holds no alpha. Loading the same bytes by file name further down converts them.
    t_jsurface *raw = jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->image.getFormat(), juce::Image::RGB);
    EXPECT_EQ(jgraphics_image_surface_get_width(raw), 6);
    // The codec is lossy and the picture is tiny, so colours are checked against bounds: red near
    // 255 with little green at the left corner, and blue near 255 in the white at the right.
    juce::Colour red = raw->image.getPixelAt(0, 0), white = raw->image.getPixelAt(5, 0);
    EXPECT_GT(red.getRed(), 230);
    EXPECT_LT(red.getGreen(), 40);
    EXPECT_GT(white.getBlue(), 230);
    t_jsurface *loaded = jgraphics_image_surface_create_from_file("pic.jpg", dir);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->image.getFormat(), juce::Image::ARGB);  // files load as ARGB
    jgraphics_surface_destroy(loaded);
    jgraphics_surface_destroy(raw);
    jgraphics_surface_destroy(s);
}

TEST(ImageFile, DamagedFilesGiveAnErrorAndNoSurface)
{
    Folder f;
    short dir = f.id();
    t_jsurface *s = picture();
    void *png = nullptr, *jpg = nullptr;
    long pngsize = 0, jpgsize = 0;
    // The encoder hands back a new buffer and its length through the two pointers. The buffer
    // belongs to the caller and goes back through sysmem_freeptr.
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &png, &pngsize);
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_JPEG, &jpg, &jpgsize);
    // The tests below index from the end and cut the data in half, so both encodings must be long
    // enough first; pngsize - 20 would otherwise fall before the start.
    ASSERT_GT(pngsize, 40);
    ASSERT_GT(jpgsize, 40);
    // The length is passed explicitly because image data contains zero bytes, at which a plain C
    // string would end.
    const std::string whole_png((const char *)png, pngsize), whole_jpg((const char *)jpg, jpgsize);
    std::string flipped = whole_png;
    // A PNG ends with a 12-byte IEND chunk, and each chunk closes with a 4-byte checksum. With the
    // image data as the last chunk before IEND, 12 + 4 = 16 bytes follow it, so the byte 20 from
    // the end is among its last four.
    flipped[pngsize - 20] ^= 0x55;  // inside the compressed data: a bad checksum
    // Beside the two halves and the flipped byte, the list holds the 8-byte PNG signature with
    // nothing after it, a GIF that stops in its header, and plain text.
    const std::string damaged[] = {whole_png.substr(0, pngsize / 2), whole_jpg.substr(0, jpgsize / 2), flipped,
                                   whole_png.substr(0, 8), "GIF89a\x01\x00", "not an image at all"};
    for (const std::string &bytes : damaged) {
        f.write("bad.png", bytes);
        // Declared inside the loop so that each damaged file is judged by its own messages and not
        // by those of the file before.
        PostCapture posts;
        EXPECT_EQ(jgraphics_image_surface_create_from_file("bad.png", dir), nullptr);
        // Must be an ASSERT: the next line calls back(), which is undefined on an empty list.
        ASSERT_FALSE(posts.lines().empty());
        EXPECT_NE(posts.lines().back().text.find("bad.png"), std::string::npos) << posts.lines().back().text;
        // The same bytes fail without a file too, so the refusal does not depend on how they were
        // loaded.
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size()), nullptr);
    }
    EXPECT_EQ(jgraphics_image_surface_create_from_file("absent.png", dir), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("pic.png", 0), nullptr);
    // A null pointer is refused even though the length claims 10 bytes.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);

    // A header that claims an enormous picture is refused before anything is allocated.
    std::string huge = whole_png;
    // The width starts at byte 16, after the 8-byte signature and the header chunk's 4-byte length
    // and 4-byte type. Its highest byte comes first, so changing that one byte turns 6 into the
    // enormous value.
    huge[16] = 0x7f;  // width 0x7f000006
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(huge.data(), huge.size()), nullptr);
    sysmem_freeptr(png);
    sysmem_freeptr(jpg);
    jgraphics_surface_destroy(s);
}

// Only regular files are read, and a picture larger than the limits is
// refused from its header: each said with the file's name.
TEST(ImageFile, FilesThatAreNotRegularOrDeclareHugeSizesAreRefusedByName)
{
    Folder f;
    const short dir = f.id();
    // These three entries carry an image's name but are no files to read. Opening a pipe that has
    // no writer blocks, and /dev/zero has no end, so a loader that read before checking the kind
    // would hang here. The link also shows that the check looks at the target, since the reason
    // expected is "a device".
    f.temp.fifo("pipe.png");
    f.temp.link("zero.png", "/dev/zero");
    f.temp.folder("folder.png");
    t_jsurface *s = picture();
    void *png = nullptr;
    long pngsize = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &png, &pngsize);
    std::string huge((const char *)png, pngsize);
    for (int i = 0; i < 2; i++) { // 100,000 x 100,000, with the header's checksum made right
        // 100,000 is 0x000186A0, stored highest byte first. The first pass writes the width at
        // bytes 16 to 19 and the second the height at 20 to 23. The casts are there because 0x86
        // and 0xA0 do not fit a signed char.
        huge[16 + 4 * i] = 0, huge[17 + 4 * i] = 0x01, huge[18 + 4 * i] = (char)0x86, huge[19 + 4 * i] = (char)0xA0;
    }
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12. It is stored right after them, at 12 + 17 = 29, highest byte first. With it
    // correct, the declared size is the only thing wrong with the header.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), (const Bytef *)huge.data() + 12, 17);
    for (int i = 0; i < 4; i++)
        huge[29 + i] = (char)(crc >> (24 - 8 * i));
    f.write("huge.png", huge);
    f.write("long.png", huge);
    // One byte past the limit. The file also begins with the oversized header, so the reason
    // expected below shows that the length is checked before the picture's size.
    ASSERT_EQ(truncate(f.temp.path("long.png").c_str(), JGRAPHICS_MAX_IMAGE_FILE + 1), 0); // sparse: no disk taken
    sysmem_freeptr(png);
    jgraphics_surface_destroy(s);
    // The reasons are compared as literal text. The limit appears in digits, so changing
    // JGRAPHICS_MAX_IMAGE_FILE means changing the last case too.
    const struct {
        const char *name, *reason;
    } cases[] = {{"pipe.png", "a named pipe, not a regular file"},
                 {"zero.png", "a device, not a regular file"},
                 {"folder.png", "a folder, not a regular file"},
                 {"huge.png", "image size 100000 x 100000 is not supported"},
                 {"long.png", "larger than 335544320 bytes"}};
    for (const auto &c : cases) {
        PostCapture posts;
        EXPECT_EQ(jgraphics_image_surface_create_from_file(c.name, dir), nullptr) << c.name;
        // The message must hold the full path of the file, not just the name passed in.
        EXPECT_TRUE(posts.contains("can't read image " + f.temp.path(c.name) + ": " + c.reason, 1))
            << (posts.texts().empty() ? "" : posts.texts().back());
    }
}

TEST(ImageFile, RgbFilesLoadAsArgbButFileDataKeepsItsFormat)
{
    Folder f;
    t_jsurface *rgb = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 3, 3);
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(rgb, JGRAPHICS_FILEFORMAT_PNG, &data, &size);
    f.write("rgb.png", std::string((const char *)data, size));
    t_jsurface *fromdata = jgraphics_image_surface_create_from_filedata(data, size);
    t_jsurface *fromfile = jgraphics_image_surface_create_from_file("rgb.png", f.id());
    EXPECT_EQ(fromdata->image.getFormat(), juce::Image::RGB);
    EXPECT_EQ(fromfile->image.getFormat(), juce::Image::ARGB);
    // Starts at 7 so that the 0 checked below can only have come from the call.
    long none = 7;
    void *nothing = nullptr;
    jgraphics_write_image_surface_to_filedata(rgb, 5, &nothing, &none);  // unknown format: nothing encoded
    EXPECT_EQ(none, 0);
    sysmem_freeptr(nothing);
    sysmem_freeptr(data);
    // The three surfaces are separate objects, each with its own reference to give up.
    for (t_jsurface *s : {rgb, fromdata, fromfile})
        jgraphics_surface_destroy(s);
}

TEST(ImageFile, Base64TextGivesTheImageThePlaceholderOrNull)
{
    t_jsurface *s = picture();
    char *text = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_base64(s, JGRAPHICS_FILEFORMAT_PNG, &text, &size);
    ASSERT_NE(text, nullptr);
    // The reported size counts the closing zero, which is why size - 1 is passed when the text is
    // decoded.
    EXPECT_EQ(size, (long)std::strlen(text) + 1);
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    t_jsurface *back = jgraphics_image_surface_create_from_base64(text, size - 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(back), 6);
    EXPECT_EQ(back->image.getPixelAt(0, 0), juce::Colours::red);

    // Text that yields no image gives a 512 x 512 placeholder instead of null, so a caller cannot
    // detect bad text by testing the pointer. Only an empty length or a null text, checked after
    // the loop, gives null.
    for (const char *notimage : {"YWJj", "abc", "!!!!"}) {
        t_jsurface *placeholder = jgraphics_image_surface_create_from_base64(notimage, std::strlen(notimage));
        ASSERT_NE(placeholder, nullptr) << notimage;
        EXPECT_EQ(jgraphics_image_surface_get_width(placeholder), 512);
        EXPECT_EQ(jgraphics_image_surface_get_height(placeholder), 512);
        jgraphics_surface_destroy(placeholder);
    }
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("YWJj", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(nullptr, 4), nullptr);
    // Points at a literal, so it must not be freed. A null surface has to leave the pointer as it
    // was.
    char *untouched = (char *)"x";
    jgraphics_write_image_surface_to_base64(nullptr, 0, &untouched, &size);
    EXPECT_STREQ(untouched, "x");
    sysmem_freeptr(text);
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(s);
}

TEST(ImageFile, SharedSurfacesByNameAndFolder)
{
    Folder f;
    // The same file name in two folders: a shared surface is found by name and folder together, so
    // only the two requests for folder a may meet.
    short a = f.id("a"), b = f.id("b");
    t_jsurface *s = picture();
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "icon.png", a, 72), 0);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "icon.png", b, 72), 0);
    t_jsurface *first = jgraphics_image_surface_create_referenced("icon.png", a);
    t_jsurface *again = jgraphics_image_surface_create_referenced("icon.png", a);
    t_jsurface *other = jgraphics_image_surface_create_referenced("icon.png", b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    // Each request adds a reference, even when it returns a surface that already exists. That is
    // why first and again, the same pointer, are both destroyed below.
    EXPECT_EQ(first->refcount, 2);
    EXPECT_NE(first, other);
    jgraphics_surface_destroy(first);
    jgraphics_surface_destroy(again);
    jgraphics_surface_destroy(other);
    // The entry went with the surface: the file loads again.
    t_jsurface *third = jgraphics_image_surface_create_referenced("icon.png", a);
    ASSERT_NE(third, nullptr);
    // The count is checked rather than the address, because a new surface may be given the memory
    // of the old one.
    EXPECT_EQ(third->refcount, 1);
    jgraphics_surface_destroy(third);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("nothing.png", a), nullptr);
    jgraphics_surface_destroy(s);
}

TEST(ImageFile, ResourcesOfAResourceFolder)
{
    Folder f;
    f.temp.folder("bundle/Resources");
    t_jsurface *s = picture();
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &data, &size);
    // The picture lies in the Resources subfolder and is later asked for as "badge", without
    // folder or extension. The file "notes" lies directly in the bundle, so the two lookups cover
    // both places.
    f.write("bundle/Resources/badge.png", std::string((const char *)data, size));
    f.write("bundle/notes", "plain");
    const std::string bundle = f.temp.path("bundle");
    t_jsurface *r = jgraphics_image_surface_create_from_resource(bundle.c_str(), "badge");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(r), 6);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(bundle.c_str(), "absent"), nullptr);
    void *out = nullptr;
    unsigned long outsize = 0;
    EXPECT_EQ(jgraphics_get_resource_data(bundle.c_str(), "notes", 0, nullptr, &out, &outsize), 0);
    // The result is read by its length: 5 bytes for "plain", with no closing zero counted. The
    // buffer is the caller's to free.
    EXPECT_EQ(std::string((const char *)out, outsize), "plain");
    sysmem_freeptr(out);
    sysmem_freeptr(data);
    jgraphics_surface_destroy(r);
    jgraphics_surface_destroy(s);
}

TEST(ImageFile, GifFirstFrameWithItsTransparentColour)
{
    // 1 x 1, white and black colours, colour 0 transparent, the pixel colour 0.
    const char *dot = "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
    unsigned char *bytes = nullptr;
    long size = 0;
    ASSERT_EQ(b64_unencode_nonl(dot, (long)std::strlen(dot), &bytes, &size), 0);
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)size);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    // Only alpha is checked, since a fully transparent pixel has no visible colour to compare.
    EXPECT_EQ(s->image.getPixelAt(0, 0).getAlpha(), 0);
    // Offset 22 is the 6-byte header, the 7-byte screen description, two colours of 3 bytes, then
    // 3 bytes that open the control block: 6 + 7 + 6 + 3. The surface made before this edit has
    // already been decoded and checked.
    bytes[22] = 0x00;  // the control block without its transparency flag: the pixel is white
    t_jsurface *opaque = jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)size);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->image.getPixelAt(0, 0), juce::Colours::white);
    // Without its last 6 bytes the same picture gives no surface, not a partly decoded one.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)size - 6), nullptr);
    jgraphics_surface_destroy(opaque);
    jgraphics_surface_destroy(s);
    sysmem_freeptr(bytes);
}
