// The vek object's menu-state answers, the snap-to-grid switch, tracing and
// the key-command tables.
#include "ui/menus/keycommands.h"
#include "app/commands/tests/commandstest.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/msgstack.h"
#include "kernel/time/sched.h"
#include "tests/support/atoms.h"
#include "ui/menus/jmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends messages to the one object bound to the symbol vek and checks its replies, the trace
// globals and the menu check marks that follow. The fixture builds a fresh two-item menu for each
// test, but the object is only looked up, so settings and key-command records left by one test are
// still there for the next in the same process. Tests that stop the scheduler or switch the grid
// or overdrive on therefore switch them back before they end.
void *vek() { return gensym("vek")->thing; }

class VekCommands : public ::testing::Test {
protected:
    // A menu of the two toggles whose check marks the commands set.
    void SetUp() override
    {
        atom names[2];
        for (int i = 0; i < 2; ++i) {
            const char *name = i ? "traceenable" : "snaptogrid";
            // SetUp runs before each test, so the lookup keeps later tests from registering the
            // same name again.
            if (!jcommand_lookup(gensym(name))) // made once, kept by the model
                commandstest::keep(jcommand_new(gensym(name), gensym(name), gensym("vek"), nullptr, nullptr, nullptr,
                                                nullptr, nullptr, JCOMMAND_TOGGLE, 0, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, 0, nullptr));
            atom_setsym(names + i, gensym(name));
        }
        // The count of 2 must match the names array. The menu belongs to the fixture, and TearDown
        // frees it.
        menu = jmenu_new(gensym("vc_toggles"), gensym("toggles"), nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0, 0, 2, names);
    }
    void TearDown() override { object_free(menu); }
    // Gives -1 when no item carries the command, so a missing item can't pass for an unchecked
    // one, which reads 0. An item may have no command, hence the test before its name is read.
    long check_of(const char *command)
    {
        for (t_jmenuitem *i : *menu->items)
            if (i->command && i->command->name == gensym(command)) {
                long state = 0;
                jmenuitem_getcheck(i, &state);
                return state;
            }
        return -1;
    }
    // Writes the mark straight to the menu without telling the vek object, so a test can spoil a
    // mark and see whether the next message sets it again.
    void set_check(const char *command, long state)
    {
        for (t_jmenuitem *i : *menu->items)
            if (i->command && i->command->name == gensym(command))
                jmenu_checkitem(menu, i->position, state);
    }
    t_jmenu *menu = nullptr;
    // The answer travels in the pointer that object_method returns: 1 for enabled, 0 for disabled,
    // -1 for an unknown command.
    static long updatecommand(const char *command)
    {
        return (long)(t_ptr_int)object_method(vek(), gensym("updatecommand"), gensym(command));
    }
    // Sends a key-command message with symbols; the answer's text.
    static std::string keymessage(const char *selector, std::vector<const char *> words)
    {
        std::vector<atom> av(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            atom_setsym(&av[i], gensym(words[i]));
        atom result;
        // Presetting a long makes a message that leaves the result alone read as "none". A lookup
        // that finds nothing answers with the empty symbol instead, so the two cases stay
        // distinct.
        atom_setlong(&result, -1);
        object_method_typed(vek(), gensym(selector), (long)av.size(), av.data(), &result);
        if (atom_gettype(&result) == ATOM_OBJ)
            return "record";
        return atom_gettype(&result) == ATOM_SYM ? atom_getsym(&result)->name : "none";
    }
};

TEST_F(VekCommands, MenuStateFollowsTheSchedulerAndTheActiveWindow)
{
    EXPECT_EQ(updatecommand("resume"), 0);
    EXPECT_EQ(updatecommand("stopscheduler"), 1);
    // The two commands are opposites: while the scheduler runs, the pair reads 0 and 1, and once
    // it stops, 1 and 0.
    sched_stop();
    EXPECT_EQ(updatecommand("resume"), 1);
    EXPECT_EQ(updatecommand("stopscheduler"), 0);
    sched_restart();
    EXPECT_EQ(updatecommand("resume"), 0);

    // The answers below are those given with no active window, so it is cleared first.
    object_attr_setobj(vek(), gensym("activewindow"), nullptr);
    EXPECT_EQ(updatecommand("reference"), 1);
    EXPECT_EQ(updatecommand("newproj"), 1);
    EXPECT_EQ(updatecommand("tracestep"), 0);
    EXPECT_EQ(updatecommand("about"), zgetfn(vek(), gensym("about")) ? 1 : 0) << "enabled only when it opens something";
    EXPECT_EQ(updatecommand("nosuchcommand"), -1);
}

TEST_F(VekCommands, SnapToGridChangesAndChecksOnlyOnAChange)
{
    // Needs the switch to be off at the start, or this first send would be no change and leave the
    // new menu unmarked.
    object_method(vek(), gensym("snaptogrid"), (void *)1);
    EXPECT_EQ(check_of("snaptogrid"), 1);
    // With the mark cleared by hand, sending 1 again must leave it at 0. Only going through 0 and
    // back to 1 marks it once more.
    set_check("snaptogrid", 0);
    object_method(vek(), gensym("snaptogrid"), (void *)1);
    EXPECT_EQ(check_of("snaptogrid"), 0) << "the same value again changes nothing";
    object_method(vek(), gensym("snaptogrid"), (void *)0);
    object_method(vek(), gensym("snaptogrid"), (void *)1);
    EXPECT_EQ(check_of("snaptogrid"), 1);
    object_method(vek(), gensym("snaptogrid"), (void *)0);
}

TEST_F(VekCommands, TracingRunsWithoutOverdriveAndGivesItBack)
{
    // Overdrive has to be on first, or finding it off during tracing and on again afterwards would
    // prove nothing.
    vek_setoverdrive(1);
    object_method(vek(), gensym("traceenable"));
    EXPECT_EQ(g_vek_trace, 1);
    EXPECT_EQ(g_vek_preempt, 0) << "no overdrive while tracing";
    EXPECT_EQ(check_of("traceenable"), 1);
    // The same message toggles, so this second one ends tracing.
    object_method(vek(), gensym("traceenable"));
    EXPECT_EQ(g_vek_trace, 0);
    EXPECT_EQ(g_vek_preempt, 1) << "the state before tracing is back";
    EXPECT_EQ(g_vek_lockpreempt, 0);
    object_method(vek(), gensym("tracedisable"));
    EXPECT_EQ(g_vek_lockpreempt, 0) << "turning off what is off changes nothing";
    EXPECT_EQ(check_of("traceenable"), 0);
    vek_setoverdrive(0);
}

// Gives an empty list if the attribute can't be read. The getter allocates the atoms and the
// caller frees them.
std::vector<std::string> choices(const char *preference)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<std::string> out;
    if (object_attr_attr_getvalueof(vek(), gensym(preference), gensym("enumvals"), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; ++i)
            out.push_back(atom_getsym(av + i)->name);
    if (av)
        sysmem_freeptr(av);
    return out;
}

void send(const char *selector, std::vector<const char *> words)
{
    std::vector<atom> av(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        atom_setsym(&av[i], gensym(words[i]));
    typedmess((object *)vek(), gensym(selector), (long)av.size(), av.data());
}

TEST_F(VekCommands, GraphicsEnginesAreAddedOnceForThisPlatformAndChosenByName)
{
    const std::vector<std::string> before = choices("gfxengine");
    ASSERT_FALSE(before.empty());
    // The optional second word names a platform. The same engine sent without one is accepted, and
    // sending it twice adds a single entry.
    send("installglengine", {"metal", "win"});
    EXPECT_EQ(choices("gfxengine"), before) << "an engine of another platform";
    send("installglengine", {"metal"});
    send("installglengine", {"metal"});
    std::vector<std::string> after = before;
    after.push_back("metal");
    EXPECT_EQ(choices("gfxengine"), after);
    send("installvideoengine", {"gst", "mac"});
    EXPECT_EQ(choices("videoengine").back(), "gst");

    // The message takes gl3 but the attribute then reads glcore, while gl2 set through the
    // attribute keeps its name.
    send("glengine", {"gl3"});
    EXPECT_STREQ(object_attr_getsym(vek(), gensym("gfxengine"))->name, "glcore");
    send("gfxengine", {"gl2"});
    EXPECT_STREQ(object_attr_getsym(vek(), gensym("gfxengine"))->name, "gl2");
}

TEST_F(VekCommands, KeyCommandsAreStoredUnderContextThenKey)
{
    // Defining takes the key before the context, but the lookup and both instruction messages take
    // the context first.
    EXPECT_EQ(keymessage("definecommand", {"k", "box", "zoomkey"}), "none");
    EXPECT_EQ(keymessage("lookupcommand", {"box", "k"}), "record");
    EXPECT_EQ(keymessage("lookupcommand", {"k", "box"}), "") << "the lookup takes the context first";
    EXPECT_EQ(keymessage("definecommand", {"k", "box"}), "none") << "too few atoms store nothing new";

    EXPECT_EQ(keymessage("lookupcommandinstructions", {"box", "k"}), "");
    keymessage("definecommandinstructions", {"box", "k", "Zooms in"});
    EXPECT_EQ(keymessage("lookupcommandinstructions", {"box", "k"}), "Zooms in");
    keymessage("definecommand", {"k", "box", "keycommandmenu"});
    EXPECT_EQ(keymessage("lookupcommandinstructions", {"box", "k"}), "") << "a new record has no instructions yet";

    // Built by hand because keymessage sends only symbols. The number 1 must be found under the
    // symbol "1".
    atom digit[3];
    atom_setlong(digit, 1);
    atom_setsym(digit + 1, gensym("box"));
    atom_setsym(digit + 2, gensym("zoomkey"));
    object_method_typed(vek(), gensym("definecommand"), 3, digit, nullptr);
    EXPECT_EQ(keymessage("lookupcommand", {"box", "1"}), "record") << "a digit key, typed as a number";

    // For insertobj the fourth word is a class, and the reverse lookup goes from class to key:
    // newobj gives n, an unknown class gives null.
    keymessage("definecommand", {"n", "box", "insertobj", "newobj"});
    ASSERT_NE(interface_lookupinsertobj(gensym("newobj")), nullptr);
    EXPECT_STREQ(interface_lookupinsertobj(gensym("newobj"))->name, "n");
    EXPECT_EQ(interface_lookupinsertobj(gensym("nosuchclass")), nullptr);
}

TEST_F(VekCommands, KeyCommandsRunWhereTheirKindAndClassAllow)
{
    keymessage("definecommand", {"z", "box", "zoomkey"});
    keymessage("definecommand", {"i", "box", "insertobj", "newobj"});
    keymessage("definecommand", {"q", "box", "insertobj", "no.such.class"});
    keymessage("definecommand", {"o", "box", "other"});
    // All four records are stored under box; name_space is where the key is tried. Only zoomkey is
    // enabled in nobox, and q shows that a class name that doesn't exist still counts as enabled
    // in box.
    struct row {
        const char *key;
        const char *name_space;
        long enabled;
    } rows[] = {
        {"z", "nobox", 1}, {"i", "box", 1}, {"i", "nobox", 0}, {"q", "box", 1},
        {"q", "nobox", 0}, {"o", "nobox", 0}, {"o", "box", 1},
    };
    for (const row &r : rows) {
        atom av[2], result;
        atom_setsym(av, gensym("box"));
        atom_setsym(av + 1, gensym(r.key));
        object_method_typed(vek(), gensym("lookupcommand"), 2, av, &result);
        // Stops before the cast below, which is valid only if the lookup returned a record.
        ASSERT_EQ(atom_gettype(&result), ATOM_OBJ) << r.key;
        EXPECT_EQ(interface_keycommand_enabled((atom *)atom_getobj(&result), gensym(r.name_space)), r.enabled)
            << r.key << " in " << r.name_space;
    }
}

} // namespace
