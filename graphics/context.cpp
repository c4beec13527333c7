/* Drawing contexts: the current state, the stack of saved states, the
 * user transform and its inverse, line style, and groups.
 * The inverse user transform changes with every change of the user
 * transform: incrementally for translate, rotate and scale, by inversion
 * for a whole matrix. Save pushes a copy of the state (own references) and
 * saves the JUCE graphics, so restore brings back the clip as well. */
#include "graphics/graphics_internal.h"
#include <cmath>

// The copy takes its own references to the surface and the pattern because the destructor drops
// one of each; copying the bare pointers would release them twice.
jgraphics_state::jgraphics_state(const jgraphics_state &o)
    : surface(jgraphics_surface_reference(o.surface)), base(o.base), user(o.user), inverse(o.inverse),
      source(o.source), fillrule(o.fillrule), linecap(o.linecap), linejoin(o.linejoin), linewidth(o.linewidth),
      dashes(o.dashes), dashoffset(o.dashoffset), font(o.font), pattern(jgraphics_pattern_reference(o.pattern)),
      colour(o.colour)
{
    for (int i = 0; i < 4; i++)
        colortransform[i] = o.colortransform[i];
    // The copied font belongs to this state alone, so its count starts afresh instead of carrying
    // over the source's.
    font.refcount = 1;
}

jgraphics_state::~jgraphics_state()
{
    jgraphics_pattern_destroy(pattern);
    jgraphics_surface_destroy(surface);
}

// A new state draws in opaque black until a source is set. The surface's graphics are made ready
// here, before the first drawing call needs them.
static jgraphics_state *state_new(t_jsurface *surface)
{
    jgraphics_state *st = new jgraphics_state;
    st->surface = jgraphics_surface_reference(surface);
    st->pattern = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    jsurface_ensure_graphics(surface);
    return st;
}

// Takes two references to the surface: target lasts as long as the context, while the state's own
// is swapped when a group is pushed. The caller still holds its reference and must drop it if it
// has no further use for the surface.
static t_jgraphics *context_new(t_jsurface *surface, const juce::AffineTransform &base)
{
    t_jgraphics *g = new _jgraphics;
    g->target = jgraphics_surface_reference(surface);
    g->state = state_new(surface);
    g->state->base = base;
    return g;
}

t_jgraphics *jgraphics_create(t_jsurface *target)
{
    // A null target still yields a working context, on a private, clear 1 x 1 image.
    if (target)
        return context_new(target, {});
    t_jsurface *own = jsurface_new(juce::Image(juce::Image::ARGB, 1, 1, true));
    t_jgraphics *g = context_new(own, {});
    jgraphics_surface_destroy(own); /* the context is its only owner */
    return g;
}

t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom)
{
    t_jgraphics *g = jgraphics_create(target);
    // The zoom goes into the base transform, which drawing applies after the user transform.
    // jgraphics_get_matrix and jgraphics_user_to_device don't see it: at zoom 2 the user point
    // (10, 10) still maps to (10, 10) there, but is drawn at (20, 20).
    g->state->base = juce::AffineTransform::scale((float)zoom);
    return g;
}

// The context only borrows gfx, so it must be finished with before gfx goes away. w and h are the
// drawing area from which group_size later works out the size of a group's image.
t_jgraphics *jgraphics_create_internal(juce::Graphics *gfx, const juce::AffineTransform &transform, double w,
                                       double h)
{
    t_jsurface *s = new _jsurface;
    s->graphics = gfx; /* the component's: never deleted here */
    s->areawidth = w;
    s->areaheight = h;
    t_jgraphics *g = context_new(s, transform);
    jgraphics_surface_destroy(s);
    return g;
}

t_jgraphics *jgraphics_reference(t_jgraphics *g)
{
    g->refcount++;
    return g;
}

void jgraphics_destroy(t_jgraphics *g)
{
    if (!g || --g->refcount > 0)
        return;
    delete g->state;
    // States left by saves without a restore are freed here with their references. JUCE's matching
    // saved states are not popped, so on a borrowed Graphics each save needs its restore before
    // this point.
    for (jgraphics_state *st : g->saved)
        delete st;
    jgraphics_surface_destroy(g->target);
    delete g;
}

t_jsurface *jgraphics_get_target(t_jgraphics *g) { return g->target; }

// The copy goes on the stack and the current state stays in use. The path belongs to the context,
// not the state, so save and restore leave it alone.
void jgraphics_save(t_jgraphics *g)
{
    g->saved.push_back(new jgraphics_state(*g->state));
    if (juce::Graphics *gfx = jgraphics_gfx(g))
        gfx->saveState();
}

void jgraphics_restore(t_jgraphics *g)
{
    // Without a matching save nothing happens, and JUCE's own stack isn't popped either, which
    // keeps the two stacks level.
    if (g->saved.empty())
        return;
    jgraphics_state *popped = g->saved.back();
    g->saved.pop_back();
    delete g->state;
    g->state = popped;
    // The graphics are looked up after the swap, so the restore reaches the same graphics that the
    // matching save used, even when a group was drawn in between.
    if (juce::Graphics *gfx = jgraphics_gfx(g))
        gfx->restoreState();
}

/* The user transform becomes step, then the old one; the inverse follows. */
static void user_prepend(t_jgraphics *g, const juce::AffineTransform &step, const juce::AffineTransform &undo)
{
    g->state->user = step.followedBy(g->state->user);
    // The undo step goes last because an inverse runs backwards. After translating by 10 and then
    // scaling by 2, x = 3 maps to 6 and then 16; the inverse takes 16 to 6 and then 3.
    g->state->inverse = g->state->inverse.followedBy(undo);
}

void jgraphics_translate(t_jgraphics *g, double tx, double ty)
{
    user_prepend(g, juce::AffineTransform::translation((float)tx, (float)ty),
                 juce::AffineTransform::translation((float)-tx, (float)-ty));
}

void jgraphics_rotate(t_jgraphics *g, double angle)
{
    user_prepend(g, juce::AffineTransform::rotation((float)angle), juce::AffineTransform::rotation((float)-angle));
}

// Both factors must be nonzero, since the inverse is built from their reciprocals.
void jgraphics_scale(t_jgraphics *g, double sx, double sy)
{
    user_prepend(g, juce::AffineTransform::scale((float)sx, (float)sy),
                 juce::AffineTransform::scale((float)(1.0 / sx), (float)(1.0 / sy)));
}

static void set_user(t_jgraphics *g, const juce::AffineTransform &t)
{
    g->state->user = t;
    g->state->inverse = t.inverted();
}

// m acts before the existing user transform, the same order in which translate, rotate and scale
// build up.
void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m)
{
    set_user(g, jgraphics_matrix_to_juce(*m).followedBy(g->state->user));
}

// Replaces the user transform outright. The base stays, so even the identity matrix keeps a
// context's zoom.
void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m) { set_user(g, jgraphics_matrix_to_juce(*m)); }
void jgraphics_identity_matrix(t_jgraphics *g) { set_user(g, {}); }
void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *m) { jgraphics_matrix_from_juce(m, g->state->user); }

static void map_in_place(const juce::AffineTransform &t, double *x, double *y)
{
    // The point passes through floats, so large or finely divided coordinates come back rounded.
    juce::Point<float> p = jgraphics_map(t, *x, *y);
    *x = p.x;
    *y = p.y;
}

void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y) { map_in_place(g->state->user, x, y); }
void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y) { map_in_place(g->state->inverse, x, y); }

// Kept in user units; stroking multiplies it by the scale of the transform in force at that time,
// not now.
void jgraphics_set_line_width(t_jgraphics *g, double width) { g->state->linewidth = width; }
double jgraphics_get_line_width(t_jgraphics *g) { return g->state->linewidth; }
void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap) { g->state->linecap = cap; }
t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g) { return (t_jgraphics_line_cap)g->state->linecap; }
void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join) { g->state->linejoin = join; }
t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g) { return (t_jgraphics_line_join)g->state->linejoin; }
// Filling and stroking treat 0 as non-zero winding and any other value as even-odd.
void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule) { g->state->fillrule = rule; }
t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g) { return (t_jgraphics_fill_rule)g->state->fillrule; }

void jgraphics_set_dash(t_jgraphics *g, double *dashes, long count, double offset)
{
    // A null array or a count of 0 leaves the list empty, which is how stroking recognises a solid
    // line. The lengths are copied, so the caller's array need not outlive the call.
    g->state->dashes.clear();
    for (long i = 0; dashes && i < count; i++)
        g->state->dashes.push_back((float)dashes[i]);
    g->state->dashoffset = offset;
}

/* The target's drawing area mapped through the base transform, at least 1 x 1. */
static juce::Rectangle<int> group_size(t_jgraphics *g)
{
    const juce::AffineTransform &b = g->state->base;
    // Maps the area's far corner: 100 x 50 under a base scale of 2 gives 200 x 100. An offset in
    // the base enlarges the image too, because the group is drawn with that same base.
    double w = g->target->areawidth, h = g->target->areaheight;
    double x = (double)b.mat00 * w + (double)b.mat01 * h + b.mat02;
    double y = (double)b.mat10 * w + (double)b.mat11 * h + b.mat12;
    long gw = jgraphics_round(std::max(1.0, x)), gh = jgraphics_round(std::max(1.0, y));
    return {0, 0, gw > 0 ? (int)gw : 1, gh > 0 ? (int)gh : 1};
}

void jgraphics_push_group(t_jgraphics *g)
{
    // Saving first puts the outer surface and transform on the stack, from which the pop functions
    // bring them back.
    jgraphics_save(g);
    juce::Rectangle<int> size = group_size(g);
    t_jsurface *group = jsurface_new(juce::Image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true));
    jsurface_ensure_graphics(group);
    // A fresh Graphics starts with JUCE's default font, so the current one is carried into the
    // group.
    if (juce::Graphics *old = jgraphics_gfx(g))
        group->graphics->setFont(old->getCurrentFont());
    jgraphics_surface_destroy(g->state->surface); /* the saved copy still holds it */
    g->state->surface = group;
}

t_jpattern *jgraphics_pop_group(t_jgraphics *g)
{
    // The pattern is made before the restore, because the restore deletes the state that holds the
    // group's surface.
    t_jpattern *p = jgraphics_pattern_create_for_surface(g->state->surface);
    jgraphics_restore(g);
    // Read after the restore, so this is the outer user transform and not one set up inside the
    // group. The caller owns the returned pattern.
    p->matrix = g->state->user;
    return p;
}

void jgraphics_pop_group_to_source(t_jgraphics *g)
{
    t_jpattern *p = jgraphics_pop_group(g);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g)
{
    // This extra reference keeps the surface alive through the restore and passes to the caller,
    // who must release it.
    t_jsurface *s = jgraphics_surface_reference(g->state->surface);
    jgraphics_restore(g);
    return s;
}

// No reference is added. Outside a group this is the same surface as the target.
t_jsurface *jgraphics_get_group_target(t_jgraphics *g) { return g->state->surface; }
