// The view tests' fixture: kernel, message loop, patchers and windowless views.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/boxpointerevent.h"
#include "graphics/font.h"
#include "kernel/time/sched.h"
#include "objects/objects.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/loader.h"
#include "tests/support/kernel.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace viewtest {
namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    /* Text is measured from the start, as the application's start-up has
     * it: once installed the measuring stays, so a test that turned it on
     * would change the boxes of every test after it. */
    void SetUp() override
    {
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jfont_init();
    }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

struct TestBox {
    _jbox box;
};
vekclass *s_testbox;

void *testbox_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (TestBox *)object_alloc(s_testbox);
    t_atom_long ins = 1, outs = 1;
    dictionary_getlong(d, gensym("ins"), &ins);
    dictionary_getlong(d, gensym("outs"), &outs);
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    for (long i = 0; i < outs; i++)
        outlet_new(x, nullptr);
    for (long i = ins; i > 0; i--)
        proxy_new(x, i, nullptr);
    jbox_ready(&x->box);
    return x;
}

void testbox_free(TestBox *x) { jbox_free(&x->box); }

std::string text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

void testbox_mouse(const char *name, double x, double y, long modifiers)
{
    received().push_back(std::string(name) + " " + text(x) + " " + text(y) + " " + std::to_string(modifiers));
}
void testbox_mousedown(TestBox *, object *, double x, double y, long m) { testbox_mouse("mousedown", x, y, m); }
void testbox_mousedrag(TestBox *, object *, double x, double y, long m) { testbox_mouse("mousedrag", x, y, m); }
void testbox_mouseup(TestBox *, object *, double x, double y, long m) { testbox_mouse("mouseup", x, y, m); }
long testbox_key(TestBox *, object *, long code, long modifiers, long character)
{
    received().push_back("key " + std::to_string(code) + " " + std::to_string(modifiers) + " " + std::to_string(character));
    return 1;
}

long testbox_keyup(TestBox *, object *, long code, long modifiers, long character)
{
    received().push_back("keyup " + std::to_string(code) + " " + std::to_string(modifiers) + " " +
                         std::to_string(character));
    return 1;
}
void testbox_focusgained(TestBox *, object *) { received().push_back("focusgained"); }
void testbox_focuslost(TestBox *, object *) { received().push_back("focuslost"); }

/* Draws nothing; counts that it was asked. */
void testbox_paint(TestBox *, object *) { ++testbox_paints(); }

/* The pointer forms, heard once the class is made multitouch. */
void testbox_mt(const char *name, t_boxpointerevent *e)
{
    received().push_back(std::string(name) + " " + std::to_string(e->index) + " " + text(e->x) + " " + text(e->y));
}
void testbox_mt_mousedown(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mousedown", e); }
void testbox_mt_mousedrag(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mousedrag", e); }
void testbox_mt_mouseup(TestBox *, object *, t_boxpointerevent *e) { testbox_mt("mt_mouseup", e); }

/* A context menu of its own on a right click with Shift. */
long testbox_boxcontextmenu(TestBox *, object *, double x, double y, long m)
{
    testbox_mouse("boxcontextmenu", x, y, m);
    return (m & 2) != 0;
}

void testbox_assist(TestBox *, object *, long kind, long index, char *text)
{
    std::snprintf(text, 512, "%s %ld", kind == 1 ? "inlet" : "outlet", index);
}

/* The built-in objects (the standard boxes among them) and the test box. */
void register_testbox()
{
    vek_internals_init();
    s_testbox = class_new("vtestbox", (method)testbox_new, (method)testbox_free, sizeof(TestBox), nullptr, ATOM_GIMME, 0);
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
    class_register(gensym("box"), s_testbox);
}

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, register_testbox);
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

std::string number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

std::vector<std::string> &received()
{
    static std::vector<std::string> r;
    return r;
}

int &testbox_paints()
{
    static int n = 0;
    return n;
}

std::string testbox(const std::string &id, double x, double y, double w, double h, long ins, long outs)
{
    return box("vtestbox", id, x, y, w, h, "\"ins\": " + std::to_string(ins) + ", \"outs\": " + std::to_string(outs));
}

std::string box(const std::string &vekclass, const std::string &id, double x, double y, double w, double h,
                const std::string &extra)
{
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"" + vekclass + "\", \"patching_rect\": [" + number(x) +
           ", " + number(y) + ", " + number(w) + ", " + number(h) + "]" + (extra.empty() ? "" : ", " + extra) + "}}";
}

std::string cord(const std::string &from, long outlet, const std::string &to, long inlet)
{
    return "{\"patchline\": {\"source\": [\"" + from + "\", " + std::to_string(outlet) + "], \"destination\": [\"" + to +
           "\", " + std::to_string(inlet) + "]}}";
}

std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                     const std::string &extra)
{
    auto join = [](const std::vector<std::string> &v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? ", " : "") + v[i];
        return s;
    };
    return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 400, 300], \"locked\": 0, " + (extra.empty() ? "" : extra + ", ") +
           "\"boxes\": [" + join(boxes) + "], \"lines\": [" + join(lines) + "]}}";
}

void pump()
{
    for (int i = 0; i < 4; ++i) {
        sched_pump_queue();
        sched_pump_sysqueue();
    }
}

void ViewTest::TearDown()
{
    if (patcher_)
        object_free(patcher_);
    patcher_ = view_ = nullptr;
    pump();
}

object *ViewTest::load(const std::string &json)
{
    if (patcher_)
        object_free(patcher_);
    patcher_ = (object *)jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
    EXPECT_NE(patcher_, nullptr);
    atom args[2];
    atom_setobj(args, patcher_);
    atom_setsym(args + 1, gensym(""));
    view_ = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    received().clear();
    EXPECT_NE(view_, nullptr);
    pump();
    return patcher_;
}

PatcherComponent *ViewTest::canvas() const
{
    PatcherComponent *c = nullptr;
    object_method(view_, gensym("patchercomponent"), &c);
    return c;
}

_jbox *ViewTest::boxnamed(const char *id) const { return jpatcher_getboxfromid((_jpatcher *)patcher_, gensym(id)); }

BoxComponent *ViewTest::component(const char *id) const { return canvas()->getBoxComponent((object *)boxnamed(id)); }

object *ViewTest::showInWindow(PatcherComponent **canvas) const
{
    object_method(patcher_, gensym("vis"));
    pump();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    object *shown = (object *)object_attr_getobj(view_, gensym("nextview"));
    *canvas = nullptr;
    if (shown)
        object_method(shown, gensym("patchercomponent"), canvas);
    return shown;
}

juce::Image ViewTest::snapshot() const
{
    pump();
    return canvas()->createPatcherSnapshot(nullptr, false, true);
}

rgb pixel(const juce::Image &image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    return {c.getRed(), c.getGreen(), c.getBlue()};
}

} // namespace viewtest
