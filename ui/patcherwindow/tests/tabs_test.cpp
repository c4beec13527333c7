// A window whose patcher shows subpatchers on tabs: the frame puts a tab
// bar above the current tab's canvas, each tab's record has the view that
// shows it, and "currenttabpatcherview" answers the current tab's view.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/PatcherTabbedComponent.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_tabs.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "patcher/controller/jpatchercontroller.h"

#include <string>
#include <vector>

namespace {

using viewtest::box;
using viewtest::document;

class WindowTabsTest : public frametest::FrameTest {
protected:
    // The patcher inside a "p" box, reached through the box's scripting id. The box must exist.
    _jpatcher *sub(const char *id) const { return (_jpatcher *)jbox_get_object(boxnamed(id)); }
    object *current(object *view) const
    {
        // Starts at -1, so a view that doesn't answer the message can't be mistaken for one that
        // answers null, which is a result checked below.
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
    // a is written first but stands further right, at x 200 against 50, and the tabs are expected
    // as c, then a.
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
    // The tabs are brought up to date while messages are handled, so the frame is asked only after
    // pumping.
    viewtest::pump();
    PatcherTabbedComponent *tabs = frame->getTabHolder();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(frame->getContentComponent(), tabs);
    EXPECT_EQ(names(*tabs), (std::vector<std::string>{"top (root)", "c", "a"}));
    EXPECT_EQ(tabs->getNumRecords(), 3);
    EXPECT_EQ(current(root), root) << "the root's tab shows the window's own view";

    // Index 0 is the root's tab, so 1 is c.
    tabs->setCurrentTabIndex(1);
    object *cview = current(root);
    ASSERT_NE(cview, nullptr);
    ASSERT_NE(cview, root);
    EXPECT_EQ(patcherview_get_patcher(cview), (void *)sub("c"));
    // Either view may be asked: the root's and the tab's own give the same answer.
    EXPECT_EQ(current(cview), cview) << "asked of the tab's own view";
    EXPECT_EQ(frame->getActivePatcherview(), cview);
    juce::Component *canvas = nullptr;
    object_method(cview, gensym("patchercomponent"), &canvas);
    // The tab shows the canvas of the view itself, so content and view can't drift apart.
    EXPECT_EQ(tabs->getCurrentContentComponent(), canvas);
    EXPECT_TRUE(canvas && canvas->isShowing());

    /* renaming keeps the record and its view; removing another tab keeps the current one */
    jpatcher_set_title(sub("c"), gensym("renamed"));
    viewtest::pump();
    // The same pointer as before the renaming. A view made anew would lose whatever state the old
    // one had.
    EXPECT_EQ(current(root), cview);
    EXPECT_EQ(names(*tabs)[1], "renamed");
    object_attr_setlong(sub("a"), gensym("showontab"), 0);
    viewtest::pump();
    EXPECT_EQ(current(root), cview);
    EXPECT_EQ(names(*tabs), (std::vector<std::string>{"top (root)", "renamed"}));

    /* a tab that shows no view */
    t_patchertabimpl *bare = patchertabimpl_new(nullptr, 1);
    // An entry made by hand that no patcher knows of. It is added at the end, so the last index
    // selects it.
    tabs->addPatchertabIfNeededElseUpdateName((object *)bare);
    tabs->setCurrentTabIndex(tabs->getNumTabs() - 1);
    EXPECT_EQ(current(root), nullptr);
    tabs->updateTabs(); // the bare entry is on no list: its record goes
    EXPECT_EQ(tabs->getNumRecords(), 2);
    // Freed only after updateTabs has dropped its record, so that no record points to a freed
    // entry.
    object_free(bare);

    /* the current tab's entry removed: the first tab after the rebuild */
    tabs->setCurrentTabIndex(1);
    // Takes away the root's tab and leaves c's alone. One subpatcher's tab is enough to keep the
    // tab bar, so tabs may still be used on the next lines.
    object_attr_setlong((object *)patcher(), gensym("showrootpatcherontab"), 0);
    viewtest::pump();
    EXPECT_EQ(names(*tabs), std::vector<std::string>{"renamed"});
    // With the last tab gone the frame gives up its tab holder, so tabs must not be used after
    // this.
    object_attr_setlong(sub("c"), gensym("showontab"), 0);
    viewtest::pump();
    EXPECT_EQ(frame->getTabHolder(), nullptr) << "no tabs left: the canvas comes back";
    juce::Component *own = nullptr;
    object_method(root, gensym("patchercomponent"), &own);
    EXPECT_EQ(frame->getContentComponent(), own);
    EXPECT_TRUE(own && own->isShowing());
    EXPECT_EQ(current(root), root);
}

TEST_F(WindowTabsTest, DeletingTheCurrentTabsBoxTakesItsTabAndViewAway)
{
    load(document({box("newobj", "a", 200, 20, 60, 22, "\"text\": \"p a\""),
                   box("newobj", "c", 50, 20, 60, 22, "\"text\": \"p c\"")}));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    object_attr_setlong(sub("a"), gensym("showontab"), 1);
    object_attr_setlong(sub("c"), gensym("showontab"), 1);
    viewtest::pump();
    PatcherTabbedComponent *tabs = frame->getTabHolder();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentTabIndex(1);
    // The box goes while its subpatcher's view is the one on show, so the frame has to find
    // another current tab.
    jpatcher_deleteobj((_jpatcher *)patcher(), boxnamed("c"));
    viewtest::pump();
    // The root's tab and a's are left.
    ASSERT_EQ(tabs->getNumTabs(), 2);
    EXPECT_EQ(tabs->getNumRecords(), 2);
    EXPECT_EQ(current(shownView()), shownView()) << "the first tab";
    // This would leave just the root's tab, and that alone doesn't keep the tab bar, unlike a
    // single subpatcher's tab.
    jpatcher_deleteobj((_jpatcher *)patcher(), boxnamed("a"));
    viewtest::pump();
    EXPECT_EQ(frame->getTabHolder(), nullptr);
}

// Heard by a client of the window's own view.
std::vector<object *> s_activated;
// Keeps the view that comes as the data of "activetabviewchanged" and passes over other
// notifications.
void *heard_notify(object *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("activetabviewchanged"))
        s_activated.push_back((object *)data);
    return nullptr;
}

TEST_F(WindowTabsTest, ClickedTabsActivateTheirViewsAndGiveBackTheirFocus)
{
    load(document({box("newobj", "a", 200, 20, 60, 22, "\"text\": \"p a\""),
                   box("newobj", "h", 250, 20, 60, 22, "\"text\": \"p h\"")}));
    PatcherFrameComponent *frame = showFramed();
    vektest::XInput x;
    // Real clicks need an X display. Skipping here comes before the client is made and attached,
    // so nothing has to be undone.
    if (!frame || !x.ready())
        GTEST_SKIP() << "no display";
    object *root = shownView();
    // Looked up first so that a second run in the same process reuses the registered class.
    if (!class_findbyname(gensym("nobox"), gensym("ft_tabclient"))) {
        vekclass *c = class_new("ft_tabclient", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, (method)heard_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    object *client = (object *)object_alloc(class_findbyname(gensym("nobox"), gensym("ft_tabclient")));
    // Attaching makes the client hear what the root view notifies; it is detached again before it
    // is freed.
    object_attach_byptr(client, root);
    // The title is what makes h's tab a menu button, so it is set before the tabs are made.
    jpatcher_set_title(sub("h"), gensym("?"));
    object_attr_setlong(sub("a"), gensym("showontab"), 1);
    object_attr_setlong(sub("h"), gensym("showontab"), 1);
    viewtest::pump();
    PatcherTabbedComponent *tabs = frame->getTabHolder();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getNumTabs(), 3);
    // Worked out at each call, in screen coordinates, because a button can move when the tabs are
    // rebuilt.
    auto centre = [&](int i) { return tabs->getTabbedButtonBar().getTabButton(i)->getScreenBounds().getCentre(); };

    s_activated.clear();
    ASSERT_TRUE(x.click(centre(1)));
    // A click comes back through the display's event queue, so the tab change has to be waited
    // for.
    ASSERT_TRUE(vektest::run_until([&] { return tabs->getCurrentTabIndex() == 1; }));
    object *aview = current(root);
    // The whole list is compared, so a second notification for one click would fail too.
    EXPECT_EQ(s_activated, std::vector<object *>{aview}) << "the clicked tab's view";
    object *holder = nullptr;
    object_method(root, gensym("getholder"), &holder);
    // The click also makes this window the active one, which the application object names by its
    // holder.
    EXPECT_EQ(object_attr_getobj(gensym("vek")->thing, gensym("activewindow")), holder);
    juce::Component *canvas = nullptr;
    object_method(aview, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    juce::Component field; // takes the focus when clicked, which the canvas would not give it
    field.setWantsKeyboardFocus(true);
    object_method(aview, gensym("setchildcomponent"), &field);
    field.setBounds(10, 10, 30, 30);
    ASSERT_TRUE(x.click(field.getScreenBounds().getCentre()));
    // The result isn't looked at here; the assertion on the focused component below reports a
    // timeout.
    vektest::run_until([&] { return field.hasKeyboardFocus(false); });
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_EQ(focused, &field) << "a click inside the tab's canvas";
    // Leaves a's tab and comes back, so the focus must have been kept for the tab while the root
    // was shown.
    ASSERT_TRUE(x.click(centre(0)));
    ASSERT_TRUE(vektest::run_until([&] { return tabs->getCurrentTabIndex() == 0; }));
    EXPECT_EQ(s_activated.back(), root);
    ASSERT_TRUE(x.click(centre(1)));
    ASSERT_TRUE(vektest::run_until([&] { return tabs->getCurrentTabIndex() == 1; }));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), focused) << "the focus comes back";

    /* "?" opens the see-also menu on the press and never becomes current */
    int popped = 0;
    // Answers in place of a menu on screen. The comma expression counts the menu and returns 0,
    // the result of a menu closed without a choice.
    vekpopup_setanswerer([&](const juce::PopupMenu &) { return ++popped, 0; });
    ASSERT_TRUE(x.move_to(centre(2)));
    // The press and the release are sent apart, so the count shows that the menu opens before the
    // button is let go.
    ASSERT_TRUE(x.button(true));
    EXPECT_EQ(popped, 1);
    ASSERT_TRUE(x.button(false));
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1);

    /* a popup click on the bar: the root's tab, ticked while shown, switched off, undoably */
    std::vector<std::pair<std::string, bool>> items;
    // Notes each item's text and tick, then returns 1 to choose the item as a user would.
    vekpopup_setanswerer([&](const juce::PopupMenu &menu) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.emplace_back(it.getItem().text.toStdString(), it.getItem().isTicked);
        return 1;
    });
    // Button 3 is the right button in X, which JUCE treats as a popup click.
    ASSERT_TRUE(x.click(centre(1), 3));
    // The answerer holds references to locals of this test, so it is taken out before they go.
    vekpopup_setanswerer(nullptr);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{{"Show Root Patcher on Tab", true}}));
    viewtest::pump();
    EXPECT_EQ(object_attr_getlong(patcher(), gensym("showrootpatcherontab")), 0);
    EXPECT_EQ(tabs->getNumTabs(), 2);
    // The switch went through the patcher's undo history, so one undo brings back the attribute
    // and the root's tab: 3 tabs, then 2, then 3.
    jpatchercontroller_undo((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()));
    viewtest::pump();
    EXPECT_EQ(object_attr_getlong(patcher(), gensym("showrootpatcherontab")), 1);
    EXPECT_EQ(tabs->getNumTabs(), 3);
    // Detached first, so that the root view doesn't keep a freed client to notify.
    object_detach_byptr(client, root);
    object_free(client);
    // The field is a local of this test, so it is taken out of its parent before it is destroyed.
    if (field.getParentComponent())
        field.getParentComponent()->removeChildComponent(&field);
}

} // namespace
