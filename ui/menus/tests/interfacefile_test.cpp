// The interface definition file: key equivalents, the order in which
// commands and menus are read (a menu names only what came before it), the
// platform variants of keys, the menu bar, and the shipped file itself.
#include "ui/menus/tests/menutest.h"
#include "ui/menus/sysmenu.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/menus/jm.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

TEST(Shortcuts, ParseIntoKindKeyFunctionKeyAndModifiers)
{
    struct Case {
        const char *text;
        short kind;
        long key;
        short fkey, modifiers, glyph;
    } const cases[] = {
        {"F12", JSHORTCUT_FKEY, 16, 12, 0, 0},
        {"F5", JSHORTCUT_FKEY, 16, 5, 0, 0},
        {"F0", JSHORTCUT_NONE, 0, 0, 0, 0},
        {"Fx", JSHORTCUT_NONE, 0, 0, 0, 0}, /* not a number: no shortcut either */
        {"F", JSHORTCUT_CHAR, 'F', 0, 0, 0},
        {"N", JSHORTCUT_CHAR, 'N', 0, 0, 0},
        {"shift N", JSHORTCUT_CHAR, 'N', 0, 1, 0},
        {"shift opt x", JSHORTCUT_CHAR, 'x', 0, 3, 0},
        {"alt ctrl k", JSHORTCUT_CHAR, 'k', 0, 6, 0},
        {"ctrl del", JSHORTCUT_CHAR, 9, 0, 4, 23},
        {"shift F3", JSHORTCUT_FKEY, 16, 3, 1, 0},
        {"", JSHORTCUT_NONE, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        t_jshortcut s;
        jmenu_parseshortcut(c.text, &s);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.key, c.key) << c.text;
        EXPECT_EQ(s.fkey, c.fkey) << c.text;
        EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(s.glyph, c.glyph) << c.text;
    }
}

// Commands come before menus, so a menu may name a command defined after
// it in the file; submenus resolve in file order, so a later one is an
// error that names it, and the menu goes on without it.
TEST(InterfaceFile, MenusResolveCommandsAndEarlierSubmenusOnly)
{
    PostCapture posts;
    read_interface(R"({"interface": {
        "menus": [
            {"id": "if_main", "label": "Main", "commands": ["if_late", "-", "if_sub", "if_nothing", "if_first"]},
            {"id": "if_sub", "label": "Sub", "commands": ["if_first"]},
            {"id": "if_holder", "label": "Holder", "commands": ["if_sub"]}
        ],
        "commands": [
            {"message": "if_first", "label": "First"},
            {"message": "if_late", "label": "Late"}
        ]}})");
    t_jmenu *m = jmenu_lookup(gensym("if_main"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items->size(), 3u);
    EXPECT_EQ((*m->items)[0]->command, jcommand_lookup(gensym("if_late")));
    EXPECT_EQ((*m->items)[1]->kind, JMENUITEM_SEPARATOR);
    EXPECT_EQ((*m->items)[2]->command, jcommand_lookup(gensym("if_first")));
    EXPECT_EQ(jm_itemcount(m->native), 3) << "the native menu mirrors the items";
    EXPECT_EQ(native_text(m, 3), "First");
    EXPECT_EQ(m->defaultcommand, gensym("if_late")) << "the first plain command";
    EXPECT_TRUE(posts.contains("jmenu: if_sub: reference to undefined command or submenu"));
    EXPECT_TRUE(posts.contains("jmenu: if_nothing: reference to undefined command or submenu"));
    t_jmenu *holder = jmenu_lookup(gensym("if_holder"));
    ASSERT_EQ(holder->items->size(), 1u);
    EXPECT_EQ((*holder->items)[0]->submenu, jmenu_lookup(gensym("if_sub")));
    EXPECT_EQ(jm_item(holder->native, 1)->submenu, jmenu_lookup(gensym("if_sub"))->native);
}

// The "_runtime" list wins over the plain one; a scalar key wins over its
// "_mac" variant, which serves only when the key is absent.
TEST(InterfaceFile, PlatformVariantsOfKeys)
{
    read_interface(R"({"interface": {
        "commands": [
            {"message": "pv_both", "label": "Plain", "label_mac": "Mac"},
            {"message": "pv_mac", "label_mac": "Only Mac", "shortcut_mac": "K", "flags_mac": 16},
            {"message": "pv_other", "label": "Other"}
        ],
        "menus": [
            {"id": "pv_menu", "label": "Variants", "commands": ["pv_other"], "commands_runtime": ["pv_both", "pv_mac"]}
        ]}})");
    EXPECT_EQ(jcommand_lookup(gensym("pv_both"))->label, gensym("Plain"));
    _jcommand *mac = jcommand_lookup(gensym("pv_mac"));
    EXPECT_EQ(mac->label, gensym("Only Mac"));
    EXPECT_EQ(mac->shortcut.key, 'K');
    EXPECT_EQ(mac->state, 1) << "flags 16: checked from the start";
    t_jmenu *m = jmenu_lookup(gensym("pv_menu"));
    ASSERT_EQ(m->items->size(), 2u);
    EXPECT_EQ(native_text(m, 1), "Plain");
    long checked = 0;
    EXPECT_EQ(jm_getcheck(m->native, 2, &checked), 1) << "a checked command shows its mark";
    long state = 0;
    EXPECT_EQ(jmenu_command_getstate(gensym("pv_mac"), &state), 0);
    EXPECT_EQ(state, 1);
}

// A command defined twice: the later one answers to the name.
TEST(InterfaceFile, ALaterCommandOfTheSameNameReplacesTheFirst)
{
    read_interface(R"({"interface": {"commands": [
        {"message": "dup_cmd", "label": "One"}, {"message": "dup_cmd", "label": "Two"}, 7, "x"]}})");
    EXPECT_EQ(jcommand_lookup(gensym("dup_cmd"))->label, gensym("Two"));
}

// The menu bar takes registered menus in order and skips other names;
// toolbars keep an item for every name; controls need an id and a class.
TEST(InterfaceFile, MenuBarToolbarsControlsAndGroups)
{
    read_interface(R"({"interface": {
        "commands": [{"message": "mb_cmd", "label": "Cmd"}],
        "menus": [{"id": "mb_a", "label": "A", "commands": ["mb_cmd"]},
                  {"id": "mb_b", "label": "B", "commands": ["mb_cmd"], "defaultcommand": "mb_missing"}],
        "menubar": {"id": "mb_bar", "menus_runtime": ["mb_b", "mb_none", "mb_a"]},
        "controls": [{"id": "mb_ctl", "classname": "slider", "length": 40},
                     {"id": "mb_noclass"}],
        "commandgroups": [{"id": "mb_group", "commands": ["mb_cmd", "other"]}],
        "toolbars": [{"id": "mb_tools", "commands": ["mb_cmd", "mb_b", "mb_ctl", "mb_unknown"], "flags": 4},
                     {"id": "mb_empty", "commands": []}],
        "toolbargroups": [{"id": "mb_tg", "toolbar": "mb_tools"}]
        }})");
    t_jmenubar *bar = jmenubar_application();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->menus->size(), 2u);
    EXPECT_EQ((*bar->menus)[0]->id, gensym("mb_b"));
    EXPECT_EQ((*bar->menus)[1]->id, gensym("mb_a"));
    _jcontrol *ctl = jcontrol_lookup(gensym("mb_ctl"));
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->length, 40);
    EXPECT_EQ(ctl->minlength, 100);
    EXPECT_EQ(ctl->target, gensym("owner"));
    EXPECT_EQ(ctl->updatemessage, gensym("update"));
    EXPECT_EQ(jcontrol_lookup(gensym("mb_noclass")), nullptr);
    EXPECT_EQ(jcommandgroup_contains(gensym("mb_group"), gensym("other")), 1);
    EXPECT_EQ(jcommandgroup_contains(gensym("mb_group"), gensym("mb_nope")), 0);
    EXPECT_EQ(jcommandgroup_contains(gensym("mb_nogroup"), gensym("mb_cmd")), 0);
    t_jtoolbar *tools = jtoolbar_lookup(gensym("mb_tools"));
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->items->size(), 4u);
    EXPECT_EQ(tools->flags, 4);
    _jtoolbaritem *menuitem = (*tools->items)[1];
    EXPECT_EQ(menuitem->menu, jmenu_lookup(gensym("mb_b")));
    EXPECT_EQ(menuitem->command, nullptr) << "its default command does not exist";
    EXPECT_EQ((*tools->items)[2]->control, ctl);
    EXPECT_EQ((*tools->items)[3]->dragrole, gensym("object"));
    EXPECT_EQ(jtoolbar_lookup(gensym("mb_empty")), nullptr);
    EXPECT_EQ(jtoolbargroup_lookup(gensym("mb_tg"))->toolbar, gensym("mb_tools"));
    PostCapture posts;
    jtoolbaritem_processclick(menuitem, nullptr, nullptr, 0, 0, 0);
    EXPECT_TRUE(posts.contains("click, but no command object!"));
}

// The application's own file: every menu of the bar, the keys the Parts
// name, and the fixed ids of quit, about and preferences.
TEST(InterfaceFile, TheShippedFileBuildsTheApplicationBar)
{
    short folder = 0;
    char name[VEK_PATH_MAX] = "";
    std::string path = std::string(VEK_TEST_SOURCE_DIR) + "/app/interfaces/vekinterface.json";
    ASSERT_EQ(path_frompathname(path.c_str(), &folder, name), 0);
    PostCapture posts;
    ASSERT_EQ(jmenu_interface_fromfile(name, folder), 0);
    for (const auto &l : posts.lines())
        EXPECT_EQ(l.kind == POST_KIND_ERROR, false) << l.text;
    EXPECT_EQ(jmenu_interface_fromfile("no-such-interface.json", folder), -1);
    t_jmenubar *bar = jmenubar_application();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> labels;
    for (t_jmenu *m : *bar->menus)
        labels.push_back(m->label->name);
    EXPECT_EQ(labels, (std::vector<std::string>{"File", "Edit", "View", "Arrange", "Window", "Help"}));
    for (const char *required : {"quit", "about", "preferences", "window", "selectwindow", "close", "showmatrixprobe",
                                 "cut", "copy", "paste", "undo", "redo", "selectall"})
        EXPECT_NE(jcommand_lookup(gensym(required)), nullptr) << required;
    for (const char *required : {"windowmenu", "tab_actionmenu"})
        EXPECT_NE(jmenu_lookup(gensym(required)), nullptr) << required;
    jmenu_command_setid(gensym("quit"), VEK_FOURCC('q', 'u', 'i', 't'));
    EXPECT_EQ(jcommand_fromid(VEK_FOURCC('q', 'u', 'i', 't')), jcommand_lookup(gensym("quit")));
    EXPECT_EQ(jmenu_command_setid(gensym("about"), VEK_FOURCC('q', 'u', 'i', 't')), -1) << "an id already taken";
    EXPECT_EQ(jmenu_command_setid(gensym("nosuchcommand"), 77), -1);
    EXPECT_EQ(jcommand_lookup(gensym("newjpatcher"))->shortcut.key, 'N');
    EXPECT_EQ(jcommand_lookup(gensym("saveas"))->shortcut.modifiers, 1);
}

// The built-in interface is the shipped file itself.
TEST(InterfaceFile, TheBuiltInInterfaceIsTheShippedFile)
{
    std::string shipped = vektest::read_file(std::string(VEK_TEST_SOURCE_DIR) + "/app/interfaces/vekinterface.json");
    EXPECT_EQ(jmenu_builtin_interface(), shipped);
}

// Files that are not an interface are refused with their name and why;
// the menus read before stay.
TEST(InterfaceFile, FilesThatAreNoInterfaceAreRefusedByName)
{
    vektest::TempFolder dir;
    dir.folder("a folder.json");
    dir.fifo("pipe.json");
    const struct {
        const char *name, *text, *reason;
    } cases[] = {
        {"cut.json", "{\"interface\": {\"menus\": [{\"id\": \"x\"", ""},
        {"garbage.json", "\x01\x02 not json", ""},
        {"array.json", "[1, 2, 3]", ""},
        {"nointerface.json", "{\"menus\": []}", "no \"interface\" dictionary"},
        {"wrongtype.json", "{\"interface\": 5}", "no \"interface\" dictionary"},
        {"pipe.json", nullptr, "a named pipe, not a regular file"},
    };
    for (const auto &c : cases) {
        if (c.text)
            dir.file(c.name, c.text);
        short folder = path_new_from_folder(dir.root().c_str());
        PostCapture posts;
        EXPECT_NE(jmenu_interface_fromfile(c.name, folder), VEK_ERR_NONE) << c.name;
        ASSERT_EQ(posts.lines().size(), 1u) << c.name;
        std::string want = dir.path(c.name) + ": " + c.reason;
        EXPECT_EQ(posts.lines()[0].text.compare(0, want.size(), want), 0) << posts.lines()[0].text;
        EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);
    }
}

// A menu holding itself, or a menu that holds it, is refused by name, so
// no walk over the menus goes round; submenus nest within a bound.
TEST(InterfaceFile, SubmenuLoopsAndDeepNestingAreRefused)
{
    PostCapture posts;
    read_interface(R"({"interface": {"menus": [
        {"id": "loop_self", "label": "Self", "commands": ["loop_cmd", "loop_self"]}],
        "commands": [{"message": "loop_cmd", "label": "Cmd"}]}})");
    t_jmenu *self = jmenu_lookup(gensym("loop_self"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->items->size(), 1u);
    EXPECT_TRUE(posts.contains("jmenu: loop_self: holding loop_self would make a loop of submenus, refused"));

    t_jmenu *outer = menu("loop_outer", "Outer", {}), *inner = menu("loop_inner", "Inner", {});
    ASSERT_NE(jmenu_addsubmenu(outer, inner, nullptr), nullptr);
    EXPECT_EQ(jmenu_addsubmenu(inner, outer, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("jmenu: loop_inner: holding loop_outer would make a loop of submenus, refused"));
    jm_appenditem(inner->native, "x");
    jm_assignsubmenu(inner->native, 1, outer->native);
    EXPECT_EQ(jm_item(inner->native, 1)->submenu, nullptr);

    std::string json = R"({"interface": {"menus": [{"id": "deep0", "label": "0"})";
    for (int i = 1; i < 40; i++)
        json += ", {\"id\": \"deep" + std::to_string(i) + "\", \"label\": \"l\", \"commands\": [\"deep" +
                std::to_string(i - 1) + "\"]}";
    read_interface(json + "]}}");
    EXPECT_EQ(jmenu_lookup(gensym("deep31"))->items->size(), 1u);
    EXPECT_EQ(jmenu_lookup(gensym("deep32"))->items->size(), 0u);
    EXPECT_TRUE(posts.contains("jmenu: deep32: deep31 nests submenus deeper than 32, refused"));
    VekMenuModel model;
    model.insertMenu(self->native);
    model.insertMenu(jmenu_lookup(gensym("deep39"))->native);
}

// A key that is already another command's stays that command's; the later
// command keeps its menu item without the key. The menubar box's commands,
// shown on a bar of their own, may take the application's keys.
TEST(InterfaceFile, AKeyTakenByAnotherCommandIsRefused)
{
    PostCapture posts;
    read_interface(R"({"interface": {"commands": [
        {"message": "keys_first", "label": "First", "shortcut": "shift K"},
        {"message": "keys_second", "label": "Second", "shortcut": "shift k"},
        {"message": "keys_other", "label": "Other", "shortcut": "K"},
        {"message": "keys_boxbar", "label": "Box", "target": "menubar", "shortcut": "shift K"},
        {"message": "keys_boxbar2", "label": "Box 2", "target": "menubar", "shortcut": "shift K"}]}})");
    EXPECT_EQ(jcommand_lookup(gensym("keys_first"))->shortcut.key, 'K');
    EXPECT_EQ(jcommand_lookup(gensym("keys_second"))->shortcut.kind, JSHORTCUT_NONE);
    EXPECT_EQ(jcommand_lookup(gensym("keys_other"))->shortcut.key, 'K');
    EXPECT_EQ(jcommand_lookup(gensym("keys_boxbar"))->shortcut.key, 'K');
    EXPECT_EQ(jcommand_lookup(gensym("keys_boxbar2"))->shortcut.kind, JSHORTCUT_NONE);
    EXPECT_TRUE(posts.contains("jmenu: keys_second: its key is keys_first's already, refused"));
}

// 100,000 items: a menu takes the first JMENU_ITEMS_MAX and refuses the
// rest with one error, in bounded time.
TEST(InterfaceFile, AHundredThousandItemsAreReadAndCollected)
{
    std::string commands, names;
    for (int i = 0; i < 100000; i++) {
        commands += std::string(i ? "," : "") + "{\"message\": \"many" + std::to_string(i) + "\", \"label\": \"m\"}";
        names += std::string(i ? "," : "") + "\"many" + std::to_string(i) + "\"";
    }
    PostCapture posts;
    read_interface("{\"interface\": {\"commands\": [" + commands + "], \"menus\": [{\"id\": \"many\", \"label\": "
                   "\"Many\", \"commands\": [" + names + "]}]}}");
    t_jmenu *m = jmenu_lookup(gensym("many"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->items->size(), (size_t)JMENU_ITEMS_MAX);
    EXPECT_EQ(posts.count("jmenu: many: more than 10000 items, the rest refused"), 1u);
    EXPECT_EQ(native_text(m, JMENU_ITEMS_MAX), "m");
    VekMenuModel model;
    model.insertMenu(m->native);
    EXPECT_EQ(model.getCommandIds().size(), JMENU_ITEMS_MAX);
}

} // namespace
