// The document windows as a group: the list, the stacking order, close-all,
// iteration, the full-screen guard and the move onto the main display.
#include "ui/tests/windowtest.h"
#include "environment/shell/alerts.h"
#include "environment/questions.h"
#include "ui/windows/platform.h"

namespace {

using namespace wintest;
using WindowList = WindowTest;

object *S_vek() { return (object *)VEK_SYM("vek")->thing; }

// A top-level window that is not a document window (a console, an alert).
struct PlainWindow : juce::DocumentWindow {
    // The last base argument puts the window on the desktop at construction, so it is counted from
    // then on, though it stays hidden until setVisible.
    PlainWindow() : DocumentWindow("console", juce::Colours::grey, 0, true) { setBounds(600, 100, 200, 100); }
};

long index_of(t_jwind *w)
{
    for (long i = 0; i < jwind_getcount(); ++i)
        if (jwind_getat(i) == w)
            return i;
    // Also a harmless index to pass on, as jwind_getat answers null for -1.
    return -1;
}

TEST_F(WindowList, CountsEveryTopLevelWindowButAnswersOnlyDocumentWindows)
{
    long before = jwind_getcount();
    PlainWindow console;
    EXPECT_EQ(jwind_getcount(), before + 1);
    // The console holds this index and is counted, yet reads as null. Code that walks the list by
    // index must therefore expect null entries below the count.
    EXPECT_EQ(jwind_getat(before), nullptr);
    EXPECT_EQ(jwind_getat(-1), nullptr);
    EXPECT_EQ(jwind_getat(before + 1), nullptr);
    t_jwind *w = owner_window(make_owner());
    EXPECT_EQ(jwind_getcount(), before + 2);
    EXPECT_EQ(jwind_getat(index_of(w)), w);
    EXPECT_EQ(jwind_withnativehandle(nullptr, desktop_of(w)->getWindowHandle()), w);
    EXPECT_EQ(jwind_withnativehandle(nullptr, console.getWindowHandle()), nullptr);
}

// The patcher component inside a window, which takes the keyboard focus.
struct Content : juce::Component {
    Content() { setWantsKeyboardFocus(true); }
};

TEST_F(WindowList, NextAndPreviousFollowTheStackingOrder)
{
    Content contents[3];
    std::vector<t_jwind *> ws;
    for (int i = 0; i < 3; ++i) {
        Owner *o = make_owner(100 + 20 * i, 100 + 20 * i, 200, 100);
        o->content = &contents[i];
        ws.push_back(owner_window(o));
        object_method(ws.back(), VEK_SYM("vis"));
    }
    // The window shown last is in front, so the names run from front to back as w1, w2, w3, the
    // reverse of the order of creation.
    t_jwind *w3 = ws[0], *w2 = ws[1], *w1 = ws[2];
    // The stacking settles through the event loop, so the order is polled for before the plain
    // checks below rely on it.
    ASSERT_TRUE(run_until([&] { return jwind_gettopwindow() == w1 && jwind_getbottomwindow() == w3; }));
    EXPECT_EQ(jwind_getbottomwindow(), w3);
    EXPECT_EQ(jwind_getnext(w1), w2);
    EXPECT_EQ(jwind_getnext(w3), nullptr);
    EXPECT_EQ(jwind_getprev(w2), w1);
    EXPECT_EQ(jwind_getprev(w1), w3); // the front window's previous wraps around
    EXPECT_EQ(object_attr_getobj(w2, VEK_SYM("next")), (void *)w3);

    // A window that is not a document window behind the back-most one.
    {
        // A foreign window at the very back is not skipped: the bottom window becomes null instead
        // of w3. The inner scope destroys the console, which puts w3 at the back again for the
        // next steps.
        PlainWindow console;
        console.setVisible(true); // hidden windows are in no order
        nativewindows_putbehind(console.getWindowHandle(), desktop_of(w3)->getWindowHandle());
        EXPECT_EQ(jwind_getbottomwindow(), nullptr);
        EXPECT_EQ(jwind_getnext(w3), nullptr);
    }

    // The order becomes w2, w3, w1, which is why w1 then follows w3.
    object_method(w1, VEK_SYM("sendtoback"));
    EXPECT_TRUE(run_until([&] { return jwind_gettopwindow() == w2; }));
    EXPECT_EQ(jwind_getnext(w3), w1);
    object_method(w3, VEK_SYM("bringtofront"));
    // Coming to the front and becoming active are separate results, so both are waited for
    // together.
    EXPECT_TRUE(run_until([&] {
        return jwind_gettopwindow() == w3 && object_attr_getobj(S_vek(), VEK_SYM("activewindow")) == (void *)w3;
    }));
    EXPECT_EQ(object_attr_getobj(S_vek(), VEK_SYM("activewindow")), (void *)w3);
    EXPECT_EQ(object_attr_getlong(w3, VEK_SYM("active")), 1);
    EXPECT_EQ(object_attr_getobj(S_vek(), VEK_SYM("activenonfloatingwindow")), (void *)w3);
    object_method(w3, VEK_SYM("invis"));
    // Read without waiting: hiding the active window clears the attribute at once and does not
    // hand it to the next window in the stack.
    EXPECT_EQ(object_attr_getobj(S_vek(), VEK_SYM("activewindow")), nullptr);
    for (t_jwind *w : ws)
        object_method(w, VEK_SYM("invis")); // the contents go first
}

TEST_F(WindowList, CloseAllStopsAtTheFirstRefusal)
{
    Owner *a = make_owner(), *b = make_owner(), *c = make_owner();
    // The windows are created in the order a, b, c, which fixes their order in the list and so
    // which ones are reached before the refusal.
    for (Owner *o : {a, b, c})
        owner_window(o);
    b->dirty = 1;
    b->okclose_answer = 4; // refuses
    EXPECT_EQ(jwind_closeall(nullptr), -1);
    EXPECT_EQ(c->window, nullptr); // visited first, from the last index down
    EXPECT_NE(b->window, nullptr);
    EXPECT_NE(a->window, nullptr); // not visited
    b->okclose_answer = 2;           // don't save
    // The second pass starts over with the two windows left. The answer 2 lets b go although it is
    // dirty, and a follows, so the result is 0.
    EXPECT_EQ(jwind_closeall(nullptr), 0);
    EXPECT_EQ(a->window, nullptr);
    EXPECT_EQ(b->window, nullptr);
}

long count_owners(object *, void *arg, t_jwind *)
{
    // The argument pointer is the caller's counter. Returning 0 lets the iteration go on to the
    // next owner.
    ++*(long *)arg;
    return 0;
}

long stop_at_second(object *owner, void *arg, t_jwind *)
{
    // A non-zero answer ends the iteration and becomes its result. The counter is raised before
    // the comparison, so the second call is the one that answers with its owner.
    return ++*(long *)arg == 2 ? (long)(t_ptr_int)owner : 0;
}

TEST_F(WindowList, IterateVisitsEveryOwnerUntilAnAnswer)
{
    long n = 0;
    // With no windows there is no callback, so the counter stays 0 and so does the result.
    EXPECT_EQ(jwind_iterate(nullptr, (method)count_owners, &n), 0);
    EXPECT_EQ(n, 0);
    Owner *a = make_owner(), *b = make_owner();
    owner_window(a);
    owner_window(b);
    EXPECT_EQ(jwind_iterate(nullptr, (method)count_owners, &n), 0);
    EXPECT_EQ(n, 2);
    n = 0;
    // The second owner visited is a, the first one made, so the walk runs from the newest window
    // back, as close-all does.
    EXPECT_EQ(jwind_iterate(nullptr, (method)stop_at_second, &n), (long)(t_ptr_int)a);
}

TEST_F(WindowList, NoFullScreenWhileAWindowIsInIt)
{
    t_jwind *w = owner_window(make_owner());
    object_method(w, VEK_SYM("vis"));
    EXPECT_EQ(jwind_canfullscreen(), 1);
    object_attr_setlong(w, VEK_SYM("fullscreen"), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("fullscreen")), 1);
    // The answer is for the whole program, not for one window: a single full-screen window turns
    // it to 0 until it leaves.
    EXPECT_EQ(jwind_canfullscreen(), 0);
    object_attr_setlong(w, VEK_SYM("fullscreen"), 0);
    EXPECT_EQ(jwind_canfullscreen(), 1);
}

TEST_F(WindowList, WindowsOffTheMainDisplayMoveBackCascading)
{
    juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    std::vector<VekTopLevelWindow *> off;
    for (int i = 0; i < 3; ++i) {
        VekTopLevelWindow *d = desktop_of(owner_window(make_owner(100, 100, 200, 100)));
        // The tops lie 20, 21 and 22 pixels above the user area, so each title bar starts outside
        // it.
        d->setTopLeftPosition(area.getX() + 10, area.getY() - 20 - i);
        off.push_back(d);
    }
    VekTopLevelWindow *inside = desktop_of(owner_window(make_owner(300, 300, 200, 100)));
    // These offsets from the area's corner are shared by the calls below. A call that moves its
    // window advances both by the title height, so the next one lands further down and right.
    int dx = 100, dy = 100;
    for (VekTopLevelWindow *d : off)
        jwind_movecomponenttomainscreen(d, &dx, &dy);
    // This window is already on the display, so it keeps its place and leaves the offsets alone.
    jwind_movecomponenttomainscreen(inside, &dx, &dy);
    // Without a known native frame the title height is 75.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(off[(size_t)i]->getPosition(), area.getPosition() + juce::Point<int>(100 + 75 * i, 100 + 75 * i));
    EXPECT_EQ(inside->getPosition(), juce::Point<int>(300, 300));
    // Three moves take the offset from 100 through 175 and 250 to 325; the fourth call adds
    // nothing.
    EXPECT_EQ(dx, 100 + 3 * 75);
}

} // namespace

namespace {

using namespace wintest;

TEST_F(WindowList, QuittingStopsWhenAWindowsQuestionIsCancelled)
{
    // Closing runs from the last window made to the first, so the dirty one in the middle
    // separates what is closed from what is never reached.
    Owner *clean = make_owner(), *dirty = make_owner(), *last = make_owner();
    owner_window(clean);
    owner_window(dirty);
    owner_window(last);
    dirty->dirty = 1;
    vek_question_answer_in_advance(2); // Cancel
    wind_quit();
    EXPECT_EQ(last->window, nullptr); // closed before the question
    EXPECT_NE(dirty->window, nullptr);
    EXPECT_NE(clean->window, nullptr);
    // A cancelled quit must leave both marks at 0, or the program would go on behaving as if it
    // were shutting down.
    EXPECT_EQ(object_attr_getlong(VEK_SYM("vek")->thing, VEK_SYM("quitting")), 0);
    EXPECT_EQ(g_vek_quit, 0);
    // Drops any answer still waiting, so that a question in a later test cannot pick it up.
    vek_question_clear_answers();
}

} // namespace
