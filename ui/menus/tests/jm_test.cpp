// The kernel menu objects, the system menu facade over them and the
// menu-bar model: texts as appended, key presses per command id, the bar's
// menus and the toolkit menus built from the trees.
#include "ui/menus/sysmenu.h"
#include "ui/menus/VekMenuModel.h"

#include <gtest/gtest.h>

namespace {

std::string text_at(_jm *m, long position)
{
    char buffer[256] = "";
    jm_gettext(m, position, buffer);
    return buffer;
}

TEST(SysMenu, AppendingByTextAdjustsWhatIsShown)
{
    struct Case {
        const char *given, *shown;
    } const cases[] = {
        {"-Options", " -Options"}, {"", " "}, {"Save/S", "Save/S"}, {"1/2", "1/2"}, {"-", "-"}, {"Plain", "Plain"},
    };
    _jm *m = sysmenu_new(nullptr, "Texts");
    long position = 0;
    for (const Case &c : cases) {
        EXPECT_STREQ(sysmenu_appenditem(m, c.given), c.shown) << c.given;
        EXPECT_EQ(text_at(m, ++position), c.shown) << c.given;
    }
    sysmenu_setitem(m, 99, 0); /* outside the menu: nothing */
    sysmenu_deleteitem(m, 0);
    EXPECT_EQ(sysmenu_itemcount(m), position);
    sysmenu_dispose(m);
}

// A submenu freed before the menu that shows it leaves no item pointing
// at it.
TEST(SysMenu, AFreedSubmenuIsForgottenByItsItems)
{
    _jm *top = sysmenu_new(nullptr, "Top");
    _jm *sub = sysmenu_new(nullptr, "Sub");
    sysmenu_appenditem(top, "Holder");
    sysmenu_assignsubmenu(top, 1, sub);
    sysmenu_dispose(sub);
    EXPECT_EQ(jm_item(top, 1)->submenu, nullptr);
    sysmenu_dispose(top);
}

struct MenuModel : ::testing::Test {
    void SetUp() override { model = new VekMenuModel(); }
    void TearDown() override { delete model; }
    VekMenuModel *model = nullptr;
};

// The first definition of an id's key wins; characters are lower-cased
// and carry the command key, function keys do not.
TEST_F(MenuModel, KeyPressesPerCommandId)
{
    model->defineKeyPress(5000, 1, 'K', 1, 0);
    model->defineKeyPress(5000, 1, 'J', 0, 0);
    model->defineKeyPress(5001, 2, 16, 0, 12);
    model->defineKeyPress(5002, 0, 'X', 0, 0);
    model->defineKeyPress(5003, 1, 'x', 3, 0);
    juce::KeyPress k = model->getKeyPress(5000);
    EXPECT_EQ(k.getKeyCode(), 'k');
    EXPECT_TRUE(k.getModifiers().isCommandDown());
    EXPECT_TRUE(k.getModifiers().isShiftDown());
    juce::KeyPress f = model->getKeyPress(5001);
    EXPECT_EQ(f.getKeyCode(), juce::KeyPress::F12Key);
    EXPECT_FALSE(f.getModifiers().isCommandDown());
    EXPECT_FALSE(model->getKeyPress(5002).isValid());
    juce::KeyPress x = model->getKeyPress(5003);
    EXPECT_TRUE(x.getModifiers().isShiftDown() && x.getModifiers().isAltDown() && x.getModifiers().isCommandDown());
}

// The application menu stays out of the bar's names; an id met in two
// menus is collected once; items without an id count up from 3000.
TEST_F(MenuModel, BarNamesCommandIdsAndPlainIds)
{
    _jm *apple = jm_new(nullptr, "<apple>");
    _jm *file = jm_new(nullptr, "File");
    _jm *edit = jm_new(nullptr, "Edit");
    for (_jm *m : {file, edit}) {
        jm_setcmdid(m, jm_appenditem(m, "Copy"), 4100);
        jm_appenditem(m, "No Id");
    }
    model->insertMenu(apple);
    model->insertMenu(file);
    model->insertMenu(edit);
    EXPECT_EQ(model->getMenuBarNames(), juce::StringArray({"File", "Edit"}));
    EXPECT_EQ(model->getApplicationMenu(), apple);
    EXPECT_EQ(model->getCommandIds().size(), 1);
    juce::PopupMenu first = model->buildMenu(file, true);
    juce::PopupMenu second = model->buildMenu(edit, true);
    juce::PopupMenu::MenuItemIterator a(first), b(second);
    ASSERT_TRUE(a.next() && a.next() && b.next() && b.next());
    EXPECT_EQ(b.getItem().itemID, a.getItem().itemID + 1) << "never reset across popups";
    EXPECT_GE(a.getItem().itemID, 3000);
    juce::ApplicationCommandInfo info(4100);
    model->getCommandInfo(4100, info);
    EXPECT_EQ(info.flags & juce::ApplicationCommandInfo::isDisabled, 0) << "active while no item is built";
    EXPECT_EQ(info.flags & juce::ApplicationCommandInfo::isTicked, 0);
    for (_jm *m : {apple, file, edit})
        jm_delete(m);
    EXPECT_EQ(model->getNumMenus(), 0) << "a freed menu leaves the bar";
}

// A popup's item reads up to its "<end>" marker, in any case; the bar keeps the whole text.
TEST_F(MenuModel, APopupItemReadsUpToItsEndMarker)
{
    _jm *menu = jm_new(nullptr, "Menu");
    jm_appenditem(menu, "abc<END>def");
    jm_appenditem(menu, "ghi<end>");
    jm_appenditem(menu, "plain");
    std::vector<juce::String> popup, bar;
    for (bool popupMode : {true, false}) {
        juce::PopupMenu m = model->buildMenu(menu, popupMode);
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            (popupMode ? popup : bar).push_back(it.getItem().text);
    }
    EXPECT_EQ(popup, (std::vector<juce::String>{"abc", "ghi", "plain"}));
    EXPECT_EQ(bar[0], "abc<END>def");
    jm_delete(menu);
}

// The facade registers characters and function keys only, and a submenu
// insertion never reaches the bar.
TEST(SysMenu, ShortcutsAndInsertionReachTheCurrentBar)
{
    VekMenuModel *bar = sysmenu_getbar();
    int before = bar->getNumMenus();
    _jm *m = sysmenu_new(nullptr, "Facade");
    sysmenu_insertsubmenu(m);
    EXPECT_EQ(bar->getNumMenus(), before);
    sysmenu_setshortcut(m, 6000, 1, 0, 'q', 0, 0);
    EXPECT_FALSE(bar->getKeyPress(6000).isValid());
    sysmenu_setshortcut(m, 6001, 1, 1, 'q', 0, 0);
    EXPECT_TRUE(bar->getKeyPress(6001).isValid());
    sysmenu_insert(m, 0);
    EXPECT_EQ(bar->getNumMenus(), before + 1);
    EXPECT_EQ(sysmenu_gethelp(), -1);
    sysmenu_dispose(m);
    EXPECT_EQ(bar->getNumMenus(), before);
}

} // namespace
