// The controller tests' fixture: a patcher of test boxes with its
// controller, helpers that make and find cords, and the files of the
// recovery-log folder.
#pragma once
#include "patcher/controller/controller_edits.h"
#include "patcher/tests/docfixtures.h"

#include <string>
#include <vector>

namespace ctest {

struct Edit : ::testing::Test {
    _jpatcher *p = nullptr;
    _jpatchercontroller *c = nullptr;
    void SetUp() override;
    void TearDown() override;
    _jbox *box(double x, double y, const char *id, long ins = 2, long outs = 2);
    // Completes a cord from box1's outlet to box2's inlet as a drag would, through the controller.
    long drag_cord(_jbox *from, long outlet, _jbox *to, long inlet);
    long cords() const;
    _jpatchline *cord(_jbox *from, long outlet, _jbox *to, long inlet) const;
};

// A box's patching rectangle; the ids of the patcher's boxes, back to front.
_rect patching_rect(_jbox *b);
std::vector<std::string> box_order(_jpatcher *p);

// The names of the recovery logs in the log folder.
std::vector<std::string> logs();
std::string log_text(const std::string &name);
void write_log(const std::string &name, const std::string &text);
void remove_logs();
// Runs the main-thread queue (the deferred log write among it).
void run_queue();
// Sets the "crashrecovery" preference.
void set_recovery(const char *value);

} // namespace ctest
