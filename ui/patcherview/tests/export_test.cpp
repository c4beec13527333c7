// Image export: "exportimage" of the vek object writes a PNG of the boxes'
// span at the resolution's zoom with the resolution recorded; an empty
// patcher, a missing argument and an unknown patcher name are refused with
// their lines and write nothing; pictures leave the view's zoom alone.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <cstdint>

using namespace viewtest;

namespace {

// Joins four bytes of s, most significant first, as PNG stores its integers. The caller must make
// sure that at + 4 does not pass the end, since nothing here checks it.
uint32_t be32(const std::string &s, size_t at)
{
    // Each char goes through unsigned char first; where char is signed, a byte of 0x80 or more
    // would otherwise sign-extend and set all the higher bits.
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
           (uint32_t)(unsigned char)s[at + 2] << 8 | (uint32_t)(unsigned char)s[at + 3];
}

class ExportTest : public ViewTest {
protected:
    // "exportimage" with a patcher bound to the name "exported".
    void exportimage(const std::vector<atom> &args)
    {
        // The message names its patcher by symbol, so the test patcher is bound to the name just
        // for the call. The earlier binding is put back afterwards and no pointer to this test's
        // patcher stays behind in the symbol table.
        symbol *name = gensym("exported");
        void *before = name->thing;
        name->thing = patcher();
        typedmess(VEK_SYM("vek")->thing, gensym("exportimage"), (long)args.size(), args.data());
        name->thing = before;
    }
    std::vector<atom> args(const std::string &file, long dpi)
    {
        // The order is what the message expects: patcher name, file path, resolution.
        std::vector<atom> a(3);
        atom_setsym(&a[0], gensym("exported"));
        atom_setsym(&a[1], gensym(file.c_str()));
        atom_setlong(&a[2], dpi);
        return a;
    }
    vektest::TempFolder folder_;
};

TEST_F(ExportTest, WritesTheBoxesSpanAtTheResolutionsZoom)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 100, 80, 50, 22)}));
    struct row {
        long dpi;
        uint32_t width, height;
    };
    // The boxes span x 20 to 150 and y 20 to 102, which is 130 by 82. The expected sizes are whole
    // multiples of that: 1 at 72 dpi, 2 at 150 (260 by 164) and 4 at 300 (520 by 328).
    for (const row &r : {row{150, 260, 164}, row{72, 130, 82}, row{300, 520, 328}}) {
        const std::string file = folder_.path("export-" + std::to_string(r.dpi) + ".png");
        exportimage(args(file, r.dpi));
        const std::string png = vektest::read_file(file);
        // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so past this check the
        // reads at 16 (width) and 20 (height) are in range.
        ASSERT_GT(png.size(), 33u) << r.dpi;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(be32(png, 16), r.width) << r.dpi << " dpi";
        EXPECT_EQ(be32(png, 20), r.height) << r.dpi << " dpi";
        const size_t phys = png.find("pHYs");
        ASSERT_NE(phys, std::string::npos);
        // The horizontal density follows the four letters of the chunk type. An inch is 0.0254 m,
        // so 150 dpi gives 5905.5, rounded to 5906.
        EXPECT_EQ(be32(png, phys + 4), (uint32_t)(r.dpi / 0.0254 + 0.5)) << "pixels per metre";
        EXPECT_EQ(object_attr_getfloat(view(), gensym("zoomfactor")), 1.0);
    }
}

TEST_F(ExportTest, RefusalsSayWhyAndWriteNothing)
{
    load(document({}));
    const std::string file = folder_.path("empty.png");
    // Capturing starts after the load, so the exact comparison below sees only what the three
    // exports post.
    PostCapture posts;
    exportimage(args(file, 150));
    exportimage({});
    atom unknown;
    atom_setsym(&unknown, gensym("nosuchpatcher-here"));
    exportimage({unknown});
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"export image: nothing to do since patcher is empty",
                                                       "exportimage: missing arguments",
                                                       "exportimage: no patcher associated with nosuchpatcher-here"}));
    EXPECT_FALSE(folder_.exists("empty.png"));
}

TEST_F(ExportTest, AZoomedPictureLeavesTheZoomAndShowsNoSelection)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    atom box;
    atom_setobj(&box, boxnamed("obj-1"));
    patcherview_addboxestoselection(view(), 1, &box);
    ASSERT_TRUE(patcherview_isboxselected(view(), boxnamed("obj-1")));
    _rect r = {10, 10, 80, 40};
    double zoom = 2;
    auto *s = (t_jsurface *)object_method(view(), gensym("getzoomedimage"), &r, &zoom);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 160);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 80);
    _jrgba outline;
    // Picture pixels are (patcher point - rectangle origin) * zoom. The box's left edge at x 20
    // lands on pixel 20, so this samples pixel 18 at row 40, just outside the edge and within the
    // box's height.
    jgraphics_image_surface_get_pixel(s, 2 * (20 - 10) - 2, 2 * (30 - 10), &outline);
    _jrgba bg;
    jgraphics_image_surface_get_pixel(s, 1, 1, &bg);
    EXPECT_EQ(outline.blue, bg.blue) << "no selection outline left of the box";
    jgraphics_surface_destroy(s);
    EXPECT_EQ(object_attr_getfloat(view(), gensym("zoomfactor")), 1.0);
    EXPECT_TRUE(patcherview_isboxselected(view(), boxnamed("obj-1")));
}

} // namespace
