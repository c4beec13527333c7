// The test box class of testbox.h.
#include "tests/support/ui/testbox.h"
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "ui/patcherview/boxpointerevent.h"

#include <cstdio>
#include <sstream>

namespace vektest {

namespace {

// Gives the interface tests a box whose handlers turn what they are sent into lines of text.
// testbox_register installs the handlers once; testbox_new then builds each box and its ports from
// the creation dictionary. Pointer, key and focus handlers format their arguments and go through
// heard(), which appends to one list shared by all test boxes, so a line does not tell which box
// it came from. Paint calls go to a separate shared counter. Both outlive the boxes and grow until
// a test resets them.
struct TestBox {
    // Must stay the first member, so that a TestBox pointer and the pointer to its box are the
    // same address.
    _jbox box;
};
// Null until testbox_register has run, which also uses it to tell that the class exists.
vekclass *s_testbox;

void *testbox_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (TestBox *)object_alloc(s_testbox);
    // The defaults stand when the dictionary has no such entry.
    t_atom_long ins = 1, outs = 1;
    symbol *type = nullptr;
    dictionary_getlong(d, gensym("ins"), &ins);
    dictionary_getlong(d, gensym("outs"), &outs);
    dictionary_getsym(d, gensym("outtype"), &type);
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box and the object it shows are one and the same here.
    x->box.b_object = (object *)x;
    for (long i = 0; i < outs; i++)
        outlet_new(x, type && type != gensym("") ? type->name : nullptr);
    // Counts down, so "ins" 2 makes proxy 2 and then proxy 1; number 0 is not made here.
    for (long i = ins; i > 0; i--)
        proxy_new(x, i, nullptr);
    // Comes last, once the box has its outlets and proxies.
    jbox_ready(&x->box);
    return x;
}

void testbox_free(TestBox *x) { jbox_free(&x->box); }
void testbox_anything(TestBox *, symbol *, long, atom *) {}

// Streams drop trailing zeros, so 12.0 reads "12" and 12.5 reads "12.5", where std::to_string
// would give "12.000000". Expected lines in tests depend on this form.
std::string text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

void heard(const std::string &what) { testbox_heard().push_back(what); }

void testbox_mouse(const char *name, double x, double y, long modifiers)
{
    heard(std::string(name) + " " + text(x) + " " + text(y) + " " + std::to_string(modifiers));
}
void testbox_mousedown(TestBox *, object *, double x, double y, long m) { testbox_mouse("mousedown", x, y, m); }
void testbox_mousedrag(TestBox *, object *, double x, double y, long m) { testbox_mouse("mousedrag", x, y, m); }
void testbox_mouseup(TestBox *, object *, double x, double y, long m) { testbox_mouse("mouseup", x, y, m); }

void testbox_keys(const char *name, long code, long modifiers, long character)
{
    heard(std::string(name) + " " + std::to_string(code) + " " + std::to_string(modifiers) + " " +
          std::to_string(character));
}
long testbox_key(TestBox *, object *, long code, long modifiers, long character)
{
    testbox_keys("key", code, modifiers, character);
    return 1;
}
long testbox_keyup(TestBox *, object *, long code, long modifiers, long character)
{
    testbox_keys("keyup", code, modifiers, character);
    return 1;
}
void testbox_focusgained(TestBox *, object *) { heard("focusgained"); }
void testbox_focuslost(TestBox *, object *) { heard("focuslost"); }

// Counted rather than listed, so a repaint never lands between two recorded messages.
void testbox_paint(TestBox *, object *) { ++testbox_paints(); }

void testbox_mt(const char *name, t_boxpointerevent *e)
{
    heard(std::string(name) + " " + std::to_string(e->index) + " " + text(e->x) + " " + text(e->y));
}
void testbox_mt_mousedown(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mousedown", e); }
void testbox_mt_mousedrag(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mousedrag", e); }
void testbox_mt_mouseup(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mouseup", e); }

// The request is recorded whatever the modifiers, and only the answer depends on bit 2: modifiers
// 18 answer 1, modifiers 16 answer 0.
long testbox_boxcontextmenu(TestBox *, object *, double x, double y, long m)
{
    testbox_mouse("boxcontextmenu", x, y, m);
    return (m & 2) != 0;
}

// Writes up to 512 bytes, so out must have that much room. Any kind other than 1 is named an
// outlet.
void testbox_assist(TestBox *, object *, long kind, long index, char *out)
{
    std::snprintf(out, 512, "%s %ld", kind == 1 ? "inlet" : "outlet", index);
}

} // namespace

std::vector<std::string> &testbox_heard()
{
    static std::vector<std::string> r;
    return r;
}

int &testbox_paints()
{
    static int n = 0;
    return n;
}

void testbox_register()
{
    // A second call would otherwise make the class again and replace the pointer that testbox_new
    // allocates from.
    if (s_testbox)
        return;
    s_testbox = class_new(k_testbox_class, (method)testbox_new, (method)testbox_free, sizeof(TestBox), nullptr,
                          ATOM_GIMME, 0);
    class_setflags(s_testbox, CLASS_FLAG_BOX);
    jbox_initclass(s_testbox, 0);
    class_addmethod(s_testbox, (method)testbox_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_mousedrag, "mousedrag", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_mouseup, "mouseup", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_key, "key", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_keyup, "keyup", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_focusgained, "focusgained", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_focuslost, "focuslost", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_paint, "paint", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_assist, "assist", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_boxcontextmenu, "boxcontextmenu", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_mt_mousedown, "mt_mousedown", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_mt_mousedrag, "mt_mousedrag", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_mt_mouseup, "mt_mouseup", ATOM_CANT, 0);
    class_addmethod(s_testbox, (method)testbox_anything, "anything", ATOM_GIMME, 0);
    // Registered after the methods are added, so the class is complete when it can be found by
    // name.
    class_register(gensym("box"), s_testbox);
}

} // namespace vektest
