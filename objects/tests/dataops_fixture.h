// Driving "array." and "string." operator boxes from tables: a box made by
// its text with a listener on every outlet that writes each message as
// "<outlet> <selector> <atoms>", where an array or string message is
// resolved when it arrives: "0 array [a [b] 1.5]", "1 string \"text\"",
// and a selector holding a space is quoted.
// Inputs are message texts; "[...]" in one makes a registered array of
// that shape and sends the array message naming it, and "text:..." a
// registered string of the text after the colon, sent by name.
#pragma once
#include "objects/tests/scenario.h"

#include <string>
#include <vector>

namespace optest {

using lines = std::vector<std::string>;

// The contents of an array as the listener writes them.
std::string render(_atomarray *a);

// One step of a row: a message into an inlet.
struct In {
    long inlet;
    std::string msg;
};

class Op {
public:
    explicit Op(const std::string &text);
    ~Op();
    Op(const Op &) = delete;
    Op &operator=(const Op &) = delete;
    // Sends the message and answers the lines the box sent meanwhile.
    lines operator()(const std::string &msg, long inlet = 0);
    lines run(const std::vector<In> &steps);
    // A box that answers the operator, freed with it; node 0 is the
    // operator, helpers are 1, 2, ... in the order made.
    void helper(const std::string &text);
    void cord(long from, long outlet, long to, long inlet);
    void *box;

private:
    void *node(long i) const { return i == 0 ? box : helpers_.at(i - 1); }
    std::vector<void *> helpers_;
    object *listener_;
    std::vector<std::string> log_;
    std::vector<_atomarray *> made_;
    std::vector<_string *> texts_;
};

struct Cord {
    long from, outlet, to, inlet;
};

// A table row: the box, its inputs and every line it sends; optionally
// helper boxes and cords between them and the box (node 0).
struct Row {
    std::string box;
    std::vector<In> steps;
    lines out;
    std::vector<std::string> helpers = {};
    std::vector<Cord> cords = {};
    long only = -1; // when >= 0, only the lines of that outlet count
};

// Runs each row in a box of its own and compares line for line.
void run_rows(const std::vector<Row> &rows);

} // namespace optest
