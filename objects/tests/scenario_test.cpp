// Every group's network, run through real outlets and inlets, posts exactly
// the lines of its table in tests/expected (the same tables serve the
// end-to-end runs of the patcher files).
#include "objects/tests/scenario.h"

namespace {

class GroupScenario : public ::testing::TestWithParam<const char *> {};

TEST_P(GroupScenario, PostsTheExpectedLines)
{
    EXPECT_GROUP(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Objects, GroupScenario,
                         ::testing::Values("print", "arith", "route", "pack", "intfloat", "swap", "numeric", "gate",
                                           "random", "trigger", "unpack", "select", "switch", "boxes", "send",
                                           "bag", "events", "expr", "if"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
