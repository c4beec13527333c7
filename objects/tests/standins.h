// Stand-ins for the built-in object tests: patchers that carry a scheduler
// ("#S") and answer messages by logging them, their views, table objects of
// the class "tabledata", and a pump of the main-thread queue.
#pragma once
#include "objects/builtins.h"
#include "objects/tests/scenario.h"

#include <string>
#include <vector>

namespace standin {

// A stand-in patcher: boxes made while it is current ("#P") belong to it
// and run on its scheduler. Every message it gets is logged as
// "<selector> <atoms>"; the attributes "firstview", "parentpatcher",
// "toppatcher" and "showontab" are plain fields.
struct Patcher {
    object ob;
    std::vector<std::string> *log;
    void *firstview;
    void *parentpatcher;
    t_atom_long showontab;
    void *tab;            // answered to "gettabpatcherbyindex" and "gettabpatcherbyname"
};

Patcher *make_patcher(void *scheduler = nullptr);
void free_patcher(Patcher *p);
// Makes a box by its text as part of the patcher.
void *make_in(Patcher *p, const std::string &text);

// A view of a stand-in patcher: "nextview" and "visible" attributes.
struct View {
    object ob;
    void *nextview;
    t_atom_long visible;
    std::vector<std::string> *log;
};
View *make_view();
void free_view(View *v);

// A "tabledata" object bound to the name, holding the values.
struct Table {
    Table(const char *name, std::vector<t_atom_long> values);
    ~Table();
    std::vector<t_atom_long> values;
    long modified = 0;    // "modified" notifications seen by a client
    object *data;
    object *client;
    symbol *name;
};

// Runs what waits in the main-thread queue.
void pump();

} // namespace standin
