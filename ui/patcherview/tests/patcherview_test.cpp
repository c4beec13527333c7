// The view object: creation from a patcher, showing and hiding, the
// attributes it answers, and what its lifetime leaves in the patcher.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace viewtest;

namespace {

class PatcherViewTest : public ViewTest {};

TEST_F(PatcherViewTest, ShowingAFreshlyLoadedPatcherLeavesItClean)
{
    // The saved width is not the one the text needs: showing re-fits it.
    load(document({box("newobj", "obj-1", 20, 20, 30, 22, "\"text\": \"print a-rather-long-name\""),
                   box("message", "obj-2", 20, 60, 50, 22, "\"text\": \"hello\"")},
                  {cord("obj-2", 0, "obj-1", 0)}));
    patcherview_dovisible(view(), 0);
    pump();
    EXPECT_EQ(object_attr_getchar(patcher(), gensym("dirty")), 0);
    EXPECT_EQ(object_attr_getchar(view(), gensym("visible")), 1);
}

} // namespace
