/* The scripted drawing object's methods of their own: queries that answer
 * in the result atom, patterns and paths handed out as companion objects,
 * image drawing, and the box-facing messages. Without a context they do
 * nothing, or answer -1 where a query has nothing to report. Points handed
 * back are converted to relative coordinates when those are on. */
#include "graphics/mgraphics_internal.h"
#include "graphics/colorattr.h"
#include "kernel/atomarray.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/symbol.h"


/* ---- answers ---- */

t_vek_err mg_answer_floats(atom *rv, long n, const double *v)
{
    // Six atoms hold the longest answer, a matrix. A longer answer needs this array enlarged as
    // well.
    atom out[6];
    for (long i = 0; i < n; i++)
        atom_setfloat(out + i, v[i]);
    atom_setobj(rv, (object *)atomarray_new(n, out));
    return VEK_ERR_NONE;
}

// Hands a companion over as the result. With no object the result atom stays as the caller left
// it, and success is still reported, so a script sees a missing answer and no error.
static t_vek_err answer_object(atom *rv, void *o)
{
    if (o)
        atom_setobj(rv, (object *)o);
    return VEK_ERR_NONE;
}

/* ---- image sources ---- */

/* The surface an image source names: an object answering "get_image_surface",
 * a matrix registered under a name, or a file read into a temporary image. */
class image_source {
public:
    image_source(long ac, const atom *av)
    {
        // A leading "zvl_matrix" is an optional keyword that moves the source to the next atom. In
        // "zvl_matrix foo 10 20" first becomes 1, foo is the source, and what follows is counted
        // from there.
        if (ac > 0 && atom_gettype(av) == ATOM_SYM && atom_getsym(av) == VEK_SYM("zvl_matrix"))
            first = 1;
        // Covers an empty message and a lone keyword; surface stays null, which callers take as no
        // image.
        if (first >= ac)
            return;
        const atom *a = av + first;
        object *o = nullptr;
        if (atom_gettype(a) == ATOM_SYM) {
            // Registered names are tried before files, so a registered object hides an image file
            // of the same name.
            o = (object *)object_findregistered(VEK_SYM("zarvel"), atom_getsym(a));
            // The new image receives the source atom and all atoms after it, and is remembered so
            // that the destructor can free it.
            if (!o)
                o = temporary_ = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("sketch_image"), ac - first, a);
        } else {
            o = atom_getobj(a);
        }
        // An object atom may name something that is no longer an object, so it is tested before a
        // message is sent to it. One that gives no surface leaves the source empty.
        if (o && object_valid(o))
            surface = (t_jsurface *)object_method(o, VEK_SYM("get_image_surface"));
    }
    // Frees the image read for this message. Its surface is borrowed from it, so callers finish
    // drawing while their image_source is still in scope.
    ~image_source()
    {
        if (temporary_)
            object_free(temporary_);
    }
    // A copy would free the same temporary image a second time.
    image_source(const image_source &) = delete;
    image_source &operator=(const image_source &) = delete;

    t_jsurface *surface = nullptr;
    long first = 0; /* index of the source atom */

private:
    object *temporary_ = nullptr;
};

// Runs with x->g already set: unlike the messages below, it does not test for a context, so its
// caller has to.
void mg_h_set_source_surface(t_mgraphics *x, long ac, const atom *av)
{
    image_source img(ac, av);
    if (!img.surface)
        return;
    // Offsets are counted from the source atom. With "zvl_matrix foo 10 20" i is 1, so sx is atom
    // 2 (10) and sy is atom 3 (20). Missing offsets are 0.
    long i = img.first;
    double sx = i + 1 < ac ? atom_getfloat(av + i + 1) : 0, sy = i + 2 < ac ? atom_getfloat(av + i + 2) : 0;
    jgraphics_set_source_surface(x->g, img.surface, sx, sy);
}

static void m_image_surface_draw(t_mgraphics *x, symbol *, long ac, atom *av)
{
    if (!x->g)
        return;
    image_source img(ac, av);
    if (!img.surface)
        return;
    // n counts the source atom too: 5 means a source rectangle follows it, 9 a destination
    // rectangle as well. Numbers short of a full rectangle are ignored.
    const long n = ac - img.first;
    const atom *a = av + img.first;
    // Without a source rectangle the whole image is taken, in image pixels.
    _rect src = {0, 0, (double)jgraphics_image_surface_get_width(img.surface),
                 (double)jgraphics_image_surface_get_height(img.surface)};
    if (n >= 5)
        src = {mg_finite(a + 1), mg_finite(a + 2), mg_finite(a + 3), mg_finite(a + 4)};
    // Without a destination the source rectangle's own numbers are used as the destination.
    _rect dst = src;
    if (n >= 9)
        dst = {mg_finite(a + 5), mg_finite(a + 6), mg_finite(a + 7), mg_finite(a + 8)};
    // Just the destination is converted; the source rectangle stays in image pixels. The corner is
    // shifted and flipped as a point, while width and height are lengths and are only scaled. In a
    // 200 by 100 area the unit is 50 and the aspect 2, so "-2 1 4 2" becomes x 0, y 0, width 200,
    // height 100.
    if (x->relative_coords) {
        mg_point_in(x, &dst.x, &dst.y);
        dst.width *= mg_unit(x);
        dst.height *= mg_unit(x);
    }
    jgraphics_image_surface_draw(x->g, img.surface, src, dst);
}

// Position and size atoms are not read here; the call gets the context and the surface alone.
static void m_image_surface_draw_fast(t_mgraphics *x, symbol *, long ac, atom *av)
{
    if (!x->g)
        return;
    image_source img(ac, av);
    if (img.surface)
        jgraphics_image_surface_draw_fast(x->g, img.surface);
}

/* ---- patterns and paths ---- */

static t_vek_err m_pattern_create_rgba(t_mgraphics *, symbol *, long ac, atom *av, atom *rv)
{
    // A colour needs at least one atom. Missing green and blue are 0 and a missing alpha is 1, so
    // "1" makes an opaque red.
    if (ac < 1)
        return VEK_ERR_NONE;
    return answer_object(rv, mgraphics_pattern_wrap(jgraphics_pattern_create_rgba(
                                 mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0), mg_arg(ac, av, 2, 0), mg_arg(ac, av, 3, 1))));
}

// Missing coordinates are 0. The instance is not consulted, so the points reach the pattern as
// given, even while relative coordinates are on. The radial form does the same with its six
// numbers.
static t_vek_err m_pattern_create_linear(t_mgraphics *, symbol *, long ac, atom *av, atom *rv)
{
    return answer_object(rv, mgraphics_pattern_wrap(jgraphics_pattern_create_linear(
                                 mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0), mg_arg(ac, av, 2, 0), mg_arg(ac, av, 3, 0))));
}

static t_vek_err m_pattern_create_radial(t_mgraphics *, symbol *, long ac, atom *av, atom *rv)
{
    return answer_object(rv, mgraphics_pattern_wrap(jgraphics_pattern_create_radial(
                                 mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0), mg_arg(ac, av, 2, 0), mg_arg(ac, av, 3, 0),
                                 mg_arg(ac, av, 4, 0), mg_arg(ac, av, 5, 0))));
}

static t_vek_err m_pattern_create_for_surface(t_mgraphics *, symbol *, long ac, atom *av, atom *rv)
{
    image_source img(ac, av);
    // A source that gives no surface counts as no answer, not as an error.
    if (!img.surface)
        return VEK_ERR_NONE;
    return answer_object(rv, mgraphics_pattern_wrap(jgraphics_pattern_create_for_surface(img.surface)));
}

static t_vek_err m_pop_group(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    // The popped pattern goes straight into a companion, which owns it from here, or is destroyed
    // if no companion can be made.
    return x->g ? answer_object(rv, mgraphics_pattern_wrap(jgraphics_pop_group(x->g))) : (t_vek_err)VEK_ERR_NONE;
}

static t_vek_err m_copy_path(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    return x->g ? answer_object(rv, mgraphics_path_wrap(jgraphics_copy_path(x->g))) : (t_vek_err)VEK_ERR_NONE;
}

static void m_append_path(t_mgraphics *x, symbol *, long ac, atom *av)
{
    object *o = ac > 0 ? atom_getobj(av) : nullptr;
    // The class name is compared before the cast, because an object of another class has no path
    // field at that place. Validity comes first, so the name is not asked of a dead object. The
    // companion still owns its path afterwards and can be appended again.
    if (x->g && o && object_valid(o) && object_classname(o) == VEK_SYM("mgraphics_path") &&
        ((t_mgraphics_path *)o)->path)
        jgraphics_append_path(x->g, ((t_mgraphics_path *)o)->path);
}

/* ---- queries ---- */

static t_vek_err m_get_matrix(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g)
        return VEK_ERR_GENERIC;
    t_jmatrix m;
    jgraphics_get_matrix(x->g, &m);
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Only the translation is a length in pixels; the other four numbers are ratios and stay as
    // they are. With a height of 100 an x0 of 50 is answered as 1. The height test also keeps the
    // division from meeting zero.
    if (x->relative_coords && x->size[1]) {
        v[4] *= 2.0 / x->size[1];
        v[5] *= 2.0 / x->size[1];
    }
    return mg_answer_floats(rv, 6, v);
}

/* A point the context gives (the origin through a conversion, or the current point). */
static t_vek_err convert_origin(t_mgraphics *x, atom *rv, void (*convert)(t_jgraphics *, double *, double *))
{
    // The pair is both input and output of convert. Without a context it stays at the pixel origin
    // and is still converted: with relative coordinates on in a 200 by 100 area the answer is -2
    // 1, the top left corner.
    double p[2] = {0, 0};
    if (x->g)
        convert(x->g, p, p + 1);
    mg_maybe_point_out(x, p, p + 1);
    return mg_answer_floats(rv, 2, p);
}

static t_vek_err m_get_current_point(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    return convert_origin(x, rv, jgraphics_get_current_point);
}

static t_vek_err m_user_to_device(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    return convert_origin(x, rv, jgraphics_user_to_device);
}

static t_vek_err m_device_to_user(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    return convert_origin(x, rv, jgraphics_device_to_user);
}

t_vek_err mg_answer_name(atom *rv, long index, symbol *const *names, long count)
{
    if (!rv)
        return VEK_ERR_GENERIC;
    // An enum value with no name of its own falls back to the first: a cap value of 5 against
    // three names answers "butt".
    atom_setsym(rv, names[index >= 0 && index < count ? index : 0]);
    return VEK_ERR_NONE;
}

static t_vek_err m_get_line_cap(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    // Listed in the order of the line cap enum, whose value is used as the index. Without a
    // context the answer is "butt".
    symbol *const names[3] = {VEK_SYM("butt"), VEK_SYM("round"), VEK_SYM("square")};
    return mg_answer_name(rv, x->g ? (long)jgraphics_get_line_cap(x->g) : 0, names, 3);
}

static t_vek_err m_get_line_join(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    // Order follows the line join enum, as with the caps.
    symbol *const names[3] = {VEK_SYM("miter"), VEK_SYM("round"), VEK_SYM("bevel")};
    return mg_answer_name(rv, x->g ? (long)jgraphics_get_line_join(x->g) : 0, names, 3);
}

static t_vek_err m_get_line_width(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    // A width has no neutral name to fall back on, so a missing context is an error here, unlike
    // for cap and join.
    if (!x->g)
        return VEK_ERR_GENERIC;
    atom_setfloat(rv, jgraphics_get_line_width(x->g));
    return VEK_ERR_NONE;
}

static t_vek_err m_in_fill(t_mgraphics *x, symbol *, long ac, atom *av, atom *rv)
{
    // Tested before the context, so a wrong message is reported even when nothing is being drawn.
    // It also guards the reading of the second atom below.
    if (ac < 2) {
        object_error(nullptr, "mgraphics: in_fill needs x and y args");
        return VEK_ERR_GENERIC;
    }
    if (!x->g)
        return VEK_ERR_GENERIC;
    double px = mg_finite(av), py = mg_finite(av + 1);
    // The context works in pixels, so a relative point is converted before the test.
    mg_maybe_point_in(x, &px, &py);
    atom_setlong(rv, jgraphics_in_fill(x->g, px, py) ? 1 : 0);
    return VEK_ERR_NONE;
}

static t_vek_err m_fill_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g)
        return VEK_ERR_GENERIC;
    // Two opposite corners, each converted as a point. As relative y runs upwards, the second y
    // comes out smaller: in a 200 by 100 area 50 25 150 75 becomes -1 0.5 1 -0.5.
    double v[4];
    jgraphics_fill_extents(x->g, v, v + 1, v + 2, v + 3);
    mg_maybe_point_out(x, v, v + 1);
    mg_maybe_point_out(x, v + 2, v + 3);
    return mg_answer_floats(rv, 4, v);
}

// Answers the surface behind the current context, which need not be the instance's own when the
// owner has set the context.
static t_jsurface *m_get_surface_private(t_mgraphics *x) { return x->g ? jgraphics_get_target(x->g) : nullptr; }

/* ---- the box ---- */

static void m_redraw(t_mgraphics *x) { mg_redraw_box(x); }

/* Paints the box's own content into the current context (for an inner painter). */
static void m_parentpaint(t_mgraphics *x)
{
    // Nothing is painted unless box, context and view are all there. A box that answers
    // "newpatcherview" is left out as well.
    if (!x->box || !x->g || !x->view || !object_valid(x->box) || zgetfn(x->box, VEK_SYM("newpatcherview")))
        return;
    method paint = zgetfn(x->box, VEK_SYM("paint"));
    if (!paint)
        return;
    // Whatever colour, line or matrix the box's painter sets is undone by the matching restore, so
    // the drawing that follows finds its own state again.
    jgraphics_save(x->g);
    ((void (*)(object *, object *))paint)(x->box, x->view);
    jgraphics_restore(x->g);
}

static void m_attr_setfill(t_mgraphics *x, symbol *, long ac, atom *av)
{
    // The first atom names the box's colour attribute; an empty name is turned away.
    symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    if (!x->g || !x->box || !name || !*name->name)
        return;
    // The fill is laid out over the whole drawing area unless four numbers follow the name.
    _rect area = {0, 0, (double)x->size[0], (double)x->size[1]};
    if (ac >= 5)
        area = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    /* the context holds its own reference on a gradient source */
    jgraphics_pattern_destroy(jgraphics_attr_setfill(x->box, x->g, name, &area));
}

static void m_clear_surface(t_mgraphics *x)
{
    jgraphics_image_surface_clear(x->surface, 0, 0, x->size[0], x->size[1]);
}

// Puts two flags back to their starting values. The context, the surface and the current path are
// not touched.
static void m_init(t_mgraphics *x)
{
    x->autosketch = 0;
    x->autopaint = 1;
}

/* ---- set-up ---- */

static const jgraphics_class_method kMethods[] = {
    {"copy_path", (method)m_copy_path, ATOM_GIMMEBACK},
    {"append_path", (method)m_append_path, ATOM_GIMME},
    {"get_current_point", (method)m_get_current_point, ATOM_GIMMEBACK},
    {"pattern_create_rgba", (method)m_pattern_create_rgba, ATOM_GIMMEBACK},
    {"pattern_create_linear", (method)m_pattern_create_linear, ATOM_GIMMEBACK},
    {"pattern_create_radial", (method)m_pattern_create_radial, ATOM_GIMMEBACK},
    {"pattern_create_for_surface", (method)m_pattern_create_for_surface, ATOM_GIMMEBACK},
    {"pop_group", (method)m_pop_group, ATOM_GIMMEBACK},
    {"get_matrix", (method)m_get_matrix, ATOM_GIMMEBACK},
    {"user_to_device", (method)m_user_to_device, ATOM_GIMMEBACK},
    {"device_to_user", (method)m_device_to_user, ATOM_GIMMEBACK},
    {"get_surface_private", (method)m_get_surface_private, ATOM_CANT},
    {"get_line_cap", (method)m_get_line_cap, ATOM_GIMMEBACK},
    {"get_line_join", (method)m_get_line_join, ATOM_GIMMEBACK},
    {"get_line_width", (method)m_get_line_width, ATOM_GIMMEBACK},
    {"image_surface_draw", (method)m_image_surface_draw, ATOM_GIMME},
    {"image_surface_draw_fast", (method)m_image_surface_draw_fast, ATOM_GIMME},
    {"in_fill", (method)m_in_fill, ATOM_GIMMEBACK},
    {"fill_extents", (method)m_fill_extents, ATOM_GIMMEBACK},
    {"redraw", (method)m_redraw, 0},
    {"parentpaint", (method)m_parentpaint, 0},
    {"attr_setfill", (method)m_attr_setfill, ATOM_GIMME},
    {"clear_surface", (method)m_clear_surface, 0},
    {"init", (method)m_init, 0},
};

// Each table entry's type must match its function. ATOM_GIMMEBACK functions take a result atom
// last, ATOM_GIMME ones do not, and those with 0 or ATOM_CANT here take the instance alone. The
// casts hide a mismatch, so change signature and entry together.
void mgraphics_methods_add(vekclass *c)
{
    jgraphics_class_addmethods(c, kMethods);
}
