/* The per-pixel kernels of image buffers. Each one is a pair of straight
 * loops over rows and pixels; weights are 8-bit fixed point, where a weight
 * that comes out as 255 is raised to 256 so full weight copies exactly. */
#include "graphics/sketch_pixels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static inline long clamp_long(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }
// Raising 255 to 256 matters because the blends divide by 256: at 255 a source byte of 255 over 0
// would come out as (255 x 255) >> 8 = 254. A weight of 254 or less passes unchanged.
static inline long full_weight(long q) { return q == 255 ? 256 : q; }

unsigned char sketch_byte(double v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast. Truncation makes 0.5 come out as 127.
    if (!(v > 0))
        return 0;
    return v >= 1 ? 255 : (unsigned char)(v * 255.0);
}

long sketch_fixed(double v, double scale)
{
    const double limit = 1e12;
    if (std::isnan(v))
        return 0;
    // The product is bounded before the cast, because converting a double outside the range of
    // long is undefined. For example 1.5 at scale 256 gives 384, and an infinite v at a positive
    // scale gives 1e12.
    double p = v * scale;
    return (long)(p > limit ? limit : p < -limit ? -limit : p);
}

void sketch_fill(const sketch_pixels &p, uint32_t word)
{
    for (long y = 0; y < p.height; y++) {
        // Each row start is taken from the stride, so padding bytes between rows are not touched.
        uint32_t *px = p.pixel(0, y);
        for (long x = 0; x < p.width; x++)
            px[x] = word;
    }
}

void sketch_fill_channel(const sketch_pixels &p, int channel, unsigned char value)
{
    // The channel must be 0 to 3. For red (2) the shift is 16, so keep is 0xFF00FFFF and a value
    // of 0x80 is put as 0x00800000. This relies on blue, the first byte in memory, being the
    // lowest byte of the word.
    const int shift = 8 * channel;
    const uint32_t keep = ~(0xFFu << shift), put = (uint32_t)value << shift;
    for (long y = 0; y < p.height; y++) {
        uint32_t *px = p.pixel(0, y);
        for (long x = 0; x < p.width; x++)
            px[x] = (px[x] & keep) | put;
    }
}

void sketch_alphachroma(const sketch_pixels &p, int kr, int kg, int kb, long tolerance, long fade, int amin,
                        int amax)
{
    /* the alpha of every distance 0..765, made once per call */
    unsigned char alpha[766];
    const long far = tolerance + fade;
    // Up to tolerance the alpha is amin, from far on it is amax, with a straight ramp between.
    // With tolerance 10, fade 20 and alphas 0 to 255, distance 20 gives a ramp of 128 and an alpha
    // of (128 x 255) >> 8 = 127. A fade of 0 makes far equal tolerance, so the ramp and its
    // division are never reached.
    for (long d = 0; d < 766; d++)
        alpha[d] = (unsigned char)(d <= tolerance ? amin
                                   : d >= far     ? amax
                                                  : amin + ((((d - tolerance) * 256) / fade) * (amax - amin) >> 8));
    for (long y = 0; y < p.height; y++) {
        unsigned char *b = p.row(y);
        // Each key part must be 0 to 255: then each difference is at most 255 and the sum at most
        // 765, the last entry of the table. Only the alpha byte is written, so the colours the
        // distance is measured from stay as they were.
        for (long x = 0; x < p.width; x++, b += 4)
            b[3] = alpha[std::abs(b[2] - kr) + std::abs(b[1] - kg) + std::abs(b[0] - kb)];
    }
}

void sketch_adjust_channel(const sketch_pixels &p, int channel, long scale, long offset)
{
    const int shift = 8 * channel;
    const uint32_t keep = ~(0xFFu << shift);
    for (long y = 0; y < p.height; y++) {
        uint32_t *px = p.pixel(0, y);
        for (long x = 0; x < p.width; x++) {
            const long c = (px[x] >> shift) & 0xFF;
            // The clamp must come before the value is shifted into place, or a result outside a
            // byte would spill into the other channels. With scale 512 and offset -20, a byte of
            // 100 becomes 180, while 200 reaches 380 and is held at 255.
            const uint32_t v = (uint32_t)clamp_long(offset + ((scale * c) >> 8), 0, 255);
            px[x] = (px[x] & keep) | v << shift;
        }
    }
}

/* (c x a + 127) >> 8 for the three colour bytes of a word at once: red and
 * blue share one multiply, their lanes too narrow to carry into each other. */
static inline uint32_t premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    // The largest lane value is 255 x 255 + 127 = 65152, which still fits 16 bits. A byte of 200
    // at alpha 128 becomes (25600 + 127) >> 8 = 100.
    const uint32_t rb = (((p & 0x00FF00FFu) * a + 0x007F007Fu) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((p & 0x0000FF00u) * a + 0x00007F00u) >> 8) & 0x0000FF00u;
    // Opaque pixels are returned untouched because the formula would darken them: 255 at alpha 255
    // would give 254. At alpha 0 the colour bytes all become 0.
    return a == 255 ? p : (p & 0xFF000000u) | rb | g;
}

void sketch_premultiply(const sketch_pixels &p)
{
    for (long y = 0; y < p.height; y++) {
        uint32_t *px = p.pixel(0, y);
        for (long x = 0; x < p.width; x++)
            px[x] = premultiplied(px[x]);
    }
}

/* 65536 / a for every alpha (0 for 0, never used). */
struct reciprocal_table {
    unsigned k[256];
    // Being constexpr, the table is filled at compile time and is ready before any code runs.
    // Division rounds down, so alpha 128 gives 512 and alpha 200 gives 327.
    constexpr reciprocal_table() : k()
    {
        for (unsigned a = 1; a < 256; a++)
            k[a] = 65536 / a;
    }
};
static constexpr reciprocal_table kReciprocal;

static inline void unpremultiply_bytes(unsigned char *b)
{
    const unsigned a = b[3];
    // At alpha 0 there is no colour to recover, and the table's 0 would wipe whatever the bytes
    // hold, so they are left alone. At 255 straight and premultiplied colour are the same.
    if (a == 0 || a == 255)
        return;
    const unsigned k = kReciprocal.k[a];
    for (int c = 0; c < 3; c++) {
        // At alpha 128 a byte of 100 becomes (512 x 100) >> 8 = 200. The cap is needed even when
        // the byte does not exceed alpha: 128 at alpha 128 gives 256, which would wrap to 0 in a
        // byte.
        const unsigned v = (k * b[c]) >> 8;
        b[c] = (unsigned char)(v > 255 ? 255 : v);
    }
}

void sketch_unpremultiply(const sketch_pixels &p)
{
    for (long y = 0; y < p.height; y++) {
        unsigned char *b = p.row(y);
        for (long x = 0; x < p.width; x++, b += 4)
            unpremultiply_bytes(b);
    }
}

uint32_t sketch_unpremultiplied(uint32_t pixel)
{
    unsigned char b[4];
    // The word is split in memory order, so alpha lands in b[3] as it does in a locked row, and
    // the shared helper gives the same result as for a whole image.
    std::memcpy(b, &pixel, 4);
    unpremultiply_bytes(b);
    std::memcpy(&pixel, b, 4);
    return pixel;
}

void sketch_flip(const sketch_pixels &p, bool horizontal, bool vertical)
{
    if (horizontal && p.width > 1)
        for (long y = 0; y < p.height; y++) {
            uint32_t *px = p.pixel(0, y);
            // Stopping at half the width keeps each pair from being swapped back. In a row of 5,
            // pixels 0 and 1 trade with 4 and 3, and pixel 2 stays.
            for (long x = 0; x < p.width / 2; x++) {
                uint32_t t = px[x];
                px[x] = px[p.width - 1 - x];
                px[p.width - 1 - x] = t;
            }
        }
    // This runs on the result of the horizontal pass, so asking for both turns the image by 180
    // degrees.
    if (vertical && p.height > 1)
        for (long y = 0; y < p.height / 2; y++) {
            uint32_t *a = p.pixel(0, y), *b = p.pixel(0, p.height - 1 - y);
            for (long x = 0; x < p.width; x++) {
                uint32_t t = a[x];
                a[x] = b[x];
                b[x] = t;
            }
        }
}

void sketch_transpose(const sketch_pixels &src, const sketch_pixels &dst)
{
    /* in tiles, so both images are walked a few cache lines at a time */
    const long tile = 32;
    for (long y0 = 0; y0 < dst.height; y0 += tile)
        for (long x0 = 0; x0 < dst.width; x0 += tile) {
            // The last tile of a row or column is cut at the edge: a height of 70 is walked as
            // 0-32, 32-64 and 64-70.
            const long y1 = y0 + tile < dst.height ? y0 + tile : dst.height;
            const long x1 = x0 + tile < dst.width ? x0 + tile : dst.width;
            for (long y = y0; y < y1; y++) {
                uint32_t *out = dst.pixel(0, y);
                // The source column is the destination row, so src must be at least dst.height
                // wide and dst.width high. The two must not share pixels, since nothing is saved
                // before it is overwritten.
                for (long x = x0; x < x1; x++)
                    out[x] = *src.pixel(y, x);
            }
        }
}

void sketch_nearest(const sketch_pixels &src, const sketch_pixels &dst)
{
    for (long y = 0; y < dst.height; y++) {
        // Multiplying before dividing keeps the fraction: 2 rows stretched to 4 read rows 0, 0, 1,
        // 1. The last row asked for is (dst.height - 1) x src.height / dst.height, which is always
        // below src.height.
        const uint32_t *in = src.pixel(0, y * src.height / dst.height);
        uint32_t *out = dst.pixel(0, y);
        for (long x = 0; x < dst.width; x++)
            out[x] = in[x * src.width / dst.width];
    }
}

static bool nothing_to_copy(long dx, long dy, long sx, long sy, long cw, long ch, long wd, long hd, long ws, long hs)
{
    // A start exactly on the far edge passes these tests; clipping then leaves a side of 0, which
    // the closing test in sketch_clip catches.
    return dx > wd || dy > hd || sx > ws || sy > hs || dx + cw <= 0 || dy + ch <= 0 || sx + cw <= 0 ||
           sy + ch <= 0;
}

bool sketch_clip(long dx, long dy, long sx, long sy, long w, long h, long wd, long hd, long ws, long hs,
                 sketch_rect *out)
{
    // A width or height below 1 asks for the whole source. With a source 100 wide and sx 30, the
    // 100 is later trimmed to 70.
    long cw = w >= 1 ? w : ws, ch = h >= 1 ? h : hs;
    sx = sx < 0 ? 0 : sx;
    sy = sy < 0 ? 0 : sy;
    if (nothing_to_copy(dx, dy, sx, sy, cw, ch, wd, hd, ws, hs))
        return false;
    // What hangs off the left or top is cut from both images, so the remaining pixels keep their
    // pairing: dx -5, sx 3, cw 20 becomes dx 0, sx 8, cw 15.
    if (dx < 0) {
        cw += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        ch += dy;
        sy -= dy;
        dy = 0;
    }
    // The four trims only shorten the rectangle, so a later one cannot undo an earlier one.
    if (dx + cw > wd)
        cw = wd - dx;
    if (dy + ch > hd)
        ch = hd - dy;
    if (sx + cw > ws)
        cw = ws - sx;
    if (sy + ch > hs)
        ch = hs - sy;
    // Tested again because the shift above can push the source start past its edge: dx -30 with a
    // source 20 wide leaves sx at 30. *out is written only when something remains.
    if (nothing_to_copy(dx, dy, sx, sy, cw, ch, wd, hd, ws, hs) || cw < 1 || ch < 1)
        return false;
    *out = {dx, dy, sx, sy, cw, ch};
    return true;
}

/* Source pixel (x, y) as a word, averaged over its 2 x 2 block when supersampled. */
template <bool Supersampled>
static inline uint32_t source_word(const sketch_pixels &src, long x, long y)
{
    if (!Supersampled)
        return *src.pixel(x, y);
    // Two pixels are 8 bytes, so these point at column 2x of rows 2y and 2y + 1. The source must
    // really hold that whole block, which is why its sizes are halved before clipping.
    const unsigned char *a = src.row(2 * y) + 8 * x, *b = src.row(2 * y + 1) + 8 * x;
    uint32_t word = 0;
    for (int c = 0; c < 4; c++)
        word |= (uint32_t)((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2) << (8 * c);
    return word;
}

/* (q x s + (256 - q) x d) >> 8 for the colour bytes of two words; d's alpha stays. */
static inline uint32_t mixed(uint32_t s, uint32_t d, uint32_t q)
{
    // q must be 0 to 256. The two weights then add up to 256 and a lane reaches at most 65280, so
    // red and blue cannot mix. With s 200, d 100 and q 64 the result is (12800 + 19200) >> 8 =
    // 125.
    const uint32_t rb = (((s & 0x00FF00FFu) * q + (d & 0x00FF00FFu) * (256 - q)) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((s & 0x0000FF00u) * q + (d & 0x0000FF00u) * (256 - q)) >> 8) & 0x0000FF00u;
    return (d & 0xFF000000u) | rb | g;
}

/* Pixel by pixel in loop order, so a copy within one image reads what it
 * has already written exactly as the loops order it. */
static void copy_whole_pixels(const sketch_pixels &dst, const sketch_pixels &src, const sketch_rect &r)
{
    for (long j = 0; j < r.ch; j++) {
        uint32_t *out = dst.pixel(r.dx, r.dy + j);
        const uint32_t *in = src.pixel(r.sx, r.sy + j);
        // Within one image and row, with dx = sx + 1, each step reads the pixel just written, so
        // the first pixel runs along the row. A memmove would shift the row instead.
        for (long i = 0; i < r.cw; i++)
            out[i] = in[i];
    }
}

/* One mode's loop over the rectangle. */
template <sketch_mode Mode, bool Supersampled>
static void rect_loop(const sketch_pixels &dst, const sketch_pixels &src, const sketch_rect &r, long imageweight,
                      long flatweight)
{
    for (long j = 0; j < r.ch; j++) {
        uint32_t *out = dst.pixel(r.dx, r.dy + j);
        for (long i = 0; i < r.cw; i++) {
            const uint32_t s = source_word<Supersampled>(src, r.sx + i, r.sy + j);
            // Mode is a template constant, so these tests are settled at compile time and cost
            // nothing per pixel.
            if (Mode == SKETCH_COPY_IMAGE)
                out[i] = s;
            else if (Mode == SKETCH_COPY_FLAT)
                out[i] = s | 0xFF000000u;
            else if (Mode == SKETCH_BLEND_FLAT)
                out[i] = mixed(s, out[i], (uint32_t)flatweight);
            else
                out[i] = mixed(s, out[i], (uint32_t)full_weight((imageweight * (long)(s >> 24)) >> 8));
        }
    }
}

template <bool Supersampled>
static void rect_mode(const sketch_pixels &dst, const sketch_pixels &src, const sketch_rect &r, sketch_mode mode,
                      long imageweight, long flatweight)
{
    // The run-time mode is turned into a template argument here, once per rectangle, outside the
    // loops.
    switch (mode) {
    case SKETCH_COPY_IMAGE:
        rect_loop<SKETCH_COPY_IMAGE, Supersampled>(dst, src, r, imageweight, flatweight);
        break;
    case SKETCH_COPY_FLAT:
        rect_loop<SKETCH_COPY_FLAT, Supersampled>(dst, src, r, imageweight, flatweight);
        break;
    case SKETCH_BLEND_IMAGE:
        rect_loop<SKETCH_BLEND_IMAGE, Supersampled>(dst, src, r, imageweight, flatweight);
        break;
    case SKETCH_BLEND_FLAT:
        rect_loop<SKETCH_BLEND_FLAT, Supersampled>(dst, src, r, imageweight, flatweight);
        break;
    }
}

void sketch_copy_rect(const sketch_pixels &dst, const sketch_pixels &src, const sketch_rect &r, sketch_mode mode,
                      bool supersampled, double weight)
{
    if (mode == SKETCH_COPY_IMAGE && !supersampled) {
        copy_whole_pixels(dst, src, r);
        return;
    }
    // Weight 0.5 gives 128 and 127; weight 1 gives 256 for both. The image weight is not raised
    // here because rect_loop does that after multiplying by alpha.
    const long imageweight = (long)(weight * 256), flatweight = full_weight((long)(weight * 255));
    if (supersampled)
        rect_mode<true>(dst, src, r, mode, imageweight, flatweight);
    else
        rect_mode<false>(dst, src, r, mode, imageweight, flatweight);
}

void sketch_copy_channel(const sketch_pixels &dst, const sketch_pixels &src, int srcchannel, int dstchannel,
                         bool invert)
{
    const long w = dst.width < src.width ? dst.width : src.width;
    const long h = dst.height < src.height ? dst.height : src.height;
    for (long y = 0; y < h; y++) {
        // Both pointers start at their channel's byte and step 4 bytes, so the other three
        // channels of dst are never written.
        const unsigned char *in = src.row(y) + srcchannel;
        unsigned char *out = dst.row(y) + dstchannel;
        for (long x = 0; x < w; x++)
            out[4 * x] = invert ? (unsigned char)(255 - in[4 * x]) : in[4 * x];
    }
}

void sketch_blend_channel(const sketch_pixels &dst, const sketch_pixels &src, int srcchannel, int dstchannel,
                          bool invert, long k)
{
    const long w = dst.width < src.width ? dst.width : src.width;
    const long h = dst.height < src.height ? dst.height : src.height;
    for (long y = 0; y < h; y++) {
        const unsigned char *in = src.row(y) + srcchannel;
        unsigned char *out = dst.row(y) + dstchannel;
        for (long x = 0; x < w; x++) {
            // Inversion comes before mixing. With k 128, a source byte of 40 inverts to 215, and
            // over 15 it gives (128 x 215 + 128 x 15) >> 8 = 115. k must be 0 to 256: 0 keeps the
            // old byte and 256 stores v exactly.
            long v = invert ? 255 - in[4 * x] : in[4 * x];
            out[4 * x] = (unsigned char)((k * v + (256 - k) * out[4 * x]) >> 8);
        }
    }
}
