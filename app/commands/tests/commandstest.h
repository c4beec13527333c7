// The commands tests' fixture: the kernel as an editor with the vek object
// (which installs the commands), one JUCE message loop, a recording menu
// model for the generated lists, and waiting on the main loop.
#pragma once

#include "app/commands/commands.h"
#include "ui/menus/jmenu.h"
#include "tests/support/tempfolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace commandstest {

struct Menu;

struct Item {
    std::string text;
    t_atom_long id;
    void *command;
    Menu *submenu;
};

// A menu of the recording model; describe() gives "label[a b sub[c]]".
struct Menu {
    explicit Menu(std::string label_, std::string id_ = "") : label(std::move(label_)), id(std::move(id_)) {}
    std::string label, id;
    std::vector<Item> items;
    void add(const std::string &text, t_atom_long itemid, void *command = nullptr)
    {
        items.push_back({text, itemid, command, nullptr});
    }
    std::string describe() const;
};

// The menu sink of a recording model: items get ids from 4353 on, folder
// sub-menus are kept until the sink goes, regenerations are recorded.
struct RecordingSink {
    RecordingSink();
    ~RecordingSink();
    void install();
    std::vector<std::unique_ptr<Menu>> made;
    std::vector<void *> invalidated;
    std::vector<std::pair<symbol *, void *>> commands; // name -> command
    int freed = 0;
    bool inhibit = false;
    t_atom_long nextid = 4353;

private:
    t_jmenu_sink saved_{};
    bool previous_ = false;
};

// A patcher of two unconnected boxes "obj-1" and "obj-2", as file text.
extern const char *const kPatcherText;
// The folder of the user package "tplpkg" that the fixture gives templates:
// "Basic.vekpat", "Synths/Pad.vekpat" and "notes.txt".
std::string templates_package();
void write_file(const std::string &path, const std::string &text);

// Keeps an object the menu model holds for the rest of the program (its
// registry lets go of nothing), so the leak check sees it held.
void *keep(void *o);

// A menu of the named commands (name, label), made anew: the menus show what
// the commands set, texts and check marks. item_of finds a command's item.
t_jmenu *commands_menu(const char *id, const std::vector<std::pair<const char *, const char *>> &commands);
t_jmenuitem *item_of(t_jmenu *menu, const char *command);

// Runs the kernel's queues and the message loop until pred holds, at most
// about five seconds.
void wait_for(const std::function<bool()> &pred);
void pump_for(int ms);
void pump();

} // namespace commandstest
