// Test fixtures of the patcher layer: a started kernel, a recording view,
// a user-interface box class with a chosen number of inlets and outlets,
// and a plain object class for object boxes.
#pragma once
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "tests/support/posts.h"
#include "patcher/vekpatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptest {

struct Note {
    std::string kind;    // "boxnotify", "linenotify", "patchernotify"
    std::string name;
    void *subject;
    bool mainthread;     // it arrived on the main thread
};

// A view: records every notification; "visible", "locked" and "presentation" are plain attributes,
// and "visible" counts its reads off the main thread.
struct View {
    object ob;
    std::vector<Note> *notes;
    char visible, locked, presentation;
    long visibleoffmain;
};

vekclass *view_class();
View *make_view(_jpatcher *p, bool visible = true);
void free_view(_jpatcher *p, View *v);
std::vector<std::string> names(const View *v, const std::string &kind, void *subject = nullptr);
void clear(View *v);

// A box class ("ptestbox", dictionary form) with "ins" further inlets and "outs" outlets.
struct TestBox {
    _jbox box;
};
_jbox *make_box(_jpatcher *p, double x, double y, double w, double h, long ins = 1, long outs = 1,
                const char *id = nullptr);

// A plain object class "ptestobj" (retypeable) with one further inlet and one outlet.
struct TestObj {
    object ob;
    long args;
    t_atom_long first;
    long retyped;
    long variant; /* the event context's variant when last made or retyped, -1 none */
};

_jpatcher *new_patcher();

// Value i of an attribute, NAN when it has none.
double getd(void *o, const char *name, long i = 0);

// The program's classes, registered once the kernel has started.
void register_classes();

} // namespace ptest
