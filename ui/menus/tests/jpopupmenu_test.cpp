// Popup menus of the drawing API: what a caller's items become, the
// numbered styles and colours of a menu's own look, and a command-model
// menu turned into a popup whose chosen id dispatches like the bar's.
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/menus/tests/menutest.h"
#include "ui/menus/VekMenuModel.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

std::vector<juce::PopupMenu::Item> items_of(const juce::PopupMenu &m)
{
    std::vector<juce::PopupMenu::Item> out;
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        out.push_back(it.getItem());
    return out;
}

struct Popup : ::testing::Test {
    void SetUp() override { popup = jpopupmenu_create(); }
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        jpopupmenu_destroy(popup);
    }
    t_jpopupmenu *popup = nullptr;
};

TEST_F(Popup, ItemsShortcutsAndTheAnswer)
{
    _jrgba red = {1, 0, 0, 1};
    jpopupmenu_additem(popup, 7, "Seven", &red, 1, 0, nullptr);
    jpopupmenu_additemwithshortcut(popup, 8, "Eight", nullptr, 0, 1, nullptr, nullptr, "cmd k");
    jpopupmenu_addseperator(popup);
    jpopupmenu_addheader(popup, "Head");
    t_jpopupmenu *sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 9, "Nine", nullptr, 0, 0, nullptr);
    jpopupmenu_addsubmenu_owned(popup, "More", sub, 0);
    std::vector<juce::PopupMenu::Item> items = items_of(popup->menu);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].isTicked);
    EXPECT_EQ(items[0].colour, juce::Colours::red);
    EXPECT_FALSE(items[1].isEnabled);
    juce::KeyPress k('k', juce::ModifierKeys::commandModifier, 'k');
    EXPECT_EQ(items[1].shortcutKeyDescription, "shortcut: " + k.getTextDescription());
    EXPECT_TRUE(items[2].isSeparator);
    EXPECT_TRUE(items[3].isSectionHeader);
    ASSERT_NE(items[4].subMenu, nullptr);

    int shown = 0;
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        shown = (int)items_of(m).size();
        return 0;
    });
    EXPECT_EQ(jpopupmenu_popup(popup, {10, 10}, 0), 0) << "dismissed";
    EXPECT_EQ(shown, 5);
    vekpopup_setanswerer([](const juce::PopupMenu &) { return 7; });
    EXPECT_EQ(jpopupmenu_popup_belowrect(popup, {10, 10, 50, 20}, 7), 7);
}

TEST_F(Popup, StylesAndColoursChangeOnlyThisMenusLook)
{
    JPopupMenuLookAndFeel &look = *popup->look;
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
    EXPECT_TRUE(look.getPopupMenuFont().isBold());
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 10.5f);
    EXPECT_DOUBLE_EQ(look.menuItemHeightFactor, 1.5);
    jpopupmenu_setstandardstyle(popup, 2, 24, 0);
    EXPECT_DOUBLE_EQ(look.menuItemHeightFactor, 1.4);
    EXPECT_EQ(look.menuItemMargin, 24);
    EXPECT_EQ(look.menuStyle, 2);
    {
        PostCapture posts;
        jpopupmenu_setstandardstyle(popup, 9, 0, 0);
        EXPECT_TRUE(posts.contains("no menu style 9 defined"));
        EXPECT_EQ(look.menuStyle, 2) << "an unknown style changes nothing";
    }
    _jrgba white = {1, 1, 1, 1}, none = {0, 0, 0, 0}, blue = {0, 0, 1, 1};
    jpopupmenu_setcolors(popup, white, blue, white, white);
    jpopupmenu_setcolors(popup, none, none, none, none);
    EXPECT_EQ(look.findColour(VekLookAndFeel::popupMenuBackgroundColourId), juce::Colours::blue)
        << "a colour of alpha 0 keeps the slot";
    EXPECT_EQ(look.findColour(juce::PopupMenu::textColourId), juce::Colours::white);
    jpopupmenu_setfixedwidth(popup, 120);
    EXPECT_EQ(look.getMinimumItemWidth(), 120);
    t_jpopupmenu *other = jpopupmenu_create();
    EXPECT_NE(other->look->findColour(VekLookAndFeel::popupMenuBackgroundColourId), juce::Colours::blue);
    jpopupmenu_destroy(other);
    EXPECT_GT(jpopupmenu_standardstyle_fontheight(0), 0);
}

// A command-model menu as a popup: ids, greyed and ticked items,
// separators and submenus; the chosen id dispatches to the command.
TEST_F(Popup, CommandModelMenusBecomePopupsThatDispatch)
{
    Recorder *rec = recorder_new();
    recorder_listen({"pp_go"});
    {
        Bound target("pp_target", rec);
        command("pp_go", "Go", "pp_target");
        command("pp_off", "Off", "pp_target");
        command("pp_mark", "Mark", "pp_target", JCOMMAND_CHECKED);
        t_jmenu *sub = menu("pp_sub", "Sub", {"pp_go"});
        t_jmenu *m = menu("pp_menu", "Popup", {"pp_go", "pp_off", "-", "pp_mark", "pp_sub"});
        jmenu_command_enable(gensym("pp_off"), 0);
        t_jpopupmenu *p = jpopupmenu_makefromjmenu_idbased(m, nullptr, nullptr);
        std::vector<juce::PopupMenu::Item> items = items_of(p->menu);
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].itemID, (*m->items)[0]->id);
        EXPECT_EQ(items[0].text, "Go");
        EXPECT_FALSE(items[1].isEnabled) << "disabled in the model: greyed";
        EXPECT_TRUE(items[2].isSeparator);
        EXPECT_TRUE(items[3].isTicked);
        ASSERT_NE(items[4].subMenu, nullptr);
        int chosen = (int)(*sub->items)[0]->id;
        vekpopup_setanswerer([&](const juce::PopupMenu &) { return chosen; });
        int id = jpopupmenu_popup(p, {0, 0}, 0);
        EXPECT_EQ(jmenu_processitem(m, id, nullptr), 0);
        EXPECT_EQ(*rec->received, std::vector<std::string>{"pp_go " + std::to_string(chosen)});
        jpopupmenu_destroy(p);
        object_free(m);
        object_free(sub);
    }
    recorder_free(rec);
}

// A plain list popped up through the proxy: "-" a separator, "(" a
// disabled name; the chosen name's index in the list, -1 when dismissed or
// when the object has no window.
TEST_F(Popup, AProxyListGivesTheChosenNamesIndex)
{
    struct holder {
        static object *getwind(object *x) { return x; }
    };
    static vekclass *c = [] {
        vekclass *k = class_new("proxytestowner", nullptr, nullptr, sizeof(object), nullptr, 0, 0L);
        class_addmethod(k, (method)holder::getwind, "getwind", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *owner = (object *)object_alloc(c);
    symbol *names[] = {gensym("one"), gensym("-"), gensym("(two"), gensym("three")};
    std::vector<juce::PopupMenu::Item> shown;
    auto answer_with = [&](const char *text) {
        vekpopup_setanswerer([&shown, text](const juce::PopupMenu &m) {
            shown = items_of(m);
            for (const auto &i : shown)
                if (i.text == text)
                    return i.itemID;
            return 0;
        });
    };
    answer_with("three");
    EXPECT_EQ(jmenu_proxy_popup(4, names, owner, 10, 10), 3);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "one");
    EXPECT_TRUE(shown[1].isSeparator);
    EXPECT_EQ(shown[2].text, "two");
    EXPECT_FALSE(shown[2].isEnabled);
    answer_with("nothing");
    EXPECT_EQ(jmenu_proxy_popup(4, names, owner, 10, 10), -1) << "dismissed";
    EXPECT_EQ(jmenu_proxy_popup(4, names, nullptr, 10, 10), -1) << "no window";
    EXPECT_EQ(jcommand_lookup(gensym("invoke")), nullptr) << "the temporary command goes with the popup";
    object_free(owner);
}

} // namespace
