// Support of the menu tests: a receiver that records the messages it is
// sent and answers "updatecommand" from a table, commands and menus made
// from short descriptions, and the interface read from JSON text.
#pragma once

#include "ui/menus/jmenu.h"

#include <map>
#include <string>
#include <vector>

namespace menutest {

struct Recorder {
    object ob;
    std::vector<std::string> *received;     // "name arg arg ..."
    std::map<std::string, long> *enabled;   // "updatecommand" answers; -1 when absent
};

Recorder *recorder_new();
// Recorders answer these typed messages from now on.
void recorder_listen(const std::vector<const char *> &messages);
void recorder_free(Recorder *r);

// Binds a recorder to a name for the life of the binding.
struct Bound {
    Bound(const char *name, Recorder *r);
    ~Bound();
    symbol *name;
    void *saved;
};

// A command: name, label, target (null: "vek"), flags, shortcut.
_jcommand *command(const char *name, const char *label = "", const char *target = nullptr, long flags = 0,
                   const char *shortcut = nullptr);
// A menu of the named items ("-" a separator).
t_jmenu *menu(const char *id, const char *label, const std::vector<const char *> &items);
// Reads {"interface": ...} from JSON text.
void read_interface(const std::string &json);
// The text of a native item.
std::string native_text(t_jmenu *m, long position);

} // namespace menutest
