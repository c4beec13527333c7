// The patcher layer's start-up: the box classes it files to be registered
// at their first use are exactly what their functions register.
#include "patcher/vekpatcher.h"
#include "tests/support/classtable.h"

#include <gtest/gtest.h>


namespace {

TEST(PatcherStartup, TheBoxClassesFiledForFirstUseAreExactlyWhatTheirFunctionsRegister)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(vektest::exit_checking_class_table(vek_patcher_rows), ::testing::ExitedWithCode(0), "");
}

} // namespace
