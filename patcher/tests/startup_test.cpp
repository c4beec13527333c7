// The patcher layer's start-up: the box classes it files to be registered
// at their first use are exactly what their functions register.
#include "patcher/vekpatcher.h"
#include "tests/support/classtable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

/* Exits 0 when the table holds (in a fresh process: nothing registered at
 * first use yet). */
void check_rows_in_fresh_registry()
{
    long n = 0;
    const t_class_deferred *rows = vek_patcher_rows(&n);
    std::string problems = vektest::check_class_table(rows, n);
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    _exit(problems.empty() ? 0 : 1);
}

TEST(PatcherStartup, TheBoxClassesFiledForFirstUseAreExactlyWhatTheirFunctionsRegister)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_rows_in_fresh_registry(), ::testing::ExitedWithCode(0), "");
}

} // namespace
