// Scenarios of the built-in objects: a runner that builds a small network
// of boxes by name, sends messages through real outlets and returns the
// console lines posted meanwhile as "name: text"; boxes made and messages
// sent by text; and the library's recorder box.
//
// Scenario files (tests/scenarios/<group>.txt) hold one command a line:
//   new NAME CLASS ARGS...           a box ("#N" creators for f, swap, ...)
//   connect SRC OUTLET DST INLET     a patch cord
//   send NAME INLET SELECTOR ARGS... a message into an inlet, through a cord
//   bind NAME SYMBOL                 the box becomes the symbol's bound object
// Lines starting with "#" are comments. The lines the network posts are
// compared with tests/expected/<group>.txt line for line.
#pragma once
#include "tests/support/posts.h"
#include "tests/support/recorder.h"
#include "objects/objects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace objtest {

// Registers the built-in classes and the "#N" factory once.
void setup();

// A box made by its text, as an object box would be ("f 2.5", "route 1 2").
void *make(const std::string &text);

// Sends a message given as text into inlet `inlet` of the object, through
// a cord from a free outlet.
void send(void *o, long inlet, const std::string &message);

// The hint text of an inlet (kind 1) or outlet (kind 2).
std::string hint(void *o, long kind, long index);

// Lines of a file, without its comment lines when `comments` is set.
std::vector<std::string> file_lines(const std::string &path, bool comments);

class Scenario {
public:
    Scenario();
    ~Scenario();
    // Runs one command; false (with a test failure) when it is malformed.
    bool run(const std::string &command);
    void *object(const std::string &name) const;
    // The posted lines so far, in console form.
    std::vector<std::string> lines() const;

private:
    PostCapture capture_;
    std::map<std::string, void *> objects_;
    std::vector<void *> order_;
    std::vector<symbol *> bound_;
};

// Runs tests/scenarios/<group>.txt and returns its posted lines.
std::vector<std::string> run_group(const std::string &group);
std::vector<std::string> expected_group(const std::string &group);

// A box that logs every message reaching any of its inlets as
// "<inlet> <selector> <atoms>", floats as the console writes them.
using vektest::Recorder;

// Compares posted lines with a table, line for line.
void expect_lines(const std::vector<std::string> &actual, const std::vector<std::string> &expected);

} // namespace objtest

// Compares a group's posted lines with its table of expected lines.
#define EXPECT_GROUP(group) objtest::expect_lines(objtest::run_group(group), objtest::expected_group(group))
