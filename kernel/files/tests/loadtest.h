// Test world of the loader: a small stand-in for the patcher document
// (nobox class "jpatcher") that builds its boxes from the "boxes" of its
// dictionary through newload, keeps them in order for the load-bang walk,
// answers "toppatcher", "vol", "firstobject" and "loadbang", and logs what
// happens to it; a recorder of messages; and the hooks and interfaces the loader
// asks (subpatchers, box objects, scripting names, keys, text editor).
#pragma once
#include "kernel/files/loading_internal.h"
#include "kernel/files/tests/filetest.h"
#include "tests/support/recorder.h"

#include <string>
#include <vector>

namespace loadtest {

// "built <name>" when a stand-in patcher is complete, "loadbang <name>"
// when it receives its load bang; <name> is its "filename" (or "-").
std::vector<std::string> &log();

// A patcher file's JSON: {"patcher": {"boxes": [{"box": {"text": ...}}]}};
// a box text "name@var" also gives the box the scripting name var.
std::string patcher_json(const std::vector<std::string> &boxes);

// The stand-in patcher's boxes' objects, in order.
std::vector<object *> objects_of(void *patcher);
// Renames box i of a stand-in patcher and notifies "varname_unset" / "varname_set".
void rename_box(void *patcher, long index, const char *name);

// Records every message to it as "<selector> <atoms>".
struct Recorder : vektest::Recorder {
    Recorder() : vektest::Recorder(1, false) {}
};

// Installs the stand-ins for a test and removes them afterwards; holds a
// folder tree that is the default and search path while it lives.
class World {
public:
    World();
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;
    filetest::Tree tree;
    short folder() const { return folder_; }
    std::string write(const std::string &name, const std::string &text) const;
    // The key state and the text-editor calls seen.
    static bool cmd, shift;
    static std::vector<std::string> edited;

private:
    short folder_ = 0;
    void *oldcore_ = nullptr;
};

} // namespace loadtest
