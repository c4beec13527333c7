/* The "sketch_image" class: an off-screen ARGB image driven by messages.
 * The image owns one reference on its surface, which is always 32-bit ARGB
 * of exactly width x height; every operation locks the pixels over the
 * whole image, works through the kernels of sketch_pixels.h and unlocks on
 * every path. Bytes are stored as the operations make them: nothing is
 * premultiplied or unpremultiplied behind the client's back, except the
 * exchange with named matrices. */
#include "graphics/sketch_image.h"
#include "graphics/bitwrap.h"
#include "graphics/graphics_internal.h"
#include "graphics/sketch_pixels.h"
#include "kernel/atom.h"
#include "kernel/atomarray.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/core.h"
#include "kernel/files/locatefile.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"

#include <cstddef>
#include <cstring>
#include <mutex>

// Turns messages into edits of one pixel surface. sketch_image_init registers the class and its
// message table, and has to run before an object is created. A handler reads its atoms with
// defaults, locks the pixels through pixel_lock and passes them to a kernel. The surface, width
// and height must change together, because locks are taken with the stored size: rebuild makes a
// black surface from the stored size, while take_surface installs a finished one with its size.
// Other images come in through resolve_source or copy_surface, matrices through matrix_access.
static_assert(sizeof(t_sketch_matrix_info) == 552, "the matrix description is 552 bytes");

// Set at the end of sketch_image_init; sketch_image_new allocates from it.
static vekclass *s_sketch_image_class;
// Pixel words have alpha in the top byte, then red, green and blue.
static const uint32_t kOpaqueBlack = 0xFF000000u;

/* ---- arguments ---- */

static long arg_long(long ac, const atom *av, long i, long fallback) { return i < ac ? atom_getlong(av + i) : fallback; }
// The fallback covers a missing argument only; an atom that is present is converted by
// atom_getfloat whatever it holds.
static double arg_float(long ac, const atom *av, long i, double fallback)
{
    return i < ac ? atom_getfloat(av + i) : fallback;
}
// A NaN fails the first comparison and so becomes 0.
static double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

/* Channel numbers of the names "blue", "green", "red", "alpha"; -1 for any other. */
static int arg_channel(long ac, const atom *av, long i, int fallback)
{
    // An omitted name gives the fallback while an unknown one gives -1, so callers can reject a
    // wrong name and still allow a short message.
    if (i >= ac)
        return fallback;
    symbol *s = atom_getsym(av + i);
    // The order matters: each index is also the byte's place within a pixel in memory, blue at 0
    // to alpha at 3.
    static symbol *const names[4] = {VEK_SYM("blue"), VEK_SYM("green"), VEK_SYM("red"), VEK_SYM("alpha")};
    for (int c = 0; c < 4; c++)
        if (s == names[c])
            return c;
    return -1;
}

/* ---- surfaces and locks ---- */

bool sketch_size_allowed(const char *who, long w, long h)
{
    // The sides are tested first, so the product is formed only when neither exceeds the side
    // limit. There is no lower limit here: zero and negative sizes pass, and the messages that
    // take a size raise it to their minimum beforehand.
    if (w <= SKETCH_IMAGE_MAX_SIDE && h <= SKETCH_IMAGE_MAX_SIDE && w * h <= SKETCH_IMAGE_MAX_PIXELS)
        return true;
    object_error(nullptr, "%s: %ld x %ld pixels is too large (at most %ld a side and %ld pixels)", who, w, h,
                 SKETCH_IMAGE_MAX_SIDE, SKETCH_IMAGE_MAX_PIXELS);
    return false;
}

static bool size_allowed(long w, long h) { return sketch_size_allowed("sketch_image", w, h); }

/* The surface's pixels, locked read-write over w x h until the guard goes. */
class pixel_lock {
public:
    // A null surface or a failed lock leaves data null, which the bool conversion reports. Test
    // the guard before touching a row, since width and height are filled in either way.
    pixel_lock(t_jsurface *s, long w, long h) : surface_(s)
    {
        long pixelstride = 0;
        pixels.data = s ? jgraphics_image_surface_lockpixels(s, 0, 0, w, h, &pixels.stride, &pixelstride) : nullptr;
        // The code here steps 4 bytes a pixel, so other layouts are refused. Clearing data after
        // the unlock keeps the destructor from unlocking a second time.
        if (pixels.data && pixelstride != 4) {
            jgraphics_image_surface_unlockpixels(s, pixels.data);
            pixels.data = nullptr;
        }
        pixels.width = w;
        pixels.height = h;
    }
    ~pixel_lock()
    {
        if (pixels.data)
            jgraphics_image_surface_unlockpixels(surface_, pixels.data);
    }
    // A copied guard would unlock the same pixels twice.
    pixel_lock(const pixel_lock &) = delete;
    pixel_lock &operator=(const pixel_lock &) = delete;
    explicit operator bool() const { return pixels.data != nullptr; }
    sketch_pixels pixels{};

private:
    // Held without a reference, so the surface must outlive the guard. Functions that replace a
    // surface close the guard's scope first.
    t_jsurface *surface_;
};

// The caller owns the reference returned; null means the surface could not be created.
static t_jsurface *new_black_surface(long w, long h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!s)
        return nullptr;
    pixel_lock lock(s, w, h);
    if (lock)
        sketch_fill(lock.pixels, kOpaqueBlack);
    return s;
}

// Takes over the caller's reference to s and drops the old surface, so no guard on the old one may
// still be open. The size given must be that of s.
static void take_surface(t_sketch_image *x, t_jsurface *s, long w, long h)
{
    jgraphics_surface_destroy(x->surface);
    x->surface = s;
    x->width = w;
    x->height = h;
}

/* A new opaque black surface of the image's size, in place of the old one. */
static void rebuild(t_sketch_image *x)
{
    // The picture is lost, and the new size must already be in width and height.
    jgraphics_surface_destroy(x->surface);
    // If this fails the surface stays null. Later locks then fail, and drawing messages leave
    // without doing anything.
    x->surface = new_black_surface(x->width, x->height);
    if (!x->surface)
        object_error(nullptr, "sketch_image: could not create image");
}

/* A decoded surface as 32-bit ARGB (files may decode to RGB). */
static t_jsurface *as_argb(t_jsurface *s)
{
    // The caller gives up its reference to s and owns the result: the same surface when no
    // conversion is needed, otherwise a new one with the old reference released.
    if (!s || s->image.getFormat() == juce::Image::ARGB)
        return s;
    t_jsurface *converted = jsurface_new(s->image.convertedToFormat(juce::Image::ARGB));
    jgraphics_surface_destroy(s);
    return converted;
}

/* ---- sources of copies ---- */

/* Another image as a copy reads it: its surface and size, and whether it
 * is an outside "sketch" object (a flat source, supersampled with "fsaa"). */
struct source_image {
    // Borrowed from the other object without a reference, so this is meant to last for one
    // operation.
    t_jsurface *surface = nullptr;
    long width = 0, height = 0;
    bool sketch = false, supersampled = false;
};

static bool resolve_source(long ac, const atom *av, source_image *out)
{
    // False is returned before anything is written to out, so a failed lookup leaves its defaults
    // in place.
    object *o = ac > 0 ? atom_getobj(av) : nullptr;
    if (!o || !object_valid(o))
        return false;
    symbol *cls = object_classname(o);
    if (cls == VEK_SYM("sketch_image")) {
        t_sketch_image *other = (t_sketch_image *)o;
        out->surface = other->surface;
        out->width = other->width;
        out->height = other->height;
        return true;
    }
    if (cls != VEK_SYM("sketch"))
        return false;
    // Width and height here are the surface's own. For a supersampled source they count two
    // samples per usable pixel each way, and the users of the struct do the halving.
    out->surface = (t_jsurface *)object_method(o, VEK_SYM("getsurface"));
    out->width = jgraphics_image_surface_get_width(out->surface);
    out->height = jgraphics_image_surface_get_height(out->surface);
    out->sketch = true;
    out->supersampled = object_attr_getlong(o, VEK_SYM("fsaa")) != 0;
    return true;
}

/* Copies or blends a rectangle of src into the image; -1 when a lock fails. */
static long copy_rect(t_sketch_image *x, const source_image &src, long dx, long dy, long sx, long sy, long w, long h,
                      bool blend, double weight)
{
    pixel_lock out(x->surface, x->width, x->height);
    pixel_lock in(src.surface, src.width, src.height);
    // Both guards are needed before any pixel is touched; whichever did lock is released on
    // return.
    if (!out || !in)
        return -1;
    long ws = src.width, hs = src.height;
    // Clipping works in usable pixels, so a supersampled surface of 640 x 480 is treated as a 320
    // x 240 source.
    if (src.supersampled) {
        ws >>= 1;
        hs >>= 1;
    }
    sketch_rect r;
    // A rectangle with nothing left after clipping counts as success, not as an error.
    if (!sketch_clip(dx, dy, sx, sy, w, h, x->width, x->height, ws, hs, &r))
        return 0;
    // Two choices give four modes: blend or copy, and flat for a "sketch" source or image for a
    // "sketch_image".
    sketch_mode mode = blend ? (src.sketch ? SKETCH_BLEND_FLAT : SKETCH_BLEND_IMAGE)
                             : (src.sketch ? SKETCH_COPY_FLAT : SKETCH_COPY_IMAGE);
    sketch_copy_rect(out.pixels, in.pixels, r, mode, src.supersampled, weight);
    return 0;
}

/* ---- creation ---- */

/* Takes over a copy of every pixel of an ARGB surface; false when it can't be read. */
static bool copy_surface(t_sketch_image *x, t_jsurface *s)
{
    long w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    long stride = 0, pixelstride = 0;
    const unsigned char *in = s ? jgraphics_image_surface_lockpixels_readonly(s, 0, 0, w, h, &stride, &pixelstride)
                                : nullptr;
    // The size is checked before x is changed, so a refused source leaves the width and height as
    // they were.
    bool ok = in && pixelstride == 4 && size_allowed(w, h);
    if (ok) {
        x->width = w;
        x->height = h;
        // rebuild destroys the surface x had, so s must not be that surface. This runs during
        // creation, when x has none yet.
        rebuild(x);
        pixel_lock out(x->surface, w, h);
        // Rows are copied one at a time because the two strides may differ, and 4 * w bytes leaves
        // any padding alone.
        for (long y = 0; out && y < h; y++)
            std::memcpy(out.pixels.row(y), in + y * stride, 4 * (size_t)w);
    }
    if (in)
        jgraphics_image_surface_unlockpixels_readonly(s, in);
    return ok;
}

static long copy_from_object(t_sketch_image *x, object *o)
{
    // An object that is no longer valid gets a null class, matches no branch and ends at the black
    // fallback.
    symbol *cls = object_valid(o) ? object_classname(o) : nullptr;
    bool copied = false;
    if (cls == VEK_SYM("sketch_image")) {
        copied = copy_surface(x, (t_jsurface *)object_method(o, VEK_SYM("getsurface")));
    } else if (cls == VEK_SYM("mgraphics") || cls == VEK_SYM("mgraphics_pattern")) {
        copied = copy_surface(x, (t_jsurface *)object_method(o, VEK_SYM("get_surface_private")));
    } else if (cls == VEK_SYM("sketch")) {
        // resolve_source reads its object from an atom, so the pointer is wrapped in one.
        atom a;
        atom_setobj(&a, o);
        source_image src;
        resolve_source(1, &a, &src);
        long w = src.width, h = src.height;
        // The new image gets the usable size: a supersampled 400 x 300 surface makes a 200 x 150
        // image.
        if (src.supersampled)
            w /= 2, h /= 2;
        if (src.surface && size_allowed(w, h)) {
            // Halving a side of 1 gives 0, hence the minimum of 1.
            x->width = w > 0 ? w : 1;
            x->height = h > 0 ? h : 1;
            rebuild(x);
            src.sketch = false; /* the constructor copies it as an image, alpha and all */
            copy_rect(x, src, 0, 0, 0, 0, 0, 0, false, 1);
            copied = true;
        }
    }
    if (copied && x->surface)
        return 0;
    // A source that can't be copied still leaves a working object: a black image of the size
    // currently stored, which is 32 x 32 unless the arguments gave one.
    rebuild(x);
    return -1;
}

static long read_file(t_sketch_image *x, symbol *name)
{
    char found[2048];
    // The search works on a private buffer, as a symbol's text is shared by everyone using that
    // name. Names longer than 2047 characters are cut, and the next line ends the string, which
    // strncpy doesn't do for a name that fills the space.
    std::strncpy(found, name->name, sizeof found - 1);
    found[sizeof found - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != 0) {
        object_error(nullptr, "sketch_image: can't find file %s", name->name);
        return -1;
    }
    t_jsurface *s = as_argb(jgraphics_image_surface_create_from_file(found, path));
    // The old surface is still in place here, so a file that fails to decode leaves the current
    // picture untouched.
    if (!s)
        return -1;
    // The image takes the file's size, whatever size it had before.
    take_surface(x, s, jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s));
    return 0;
}

static void *sketch_image_new(symbol *, long ac, atom *av)
{
    t_sketch_image *x = (t_sketch_image *)object_alloc(s_sketch_image_class);
    if (!x)
        return nullptr;
    x->width = x->height = 32;
    // Must be null before anything else happens, because rebuild, take_surface and the free method
    // all hand the old pointer to jgraphics_surface_destroy.
    x->surface = nullptr;
    const atom *source = nullptr;
    // A leading object or symbol is the source; stepping past it lets the size be read the same
    // way in both forms. A name followed by 200 100 gives that source and 200 x 100.
    if (ac > 0 && (atom_gettype(av) == ATOM_OBJ || atom_gettype(av) == ATOM_SYM)) {
        source = av++;
        ac--;
    }
    if (ac > 0) {
        // A single number makes a square: 64 gives 64 x 64.
        long w = atom_getlong(av), h = ac > 1 ? atom_getlong(av + 1) : w;
        x->width = w < 1 ? 1 : w;
        x->height = h < 1 ? 1 : h;
        if (!size_allowed(x->width, x->height)) {
            // Nothing has been drawn yet, so the free method sees a null surface here.
            object_free(x);
            return nullptr;
        }
    }
    // A source that loads brings its own size and overrides the one in the arguments. A file that
    // can't be read leaves the surface null until a later "read" or "size" supplies one.
    if (!source)
        rebuild(x);
    else if (atom_gettype(source) == ATOM_OBJ)
        copy_from_object(x, atom_getobj(source));
    else
        read_file(x, atom_getsym(source));
    return x;
}

static void sketch_image_free(t_sketch_image *x)
{
    jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

/* ---- messages ---- */

static t_vek_err size_set(t_sketch_image *x, void *, long ac, atom *av)
{
    // Setting the attribute without values changes nothing.
    if (ac < 1)
        return VEK_ERR_NONE;
    long w = atom_getlong(av), h = ac > 1 ? atom_getlong(av + 1) : w;
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    // Checked before the fields are written, so a refused size keeps both the old size and the old
    // picture.
    if (!size_allowed(w, h))
        return VEK_ERR_GENERIC;
    x->width = w;
    x->height = h;
    // This runs even when the size is unchanged, so setting "size" also clears the picture to
    // opaque black.
    rebuild(x);
    return VEK_ERR_NONE;
}

static long m_read(t_sketch_image *x, symbol *, long ac, atom *av)
{
    symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    // An absent or empty name returns -1 without a file search.
    return name && *name->name ? read_file(x, name) : -1;
}

static long m_setpixel(t_sketch_image *x, symbol *, long ac, atom *av)
{
    long px = arg_long(ac, av, 0, 0), py = arg_long(ac, av, 1, 0);
    // Writing outside the image is ignored and is not reported as an error.
    if (px < 0 || py < 0 || px >= x->width || py >= x->height)
        return 0;
    pixel_lock lock(x->surface, x->width, x->height);
    if (lock) {
        // The arguments come as red, green, blue, alpha but the bytes lie as blue, green, red,
        // alpha, hence the indexes 2, 1, 0, 3. A missing alpha is taken as 1.
        unsigned char *b = lock.pixels.row(py) + 4 * px;
        b[2] = sketch_byte(arg_float(ac, av, 2, 0));
        b[1] = sketch_byte(arg_float(ac, av, 3, 0));
        b[0] = sketch_byte(arg_float(ac, av, 4, 0));
        b[3] = sketch_byte(arg_float(ac, av, 5, 1));
    }
    return 0;
}

static t_vek_err m_getpixel(t_sketch_image *x, symbol *, long ac, atom *av, atom *rv)
{
    long px = arg_long(ac, av, 0, 0), py = arg_long(ac, av, 1, 0);
    // The answer is opaque black when the position is outside the image or the pixels can't be
    // locked, so the client gets four numbers in either case.
    double rgba[4] = {0, 0, 0, 1};
    if (px >= 0 && py >= 0 && px < x->width && py < x->height) {
        pixel_lock lock(x->surface, x->width, x->height);
        if (lock) {
            const unsigned char *b = lock.pixels.row(py) + 4 * px;
            // Maps red, green, blue, alpha to their byte positions. A byte of 51 is returned as 51
            // / 255 = 0.2.
            const int order[4] = {2, 1, 0, 3};
            for (int i = 0; i < 4; i++)
                rgba[i] = b[order[i]] / 255.0;
        }
    }
    atom out[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(out + i, rgba[i]);
    atom_setobj(rv, (object *)atomarray_new(4, out));
    return VEK_ERR_NONE;
}

static long m_clear(t_sketch_image *x, symbol *, long ac, atom *av)
{
    // Builds the word from red, green, blue, alpha arguments; alpha 255 with zero colours gives
    // 0xFF000000, the same as kOpaqueBlack. The casts precede the shifts because a byte of 128 or
    // more moved up 24 bits doesn't fit a signed int.
    uint32_t word = (uint32_t)sketch_byte(arg_float(ac, av, 3, 1)) << 24 |
                    (uint32_t)sketch_byte(arg_float(ac, av, 0, 0)) << 16 |
                    (uint32_t)sketch_byte(arg_float(ac, av, 1, 0)) << 8 | sketch_byte(arg_float(ac, av, 2, 0));
    pixel_lock lock(x->surface, x->width, x->height);
    if (lock)
        sketch_fill(lock.pixels, word);
    return 0;
}

static long m_clearchannel(t_sketch_image *x, symbol *, long ac, atom *av)
{
    // With no name the channel is 2, red. An unknown name gives -1 and is refused below, before it
    // can be used as a byte offset.
    int channel = arg_channel(ac, av, 0, 2);
    pixel_lock lock(x->surface, x->width, x->height);
    if (channel < 0 || !lock)
        return -1;
    sketch_fill_channel(lock.pixels, channel, sketch_byte(arg_float(ac, av, 1, 1)));
    return 0;
}

static long m_alphachroma(t_sketch_image *x, symbol *, long ac, atom *av)
{
    int kr = sketch_byte(arg_float(ac, av, 0, 0)), kg = sketch_byte(arg_float(ac, av, 1, 0));
    int kb = sketch_byte(arg_float(ac, av, 2, 0));
    // Tolerance and fade are taken by magnitude, so a negative value acts like the positive one.
    long tolerance = sketch_fixed(std::fabs(arg_float(ac, av, 3, 0)), 256);
    long fade = sketch_fixed(std::fabs(arg_float(ac, av, 4, 0)), 256);
    int amin = sketch_byte(arg_float(ac, av, 5, 0)), amax = sketch_byte(arg_float(ac, av, 6, 1));
    pixel_lock lock(x->surface, x->width, x->height);
    if (lock)
        sketch_alphachroma(lock.pixels, kr, kg, kb, tolerance, fade, amin, amax);
    return 0;
}

static long m_adjustchannel(t_sketch_image *x, symbol *, long ac, atom *av)
{
    int channel = arg_channel(ac, av, 0, 2);
    pixel_lock lock(x->surface, x->width, x->height);
    if (channel < 0 || !lock)
        return -1;
    // The two numbers use different scales: the first is fixed point over 256 and defaults to 1,
    // the second is in byte units over 255 and defaults to 0.
    sketch_adjust_channel(lock.pixels, channel, sketch_fixed(arg_float(ac, av, 1, 1), 256),
                          sketch_fixed(arg_float(ac, av, 2, 0), 255));
    return 0;
}

/* A position or size of a rectangle copy, bounded far outside any image so sums of them cannot overflow. */
static long arg_coord(long ac, const atom *av, long i)
{
    // Two values at the limit add up to 2^41, far below the 2^63 range. The shift itself needs a
    // 64-bit long.
    const long limit = 1L << 40;
    long v = arg_long(ac, av, i, 0);
    return v < -limit ? -limit : v > limit ? limit : v;
}

/* The rectangle (dstx dsty srcx srcy width height) from atom first on. */
static long copy_rect_args(t_sketch_image *x, const source_image &src, long ac, const atom *av, long first, bool blend,
                           double weight)
{
    return copy_rect(x, src, arg_coord(ac, av, first), arg_coord(ac, av, first + 1), arg_coord(ac, av, first + 2),
                     arg_coord(ac, av, first + 3), arg_coord(ac, av, first + 4), arg_coord(ac, av, first + 5), blend,
                     weight);
}

static long m_copypixels(t_sketch_image *x, symbol *, long ac, atom *av)
{
    source_image src;
    if (!resolve_source(ac, av, &src))
        return 0;
    // Atom 0 is the source, so the rectangle starts at atom 1, and missing numbers count as 0.
    return copy_rect_args(x, src, ac, av, 1, false, 1);
}

static long m_blendpixels(t_sketch_image *x, symbol *, long ac, atom *av)
{
    source_image src;
    // An unknown source is passed over with result 0, whereas the channel messages return -1 for
    // it.
    if (!resolve_source(ac, av, &src))
        return 0;
    // Atom 1 is the weight, held to 0 to 1 and taken as 1 when missing, which moves the rectangle
    // to atom 2.
    return copy_rect_args(x, src, ac, av, 2, true, clamp01(arg_float(ac, av, 1, 1)));
}

/* Copies or blends (weight k) one channel of another image; channel arguments from first on. */
static long channel_op(t_sketch_image *x, long ac, const atom *av, long first, bool blend, long k)
{
    source_image src;
    // Both names default to red. They start at atom 1 for a copy and at atom 2 for a blend, where
    // the weight comes between the source and the names.
    int from = arg_channel(ac, av, first, 2), to = arg_channel(ac, av, first + 1, 2);
    bool invert = arg_long(ac, av, first + 2, 0) != 0;
    if (!resolve_source(ac, av, &src) || from < 0 || to < 0)
        return -1;
    pixel_lock out(x->surface, x->width, x->height);
    pixel_lock in(src.surface, src.width, src.height);
    if (!out || !in)
        return -1;
    if (blend)
        sketch_blend_channel(out.pixels, in.pixels, from, to, invert, k);
    else
        sketch_copy_channel(out.pixels, in.pixels, from, to, invert);
    return 0;
}

// The weight of 0 is a filler: channel_op ignores k when it isn't blending.
static long m_copychannel(t_sketch_image *x, symbol *, long ac, atom *av) { return channel_op(x, ac, av, 1, false, 0); }

static long m_blendchannel(t_sketch_image *x, symbol *, long ac, atom *av)
{
    return channel_op(x, ac, av, 2, true, sketch_fixed(arg_float(ac, av, 1, 1), 256));
}

static long m_flip(t_sketch_image *x, symbol *, long ac, atom *av)
{
    pixel_lock lock(x->surface, x->width, x->height);
    if (!lock)
        return -1;
    // Both flags default to 1, so "flip" without arguments sets both.
    sketch_flip(lock.pixels, arg_long(ac, av, 0, 1) != 0, arg_long(ac, av, 1, 1) != 0);
    return 0;
}

static long m_swapxy(t_sketch_image *x, symbol *, long, atom *)
{
    // A 300 x 200 image needs a 200 x 300 target. The result goes to a separate surface because
    // the rows change length.
    t_jsurface *turned = x->surface ? new_black_surface(x->height, x->width) : nullptr;
    if (!turned)
        return 0;
    {
        // The block ends both locks before take_surface destroys the old surface.
        pixel_lock in(x->surface, x->width, x->height);
        pixel_lock out(turned, x->height, x->width);
        if (!in || !out) {
            jgraphics_surface_destroy(turned);
            return 0;
        }
        sketch_transpose(in.pixels, out.pixels);
    }
    // The swapped sizes are passed by value, so they are read before take_surface overwrites the
    // fields.
    take_surface(x, turned, x->height, x->width);
    return 0;
}

static t_bitwrap_bitmap describe(const sketch_pixels &p)
{
    // The description points into the locked pixels, so it is valid only while that lock is held.
    t_bitwrap_bitmap b{};
    b.pixels = p.data;
    b.width = (t_int32)p.width;
    b.height = (t_int32)p.height;
    b.rowbytes = (t_int32)p.stride;
    b.bytesperpixel = 4;
    b.bitsperchannel = 8;
    return b;
}

static long m_scale(t_sketch_image *x, symbol *, long ac, atom *av)
{
    if (ac < 1 || !x->surface)
        return 0;
    // A missing height keeps the current one, unlike "size", where a single number makes a square.
    long w = atom_getlong(av), h = ac > 1 ? atom_getlong(av + 1) : x->height;
    // The smallest side is 4: requests of 4 or less, negative ones included, become 4.
    w = w < 5 ? 4 : w;
    h = h < 5 ? 4 : h;
    if (!size_allowed(w, h))
        return -1;
    // Scaling goes to a second surface, so the filter reads an unchanged source and the image
    // keeps its picture if this fails.
    t_jsurface *scaled = new_black_surface(w, h);
    if (!scaled)
        return 0;
    bool filled = false;
    {
        pixel_lock in(x->surface, x->width, x->height);
        pixel_lock out(scaled, w, h);
        if (in && out) {
            t_bitwrap_bitmap from = describe(in.pixels), to = describe(out.pixels);
            /* the filter needs two pixels each way: a thinner image is stretched */
            if (bitwrap_interp(&from, &to, bitwrap_filter_default(&from, &to), 0) != 0)
                sketch_nearest(in.pixels, out.pixels);
            filled = true;
        }
    }
    // Handled outside the block, so both locks are gone before a surface is destroyed or replaced.
    if (!filled) {
        jgraphics_surface_destroy(scaled);
        return 0;
    }
    take_surface(x, scaled, w, h);
    return 0;
}

// The image keeps no record of whether its colours are premultiplied. The client has to track it,
// since a second "premultiply" scales the colours again.
static long m_premultiply(t_sketch_image *x, symbol *, long, atom *)
{
    pixel_lock lock(x->surface, x->width, x->height);
    if (!lock)
        return -1;
    sketch_premultiply(lock.pixels);
    return 0;
}

static long m_unpremultiply(t_sketch_image *x, symbol *, long, atom *)
{
    pixel_lock lock(x->surface, x->width, x->height);
    if (!lock)
        return -1;
    sketch_unpremultiply(lock.pixels);
    return 0;
}

/* ---- named matrices ---- */

static object *find_matrix(long ac, const atom *av)
{
    symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    // Matrices come from a separate library, so a name that can't be looked up and a library that
    // isn't there both end in null.
    if (!name || !obex_zvl_init())
        return nullptr;
    method find = zgetfn(VEK_SYM("zarvel")->thing, VEK_SYM("zvl_object_findregistered"));
    return find ? (object *)((void *(*)(symbol *))find)(name) : nullptr;
}

/* The matrix's description and data, locked; the lock state is restored when it goes. */
class matrix_access {
public:
    explicit matrix_access(object *m) : m_(m)
    {
        // The lock comes first so that the description and the data pointer are read while it is
        // held. The value returned is the earlier state, which the destructor puts back, so a
        // matrix that was already locked stays locked.
        previous_ = object_method(m, VEK_SYM("lock"), (void *)1);
        object_method(m, VEK_SYM("getinfo"), &info);
        object_method(m, VEK_SYM("getdata"), &data);
    }
    ~matrix_access() { object_method(m_, VEK_SYM("lock"), previous_); }
    matrix_access(const matrix_access &) = delete;
    matrix_access &operator=(const matrix_access &) = delete;
    bool usable() const
    {
        // cell steps 4 bytes across and uses the second stride downwards, so it needs 4 planes of
        // char and two dimensions of at least 1. Test this before calling it.
        return data && info.type == VEK_SYM("char") && info.planecount == 4 && info.dim[0] > 0 && info.dim[1] > 0;
    }
    /* Cell (x, y): planes alpha, red, green, blue. */
    unsigned char *cell(long x, long y) const { return data + y * info.dimstride[1] + 4 * x; }
    // Starts zeroed, so a matrix that fills in nothing fails the test in usable.
    t_sketch_matrix_info info{};
    unsigned char *data = nullptr;

private:
    object *m_;
    void *previous_;
};

static long m_fromnamedmatrix(t_sketch_image *x, symbol *, long ac, atom *av)
{
    object *m = find_matrix(ac, av);
    if (!m)
        return -1;
    matrix_access mx(m);
    // The matrix is checked before the image is changed, so a refusal leaves the picture alone.
    if (!mx.usable() || !size_allowed(mx.info.dim[0], mx.info.dim[1]))
        return -1;
    x->width = mx.info.dim[0];
    x->height = mx.info.dim[1];
    rebuild(x);
    pixel_lock lock(x->surface, x->width, x->height);
    if (!lock)
        return -1;
    for (long y = 0; y < x->height; y++) {
        unsigned char *out = lock.pixels.row(y);
        for (long i = 0; i < x->width; i++, out += 4) {
            const unsigned char *c = mx.cell(i, y);
            // Reverses the byte order: a cell of 255, 10, 20, 30 (alpha, red, green, blue) is
            // stored as 30, 20, 10, 255.
            out[0] = c[3], out[1] = c[2], out[2] = c[1], out[3] = c[0];
        }
    }
    // Matrix colours are treated as not premultiplied, so they are scaled once after all cells are
    // in.
    sketch_premultiply(lock.pixels);
    return 0;
}

static long m_tonamedmatrix(t_sketch_image *x, symbol *, long ac, atom *av)
{
    object *m = find_matrix(ac, av);
    if (!m)
        return -1;
    t_sketch_matrix_info info{};
    // The current description is read first, so that fields not set below, such as the plane
    // count, go back as they were.
    object_method(m, VEK_SYM("getinfo"), &info);
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    info.dimcount = 2;
    info.type = VEK_SYM("char");
    object_method(m, VEK_SYM("setinfo"), &info);
    // Opened after "setinfo", so that the size, strides and data pointer are those the matrix has
    // after the change.
    matrix_access mx(m);
    pixel_lock lock(x->surface, x->width, x->height);
    if (!mx.usable() || !lock)
        return -1;
    /* within both, should the matrix not have taken the size */
    const long w = mx.info.dim[0] < x->width ? mx.info.dim[0] : x->width;
    const long h = mx.info.dim[1] < x->height ? mx.info.dim[1] : x->height;
    for (long y = 0; y < h; y++)
        for (long i = 0; i < w; i++) {
            // The conversion works on a copy of the pixel, so the image keeps its own bytes.
            uint32_t p = sketch_unpremultiplied(*lock.pixels.pixel(i, y));
            unsigned char b[4], *c = mx.cell(i, y);
            // Taking the word apart with memcpy puts blue in b[0] and alpha in b[3] on a
            // little-endian machine, the byte order used elsewhere here.
            std::memcpy(b, &p, 4);
            c[0] = b[3], c[1] = b[2], c[2] = b[1], c[3] = b[0];
        }
    return 0;
}

// The pointer is borrowed, with no reference added. Messages such as "size", "read", "scale" and
// "swapxy" replace the surface, so fetch it again after them.
static t_jsurface *m_getsurface(t_sketch_image *x) { return x->surface; }

/* ---- the class ---- */

static const jgraphics_class_method kMessages[] = {
    {"read", (method)m_read, ATOM_GIMME},
    {"setpixel", (method)m_setpixel, ATOM_GIMME},
    {"getpixel", (method)m_getpixel, ATOM_GIMMEBACK},
    {"clear", (method)m_clear, ATOM_GIMME},
    {"clearchannel", (method)m_clearchannel, ATOM_GIMME},
    {"alphachroma", (method)m_alphachroma, ATOM_GIMME},
    {"copypixels", (method)m_copypixels, ATOM_GIMME},
    {"blendpixels", (method)m_blendpixels, ATOM_GIMME},
    {"copychannel", (method)m_copychannel, ATOM_GIMME},
    {"blendchannel", (method)m_blendchannel, ATOM_GIMME},
    {"flip", (method)m_flip, ATOM_GIMME},
    {"adjustchannel", (method)m_adjustchannel, ATOM_GIMME},
    {"swapxy", (method)m_swapxy, ATOM_GIMME},
    {"scale", (method)m_scale, ATOM_GIMME},
    {"fromnamedmatrix", (method)m_fromnamedmatrix, ATOM_GIMME},
    {"tonamedmatrix", (method)m_tonamedmatrix, ATOM_GIMME},
    {"premultiply", (method)m_premultiply, ATOM_GIMME},
    {"unpremultiply", (method)m_unpremultiply, ATOM_GIMME},
    {"getsurface", (method)m_getsurface, ATOM_CANT},
    {"get_image_surface", (method)m_getsurface, ATOM_CANT},
};

void sketch_image_init(void)
{
    static std::once_flag once;
    // Repeated or simultaneous calls register the class once, and a caller that arrives during the
    // registration waits for it to finish.
    std::call_once(once, [] {
        vekclass *c = class_new("sketch_image", (method)sketch_image_new, (method)sketch_image_free,
                                sizeof(t_sketch_image), nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(c, offsetof(t_sketch_image, obex));
        // The attribute is an array of two longs starting at width, so height must directly follow
        // width in the struct.
        class_addattr(c, attr_offset_array_new("size", VEK_SYM("long"), 2, 0, nullptr, (method)size_set, -1,
                                               offsetof(t_sketch_image, width)));
        jgraphics_class_addmethods(c, kMessages);
        class_register(VEK_SYM("nobox"), c);
        // Set last, when the class is complete with its attribute and messages.
        s_sketch_image_class = c;
    });
}
