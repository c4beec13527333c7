// The mouse cursor, the displays and the global mouse poller.
#include "ui/tests/windowtest.h"
#include "ui/windows/jmouse.h"
#include "tests/support/ui/xinput.h"

namespace {

using namespace wintest;
using Mouse = WindowTest;

TEST_F(Mouse, CursorTypesOutsideTheTableShowTheArrow)
{
    juce::Component view;
    Owner *o = make_owner();
    o->content = &view;
    // Being inside the range is not enough for a shape of its own: 1 falls back to the arrow just
    // as -1 and 19 do, while 0, 3 and 18 have entries.
    struct row {
        long type;
        juce::MouseCursor::StandardCursorType shown;
    } rows[] = {
        {3, juce::MouseCursor::IBeamCursor},
        {19, juce::MouseCursor::NormalCursor},
        {0, juce::MouseCursor::NoCursor},
        {-1, juce::MouseCursor::NormalCursor},
        {18, juce::MouseCursor::BottomRightCornerResizeCursor},
        {1, juce::MouseCursor::NormalCursor},
    };
    for (const row &r : rows) {
        jmouse_setcursor(o, nullptr, 4); // crosshair first, so each change shows
        jmouse_setcursor(o, nullptr, r.type);
        EXPECT_TRUE(view.getMouseCursor() == r.shown) << r.type;
    }
    jmouse_setcursor(nullptr, nullptr, 3); // neither view nor box: nothing
}

TEST_F(Mouse, DisplaysOutOfRangeReadAsNothing)
{
    long n = jmonitor_getnumdisplays();
    ASSERT_GE(n, 1);
    // The rectangle starts non-zero so that a zero result proves the call wrote to it instead of
    // returning early.
    _rect r = {1, 2, 3, 4};
    jmonitor_getdisplayrect(0, n + 4, &r);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
    r = {1, 2, 3, 4};
    jmonitor_getdisplayrect(1, -1, &r);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(-1), 1.0);
    // Indexes run from 0, so n is the first one past the end.
    EXPECT_EQ(jmonitor_getdisplayscalefactor(n), 1.0);

    _rect whole, work, all;
    jmonitor_getdisplayrect(0, 0, &whole);
    jmonitor_getdisplayrect(1, 0, &work);
    jmonitor_getdisplayrect_foralldisplays(0, &all);
    EXPECT_GT(whole.width, 0);
    EXPECT_LE(work.width, whole.width);
    if (n == 1) {
        EXPECT_EQ(all.width, whole.width);
    }
    // The round trip ends on whole numbers by rounding to the nearest: 10.4 gives 10, and 20.6
    // gives 21 where truncation would give 20.
    _pt p = jmonitor_unscale_pt(jmonitor_scale_pt({10.4, 20.6}));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 21);
}

// Whether the pointer is at the screen point.
bool at(int x, int y)
{
    int px = 0, py = 0;
    jmouse_getposition_global(&px, &py);
    return px == x && py == y;
}

// Counts the movements it is told about.
struct Listener {
    // The header must stay first, because the allocated object is cast to this struct and handed
    // back as an object pointer.
    object ob;
    long moves;
    long drags;
};
vekclass *s_listener_class;

void listener_mousemove(Listener *x, void *view, _pt, long)
{
    // Movements that come with a view are left out, so the count covers just those reported with
    // none.
    if (!view)
        ++x->moves;
}
void listener_mousedrag(Listener *x, void *, _pt, long) { ++x->drags; }

TEST_F(Mouse, AGlobalListenerHearsTheRestingMouseOnceThenOnlyChanges)
{
    // The class pointer is static, so the class is registered once however often the test runs in
    // this process.
    if (!s_listener_class) {
        s_listener_class = class_new("wintest_listener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_listener_class, (method)listener_mousemove, "mousemove", ATOM_CANT, 0);
        class_addmethod(s_listener_class, (method)listener_mousedrag, "mousedrag", ATOM_CANT, 0);
    }
    auto *l = (Listener *)object_alloc(s_listener_class);
    jmouse_setposition_global(200, 200);
    // Wait for the pointer to arrive before listening; a late arrival would count as a second
    // movement.
    ASSERT_TRUE(run_until([] { return at(200, 200); }));
    globalmouse_addlistener((object *)l);
    globalmouse_addlistener((object *)l); // once only
    // Adding the listener reports the resting position at once, before the event loop runs. The
    // second add brings no further report.
    EXPECT_EQ(l->moves, 1);
    settle(120);
    EXPECT_EQ(l->moves, 1);
    jmouse_setposition_global(260, 230);
    EXPECT_TRUE(run_until([&] { return l->moves == 2; }));
    int x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 230);
    // Removed before it is freed, so the poller cannot call into a dead object. The jump to 300,
    // 300 would make the count 3 if it were still registered.
    globalmouse_removelistener((object *)l);
    jmouse_setposition_global(300, 300);
    settle(80);
    EXPECT_EQ(l->moves, 2);
    EXPECT_EQ(l->drags, 0);
    object_free(l);
}

} // namespace

namespace {

using namespace wintest;

TEST_F(Mouse, TheObjectUnderTheMouseIsTheBoxElseThePatcher)
{
    juce::Component patcherview, boxview;
    patcherview.addAndMakeVisible(boxview);
    boxview.setBounds(10, 10, 60, 20);
    object box, patcher; // only their addresses are used
    jmouse_setcomponentobject(&patcherview, JMOUSE_PATCHEROBJECT_PROPERTY, &patcher);
    jmouse_setcomponentobject(&boxview, JMOUSE_BOXOBJECT_PROPERTY, &box);
    Owner *o = make_owner(200, 150, 300, 200);
    o->content = &patcherview;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    ASSERT_TRUE(vektest::showing(patcherview));
    // Less the window's origin this is 20, 15 in the view, inside the box, which spans 10 to 70
    // across and 10 to 30 down.
    jmouse_setposition_global(200 + 20, 150 + 15);
    EXPECT_TRUE(run_until([&] { return jmouse_getobject() == (void *)&box; }));
    // This is 150, 150 in the view: outside the box but within the 300 x 200 content.
    jmouse_setposition_global(200 + 150, 150 + 150);
    EXPECT_TRUE(run_until([&] { return jmouse_getobject() == (void *)&patcher; }));
    jmouse_setposition_global(700, 10);
    EXPECT_TRUE(run_until([] { return jmouse_getobject() == nullptr; }));
    // Hidden while the two components still exist, since both are locals that the window is
    // showing.
    object_method(w, VEK_SYM("invis"));
}

} // namespace
