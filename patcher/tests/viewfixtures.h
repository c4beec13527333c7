// Fixtures of the patcher message tests: a view that logs what it is sent
// and answers what a window view answers, a way to let the patcher make
// such views itself (as "patcherview"), and an object class whose methods
// record the patcher messages that reach objects.
#pragma once
#include "patcher/patcher_private.h"
#include "patcher/tests/docfixtures.h"

#include <string>
#include <vector>

namespace mtest {

// A view: every message it is sent lands in log as "selector args".
struct LogView {
    object ob;
    std::vector<std::string> *log;
    _jpatcher *patcher;
    char visible, locked, presentation;
    t_atom_long viewownswindow, inhibit;
    object *owner;
    void *holder;                // answer to "getholder"
    void *frame;                 // answer to "getframecomponent_nosearch"
    void *root;                  // answer to "rootpatcherview"
    double rect[4];
    double zoomfactor;
    std::vector<symbol *> *selected; // "selectedboxes"
};

LogView *add_view(_jpatcher *p, bool visible = true);
void drop_view(LogView *v);
std::vector<std::string> &log_of(LogView *v);

// While one exists, the patcher's own "vis", "ownervis" and "makeview"
// make LogViews (class "patcherview"); its destructor frees them.
struct MadeViews {
    MadeViews();
    ~MadeViews();
    std::vector<LogView *> &all();
};

// An object class "mobj" for object boxes: "forbidclose" answers refuse,
// the others count or record what they get.
struct MObj {
    object ob;
    long refuse, canceled, enabled, edited, pupdates;
    short pathduring;
    void *pupdatearg;
};
void setup();
MObj *obj_of(_jbox *b);

// Atoms from a text ("patching_rect 10 0 obj-1"); the caller keeps the vector.
std::vector<atom> atoms(const char *text);
// The ids of a patcher's boxes in list order.
std::vector<std::string> order(_jpatcher *p);
using ptest::getd;
// Runs the main-thread queue until it is empty.
void run_queue();

} // namespace mtest
