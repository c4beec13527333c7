// A data view that sizes with its container asks the box holding it in the
// patcher view for its size: the box component around the view's own
// answers which box that is.
#include "ui/dataview/tests/dvview.h"

#include "patcher/jbox.h"

using namespace dvtest;

namespace {

TEST_F(DataViewInView, SizingWithTheCanvasAsksTheBoxThatHoldsTheView)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), VEK_SYM("dvtestbox"));
    ASSERT_NE(c, nullptr);
    class_addmethod(c, (method)jdataview_containersizechange, "containersizechange", ATOM_CANT, 0L);
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    jdataview_setautosizeright(x_, 1);
    ASSERT_NE(shown(view()), nullptr);
    juce::Component *canvas = nullptr;
    object_method(view(), VEK_SYM("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    canvas->setSize(canvas->getWidth() + 100, canvas->getHeight());
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect((_jbox *)box_, &r);
    EXPECT_EQ(r.width, canvas->getWidth() - 10) << "the box was not asked, or not its own";
    EXPECT_EQ(r.height, 200);
}

} // namespace
