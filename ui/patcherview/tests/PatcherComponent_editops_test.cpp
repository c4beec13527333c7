// The canvas's edit operations: Duplicate after a move, Cut and Clear of
// cords, mapping mode, which boxes can be taken out of a chain, and the
// selection summary.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/clipboard/systemclip.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <set>

using namespace viewtest;

namespace {

// The operations and the selection go through the canvas, while the helpers read the patcher
// itself, so each test checks what an edit did to the patcher's boxes and cords as well as to the
// view. Most tests load a small document, pump the message loop, select, run a menu operation and
// then count or measure.
class EditOpsTest : public ViewTest {
protected:
    // Runs before each test, so that a clipboard backend set elsewhere in the process does not
    // carry over into the copies and pastes here.
    void SetUp() override { systemclip_setbackend(nullptr); }
    // Walks the patcher's linked list, so the result keeps its order, and the tests rely on new
    // boxes coming after the old ones. The pointers are only a snapshot: take the list again after
    // anything that adds or removes boxes.
    std::vector<_jbox *> boxes() const
    {
        std::vector<_jbox *> out;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            out.push_back((_jbox *)b);
        return out;
    }
    static _rect rect(_jbox *b)
    {
        _rect r;
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Each id must name a box of the loaded document, since boxnamed gives null for one that is
    // gone. Cords are selected separately with setSelectedLines.
    void select(std::vector<const char *> ids)
    {
        std::vector<atom> av(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&av[i], boxnamed(ids[i]));
        canvas()->setSelectedBoxes((long)av.size(), av.data());
    }
    long cords() const
    {
        long n = 0;
        for (void *l = jpatcher_get_firstline((_jpatcher *)patcher()); l; l = jpatchline_get_nextline((_jpatchline *)l))
            n++;
        return n;
    }
    _jpatchercontroller *controller() const
    {
        return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    }
};

TEST_F(EditOpsTest, SecondDuplicateRepeatsTheMoveOfTheFirstCopies)
{
    load(document({testbox("obj-1", 50, 40, 40, 22), testbox("obj-2", 50, 100, 40, 22)}));
    pump();
    select({"obj-1", "obj-2"});
    canvas()->menu_dup();
    pump();
    std::vector<_jbox *> all = boxes();
    ASSERT_EQ(all.size(), 4u);
    // Without an earlier move, a copy lands 15 to the right of and 15 below its original: 50 + 15
    // = 65 and 40 + 15 = 55.
    EXPECT_EQ(rect(all[2]).x, 65);
    EXPECT_EQ(rect(all[2]).y, 55);
    ASSERT_EQ(canvas()->getSelectedBoxes().size(), 2u) << "the copies are the selection";
    // The copies are moved by setting their rectangles, with no drag on the canvas, so the next
    // Duplicate has to work out the displacement from where they stand.
    for (_jbox *b : {all[2], all[3]}) {
        _rect r = rect(b);
        r.x += 40, r.y += 10;
        jbox_set_patching_rect(b, &r);
    }
    canvas()->menu_dup();
    pump();
    all = boxes();
    ASSERT_EQ(all.size(), 6u);
    // Reads all by reference, so it sees the list fetched again after the second Duplicate. A set
    // is used because the order of the two copies does not matter here.
    auto places = [&](size_t from) {
        std::set<std::pair<double, double>> out;
        for (size_t i = from; i < from + 2; i++)
            out.insert({rect(all[i]).x, rect(all[i]).y});
        return out;
    };
    std::set<std::pair<double, double>> expected;
    // The first copy went from 65, 55 to 105, 65, so its own copy is due at 105 + 15 + 40 = 160
    // and 65 + 15 + 10 = 90.
    for (auto [x, y] : places(2))
        expected.insert({x + 15 + 40, y + 15 + 10});
    EXPECT_EQ(places(4), expected);

    select({"obj-1"}); // a new selection forgets the displacement
    canvas()->menu_dup();
    pump();
    // The plain offset again, 50 + 15; a remembered move would have put the copy at 105.
    EXPECT_EQ(rect(boxes().back()).x, 65);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Duplicate");
}

TEST_F(EditOpsTest, CutTakesBoxesOnlyAndClearTakesCords)
{
    load(document({testbox("obj-1", 20, 20, 40, 22), testbox("obj-2", 20, 100, 40, 22)},
                  {cord("obj-1", 0, "obj-2", 0)}));
    pump();
    atom line;
    atom_setobj(&line, jpatcher_get_firstline((_jpatcher *)patcher()));
    canvas()->setSelectedLines(1, &line);
    canvas()->menu_cut();
    EXPECT_EQ(cords(), 1) << "cords alone are not cut";
    // Nothing is selected again in between, so this also shows that the cut left the cord
    // selected.
    canvas()->menu_clear();
    EXPECT_EQ(cords(), 0);
    EXPECT_EQ(boxes().size(), 2u);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(cords(), 1);

    select({"obj-1", "obj-2"});
    atom_setobj(&line, jpatcher_get_firstline((_jpatcher *)patcher())); // the cord undo made again
    // Selecting cords after boxes must keep the boxes selected, as the Clear below has to take
    // both.
    canvas()->setSelectedLines(1, &line);
    canvas()->menu_clear();
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Delete") << "boxes and cords: one step";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_EQ(cords(), 1);
}

TEST_F(EditOpsTest, MappingModeDoesNothing)
{
    load(document({testbox("obj-1", 20, 20, 40, 22)}));
    pump();
    select({"obj-1"});
    // A marker text: a copy or cut that got through would replace it on the clipboard.
    systemclip_puttext("before", 6);
    ((t_patcherview *)view())->v_ismappingenabled = 1;
    canvas()->menu_copy(false);
    canvas()->menu_cut();
    canvas()->menu_paste(false);
    canvas()->menu_clear();
    canvas()->menu_dup();
    ((t_patcherview *)view())->v_ismappingenabled = 0;
    EXPECT_EQ(boxes().size(), 1u);
    // The handle belongs to the test, which starts it empty for the clipboard to fill and frees it
    // below.
    t_handle h = sysmem_newhandle(0);
    systemclip_gettext(nullptr, h);
    EXPECT_STREQ(*h, "before");
    sysmem_freehandle(h);
    // Catches what the box count alone could miss: a cut followed by a paste would leave one box
    // again, but also undo steps.
    EXPECT_EQ(jpatchercontroller_canundo(controller()), 0);
}

TEST_F(EditOpsTest, CopyAndPasteThroughTheCanvas)
{
    load(document({testbox("obj-1", 20, 20, 40, 22)}));
    pump();
    select({"obj-1"});
    canvas()->menu_copy(false);
    canvas()->menu_paste(false);
    pump();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(rect(boxes().back()).x, 35);
    ASSERT_EQ(canvas()->getSelectedBoxes().size(), 1u);
    EXPECT_EQ(canvas()->getSelectedBoxes()[0]->getBox(), (object *)boxes().back()) << "the paste is selected";
}

/* The view's boxes, in the order they were made and in their layer's
 * stacking, follow the patcher through a paste of many boxes, its undo and
 * its redo. */
TEST_F(EditOpsTest, ManyBoxesPastedUndoneAndRedoneKeepThePatchersOrder)
{
    std::vector<std::string> made;
    // Rows of ten, 50 apart across and 30 down, so boxes of 40 by 22 never overlap; the last one
    // stands at 470, 440.
    for (int i = 0; i < 150; i++) {
        char id[16];
        snprintf(id, sizeof id, "obj-%d", i + 1);
        made.push_back(testbox(id, 20 + (i % 10) * 50, 20 + (i / 10) * 30, 40, 22));
    }
    load(document(made));
    pump();
    // Child components are indexed from back to front, so this gives the stacking order. The layer
    // may hold other children, which the cast skips.
    auto stacked = [&] {
        std::vector<object *> out;
        juce::Component *layer = component("obj-1")->getParentComponent();
        for (int i = 0; i < layer->getNumChildComponents(); i++)
            if (auto *c = dynamic_cast<BoxComponent *>(layer->getChildComponent(i)))
                out.push_back(c->getBox());
        return out;
    };
    auto listed = [&] {
        std::vector<object *> out;
        for (_jbox *b : boxes())
            out.push_back((object *)b);
        return out;
    };
    // Sorted by address, so comparing it with the sorted patcher list tests which boxes the view
    // holds and not their order.
    auto viewed = [&] {
        std::vector<object *> out;
        for (const auto &c : canvas()->getBoxComponents())
            out.push_back(c->getBox());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<object *> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    canvas()->selectWithin(true, false, nullptr, false);
    ASSERT_EQ(canvas()->getSelectedBoxes().size(), 150u);
    canvas()->menu_copy(false);
    canvas()->menu_paste(false);
    pump();
    ASSERT_EQ(boxes().size(), 300u);
    EXPECT_EQ(stacked(), listed()) << "the paste stands in front, in the order it was made";
    EXPECT_EQ(canvas()->getSelectedBoxes().size(), 150u);
    jpatchercontroller_undo(controller());
    pump();
    ASSERT_EQ(boxes().size(), 150u);
    EXPECT_EQ(canvas()->getBoxComponents().size(), 150u);
    EXPECT_EQ(viewed(), sorted(listed())) << "the undo took the view's boxes of the paste, and only those";
    EXPECT_EQ(stacked(), listed());
    jpatchercontroller_redo(controller());
    pump();
    ASSERT_EQ(boxes().size(), 300u);
    // Both lists are read afresh, so the check holds even if the redo makes new box objects.
    EXPECT_EQ(viewed(), sorted(listed()));
    EXPECT_EQ(stacked(), listed());
}

TEST_F(EditOpsTest, ExtractableBoxesSitBetweenFirstInletAndOutlet)
{
    // The last two numbers given to testbox are its inlets and outlets; mid has a second outlet
    // for the case further down.
    load(document({testbox("src", 20, 20, 40, 22, 1, 2), testbox("mid", 20, 80, 40, 22, 1, 2),
                   testbox("dst", 20, 140, 40, 22, 2, 1), testbox("lone", 200, 80, 40, 22)},
                  {cord("src", 0, "mid", 0), cord("mid", 0, "dst", 0)}));
    pump();
    EXPECT_TRUE(canvas()->canBoxBeExtracted(component("mid")));
    EXPECT_FALSE(canvas()->canBoxBeExtracted(component("lone"))) << "no cords";
    EXPECT_FALSE(canvas()->canBoxBeExtracted(component("src"))) << "nothing arrives";
    // The same chain, except that mid now feeds dst from its second outlet.
    load(document({testbox("src", 20, 20, 40, 22, 1, 2), testbox("mid", 20, 80, 40, 22, 1, 2),
                   testbox("dst", 20, 140, 40, 22, 2, 1)},
                  {cord("src", 0, "mid", 0), cord("mid", 1, "dst", 0)}));
    pump();
    EXPECT_FALSE(canvas()->canBoxBeExtracted(component("mid"))) << "a cord leaves from outlet 1";
}

TEST_F(EditOpsTest, SelectionSummaryCountsWhatIsSelected)
{
    load(document({testbox("obj-1", 20, 20, 40, 22), testbox("obj-2", 20, 100, 40, 22),
                   testbox("obj-3", 100, 100, 40, 22)},
                  {cord("obj-1", 0, "obj-2", 0)}));
    pump();
    object_attr_setlong(boxnamed("obj-2"), gensym("hidden"), 1);
    object_attr_setlong(boxnamed("obj-1"), gensym("ignoreclick"), 1);
    select({"obj-1", "obj-2"});
    _pvselinfo info{};
    info.unused9 = 77;
    canvas()->menu_selectioninfo(&info);
    EXPECT_EQ(info.boxcount, 2);
    // The cord joins two selected boxes but is not selected itself, so it does not count.
    EXPECT_EQ(info.linecount, 0);
    EXPECT_EQ(info.hiddenboxes, 1);
    // Only obj-2 counts: obj-1 ignores clicks, and being hidden does not make obj-2 unclickable.
    EXPECT_EQ(info.clickableboxes, 1);
    EXPECT_EQ(info.sameclass, 1);
    EXPECT_EQ(info.unused9, 77) << "field 9 is left alone";
    canvas()->deselectAll();
    // The same struct is passed again with sameclass still 1, so the call has to write the 0
    // itself.
    canvas()->menu_selectioninfo(&info);
    EXPECT_EQ(info.sameclass, 0);
    _jrgba colour;
    EXPECT_EQ(canvas()->getColorOfSelection(&colour), 0);
}

} // namespace

#include "kernel/files/loader.h"

namespace {

// Reports Shift as held, so the test needs no real keyboard.
long shift_down() { return 1; }

TEST_F(EditOpsTest, ShiftClearTakesTheBoxOutOfItsChainInOneStep)
{
    load(document({testbox("src", 20, 20, 40, 22, 1, 2), testbox("mid", 20, 80, 40, 22, 1, 2),
                   testbox("dst", 20, 140, 40, 22, 2, 1)},
                  {cord("src", 0, "mid", 0), cord("mid", 0, "dst", 0)}));
    pump();
    _jpatcher *p = (_jpatcher *)patcher();
    _jpatchline *in = jpatcher_getpatchline(p, boxnamed("src"), 0, boxnamed("mid"), 0);
    ASSERT_NE(in, nullptr);
    // Gives the cord into mid a corner at 60, 50, to be looked for later on the cord that replaces
    // it.
    atom corners[2];
    atom_setfloat(corners, 60), atom_setfloat(corners + 1, 50);
    object_attr_setvalueof(in, gensym("midpoints"), 2, corners);

    // The struct lives on this test's stack, so the interface must be unset before the test
    // returns; no ASSERT stands between the two calls that could leave early.
    vek_loading_interface keys = {};
    keys.shiftkeydown = shift_down;
    loading_set_interface(&keys);
    select({"mid"});
    canvas()->menu_clear();
    loading_set_interface(nullptr);

    EXPECT_EQ(boxnamed("mid"), nullptr);
    _jpatchline *joined = jpatcher_getpatchline(p, boxnamed("src"), 0, boxnamed("dst"), 0);
    ASSERT_NE(joined, nullptr) << "source and destination are joined";
    EXPECT_EQ(cords(), 1);
    double m[2] = {0, 0};
    // Two values are one corner, so the joined cord has taken over the bend of the cord that
    // arrived at mid.
    EXPECT_EQ(object_attr_getdouble_array(joined, gensym("midpoints"), 2, m), 2);
    EXPECT_EQ(m[0], 60);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Extract");
    // A single undo has to bring back mid and both its cords and also remove the joined one.
    jpatchercontroller_undo(controller());
    EXPECT_NE(boxnamed("mid"), nullptr);
    EXPECT_EQ(cords(), 2);
    EXPECT_EQ(jpatcher_getpatchline(p, boxnamed("src"), 0, boxnamed("dst"), 0), nullptr);
}

} // namespace
