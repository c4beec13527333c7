// The main of every test program: the program's temporary home is made
// before gtest runs anything (so environments that start the kernel find
// it) and removed when the tests are done. The home lives on main's stack,
// so a forked child that calls exit() never removes its parent's folders;
// a test program started by another (a death test's fresh process) keeps
// the home it inherits. A JUCE assertion fails the test that is running
// when it fires (tests/support/jucecheck.h).
#include "tests/support/home.h"
#include "tests/support/jucecheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

int main(int argc, char **argv)
{
    std::string program = argc > 0 ? argv[0] : "vek";
    program = program.substr(program.rfind('/') + 1);
    vektest::TemporaryHome home(program, vektest::TemporaryHome::inherited_if_any);
    ::testing::InitGoogleMock(&argc, argv);
    vektest::fail_tests_on_juce_assertions();
    const int result = RUN_ALL_TESTS();
    vektest::juce_assertions_after_tests();
    return result;
}
