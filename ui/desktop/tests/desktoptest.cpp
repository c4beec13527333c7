// The desktop tests' fixture.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/hostwindow.h"
#include "patcher/jbox.h"

#include <algorithm>

namespace desktoptest {

// One hook for every owner, since it is a global and not a field of t_owner. It stays set until
// someone clears it, so a test whose function captures local variables must reset it before they
// go out of scope.
std::function<void(_jrgba *)> on_colorchanged;

namespace {

// Both stay null until classes_register fills them. Their order matters to nobody but the guard
// there, which looks at s_full alone.
vekclass *s_full, *s_plain;

// Drops the line when there is no list. take and heard have no such check and need an owner that
// owner_make completed.
void record(t_owner *o, const std::string &s)
{
    if (o->heard)
        o->heard->push_back(s);
}

// The memory comes from object_alloc, so no C++ constructor runs for t_owner and each field is set
// by hand. That is also why the list is a pointer made with new and not a vector held in the
// struct. A field added to t_owner needs its start value here.
void *owner_make(vekclass *c)
{
    auto *o = (t_owner *)object_alloc(c);
    if (!o)
        return nullptr;
    o->heard = new std::vector<std::string>;
    o->component = nullptr;
    o->button = {0, 0, 0, 0};
    o->bar = 0;
    o->rect = {0, 0, 0, 0};
    o->zoom = 1;
    return o;
}

void *full_new() { return owner_make(s_full); }
void *plain_new() { return owner_make(s_plain); }
// Releases only what owner_make allocated. The component is borrowed from the test that set it and
// is left alone.
void owner_free(t_owner *o) { delete o->heard; }

// Takes notifications without recording them, so they never show up among the lines a test takes.
long notify(t_owner *, symbol *, symbol *, void *, void *) { return 0; }

// Either output may be null, and then only the other one is filled.
void toolbarbounds(t_owner *o, symbol *, _rect *r, long *bar)
{
    if (r)
        *r = o->button;
    if (bar)
        *bar = o->bar;
}

// Gives the same pointer twice, through out and as the result, so callers using either way get it.
// It is null until a test sets the field.
void *getcomponent(t_owner *o, juce::Component **out)
{
    if (out)
        *out = o->component;
    return o->component;
}

// The method's name becomes the recorded text through #name, so renaming one of these functions
// also changes the line the tests look for. Arguments sent with the message are not recorded.
#define RECORDER(name)                                                                                                 \
    void name(t_owner *o) { record(o, #name); }
RECORDER(animationstarted)
RECORDER(animationended)
RECORDER(boxscreenrectchanged)
RECORDER(patcherview_vis)
RECORDER(patcherview_invis)
RECORDER(panelclosing)
RECORDER(close)
RECORDER(seteventcontextparam)

void paint(t_owner *o, void *ui)
{
    // The context is asked for while the message is being handled, so the line tells whether one
    // existed at that moment.
    record(o, jdesktopui_get_jgraphics((t_jdesktopui *)ui) ? "paint" : "paint without a context");
}
void audiocaptureauth(t_owner *o, long v) { record(o, "audiocaptureauth " + std::to_string(v)); }
void colorchanged(t_owner *o, _jrgba *c)
{
    record(o, "colorchanged");
    // The hook gets the very pointer that came with the message, so a colour it writes there lands
    // in the sender's variable.
    if (on_colorchanged)
        on_colorchanged(c);
}
// Only x counts: 5 hits and 50 misses, whatever y is. A point at 50 inside the overlay therefore
// tells the owner's answer from a whole-rectangle one.
long hittest(t_owner *, void *, long x, long) { return x < 10; }
void mousedown(t_owner *o) { record(o, "mousedown"); }

// Serves both "rect" and "windowrect", so the two always agree. The four atoms go out in the order
// x, y, width, height.
t_vek_err rect_get(t_owner *o, void *, long *ac, atom **av)
{
    char alloc = 0;
    atom_alloc_array(4, ac, av, &alloc);
    atom_setfloat(*av, o->rect.x);
    atom_setfloat(*av + 1, o->rect.y);
    atom_setfloat(*av + 2, o->rect.width);
    atom_setfloat(*av + 3, o->rect.height);
    *ac = 4;
    return VEK_ERR_NONE;
}

t_vek_err zoom_get(t_owner *o, void *, long *ac, atom **av) { return atom_answer_float(ac, av, o->zoom); }
// Uses the first atom only. A call without atoms keeps the old zoom and still reports success.
t_vek_err zoom_set(t_owner *o, void *, long ac, atom *av)
{
    if (ac && av)
        o->zoom = atom_getfloat(av);
    return VEK_ERR_NONE;
}

// Builds either form of the owner class. The constructors read s_full and s_plain, which are
// assigned only after this returns, so no owner can be made before classes_register is done.
vekclass *make(const char *name, bool plain)
{
    vekclass *c = class_new(name, plain ? (method)plain_new : (method)full_new, (method)owner_free, sizeof(t_owner), nullptr, ATOM_CANT, 0);
    class_obexoffset_set(c, offsetof(t_owner, obex));
    class_addmethod(c, (method)notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)audiocaptureauth, "audiocaptureauth", ATOM_CANT, 0);
    class_addmethod(c, (method)getcomponent, "getcomponent", ATOM_CANT, 0);
    // The plain form goes without these, which lets a test see what a caller does when its owner
    // lacks a method, such as the overlay's hit test.
    if (!plain) {
        class_addmethod(c, (method)toolbarbounds, "gettoolbaritemscreenboundsandbar", ATOM_CANT, 0);
        class_addmethod(c, (method)animationstarted, "animationstarted", ATOM_CANT, 0);
        class_addmethod(c, (method)animationended, "animationended", ATOM_CANT, 0);
        class_addmethod(c, (method)boxscreenrectchanged, "boxscreenrectchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)patcherview_vis, "patcherview_vis", ATOM_CANT, 0);
        class_addmethod(c, (method)patcherview_invis, "patcherview_invis", ATOM_CANT, 0);
        class_addmethod(c, (method)colorchanged, "colorchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)panelclosing, "panelclosing", ATOM_CANT, 0);
        class_addmethod(c, (method)hittest, "hittest", ATOM_CANT, 0);
        class_addmethod(c, (method)mousedown, "mousedown", ATOM_CANT, 0);
        class_addmethod(c, (method)close, "close", ATOM_CANT, 0);
        class_addmethod(c, (method)seteventcontextparam, "seteventcontextparam", ATOM_CANT, 0);
    }
    // No setter is passed for either rectangle. A test writes the rect field directly and both
    // attributes then answer with it.
    class_addattr(c, attr_offset_array_new("rect", gensym("float64"), 4, 0, (method)rect_get, nullptr, -1, 0));
    class_addattr(c, attr_offset_array_new("windowrect", gensym("float64"), 4, 0, (method)rect_get, nullptr, -1, 0));
    class_addattr(c, attr_offset_new("zoomfactor", gensym("float64"), 0, (method)zoom_get, (method)zoom_set, 0));
    class_register(gensym("nobox"), c);
    return c;
}

} // namespace

void classes_register()
{
    // s_full doubles as the "already done" mark, so later calls do nothing and each class is
    // registered once per process.
    if (!s_full) {
        vekdesktop_init();
        tarnwind_initclass();
        avauthchecker_init();
        s_full = make("desktoptestowner", false);
        s_plain = make("desktoptestplain", true);
    }
}

t_owner *owner_new(bool plain)
{
    classes_register();
    // These names must match the ones given to make, as the object is found by name in the "nobox"
    // namespace.
    return (t_owner *)object_new(gensym("nobox"), gensym(plain ? "desktoptestplain" : "desktoptestowner"));
}

// Swapping with an empty vector hands over the lines and leaves the owner's list empty, so the
// next take starts from this point.
std::vector<std::string> take(t_owner *o)
{
    std::vector<std::string> out;
    out.swap(*o->heard);
    return out;
}

// Compares whole lines and removes nothing: "paint" does not match "paint without a context".
bool heard(t_owner *o, const std::string &line)
{
    return std::find(o->heard->begin(), o->heard->end(), line) != o->heard->end();
}

namespace {

// The box has to stay the first member, because a GlBox pointer is also used as an object pointer.
struct GlBox {
    _jbox box;
};
vekclass *s_glowner, *s_glplain;

void *glbox_new(vekclass *c, long argc, atom *argv)
{
    auto *x = (GlBox *)object_alloc(c);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box learns which object it belongs to before jbox_ready is called, so this order must
    // stay.
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}
// The class constructor is not told which class it is for, so each class gets its own small
// function that passes it on.
void *glowner_new(symbol *, long argc, atom *argv) { return glbox_new(s_glowner, argc, argv); }
void *glplain_new(symbol *, long argc, atom *argv) { return glbox_new(s_glplain, argc, argv); }
void glbox_free(GlBox *x) { jbox_free(&x->box); }
// These three write to one list shared by all boxes, without saying which box it was, so a test
// clears the list before the step it checks.
void gl_rect(GlBox *) { gl_heard().push_back("boxscreenrectchanged"); }
void gl_vis(GlBox *) { gl_heard().push_back("patcherview_vis"); }
void gl_invis(GlBox *) { gl_heard().push_back("patcherview_invis"); }

vekclass *glclass(const char *name, method fn, bool plain)
{
    vekclass *c = class_new(name, fn, (method)glbox_free, sizeof(GlBox), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    if (!plain) {
        class_addmethod(c, (method)gl_rect, "boxscreenrectchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)gl_vis, "patcherview_vis", ATOM_CANT, 0);
        class_addmethod(c, (method)gl_invis, "patcherview_invis", ATOM_CANT, 0);
    }
    // Registered under "box", unlike the owners, so that a patcher document can contain them.
    class_register(gensym("box"), c);
    return c;
}

} // namespace

std::vector<std::string> &gl_heard()
{
    static std::vector<std::string> s;
    return s;
}

void glboxes_register()
{
    // Brings in the library's classes as well, so a test of boxes needs only this one call.
    classes_register();
    if (s_glowner)
        return;
    s_glowner = glclass("vglowner", (method)glowner_new, false);
    s_glplain = glclass("vglplain", (method)glplain_new, true);
}

} // namespace desktoptest
