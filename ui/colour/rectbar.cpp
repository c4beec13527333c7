/* The segment bar box (see the header). */
#include "ui/colour/rectbar.h"
#include "graphics/colorattr.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "style/jcolor.h"

#include <cstddef>

namespace {

// Keeps a bar of named segments in parallel arrays, where one index gives a segment's name, range
// and value. The mouse handlers move hovered through track, and a release then flips the stored
// value. Messages such as addrect and set change the arrays and ask for a redraw; painting reads
// them back and turns each state into a colour. States pass valid_state before they are stored or
// drawn, so they can index colours directly. rectbar_initclass has to run first, since rectbar_new
// allocates from s_class.
const char *const kColours[RECTBAR_STATES] = {"bgcolor", "color",  "color2", "color3",
                                              "color4",  "color5", "color6", "playcolor"};

// starts and ends are x positions in the box's own coordinates, like the mouse points. The arrays
// hold 50 entries and addrect stops at 49, so an index below count is in bounds.
struct t_rectbar {
    _jbox box;
    _jrgba colours[RECTBAR_STATES];
    symbol *names[50];
    object *caption;
    object *supplier;
    long id;
    double starts[50], ends[50];
    unsigned char values[50];   /* 0..7, checked where they come in */
    int count;
    long hovered;
    char expand, toggle, playbutton, pressed, showcaption;
    long normalheight;
    double gradient;
};

vekclass *s_class;


long find(t_rectbar *x, symbol *name)
{
    for (int i = 0; i < x->count; i++)
        if (x->names[i] == name)
            return i;
    return -1;
}

bool valid_state(t_rectbar *x, long state, const char *what)
{
    if (state >= 0 && state < RECTBAR_STATES)
        return true;
    object_error(x, "rectbar: %s state %ld is outside 0 to 7", what, state);
    return false;
}

/* The state a segment is drawn in, or -1 when the supplier's is refused. */
long state_of(t_rectbar *x, long i)
{
    // Without a supplier the stored value is the state. A supplier's answer comes from outside and
    // has to pass valid_state: 9 gives an error and -1, and rectbar_paint then skips the segment.
    if (!x->supplier)
        return x->values[i];
    const long s = (long)(t_ptr_int)object_method(x->supplier, VEK_SYM("getstate"), (void *)(t_ptr_int)x->id,
                                                   (void *)(t_ptr_int)i);
    return valid_state(x, s, "supplied") ? s : -1;
}

void show_caption(t_rectbar *x, object *view)
{
    if (!x->caption)
        return;
    object_method(x->caption, VEK_SYM("hide"));
    _rect v = {0, 0, 0, 0}, b = {0, 0, 0, 0};
    patcherview_get_rect(view, &v);
    jbox_get_rect_for_view(&x->box, view, &b);
    const long i = x->hovered;
    // Adds the view's origin, the box's and the segment's start: 100, 20 and a segment from 10 to
    // 30 give x 130 and width 20. hovered must not be -1 here; track checks that.
    _rect r = {v.x + b.x + x->starts[i], v.y + b.y, x->ends[i] - x->starts[i], b.height};
    object_method(x->caption, VEK_SYM("show"), view, &r, "Set to Default Value", nullptr, nullptr, (void *)0, (void *)1);
}

long track(t_rectbar *x, symbol *note, object *view, _pt pt)
{
    long hit = -1;
    // Both ends are exclusive: for 10 to 20, x 10 misses and 10.5 hits. The lowest index wins
    // where segments overlap. With expand on, a point below normalheight counts only for the
    // segment already hovered, the one drawn taller, so y 8 with normalheight 5 can't start a
    // hover on another.
    for (int i = 0; i < x->count && hit < 0; i++)
        if (x->starts[i] < pt.x && pt.x < x->ends[i] && (!x->expand || pt.y <= x->normalheight || i == x->hovered))
            hit = i;
    if (hit == x->hovered)
        return 0;
    // Set before the message, so a client that reads "mouseover" in its handler gets the new
    // index.
    x->hovered = hit;
    if (note)
        object_notify(x, note, view);
    jbox_redraw(&x->box);
    if (x->showcaption && hit >= 0 && x->values[hit] != 0)
        show_caption(x, view);
    else if (x->caption)
        object_method(x->caption, VEK_SYM("hide"));
    return 1;
}

void *rectbar_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_rectbar *)object_alloc(s_class);
    if (!x)
        return nullptr;
    for (auto &c : x->colours)
        c = {0, 0, 0, 0};
    _jrgba off;
    jcolor_getcolor(VEK_SYM("formatpalette_background"), &x->colours[0], &off);
    jcolor_getcolor(VEK_SYM("formatpalette_inherited"), &x->colours[1], &off);
    for (auto &n : x->names)
        n = VEK_SYM("");
    // Set before jbox_new, because its failure path frees x and rectbar_free tests caption.
    x->caption = x->supplier = nullptr;
    x->id = 0;
    for (int i = 0; i < 50; i++)
        x->starts[i] = x->ends[i] = 0, x->values[i] = 0;
    x->count = 0;
    x->hovered = -1;
    x->expand = x->toggle = x->showcaption = 1;
    x->playbutton = x->pressed = 0;
    x->normalheight = 5;
    x->gradient = 0;
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    x->caption = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("caption"));   /* the desktop windows' caption */
    jbox_ready(&x->box);
    return x;
}

void rectbar_free(t_rectbar *x)
{
    jbox_free(&x->box);
    if (x->caption)
        object_free(x->caption);
    x->caption = nullptr;
}

void rectbar_paint(t_rectbar *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    const double nh = (double)x->normalheight;
    if (x->gradient == 0) {
        jgraphics_set_source_jrgba(g, &x->colours[0]);
    } else {
        _jrgba top;
        jgraphics_jrgba_brighter(&top, &x->colours[0], x->gradient);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, nh);
        jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
        const _jrgba &b = x->colours[0];
        jgraphics_pattern_add_color_stop_rgba(p, 1, b.red, b.green, b.blue, b.alpha);
        jgraphics_set_source(g, p);
        jgraphics_pattern_destroy(p);
    }
    jgraphics_rectangle(g, 0, 0, r.width, nh);
    jgraphics_fill(g);
    for (long i = 0; i < x->count; i++) {
        const bool hovered = i == x->hovered;
        double h = nh;
        // A stored 0 leaves the segment undrawn and the bar shows through. Hovering with expand on
        // draws it anyway, at the box's full height. This is decided before a supplier is asked.
        if (hovered && x->expand)
            h = r.height;
        else if (x->values[i] == 0)
            continue;
        const long state = state_of(x, i);
        if (state < 0)
            continue;
        _jrgba c = x->colours[state];
        if (hovered)
            jgraphics_jrgba_brighter(&c, &x->colours[state], 0.25);
        const double s = x->starts[i], w = x->ends[i] - x->starts[i];
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, s, 0, w, h);
        jgraphics_fill(g);
        if (hovered && x->playbutton) {
            jgraphics_set_source_jrgba(g, &x->colours[7]);
            // A segment at x 10, 20 wide and 10 high, gets the corners (16, 2), (24, 5) and (16,
            // 8).
            jgraphics_move_to(g, s + 0.3 * w, 0.2 * h);
            jgraphics_line_to(g, s + 0.7 * w, 0.5 * h);
            jgraphics_line_to(g, s + 0.3 * w, 0.8 * h);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
    }
}

void rectbar_mousedown(t_rectbar *x, object *view, _pt pt, long)
{
    if (x->caption)
        object_method(x->caption, VEK_SYM("hide"));
    x->pressed = 1;
    // track redraws only when the hover changes, so an unchanged hover needs this redraw.
    if (!track(x, VEK_SYM("rectbar_track"), view, pt))
        jbox_redraw(&x->box);
}

void rectbar_mousemove(t_rectbar *x, object *view, _pt pt, long) { track(x, VEK_SYM("rectbar_track"), view, pt); }

void rectbar_mouseleave(t_rectbar *x, object *view, _pt, long)
{
    if (x->hovered < 0)
        return;
    x->hovered = -1;
    object_notify(x, VEK_SYM("rectbar_track"), view);
    if (x->caption)
        object_method(x->caption, VEK_SYM("hide"));
    jbox_redraw(&x->box);
}

void rectbar_mouseup(t_rectbar *x, object *view, _pt pt, long)
{
    x->pressed = 0;
    // The click belongs to the segment under the release point, even if the press was on another.
    // The null name keeps "rectbar_track" from going out.
    track(x, nullptr, view, pt);
    if (x->hovered >= 0) {
        object_notify(x, VEK_SYM("rectbar_click"), view);
        if (x->toggle) {
            // Any non-zero state goes to 0, and 0 goes to 1: a segment at 5 becomes 0, then 1 at
            // the next click. "rectbar_click" went out with the old value still stored;
            // "rectbar_modified" follows with the new one in place.
            x->values[x->hovered] = x->values[x->hovered] ? 0 : 1;
            object_notify(x, VEK_SYM("rectbar_modified"), x->names[x->hovered]);
        }
    }
    jbox_redraw(&x->box);
}

void rectbar_clear(t_rectbar *x)
{
    x->count = 0;
    x->hovered = -1;
    jbox_redraw(&x->box);
}

void rectbar_addrect(t_rectbar *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "addrect: a name, a start and an end");
        return;
    }
    symbol *name = atom_getsym(argv);
    const long value = argc > 3 ? (long)atom_getlong(argv + 3) : 0;
    // A missing value counts as 0 and resets an existing segment, while -1 keeps its value, or
    // gives 0 to a new one. Checking before a slot is taken means a refused state leaves the bar
    // as it was.
    if (value != -1 && !valid_state(x, value, "given"))
        return;
    long i = find(x, name);
    if (i < 0) {
        if (x->count >= RECTBAR_SEGMENTS)
            return;
        i = x->count++;
        x->names[i] = name;
        x->values[i] = 0;
    }
    x->starts[i] = atom_getfloat(argv + 1);
    x->ends[i] = atom_getfloat(argv + 2);
    if (value != -1)
        x->values[i] = (unsigned char)value;
    jbox_redraw(&x->box);
}

void rectbar_removerect(t_rectbar *x, symbol *name)
{
    const long i = find(x, name);
    if (i < 0)
        return;
    // Closes the gap in all four arrays together: with 4 segments, removing index 1 moves 2 to 1
    // and 3 to 2.
    for (long k = i; k + 1 < x->count; k++) {
        x->names[k] = x->names[k + 1];
        x->starts[k] = x->starts[k + 1];
        x->ends[k] = x->ends[k + 1];
        x->values[k] = x->values[k + 1];
    }
    x->count--;
    if (x->hovered >= x->count)
        x->hovered = -1;
    jbox_redraw(&x->box);
}

// An unknown name is ignored without an error. Unlike in addrect, -1 is refused here, and no
// "rectbar_modified" is sent for the change.
void rectbar_set(t_rectbar *x, symbol *name, long value)
{
    const long i = find(x, name);
    if (i < 0 || !valid_state(x, value, "given"))
        return;
    x->values[i] = (unsigned char)value;
    jbox_redraw(&x->box);
}

void rectbar_getvalue(t_rectbar *x, symbol *name, long *out)
{
    // Gives the stored value, not a supplier's state; an unknown name also reads as 0.
    const long i = find(x, name);
    if (out)
        *out = i < 0 ? 0 : x->values[i];
}

} // namespace

long rectbar_hovered(object *box) { return box && object_classname(box) == VEK_SYM("rectbar") ? ((t_rectbar *)box)->hovered : -1; }
long rectbar_count(object *box) { return box && object_classname(box) == VEK_SYM("rectbar") ? ((t_rectbar *)box)->count : 0; }

// The three pointers must be valid; they are written only when the result is true.
bool rectbar_segment(object *box, long index, double *start, double *end, long *value)
{
    if (!box || object_classname(box) != VEK_SYM("rectbar"))
        return false;
    auto *x = (t_rectbar *)box;
    if (index < 0 || index >= x->count)
        return false;
    *start = x->starts[index], *end = x->ends[index], *value = x->values[index];
    return true;
}

VEK_BEGIN_C

void rectbar_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("rectbar", (method)rectbar_new, (method)rectbar_free, sizeof(t_rectbar), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0 0 100 6");
    for (int i = 0; i < RECTBAR_STATES; i++) {
        // Each colour is four float64, 32 bytes, so "color2" at index 2 starts 64 bytes into
        // colours.
        class_addattr(c, attr_offset_array_new(kColours[i], VEK_SYM("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba,
                                               -1, (long)(offsetof(t_rectbar, colours) + i * sizeof(_jrgba))));
        class_attr_addattr_parse(c, kColours[i], "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, kColours[i], "paint", VEK_SYM("long"), 0, "1");
    }
    const struct {
        const char *name, *type;
        size_t offset;
    } plain[] = {{"expand", "char", offsetof(t_rectbar, expand)},
                 {"toggle", "char", offsetof(t_rectbar, toggle)},
                 {"playbutton", "char", offsetof(t_rectbar, playbutton)},
                 {"normalheight", "long", offsetof(t_rectbar, normalheight)},
                 {"gradient", "float64", offsetof(t_rectbar, gradient)},
                 {"showcaption", "char", offsetof(t_rectbar, showcaption)},
                 {"statesupplier", "object", offsetof(t_rectbar, supplier)},
                 {"mouseover", "long", offsetof(t_rectbar, hovered)},
                 {"id", "long", offsetof(t_rectbar, id)}};
    // No getter or setter is given, so the value is reached by its offset alone and the type name
    // has to match the field's C type. A char listed as long would run into its neighbours.
    for (const auto &a : plain)
        class_addattr(c, attr_offset_new(a.name, gensym(a.type), 0, nullptr, nullptr, (long)a.offset));
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_mouseup, "mouseup", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_mousemove, "mouseenter", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_mousemove, "mousemove", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_mouseleave, "mouseleave", ATOM_CANT, 0L);
    class_addmethod(c, (method)rectbar_clear, "clear", 0L);
    class_addmethod(c, (method)rectbar_addrect, "addrect", ATOM_GIMME, 0L);
    class_addmethod(c, (method)rectbar_removerect, "removerect", ATOM_SYM, 0L);
    class_addmethod(c, (method)rectbar_set, "set", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)rectbar_getvalue, "getvalue", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
