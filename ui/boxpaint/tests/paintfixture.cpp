// The fixtures of paintfixture.h and the environment that starts the kernel.
#include "ui/boxpaint/tests/paintfixture.h"

#include "objects/objects.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"

#include <cmath>
#include <cstddef>
#include <map>

namespace bptest {

namespace {

// Two small classes stand in for a view and a message receiver, and the functions below wrap them
// for the tests. register_classes has to run before a view or a recorder is allocated, because it
// fills both pointers declared here. A box being painted gets its drawing context through View::g,
// which paint() sets for the length of the paint call. Messages that reach a recorder gather as
// text in its vector until take() empties it.
vekclass *s_view, *s_recorder;

// The vector is held by pointer because object_alloc() hands out plain memory of the class's size,
// in which no C++ constructor has run.
struct Recorder {
    object ob;
    std::vector<std::string> *got;
};

void *view_getjgraphics(View *v) { return v->g; }
void view_setjgraphics(View *v, t_jgraphics *g) { v->g = g; }

void *recorder_new()
{
    Recorder *x = (Recorder *)object_alloc(s_recorder);
    x->got = new std::vector<std::string>;
    return x;
}
void recorder_free(Recorder *x) { delete x->got; }

// Joins the selector and the arguments with single spaces, so list with 60 and 75 becomes "list 60
// 75". An atom that is neither long nor float is read as a symbol.
void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    std::string text = s->name;
    for (long i = 0; i < argc; i++) {
        text += " ";
        if (argv[i].a_type == ATOM_LONG)
            text += std::to_string((long long)atom_getlong(argv + i));
        else if (argv[i].a_type == ATOM_FLOAT) {
            // %g keeps six significant digits and drops trailing zeros, so a value a hair off 0.1
            // still reads "0.1".
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(argv + i));
            text += buf;
        } else
            text += atom_getsym(argv + i)->name;
    }
    x->got->push_back(text);
}
// bang, int and float arrive at typed methods without a selector; these three put the name back so
// that all messages share one text format.
void recorder_bang(Recorder *x) { recorder_anything(x, gensym("bang"), 0, nullptr); }
void recorder_int(Recorder *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    recorder_anything(x, gensym("int"), 1, &a);
}
void recorder_float(Recorder *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    recorder_anything(x, gensym("float"), 1, &a);
}

void register_classes()
{
    vek_internals_init();
    jgraphics_init();
    s_view = class_new("bptestview", nullptr, nullptr, sizeof(View), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_view, (method)view_getjgraphics, "getjgraphics", ATOM_CANT, 0);
    class_addmethod(s_view, (method)view_setjgraphics, "setjgraphics", ATOM_CANT, 0);
    // The attributes are byte offsets into View, so a test that writes view->locked directly also
    // changes what is read as "locked". The type names have to match the fields.
    class_addattr(s_view, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, (long)offsetof(View, locked)));
    class_addattr(s_view, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                          (long)offsetof(View, presentation)));
    class_addattr(s_view, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                          (long)offsetof(View, zoomfactor)));
    class_register(gensym("nobox"), s_view);
    s_recorder = class_new("bprecord", (method)recorder_new, (method)recorder_free, sizeof(Recorder), nullptr,
                           ATOM_NOTHING, 0);
    class_addmethod(s_recorder, (method)recorder_bang, "bang", 0);
    class_addmethod(s_recorder, (method)recorder_int, "int", ATOM_LONG, 0);
    class_addmethod(s_recorder, (method)recorder_float, "float", ATOM_FLOAT, 0);
    class_addmethod(s_recorder, (method)recorder_anything, "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), s_recorder);
}

using mousefn = void (*)(_jbox *, void *, _pt, long);

void send_mouse(_jbox *b, View *v, const char *sel, double x, double y, long modifiers)
{
    // A failed assertion here leaves just this helper; the calling test goes on with its next
    // step.
    method m = zgetfn((object *)b, gensym(sel));
    ASSERT_NE(m, nullptr) << sel;
    ((mousefn)m)(b, v, _pt{x, y}, modifiers);
}

} // namespace

View *make_view(bool locked)
{
    View *v = (View *)object_alloc(s_view);
    v->locked = locked;
    v->zoomfactor = 1;
    return v;
}

Patch::Patch(bool locked)
    : p((_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr)), view(make_view(locked))
{
    jpatcher_linkview(p, view);
}

Patch::~Patch()
{
    // Unlinking comes first, while both the patcher and the view still exist.
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
}

// The record is passed as an argument of "%s", so a percent sign in it is not read as a format.
_jbox *Patch::box(const std::string &record) { return newobject_sprintf(p, "%s", record.c_str()); }

_jbox *Patch::recorder_after(_jbox *source, long outlet)
{
    _jbox *r = newobject_sprintf(p, "@vekclass newobj @text bprecord @patching_rect 0 300 60 20");
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(jpatcher_connectobj(p, source, outlet, r, 0, 0, 0, 0), VEK_ERR_NONE);
    return r;
}

t_jsurface *paint(_jbox *b, View *v, double zoom)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(b, v, &r);
    // Rounding up keeps the last partial pixel: a width of 21 at zoom 1.5 is 31.5, which gives 32
    // pixels.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)std::ceil(r.width * zoom),
                                                   (long)std::ceil(r.height * zoom));
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_scale(g, zoom, zoom);
    v->zoomfactor = zoom;
    v->g = g;
    object_method(b, gensym("paint"), v);
    // Cleared before the context is destroyed, so the view keeps no dangling pointer. zoomfactor
    // is not reset and stays at the last zoom painted.
    v->g = nullptr;
    jgraphics_destroy(g);
    return s;
}

_jrgba pixel(t_jsurface *s, long x, long y)
{
    _jrgba c = {0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return c;
}

bool near(const _jrgba &a, const _jrgba &b, double tol)
{
    // Alpha counts like the colours, so a fully transparent pixel does not match opaque black.
    return std::fabs(a.red - b.red) <= tol && std::fabs(a.green - b.green) <= tol &&
           std::fabs(a.blue - b.blue) <= tol && std::fabs(a.alpha - b.alpha) <= tol;
}

long count_near(t_jsurface *s, const _jrgba &c, double tol)
{
    long n = 0;
    for (long y = 0; y < jgraphics_image_surface_get_height(s); y++)
        for (long x = 0; x < jgraphics_image_surface_get_width(s); x++)
            n += near(pixel(s, x, y), c, tol);
    return n;
}

std::vector<std::string> take(_jbox *recorder)
{
    // The cast is unchecked: the box has to hold a bprecord object, as the boxes of
    // recorder_after() do.
    Recorder *x = (Recorder *)jbox_get_object(recorder);
    std::vector<std::string> out = *x->got;
    x->got->clear();
    return out;
}

void mousedown(_jbox *b, View *v, double x, double y, long modifiers) { send_mouse(b, v, "mousedown", x, y, modifiers); }
void mousedrag(_jbox *b, View *v, double x, double y, long modifiers) { send_mouse(b, v, "mousedrag", x, y, modifiers); }
void mouseup(_jbox *b, View *v, double x, double y, long modifiers) { send_mouse(b, v, "mouseup", x, y, modifiers); }

long key(_jbox *b, View *v, long keycode, long character, long modifiers)
{
    method m = zgetfn((object *)b, gensym("key"));
    EXPECT_NE(m, nullptr);
    // The method takes the modifiers before the character, the reverse of this function's own
    // parameters.
    return m ? ((long (*)(_jbox *, void *, long, long, long))m)(b, v, keycode, modifiers, character) : 0;
}

} // namespace bptest

// Initialisers in one file run from top to bottom, so start_kernel() is called before
// release_juce_at_end().
static ::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, bptest::register_classes);
static ::testing::Environment *const s_juce = vektest::release_juce_at_end();
