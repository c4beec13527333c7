/* The drawing layer's records: surfaces, patterns, paths, states and
 * contexts, shared by its source files only.
 * A state holds one reference on its surface and one on its source; every
 * saved copy holds its own. The current path lives in the context, not the
 * state, in context space (user space through the user transform). */
#ifndef VEK_GRAPHICS_INTERNAL_H
#define VEK_GRAPHICS_INTERNAL_H
#include "graphics/jgraphics_juce.h"
#include "kernel/class.h"
#include <string>
#include <vector>

struct _jsurface {
    juce::Image image;                  /* empty for a component-paint surface */
    juce::Graphics *graphics = nullptr; /* made with the first context, or the component's */
    char ownsgraphics = 0;
    double areawidth = 0, areaheight = 0; /* component-paint surfaces only */
    double offsetx = 0, offsety = 0;      /* device offset */
    t_int32 refcount = 1;
    symbol *name = nullptr;             /* key in the shared-surface table */
    juce::Image::BitmapData *lock = nullptr;
};

/* A path object: the JUCE path is its first and only member. */
struct _jpath {
    juce::Path path;
};

/* A source: solid colour, surface or gradient, turned into a JUCE fill per draw. */
struct _jpattern {
    t_int32 refcount = 1;
    juce::AffineTransform matrix;       /* user space to pattern space */
    t_int32 extend = 0;
    virtual ~_jpattern() = default;
    virtual t_jgraphics_pattern_type getType() const = 0;
    /* t: the source transform followed by the base transform; alpha: the draw's extra alpha */
    virtual juce::FillType getFillType(const juce::AffineTransform &t, double alpha) const = 0;
};

struct jpattern_solid : _jpattern {
    double red, green, blue, alpha;     /* as given, not clamped */
    jpattern_solid(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    t_jgraphics_pattern_type getType() const override { return JGRAPHICS_PATTERN_TYPE_SOLID; }
    juce::FillType getFillType(const juce::AffineTransform &t, double alpha) const override;
};

struct jpattern_image : _jpattern {
    t_jsurface *surface;                /* one counted reference, may be null */
    juce::Image image;
    double offsetx = 0, offsety = 0;
    explicit jpattern_image(t_jsurface *s);
    ~jpattern_image() override;
    t_jgraphics_pattern_type getType() const override { return JGRAPHICS_PATTERN_TYPE_SURFACE; }
    juce::FillType getFillType(const juce::AffineTransform &t, double alpha) const override;
};

struct jpattern_gradient : _jpattern {
    juce::ColourGradient gradient;
    double radius0 = 0, radius1 = 0;    /* kept, not used in drawing */
    jpattern_gradient(float x0, float y0, float x1, float y1, bool radial);
    t_jgraphics_pattern_type getType() const override
    {
        return gradient.isRadial ? JGRAPHICS_PATTERN_TYPE_RADIAL : JGRAPHICS_PATTERN_TYPE_LINEAR;
    }
    juce::FillType getFillType(const juce::AffineTransform &t, double alpha) const override;
};

struct jfont_record {
    t_int32 refcount = 1;
    juce::Font font;
};

struct jcolor_transform {
    double scale = 1.0, offset = 0.0;
};

struct jgraphics_state {
    t_jsurface *surface = nullptr;
    juce::AffineTransform base, user, inverse, source;
    jcolor_transform colortransform[4];  /* red, green, blue, alpha */
    t_int32 fillrule = 0, linecap = 0, linejoin = 0;
    double linewidth = 1.0;
    std::vector<float> dashes;
    double dashoffset = 0.0;
    jfont_record font;
    t_jpattern *pattern = nullptr;
    juce::Colour colour = juce::Colours::black;

    jgraphics_state() = default;
    jgraphics_state(const jgraphics_state &other);   /* takes its own references */
    jgraphics_state &operator=(const jgraphics_state &) = delete;
    ~jgraphics_state();                               /* drops them */
};

struct _jgraphics {
    jgraphics_state *state = nullptr;
    juce::Path path;                    /* context space */
    std::vector<jgraphics_state *> saved;
    t_jsurface *target = nullptr;
    int64_t refcount = 1;
};

/* The graphics that draws into the state's surface (null if it has none). */
inline juce::Graphics *jgraphics_gfx(t_jgraphics *g) { return g->state->surface->graphics; }
/* The user transform followed by the base transform. */
inline juce::AffineTransform jgraphics_drawing_transform(t_jgraphics *g)
{
    return g->state->user.followedBy(g->state->base);
}
/* Format codes 0 ARGB, 1 RGB, any other single channel, as JUCE formats. */
juce::Image::PixelFormat jgraphics_pixel_format(long format);
/* A surface over an image; the image's pixels are shared, not copied. */
t_jsurface *jsurface_new(const juce::Image &image);
/* Whether a w x h surface is within the image limits; says why not under who's name. */
bool jsurface_size_allowed(const char *who, long w, long h);
/* Makes the surface's own graphics over its image, if it has none yet. */
void jsurface_ensure_graphics(t_jsurface *s);
/* Drops the old source's hold on the graphics (a fresh default fill). */
void jgraphics_release_source(t_jgraphics *g);
/* JUCE's stroke for a width and the join and cap codes (0 miter/butt, 1 round, other bevel/square). */
juce::PathStrokeType jgraphics_stroke_type(double width, long join, long cap);
/* The largest image file read: the largest image allowed stored without
 * compression, with room for its other chunks. Longer files are not read. */
#define JGRAPHICS_MAX_IMAGE_FILE (320L * 1024 * 1024)
/* Decodes PNG, JPEG or GIF bytes; an invalid image with the reason on failure. */
juce::Image jgraphics_decode_image(const void *data, size_t size, std::string *reason);
/* Encodes as PNG (dpi > 0 records pixels per metre) or JPEG (quality 1..100). */
bool jgraphics_encode_png(const juce::Image &image, long dpi, juce::MemoryBlock &out);
bool jgraphics_encode_jpeg(const juce::Image &image, int quality, juce::MemoryBlock &out);
/* A method of the drawing layer's classes, as tables name them. */
struct jgraphics_class_method {
    const char *name;
    method fn;
    short type; /* argument type code; 0 for none */
};
template <size_t N>
void jgraphics_class_addmethods(vekclass *c, const jgraphics_class_method (&methods)[N])
{
    for (const jgraphics_class_method &m : methods)
        class_addmethod(c, m.fn, m.name, m.type, 0);
}
/* Points of a user transform that is not the identity get mapped through it. */
inline juce::Point<float> jgraphics_map(const juce::AffineTransform &t, double x, double y)
{
    float fx = (float)x, fy = (float)y;
    t.transformPoint(fx, fy);
    return {fx, fy};
}
#endif
