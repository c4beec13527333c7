/* Surface records: reference-counted JUCE images with the graphics that
 * draws into them, pixel access, scrolling, the device offset, drawing a
 * surface onto a context, and the table that shares surfaces loaded from
 * files. A surface holds at most one pixel lock; taking a new one releases
 * the old. The shared table holds no reference: a named surface removes
 * its own entry when it is destroyed. */
#include "graphics/graphics_internal.h"
#include "graphics/sketch_image.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include <cstdio>
#include <initializer_list>
#include <unordered_map>

static std::unordered_map<symbol *, t_jsurface *> &shared_table()
{
    // Built on the first call, so it is ready however early a surface is asked for. The map has no
    // lock of its own, so calls that touch it must not overlap.
    static std::unordered_map<symbol *, t_jsurface *> table;
    return table;
}

t_jsurface *jsurface_new(const juce::Image &image)
{
    t_jsurface *s = new _jsurface;
    // A juce::Image is a counted handle, so this shares the caller's pixels and does not copy
    // them: drawing into one shows in the other.
    s->image = image;
    return s;
}

void jsurface_ensure_graphics(t_jsurface *s)
{
    // Calling again does nothing, and graphics that are already set are kept whoever owns them.
    // The flag set below tells jgraphics_surface_destroy that these are the surface's own to
    // delete.
    if (s->graphics || !s->image.isValid())
        return;
    s->graphics = new juce::Graphics(s->image);
    s->ownsgraphics = 1;
}

juce::Image::PixelFormat jgraphics_pixel_format(long format)
{
    // Any value other than the two named formats falls through to a single-channel image; none is
    // refused.
    return format == JGRAPHICS_FORMAT_ARGB32 ? juce::Image::ARGB
                                             : (format == JGRAPHICS_FORMAT_RGB24 ? juce::Image::RGB
                                                                                 : juce::Image::SingleChannel);
}

bool jsurface_size_allowed(const char *who, long w, long h)
{
    // The sides are tested first, so the product is formed only for sides up to 32768 and stays
    // within 2^30. 32768 x 2048 is exactly the pixel limit and is allowed; one more row is
    // refused.
    if (w <= SKETCH_IMAGE_MAX_SIDE && h <= SKETCH_IMAGE_MAX_SIDE && w * h <= SKETCH_IMAGE_MAX_PIXELS)
        return true;
    object_error(nullptr, "%s: %ld x %ld pixels is too large (at most %ld a side and %ld pixels)", who, w, h,
                 SKETCH_IMAGE_MAX_SIDE, SKETCH_IMAGE_MAX_PIXELS);
    return false;
}

t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format, long width, long height)
{
    /* a size of 0 or less becomes 1; a size past the limits makes no surface */
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // Tested while the sizes are still long, so the casts to int below cannot cut off a large
    // value.
    if (!jsurface_size_allowed("jgraphics_image_surface_create", width, height))
        return nullptr;
    // The final true makes JUCE clear the new pixels, so the surface starts out blank.
    return jsurface_new(juce::Image(jgraphics_pixel_format(format), (int)width, (int)height, true));
}

t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image) { return jsurface_new(image); }

// The returned handle shares the surface's pixels and keeps them alive even after the surface is
// destroyed. A null surface gives an invalid image.
juce::Image jgraphics_image_from_surface(t_jsurface *s) { return s ? s->image : juce::Image(); }

t_jsurface *jgraphics_surface_reference(t_jsurface *s)
{
    // Null passes straight through. Each reference taken here must be given back by one
    // jgraphics_surface_destroy.
    if (s)
        s->refcount++;
    return s;
}

static void release_lock(t_jsurface *s)
{
    // Deleting the BitmapData is what ends the JUCE lock, and pointers into it are dead from then
    // on. Clearing the field lets this be called again, or with no lock held, without effect.
    delete s->lock;
    s->lock = nullptr;
}

void jgraphics_surface_destroy(t_jsurface *s)
{
    // The count drops in the test itself, so every call on a live surface gives up one reference
    // and only the last goes on to free it.
    if (!s || --s->refcount > 0)
        return;
    // The entry must go before the record is freed; otherwise a later load of the same file would
    // find a dangling pointer.
    if (s->name)
        shared_table().erase(s->name);
    release_lock(s);
    // Graphics that the surface did not make are left to their owner. Its own go before the
    // record, because they draw into the image the record holds.
    if (s->ownsgraphics)
        delete s->graphics;
    delete s;
}

t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path)
{
    char key[520];
    // The path number is part of the key, so the same filename under two paths gives two surfaces:
    // "a.png" with path 3 is kept as "a.png_3". gensym returns one pointer per string, which lets
    // the table compare pointers.
    std::snprintf(key, sizeof key, "%s_%d", filename, (int)path);
    symbol *name = gensym(key);
    auto found = shared_table().find(name);
    // Every holder gets the same record, so an edit made through one is seen by all.
    if (found != shared_table().end())
        return jgraphics_surface_reference(found->second);
    t_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    // A failed load is not recorded, so the next call tries the file again. The name is stored in
    // the record as well, since that is how its destruction finds the entry.
    if (s) {
        s->name = name;
        shared_table()[name] = s;
    }
    return s;
}

static bool has_image(t_jsurface *s) { return s && s->image.isValid(); }

long jgraphics_image_surface_get_width(t_jsurface *s) { return has_image(s) ? s->image.getWidth() : 0; }
long jgraphics_image_surface_get_height(t_jsurface *s) { return has_image(s) ? s->image.getHeight() : 0; }

void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, _jrgba color)
{
    if (has_image(s))
        s->image.setPixelAt((int)x, (int)y, juce_color_from_jrgba(color));
}

void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, _jrgba *color)
{
    *color = {0, 0, 0, 0};
    // The bounds are compared as long, before the casts. A position outside, such as x equal to
    // the width, leaves the transparent black set above.
    if (has_image(s) && x >= 0 && y >= 0 && x < s->image.getWidth() && y < s->image.getHeight())
        jrgba_from_juce_color(color, s->image.getPixelAt((int)x, (int)y));
}

static unsigned char *lock_pixels(t_jsurface *s, long x, long y, long w, long h, long *linestride, long *pixelstride,
                                  juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!has_image(s))
        return nullptr;
    // The old lock ends before the new one starts, so pointers from an earlier call must no longer
    // be used.
    release_lock(s);
    // The area must lie inside the image. The returned data points at pixel (x, y), not at the
    // image's corner, and the strides, in bytes, are read from the lock because they depend on the
    // image's format and platform.
    s->lock = new juce::Image::BitmapData(s->image, (int)x, (int)y, (int)w, (int)h, mode);
    if (linestride)
        *linestride = s->lock->lineStride;
    if (pixelstride)
        *pixelstride = s->lock->pixelStride;
    return s->lock->data;
}

unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long w, long h, long *linestride,
                                                  long *pixelstride)
{
    return lock_pixels(s, x, y, w, h, linestride, pixelstride, juce::Image::BitmapData::readWrite);
}

const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y, long w, long h,
                                                                 long *linestride, long *pixelstride)
{
    return lock_pixels(s, x, y, w, h, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *)
{
    // The data pointer is not looked at: a surface has one lock, so that is the one released. The
    // record does not separate read-only from writable locks here, so both unlock calls do the
    // same work.
    if (s)
        release_lock(s);
}

void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, const unsigned char *)
{
    if (s)
        release_lock(s);
}

void jgraphics_image_surface_clear(t_jsurface *s, long x, long y, long w, long h)
{
    // With no colour given, JUCE clears to transparent black.
    if (has_image(s))
        s->image.clear({(int)x, (int)y, (int)w, (int)h});
}

void jgraphics_image_surface_scroll(t_jsurface *s, long x, long y, long w, long h, long dx, long dy, t_jpath **path)
{
    if (!has_image(s))
        return;
    if (path) {
        // What the move leaves stale is the old area minus the moved one. Scrolling 100 x 50 at
        // (0, 0) by dx 10 leaves a strip 10 wide and 50 high; a shift of the full width or more
        // leaves the whole area. The new path is the caller's to free, and *path is not set when
        // the surface has no image.
        juce::RectangleList<int> stale(juce::Rectangle<int>((int)x, (int)y, (int)w, (int)h));
        stale.subtract(juce::Rectangle<int>((int)(x + dx), (int)(y + dy), (int)w, (int)h));
        *path = new _jpath;
        for (const juce::Rectangle<int> &r : stale)
            (*path)->path.addRectangle(r.toFloat());
    }
    // JUCE takes the destination corner first, then the source area, and copes with the two
    // overlapping. The stale strips keep their old pixels until they are redrawn.
    s->image.moveImageSection((int)(x + dx), (int)(y + dy), (int)x, (int)y, (int)w, (int)h);
}

void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y)
{
    if (!s)
        return;
    // setOrigin moves relative to the current origin, so only the change is passed: going from
    // offset 10 to 15 moves it by 5. The old offsets must therefore be read before they are
    // overwritten below.
    if (s->graphics)
        s->graphics->setOrigin((int)jgraphics_round(x - s->offsetx), (int)jgraphics_round(y - s->offsety));
    s->offsetx = x;
    s->offsety = y;
}

void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y)
{
    if (x)
        *x = s ? s->offsetx : 0;
    if (y)
        *y = s ? s->offsety : 0;
}

/* Whether every value is a number within kDrawLimit of 0, so that it and
 * the differences of two of them round into an int. */
static const double kDrawLimit = 1 << 24;

static bool drawable(std::initializer_list<double> values)
{
    // The test is negated so that NaN, which fails both comparisons, is refused along with the
    // infinities.
    for (double v : values)
        if (!(v >= -kDrawLimit && v <= kDrawLimit))
            return false;
    return true;
}

void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, _rect src, _rect dst)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx || !has_image(s))
        return;
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    // The corners are worked out in double and tested before any value is cast to int, where one
    // out of range would be undefined. With a scale of 2 and a shift of 10, a dst.x of 5 and width
    // of 20 give x0 = 20 and x1 = 60.
    const double x0 = t.mat00 * dst.x + t.mat01 * dst.y + t.mat02, y0 = t.mat10 * dst.x + t.mat11 * dst.y + t.mat12;
    const double x1 = x0 + t.mat00 * dst.width + t.mat01 * dst.height,
                 y1 = y0 + t.mat10 * dst.width + t.mat11 * dst.height;
    if (!drawable({x0, y0, x1, y1, src.x, src.y, src.width, src.height})) {
        object_error(nullptr, "jgraphics_image_surface_draw: rectangles out of range (at most %.0f from 0)", kDrawLimit);
        return;
    }
    gfx->setColour(g->state->colour); /* the image takes the colour's opacity */
    juce::Point<float> p0 = jgraphics_map(t, dst.x, dst.y), p1 = jgraphics_map(t, dst.x + dst.width, dst.y + dst.height);
    // Only two opposite corners are mapped, so shifts and scales are followed, but the image stays
    // upright under a rotation. The final false draws the image's own colours instead of using its
    // alpha as a mask for the current colour.
    gfx->drawImage(s->image, (int)jgraphics_round(p0.x), (int)jgraphics_round(p0.y),
                   (int)jgraphics_round(p1.x - p0.x), (int)jgraphics_round(p1.y - p0.y), (int)jgraphics_round(src.x),
                   (int)jgraphics_round(src.y), (int)jgraphics_round(src.width), (int)jgraphics_round(src.height),
                   false);
}

juce::Rectangle<int> jgraphics_image_surface_copy_area(t_jgraphics *g, _rect src, _rect dst)
{
    // Any opacity below full would need blending, so it gives the empty rectangle. The context is
    // tested first because g->state is read only after that.
    if (!jgraphics_gfx(g) || g->state->colour.getAlpha() != 255)
        return {};
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    const double x0 = t.mat00 * dst.x + t.mat01 * dst.y + t.mat02, y0 = t.mat10 * dst.x + t.mat11 * dst.y + t.mat12;
    const double x1 = x0 + t.mat00 * dst.width + t.mat01 * dst.height,
                 y1 = y0 + t.mat10 * dst.width + t.mat11 * dst.height;
    // Unlike the drawing call, this refuses quietly, with an empty result and no error posted.
    if (!drawable({x0, y0, x1, y1, src.x, src.y, src.width, src.height}))
        return {};
    const juce::Point<float> p0 = jgraphics_map(t, dst.x, dst.y), p1 = jgraphics_map(t, dst.x + dst.width, dst.y + dst.height);
    // Mapped and rounded exactly as in jgraphics_image_surface_draw, so the area is the one that
    // call would cover.
    const juce::Rectangle<int> area((int)jgraphics_round(p0.x), (int)jgraphics_round(p0.y),
                                    (int)jgraphics_round(p1.x - p0.x), (int)jgraphics_round(p1.y - p0.y));
    // Equal sizes mean one source pixel for each target pixel. A source 64 wide matches a dst of
    // 32 under a scale of 2, but not a dst of 64 under the same scale.
    if (area.getWidth() != (int)jgraphics_round(src.width) || area.getHeight() != (int)jgraphics_round(src.height))
        return {};
    return area;
}

void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s)
{
    juce::Graphics *gfx = jgraphics_gfx(g);
    if (!gfx || !has_image(s))
        return;
    const juce::AffineTransform t = jgraphics_drawing_transform(g);
    gfx->setColour(g->state->colour);
    // Only the shift of the transform is used: the image keeps its own size whatever the scale. In
    // the default rounding mode nearbyint takes halves to the even number, so 2.5 goes to 2 and
    // 3.5 to 4.
    gfx->drawImageAt(s->image, (int)std::nearbyint(t.mat02), (int)std::nearbyint(t.mat12));
}
