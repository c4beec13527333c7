// Driving "array." and "string." operator boxes from tables: a box made by
// its text with a listener on every outlet that writes each message as
// "<outlet> <selector> <atoms>", where an array or string message is
// resolved when it arrives: "0 array [a [b] 1.5]", "1 string \"text\"".
// Inputs are message texts; "[...]" in one makes a registered array of
// that shape and sends the array message naming it.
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
    void *box;

private:
    object *listener_;
    std::vector<std::string> log_;
    std::vector<_atomarray *> made_;
};

// A table row: the box, its inputs and every line it sends.
struct Row {
    std::string box;
    std::vector<In> steps;
    lines out;
};

// Runs each row in a box of its own and compares line for line.
void run_rows(const std::vector<Row> &rows);

} // namespace optest
