// The "array." operators, one table of cases per family: element and
// slice, iteration and accumulation, callbacks, buffers, search and
// routing; outputs as the boxes send them, arrays resolved on arrival.
#include "objects/tests/dataops_fixture.h"

#include <algorithm>
#include <sstream>

using optest::In;
using optest::lines;
using optest::Op;
using optest::Row;

TEST(ArrayOperators, ElementAndSlice)
{
    const char *abc = "[a b c]", *abcde = "[a b c d e]";
    optest::run_rows({
        {"array.concat", {{1, "[x y]"}, {0, "[a b]"}}, {"0 array [a b x y]"}},
        {"array.concat", {{0, "emptyarray"}}, {"0 array []"}},
        {"array.rotate 1", {{0, abc}}, {"0 array [c a b]"}},
        {"array.rotate -1", {{0, abc}}, {"0 array [b c a]"}},
        {"array.rotate 4", {{0, abc}}, {"0 array [c a b]"}},
        {"array.rotate", {{1, "-2"}, {0, abc}}, {"0 array [c a b]"}},
        {"array.rotate 3", {{0, "emptyarray"}}, {"0 array []"}},
        {"array.reverse", {{0, "[1 [2] x]"}}, {"0 array [x [2] 1]"}},
        {"array.length", {{0, abc}, {0, "clear"}, {0, "bang"}}, {"0 int 3", "0 int 0"}},
        {"array.split 2", {{0, "[a]"}}, {"1 array []", "0 array [a]"}},
        {"array.split 1", {{0, abc}}, {"1 array [b c]", "0 array [a]"}},
        {"array.index -1", {{0, abc}}, {"1 array [a b]", "0 c"}},
        {"array.index 7", {{0, abc}}, {"1 array [a b]", "0 c"}},
        {"array.at -9", {{0, "[1 2.5 c]"}}, {"1 array [2.5 c]", "0 int 1"}},
        {"array.index 1 @remainder 0", {{0, "[1 2.5 c]"}}, {"0 float 2.5"}},
        {"array.index", {{0, "emptyarray"}}, {"1 array []"}},
        {"array.subarray 1 3", {{0, abcde}}, {"0 array [b c d]"}},
        {"array.subarray 3 1", {{0, abcde}}, {"0 array [d c b]"}},
        {"array.sub -2", {{0, abcde}}, {"0 array [d e]"}},
        {"array.subarray", {{1, "list 1 3"}, {0, abcde}, {1, "2"}, {0, "bang"}, {1, "foo"}, {0, "bang"}},
         {"0 array [b c d]", "0 array [c d e]", "0 array [c d e]"}},
        {"array.slice 1 3", {{0, abcde}}, {"0 array [b c]"}},
        {"array.slice 1 0", {{0, abcde}}, {"0 array [b c d e]"}},
        {"array.slice -3 -1", {{0, abcde}}, {"0 array [c d]"}},
        {"array.slice 3 1", {{0, abcde}}, {"0 array []"}},
        {"array.slice 1", {{0, "emptyarray"}}, {"0 array []"}},
        {"array.remove 1 0", {{0, "[a b c d]"}}, {"0 array [a c d]"}},
        {"array.remove 1 2", {{0, "[a b c d]"}}, {"0 array [a d]"}},
        {"array.remove 2 -5", {{0, "[a b c d]"}}, {"0 array [d]"}},
        {"array.remove", {{1, "-1"}, {0, "[a b c d]"}}, {"0 array [a b c d]"}},
        {"array.remove", {{1, "9"}, {2, "1"}, {0, "[a b c d]"}}, {"0 array [a]"}},
        {"array.insert -1", {{1, "[x]"}, {0, "[a b]"}}, {"0 array [a b x]"}},
        {"array.insert 0", {{1, "[x]"}, {0, "[a b]"}}, {"0 array [x a b]"}},
        {"array.insert", {{1, "[x]"}, {2, "-2"}, {0, "[a b]"}}, {"0 array [a x b]"}},
        {"array.insert 5", {{1, "[x]"}, {0, "emptyarray"}}, {"0 array [x]"}},
        {"array.indexmap 0 -3 2 9", {{0, abc}}, {"0 array [a a c c]"}},
        {"array.indexmap", {{1, "2 2 0"}, {0, abc}, {1, "list"}, {0, "bang"}},
         {"0 array [c c a]", "0 array [c c a]"}},
        {"array.indexmap 1", {{0, "emptyarray"}}, {"0 array []"}},
        {"array.thin", {{0, "[1 1.0 1 2.0000000001 2.0]"}}, {"0 array [1 1. 2.]"}},
        {"array.thin", {{0, "[b a b 3 a]"}}, {"0 array [b a 3]"}},
        {"array.wrap", {{0, "1 2 3"}}, {"0 array [[1 2 3]]"}},
        {"array.wrap", {{0, "emptyarray"}}, {"0 array [[]]"}},
        {"array.flatten", {{0, "[a [b [c]] d]"}}, {"0 array [a b c d]"}},
        {"array.flatten @mode 1", {{0, "[a [b [c]] d]"}}, {"0 array [a b [c] d]"}},
        {"array.group 2", {{0, abc}, {0, "[d]"}, {0, "bang"}}, {"0 array [a b]", "0 array [c d]", "0 array []"}},
        {"array.group 2", {{0, "[a b c d e]"}}, {"0 array [a b]", "0 array [c d]"}},
        {"array.group 3", {{0, "[a b]"}, {1, "3"}, {0, "[c]"}, {0, "bang"}}, {"0 array [c]"}},
        {"array.group", {{0, "[a]"}, {0, "[b]"}, {0, "bang"}}, {"0 array [a b]"}},
        {"array.shuffle", {{0, "emptyarray"}}, {}},
    });
}

// The shuffle's order is its generator's, so it is checked by what must
// hold for any order: a permutation, with the index list describing it.
TEST(ArrayOperators, ShuffleIsAPermutation)
{
    Op op("array.scramble");
    op("[x y]", 1);
    lines l = op("[a b c d e f]", 1);
    EXPECT_TRUE(l.empty());
    l = op("bang");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].rfind("0 array [", 0), 0u);
    std::vector<std::string> src{"a", "b", "c", "d", "e", "f"};
    std::vector<long> order;
    std::istringstream idx(l[0].substr(7)); // "1 list ..."
    for (long i; idx >> i;)
        order.push_back(i);
    ASSERT_EQ(order.size(), 6u);
    std::string expect = "0 array [";
    for (size_t k = 0; k < order.size(); k++)
        expect += (k ? " " : "") + src.at(order[k]);
    EXPECT_EQ(l[1], expect + "]");
    std::sort(order.begin(), order.end());
    for (long k = 0; k < 6; k++)
        EXPECT_EQ(order[k], k);
    char help[256] = "";
    object_method(op.box, gensym("helpname"), help);
    EXPECT_STREQ(help, "array.scramble");
}

TEST(ArrayOperators, HintsAndHelpNames)
{
    struct Case {
        const char *box;
        long kind, index;
        const char *text;
    } cases[] = {
        {"array.slice", 1, 1, "slice extents (0-based)"},
        {"array.sub", 2, 0, "subarray out"},
        {"array.group 4", 1, 1, "number of elements to group (currently 4)"},
        {"array.index", 2, 1, "array with indexed element removed"},
    };
    for (const Case &c : cases) {
        Op op(c.box);
        EXPECT_EQ(objtest::hint(op.box, c.kind, c.index), c.text) << c.box;
    }
    for (auto [box, help] : {std::pair{"array.sub", "array.subarray"}, {"array.slice", "array.slice"},
                             {"array.at", "array.at"}}) {
        Op op(box);
        char text[256] = "";
        object_method(op.box, gensym("helpname"), text);
        EXPECT_STREQ(text, help) << box;
    }
}

TEST(ArrayOperators, IterationAndAccumulation)
{
    optest::run_rows({
        {"array.foreach", {{0, "[a 1 2.5]"}},
         {"2 int 0", "1 a", "2 int 1", "1 int 1", "2 int 2", "1 float 2.5", "0 bang"}},
        {"array.foreach", {{0, "emptyarray"}}, {}},
        {"array.iter", {{0, "[x 3]"}}, {"0 x", "0 int 3"}},
        {"array.tolist", {{0, "[a b c]"}}, {"0 a b c"}},
        {"array.tolist", {{0, "[1 x]"}}, {"0 list 1 x"}},
        {"array.tolist", {{0, "[x]"}}, {"0 x"}},
        {"array.tolist", {{0, "emptyarray"}}, {}},
        {"array.tolist @flatten 1", {{0, "[1 [2 [3]] 4]"}}, {"0 list 1 2 3 4"}},
        {"array.tosymbol", {{0, "[1 2]"}}, {"0 [ 1, 2 ]"}},
        {"array.tostring", {{0, "[1 2]"}}, {"0 string \"[ 1, 2 ]\""}},
        {"array.stream 3", {{0, "[1 2 3 4]"}},
         {"1 int 0", "1 int 0", "1 int 1", "0 array [1 2 3]", "1 int 1", "0 array [2 3 4]"}},
        {"array.stream -3", {{0, "[1 2 3 4]"}},
         {"1 int 0", "1 int 0", "1 int 1", "0 array [3 2 1]", "1 int 1", "0 array [4 3 2]"}},
        {"array.stream 2", {{0, "[1 2]"}, {0, "bang"}, {0, "clear"}, {0, "bang"}},
         {"1 int 0", "1 int 1", "0 array [1 2]", "1 int 1", "0 array [1 2]", "1 int 0", "1 int 0"}},
        {"array.stream", {{1, "float 1.7"}, {0, "int 5"}}, {"1 int 0", "1 int 1", "0 array [5]"}},
        {"array.tuplewise 2", {{0, "[a b c]"}}, {"1 int 0", "0 array [a b]", "1 int 1", "0 array [b c]"}},
        {"array.tuplewise 2", {{0, "[a b]"}, {0, "clear"}, {0, "[c d]"}}, {"1 int 0", "0 array [a b]", "1 int 0",
                                                                          "0 array [c d]"}},
        {"array.push", {{0, "[a]"}, {0, "[b c]"}}, {"0 array [a]", "0 array [a b c]"}},
        {"array.push @wrapmode 1", {{0, "[a]"}, {0, "[b c]"}}, {"0 array [[a]]", "0 array [[a] [b c]]"}},
        {"array.unshift", {{0, "[a]"}, {0, "[b c]"}}, {"0 array [a]", "0 array [b c a]"}},
        {"array.push", {{1, "[x y]"}, {0, "[z]"}, {0, "clear"}, {0, "bang"}},
         {"0 array [x y z]", "0 array []"}},
        {"array.pop", {{1, "[x y]"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
         {"2 array [x]", "1 y", "2 array []", "1 x", "2 array []", "0 bang"}},
        {"array.shift", {{1, "[x 2 [3]]"}, {0, "bang"}, {0, "bang"}, {0, "[q]"}, {0, "bang"}},
         {"2 array [2 [3]]", "1 x", "2 array [[3]]", "1 int 2", "2 array []", "1 array [3]"}},
    });
    PostCapture posts;
    Op pop("array.pop");
    EXPECT_EQ(pop("[a b]"), lines{});
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "only accepts bang or 'clear' in left inlet");
}
