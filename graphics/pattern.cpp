/* Sources: reference-counted solid, surface and gradient patterns, the
 * context's source setters with their colour transform, and the shared
 * stipple. A pattern builds its JUCE fill for every draw from its current
 * matrix and stops, so nothing cached can go stale. The pattern operations
 * apply a step after the existing matrix; the context's transforms apply
 * theirs before. */
#include "graphics/graphics_internal.h"
#include "kernel/post.h"

// Turns patterns into JUCE fills and keeps the context's current source. Patterns live by
// reference count: a create function hands its caller one reference, and the context state holds
// one for as long as the pattern is its source. Setting a source releases the previous one and
// records the user transform of that moment, and plain colours pass through the state's colour
// transform on the way to a solid pattern. An extra alpha is multiplied into a fill's own opacity,
// so 0.5 over 0.5 gives 0.25, and an alpha of 1 or more changes nothing.
static juce::FillType with_alpha(juce::FillType f, double alpha)
{
    if (alpha < 1.0)
        f.setOpacity((float)(f.getOpacity() * alpha));
    return f;
}

// The transform is ignored because a uniform colour looks the same wherever it is placed.
juce::FillType jpattern_solid::getFillType(const juce::AffineTransform &, double a) const
{
    return with_alpha(juce::FillType(juce_color_from_jrgba({red, green, blue, alpha})), a);
}

// Holds a reference to the surface and a second handle on its image. JUCE image handles share
// their pixels, so this copies no pixel data. A null surface leaves the image empty.
jpattern_image::jpattern_image(t_jsurface *s) : surface(jgraphics_surface_reference(s))
{
    if (s)
        image = s->image;
}

jpattern_image::~jpattern_image() { jgraphics_surface_destroy(surface); }

juce::FillType jpattern_image::getFillType(const juce::AffineTransform &t, double a) const
{
    // The matrix leads from user space to the pattern, so placing the image takes its inverse. A
    // surface set at (30, 20) has a matrix that translates by (-30, -20), and the inverse puts the
    // image's corner at (30, 20). The offsets and the caller's transform come after that, and
    // changing the order would scale or rotate the offsets differently.
    juce::AffineTransform placed = matrix.inverted()
                                       .followedBy(juce::AffineTransform::translation((float)offsetx, (float)offsety))
                                       .followedBy(t);
    return with_alpha(juce::FillType(image, placed), a);
}

jpattern_gradient::jpattern_gradient(float x0, float y0, float x1, float y1, bool radial)
{
    gradient.point1 = {x0, y0};
    gradient.point2 = {x1, y1};
    gradient.isRadial = radial;
    extend = JGRAPHICS_EXTEND_PAD;
}

juce::FillType jpattern_gradient::getFillType(const juce::AffineTransform &t, double a) const
{
    juce::FillType f(gradient);
    f.transform = matrix.inverted().followedBy(t);
    return with_alpha(f, a);
}

t_jpattern *jgraphics_pattern_create_rgba(double r, double g, double b, double a)
{
    return new jpattern_solid(r, g, b, a);
}

t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *s) { return new jpattern_image(s); }

t_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1)
{
    return new jpattern_gradient((float)x0, (float)y0, (float)x1, (float)y1, false);
}

t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1)
{
    jpattern_gradient *p = new jpattern_gradient((float)cx0, (float)cy0, (float)cx1, (float)cy1, true);
    p->radius0 = (float)r0;
    p->radius1 = (float)r1;
    return p;
}

// Does nothing for a null pattern or one that isn't a gradient, since the cast then gives null.
void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double r, double g, double b, double a)
{
    if (jpattern_gradient *grad = dynamic_cast<jpattern_gradient *>(p))
        grad->gradient.addColour(offset, juce_color_from_jrgba({r, g, b, a}));
}

t_jpattern *jgraphics_pattern_reference(t_jpattern *p)
{
    if (p)
        p->refcount++;
    return p;
}

// Gives up one reference; the last one deletes the pattern. Null is accepted.
void jgraphics_pattern_destroy(t_jpattern *p)
{
    if (p && --p->refcount <= 0)
        delete p;
}

// This accessor and the four after it use p without a test, so they need a real pattern, unlike
// the matrix steps further down.
t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p) { return p->getType(); }
void jgraphics_pattern_set_extend(t_jpattern *p, t_jgraphics_extend extend) { p->extend = extend; }
t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *p) { return (t_jgraphics_extend)p->extend; }
void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m) { p->matrix = jgraphics_matrix_to_juce(*m); }
void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *m) { jgraphics_matrix_from_juce(m, p->matrix); }

void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty)
{
    if (p)
        p->matrix = p->matrix.followedBy(juce::AffineTransform::translation((float)tx, (float)ty));
}

// The matrix maps user space to the pattern, so scaling it by 2 draws an image at half size. After
// this step, a translation by 10 sends 5 to 5 * 2 + 10 = 20; in the other order it would be 30.
void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy)
{
    if (p)
        p->matrix = p->matrix.followedBy(juce::AffineTransform::scale((float)sx, (float)sy));
}

void jgraphics_pattern_rotate(t_jpattern *p, double angle)
{
    if (p)
        p->matrix = p->matrix.followedBy(juce::AffineTransform::rotation((float)angle));
}

void jgraphics_pattern_identity_matrix(t_jpattern *p)
{
    if (p)
        p->matrix = {};
}

// The surface is lent without a new reference, so the caller mustn't destroy it. Other kinds of
// pattern give null.
t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p)
{
    jpattern_image *img = dynamic_cast<jpattern_image *>(p);
    return img ? img->surface : nullptr;
}

void jgraphics_release_source(t_jgraphics *g)
{
    if (!g->state->pattern)
        return;
    // Puts the graphics back to a plain fill before the pattern goes, so it doesn't keep hold of
    // the old image or gradient.
    if (juce::Graphics *gfx = jgraphics_gfx(g))
        gfx->setFillType(juce::FillType());
    jgraphics_pattern_destroy(g->state->pattern);
    g->state->pattern = nullptr;
}

void jgraphics_set_source(t_jgraphics *g, t_jpattern *p)
{
    // Releasing first could delete the very pattern being set, if the state held its last
    // reference. Setting the same pattern again therefore changes nothing, and the recorded source
    // transform stays as it was too.
    if (p == g->state->pattern)
        return;
    jgraphics_release_source(g);
    if (p) {
        g->state->pattern = jgraphics_pattern_reference(p);
        // The user transform is copied, so later changes to it leave this record alone. A null
        // pattern skips this and leaves the context without a source.
        g->state->source = g->state->user;
    }
}

void jgraphics_set_source_rgba(t_jgraphics *g, double r, double gr, double b, double a)
{
    jgraphics_release_source(g);
    const jcolor_transform *ct = g->state->colortransform;
    // Scale comes first, then offset: 0.5 with a scale of 0.5 and an offset of 0.25 gives 0.5. The
    // entries are in the order red, green, blue, alpha.
    _jrgba c = {r * ct[0].scale + ct[0].offset, gr * ct[1].scale + ct[1].offset, b * ct[2].scale + ct[2].offset,
                a * ct[3].scale + ct[3].offset};
    // The state takes over the reference that comes with creation, so there is no extra reference
    // to take or drop here.
    g->state->pattern = jgraphics_pattern_create_rgba(c.red, c.green, c.blue, c.alpha);
    g->state->colour = juce_color_from_jrgba(c);
}

void jgraphics_set_source_rgb(t_jgraphics *g, double r, double gr, double b) { jgraphics_set_source_rgba(g, r, gr, b, 1.0); }

void jgraphics_set_source_jrgba(t_jgraphics *g, const _jrgba *c)
{
    if (g && c)
        jgraphics_set_source_rgba(g, c->red, c->green, c->blue, c->alpha);
}

void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *s, double x, double y)
{
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    // The signs are reversed because the matrix maps user space to the image: the point (x, y) has
    // to land on the image's origin.
    if (x != 0 || y != 0) /* NaN counts as not 0 */
        p->matrix = juce::AffineTransform::translation((float)-x, (float)-y);
    jgraphics_set_source(g, p);
    // Drops the creation reference; the one taken by the state keeps the pattern alive.
    jgraphics_pattern_destroy(p);
}

// Multiplies into the scales and leaves the offsets alone, so the order of scaling and translating
// doesn't matter. An offset of 0.2 and a scale of 0.5 give c * 0.5 + 0.2 either way.
void jgraphics_scale_source_rgba(t_jgraphics *g, double rs, double gs, double bs, double as)
{
    const double scales[4] = {rs, gs, bs, as};
    for (int i = 0; i < 4; i++)
        g->state->colortransform[i].scale *= scales[i];
}

void jgraphics_translate_source_rgba(t_jgraphics *g, double ro, double go, double bo, double ao)
{
    const double offsets[4] = {ro, go, bo, ao};
    for (int i = 0; i < 4; i++)
        g->state->colortransform[i].offset += offsets[i];
}

/* The shared stipple: an 8 x 8 one-pixel checkerboard, black where x + y is even. */
static t_jsurface *s_stipple_surface;
static t_jpattern *s_stipple;

// The pointers are cleared after release so that no later call finds a dead pattern.
static void jgraphics_cleanup(void *)
{
    jgraphics_pattern_destroy(s_stipple);
    jgraphics_surface_destroy(s_stipple_surface);
    s_stipple = nullptr;
    s_stipple_surface = nullptr;
}

/* Made once, by start-up or first use; released by the quit task. */
static void jgraphics_initpatterns()
{
    // Also keeps the quit task from being installed a second time while the stipple exists.
    if (s_stipple)
        return;
    s_stipple_surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            s_stipple_surface->image.setPixelAt(x, y, (x + y) % 2 ? juce::Colours::white : juce::Colours::black);
    // The pattern takes its own reference to the surface, so both are released separately in the
    // cleanup.
    s_stipple = jgraphics_pattern_create_for_surface(s_stipple_surface);
    quittask_install((method)jgraphics_cleanup, nullptr);
}

void jgraphics_init(void)
{
    jgraphics_initpatterns();
    jfont_init();
    jgraphics_imageformats_init();
    boxlayer_initclass();
}

// The stipple is made here if start-up hasn't done so. The context takes its own reference, and
// the static one remains.
void jgraphics_set_source_shared(t_jgraphics *g)
{
    jgraphics_initpatterns();
    jgraphics_set_source(g, s_stipple);
}
