// JUCE assertions fail the test in which they fire. JUCE reports an
// assertion as the line "JUCE Assertion failure in FILE:LINE" on std::cerr
// (its default log; the build keeps assertions on where tests are built).
// The filter that the shared main puts in front of std::cerr's buffer
// passes every character through unchanged; on that line it records the
// file and line and adds a failure, at that place, to the running test,
// from whichever thread wrote it. One that fires after the tests have run
// (a static destructor at exit) ends the program with status 1.
#pragma once

#include <string>
#include <vector>

namespace vektest {

// Installs the filter (once; later calls do nothing).
void fail_tests_on_juce_assertions();
// Called by main when the tests are done: later assertions end the program.
void juce_assertions_after_tests();
// Every assertion seen so far, "file:line", oldest first.
std::vector<std::string> juce_assertions_seen();

} // namespace vektest
