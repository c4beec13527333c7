// The fixtures of cordfixture.h and the environment that starts the kernel.
#include "ui/patchlines/tests/cordfixture.h"
#include "graphics/viewcontext.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"
#include "tests/support/ui/testbox.h"

#include <cmath>
#include <cstddef>

namespace ctest {

namespace {

// Filled by register_classes and read by SetUp, which allocates a fresh view from it for each
// test, so the class has to be registered before the first fixture starts.
vekclass *s_view;

// The stand-in view: the context of its paint in progress, "locked", "zoomfactor".
struct View {
    // Has to stay the first member: SetUp and the fixture pass the view around as a plain object
    // pointer and cast it back to View.
    object ob;
    // Borrowed, not owned: paint lends it for one call and clears it again.
    t_jgraphics *g;
    char locked;
    double zoomfactor;
};

t_jgraphics *view_get(View *v) { return v->g; }
t_ptr_int view_set(View *v, t_jgraphics *g)
{
    v->g = g;
    return 0;
}

void register_classes()
{
    vektest::testbox_register();

    s_view = class_new("cordtestview", (method)object_alloc, nullptr, sizeof(View), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_view, (method)view_get, "getjgraphics", ATOM_CANT, 0);
    class_addmethod(s_view, (method)view_set, "setjgraphics", ATOM_CANT, 0);
    // The attribute works on the struct member through its offset, so the type symbol must match
    // the member's C type: "char" here, "float64" for the double below.
    class_addattr(s_view, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, (long)offsetof(View, locked)));
    class_addattr(s_view, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                          (long)offsetof(View, zoomfactor)));
    class_register(gensym("nobox"), s_view);
}

} // namespace

void Cords::SetUp()
{
    // The curved switch is shared by all cords and outlives a patcher, so it is reset both here
    // and in TearDown; a test that leaves it at 1 can't bend the next test's cords.
    set_curved_now(0);
    patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    view = (object *)object_alloc(s_view);
    ((View *)view)->zoomfactor = 1;
    surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 200);
}

void Cords::TearDown()
{
    object_free(patcher);
    object_free(view);
    jgraphics_surface_destroy(surface);
    set_curved_now(0);
}

_jbox *Cords::box(double x, double y, const char *outtype)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym(vektest::k_testbox_class));
    dictionary_appendlong(d, gensym("ins"), 0);
    atom r[4];
    atom_setfloat(r, x), atom_setfloat(r + 1, y), atom_setfloat(r + 2, 40), atom_setfloat(r + 3, 20);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    if (outtype)
        dictionary_appendsym(d, gensym("outtype"), gensym(outtype));
    atom a, res;
    atom_setobj(&a, d);
    // Starts as a null object so that the final read is defined even if the call stores no result.
    atom_setobj(&res, nullptr);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &a, &res);
    object_free(d);
    return (_jbox *)atom_getobj(&res);
}

_jpatchline *Cords::connect(_jbox *from, _jbox *to)
{
    return jpatcher_doconnectobj(patcher, from, 0, to, 0);
}

_jpatchline *Cords::pending(_jbox *from, double x, double y)
{
    atom av[3];
    atom_setobj(av, patcher);
    atom_setobj(av + 1, from);
    atom_setlong(av + 2, 0);
    // The arguments name a patcher, a source box and outlet 0 but no destination, so the single
    // midpoint set next serves as the loose end.
    _jpatchline *cord = (_jpatchline *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, av);
    set_midpoints(cord, {x, y});
    return cord;
}

void Cords::set_midpoints(_jpatchline *cord, std::initializer_list<double> xy)
{
    // The count is of doubles, not points: {x, y} passes 2 for one corner.
    object_attr_setdouble_array(cord, gensym("midpoints"), (long)xy.size(), const_cast<double *>(xy.begin()));
}

void Cords::paint(_jpatchline *cord, long hilite, long hover)
{
    t_jgraphics *g = jgraphics_create(surface);
    // Whitening the whole surface first erases the previous cord, so a test can paint repeatedly
    // and still read non-white pixels as the latest cord.
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_paint(g);
    patcherview_set_jgraphics(view, g);
    object_method(cord, gensym("paint"), view, (void *)(t_ptr_int)hilite, (void *)(t_ptr_int)hover);
    // Cleared before the context is destroyed, so the view never holds a dangling pointer between
    // paints.
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
}

_jrgba Cords::pixel(long x, long y)
{
    _jrgba c;
    jgraphics_image_surface_get_pixel(surface, x, y, &c);
    return c;
}

// Tighter than the default tolerance, so faint edges count as painted: a red of 0.97 is 0.03 off
// and not white.
bool Cords::white(long x, long y) { return near_colour(pixel(x, y), {1, 1, 1, 1}, 0.02); }

bool Cords::bluish(long x, long y)
{
    _jrgba c = pixel(x, y);
    // White and greys have equal channels and give 0, so only a real tint passes.
    return c.blue - c.red > 0.15;
}

_jrgba cord_colour(_jpatchline *cord)
{
    _jrgba c;
    jpatchline_getcolor(cord, &c);
    // drawn opaque over white
    return {c.red * c.alpha + (1 - c.alpha), c.green * c.alpha + (1 - c.alpha), c.blue * c.alpha + (1 - c.alpha), 1};
}

bool near_colour(const _jrgba &a, const _jrgba &b, double tolerance)
{
    // Alpha is left out of the comparison.
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance;
}

void set_curved_now(long curved)
{
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_STARTUP, 0, 0, nullptr);
    jpatchline_set_curved(curved, 0);
    eventcontext_end(ec);
}

} // namespace ctest

static ::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, ctest::register_classes);

// At the end the quit tasks run (the curved-cords animator goes) and JUCE's
// singletons are released, so nothing of the drawing layer outlives the program.
namespace {
::testing::Environment *const s_shutdown = vektest::release_juce_at_end();
} // namespace
