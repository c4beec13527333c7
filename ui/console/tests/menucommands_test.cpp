// Menu command state helpers: check marks reach every item showing the
// command, the menu bar redraws only for commands a menu shows directly,
// inhibited updates refuse the state but not the text, unknown commands
// answer -1.
#include "ui/console/menucommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each call to the menu hooks as a line of text, so a test can compare which hooks ran, in
// what order and with what values. The fixture installs the recording hooks before each test and
// removes the menus and hooks after it. Registered commands are not removed, so each test uses
// command names of its own.
std::vector<std::string> s_calls;

void hook_update() { s_calls.push_back("update"); }
void hook_check(void *menu, long index, long state)
{
    // The menus here are plain C strings passed as opaque pointers, which lets the record name the
    // menu.
    s_calls.push_back("check " + std::string((const char *)menu) + " " + std::to_string(index) + " " +
                      std::to_string(state));
}
void hook_text(void *menu, long index, const char *text)
{
    s_calls.push_back("text " + std::string((const char *)menu) + " " + std::to_string(index) + " " + text);
}

struct MenuCommands : ::testing::Test {
    void SetUp() override
    {
        // Static, so the table outlives SetUp and stays valid while the hooks are installed.
        static const sysmenu_hooks hooks = {hook_update, hook_check, hook_text};
        sysmenu_sethooks(&hooks);
        s_calls.clear();
    }
    void TearDown() override
    {
        // Items and the inhibit count or flag would otherwise carry over into the next test, as
        // they belong to the module and not to the fixture.
        jmenu_removemenu((void *)kFile);
        jmenu_removemenu((void *)kSub);
        jmenu_inhibitupdates(0);
        sysmenu_sethooks(nullptr);
    }
    static constexpr const char *kFile = "file";
    static constexpr const char *kSub = "sub";
};

} // namespace

TEST_F(MenuCommands, CheckMarksReachEveryItemAndTheBarRedrawsForDirectMenusOnly)
{
    // 0x10 is bit 4 alone, so the command starts out checked and setting state 0 below is a real
    // change.
    jcommand *direct = jcommand_register(gensym("mc_direct"), gensym("Direct"), 0x10);
    jcommand_register(gensym("mc_indirect"), gensym("Indirect"), 0);
    EXPECT_EQ(direct->checkstate, 1) << "bit 4 of the flags";
    jmenu_additem((void *)kFile, 3, gensym("mc_direct"), 1);
    jmenu_additem((void *)kSub, 1, gensym("mc_indirect"), 0);
    EXPECT_EQ(jmenu_command_setstate(gensym("mc_direct"), 0), 0);
    // The order matters: the bar redraws first, then the item gets its mark.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"update", "check file 3 0"}));
    s_calls.clear();
    EXPECT_EQ(jmenu_command_setstate(gensym("mc_direct"), 0), 0);
    EXPECT_EQ(s_calls, std::vector<std::string>{"check file 3 0"}) << "unchanged: items still set";
    s_calls.clear();
    // The state changes from 0 to 1, yet no "update" is recorded, because the only item was added
    // with direct 0.
    EXPECT_EQ(jmenu_command_setstate(gensym("mc_indirect"), 1), 0);
    EXPECT_EQ(s_calls, std::vector<std::string>{"check sub 1 1"});
    EXPECT_EQ(jcommand_lookup(gensym("mc_indirect"))->checkstate, 1);
}

TEST_F(MenuCommands, InhibitedUpdatesKeepTheStateButNotTheText)
{
    jcommand *c = jcommand_register(gensym("mc_copy"), gensym("Copy"), 0);
    jmenu_additem((void *)kFile, 5, gensym("mc_copy"), 1);
    jmenu_inhibitupdates(1);
    // The refusal comes before anything changes: the state stays 0, and the record below holds no
    // "check" line.
    EXPECT_EQ(jmenu_command_setstate(gensym("mc_copy"), 1), -1);
    EXPECT_EQ(c->checkstate, 0);
    EXPECT_EQ(jmenu_command_settext(gensym("mc_copy"), "Copy Rows"), 0);
    // Comparing the whole record shows two things at once: the text got through, and the refused
    // state reached no hook.
    EXPECT_EQ(s_calls, std::vector<std::string>{"text file 5 Copy Rows"});
    EXPECT_EQ(jmenu_item_textoverridden((void *)kFile, 5), 1);
    EXPECT_EQ(c->label, gensym("Copy")) << "the text is not kept by the command";
}

TEST_F(MenuCommands, UnknownCommandsAnswerMinusOne)
{
    EXPECT_EQ(jmenu_command_setstate(gensym("mc_unknown"), 1), -1);
    EXPECT_EQ(jmenu_command_settext(gensym("mc_unknown"), "x"), -1);
    EXPECT_EQ(jcommand_lookup(gensym("mc_unknown")), nullptr);
    // An unknown name must not reach the menus either, so no hook may have run.
    EXPECT_TRUE(s_calls.empty());
}
