/* The value companions of the scripted drawing object: "mgraphics_pattern"
 * (one source pattern) and "mgraphics_path" (one path). Each owns what it
 * wraps and frees it with itself; one made by name starts empty, and every
 * message on an empty one does nothing (getters answer their first name). */
#include "graphics/mgraphics_internal.h"
#include "kernel/atomarray.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

// Wraps one pattern or one path in an object that a script can hold, and answers the messages a
// pattern takes. The constructors and the class set-up share the two class pointers here, so each
// constructor asks for registration before it allocates. Native code enters through the two wrap
// functions, which run the same constructors and then store the reference they were given. From
// then on the object's free method gives that reference up. Pattern messages fill in defaults for
// atoms left out and pass the numbers on.
static vekclass *s_pattern_class, *s_path_class;

static void *pattern_new(symbol *, long, atom *)
{
    // Registration sets s_pattern_class, so it has to come before the allocation that reads it.
    mgraphics_initclass();
    return object_alloc(s_pattern_class);
}

static void pattern_free(t_mgraphics_pattern *x) { jgraphics_pattern_destroy(x->pattern); }

static void *path_new(symbol *, long, atom *)
{
    mgraphics_initclass();
    return object_alloc(s_path_class);
}

static void path_free(t_mgraphics_path *x) { jgraphics_path_destroy(x->path); }

/* A new companion of type T holding value (freed with destroy if none can be made). */
template <class T, class V>
static T *wrap(void *(*make)(symbol *, long, atom *), V *value, void (*destroy)(V *), V *T::*field)
{
    // A null value means the creating call gave nothing, so no companion is made and the caller
    // sees null.
    if (!value)
        return nullptr;
    // The constructors ignore their name and atoms, so nulls will do here.
    T *x = (T *)make(nullptr, 0, nullptr);
    // The reference changes hands in either case: the companion keeps it, or it is destroyed at
    // once. The caller must not destroy the value after this call.
    if (x)
        x->*field = value;
    else
        destroy(value);
    return x;
}

t_mgraphics_pattern *mgraphics_pattern_wrap(t_jpattern *p)
{
    return wrap(pattern_new, p, jgraphics_pattern_destroy, &t_mgraphics_pattern::pattern);
}

t_mgraphics_path *mgraphics_path_wrap(t_jpath *p)
{
    return wrap(path_new, p, jgraphics_path_destroy, &t_mgraphics_path::path);
}

/* ---- pattern messages ---- */

static void p_add_color_stop_rgba(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    // The first atom is the stop's position, then red, green, blue and alpha. Missing colour parts
    // are 0 and a missing alpha is 1, so "0.5 1" puts an opaque red stop at 0.5.
    if (x->pattern && ac > 0)
        jgraphics_pattern_add_color_stop_rgba(x->pattern, mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0),
                                              mg_arg(ac, av, 2, 0), mg_arg(ac, av, 3, 0), mg_arg(ac, av, 4, 1));
}

// One table serves both the setter and the getter, so a name that was set reads back the same. An
// entry's index is cast to t_jgraphics_extend, so the order must follow that enum.
static symbol *const *extend_names()
{
    static symbol *const names[4] = {VEK_SYM("none"), VEK_SYM("repeat"), VEK_SYM("reflect"), VEK_SYM("pad")};
    return names;
}

static t_vek_err p_get_type(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    // Indexed by the pattern type's enum value, so the order here must match it.
    static symbol *const names[4] = {VEK_SYM("solid"), VEK_SYM("surface"), VEK_SYM("linear"), VEK_SYM("radial")};
    return mg_answer_name(rv, x->pattern ? (long)jgraphics_pattern_get_type(x->pattern) : 0, names, 4);
}

static void p_set_extend(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    if (!x->pattern || ac < 1)
        return;
    // An unknown name leaves 0, which sets "none" and does not keep the former mode.
    long extend = 0;
    for (long i = 0; i < 4; i++)
        if (atom_getsym(av) == extend_names()[i])
            extend = i;
    jgraphics_pattern_set_extend(x->pattern, (t_jgraphics_extend)extend);
}

static t_vek_err p_get_extend(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    return mg_answer_name(rv, x->pattern ? (long)jgraphics_pattern_get_extend(x->pattern) : 0, extend_names(), 4);
}

static void p_set_matrix(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    if (!x->pattern)
        return;
    t_jmatrix m;
    // Defaults form the identity matrix, in the order xx, yx, xy, yy, x0, y0. A message with just
    // "2" gives 2 0 0 1 0 0, which doubles x alone.
    jgraphics_matrix_init(&m, mg_arg(ac, av, 0, 1), mg_arg(ac, av, 1, 0), mg_arg(ac, av, 2, 0), mg_arg(ac, av, 3, 1),
                          mg_arg(ac, av, 4, 0), mg_arg(ac, av, 5, 0));
    jgraphics_pattern_set_matrix(x->pattern, &m);
}

static t_vek_err p_get_matrix(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    // There is no neutral name to answer here as in the other getters, so an empty companion
    // reports an error and leaves the result atom alone.
    if (!x->pattern)
        return VEK_ERR_GENERIC;
    t_jmatrix m;
    jgraphics_pattern_get_matrix(x->pattern, &m);
    // Same order as set_matrix reads, so the answer can be sent straight back.
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    atom out[6];
    for (int i = 0; i < 6; i++)
        atom_setfloat(out + i, v[i]);
    atom_setobj(rv, (object *)atomarray_new(6, out));
    return VEK_ERR_NONE;
}

static void p_translate(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    if (x->pattern)
        jgraphics_pattern_translate(x->pattern, mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0));
}

static void p_scale(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    // Each missing factor is 1, so "scale 2" stretches x and leaves y as it is.
    if (x->pattern)
        jgraphics_pattern_scale(x->pattern, mg_arg(ac, av, 0, 1), mg_arg(ac, av, 1, 1));
}

static void p_rotate(t_mgraphics_pattern *x, symbol *, long ac, atom *av)
{
    if (x->pattern)
        jgraphics_pattern_rotate(x->pattern, mg_arg(ac, av, 0, 0));
}

static void p_identity_matrix(t_mgraphics_pattern *x, symbol *, long, atom *)
{
    if (x->pattern)
        jgraphics_pattern_identity_matrix(x->pattern);
}

static t_jsurface *p_get_surface_private(t_mgraphics_pattern *x)
{
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

/* ---- set-up ---- */

static const jgraphics_class_method kPatternMethods[] = {
    {"add_color_stop_rgba", (method)p_add_color_stop_rgba, ATOM_GIMME},
    {"get_type", (method)p_get_type, ATOM_GIMMEBACK},
    {"set_extend", (method)p_set_extend, ATOM_GIMME},
    {"get_extend", (method)p_get_extend, ATOM_GIMMEBACK},
    {"set_matrix", (method)p_set_matrix, ATOM_GIMME},
    {"get_matrix", (method)p_get_matrix, ATOM_GIMMEBACK},
    {"translate", (method)p_translate, ATOM_GIMME},
    {"scale", (method)p_scale, ATOM_GIMME},
    {"rotate", (method)p_rotate, ATOM_GIMME},
    {"identity_matrix", (method)p_identity_matrix, ATOM_GIMME},
    {"get_surface_private", (method)p_get_surface_private, ATOM_CANT},
};

// Pattern messages are added before the class is registered. The path class gets none: a path
// companion just carries its path to the drawing object's append_path.
void mgraphics_companions_initclasses(void)
{
    s_pattern_class = class_new("mgraphics_pattern", (method)pattern_new, (method)pattern_free,
                                sizeof(t_mgraphics_pattern), nullptr, ATOM_GIMME, 0);
    jgraphics_class_addmethods(s_pattern_class, kPatternMethods);
    class_register(VEK_SYM("nobox"), s_pattern_class);
    s_path_class = class_new("mgraphics_path", (method)path_new, (method)path_free, sizeof(t_mgraphics_path),
                             nullptr, ATOM_GIMME, 0);
    class_register(VEK_SYM("nobox"), s_path_class);
}
