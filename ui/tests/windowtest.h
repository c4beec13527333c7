// The fixture of the window tests: the kernel with the vek object, one
// JUCE message loop for the program, and a stand-in for the patcher view
// that owns a window object (the attributes and messages the window object
// reads from its owner, with a record of the messages it was sent).
// Tests of real windows need a display and are skipped without one.
#pragma once

#include "kernel/vek.h"
#include "ui/windows/jwind.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "tests/support/ui/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintest {

struct Owner {
    object ob;
    void *obex;
    symbol *title;
    symbol *filepath;
    symbol *savefilepath;
    symbol *filename;
    symbol *name;
    char dirty;
    char visible;
    char hashorizscroll;
    char hasvertscroll;
    char listwindow;
    char inhibitosboundsconstraints;
    char enabletransparentbgwithtitlebar;
    double bgcolor[4];
    double windowrect[4];
    double rect[4];
    object *patcher;
    short okclose_answer;  // 0: no "okclose" answer of its own
    long forbid;
    long rawsave;          // non-zero: "rawsave" handles the save, answering it
    std::vector<std::string> *received;
    juce::Component *content;
    juce::Component *frame;
    t_jwind *window;
};

// A new owner with the given "windowrect"; "close" frees its window.
Owner *owner_new(double x, double y, double w, double h);
void owner_free(Owner *o);
// The owner's window object (made on first use, as the patcher view does).
t_jwind *owner_window(Owner *o);
// How often the owner was sent a message.
long received(Owner *o, const std::string &message);

VekTopLevelWindow *desktop_of(t_jwind *w);

// Runs the message loop for a while: for checks that nothing more comes.
void settle(int ms = 50);
using vektest::have_display;
using vektest::run_until;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Owners made here are freed at the end of the test.
    Owner *make_owner(double x = 100, double y = 100, double w = 300, double h = 200);

private:
    std::vector<Owner *> owners_;
};

} // namespace wintest
