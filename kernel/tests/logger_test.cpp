/* The log: line format, levels, cpost's switch, the lazily made default
 * logger in the support folder, the console sink and concurrent writers. */
#include "kernel/logger.h"
#include "tests/support/home.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The search resumes one character past each match's start, so overlapping matches count too: "aa"
// is found twice in "aaa".
size_t count_of(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

/* Splits "[YYYY-MM-DD HH:MM:SS.ffffff level] [thread] message" into level and
 * message; false when the line does not have that shape. */
bool parse_line(const std::string &line, std::string &level, std::string &message)
{
    // In this template 'd' stands for one digit and every other character must match itself. The
    // closing space is part of it, so the level name starts right at offset n, which is 28.
    const char *shape = "[dddd-dd-dd dd:dd:dd.dddddd ";
    size_t n = std::strlen(shape);
    // The loop below indexes line up to n - 1, so shorter lines have to be turned away first.
    if (line.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (shape[i] == 'd' ? !std::isdigit((unsigned char)line[i]) : line[i] != shape[i])
            return false;
    size_t close = line.find("] [", n);
    if (close == std::string::npos)
        return false;
    level = line.substr(n, close - n);
    // Skips the three characters of "] [" to reach the thread id. Taking the first "] " after it
    // leaves a message free to contain "] " itself, and end == tid rejects an empty id.
    size_t tid = close + 3, end = line.find("] ", tid);
    if (end == std::string::npos || end == tid)
        return false;
    for (size_t i = tid; i < end; ++i)
        if (!std::isdigit((unsigned char)line[i]))
            return false;
    message = line.substr(end + 2);
    return true;
}

// A final newline adds no extra element, but a blank line between two others comes back as an
// empty string, so the size of the result exposes stray newlines.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(LoggerTest, LineHasThePatternAndNoBlankLine)
{
    LogCapture log;
    // One message brings its own newline and the next has none. Both must end up as exactly one
    // line, so a doubled newline would make the count below 3 instead of 2.
    veklogger_log(nullptr, VEKLOG_INFO, "hello %d\n", 42);
    veklogger_log(nullptr, VEKLOG_ERROR, "no newline %s", "here");
    std::string text = log.text();
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    std::string level, message;
    ASSERT_TRUE(parse_line(lines[0], level, message)) << lines[0];
    EXPECT_EQ(level, "info");
    EXPECT_EQ(message, "hello 42");
    ASSERT_TRUE(parse_line(lines[1], level, message)) << lines[1];
    EXPECT_EQ(level, "error");
    EXPECT_EQ(message, "no newline here");
    EXPECT_EQ(std::string(veklogger_filepath()), log.dir() + "/vek.log");
}

TEST(LoggerTest, LevelsFilterAndNameTheirLines)
{
    LogCapture log;
    EXPECT_EQ(veklogger_getlevel(), VEKLOG_INFO);
    veklogger_log(nullptr, VEKLOG_TRACE, "dropped trace");
    veklogger_log(nullptr, VEKLOG_DEBUG, "dropped debug");
    // Lowered only after the two messages above, which had to be dropped at the default info
    // level.
    veklogger_setlevel(VEKLOG_TRACE);
    /* spdlog's own name for the warn level is "warning". */
    const char *names[] = {"trace", "debug", "info", "warning", "error", "critical"};
    for (long lvl = VEKLOG_TRACE; lvl <= VEKLOG_CRITICAL; ++lvl)
        veklogger_log(veklogger_get(), lvl, "at %ld", lvl);
    std::string text = log.text();
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    // The level value doubles as the index into names, so the constants have to run from 0 to 5 in
    // that order. The leading space and the "] [" tie the match to the level field rather than the
    // message.
    for (long lvl = VEKLOG_TRACE; lvl <= VEKLOG_CRITICAL; ++lvl)
        EXPECT_NE(text.find(std::string(" ") + names[lvl] + "] ["), std::string::npos) << names[lvl];
    // Off ranks above critical, so even the highest level is dropped.
    veklogger_setlevel(VEKLOG_OFF);
    veklogger_log(nullptr, VEKLOG_CRITICAL, "silenced");
    EXPECT_FALSE(log.contains("silenced"));

    const char *all[] = {"trace", "debug", "info", "warn", "error", "critical", "off"};
    for (long i = 0; i < 7; ++i)
        EXPECT_EQ(veklogger_levelfromname(all[i]), i);
    EXPECT_EQ(veklogger_levelfromname("verbose"), -1);
    EXPECT_EQ(veklogger_levelfromname(nullptr), -1);
}

TEST(LoggerTest, CpostWritesAtInfoUnlessDisabled)
{
    LogCapture log;
    vektest::ScopedEnv env("VEK_LOGGING", std::getenv("VEK_LOGGING"));
    // The variable changes between calls while the logger stays the same, so cpost has to notice
    // the new value without another init. Unset and "enabled" both let lines through.
    unsetenv("VEK_LOGGING");
    cpost("first %s\n", "line");
    setenv("VEK_LOGGING", "disabled", 1);
    cpost("second line\n");
    setenv("VEK_LOGGING", "enabled", 1);
    cpost("third line\n");
    std::string text = log.text();
    EXPECT_NE(text.find(" info] ["), std::string::npos);
    EXPECT_NE(text.find("first line"), std::string::npos);
    EXPECT_EQ(text.find("second line"), std::string::npos);
    EXPECT_NE(text.find("third line"), std::string::npos);
}

TEST(LoggerTest, LongLinesAreNotCut)
{
    LogCapture log;
    // The angle brackets mark both ends of the 5002-character message; a cut anywhere would lose
    // the closing one.
    std::string big(5000, 'x');
    veklogger_log(nullptr, VEKLOG_WARN, "<%s>", big.c_str());
    EXPECT_TRUE(log.contains("<" + big + ">"));
}

TEST(LoggerTest, FirstLineWithoutInitGoesToTheSupportFolder)
{
    LogCapture scratch;  /* only for its temporary folder */
    vektest::ScopedEnv env("XDG_DATA_HOME", scratch.dir().c_str());
    // Drops the logger that the fixture's constructor made. The next check shows that
    // veklogger_get alone creates nothing; the log call after it does, using the XDG_DATA_HOME set
    // above.
    veklogger_shutdown();
    EXPECT_EQ(veklogger_get(), nullptr);
    veklogger_log(nullptr, VEKLOG_INFO, "made lazily");
    ASSERT_NE(veklogger_get(), nullptr);
    std::string expected = scratch.dir() + "/Orbel/Vek 8/Logs/vek.log";
    ASSERT_NE(veklogger_filepath(), nullptr);
    EXPECT_EQ(std::string(veklogger_filepath()), expected);
    // The fixture reads whatever file veklogger_filepath names at that moment, so this looks in
    // the lazily made log.
    EXPECT_TRUE(scratch.contains("made lazily"));
}

TEST(LoggerTest, UncreatableFolderFallsBackToTheConsole)
{
    testing::internal::CaptureStderr();
    // Ordinary directories cannot be created under /proc, even by root, which makes the failure
    // dependable.
    veklogger_init(0, nullptr, "/proc/vek-no-such-folder/Logs");
    EXPECT_EQ(veklogger_filepath(), nullptr);
    veklogger_log(nullptr, VEKLOG_WARN, "still logged");
    veklogger_flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("still logged"), std::string::npos);
    // No LogCapture exists in this test to shut the logger down, so it is done here to keep the
    // console logger from reaching later tests.
    veklogger_shutdown();
}

TEST(LoggerTest, LogArgumentAddsAConsoleSinkAtThatLevel)
{
    LogCapture dir;
    const char *argv_warn[] = {"vek", "--log", "warn"};
    testing::internal::CaptureStderr();
    // Replaces the fixture's logger but keeps its folder. The console takes warn and above while
    // the file stays at info, so the info line must show up in the file alone.
    veklogger_init(3, argv_warn, dir.dir().c_str());
    veklogger_log(nullptr, VEKLOG_INFO, "file only");
    veklogger_log(nullptr, VEKLOG_WARN, "both places");
    veklogger_flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("file only"), std::string::npos);
    EXPECT_NE(err.find("both places"), std::string::npos);
    EXPECT_TRUE(dir.contains("file only"));
    EXPECT_TRUE(dir.contains("both places"));

    /* A more talkative console level lets its lines through the logger too. */
    const char *argv_trace[] = {"vek", "--log", "trace"};
    testing::internal::CaptureStderr();
    veklogger_init(3, argv_trace, dir.dir().c_str());
    // The logger's own level has to drop as well, or the trace line would be filtered out before
    // reaching either sink.
    EXPECT_EQ(veklogger_getlevel(), VEKLOG_TRACE);
    veklogger_log(nullptr, VEKLOG_TRACE, "-> %s(%s)", "step", "");
    veklogger_flush();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("-> step()"), std::string::npos);
    EXPECT_TRUE(dir.contains("-> step()"));

    /* An unknown level name or a missing one adds nothing. */
    const char *argv_bad[] = {"vek", "--log", "loud", "--log"};
    testing::internal::CaptureStderr();
    // With a count of 4 the last "--log" has no value after it, and argv_bad has no terminating
    // null, so the parser must check the count before reading on.
    veklogger_init(4, argv_bad, dir.dir().c_str());
    veklogger_log(nullptr, VEKLOG_ERROR, "quiet console");
    veklogger_flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("quiet console"), std::string::npos);
}

TEST(LoggerTest, ConcurrentWritersKeepWholeLines)
{
    LogCapture log;
    constexpr int kThreads = 6, kLines = 200;
    std::vector<std::thread> pool;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                veklogger_log(nullptr, VEKLOG_INFO, "writer %d line %d\n", t, i);
        });
    for (auto &th : pool)
        th.join();
    std::string text = log.text();
    std::vector<std::string> lines = lines_of(text);
    // 6 writers with 200 lines each make 1200; a lost or split line would change the total.
    EXPECT_EQ(lines.size(), (size_t)kThreads * kLines);
    for (const std::string &l : lines) {
        std::string level, message;
        int t, i;
        char tail;
        ASSERT_TRUE(parse_line(l, level, message)) << l;
        EXPECT_EQ(level, "info");
        // The %c matches only if something follows the second number. A clean line therefore gives
        // 2, and one with another writer's text run onto it gives 3.
        ASSERT_EQ(std::sscanf(message.c_str(), "writer %d line %d%c", &t, &i, &tail), 2) << l;
    }
    EXPECT_EQ(count_of(text, "writer 3 line 199\n"), 1u);
}

} // namespace
