// Generated menu items from folders and callbacks, their file records and
// the folder watchers, filled into a recording menu model; the template
// and example lists and the opening of their items through the vek object.
#include "app/commands/commands.h"
#include "app/commands/tests/commandstest.h"
#include "ui/menus/jmenu.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using commandstest::Menu;
using commandstest::RecordingSink;

// Checks the generated lists twice over: against the recording model, and against the
// application's own menus. The MenuLists tests fill a temporary folder, enumerate it into a Menu
// and compare its description, using the address of a plain int as the command. The ModelLists
// test has no fixture and needs the application's sink, which the recorder puts back when a
// MenuLists fixture is destroyed. This helper gives the path id that the enumeration calls take.
short folder_id(const std::string &full)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(path_frompathname(full.c_str(), &path, name), 0) << full;
    return path;
}

class MenuLists : public ::testing::Test {
protected:
    void SetUp() override { sink.install(); }
    void TearDown() override
    {
        // Watchers go first, while the command and folder they refer to still exist. The sink is
        // then cleared, and the recorder's destructor, which runs after TearDown, reinstates the
        // earlier one.
        jcommand_unwatchall(&command);
        jmenu_setsink(nullptr);
    }
    RecordingSink sink;
    Menu menu{"top"};
    int command = 0; // stands for the model's command object
    vektest::TempFolder dir{"vek-menulists"};
};

// Five entries test one rule apiece: b.txt fails the filter, the dot file is skipped on reading,
// "empty" is dropped for having no items, and a.vekpat and sub/c.vekpat remain.
TEST_F(MenuLists, FolderListingKeepsDocumentsAndNonEmptySubfoldersInNameOrder)
{
    dir.file("b.txt");
    dir.file("a.vekpat", "{}");
    dir.file(".hidden.vekpat");
    dir.file("sub/c.vekpat", "{}");
    dir.folder("empty");
    // Nonzero rejects. Folders have to pass, or "sub" would not be entered.
    auto patchers_only = [](t_fourcc type, const char *name, short) -> long {
        return type != VEK_FOURCC('f', 'o', 'l', 'd') && !std::strstr(name, ".vekpat");
    };
    t_jenumtable *table = jenumtable_new();
    jmenu_enumerate_path(&menu, &command, folder_id(dir.root()), JMENU_ENUM_FOLDERS | JMENU_ENUM_NOSUFFIX,
                         patchers_only, 1, table, "tpl");
    EXPECT_EQ(menu.describe(), "top[a sub[c]]");

    char name[512] = "";
    short path = 0;
    ASSERT_EQ(jmenu_enumerate_getfile(table, menu.items[0].id, nullptr, name, &path, nullptr), 0);
    // The record keeps the suffix that the menu text has lost.
    EXPECT_STREQ(name, "a.vekpat");
    EXPECT_EQ(path, folder_id(dir.root()));
    ASSERT_EQ(jmenu_enumerate_getfilebyname(table, gensym("c.vekpat"), nullptr, name, &path, nullptr), 0);
    // The path is that of the folder holding the file, here "sub", not the folder the enumeration
    // began with.
    EXPECT_EQ(path, folder_id(dir.path("sub")));
    EXPECT_EQ(sink.freed, 1) << "the empty folder's sub-menu goes";
    EXPECT_EQ(menu.items[1].submenu->id,
              "enumeratepath_sub_tpl_" + std::to_string(folder_id(dir.path("sub"))));

    // lookups that find nothing leave the outputs alone
    std::strcpy(name, "kept");
    // Ids count up from 4353 and few items are made, so this one was not handed out.
    EXPECT_EQ(jmenu_enumerate_getfile(table, 99999, nullptr, name, &path, nullptr), -1);
    // The file exists, but the filter kept it out of the menu and so out of the table.
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, gensym("b.txt"), nullptr, name, &path, nullptr), -1);
    EXPECT_STREQ(name, "kept");
    jenumtable_free(table);
}

// The rows share one menu, so each result also shows that the items of the row before were
// cleared. Table and label are null here, which the enumeration accepts.
TEST_F(MenuLists, FlagsChooseTextsAndWhetherOldItemsStay)
{
    dir.file("one.vekpat", "{}");
    dir.file("sub/two.vekpat", "{}");
    const short root = folder_id(dir.root());
    struct row {
        long flags;
        const char *menu;
    } rows[] = {
        {0, "top[one.vekpat]"},
        {JMENU_ENUM_NOSUFFIX, "top[one]"},
        {JMENU_ENUM_ELLIPSIS, "top[one.vekpat...]"},
        {JMENU_ENUM_ELLIPSIS | JMENU_ENUM_NOSUFFIX | JMENU_ENUM_FOLDERS, "top[one... sub[two...]]"},
    };
    for (const row &r : rows) {
        jmenu_enumerate_path(&menu, &command, root, r.flags, nullptr, 1, nullptr, nullptr);
        EXPECT_EQ(menu.describe(), r.menu) << "flags " << r.flags;
    }
    // Adds to what the last row left. Without the folder flag "sub" is not listed again, so a
    // single "one" joins the end.
    jmenu_enumerate_path(&menu, &command, root, JMENU_ENUM_APPEND | JMENU_ENUM_NOSUFFIX, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(menu.describe(), "top[one... sub[two...] one]") << "appending keeps what was there";
}

TEST_F(MenuLists, CallbackListsItsNamesAndStillClearsWhenItHasNone)
{
    // Tagged with the command, since clearing passes over the items of others.
    menu.add("old", 1, &command);
    jmenu_enumerate_data(&menu, &command, [](long, void *, char *, t_atom_long *) -> long { return 0; }, nullptr,
                         nullptr);
    EXPECT_EQ(menu.describe(), "top[]");

    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer.
    static const char *names[] = {"left", "right"};
    t_jenumtable *table = jenumtable_new();
    jmenu_enumerate_data(
        &menu, &command,
        [](long i, void *, char *name, t_atom_long *data) -> long {
            if (i >= 2)
                return 0;
            // Index 0 gives "left" with 10 and index 1 "right" with 11; index 2 ends the list. The
            // data must be nonzero for a record to be stored.
            std::strcpy(name, names[i]);
            *data = i + 10;
            return 1;
        },
        nullptr, table);
    EXPECT_EQ(menu.describe(), "top[left right]");
    t_atom_long data = 0;
    EXPECT_EQ(jmenu_enumerate_getfile(table, menu.items[1].id, nullptr, nullptr, nullptr, &data), 0);
    EXPECT_EQ(data, 11);
    jenumtable_free(table);
}

// No name is registered with the recorder, so the watcher goes by the command pointer alone.
TEST_F(MenuLists, AWatchedFolderThatChangesRegeneratesItsCommandUnlessUpdatesAreInhibited)
{
    const short root = folder_id(dir.root());
    EXPECT_EQ(jcommand_iswatchingpath(&command, root), 0);
    jcommand_watchpath(&command, root, 0);
    EXPECT_EQ(jcommand_iswatchingpath(&command, root), 1);
    dir.file("new.vekpat", "{}");
    commandstest::wait_for([&] { return !sink.invalidated.empty(); });
    // Waiting may have timed out, and back() on an empty vector is undefined, so the test stops
    // here in that case.
    ASSERT_FALSE(sink.invalidated.empty());
    EXPECT_EQ(sink.invalidated.back(), (void *)&command);

    sink.invalidated.clear();
    sink.inhibit = true;
    dir.file("another.vekpat", "{}");
    // That nothing arrives can be shown only by waiting, here 600 ms beyond FILEWATCHER_QUIET_MS.
    commandstest::pump_for(FILEWATCHER_QUIET_MS + 600);
    EXPECT_TRUE(sink.invalidated.empty());

    jcommand_unwatchall(&command);
    EXPECT_EQ(jcommand_iswatchingpath(&command, root), 0);
}

// The item texts of a menu of the application's model, sub-menus in
// brackets.
std::string describe(t_jmenu *menu)
{
    // Unlike Menu::describe, the top menu's own label is left out: an item "Synths" whose sub-menu
    // holds "Pad" gives "Synths[Pad]".
    std::string out;
    for (t_jmenuitem *i : *menu->items) {
        char text[256] = "";
        jmenuitem_gettext(i, text);
        out += (out.empty() ? "" : " ") + std::string(text);
        if (i->submenu)
            out += "[" + describe(i->submenu) + "]";
    }
    return out;
}

TEST(ModelLists, TheTemplatesCommandFillsItsOwnSubmenuInTheApplicationsMenus)
{
    commandstest::keep(jcommand_new(gensym("template"), gensym("New From Template"), gensym("vek"), gensym("vek"),
                                    gensym("listtemplates"), nullptr, nullptr, nullptr, JCOMMAND_OWNSUBMENU, 0,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    atom name;
    atom_setsym(&name, gensym("template"));
    t_jmenu *file = jmenu_new(gensym("ml_file"), gensym("File"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 1, &name);
    ASSERT_NE(file, nullptr);
    // The sub-menu is found by an id joined from the menu's id "ml_file", the command's name
    // "template" and "submenu".
    t_jmenu *sub = jmenu_lookup(gensym("ml_file_template_submenu"));
    ASSERT_NE(sub, nullptr);
    // These are the fixture's three template files without their suffixes.
    EXPECT_EQ(describe(sub), "Basic notes Synths[Pad]");

    jmenu_command_invalidate(gensym("template"), nullptr, nullptr);
    // Looked up afresh, so the test does not rely on the sub-menu object surviving the
    // regeneration.
    sub = jmenu_lookup(gensym("ml_file_template_submenu"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(describe(sub), "Basic notes Synths[Pad]") << "a regeneration lists each template once";
    // The command outlives this test, so its watchers are removed explicitly.
    jcommand_unwatchall(jcommand_lookup(gensym("template")));
    object_free(file);
}

} // namespace
