// The drawer's "Vek" tab: a console of its own that knows the window it
// sits in, follows that window's tab changes and closes the drawer.
#include "ui/patcherwindow/tests/frametest.h"
#include "tests/support/symbols.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/console/view/VekWindowEventViewerModel.h"
#include "ui/console/view/vekviewerbox.h"
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/menus/jmenu.h"

using namespace viewtest;
using namespace frametest;

namespace {

using vektest::S;

class DrawerConsole : public FrameTest {};

TEST_F(DrawerConsole, KnowsItsWindowFollowsItsTabsAndClosesTheDrawer)
{
    load(document({box("toggle", "a", 10, 10, 20, 20)}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    object *dc = (object *)object_attr_getobj(view(), S("drawercontroller"));
    ASSERT_NE(dc, nullptr);
    drawercontroller_clicked(dc, S("Vek"));
    object *v = drawercontroller_consoleview(dc);
    ASSERT_NE(v, nullptr);
    auto *c = (vekwindowcontroller *)object_attr_getobj(v, S("owner"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->sidebar);
    EXPECT_EQ(c->rootpatcher, patcher()) << "told by the drawer's indrawer notice";
    EXPECT_EQ(c->rootpatcherview, view());

    // showing only the current tab's patcher follows the window's tab changes
    object_handlecommand(c, S("sidebarpatchervekwindow"), 0, nullptr, nullptr);
    ASSERT_TRUE(c->currentpatcheronly);
    ASSERT_NE(c->listbox, nullptr);
    c->listbox->model->filter.single = nullptr;
    object_notify(view(), S("activetabviewchanged"), view());
    EXPECT_EQ(c->listbox->model->filter.single, patcher());

    for (const char *cmd : {"sidebarsearchbarenabler", "titleenabler", "closesidebar"})
        EXPECT_TRUE(object_commandenabled(c, S(cmd))) << cmd;
    ASSERT_TRUE(frame.isDrawerOpen());
    object_handlecommand(c, S("closesidebar"), 0, nullptr, nullptr);
    EXPECT_FALSE(frame.isDrawerOpen());
}

} // namespace
