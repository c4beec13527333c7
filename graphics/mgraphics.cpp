/* The "mgraphics" class: creation, attributes, and the one dispatcher
 * behind every drawing message of the table below. A table entry names the
 * context operation, how many numbers it takes, how relative coordinates
 * convert them (a letter per value group: P point, D distance, L length, T
 * translation, K kept) and whether the message fills when autofill is on.
 * Messages with more to do than pass numbers have a handler instead. The
 * table is process-wide, made with the class and never freed. */
#include "graphics/mgraphics.h"
#include "graphics/mgraphics_internal.h"
#include "graphics/sketch_image.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/core.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "patcher/jbox.h"

#include <cstddef>
#include <mutex>

// Lets messages drive a drawing context: each drawing message arrives at one dispatcher, which
// finds its entry by symbol, checks the argument count and the context, and then runs a context
// operation or a handler. An object made for a box gets no surface or context here and frees none,
// while one made with a size, or with no arguments, owns both. Class setup fills the message table
// before any object exists, and creating an object triggers that setup if needed.
static vekclass *s_mgraphics_class;

/* ---- the message table ---- */

typedef void (*mg_op)(t_jgraphics *g, const double *v);
typedef void (*mg_handler)(t_mgraphics *x, long ac, const atom *av);

// An entry has either an op or a handler, and the handler wins if both are set. An op entry may
// ask for six numbers at most, because dispatch collects them in an array of six.
struct mg_entry {
    const char *name;
    // A minimum: extra arguments are ignored by an op but still reach a handler.
    long count;
    mg_op op;
    const char *convert; /* null: never converted */
    mg_handler handler;
    bool fills;
};

// The digit in the macro name must match the entry's count. Dispatch fills only count values, so a
// wrapper that takes more would read uninitialised numbers. The lambdas capture nothing, which is
// what lets them convert to mg_op.
#define MG_OP0(f) [](t_jgraphics *g, const double *) { f(g); }
#define MG_OP1(f) [](t_jgraphics *g, const double *v) { f(g, v[0]); }
#define MG_OP2(f) [](t_jgraphics *g, const double *v) { f(g, v[0], v[1]); }
#define MG_OP3(f) [](t_jgraphics *g, const double *v) { f(g, v[0], v[1], v[2]); }
#define MG_OP4(f) [](t_jgraphics *g, const double *v) { f(g, v[0], v[1], v[2], v[3]); }
#define MG_OP5(f) [](t_jgraphics *g, const double *v) { f(g, v[0], v[1], v[2], v[3], v[4]); }
#define MG_OP6(f) [](t_jgraphics *g, const double *v) { f(g, v[0], v[1], v[2], v[3], v[4], v[5]); }

/* Rewrites the values in place, a group per letter of the pattern. */
static void convert_values(const t_mgraphics *x, const char *pattern, double *v)
{
    const double unit = mg_unit(x);
    for (const char *p = pattern; *p; p++)
        switch (*p) {
        case 'P':
            mg_point_in(x, v, v + 1);
            v += 2;
            break;
        // An offset has no origin to add, but its y axis is flipped: with a unit of 50, (0.5, 0.5)
        // becomes (25, -25).
        case 'D':
            v[0] *= unit;
            v[1] *= -unit;
            v += 2;
            break;
        // Scaled like a distance but y keeps its sign, so with a unit of 50, (0.5, 0.5) becomes
        // (25, 25).
        case 'T':
            v[0] *= unit;
            v[1] *= unit;
            v += 2;
            break;
        case 'L':
            *v++ *= unit;
            break;
        // K, like any letter without a case, steps over one value. Values past the end of the
        // pattern also stay as they are.
        default:
            v++;
            break;
        }
}

/* Up to six values into a matrix that starts as the identity; translation converted. */
static t_jmatrix read_matrix(t_mgraphics *x, long ac, const atom *av)
{
    // Same order as the arguments of jgraphics_matrix_init: xx, yx, xy, yy, x0, y0.
    double v[6] = {1, 0, 0, 1, 0, 0};
    for (long i = 0; i < 6 && i < ac; i++)
        v[i] = mg_finite(av + i);
    // The first four values are ratios and have no unit, so only the translation is scaled.
    if (x->relative_coords)
        convert_values(x, "KKKKT", v);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    return m;
}

static void h_transform(t_mgraphics *x, long ac, const atom *av)
{
    t_jmatrix m = read_matrix(x, ac, av);
    jgraphics_transform(x->g, &m);
}

static void h_set_matrix(t_mgraphics *x, long ac, const atom *av)
{
    t_jmatrix m = read_matrix(x, ac, av);
    jgraphics_set_matrix(x->g, &m);
}

/* The index of the first atom's symbol among the names; 0 for any other. */
static long name_index(const atom *av, symbol *const *names, long count)
{
    symbol *s = atom_getsym(av);
    // Symbols are unique per name, so comparing pointers is enough.
    for (long i = 0; i < count; i++)
        if (s == names[i])
            return i;
    return 0;
}

static void h_set_line_cap(t_mgraphics *x, long, const atom *av)
{
    // The position in this list is cast straight to the enum, so the order must follow the enum's
    // values. An unknown word ends up as the first entry, butt.
    symbol *const names[3] = {VEK_SYM("butt"), VEK_SYM("round"), VEK_SYM("square")};
    jgraphics_set_line_cap(x->g, (t_jgraphics_line_cap)name_index(av, names, 3));
}

static void h_set_line_join(t_mgraphics *x, long, const atom *av)
{
    // The order matters here as it does for line caps, and an unknown word selects miter.
    symbol *const names[3] = {VEK_SYM("miter"), VEK_SYM("round"), VEK_SYM("bevel")};
    jgraphics_set_line_join(x->g, (t_jgraphics_line_join)name_index(av, names, 3));
}

static void h_set_dash(t_mgraphics *x, long ac, const atom *av)
{
    // Two zeros switch dashing off. A pair such as 4 and 0 still goes through as a two-value
    // pattern.
    double dashes[2] = {mg_arg(ac, av, 0, 0), mg_arg(ac, av, 1, 0)};
    if (dashes[0] == 0 && dashes[1] == 0)
        jgraphics_set_dash(x->g, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->g, dashes, 2, 0);
}

static void h_set_source(t_mgraphics *x, long, const atom *av)
{
    object *o = atom_getobj(av);
    // The class is checked before the cast because a message can carry any object. Anything but a
    // live pattern leaves the current source as it was, without an error.
    if (o && object_valid(o) && object_classname(o) == VEK_SYM("mgraphics_pattern"))
        jgraphics_set_source(x->g, ((t_mgraphics_pattern *)o)->pattern);
}


// Adding a row is enough to add a message, since make_table registers each name and stores a
// pointer to its row. For example, arc takes five numbers with the pattern PL: in relative
// coordinates the centre goes through P and the radius through L, and the two angles are
// untouched. Only the two rectangle messages and ellipse fill by themselves under autofill.
static const mg_entry kTable[] = {
    {"new_path", 0, MG_OP0(jgraphics_new_path), nullptr, nullptr, false},
    {"close_path", 0, MG_OP0(jgraphics_close_path), nullptr, nullptr, false},
    {"path_roundcorners", 1, MG_OP1(jgraphics_path_roundcorners), "L", nullptr, false},
    {"arc", 5, MG_OP5(jgraphics_arc), "PL", nullptr, false},
    {"ovalarc", 6, MG_OP6(jgraphics_ovalarc), "PLL", nullptr, false},
    {"arc_negative", 5, MG_OP5(jgraphics_arc_negative), "PL", nullptr, false},
    {"curve_to", 6, MG_OP6(jgraphics_curve_to), "PPP", nullptr, false},
    {"rel_curve_to", 6, MG_OP6(jgraphics_rel_curve_to), "DDD", nullptr, false},
    {"line_to", 2, MG_OP2(jgraphics_line_to), "P", nullptr, false},
    {"rel_line_to", 2, MG_OP2(jgraphics_rel_line_to), "D", nullptr, false},
    {"move_to", 2, MG_OP2(jgraphics_move_to), "P", nullptr, false},
    {"rel_move_to", 2, MG_OP2(jgraphics_rel_move_to), "D", nullptr, false},
    {"rectangle", 4, MG_OP4(jgraphics_rectangle), "PLL", nullptr, true},
    {"rectangle_rounded", 6, MG_OP6(jgraphics_rectangle_rounded), "PLLLL", nullptr, true},
    {"ellipse", 4, MG_OP4(jgraphics_ellipse), "PLL", nullptr, true},
    {"set_font_size", 1, mg_op_set_font_size, nullptr, nullptr, false},
    {"show_text", 1, nullptr, nullptr, mg_h_show_text, false},
    {"text_path", 1, nullptr, nullptr, mg_h_text_path, false},
    {"translate", 2, MG_OP2(jgraphics_translate), "T", nullptr, false},
    {"scale", 2, MG_OP2(jgraphics_scale), nullptr, nullptr, false},
    {"rotate", 1, MG_OP1(jgraphics_rotate), nullptr, nullptr, false},
    {"transform", 6, nullptr, nullptr, h_transform, false},
    {"set_matrix", 6, nullptr, nullptr, h_set_matrix, false},
    {"identity_matrix", 0, MG_OP0(jgraphics_identity_matrix), nullptr, nullptr, false},
    {"save", 0, MG_OP0(jgraphics_save), nullptr, nullptr, false},
    {"restore", 0, MG_OP0(jgraphics_restore), nullptr, nullptr, false},
    {"push_group", 0, MG_OP0(jgraphics_push_group), nullptr, nullptr, false},
    {"pop_group_to_source", 0, MG_OP0(jgraphics_pop_group_to_source), nullptr, nullptr, false},
    {"set_source_rgba", 4, MG_OP4(jgraphics_set_source_rgba), nullptr, nullptr, false},
    {"set_source_rgb", 3, MG_OP3(jgraphics_set_source_rgb), nullptr, nullptr, false},
    {"set_source", 1, nullptr, nullptr, h_set_source, false},
    {"set_source_surface", 1, nullptr, nullptr, mg_h_set_source_surface, false},
    {"scale_source_rgba", 4, MG_OP4(jgraphics_scale_source_rgba), nullptr, nullptr, false},
    {"translate_source_rgba", 4, MG_OP4(jgraphics_translate_source_rgba), nullptr, nullptr, false},
    {"set_line_cap", 1, nullptr, nullptr, h_set_line_cap, false},
    {"set_line_join", 1, nullptr, nullptr, h_set_line_join, false},
    {"set_line_width", 1, MG_OP1(jgraphics_set_line_width), "L", nullptr, false},
    {"fill", 0, MG_OP0(jgraphics_fill), nullptr, nullptr, false},
    {"fill_preserve", 0, MG_OP0(jgraphics_fill_preserve), nullptr, nullptr, false},
    {"fill_with_alpha", 1, MG_OP1(jgraphics_fill_with_alpha), nullptr, nullptr, false},
    {"fill_preserve_with_alpha", 1, MG_OP1(jgraphics_fill_preserve_with_alpha), nullptr, nullptr, false},
    {"paint", 0, MG_OP0(jgraphics_paint), nullptr, nullptr, false},
    {"paint_with_alpha", 1, MG_OP1(jgraphics_paint_with_alpha), nullptr, nullptr, false},
    {"stroke", 0, MG_OP0(jgraphics_stroke), nullptr, nullptr, false},
    {"stroke_preserve", 0, MG_OP0(jgraphics_stroke_preserve), nullptr, nullptr, false},
    {"stroke_with_alpha", 1, MG_OP1(jgraphics_stroke_with_alpha), nullptr, nullptr, false},
    {"stroke_preserve_with_alpha", 1, MG_OP1(jgraphics_stroke_preserve_with_alpha), nullptr, nullptr, false},
    {"set_dash", 2, nullptr, nullptr, h_set_dash, false},
};

// Maps a message symbol to its row in kTable.
static _hashtab *s_table;

// One function serves all the table's messages, so the symbol it was called with is the only clue
// to which operation is meant.
static void dispatch(t_mgraphics *x, symbol *s, long ac, atom *av)
{
    void *found = nullptr;
    if (hashtab_lookup(s_table, s, &found) != VEK_ERR_NONE || !found) {
        object_error(nullptr, "mgraphics: %s is an unrecognized method", s->name);
        return;
    }
    const mg_entry *e = (const mg_entry *)found;
    if (ac < e->count) {
        object_error(nullptr, "mgraphics: not enough arguments for %s", s->name);
        return;
    }
    // mgraphics_new gives an object made for a box no context, so a drawing message sent before
    // one has been set stops here.
    if (!x->g) {
        object_error(nullptr, "mgraphics: no jgraphics context");
        return;
    }
    // Handlers receive the raw atoms. No conversion is done for them, so one that takes
    // coordinates must convert them itself, as read_matrix does.
    if (e->handler) {
        e->handler(x, ac, av);
    } else if (e->op) {
        // Only the first count slots are set, and the conversion pattern must not reach beyond
        // them.
        double v[6];
        for (long i = 0; i < e->count; i++)
            v[i] = mg_finite(av + i);
        if (e->convert && x->relative_coords)
            convert_values(x, e->convert, v);
        e->op(x->g, v);
    }
    // Runs after the shape has been added to the path, so a rectangle message with autofill on
    // draws at once.
    if (e->fills && x->autofill)
        jgraphics_fill(x->g);
}

/* ---- creation ---- */

static void *mgraphics_new(symbol *, long ac, atom *av)
{
    // Makes sure s_mgraphics_class is set before it is used. After the first call this costs
    // almost nothing.
    mgraphics_initclass();
    t_mgraphics *x = (t_mgraphics *)object_alloc(s_mgraphics_class);
    if (!x)
        return nullptr;
    x->autosketch = 1;
    x->size[0] = x->size[1] = 64;
    if (ac > 0 && atom_gettype(av) == ATOM_OBJ) {
        // An object made for a box stops here without a surface. A null object falls through and
        // gets its own 64 x 64 image.
        if ((x->box = atom_getobj(av)))
            return x;
    } else if (ac > 0) {
        // A single number makes a square.
        long w = atom_getlong(av), h = ac > 1 ? atom_getlong(av + 1) : w;
        // Zero and negative sizes become 1, so the image has at least one pixel each way.
        x->size[0] = w < 2 ? 1 : w;
        x->size[1] = h < 2 ? 1 : h;
    }
    // Checked before the surface is made, so a refused size never allocates pixels. The caller
    // then gets null.
    if (!sketch_size_allowed("mgraphics", x->size[0], x->size[1])) {
        object_free(x);
        return nullptr;
    }
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, x->size[0], x->size[1]);
    x->g = jgraphics_create(x->surface);
    return x;
}

static void mgraphics_free(t_mgraphics *x)
{
    // With a box, this object did not create the context or surface in mgraphics_new, so it must
    // not destroy them.
    if (x->box)
        return;
    // The context draws into the surface, so it goes first.
    jgraphics_destroy(x->g);
    jgraphics_surface_destroy(x->surface);
}

/* ---- the box's text field ---- */

static object *textfield_of(t_mgraphics *x)
{
    // The box can be freed while this object still points to it, hence the validity check before
    // its attribute is read.
    return x->box && object_valid(x->box) ? (object *)object_attr_getobj(x->box, VEK_SYM("textfield")) : nullptr;
}

static t_vek_err textfieldvisible_get(t_mgraphics *x, void *, long *ac, atom **av)
{
    char allocated = 0;
    if (atom_alloc(ac, av, &allocated) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    object *tf = textfield_of(x);
    // Having no box or no text field reads as 0 rather than as an error.
    atom_setlong(*av, tf ? object_attr_getchar(tf, VEK_SYM("visible")) : 0);
    return VEK_ERR_NONE;
}

void mg_redraw_box(t_mgraphics *x)
{
    // The box argument of mgraphics_new can be any object, so the cast to _jbox is made only after
    // this check.
    if (jbox_isbox(x->box))
        jbox_redraw((_jbox *)x->box);
}

static t_vek_err textfieldvisible_set(t_mgraphics *x, void *, long ac, atom *av)
{
    object *tf = textfield_of(x);
    // With no text field to change, the value is dropped and the call still succeeds.
    if (!tf || ac < 1)
        return VEK_ERR_NONE;
    char visible = (char)atom_getlong(av);
    // Setting the value it already has does not ask for a redraw, so a script may repeat the
    // message at no cost.
    if (visible != object_attr_getchar(tf, VEK_SYM("visible"))) {
        object_attr_setchar(tf, VEK_SYM("visible"), visible);
        mg_redraw_box(x);
    }
    return VEK_ERR_NONE;
}

/* ---- the class ---- */

static void add_attributes(vekclass *c)
{
    // These attributes read and write the struct directly at the given offset as a long, so each
    // field must be declared as one.
    const struct {
        const char *name;
        size_t offset;
    } flags[] = {{"autosketch", offsetof(t_mgraphics, autosketch)},
                 {"autopaint", offsetof(t_mgraphics, autopaint)},
                 {"autofill", offsetof(t_mgraphics, autofill)},
                 {"relative_coords", offsetof(t_mgraphics, relative_coords)}};
    for (const auto &f : flags)
        class_addattr(c, attr_offset_new(f.name, VEK_SYM("long"), 0, nullptr, nullptr, (long)f.offset));
    class_addattr(c, attr_offset_new("jgraphics", VEK_SYM("object"), 0x300, nullptr, nullptr,
                                     offsetof(t_mgraphics, g)));
    class_addattr(c, attr_offset_array_new("size", VEK_SYM("long"), 2, 0, nullptr, nullptr, -1,
                                           offsetof(t_mgraphics, size)));
    class_addattr(c, attr_offset_new("view", VEK_SYM("object"), 0x300, nullptr, nullptr, offsetof(t_mgraphics, view)));
    // No field stands behind this attribute. The value lives in the box's text field, so both
    // accessors are custom and the offset is not used.
    class_addattr(c, attr_offset_new("textfieldvisible", VEK_SYM("long"), 0, (method)textfieldvisible_get,
                                     (method)textfieldvisible_set, 0));
}

static void make_table(vekclass *c)
{
    s_table = hashtab_new(29);
    // The values are pointers into the static kTable, not objects of their own, so they are stored
    // as references and nothing may free them.
    hashtab_flags(s_table, HASHTAB_FLAG_REFERENCE);
    // The loop variable must be a reference: its address is stored, and a copy would be gone after
    // each pass.
    for (const mg_entry &e : kTable) {
        hashtab_storeflags(s_table, gensym(e.name), (void *)&e, HASHTAB_FLAG_REFERENCE);
        class_addmethod(c, (method)dispatch, e.name, ATOM_GIMME, 0);
    }
}

void mgraphics_initclass(void)
{
    static std::once_flag once;
    // Nothing run inside this block may create an mgraphics object: mgraphics_new calls this
    // function again, and entering the same once_flag from within its own call can deadlock.
    std::call_once(once, [] {
        sketch_image_init();
        vekclass *c = class_new("mgraphics", (method)mgraphics_new, (method)mgraphics_free, sizeof(t_mgraphics),
                                nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(c, offsetof(t_mgraphics, obex));
        add_attributes(c);
        make_table(c);
        mgraphics_methods_add(c);
        mgraphics_text_methods_add(c);
        mgraphics_svg_initclass(c);
        // Registered only once its attributes and methods are in place, so a lookup by name finds
        // a complete class.
        class_register(VEK_SYM("nobox"), c);
        // Set before the companion classes are initialised, and needed by every later
        // mgraphics_new.
        s_mgraphics_class = c;
        mgraphics_companions_initclasses();
    });
}
