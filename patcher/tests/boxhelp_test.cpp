// What a box says about itself: its description, its help names, the
// "help" message handed to the help service, "reference" when nothing
// answers it, and the grid snap of a point.
#include "patcher/tests/fixtures.h"
#include "kernel/appinterfaces.h"

#include <cstdio>
#include <fstream>

using namespace ptest;

namespace {

// Gives each test an empty patcher of its own. The tests free no boxes themselves; they free
// nothing but leave the patcher to TearDown.
struct BoxHelp : ::testing::Test {
    _jpatcher *p = nullptr;
    void SetUp() override { p = new_patcher(); }
    void TearDown() override { object_free(p); }
};

TEST_F(BoxHelp, TheGridSnapMovesToTheNearestStepHalvesAwayFromZero)
{
    // With a step of 15, 22 is 1.47 steps and goes to 15. 7.5 is half a step and goes to 15, -7.5
    // to -15. 37.5 is 2.5 steps and goes to 45, where rounding halves to even would give 30.
    jpatcher_set_gridsize(p, 15, 15);
    struct {
        double x, y, wx, wy;
    } cases[] = {{22, 7.5, 15, 15}, {-22, -7.5, -15, -15}, {7.4, 37.5, 0, 45}, {30, 0, 30, 0}};
    for (auto &k : cases) {
        double x = k.x, y = k.y;
        jpatcher_snappointtogrid(p, &x, &y);
        EXPECT_DOUBLE_EQ(x, k.wx) << k.x;
        EXPECT_DOUBLE_EQ(y, k.wy) << k.y;
    }
    double x = 22;
    jpatcher_snappointtogrid(p, &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 15) << "one axis alone";
    // Each axis has its own step: 14.9 of 10 rounds to one step, 10, and 6 of 4 is a half that
    // rounds up to two steps, 8.
    jpatcher_set_gridsize(p, 10, 4);
    double a = 14.9, b = 6;
    jpatcher_snappointtogrid(p, &a, &b);
    EXPECT_DOUBLE_EQ(a, 10);
    EXPECT_DOUBLE_EQ(b, 8);
}

TEST_F(BoxHelp, DescriptionAndHelpNamesComeFromTheObject)
{
    _jbox *ui = make_box(p, 10, 10, 40, 20);
    _jbox *obj = newobject_fromboxtext(p, "ptestobj 1");
    ASSERT_TRUE(obj);
    EXPECT_STREQ(jbox_getdescription(ui)->name, "ptestbox");
    EXPECT_STREQ(object_attr_getsym(obj, gensym("description"))->name, "ptestobj");
    object_attr_setsym(obj, gensym("description"), gensym("other"));
    EXPECT_STREQ(jbox_getdescription(obj)->name, "ptestobj") << "read only";
    // The display name starts as "x", so reading it back empty proves that the call wrote to it.
    char help[64], display[64] = "x";
    jbox_get_helpname_for_namespace(obj, gensym("box"), help, display, sizeof help);
    EXPECT_STREQ(help, "ptestobj") << "no helpname method: the description";
    EXPECT_STREQ(display, "");
    jbox_get_helpname_for_namespace(obj, gensym("other"), help, display, sizeof help);
    EXPECT_STREQ(help, "ptestobj") << "another name space: the text's first word";
    // Four bytes hold three characters and the terminating zero. The display buffer may be null
    // when it isn't wanted.
    char tiny[4];
    jbox_get_helpname_for_namespace(obj, gensym("box"), tiny, nullptr, sizeof tiny);
    EXPECT_STREQ(tiny, "pte") << "cut to the buffer";
}

// The help service as the box reaches it: the objects it was asked about.
struct HelpService : interface_refpage {
    // Objects in the order help was asked for; the test compares both the objects and their order.
    std::vector<object *> asked;
    void object_openhelp(object *o) override { asked.push_back(o); }
    long classname_openhelp_ex(symbol *, const char *) override { return -1; }
    long openrefpage(const char *) override { return -1; }
};

TEST_F(BoxHelp, HelpAsksTheServiceForTheObjectAndReferenceSaysThereIsNone)
{
    _jbox *ui = make_box(p, 10, 10, 40, 20);
    _jbox *obj = newobject_fromboxtext(p, "ptestobj 1");
    ASSERT_TRUE(obj);
    HelpService service;
    // The service is a local variable, so it has to be unset again before the test returns.
    set_refpage_interface(&service);
    PostCapture posts;
    object_method(obj, gensym("help"));
    object_method(ui, gensym("help"));
    // Neither this nor "openquery" may reach the service's object_openhelp, and only "reference"
    // posts a line.
    object_method(obj, gensym("reference"));
    object_method(obj, gensym("openquery"));
    set_refpage_interface(nullptr);
    object_method(obj, gensym("help"));
    // The service is given the object inside a box; a box without one is passed itself.
    object *own = (object *)jbox_get_object(ui);
    EXPECT_EQ(service.asked, (std::vector<object *>{(object *)jbox_get_object(obj), own ? own : (object *)ui}));
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"no reference for ptestobj"})) << "without the service help says nothing";
}

} // namespace
