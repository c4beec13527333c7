// The resampler: exact copies, edge mirroring, clamping, refusals, and the
// tabled filters against direct evaluation of the filter formulas.
#include "graphics/bitwrap.h"
#include "drawtest.h"

#include <cmath>
#include <functional>

namespace {

// Resamples small four-channel bitmaps and checks the output bytes, either against values worked
// out by hand or against a slow evaluation of the filter formulas. A typical case fills a source,
// passes its descriptor and that of a sized destination to the resampler, and reads the pixels
// back. Filter tables and their build counter outlive a single test, so the case that counts
// builds drops the tables first and compares differences.
struct Bitmap {
    // The descriptor borrows the vector's buffer. Returning a Bitmap by value keeps the pointer
    // good, since a moved vector hands over its buffer; a copy would still point at the bytes of
    // the object it came from.
    Bitmap(int w, int h) : bytes((size_t)w * h * 4), desc{nullptr, w, h, w * 4, 4, 8, 0, 0} { desc.pixels = bytes.data(); }
    unsigned char &at(int x, int y, int ch) { return bytes[(size_t)y * desc.rowbytes + x * 4 + ch]; }
    std::vector<unsigned char> bytes;
    t_bitwrap_bitmap desc;
};

// A deterministic picture with edges and smooth parts in every channel.
Bitmap pattern(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int ch = 0; ch < 4; ch++)
                b.at(x, y, ch) = (unsigned char)((x * 37 + y * 91 + ch * 53 + (x * y) % 7 * 30) % 256);
    return b;
}

// The resample by its definition: both windows per pixel, the filter called directly.
unsigned char direct(Bitmap &src, int dw, int dh, int x, int y, int ch, const std::function<double(double)> &w, double s)
{
    // Lists source index and weight for destination i when n samples become m. Corners map to
    // corners, so both sizes must be at least 2. Reducing widens the window: 31 to 6 gives f =
    // 5/30, so support 1 reaches 6 samples either way and each weight is scaled by f.
    auto taps = [&](int n, int m, int i) {
        std::vector<std::pair<int, double>> out;
        const double f = (double)(m - 1) / (n - 1), c = i / f, r = f < 1 ? s / f : s;
        for (int j = (int)std::ceil(c - r); j <= (int)std::floor(c + r); j++) {
            int k = j < 0 ? -j : j;
            // The two edges mirror differently: with n = 4, index -1 reads 1, but 4 reads 3 and so
            // repeats the last sample. One fold is enough while the window reaches less than n
            // past an edge.
            k = k >= n ? 2 * n - k - 1 : k;
            out.push_back({k, f < 1 ? w((c - j) * f) * f : w(c - j)});
        }
        return out;
    };
    double sum = 0;
    for (auto [sy, wy] : taps(src.desc.height, dh, y)) {
        double row = 0;
        for (auto [sx, wx] : taps(src.desc.width, dw, x))
            row += wx * src.at(sx, sy, ch);
        sum += wy * (float)row;
    }
    sum += 0.5;
    // Limiting comes before the cast, because converting a negative or too large double to a byte
    // is undefined.
    return sum > 0 ? (unsigned char)std::min(sum, 255.0) : 0;
}

}  // namespace

TEST(Bitwrap, BoxCopiesExactlyMitchellBlursByItsWeights)
{
    Bitmap src = pattern(4, 4), box(4, 4), mitchell(4, 4);
    ASSERT_EQ(bitwrap_interp(&src.desc, &box.desc, bitwrap_box_filter, 0), 0);
    EXPECT_EQ(box.bytes, src.bytes);
    // The support of 99 must make no difference for a built-in filter.
    ASSERT_EQ(bitwrap_interp(&src.desc, &mitchell.desc, bitwrap_filter_default(&src.desc, &mitchell.desc), 99), 0);
    EXPECT_NEAR(bitwrap_mitchell_filter(0), 8.0 / 9, 1e-12);
    EXPECT_NEAR(bitwrap_mitchell_filter(1), 1.0 / 18, 1e-12);
    // An inner pixel: 8/9 of itself and 1/18 of each neighbour, along each axis.
    double row[3];
    for (int dy = -1; dy <= 1; dy++)
        row[dy + 1] = src.at(0, 1 + dy, 0) / 18.0 + src.at(1, 1 + dy, 0) * 8 / 9.0 + src.at(2, 1 + dy, 0) / 18.0;
    double want = row[0] / 18 + row[1] * 8 / 9 + row[2] / 18;
    EXPECT_NEAR(mitchell.at(1, 1, 0), want, 1.0);
}

TEST(Bitwrap, EnlargingMapsCornersAndMirrorsAtTheEdges)
{
    Bitmap src(4, 2), dst(8, 2);
    for (int x = 0; x < 4; x++)
        src.at(x, 0, 0) = src.at(x, 1, 0) = (unsigned char)(x * 60);
    // Both rows are alike, so the vertical pass changes nothing and the horizontal mapping shows
    // alone.
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, bitwrap_triangle_filter, 0), 0);
    EXPECT_EQ(dst.at(0, 0, 0), 0);    // destination 0 on source 0
    EXPECT_EQ(dst.at(7, 0, 0), 180);  // destination 7 on source 3 (scale 7/3)

    // Near the edge the mirrored neighbour (index -1 read as 1) stands in.
    Bitmap edge(4, 2), blurred(4, 2);
    edge.at(1, 0, 0) = edge.at(1, 1, 0) = 90;
    ASSERT_EQ(bitwrap_interp(&edge.desc, &blurred.desc, bitwrap_mitchell_filter, 0), 0);
    // Across, the neighbour counts twice: 2 * 90 / 18 = 10. The column weights add up to 1, so
    // 10.5 is cut to 10. Repeating the edge pixel instead would give 5.
    EXPECT_EQ(blurred.at(0, 0, 0), (unsigned char)(2 * 90 / 18.0 * (8 / 9.0 + 2 / 18.0) + 0.5));
}

TEST(Bitwrap, SumsAreClampedToBytes)
{
    Bitmap src(4, 4), dst(7, 7);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            src.at(x, y, 0) = (x + y) % 2 ? 255 : 0;  // overshoot both ways with Lanczos
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, bitwrap_lanczos3_filter, 0), 0);
    int at255 = 0, at0 = 0;
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 7; x++) {
            at255 += dst.at(x, y, 0) == 255;
            at0 += dst.at(x, y, 0) == 0;
        }
    EXPECT_GT(at255, 0);
    EXPECT_GT(at0, 0);
}

TEST(Bitwrap, MismatchedDescriptorsAreRefusedAndLeaveTheDestination)
{
    Bitmap src = pattern(4, 4), dst(4, 4);
    std::vector<unsigned char> before = dst.bytes;
    // The altered descriptors still point at dst's pixels, so a write made before a refusal would
    // show in the comparison with the saved bytes.
    t_bitwrap_bitmap three = dst.desc;
    three.bytesperpixel = 3;
    EXPECT_EQ(bitwrap_interp(&src.desc, &three, bitwrap_box_filter, 0), -1);
    t_bitwrap_bitmap bits = dst.desc;
    bits.bitsperchannel = 16;
    EXPECT_EQ(bitwrap_interp(&src.desc, &bits, bitwrap_box_filter, 0), -1);
    EXPECT_EQ(bitwrap_interp(&src.desc, &dst.desc, nullptr, 1), -1);
    t_bitwrap_bitmap one = dst.desc;
    one.width = 1;
    EXPECT_EQ(bitwrap_interp(&src.desc, &one, bitwrap_box_filter, 0), -1);
    EXPECT_EQ(dst.bytes, before);
    EXPECT_EQ(bitwrap_filter_default(nullptr, nullptr), bitwrap_mitchell_filter);
    PostCapture posts;
    EXPECT_EQ(bitwrap_wrap_gworld(nullptr), 1);
    EXPECT_TRUE(posts.contains("bitwrap_wrap_gworld: no longer supported"));
}

TEST(Bitwrap, LargeReductionsStayInsideTheSource)
{
    // A window far wider than the image: every index must be mirrored back inside.
    Bitmap src = pattern(300, 3), dst(2, 2);
    // Reducing 300 to 2 gives a scale of 1/299 and a reach of 3 * 299 = 897 samples. Index 897
    // folded once is 600 - 897 - 1 = -298, still outside, so a single reflection is not enough
    // here.
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, bitwrap_lanczos3_filter, 0), 0);
}

TEST(Bitwrap, TabledFiltersMatchDirectEvaluationWithinOneLevel)
{
    // Earlier tests have already used some of these filters. Without dropping their tables, fewer
    // than six builds would be counted below.
    bitwrap_quit();
    const long builds = bitwrap_table_builds();
    bitwrap_init();
    EXPECT_EQ(bitwrap_table_builds(), builds);  // none before a filter's first use
    struct Filter {
        t_bitwrap_filter fn;
        double support;
    } filters[] = {{bitwrap_filter_filter, 1},   {bitwrap_triangle_filter, 1}, {bitwrap_bell_filter, 1.5},
                   {bitwrap_bspline_filter, 2},  {bitwrap_mitchell_filter, 2}, {bitwrap_lanczos3_filter, 3}};
    struct Size {
        // The first size enlarges both axes and the second reduces both, so both branches of the
        // reference's weight formula are used.
        int sw, sh, dw, dh;
    } sizes[] = {{9, 7, 23, 17}, {31, 29, 6, 11}};
    for (const Filter &f : filters)
        for (const Size &sz : sizes) {
            Bitmap src = pattern(sz.sw, sz.sh), dst(sz.dw, sz.dh);
            ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, f.fn, 0), 0);
            int worst = 0;
            for (int y = 0; y < sz.dh; y++)
                for (int x = 0; x < sz.dw; x++)
                    for (int ch = 0; ch < 4; ch++)
                        worst = std::max(worst, std::abs(dst.at(x, y, ch) - direct(src, sz.dw, sz.dh, x, y, ch, f.fn, f.support)));
            EXPECT_LE(worst, 1) << f.support << " " << sz.sw << "x" << sz.sh;
        }
    // Six filters at two sizes make twelve calls but six builds.
    EXPECT_EQ(bitwrap_table_builds(), builds + 6);  // one a filter, not one a call

    // A filter of the caller's own is called directly with the support given.
    Bitmap src = pattern(8, 8), dst(5, 5);
    // Static storage lets the lambda count without a capture; a capturing lambda would not convert
    // to a plain function pointer. The count is reset by assignment because the variable survives
    // a repeated run.
    static int calls;
    calls = 0;
    auto own = [](double x) { calls++; return bitwrap_triangle_filter(x); };
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, own, 1), 0);
    EXPECT_GT(calls, 0);
}
