// A message recorder: an object whose inlets log every message that reaches
// them as a line of text, "selector atoms" (with the inlet's number first
// when the recorder is numbered), atoms as the console writes them with
// symbols holding a space quoted. Tests connect outlets to it and take the
// lines seen so far.
#pragma once
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace vektest {

class Recorder {
public:
    // inlets: how many; numbered: lines start with "<inlet> ".
    explicit Recorder(long inlets = 1, bool numbered = true);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    // Connects outlet `outlet` of `from` to inlet `inlet` of the recorder.
    void listen(void *from, long outlet, long inlet = 0);
    // The lines seen since the last take, in order of arrival.
    std::vector<std::string> take();
    object *box;
};

} // namespace vektest
