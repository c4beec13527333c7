/* The per-pixel work of image buffers, on locked 32-bit pixels in memory
 * order blue, green, red, alpha. Every kernel walks rows from the top and
 * each row from the left, with integer arithmetic on bytes and 8-bit
 * fixed-point weights; none of them calls out or allocates. Channel numbers:
 * blue 0, green 1, red 2, alpha 3. */
#ifndef VEK_GRAPHICS_SKETCH_PIXELS_H
#define VEK_GRAPHICS_SKETCH_PIXELS_H
#include <stdint.h>

/* A locked area: the first byte of row 0 and the step between rows. */
struct sketch_pixels {
    unsigned char *data;
    long stride;
    long width, height;
    unsigned char *row(long y) const { return data + y * stride; }
    uint32_t *pixel(long x, long y) const { return (uint32_t *)(row(y) + 4 * x); }
};

/* How a rectangle's source pixels reach the destination. */
enum sketch_mode { SKETCH_COPY_IMAGE, SKETCH_COPY_FLAT, SKETCH_BLEND_IMAGE, SKETCH_BLEND_FLAT };

/* A clipped rectangle: cw x ch pixels from (sx, sy) of the source to (dx, dy). */
struct sketch_rect {
    long dx, dy, sx, sy, cw, ch;
};

/* trunc(clamp(v, 0, 1) x 255) */
unsigned char sketch_byte(double v);
/* trunc(v x scale), v first bounded so the product fits comfortably in 64 bits */
long sketch_fixed(double v, double scale);

void sketch_fill(const sketch_pixels &p, uint32_t word);
void sketch_fill_channel(const sketch_pixels &p, int channel, unsigned char value);
/* Alpha from the colour distance |r - kr| + |g - kg| + |b - kb| to a key. */
void sketch_alphachroma(const sketch_pixels &p, int kr, int kg, int kb, long tolerance, long fade, int amin,
                        int amax);
/* c becomes clamp(offset + ((scale x c) >> 8), 0, 255). */
void sketch_adjust_channel(const sketch_pixels &p, int channel, long scale, long offset);
void sketch_premultiply(const sketch_pixels &p);
void sketch_unpremultiply(const sketch_pixels &p);
/* The straight colour of one premultiplied pixel, as "unpremultiply" makes it. */
uint32_t sketch_unpremultiplied(uint32_t pixel);
void sketch_flip(const sketch_pixels &p, bool horizontal, bool vertical);
/* dst (x, y) = src (y, x); dst is src's height wide. */
void sketch_transpose(const sketch_pixels &src, const sketch_pixels &dst);

/* dst filled from src by nearest pixel (for sizes the filtered resampler refuses). */
void sketch_nearest(const sketch_pixels &src, const sketch_pixels &dst);

/* Clips a request against both images (sizes of the source as it is read,
 * halved already when supersampled); false when nothing is to be copied. */
bool sketch_clip(long dx, long dy, long sx, long sy, long w, long h, long wd, long hd, long ws, long hs,
                 sketch_rect *out);
/* weight: already clamped to 0..1 (used by the blend modes). A supersampled
 * source reads the 2 x 2 block at (2x, 2y) for its pixel (x, y). */
void sketch_copy_rect(const sketch_pixels &dst, const sketch_pixels &src, const sketch_rect &r, sketch_mode mode,
                      bool supersampled, double weight);
/* Over the common top-left area; v is the source byte, or 255 - v with
 * invert. Copy stores v; blend mixes with k = trunc(weight x 256). */
void sketch_copy_channel(const sketch_pixels &dst, const sketch_pixels &src, int srcchannel, int dstchannel,
                         bool invert);
void sketch_blend_channel(const sketch_pixels &dst, const sketch_pixels &src, int srcchannel, int dstchannel,
                          bool invert, long k);
#endif
