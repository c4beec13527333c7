// The segment bar: segments added, moved and removed by name, hovering
// with "expand", a toggle click's notifications, and states outside 0 to 7
// refused whether given or supplied.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/rectbar.h"
#include "tests/support/posts.h"

using namespace colourtest;
using namespace viewtest;

namespace {

// Drives a live rectbar box with messages and mouse calls, then reads the outcome through the
// rectbar_ accessors and through a listener object. The fixture loads a patcher holding one bar
// named r and attaches a t_listener, which appends the bar's notifications to the fixture's heard
// vector and also serves as the state supplier in the last test. The fixture's helpers turn plain
// C++ arguments into the atoms and raw calls the bar takes. The listener only borrows heard by
// pointer, so it has to be detached and freed before the fixture goes.
struct t_listener {
    object ob;
    void *obex;
    std::vector<std::string> *heard;
    long state;
};
// Made by the first SetUp and kept for the later ones, so the class is registered once in a run.
vekclass *s_listener;

// Lines are kept only for message names that begin with r, which lets the click test compare the
// whole list exactly even if the box sends other notifications. A modified message is recorded
// with its segment, as in "rectbar_modified a".
void listener_notify(t_listener *x, symbol *, symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    // data is untyped, so it is read as a symbol for this one message and ignored for the others.
    if (msg == gensym("rectbar_modified") && data)
        line += std::string(" ") + ((symbol *)data)->name;
    if (msg->name[0] == 'r')
        x->heard->push_back(line);
}
long listener_getstate(t_listener *x, long, long) { return x->state; }

class RectBar : public ViewTest {
protected:
    void SetUp() override
    {
        classes_register();
        if (!s_listener) {
            s_listener = class_new("cwrectlistener", (method)object_alloc_cwrect, nullptr, sizeof(t_listener), nullptr, 0L);
            class_obexoffset_set(s_listener, offsetof(t_listener, obex));
            class_addmethod(s_listener, (method)listener_notify, "notify", ATOM_CANT, 0L);
            class_addmethod(s_listener, (method)listener_getstate, "getstate", ATOM_CANT, 0L);
            class_register(gensym("nobox"), s_listener);
        }
        load(document({box("rectbar", "r", 10, 10, 200, 20)}));
        bar = (object *)boxnamed("r");
        listener = (t_listener *)object_new(gensym("nobox"), gensym("cwrectlistener"));
        // Set before attaching, because listener_notify writes through this pointer as soon as a
        // notification arrives.
        listener->heard = &heard;
        listener->state = 0;
        object_attach_byptr_register(listener, bar, gensym("box"));
    }
    void TearDown() override
    {
        // Detached while both ends still exist; the bar goes with the patcher in the base
        // TearDown, which therefore runs last.
        object_detach_byptr(listener, bar);
        object_free(listener);
        ViewTest::TearDown();
    }
    static void *object_alloc_cwrect() { return object_alloc(s_listener); }
    // The default -2 never reaches the bar: it means "send three atoms, no value". Any other
    // number goes out as a fourth atom, so -1 does arrive and exercises the bar's own "keep" case.
    void add(const char *name, double start, double end, long value = -2)
    {
        atom av[4];
        atom_setsym(av, gensym(name)), atom_setfloat(av + 1, start), atom_setfloat(av + 2, end);
        atom_setlong(av + 3, value);
        object_method_typed(bar, gensym("addrect"), value == -2 ? 3 : 4, av, nullptr);
    }
    // The handler is looked up and called through its exact signature, since a _pt passed by value
    // does not fit the pointer-sized arguments of object_method.
    void mouse(const char *msg, double x, double y)
    {
        ((void (*)(object *, object *, _pt, long))zgetfn(bar, gensym(msg)))(bar, view(), _pt{x, y}, 0);
    }
    // Starts at -5, which is no valid state, so a getvalue that leaves its output alone shows up
    // as a failure instead of passing for 0.
    long value(const char *name)
    {
        long v = -5;
        object_method(bar, gensym("getvalue"), gensym(name), &v);
        return v;
    }
    object *bar = nullptr;
    t_listener *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(RectBar, ASegmentIsMovedByNameWithItsValueSetOrKept)
{
    add("a", 0, 16, 3);
    add("a", 20, 36);
    double s, e;
    long v;
    ASSERT_EQ(rectbar_count(bar), 1);
    ASSERT_TRUE(rectbar_segment(bar, 0, &s, &e, &v));
    EXPECT_EQ(s, 20);
    EXPECT_EQ(e, 36);
    EXPECT_EQ(v, 0) << "a missing value stores 0";
    object_method(bar, gensym("set"), gensym("a"), (void *)2);
    add("a", 40, 56, -1);
    EXPECT_EQ(value("a"), 2) << "-1 keeps it";
    EXPECT_EQ(value("nosuch"), 0);
    // With "a" already there, s0 to s47 bring the count to 49 and the remaining twelve names are
    // dropped.
    for (int i = 0; i < 60; i++)
        add(("s" + std::to_string(i)).c_str(), i, i + 1);
    EXPECT_EQ(rectbar_count(bar), 49) << "at most 49";
    // "a" now starts at 40 and s0 at 0, so a start of 0 at index 0 proves that s0 took the freed
    // place.
    object_method(bar, gensym("removerect"), gensym("a"));
    EXPECT_EQ(rectbar_count(bar), 48);
    ASSERT_TRUE(rectbar_segment(bar, 0, &s, &e, &v));
    EXPECT_EQ(s, 0) << "the rest moved down";
}

TEST_F(RectBar, WithExpandBelowTheBarHoversNothingUnlessAlreadyHoveredAndAClickToggles)
{
    add("a", 0, 16, 1);
    add("b", 20, 36, 0);
    mouse("mousemove", 8, 12);   // below the normal height of 5
    EXPECT_EQ(rectbar_hovered(bar), -1);
    mouse("mousemove", 8, 3);
    EXPECT_EQ(rectbar_hovered(bar), 0);
    mouse("mousemove", 8, 15);
    EXPECT_EQ(rectbar_hovered(bar), 0) << "moving down keeps it";
    heard.clear();
    // y is 15, below the normal height, so the click lands only because the hover was kept. It
    // flips the value from 1 to 0.
    mouse("mousedown", 8, 15);
    mouse("mouseup", 8, 15);
    EXPECT_EQ(heard, (std::vector<std::string>{"rectbar_click", "rectbar_modified a"}));
    EXPECT_EQ(value("a"), 0);
    mouse("mouseleave", 300, 3);
    EXPECT_EQ(rectbar_hovered(bar), -1);
    object_attr_setlong(bar, gensym("expand"), 0);
    mouse("mousemove", 28, 15);
    EXPECT_EQ(rectbar_hovered(bar), 1) << "without expand the whole height hits";
}

TEST_F(RectBar, StatesOutsideZeroToSevenAreRefused)
{
    add("a", 0, 16, 2);
    {
        PostCapture posts;
        // The refusals cover both ways in, the fourth addrect argument and the set message. For -3
        // the check is the unchanged value at the end.
        add("a", 0, 16, 9);
        object_method(bar, gensym("set"), gensym("a"), (void *)200);
        object_method(bar, gensym("set"), gensym("a"), (void *)-3);
        EXPECT_TRUE(posts.contains("rectbar: given state 9 is outside 0 to 7"));
        EXPECT_TRUE(posts.contains("rectbar: given state 200 is outside 0 to 7"));
    }
    EXPECT_EQ(value("a"), 2) << "unchanged";
    object_attr_setobj(bar, gensym("statesupplier"), listener);
    listener->state = 8;
    PostCapture posts;
    snapshot();   // painting asks the supplier
    EXPECT_TRUE(posts.contains("rectbar: supplied state 8 is outside 0 to 7"));
    // Cleared before TearDown frees the listener, so the bar is not left with a pointer to a dead
    // supplier.
    object_attr_setobj(bar, gensym("statesupplier"), nullptr);
}

} // namespace
