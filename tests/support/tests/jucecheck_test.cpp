// JUCE's assertion lines on std::cerr fail the running test at their file
// and line, from any thread, written whole or in pieces; other text passes
// through untouched; after the tests an assertion ends the program.
#include "tests/support/jucecheck.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

// The helpers write assertion lines to std::cerr in different ways, and the tests use GoogleTest's
// failure-catching macros to show that each line becomes a failure naming its file and line. The
// list of seen assertions is shared by the whole program, so the tests look at its end or at its
// growth and not at its total size. The last test ends its process and therefore runs as a death
// test.
void write_whole() { std::cerr << "JUCE Assertion failure in juce_Component.cpp:1234" << std::endl; }

// The break falls inside a word and the line number is streamed as an integer, so the line can be
// recognized only once its pieces are joined up to the newline.
void write_in_pieces()
{
    std::cerr << "JUCE Assert";
    std::cerr << "ion failure in juce_File.cpp:";
    std::cerr << 56 << '\n';
}

void write_from_thread() { std::thread(write_whole).join(); }

// A thread's half-written assertion line is not ended by another thread's
// line: the two threads' lines never mix.
void write_two_threads()
{
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::thread half([&] {
        std::cerr << "JUCE Assertion failure in ";
        {
            std::unique_lock<std::mutex> hold(m);
            step = 1;
            cv.notify_all();
            // The predicate makes the order of arrival unimportant: if step has already changed,
            // the wait returns without needing a notification. The steps run 0, 1, 2, which places
            // the ordinary line between the two halves.
            cv.wait(hold, [&] { return step == 2; });
        }
        std::cerr << "juce_Timer.cpp:7" << std::endl;
    });
    {
        std::unique_lock<std::mutex> hold(m);
        cv.wait(hold, [&] { return step == 1; });
        std::cerr << "an ordinary line" << std::endl;
        step = 2;
        cv.notify_all();
    }
    half.join();
}

TEST(JuceAssertionCheck, AnAssertionLineFailsTheRunningTestAtItsFileAndLine)
{
    EXPECT_NONFATAL_FAILURE(write_whole(), "juce_Component.cpp:1234");
    EXPECT_NONFATAL_FAILURE(write_in_pieces(), "juce_File.cpp:56");
    // The plain macro catches failures of the current thread only, so the cases that write from
    // another thread need this form.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(write_from_thread(), "juce_Component.cpp:1234");
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(write_two_threads(), "juce_Timer.cpp:7");
    const std::vector<std::string> seen = vektest::juce_assertions_seen();
    // Guards the subtractions below, which would wrap around on a shorter list. The four calls
    // above add one entry each, with juce_Component.cpp:1234 both fourth and second from the end.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[seen.size() - 4], "juce_Component.cpp:1234");
    EXPECT_EQ(seen[seen.size() - 3], "juce_File.cpp:56");
    EXPECT_EQ(seen.back(), "juce_Timer.cpp:7");
}

TEST(JuceAssertionCheck, OtherTextPassesThroughAndFailsNothing)
{
    const size_t before = vektest::juce_assertions_seen().size();
    testing::internal::CaptureStderr();
    std::cerr << "JUCE says hello" << std::endl << "  JUCE Assertion failure in a.cpp:1 (not at the start)\n";
    std::cerr.flush();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "JUCE says hello\n  JUCE Assertion failure in a.cpp:1 (not at the start)\n");
    EXPECT_EQ(vektest::juce_assertions_seen().size(), before);
}

TEST(JuceAssertionCheckDeathTest, OneAfterTheTestsEndsTheProgram)
{
    // The exit code tells the outcomes apart: 1 if the assertion line ends the program, 0 if
    // execution gets past it to std::exit.
    EXPECT_EXIT(
        {
            vektest::juce_assertions_after_tests();
            std::cerr << "JUCE Assertion failure in juce_LeakedObjectDetector.h:92" << std::endl;
            std::exit(0);
        },
        testing::ExitedWithCode(1), "after the tests had run: juce_LeakedObjectDetector.h:92");
}

} // namespace
