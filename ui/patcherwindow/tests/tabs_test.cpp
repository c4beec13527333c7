// A window whose patcher shows subpatchers on tabs: the frame puts a tab
// bar above the current tab's canvas, each tab's record has the view that
// shows it, and "currenttabpatcherview" answers the current tab's view.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/PatcherTabbedComponent.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_tabs.h"
#include "tests/support/ui/loop.h"

#include <string>
#include <vector>

namespace {

using viewtest::box;
using viewtest::document;

class WindowTabsTest : public frametest::FrameTest {
protected:
    _jpatcher *sub(const char *id) const { return (_jpatcher *)jbox_get_object(boxnamed(id)); }
    object *current(object *view) const
    {
        object *out = (object *)-1;
        object_method(view, gensym("currenttabpatcherview"), &out);
        return out;
    }
    std::vector<std::string> names(PatcherTabbedComponent &tabs) const
    {
        std::vector<std::string> out;
        for (const juce::String &s : tabs.getTabNames())
            out.push_back(s.toStdString());
        return out;
    }
};

TEST_F(WindowTabsTest, TheCurrentTabsViewIsTheWindowsCurrentView)
{
    load(document({box("newobj", "a", 200, 20, 60, 22, "\"text\": \"p a\""),
                   box("newobj", "c", 50, 20, 60, 22, "\"text\": \"p c\"")}));
    jpatcher_set_title((_jpatcher *)patcher(), gensym("top"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    object *root = shownView();
    EXPECT_EQ(frame->getTabHolder(), nullptr);
    EXPECT_EQ(current(root), root) << "no tabs: the window's own view";

    object_attr_setlong(sub("a"), gensym("showontab"), 1);
    object_attr_setlong(sub("c"), gensym("showontab"), 1);
    viewtest::pump();
    PatcherTabbedComponent *tabs = frame->getTabHolder();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(frame->getContentComponent(), tabs);
    EXPECT_EQ(names(*tabs), (std::vector<std::string>{"top (root)", "c", "a"}));
    EXPECT_EQ(tabs->getNumRecords(), 3);
    EXPECT_EQ(current(root), root) << "the root's tab shows the window's own view";

    tabs->setCurrentTabIndex(1);
    object *cview = current(root);
    ASSERT_NE(cview, nullptr);
    ASSERT_NE(cview, root);
    EXPECT_EQ(patcherview_get_patcher(cview), (void *)sub("c"));
    EXPECT_EQ(current(cview), cview) << "asked of the tab's own view";
    EXPECT_EQ(frame->getActivePatcherview(), cview);
    juce::Component *canvas = nullptr;
    object_method(cview, gensym("patchercomponent"), &canvas);
    EXPECT_EQ(tabs->getCurrentContentComponent(), canvas);
    EXPECT_TRUE(canvas && canvas->isShowing());

    /* renaming keeps the record and its view; removing another tab keeps the current one */
    jpatcher_set_title(sub("c"), gensym("renamed"));
    viewtest::pump();
    EXPECT_EQ(current(root), cview);
    EXPECT_EQ(names(*tabs)[1], "renamed");
    object_attr_setlong(sub("a"), gensym("showontab"), 0);
    viewtest::pump();
    EXPECT_EQ(current(root), cview);
    EXPECT_EQ(names(*tabs), (std::vector<std::string>{"top (root)", "renamed"}));

    /* a tab that shows no view */
    t_patchertabimpl *bare = patchertabimpl_new(nullptr, 1);
    tabs->addPatchertabIfNeededElseUpdateName((object *)bare);
    tabs->setCurrentTabIndex(tabs->getNumTabs() - 1);
    EXPECT_EQ(current(root), nullptr);
    tabs->updateTabs(); // the bare entry is on no list: its record goes
    EXPECT_EQ(tabs->getNumRecords(), 2);
    object_free(bare);

    /* the current tab's entry removed: the first tab after the rebuild */
    tabs->setCurrentTabIndex(1);
    object_attr_setlong((object *)patcher(), gensym("showrootpatcherontab"), 0);
    viewtest::pump();
    EXPECT_EQ(names(*tabs), std::vector<std::string>{"renamed"});
    object_attr_setlong(sub("c"), gensym("showontab"), 0);
    viewtest::pump();
    EXPECT_EQ(frame->getTabHolder(), nullptr) << "no tabs left: the canvas comes back";
    juce::Component *own = nullptr;
    object_method(root, gensym("patchercomponent"), &own);
    EXPECT_EQ(frame->getContentComponent(), own);
    EXPECT_TRUE(own && own->isShowing());
    EXPECT_EQ(current(root), root);
}

} // namespace
