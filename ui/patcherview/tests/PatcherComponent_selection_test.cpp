// The canvas's box lists: the selection with its padding, in presentation
// and in mapping mode; hidden boxes; the auto-lock of unselected boxes.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/jbox.h"

#include <string>

using namespace viewtest;

namespace {

// The tests call the canvas directly and check the boxes behind it. Arrays that the canvas hands
// back belong to the test, which frees them.
class CanvasSelectionTest : public ViewTest {};

TEST_F(CanvasSelectionTest, BoxListsPaddingPresentationAndMappingMode)
{
    load(document({testbox("obj-1", 20, 20, 40, 22), testbox("obj-2", 20, 80, 40, 22),
                   testbox("obj-3", 20, 140, 40, 22), testbox("obj-4", 100, 20, 40, 22)}));
    pump();
    atom boxes[3];
    for (int i = 0; i < 3; i++)
        atom_setobj(boxes + i, boxnamed(("obj-" + std::to_string(i + 1)).c_str()));
    canvas()->setSelectedBoxes(3, boxes);
    long n = 0;
    atom *list = nullptr;
    // A zero count and a null list make the call allocate the array. It leaves 1 empty atom in
    // front and 2 behind, so 3 boxes give 1 + 3 + 2 = 6 atoms, with the boxes at indices 1 to 3 in
    // the order they were selected.
    ASSERT_EQ(canvas()->getSelectedBoxes(&n, &list, 1, 2), 0);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(atom_gettype(list), ATOM_NOTHING);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(atom_getobj(list + 1 + i), atom_getobj(boxes + i));
    EXPECT_EQ(atom_gettype(list + 4), ATOM_NOTHING);
    EXPECT_EQ(atom_gettype(list + 5), ATOM_NOTHING);
    atom small[2];
    atom *into = small;
    // Here n is the room in the caller's own array: 2 atoms cannot hold the 3 selected boxes.
    n = 2;
    EXPECT_EQ(canvas()->getSelectedBoxes(&n, &into, 0, 0), -1) << "the caller's list is too short";
    sysmem_freeptr(list);

    // in presentation only boxes shown there are selected
    object_attr_setchar(boxnamed("obj-2"), gensym("presentation"), 1);
    object_attr_setchar(view(), gensym("presentation"), 1);
    pump();
    // The same three boxes are passed again, but only obj-2 has the presentation attribute, so one
    // is left.
    canvas()->setSelectedBoxes(3, boxes);
    n = 0;
    ASSERT_EQ(canvas()->getSelectedBoxes(&n, &list, 0, 0), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(list), (void *)boxnamed("obj-2"));
    sysmem_freeptr(list);

    // mapping mode reports no selection
    ((t_patcherview *)view())->v_ismappingenabled = 1;
    // The list starts out non-null so that the check below proves the call clears it.
    n = 0, list = boxes;
    EXPECT_EQ(canvas()->getSelectedBoxes(&n, &list, 0, 0), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
    ((t_patcherview *)view())->v_ismappingenabled = 0;
}

TEST_F(CanvasSelectionTest, HiddenBoxesAndAutoLock)
{
    load(document({testbox("obj-1", 20, 20, 40, 22), testbox("obj-2", 20, 80, 40, 22)}));
    pump();
    // The count starts at 3 to look like a stale value; with nothing hidden the call fails and the
    // list stays null.
    long n = 3;
    atom *list = nullptr;
    EXPECT_EQ(canvas()->getHiddenBoxes(&n, &list), -1);
    EXPECT_EQ(list, nullptr);
    atom one;
    atom_setobj(&one, boxnamed("obj-2"));
    EXPECT_EQ(canvas()->setHiddenBoxes(1, &one), 0);
    ASSERT_EQ(canvas()->getHiddenBoxes(&n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(list), (void *)boxnamed("obj-2"));
    sysmem_freeptr(list);
    // An empty set replaces the former one, which shows obj-2 again.
    canvas()->setHiddenBoxes(0, nullptr);
    EXPECT_FALSE(jbox_get_hidden(boxnamed("obj-2")));

    BoxComponent *c = component("obj-1");
    EXPECT_FALSE(canvas()->getAutoLockUnselected(c));
    object_attr_setchar(view(), gensym("autolockunselected"), 1);
    EXPECT_TRUE(canvas()->getAutoLockUnselected(nullptr));
    EXPECT_TRUE(canvas()->getAutoLockUnselected(c));
    // A box that ignores clicks is exempt, even with the view's attribute on.
    object_attr_setchar(boxnamed("obj-1"), gensym("ignoreclick"), 1);
    EXPECT_FALSE(canvas()->getAutoLockUnselected(c));
}

} // namespace
