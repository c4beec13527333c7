/* Box layers: the nobox class "boxlayer" (one cached image of part of a
 * box's drawing, per view and name) and the calls a box's paint method
 * runs: start (a context only when the image must be remade), end, paint.
 * A layer's image is remade only when it was invalidated or its pixel size
 * changed (zoom, screen density, size); the image zoom is capped at 4, so
 * a layer never holds more than four pixels per box unit and screen pixel.
 * Views, boxes and patchers are reached by message and attribute only:
 * the view answers "getboxlayer", "invalidateboxlayer",
 * "invalidateallboxlayers", "removeboxlayer", "getdevicescalefactor" and
 * "getjgraphics" (the context of its paint in progress). */
#include "graphics/layer.h"
#include "graphics/graphics_internal.h"
#include "graphics/viewcontext.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

struct boxlayer {
    object ob;
    symbol *name;
    double width, height;
    double zoom, imagezoom;
    t_jsurface *surface;
    t_jgraphics *context;
    long invalid;
    char refused;      /* the last start asked for too many pixels (said once) */
};

vekclass *s_class;

/* Wider or taller layers are refused (a 16384-pixel square is already 1 GB). */
const double BOXLAYER_MAX_PIXELS = 16384;

/* Says once per layer why it has no image, and drops the old one. */
void drop_oversized(boxlayer *x, double w, double h)
{
    if (!x->refused)
        object_error((object *)x, "box layer %s: %.0f x %.0f pixels is too large", x->name ? x->name->name : "",
                     std::min(w, 1e12), std::min(h, 1e12));
    x->refused = 1;
    jgraphics_destroy(x->context);
    jgraphics_surface_destroy(x->surface);
    x->context = nullptr, x->surface = nullptr;
    x->invalid = 1;
}

void *boxlayer_new(symbol *name)
{
    boxlayer *x = (boxlayer *)object_alloc(s_class);
    if (x) {
        x->name = name;
        x->invalid = 1;
    }
    return x;
}

void boxlayer_free(boxlayer *x)
{
    jgraphics_destroy(x->context);
    jgraphics_surface_destroy(x->surface);
}

void boxlayer_invalidate(boxlayer *x) { x->invalid = 1; }

t_jsurface *boxlayer_getsurface(boxlayer *x) { return x->surface; }

template <typename R, typename... A> R call(object *o, const char *selector, A... args)
{
    method m = o ? zgetfn(o, gensym(selector)) : nullptr;
    return m ? (R)(t_ptr_int)((void *(*)(object *, A...))m)(o, args...) : (R)(t_ptr_int)-1;
}

boxlayer *layer_of(object *box, object *view, symbol *name)
{
    if (!box || !view || !name)
        return nullptr;
    method m = zgetfn(view, VEK_SYM("getboxlayer"));
    boxlayer *x = m ? (boxlayer *)((void *(*)(object *, object *, symbol *))m)(view, box, name) : nullptr;
    return object_valid(x) ? x : nullptr;
}

double screen_scale(object *view)
{
    double scale = 1.0;
    if (method m = zgetfn(view, VEK_SYM("getdevicescalefactor")))
        ((void *(*)(object *, double *))m)(view, &scale);
    return scale > 0 ? scale : 1.0;
}

/* The box's rectangle in the mode the view shows. */
_rect rect_in_view(object *box, object *view)
{
    double r[4] = {0, 0, 0, 0};
    const bool presentation = object_attr_getchar(view, VEK_SYM("presentation")) != 0;
    object_attr_getdouble_array(box, presentation ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect"), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

/* Every view of the box's patcher, first to last. */
template <typename F> t_vek_err each_view(object *box, F f)
{
    object *patcher = (object *)object_attr_getobj(box, VEK_SYM("patcher"));
    t_vek_err result = VEK_ERR_NONE;
    for (object *v = patcher ? (object *)object_attr_getobj(patcher, VEK_SYM("firstview")) : nullptr; v;
         v = (object *)object_attr_getobj(v, VEK_SYM("nextview")))
        result = f(v);
    return result;
}

} // namespace

VEK_BEGIN_C

void boxlayer_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_class = class_new("boxlayer", (method)boxlayer_new, (method)boxlayer_free, sizeof(boxlayer), nullptr,
                            ATOM_SYM, 0);
        class_addmethod(s_class, (method)boxlayer_invalidate, "invalidate", ATOM_CANT, 0);
        class_addmethod(s_class, (method)boxlayer_getsurface, "getsurface", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_class);
    });
}

t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width, double height)
{
    boxlayer *x = layer_of(box, view, name);
    if (!x)
        return nullptr;
    const double scale = screen_scale(view);
    if (width == 0 || height == 0) {
        const _rect r = rect_in_view(box, view);
        width = width == 0 ? r.width : width;
        height = height == 0 ? r.height : height;
    }
    x->zoom = object_attr_getfloat(view, VEK_SYM("zoomfactor"));
    x->imagezoom = std::min(x->zoom, 4.0);
    const double fw = width * x->imagezoom * scale, fh = height * x->imagezoom * scale;
    if (!(fw < BOXLAYER_MAX_PIXELS && fh < BOXLAYER_MAX_PIXELS)) {
        drop_oversized(x, fw, fh);
        return nullptr;
    }
    const long pw = (long)fw, ph = (long)fh;
    if (!x->invalid && x->surface && jgraphics_image_surface_get_width(x->surface) == pw &&
        jgraphics_image_surface_get_height(x->surface) == ph)
        return nullptr; /* the cached image is still good */
    x->invalid = 1;
    jgraphics_destroy(x->context);
    jgraphics_surface_destroy(x->surface);
    x->context = nullptr, x->surface = nullptr;
    x->context = jlayer_create(x->imagezoom * scale, width, height, &x->surface);
    if (!x->context)
        return nullptr;
    x->width = width, x->height = height;
    x->invalid = 0, x->refused = 0;
    return x->context;
}

t_vek_err jbox_end_layer(object *box, object *view, symbol *name)
{
    boxlayer *x = layer_of(box, view, name);
    if (!x || !x->context)
        return VEK_ERR_GENERIC;
    jgraphics_destroy(x->context);
    x->context = nullptr;
    return VEK_ERR_NONE;
}

t_vek_err jbox_paint_layer(object *box, object *view, symbol *name, double x0, double y0)
{
    boxlayer *x = layer_of(box, view, name);
    t_jgraphics *g = x && x->surface ? patcherview_get_jgraphics(view) : nullptr;
    if (!g || g == (t_jgraphics *)(t_ptr_int)-1)
        return VEK_ERR_GENERIC;
    jlayer_paint(g, x->surface, screen_scale(view) * x->imagezoom, x->width, x->height, x0, y0);
    return VEK_ERR_NONE;
}

double jlayer_pixelscale(object *view)
{
    return std::min(object_attr_getfloat(view, VEK_SYM("zoomfactor")), 4.0) * screen_scale(view);
}

t_jgraphics *jlayer_create(double k, double width, double height, t_jsurface **surface)
{
    *surface = nullptr;
    const double fw = width * k, fh = height * k;
    if (!(fw < BOXLAYER_MAX_PIXELS && fh < BOXLAYER_MAX_PIXELS) || (long)fw <= 0 || (long)fh <= 0)
        return nullptr;
    *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)fw, (long)fh);
    return jgraphics_create_zoomed(*surface, k);
}

void jlayer_paint(t_jgraphics *g, t_jsurface *surface, double k, double width, double height, double x, double y)
{
    jgraphics_image_surface_draw(g, surface, {0, 0, width * k, height * k}, {x, y, width, height});
}

t_vek_err jbox_invalidate_layer(object *box, object *view, symbol *name)
{
    if (!box)
        return VEK_ERR_GENERIC;
    auto one = [&](object *v) {
        return name ? call<t_vek_err>(v, "invalidateboxlayer", box, name) : call<t_vek_err>(v, "invalidateallboxlayers", box);
    };
    return view ? one(view) : each_view(box, one);
}

t_vek_err jbox_remove_layer(object *box, object *view, symbol *name)
{
    if (!box)
        return VEK_ERR_GENERIC;
    auto one = [&](object *v) { return call<t_vek_err>(v, "removeboxlayer", box, name); };
    return view ? one(view) : each_view(box, one);
}

VEK_END_C
