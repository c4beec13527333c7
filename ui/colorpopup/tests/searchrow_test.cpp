// The console's search rows get their click areas once "clickscreen" is
// there: each lies over its label, so a press on the label reaches the row.
#include "ui/colorpopup/tests/cptest.h"

#include "ui/console/view/vekviewerbox.h"
#include "ui/console/view/searchrow.h"
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/patcherview/boxhittest.h"

using namespace cptest;

namespace {

class SearchRow : public PopupTest {};

TEST_F(SearchRow, ClickAreasLieOverTheCriterionAndValueLabels)
{
    VEKTEST_NEEDS_DISPLAY();
    vekconsoleui_init();
    vekwindowcontroller_initclass();
    vekviewerbox_initclass();
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    ASSERT_NE(c, nullptr);
    searchrow *row = vekwindowcontroller_insertsearchrow(c, nullptr);
    ASSERT_NE(row, nullptr);
    searchrow_resized(row, 0, 400);
    atom args[2];
    atom_setobj(args, c->patcher);
    atom_setsym(args + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(view, nullptr);
    const std::pair<_jbox *, _jbox *> pairs[] = {{row->criterionlabel, row->criterionscreen},
                                                 {row->valuelabel, row->valuescreen}};
    for (auto [label, screen] : pairs) {
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(object_attr_getobj(screen, gensym("listener")), (object *)row);
        _rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(label, &r);
        long hit = 0, index = 0;
        _jbox *b = nullptr;
        jpatcher_hittest(c->patcher, view, &hit, &b, &index, r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ(b, screen);
    }
    object_free(view);
    object_free(c->patcher); /* the controller goes with its patcher, on the next pass */
}

} // namespace
