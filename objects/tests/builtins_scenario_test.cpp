// The second set's groups, run through real outlets and inlets, post
// exactly the lines of their tables in tests/expected (shared with the
// end-to-end runs of the patcher files).
#include "objects/tests/harness.h"

namespace {

class Builtins2Scenario : public ::testing::TestWithParam<const char *> {};

TEST_P(Builtins2Scenario, PostsTheExpectedLines)
{
    EXPECT_GROUP(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Objects, Builtins2Scenario, ::testing::Values("send", "bag", "events", "expr", "if"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
