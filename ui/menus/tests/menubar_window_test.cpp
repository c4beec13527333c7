// The menus in document windows (under a display): the bar inside each
// window, one refresh per main-loop pass however often the owner reports,
// the Window menu's list of open windows and the key presses of items.
#include "ui/menus/tests/menutest.h"
#include "ui/menus/sysmenu.h"
#include "ui/shellui/namedcolour.h"
#include "ui/menus/VekMenuBarComponent.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/popupmenu/JPopupMenuLookAndFeel.h"
#include "ui/tests/windowtest.h"

namespace {

using namespace wintest;
using namespace menutest;
using MenuWindows = WindowTest;

juce::MenuBarComponent *bar_of(t_jwind *w)
{
    return dynamic_cast<juce::MenuBarComponent *>(desktop_of(w)->getMenuBarComponent());
}

t_jwind *shown(Owner *o, const char *title)
{
    o->title = gensym(title);
    o->listwindow = 1;
    o->visible = 1;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    return w;
}

TEST_F(MenuWindows, EveryDocumentWindowShowsTheApplicationBar)
{
    menu("bw_file", "BarFile", {});
    jm_insertmenu(jmenu_lookup(gensym("bw_file"))->native, 0);
    t_jwind *w = shown(make_owner(), "bar");
    ASSERT_TRUE(run_until([&] { return bar_of(w) && bar_of(w)->getHeight() > 0; }));
    juce::MenuBarComponent *bar = bar_of(w);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getModel(), sysmenu_getbar());
    EXPECT_TRUE(sysmenu_getbar()->getMenuBarNames().contains("BarFile"));
    EXPECT_GT(bar->getHeight(), 0);
    ASSERT_NE(dynamic_cast<VekMenuBarComponent *>(bar), nullptr);
    juce::Image image(juce::Image::ARGB, bar->getWidth(), bar->getHeight(), true);
    juce::Graphics g(image);
    bar->paintEntireComponent(g, false);
    juce::Colour background;
    ASSERT_TRUE(vek_named_colour(gensym("menu_background"), background));
    EXPECT_EQ(bar->findColour(juce::PopupMenu::backgroundColourId), background) << "the interface's menu colour";
    const juce::Font barFont = bar->getLookAndFeel().getMenuBarFont(*bar, 0, "BarFile");
    VekLookAndFeel application;
    JPopupMenuLookAndFeel context;
    for (const juce::Font &popup : {application.getPopupMenuFont(), context.getPopupMenuFont()}) {
        EXPECT_EQ(barFont.getTypefaceName(), popup.getTypefaceName()) << "the bar and its menus in one font";
        EXPECT_EQ(barFont.getHeight(), popup.getHeight());
        EXPECT_EQ(barFont.getStyleFlags(), popup.getStyleFlags());
    }
    object_attr_setlong(w, VEK_SYM("userwantsmenu"), 0);
    desktop_of(w)->updateUserWantsMenu();
    EXPECT_EQ(bar_of(w), nullptr) << "a window that wants no menu shows none";
}

TEST_F(MenuWindows, OwnerReportsRefreshTheMenusOncePerPass)
{
    t_jwind *w = shown(make_owner(), "refresh");
    settle();
    int before = sysmenu_getbar()->getUpdateCount();
    for (int i = 0; i < 3; ++i)
        object_method(w, VEK_SYM("updatecommand"), nullptr, nullptr);
    EXPECT_TRUE(run_until([&] { return sysmenu_getbar()->getUpdateCount() > before; }));
    settle();
    EXPECT_EQ(sysmenu_getbar()->getUpdateCount(), before + 1);
}

// Windows titled 'b' and 'A' are listed 'A', 'b'; one that asks not to be
// listed is not; choosing an entry brings its window to the front.
TEST_F(MenuWindows, TheWindowMenuListsTheOpenWindowsByTitle)
{
    t_jwind *b = shown(make_owner(), "b");
    t_jwind *a = shown(make_owner(120, 120), "A");
    Owner *hidden = make_owner(140, 140);
    shown(hidden, "hidden");
    hidden->listwindow = 0;
    object_method(b, VEK_SYM("bringtofront"));
    settle();
    jcommand_new(gensym("wl_window"), gensym("Windows"), nullptr, VEK_SYM("vek"), gensym("listwindows"), nullptr,
                 nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *m = menu("wl_menu", "Window", {"wl_window"});
    std::vector<std::string> listed;
    for (long i = 1; i <= jm_itemcount(m->native); ++i)
        listed.push_back(native_text(m, i));
    std::vector<std::string> ours;
    for (const std::string &t : listed)
        if (t == "A" || t == "b" || t == "hidden")
            ours.push_back(t);
    EXPECT_EQ(ours, (std::vector<std::string>{"A", "b"}));
    t_jmenuitem *itemA = nullptr;
    for (t_jmenuitem *i : *m->items)
        if (native_text(m, i->position) == "A")
            itemA = i;
    ASSERT_NE(itemA, nullptr);
    EXPECT_EQ(itemA->data, (t_atom_long)(t_ptr_int)a);
    interface_selectwindow_fromcmd(itemA->id);
    EXPECT_TRUE(run_until([&] { return jwind_gettopwindow() == a; }));
    object_free(m);
}

// An item's key runs it through the front window's menu state: enabled it
// is dispatched, disabled by its receiver it is not.
TEST_F(MenuWindows, KeyPressesRunEnabledItemsOnly)
{
    Recorder *rec = recorder_new();
    recorder_listen({"kp_run"});
    {
        Bound target("kp_target", rec);
        command("kp_run", "Run", "kp_target", 0, "shift K");
        t_jmenu *m = menu("kp_menu", "Keys", {"kp_run"});
        jm_insertmenu(m->native, 0);
        t_jwind *w = shown(make_owner(), "keys");
        settle();
        VekMenuModel *bar = sysmenu_getbar();
        bar->registerCommands();
        juce::KeyPress key('k', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'K');
        EXPECT_TRUE(bar->getCommandManager().getKeyMappings()->keyPressed(key, desktop_of(w)));
        (*rec->enabled)["kp_run"] = 0;
        bar->getCommandManager().getKeyMappings()->keyPressed(key, desktop_of(w));
        t_atom_long id = (*m->items)[0]->id;
        EXPECT_EQ(*rec->received, std::vector<std::string>{"kp_run " + std::to_string(id)});
        object_free(m);
    }
    recorder_free(rec);
}

} // namespace
