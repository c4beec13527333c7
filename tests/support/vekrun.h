// Runs the headless runner (vekrun) as a child process of a test. The child
// inherits the environment, and with it the program's temporary home; its
// output is collected whole once it has exited.
#pragma once

#include <string>
#include <vector>

namespace vektest {

struct RunResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output: the console lines
    std::string err;
};

// The runner's file, empty when the build has none.
std::string vekrun_path();

// Runs vekrun with the arguments (patcher files, options) until it exits.
RunResult run_vekrun(const std::vector<std::string> &args);

} // namespace vektest
