// The drawer's "Inspector" tab: the window's own inspector in the drawer,
// following the view's selection, empty with nothing selected, and the
// view state its one inspected box keeps for the next time.
#include "ui/patcherwindow/tests/frametest.h"
#include "tests/support/symbols.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/inspector/inspector_internal.h"
#include "patcher/accessors.h"
#include "kernel/sysmem.h"
#include "tests/support/ui/loop.h"
#include "patcher/objectlist.h"

using namespace viewtest;
using namespace frametest;

namespace {

using vektest::S;

class SidebarInspector : public FrameTest {
protected:
    void SetUp() override
    {
        load(document({box("toggle", "a", 10, 10, 20, 20), box("toggle", "b", 10, 40, 20, 20),
                       box("comment", "c", 10, 70, 60, 20)}));
        frame_ = &frameAround(400, 300);
        dc_ = (object *)object_attr_getobj(view(), S("drawercontroller"));
    }
    // Replaces the whole selection with the named boxes, one object atom for each. An empty list
    // clears it.
    void select(std::initializer_list<const char *> ids)
    {
        std::vector<atom> av;
        for (const char *id : ids) {
            atom a;
            atom_setobj(&a, boxnamed(id));
            av.push_back(a);
        }
        object_attr_setvalueof(view(), S("selectedboxes"), (long)av.size(), av.data());
    }
    object *sidebar()
    {
        // The drawer's inspector is looked up by the view's holder, or by the view itself when no
        // holder is answered. It is looked up anew on each call, which lets a test check that the
        // window keeps the same one.
        object *holder = nullptr;
        object_method(view(), S("getholder"), &holder);
        return inspectorcontroller_sidebar(holder ? holder : view());
    }
    // The inspected boxes' ids ("" for an empty inspector).
    std::string inspected()
    {
        // No inspector and an inspector of nothing both give "", so a test that must tell them
        // apart asks for the inspector itself.
        t_jinspector *x = inspectorcontroller_getinspector(sidebar());
        std::string out;
        if (!x)
            return out;
        long n = 0;
        atom *av = nullptr;
        objectlist_toatoms(x->inspectees, &n, &av);
        // Ids come out in the order of the inspected list, such as "a|c". An inspected object that
        // is none of the three boxes, such as the patcher, adds nothing.
        for (long i = 0; i < n; i++)
            for (const char *id : {"a", "b", "c"})
                if (atom_getobj(av + i) == (void *)boxnamed(id))
                    out += std::string(out.empty() ? "" : "|") + id;
        // The atom array was made for this call and is released here; the objects it points to are
        // left alone.
        sysmem_freeptr(av);
        return out;
    }
    static long shown_rows(t_jinspector *x)
    {
        t_attreditor **rows = nullptr;
        const long n = jinspector_getviewrows(x, &rows);
        // Only the count is wanted. The array goes back, the row editors in it stay the
        // inspector's.
        sysmem_freeptr(rows);
        return n;
    }
    PatcherFrameComponent *frame_ = nullptr;
    object *dc_ = nullptr;
};

TEST_F(SidebarInspector, TheTabShowsTheInspectorInTheDrawerFollowingTheSelection)
{
    ASSERT_NE(dc_, nullptr);
    drawercontroller_clicked(dc_, S("Inspector"));
    object *c = sidebar();
    ASSERT_NE(c, nullptr);
    object *shown = (object *)object_attr_getobj(dc_, S("activeview"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(frame_->isDrawerOpen());
    juce::Component *content = nullptr;
    object_method(shown, S("getcomponent"), &content);
    // The drawer holds the very component of the active view, not a copy or a wrapper around it.
    EXPECT_EQ(frame_->getDrawer()->getContentComponent(), content);
    EXPECT_EQ(patcherview_get_patcher(shown), inspectorcontroller_getpatcher(c));
    EXPECT_EQ(inspected(), "") << "nothing selected: an empty inspector";

    select({"a"});
    EXPECT_EQ(inspected(), "a");
    // the inspector fills the drawer below its tab bar
    _rect fill = {0, 0, 0, 0};
    // The box gets its size while messages are handled, so the condition is polled. On a timeout
    // the message prints the last sizes seen.
    ASSERT_TRUE(vektest::run_until([&] {
        jbox_get_patching_rect(inspectorcontroller_getbox(c, 2), &fill);
        return fill.width > 0 && (int)fill.width == content->getWidth() &&
               (int)(fill.y + fill.height) == content->getHeight();
    })) << fill.width << " x " << fill.height << " in " << content->getWidth() << " x " << content->getHeight();
    EXPECT_EQ(fill.y, 30);
    // A toggle and a comment, so the selection has no single class that the title could name.
    select({"a", "c"});
    EXPECT_EQ(inspected(), "a|c");
    EXPECT_STREQ(jpatcher_get_title(inspectorcontroller_getpatcher(c))->name, "inspector")
        << "two classes: the drawer's inspector names none";
    select({"b"});
    EXPECT_EQ(inspected(), "b");
    EXPECT_EQ(c, sidebar()) << "one inspector a window";
    EXPECT_NE(c, inspectorcontroller_global());
    select({});
    EXPECT_EQ(inspected(), "");

    // "sidebarpatcherinspector" shows the patcher with nothing selected
    ASSERT_TRUE(object_commandenabled(c, S("sidebarpatcherinspector")));
    // The command works as a switch: sent once it inspects the patcher, sent again it goes back to
    // the empty inspector.
    object_method_typed(c, S("sidebarpatcherinspector"), 0, nullptr, nullptr);
    t_jinspector *x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    // Compared directly because inspected() has no id for the patcher and would answer "".
    EXPECT_EQ(objectlist_getfirst(x->inspectees), patcher());
    object_method_typed(c, S("sidebarpatcherinspector"), 0, nullptr, nullptr);
    EXPECT_EQ(inspected(), "");

    // a hidden drawer view does not follow; shown again, it catches up
    drawercontroller_clicked(dc_, S("Vek"));
    // The selection changes while another tab has the drawer, so the inspector still has its old,
    // empty list until its tab is clicked again.
    select({"a"});
    EXPECT_EQ(inspected(), "");
    drawercontroller_clicked(dc_, S("Inspector"));
    EXPECT_EQ(inspected(), "a");
    EXPECT_EQ(object_attr_getobj(dc_, S("activeview")), shown) << "the same view the second time";

    // an edit in the drawer is undone through it, on the window's patcher
    x = inspectorcontroller_getinspector(c);
    t_attreditor *row = jinspector_getrow(x, S("patching_rect"));
    ASSERT_NE(row, nullptr);
    atom r[4];
    // Gives 100, 100, 20, 20. The box began at 10, 10 with the same size, so only its position
    // changes and x alone shows both the edit and its undoing.
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 100 : 20);
    jinspector_editvalue(x, row, 4, r);
    _rect moved = {0, 0, 0, 0};
    jbox_get_patching_rect(boxnamed("a"), &moved);
    EXPECT_EQ(moved.x, 100);
    ASSERT_TRUE(object_commandenabled(c, S("undo")));
    // Undo is sent to the drawer's controller, yet it is the box in the window's patcher that goes
    // back to 10.
    object_handlecommand(c, S("undo"), 0, nullptr, nullptr);
    jbox_get_patching_rect(boxnamed("a"), &moved);
    EXPECT_EQ(moved.x, 10);

    // "closesidebar" closes the drawer; the free-standing inspector has none
    EXPECT_FALSE(object_commandenabled(inspectorcontroller_global(), S("closesidebar")));
    ASSERT_TRUE(object_commandenabled(c, S("closesidebar")));
    object_handlecommand(c, S("closesidebar"), 0, nullptr, nullptr);
    EXPECT_FALSE(frame_->isDrawerOpen());
}

TEST_F(SidebarInspector, AnInspectedBoxKeepsItsFilterTabAndHeaderForTheNextTime)
{
    ASSERT_NE(dc_, nullptr);
    select({"a"});
    drawercontroller_clicked(dc_, S("Inspector"));
    object *c = sidebar();
    ASSERT_NE(inspectorcontroller_getinspector(c), nullptr);
    // Box 0 holds the tabs, and the int chooses tab 3, read back below as "activetab". The cast
    // makes the number as wide as the pointer argument it travels in.
    object_method(inspectorcontroller_getbox(c, 0), S("int"), (void *)(t_ptr_int)3);
    object_method(c, S("performsearch"), "col");
    object_method_typed(c, S("showheader"), 0, nullptr, nullptr);
    t_jinspector *x = inspectorcontroller_getinspector(c);
    const long rows = shown_rows(x);
    // Without this the later comparison of row counts could pass with two empty lists.
    EXPECT_GT(rows, 0);

    select({"b"});
    x = inspectorcontroller_getinspector(c);
    // Sent while b is inspected, so it must not disturb the header a has kept.
    object_method_typed(c, S("showheader"), 0, nullptr, nullptr);
    // A null filter and an empty one both count as unfiltered.
    EXPECT_EQ(x->filtertext ? std::string(x->filtertext->name) : "", "") << "another box starts unfiltered";
    select({"a"});
    x = inspectorcontroller_getinspector(c);
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x->filtertext->name, "col");
    EXPECT_EQ(object_attr_getlong(inspectorcontroller_getbox(c, 0), S("activetab")), 3);
    // The same count as before shows that the kept filter and tab are applied to the rows, not
    // just remembered.
    EXPECT_EQ(shown_rows(x), rows);
    EXPECT_NE(jdataview_getcolumnheaderheight(x->dv), 0);

    // two boxes keep nothing: b comes back as it was left alone
    select({"a", "b"});
    // The filter is typed while two boxes are inspected, so neither a nor b may take it over; b
    // alone is then looked at.
    object_method(c, S("performsearch"), "zzz");
    select({"b"});
    x = inspectorcontroller_getinspector(c);
    EXPECT_EQ(x->filtertext ? std::string(x->filtertext->name) : "", "");
}

} // namespace
