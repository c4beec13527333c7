// The "Watchpoints" window: a row for each watchpoint, the cells' texts,
// the action menu changing the cord's watchpoint undoably, removal, and a
// window that reopens with its rectangle and column widths.
#include "ui/watchpoints/watchpoints.h"
#include "ui/dataview/jdataview.h"
#include "ui/patcherview/tests/viewtest.h"
#include "kernel/msgstack.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatchline.h"
#include "patcher/wiretap.h"
#include "tests/support/ui/loop.h"

using namespace viewtest;

namespace {

// The fixture loads a patcher with two cords out of obj-1 and talks to the viewer through its
// client messages, so the tests need no mouse and open no menu.
class WatchpointsWindow : public ViewTest {
protected:
    void SetUp() override
    {
        watchpoints_initclass();
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 150, 60, 22),
                       testbox("obj-3", 160, 150, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0)}));
        pump();
    }
    void TearDown() override
    {
        // Freeing the window's patcher makes the controller free itself as well, so the next test
        // starts with no window. This comes before the base fixture's own teardown.
        if (object *p = tapcontroller_getpatcher())
            object_free(p);
        pump();
        ViewTest::TearDown();
    }
    // Counts from 0 along the patcher's chain of cords and gives null past the last one.
    _jpatchline *line(long n)
    {
        _jpatchline *l = (_jpatchline *)jpatcher_get_firstline((_jpatcher *)patcher());
        while (n-- > 0 && l)
            l = (_jpatchline *)jpatchline_get_nextline(l);
        return l;
    }
    // Nonzero flags put a watchpoint on the cord; id 0 together with flags 0 takes it away again.
    void set_info(_jpatchline *l, t_atom_long id, t_atom_long flags)
    {
        t_atom_long v[2] = {id, flags};
        object_attr_setlong_array(l, gensym("wiretap_info"), 2, v);
    }
    t_jdataview *dv() { return (t_jdataview *)tapviewer_getdataview(tapcontroller_getviewer()); }
    // The buffer starts out empty, so a row the viewer does not know reads as an empty string.
    std::string cell(const char *col, void *row)
    {
        char text[512] = "";
        object_method(tapcontroller_getviewer(), gensym("getcelltext"), gensym(col), row, text, (void *)512);
        return text;
    }
    // Here col is the name of the setter message, such as "action_setvalue", not of the column.
    // The item is the zero-based place in the cell's menu, passed as a single atom.
    void choose(const char *col, void *row, long item)
    {
        atom a;
        atom_setlong(&a, item);
        object_method(tapcontroller_getviewer(), gensym(col), gensym(col), row, (void *)1, &a);
    }
};

TEST_F(WatchpointsWindow, ShowsARowEachWithTheirTextsAndFollowsNewAndRemovedOnes)
{
    VEKTEST_NEEDS_DISPLAY();
    set_info(line(0), 0, 1);
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    EXPECT_EQ(jdataview_getnumrows(dv()), 1);
    EXPECT_EQ(std::string(jpatcher_get_title((_jpatcher *)tapcontroller_getpatcher())->name), std::string("Watchpoints"));
    set_info(line(1), 0, 5);
    EXPECT_EQ(jdataview_getnumrows(dv()), 2);

    auto *w = (_wiretap *)jpatchline_get_wiretap(line(0));
    // The trace level is a global, so the old value is put back once the messages are through.
    long was = g_vek_trace;
    g_vek_trace = 1;
    for (const char *m : {"1 2 3", "4 5", "6"}) {
        atom *av = nullptr;
        long ac = 0;
        atom_setparse(&ac, &av, m);
        object_method(w, gensym("monitor"), gensym("list"), (void *)(t_ptr_int)ac, av);
        sysmem_freeptr(av);
    }
    g_vek_trace = was;
    EXPECT_EQ(cell("value", w), "6");
    EXPECT_EQ(cell("count", w), "3");
    // The three messages hold six atoms, of which the last four are 3 4 5 6. The newest, 6, is the
    // value; the history column shows the three before it, newest first.
    EXPECT_EQ(cell("history", w), "5 4 3");
    EXPECT_EQ(cell("classname", w), std::string(wiretap_get_senderclass(w)->name));

    // the action item of the flags, and the flags of each item
    const long items[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 4}, {4, 0}};
    // Flags 4 alone have no item of their own and fall back to item 0, whose flags are 0. That
    // pair therefore holds in one direction only and is left out here.
    for (const auto &k : items) {
        if (k[0] != 4) {
            EXPECT_EQ(tapviewer_flags_for_item(k[1]), k[0]);
        }
    }
    for (const auto &k : items)
        EXPECT_EQ(tapviewer_item_for_flags(k[0]), k[1]);

    set_info(line(1), 0, 0);
    EXPECT_EQ(jdataview_getnumrows(dv()), 1);
}

TEST_F(WatchpointsWindow, ChoosingPrintSetsFlagsFiveUndoablyAndRemovingGoesThroughTheCord)
{
    VEKTEST_NEEDS_DISPLAY();
    set_info(line(0), 0, 1);
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    void *w = jpatchline_get_wiretap(line(0));
    choose("action_setvalue", w, 4);
    EXPECT_EQ(wiretap_get_flags(w), 5);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(c, nullptr);
    jpatchercontroller_undo(c);
    // The watchpoint is asked of the cord again after the undo, so the check does not lean on the
    // earlier pointer.
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(line(0))), 1);
    choose("action_setvalue", jpatchline_get_wiretap(line(0)), 0);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(line(0))), 0);

    choose("number_setvalue", jpatchline_get_wiretap(line(0)), 0); // "Remove Watchpoint", deferred
    // The viewer puts the removal off with defer_low, so the event loop has to run before the cord
    // loses its watchpoint.
    ASSERT_TRUE(vektest::run_until([&] { return jpatchline_get_wiretap(line(0)) == nullptr; }));
    EXPECT_EQ(jdataview_getnumrows(dv()), 0);
}

TEST_F(WatchpointsWindow, ReopensWithItsRectangleAndColumnWidths)
{
    VEKTEST_NEEDS_DISPLAY();
    // the preference gives the rectangle of the window to come
    object *vek = (object *)gensym("vek")->thing;
    ASSERT_NE(vek, nullptr);
    double want[4] = {120, 90, 400, 300};
    // This differs from the built-in first rectangle, so the window takes it as it stands and is
    // not moved beside the front patcher.
    object_attr_setdouble_array(vek, gensym("tapwindow_rect"), 4, want);
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    _rect first = {0, 0, 0, 0};
    jpatcher_get_defrect((_jpatcher *)tapcontroller_getpatcher(), &first);
    EXPECT_EQ(first.x, 120);
    EXPECT_EQ(first.width, 400);
    // 140 lies within the value column's limits of 50 and 250.
    jcolumn_setwidth(jdataview_getnamedcolumn(dv(), gensym("value")), 140);
    // The controller hears of the patcher's end, saves widths and rectangle and frees itself. The
    // second show thus builds a new controller, which has to read the widths back from the
    // preference file.
    object_free(tapcontroller_getpatcher());
    pump();
    EXPECT_EQ(tapcontroller_getpatcher(), nullptr);
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dv(), gensym("value"))), 140);
    // the closed window's rectangle, as the preference reads it
    double got[4] = {0, 0, 0, 0};
    // With the window open, the getter first refreshes the remembered rectangle from the window
    // itself, so both sides describe the second window.
    object_attr_getdouble_array(vek, gensym("tapwindow_rect"), 4, got);
    _rect r = {0, 0, 0, 0};
    jpatcher_get_defrect((_jpatcher *)tapcontroller_getpatcher(), &r);
    EXPECT_EQ(r.width, got[2]);
    EXPECT_EQ(r.height, got[3]);
    EXPECT_GT(r.width, 0);
}

} // namespace
