// Row drags: the selected rows' objects go into the shared drag (those
// answering "candrag" 0 stay out), the description is the drag's own text
// form, and the real pointer dragging a row in a window starts the drag.
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/tests/dvview.h"

#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/drag/jdrag.h"

using namespace dvtest;
using namespace viewtest;

namespace {

/* A row's object: "candrag" answers its flag. */
struct DragRow {
    // Stays the first member: the code casts between object * and DragRow * on the same address.
    object ob;
    long candrag;
};
vekclass *s_dragrow = nullptr, *s_plainrow = nullptr;

void *candrag(DragRow *x) { return (void *)(t_ptr_int)x->candrag; }

// Makes the object for a row, which the caller frees with object_free. A flag of 0 or more becomes
// the "candrag" answer; a negative flag gives an object of a class without that method, so
// rowobject(0) refuses and rowobject(-1) cannot be asked.
object *rowobject(long flag)
{
    // Both classes are made together on the first call, so testing one pointer covers the two.
    if (!s_dragrow) {
        s_dragrow = class_new("dvdragrow", nullptr, nullptr, sizeof(DragRow), nullptr, 0L);
        class_addmethod(s_dragrow, (method)candrag, "candrag", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_dragrow);
        s_plainrow = class_new("dvplainrow", nullptr, nullptr, sizeof(object), nullptr, 0L);
        class_register(VEK_SYM("nobox"), s_plainrow);
    }
    if (flag < 0)
        return (object *)object_alloc(s_plainrow);
    auto *x = (DragRow *)object_alloc(s_dragrow);
    x->candrag = flag;
    return (object *)x;
}

// Four rows, r0 to r3, with a different drag answer each. Row 2 has no object and puts nothing in
// objects_, so objects_[2] belongs to row 3, not row 2.
class RowDrags : public DataViewInView {
protected:
    void SetUp() override
    {
        DataViewInView::SetUp();
        jdataview_addcolumn(x_, gensym("name"), nullptr);
        jdataview_setdragenabled(x_, 1);
        // objects that drag, one that does not, no object, one without "candrag"
        const long flags[] = {1, 0, -2, -1};
        for (long f : flags) {
            Row *r = row("r" + std::to_string(jdataview_getnumrows(x_)));
            if (f != -2)
                objects_.push_back(r->rowobject = rowobject(f));
            jdataview_addrow(x_, r);
        }
        pump();
    }
    void TearDown() override
    {
        // The base goes down first, so the objects outlive whatever can still ask for them through
        // "getrowobject". A Row holds a bare pointer and frees nothing; objects_ is the owner.
        DataViewInView::TearDown();
        for (object *o : objects_)
            object_free(o);
    }
    static juce::SparseSet<int> rows(std::initializer_list<int> list)
    {
        juce::SparseSet<int> out;
        // juce ranges exclude their end, so {r, r + 1} is the single row r.
        for (int r : list)
            out.addRange({r, r + 1});
        return out;
    }
    std::vector<object *> objects_;
};

TEST_F(RowDrags, TheDragHoldsTheObjectsOfTheRowsThatMayDrag)
{
    DataViewComponent *c = shown(view());
    ASSERT_NE(c, nullptr);
    void *s = jdataview_getnthsection(x_, 0);
    const juce::String text = c->getSectionDragSourceDescription(s, rows({0, 1, 2, 3}));
    t_jdrag *drag = jdrag_fromstring(text.toRawUTF8());
    ASSERT_NE(drag, nullptr) << "not the shared drag's text: " << text;
    // Row 1 answers 0 and row 2 has no object, so four rows leave two items, from rows 0 and 3.
    ASSERT_EQ(jdrag_itemcount(drag), 2);
    EXPECT_EQ(jdrag_getobject(drag, 0), objects_[0]);
    EXPECT_EQ(jdrag_getobject(drag, 1), objects_[2]) << "an object without \"candrag\" drags";

    // Two ways to an empty description: dragging is on but neither row qualifies, or row 0 would
    // qualify but dragging is off.
    struct Case {
        const char *what;
        std::initializer_list<int> rows;
        long enabled;
    } none[] = {{"rows that may not drag", {1, 2}, 1}, {"dragging off", {0}, 0}};
    for (const Case &k : none) {
        jdataview_setdragenabled(x_, k.enabled);
        EXPECT_TRUE(c->getSectionDragSourceDescription(s, rows(k.rows)).isEmpty()) << k.what;
    }
}

TEST_F(RowDrags, InAWindowThePointerDragsTheSelectedRow)
{
    VEKTEST_NEEDS_DISPLAY();
    object *window = nullptr;
    DataViewComponent *c = shownInWindow(&window, 4);
    ASSERT_NE(c, nullptr) << "no window showed the rows";
    HierarchicalTableListBox *list = c->getListBox();
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    const int column = (int)jdataview_colname2id(x_, gensym("name"));
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    // Row 1 goes first, so the drag of row 0 also shows that a refused one leaves nothing behind.
    for (int row : {1, 0}) { // the first may not drag
        const juce::Point<int> at =
            list->localPointToGlobal(list->getSectionCellPosition(s, column, row, true).getCentre());
        ASSERT_TRUE(input.move_to(at));
        ASSERT_TRUE(input.button(true));
        // The pointer moves in steps of 10 pixels, ending 40 right and 40 down of the press, so
        // the list sees a drag and not a click.
        for (int step = 1; step <= 4; step++)
            ASSERT_TRUE(input.move_to(at + juce::Point<int>(10 * step, 10 * step)));
        // Read while the button is still down, because the release ends the drag and its
        // description with it.
        const bool dragging = c->isDragAndDropActive();
        const juce::String text = c->getCurrentDragDescription().toString();
        ASSERT_TRUE(input.button(false));
        EXPECT_EQ(dragging, row == 0) << "row " << row;
        if (row == 0) {
            t_jdrag *drag = jdrag_fromstring(text.toRawUTF8());
            ASSERT_NE(drag, nullptr);
            EXPECT_EQ(jdrag_getobject(drag, 0), objects_[0]);
        }
        ASSERT_TRUE(vektest::run_until([&] { return !c->isDragAndDropActive(); }));
    }
    object_method(window, gensym("close"));
    pump();
}

} // namespace
