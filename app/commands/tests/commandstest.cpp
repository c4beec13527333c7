// The commands tests' fixture: kernel, message loop and the recording menu
// model.
#include "app/commands/tests/commandstest.h"
#include "environment/packages/packages.h"
#include "kernel/core.h"
#include "kernel/time/clock.h"
#include "kernel/time/sched.h"
#include "objects/objects.h"
#include "tests/support/home.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace commandstest {
namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // Ends JUCE during gtest's tear-down instead of leaving it to static destruction.
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

/* Before the kernel starts: a user package with templates, as a user's
 * earlier session left it. */
class EarlierSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string package = templates_package();
        // Leftovers of an earlier run would show up in the template lists, so the folder is
        // rebuilt from nothing.
        vektest::remove_tree(package);
        // The .json file gets the package description; the other three, notes.txt included, get
        // the patcher text.
        for (const char *rel : {"/package-info.json", "/templates/Basic.vekpat", "/templates/Synths/Pad.vekpat",
                                "/templates/notes.txt"})
            write_file(package + rel, std::string(rel).find(".json") != std::string::npos ? "{\"name\": \"tplpkg\"}"
                                                                                          : kPatcherText);
    }
};

::testing::Environment *const s_session = ::testing::AddGlobalTestEnvironment(new EarlierSession);
::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    vek_internals_init();
    packages_path_build(); // the start-up's package scan
});
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// The sink's functions are plain pointers without a context argument, so they find their recorder
// here. Most use it unchecked, so a recorder must be installed while they can be called.
RecordingSink *s_current = nullptr;

Menu *M(void *m) { return (Menu *)m; }

// One counter serves the top menu and its sub-menus, so ids do not repeat across them: a file at
// the top may get 4353 and the next, in a sub-menu, 4354.
t_atom_long addenum(void *menu, void *command, const char *text)
{
    t_atom_long id = s_current->nextid++;
    M(menu)->add(text, id, command);
    return id;
}

// Removes the items tagged with this command, sub-menu entries included, and leaves those of other
// commands in place.
void clearcommands(void *menu, void *command)
{
    if (!menu)
        return;
    auto &items = M(menu)->items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const Item &i) { return i.command == command; }),
                items.end());
}

void *newfoldermenu(symbol *id, symbol *label)
{
    // The recorder owns the menu through a unique_ptr, so the returned pointer stays valid when
    // the vector grows.
    s_current->made.push_back(std::make_unique<Menu>(label->name, id->name));
    return s_current->made.back().get();
}

long itemcount(void *menu) { return (long)M(menu)->items.size(); }

void addsubmenu(void *menu, void *submenu, void *command)
{
    // A sub-menu entry has id 0 and borrows the Menu that the recorder owns.
    M(menu)->items.push_back({M(submenu)->label, 0, command, M(submenu)});
}

// Just counts: the menu itself stays in made, so pointers to it remain usable.
void freemenu(void *) { ++s_current->freed; }
void invalidate(void *command) { s_current->invalidated.push_back(command); }
long inhibited() { return s_current->inhibit; }

void *lookup(symbol *name)
{
    for (auto &c : s_current->commands)
        if (c.first == name)
            return c.second;
    return nullptr;
}

// Gives null unless the test filled commands. A watcher made then has no name and invalidates its
// stored command pointer directly.
symbol *commandname(void *command)
{
    for (auto &c : s_current->commands)
        if (c.second == command)
            return c.first;
    return nullptr;
}

} // namespace

const char *const kPatcherText = R"({"patcher": {"fileversion": 1, "boxes": [
    {"box": {"id": "obj-1", "vekclass": "newobj", "text": "t b", "patching_rect": [20, 20, 40, 22]}},
    {"box": {"id": "obj-2", "vekclass": "newobj", "text": "t b", "patching_rect": [20, 80, 40, 22]}}]}})";

std::string templates_package() { return vektest::test_home().documents + "/Vek 8/Packages/tplpkg"; }

void write_file(const std::string &path, const std::string &text)
{
    // An ofstream does not create missing folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A sub-menu describes itself in place of its item's text: items "a" and sub-menu "sub" holding
// "c", under "top", give "top[a sub[c]]".
std::string Menu::describe() const
{
    std::string out = label + "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += " ";
        out += items[i].submenu ? items[i].submenu->describe() : items[i].text;
    }
    return out + "]";
}

RecordingSink::RecordingSink() = default;

RecordingSink::~RecordingSink()
{
    // A recorder that another has since replaced must not touch the sink. Passing saved_ is fine
    // although it is about to go, because jmenu_setsink copies it.
    if (s_current == this) {
        jmenu_setsink(previous_ ? &saved_ : nullptr); // the application's model again
        s_current = nullptr;
    }
}

void RecordingSink::install()
{
    // Installing the same recorder twice must not save its own table as the previous sink, hence
    // the comparison with s_current.
    if (const t_jmenu_sink *before = jmenu_getsink(); before && s_current != this) {
        saved_ = *before;
        previous_ = true;
    }
    s_current = this;
    // Filled by position, so the order has to follow the fields of t_jmenu_sink.
    static const t_jmenu_sink sink = {addenum, clearcommands, newfoldermenu, itemcount, addsubmenu, freemenu,
                                      invalidate, lookup, commandname, inhibited};
    jmenu_setsink(&sink);
}

void *keep(void *o)
{
    static auto *kept = new std::vector<void *>(); // never destroyed
    kept->push_back(o);
    return o;
}

void pump()
{
    double now = 0;
    clock_getftime_nocache(&now); // clocks due by now run, as the scheduler would run them
    sched_takepoll(1, &now);
    // Repeated so that work one queue hands to the other can be picked up within the same call;
    // longer chains wait for the next pump.
    for (int i = 0; i < 4; ++i) {
        sched_pump_queue();
        sched_pump_sysqueue();
    }
}

// Runs for the full time whatever happens, which suits tests that expect nothing to happen. It may
// overrun slightly, as the deadline is checked between slices.
void pump_for(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
}

// Returns in the same way whether pred came true or time ran out, so the caller must check the
// condition again afterwards.
void wait_for(const std::function<bool()> &pred)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15); // only a stuck test meets it
    while (!pred() && std::chrono::steady_clock::now() < end) {
        pump();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
}

t_jmenu *commands_menu(const char *id, const std::vector<std::pair<const char *, const char *>> &commands)
{
    std::vector<atom> names(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        // An existing command is reused as it is, so a different label passed for the same name
        // later has no effect.
        if (!jcommand_lookup(gensym(commands[i].first))) // made once, kept by the model
            keep(jcommand_new(gensym(commands[i].first), gensym(commands[i].second), gensym("owner"), nullptr,
                              nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, nullptr));
        atom_setsym(&names[i], gensym(commands[i].first));
    }
    return jmenu_new(gensym(id), gensym(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                     (long)names.size(), names.data());
}

// Gives the first item whose command has this name, or null. Items without a command are passed
// over.
t_jmenuitem *item_of(t_jmenu *menu, const char *command)
{
    for (t_jmenuitem *i : *menu->items)
        if (i->command && i->command->name == gensym(command))
            return i;
    return nullptr;
}

} // namespace commandstest
