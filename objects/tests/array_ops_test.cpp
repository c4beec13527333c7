// The "array." operators, one table of cases per family: element and
// slice, iteration and accumulation, callbacks, buffers, search and
// routing; outputs as the boxes send them, arrays resolved on arrival.
#include "objects/tests/dataops_fixture.h"
#include "objects/audiobuffer.h"

#include <algorithm>
#include <sstream>

using optest::In;
using optest::lines;
using optest::Op;
using optest::Row;

// Each row holds the box text, the messages as inlet and text pairs, and the expected lines, which
// start with their outlet number. Order counts: where a box sends from two outlets the higher one
// comes first, so "array.split 1" must give "1 array [b c]" before "0 array [a]". Messages to
// inlets 1 and 2 set an argument or a second operand silently; inlet 0 triggers the output.
TEST(ArrayOperators, ElementAndSlice)
{
    // In abcde the letters sit at 0 to 4, which makes the ranges easy to check. subarray includes
    // both ends, so "1 3" gives [b c d] and "3 1" the same reversed. slice leaves its end out, so
    // "1 3" gives [b c]; an end of 0 means the end of the array, and "-3 -1" resolves to 2 and 4
    // and gives [c d].
    const char *abc = "[a b c]", *abcde = "[a b c d e]";
    // Rotation wraps: 4 on three elements moves by 4 mod 3 = 1, and so does -2. Element lookups
    // clip instead: index 7 gives the last element, and "indexmap 0 -3 2 9" reads positions 0 0 2
    // 2. remove takes its bounds in either order, so "2 -5" clips to 0 and drops 0 to 2, while a
    // second bound of 0 drops one element. insert counts gaps, so -1 appends and -2 lands before
    // the last element. group holds a remainder until it fills or a bang sends it, and a new size
    // drops it.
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
    // The box is made under this name so that the help name at the end can be checked against it.
    Op op("array.scramble");
    op("[x y]", 1);
    // A second array in inlet 1 replaces the first rather than adding to it, and sends nothing
    // until the bang. If [x y] were kept, the six-element check below would fail.
    lines l = op("[a b c d e f]", 1);
    EXPECT_TRUE(l.empty());
    l = op("bang");
    // An assertion that stops the test, because both lines are indexed below. The index list from
    // outlet 1 comes first and the array from outlet 0 second.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].rfind("0 array [", 0), 0u);
    std::vector<std::string> src{"a", "b", "c", "d", "e", "f"};
    std::vector<long> order;
    // Seven characters are skipped, the length of "1 list ", so that the stream starts at the
    // first index.
    std::istringstream idx(l[0].substr(7)); // "1 list ..."
    for (long i; idx >> i;)
        order.push_back(i);
    ASSERT_EQ(order.size(), 6u);
    std::string expect = "0 array [";
    // order[k] is the source position of output element k: an order starting 2 0 must give an
    // array starting "c a". at() throws on an index outside the source instead of reading past it.
    for (size_t k = 0; k < order.size(); k++)
        expect += (k ? " " : "") + src.at(order[k]);
    EXPECT_EQ(l[1], expect + "]");
    // The rebuilt text alone would also match if an index came twice and another was left out.
    // Sorted, the six indices must be exactly 0 to 5. The sort has to follow the rebuild, since it
    // destroys the order being compared.
    std::sort(order.begin(), order.end());
    for (long k = 0; k < 6; k++)
        EXPECT_EQ(order[k], k);
    char help[256] = "";
    // The box writes its help name into the caller's buffer, which starts empty so that a method
    // that writes nothing fails the comparison.
    object_method(op.box, gensym("helpname"), help);
    EXPECT_STREQ(help, "array.scramble");
}

TEST(ArrayOperators, HintsAndHelpNames)
{
    // Kind 1 asks about an inlet and kind 2 about an outlet, with the index counted from 0. The
    // "array.group 4" row shows that a hint can carry the box's current value, so the text depends
    // on the arguments it was made with.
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
    // The first pair is spelled out because the list's element type is deduced from it; the braces
    // after it then convert to that type. array.sub reports the longer name array.subarray, while
    // the other two report their own.
    for (auto [box, help] : {std::pair{"array.sub", "array.subarray"}, {"array.slice", "array.slice"},
                             {"array.at", "array.at"}}) {
        Op op(box);
        char text[256] = "";
        object_method(op.box, gensym("helpname"), text);
        EXPECT_STREQ(text, help) << box;
    }
}

// These boxes either unpack an array over time or keep contents between messages, so the order of
// messages within a row matters. In foreach the index (outlet 2) precedes the element (outlet 1),
// and a bang from outlet 0 closes the run; an empty array sends nothing, not even that bang.
TEST(ArrayOperators, IterationAndAccumulation)
{
    // stream sends a flag from outlet 1 for each element, 0 while its window fills and 1 once
    // full, followed by the window: with size 3, [1 2 3 4] gives 0, 0, 1 with [1 2 3], then 1 with
    // [2 3 4]. A negative size puts the newest element first, and 1.7 is cut to 1. tuplewise sends
    // the window's index there instead, and "clear" restarts it at 0. pop and shift send what is
    // left from outlet 2 before the element from outlet 1; once empty, a bang leaves outlet 0.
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
        {"array.tosymbol", {{0, "[1 2]"}}, {"0 \"[ 1, 2 ]\""}},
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
    // The capture starts after the table has run, so the count below covers just what this one pop
    // posts.
    PostCapture posts;
    Op pop("array.pop");
    // pop takes its contents from inlet 1, so an array in the left inlet is refused: nothing is
    // sent and one message is posted.
    EXPECT_EQ(pop("[a b]"), lines{});
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "only accepts bang or 'clear' in left inlet");
}

// Callback rows answer through helper boxes: node 0 is the operator,
// node 1 the first helper.
TEST(ArrayOperators, Callbacks)
{
    using optest::Cord;
    // outlet 2 (second) into the right inlet of ">", outlet 1 into its left:
    // the answer is "first > second", which sorts ascending
    const std::vector<std::string> gt{">"};
    // A cord reads as source node, outlet, target node, inlet. The operator sends outlet 2 before
    // outlet 1, so the right operand of ">" is in place when the left one triggers it. The last
    // cord returns the answer to the operator's inlet 1, which is where it waits for it.
    const std::vector<Cord> ask_gt{{0, 2, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}};
    // The trailing 0 restricts the comparison to outlet 0, so these rows check the result and
    // leave out the questions asked on the way.
    auto sorted = [&](const char *in, const char *out) {
        return Row{"array.sort", {{0, in}}, {std::string("0 array ") + out}, gt, ask_gt, 0};
    };
    // filter, some, map: element (outlet 1) through the helper into inlet 1
    const std::vector<Cord> via1{{0, 1, 1, 0}, {1, 0, 0, 1}};
    // The first row lists the questions too: 3 > 1 is true, 1 > 2 is false, 3 > 2 is true, which
    // places 2 between 1 and 3. Sorting by callback keeps equal elements in input order, [1 2 2.],
    // whereas simple 1 gives [1 2. 2] and simple 2 the exact reverse. On an empty array filter and
    // map answer [], every answers 1, some answers 0, and sort and reduce send nothing. An answer
    // of several atoms becomes a nested array, as "pack 0 2" shows. reduce runs 10, 11, 13 and
    // ends at 16.
    optest::run_rows({
        {"array.sort", {{0, "[3 1 2]"}},
         {"2 int 1", "1 int 3", "2 int 2", "1 int 1", "2 int 2", "1 int 3", "0 array [1 2 3]"}, gt, ask_gt},
        sorted("[2 1 2.0]", "[1 2 2.]"),
        {"array.sort @simple 1", {{0, "[2 1 2.0]"}}, {"0 array [1 2. 2]"}},
        {"array.sort @simple 2", {{0, "[2 1 2.0]"}}, {"0 array [2 2. 1]"}},
        sorted("[5 4 3 2 1 0]", "[0 1 2 3 4 5]"),
        sorted("[1]", "[1]"),
        {"array.sort", {{0, "emptyarray"}}, {}, gt, ask_gt},
        {"array.sort @simple 1", {{0, "[3 b 1.5 a]"}}, {"0 array [a b 1.5 3]"}},
        {"array.sort @simple 2", {{0, "[3 b 1.5 a]"}}, {"0 array [3 1.5 b a]"}},
        {"array.filter", {{0, "[1 2 3 4]"}}, {"0 array [2 4]"}, {"expr $i1 % 2 == 0"}, via1, 0},
        {"array.filter", {{0, "emptyarray"}}, {"0 array []"}, {"expr $i1 % 2 == 0"}, via1, 0},
        {"array.some", {{0, "[1 3 4]"}}, {"0 int 1"}, {"expr $i1 % 2 == 0"}, via1, 0},
        {"array.every", {{0, "[2 3 4]"}}, {"0 int 0"}, {"expr $i1 % 2 == 0"}, via1, 0},
        {"array.every", {{0, "[2 4]"}}, {"0 int 1"}, {"expr $i1 % 2 == 0"}, via1, 0},
        {"array.every", {{0, "emptyarray"}}, {"0 int 1"}},
        {"array.some", {{0, "emptyarray"}}, {"0 int 0"}},
        {"array.map", {{0, "[1 2 3]"}}, {"0 array [11 12 13]"}, {"+ 10"}, via1, 0},
        {"array.map", {{0, "[1 2]"}}, {"0 array [[1 2] [2 2]]"}, {"pack 0 2"}, via1, 0},
        {"array.map", {{0, "emptyarray"}}, {"0 array []"}},
        // accumulator (outlet 1, sent last) into "+"'s left inlet, element
        // (outlet 2) into its right; the accumulator is also listened to
        {"array.reduce @initial 10", {{0, "[1 2 3]"}},
         {"3 int 0", "2 int 1", "1 int 10", "3 int 1", "2 int 2", "1 int 11", "3 int 2", "2 int 3", "1 int 13",
          "0 int 16"},
         {"+"}, {{0, 2, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}}},
        {"array.reduce", {{0, "emptyarray"}}, {}},
    });
}

// Answers that come later, one per question, give the same sort; "cancel"
// drops a pending run and the next answer finds nothing to answer.
TEST(ArrayOperators, CallbacksAnsweredLater)
{
    // No helper box is connected here, so each call returns with the operator still waiting, and
    // the test itself plays the part of the callback.
    Op op("array.sort");
    lines q = op("[2 1 2 0]");
    // Two lines are a question and one line is the finished array, which ends the loop. The guard
    // stops a sort that would keep asking; the comparison after the loop then fails on the
    // leftover question.
    for (int guard = 0; guard < 20 && q.size() == 2; guard++) {
        // The higher outlet arrives first, so q[0] is the second operand and q[1] the first.
        // Swapping them would sort descending. The number is read from the last space on, and stol
        // skips that space.
        long second = std::stol(q[0].substr(q[0].rfind(' '))), first = std::stol(q[1].substr(q[1].rfind(' ')));
        q = op("int " + std::to_string(first > second ? 1 : 0), 1);
    }
    EXPECT_EQ(q, lines{"0 array [0 1 2 2]"});
    // This question is left open on purpose, so that the cancel has a pending run to drop.
    EXPECT_EQ(op("[b a]"), (lines{"2 a", "1 b"}));
    EXPECT_EQ(op("cancel"), lines{});
    EXPECT_EQ(op("int 1", 1), lines{});
    Op filter("array.filter");
    EXPECT_EQ(filter("[a b]"), (lines{"2 int 0", "1 a"}));
    // An answer to one element brings the question for the next one, here index 1.
    EXPECT_EQ(filter("int 1", 1), (lines{"2 int 1", "1 b"}));
    EXPECT_EQ(filter("cancel"), lines{});
    EXPECT_EQ(filter("int 1", 1), lines{});
    // After the cancel a new array starts again at index 0. Its result holds c alone, so nothing
    // that was accepted in the dropped run leaks into it.
    EXPECT_EQ(filter("[c]"), (lines{"2 int 0", "1 c"}));
    EXPECT_EQ(filter("int 1", 1), (lines{"0 array [c]"}));
    Op map("array.map");
    map("[a b]");
    // Two atoms in one answer are stored as a single nested element, while the lone z that follows
    // stays a plain one.
    EXPECT_EQ(map("x y", 1), (lines{"2 int 1", "1 b"}));
    EXPECT_EQ(map("z", 1), (lines{"0 array [[x y] z]"}));
}

// For indexof, compare and the set operators, inlet 1 holds the array compared against and inlet 0
// triggers. routepass differs: its inlets from 1 on each replace one match value, and its last
// outlet takes what matches none.
TEST(ArrayOperators, SearchCompareAndRoute)
{
    // indexof treats a one-element array as its element and a longer one as a nested array to
    // find, so [2] finds 2 and [1 2] finds [1 2]. An offset moves the start of the search but not
    // the numbering: from 2 on, the 2 at position 3 is reported as 3. An int does not match a
    // float, though nearly equal floats match each other. The set operators drop repeats and keep
    // the left array's order first: [a b a] with [b c] unites to [a b c]. routepass looks at the
    // first element, so 1.0 misses the match value 1.
    optest::run_rows({
        {"array.indexof", {{1, "[1 2 3 2]"}, {0, "[2]"}}, {"0 int 1"}},
        {"array.indexof @all 1", {{1, "[1 2 3 2]"}, {0, "[2]"}}, {"0 list 1 3"}},
        {"array.indexof @offset 2", {{1, "[1 2 3 2]"}, {0, "[2]"}}, {"0 int 3"}},
        {"array.indexof @offset 4", {{1, "[1 2 3 2]"}, {0, "[2]"}}, {"0 int -1"}},
        {"array.indexof", {{1, "[1 2 3 2]"}, {0, "[2.0]"}}, {"0 int -1"}},
        {"array.indexof", {{1, "[x [1 2] y]"}, {0, "[1 2]"}}, {"0 int 1"}},
        {"array.indexof", {{1, "[x [1 2] y]"}, {0, "[2 1]"}}, {"0 int -1"}},
        {"array.indexof @all 1", {{1, "[[] x []]"}, {0, "emptyarray"}}, {"0 list 0 2"}},
        {"array.compare", {{1, "[2 1]"}, {0, "[1 2]"}}, {"0 int 0"}},
        {"array.compare @unordered 1", {{1, "[2 1]"}, {0, "[1 2]"}}, {"0 int 1"}},
        {"array.compare", {{1, "[0.1 a]"}, {0, "[0.1000000001 a]"}}, {"0 int 1"}},
        {"array.change", {{0, "[1 2]"}, {0, "[1 2]"}, {0, "[1 3]"}},
         {"1 int 1", "0 array [1 2]", "1 int 0", "1 int 1", "0 array [1 3]"}},
        {"array.union", {{1, "[b c]"}, {0, "[a b a]"}}, {"0 array [a b c]"}},
        {"array.unique", {{1, "[b c]"}, {0, "[a b a]"}}, {"0 array [a]"}},
        {"array.sect", {{1, "[b c]"}, {0, "[a b a]"}}, {"0 array [b]"}},
        {"array.sect", {{1, "[b c]"}, {0, "emptyarray"}}, {"0 array []"}},
        {"array.routepass foo 1", {{0, "[foo 2]"}}, {"0 array [foo 2]"}},
        {"array.routepass foo 1", {{0, "[1 x]"}}, {"1 array [1 x]"}},
        {"array.routepass foo 1", {{0, "[1.0 x]"}, {0, "bar"}}, {"2 array [1. x]", "2 array [bar]"}},
        {"array.routepass foo 1", {{0, "emptyarray"}}, {"2 array []"}},
        {"array.routepass foo <empty>", {{0, "emptyarray"}}, {"1 array []"}},
        {"array.routepass foo 1", {{2, "5"}, {0, "[5 x]"}, {0, "[1]"}}, {"1 array [5 x]", "2 array [1]"}},
        {"array.routepass foo 1", {{1, "emptyarray"}, {0, "[[]]"}, {1, "[]"}, {0, "emptyarray"}, {0, "[[]]"}},
         {"2 array [[]]", "2 array []", "0 array [[]]"}},
        {"array.routepass", {{0, "[a]"}}, {"0 array [a]"}},
        // more match values than a 16-slot lock table holds
        {"array.routepass m0 m1 m2 m3 m4 m5 m6 m7 m8 m9 m10 m11",
         {{0, "[m10 z]"}, {12, "q"}, {0, "[q]"}, {0, "[m12]"}},
         {"10 array [m10 z]", "11 array [q]", "12 array [m12]"}},
    });
    Op route("array.routepass a 7");
    // With two match values the outlets run from 0 to 2. The hint for outlet 1 quotes its own
    // value, and the one past the last value speaks for unmatched arrays.
    EXPECT_EQ(objtest::hint(route.box, 2, 1), "array out if comparison matches '7'");
    EXPECT_EQ(objtest::hint(route.box, 2, 2), "array out if there are no matches");
}

namespace {

// A buffer of the stand-in audio library, filled with -1 so written
// samples stand out; its samples as text "frame:channel=value ...".
struct Buffer {
    Buffer(const char *name, long frames, long channels) : buf(audiobuffer_new(gensym(name), frames, channels))
    {
        long f, c;
        // peek hands out the buffer's samples as const and sets f and c to its size. The cast is
        // needed here because the constructor writes to them.
        float *s = (float *)audiobuffer_peek(buf, &f, &c);
        for (long i = 0; i < f * c; i++)
            s[i] = -1;
    }
    // The buffer is freed with its holder, so each turn of the loop below can create the same name
    // again with another size.
    ~Buffer() { object_free(buf); }
    std::string samples() const
    {
        // Samples are stored frame by frame with the channels side by side, so a plain walk over f
        // * c values prints frame 0 of every channel first. A 3x2 buffer with 0.5, 1, 0 in channel
        // 0 reads "0.5 -1 1 -1 0 -1".
        long f, c;
        const float *s = audiobuffer_peek(buf, &f, &c);
        std::string t = std::to_string(f) + "x" + std::to_string(c) + ":";
        for (long i = 0; i < f * c; i++) {
            char v[32];
            snprintf(v, sizeof v, " %g", s[i]);
            t += v;
        }
        return t;
    }
    void *buf;
};

} // namespace

// Writing is checked case by case against the raw samples, then reading is checked on one stereo
// buffer. In both directions an outer array lists the channels and the inner arrays hold their
// frames.
TEST(ArrayOperators, BufferExchange)
{
    // The samples column shows the whole buffer, so a write outside the intended range is seen as
    // well as a missing one. With channelstart 1 and frameoffset 1 on 3x2, 7 and 8 land in frames
    // 1 and 2 of channel 1 and 9 has no frame left. With resize, the shorter channel [1 2] is
    // filled up with 0, and the symbol x is written as 0 too. Failed writes answer 0 and leave
    // each sample at -1.
    struct Case {
        const char *box;
        long frames, channels;
        const char *input;
        lines out;
        const char *samples;
        std::vector<std::string> errors;
    } writes[] = {
        {"array.tobuffer optest_b", 4, 1, "[0.5 1 x]", {"0 int 1"}, "4x1: 0.5 1 0 -1", {}},
        {"array.tobuffer optest_b", 3, 2, "[0.5 1 x]", {"0 int 1"}, "3x2: 0.5 -1 1 -1 0 -1", {}},
        {"array.tobuffer optest_b @channelstart 1 @frameoffset 1", 3, 2, "[7 8 9]", {"0 int 1"},
         "3x2: -1 -1 -1 7 -1 8", {}},
        {"array.tobuffer optest_b @resize 1", 1, 1, "[[1 2] [3 4 5]]", {"0 int 1"}, "3x2: 1 3 2 4 0 5", {}},
        {"array.tobuffer optest_b @framelength 1", 3, 1, "[[1 2] [3 4 5]]", {"0 int 1"}, "3x1: 1 -1 -1", {}},
        {"array.tobuffer optest_b", 2, 1, "[[1 2] 3]", {"0 int 0"}, "2x1: -1 -1",
         {"bad format of input array, only values or arrays are permitted"}},
        {"array.tobuffer optest_b @frameoffset 10", 10, 1, "[1]", {"0 int 0"}, "10x1: -1 -1 -1 -1 -1 -1 -1 -1 -1 -1",
         {"bad offset, buffer is too short"}},
        {"array.tobuffer optest_b @channelstart 2", 1, 2, "[1]", {"0 int 0"}, "1x2: -1 -1",
         {"bad channel start, buffer is too short"}},
        {"array.tobuffer optest_nosuch", 1, 1, "[1]", {"0 int 0"}, "1x1: -1", {}},
        {"array.tobuffer", 1, 1, "[1]", {"0 int 0"}, "1x1: -1", {}},
    };
    for (const Case &c : writes) {
        // A fresh buffer per case keeps the samples of one write out of the next. It exists even
        // for the rows that name another buffer or none, where it must stay untouched.
        Buffer b("optest_b", c.frames, c.channels);
        Op op(c.box);
        // Capturing starts once the box is made, so the errors compared are those of the write
        // itself.
        PostCapture posts;
        EXPECT_EQ(op(c.input), c.out) << c.box << " " << c.input;
        EXPECT_EQ(b.samples(), c.samples) << c.box << " " << c.input;
        // The texts are gathered into a list so that an empty list in the table also demands that
        // nothing was posted.
        std::vector<std::string> errors;
        for (auto &l : posts.lines())
            errors.push_back(l.text);
        EXPECT_EQ(errors, c.errors) << c.box;
    }
    // This buffer is filled through tobuffer and must outlive the rows below, which find it by its
    // name.
    Buffer stereo("optest_r", 4, 2);
    Op fill("array.tobuffer optest_r");
    fill("[[1 2 3 4] [5 6 7 8]]");
    // The channel count leaves outlet 1 before the data. One channel still comes nested, as [[7.
    // 8.]], unless flatsinglechannel is set. An offset of 4 in a buffer of 4 frames leaves nothing
    // to read, so nothing is sent, and a missing buffer behaves the same way.
    optest::run_rows({
        {"array.frombuffer optest_r", {{0, "bang"}}, {"1 int 2", "0 array [[1. 2. 3. 4.] [5. 6. 7. 8.]]"}},
        {"array.frombuffer optest_r @channelcount 1 @flatsinglechannel 1", {{0, "bang"}},
         {"1 int 1", "0 array [1. 2. 3. 4.]"}},
        {"array.frombuffer @buffername optest_r @channelstart 1 @frameoffset 2", {{0, "bang"}},
         {"1 int 1", "0 array [[7. 8.]]"}},
        {"array.frombuffer optest_r @framelength 1", {{0, "bang"}}, {"1 int 2", "0 array [[1.] [5.]]"}},
        {"array.frombuffer optest_r @frameoffset 4", {{0, "bang"}}, {}},
        {"array.frombuffer optest_nosuch", {{0, "bang"}}, {}},
    });
}

// Boxes such as push and pop offer the same attribute names, but an attribute the box makes no use
// of has to be both disabled and hidden.
TEST(ArrayOperators, AttributesAModeDoesNotUse)
{
    struct Case {
        const char *box, *attr;
        long disabled;
    } cases[] = {{"array.tolist", "flatten", 0}, {"array.tosymbol", "prefersym", 1}, {"array.tostring", "flatten", 1},
                 {"array.push", "wrapmode", 0},  {"array.pop", "wrapmode", 1},       {"array.shift", "wrapmode", 1}};
    for (const Case &c : cases) {
        Op op(c.box);
        EXPECT_EQ(object_attr_getdisabled(op.box, gensym(c.attr)), c.disabled) << c.box;
        EXPECT_EQ(object_attr_getinvisible(op.box, gensym(c.attr)), c.disabled) << c.box;
    }
}

TEST(ArrayOperators, LimitedAttributesAreClipped)
{
    // Each value is set once by a creation argument and once by message.
    struct Case {
        const char *box, *attr;
        // "set" is the value given and "stored" the one read back. Offsets and channel starts stop
        // at 0, while framelength and channelcount go down to -1, so -5 becomes -1 but a
        // channelcount of 0 stays 0.
        long set, stored;
    } cases[] = {
        {"array.flatten", "mode", 5, 1},          {"array.flatten", "mode", -2, 0},
        {"array.sort", "simple", 3, 2},           {"array.sort", "simple", -1, 0},
        {"array.indexof", "offset", -3, 0},       {"array.indexof", "offset", 4, 4},
        {"array.tobuffer", "frameoffset", -1, 0}, {"array.tobuffer", "framelength", -5, -1},
        {"array.tobuffer", "channelstart", -2, 0}, {"array.frombuffer", "frameoffset", -7, 0},
        {"array.frombuffer", "framelength", -2, -1}, {"array.frombuffer", "channelstart", -1, 0},
        {"array.frombuffer", "channelcount", -9, -1}, {"array.frombuffer", "channelcount", 0, 0},
    };
    for (const Case &c : cases) {
        std::string value = std::to_string(c.set);
        Op made(std::string(c.box) + " @" + c.attr + " " + value);
        EXPECT_EQ(object_attr_getlong(made.box, gensym(c.attr)), c.stored) << c.box << " @" << c.attr << " " << value;
        // A second box is used so that the value stored by the creation argument cannot make the
        // message half pass.
        Op sent(c.box);
        objtest::send(sent.box, 0, std::string(c.attr) + " " + value);
        EXPECT_EQ(object_attr_getlong(sent.box, gensym(c.attr)), c.stored) << c.box << " " << c.attr << " " << value;
    }
    // Clipped values act as their limits: no reads or writes outside the
    // buffer, the last mode and sort order.
    Buffer mono("optest_c", 3, 1);
    Op write("array.tobuffer optest_c @frameoffset -1 @channelstart -1");
    // Both offsets clip to 0, so 7 and 8 land in frames 0 and 1 and the third frame keeps its -1.
    EXPECT_EQ(write("[7 8]"), lines{"0 int 1"});
    EXPECT_EQ(mono.samples(), "3x1: 7 8 -1");
    optest::run_rows({
        {"array.frombuffer optest_c @frameoffset -2 @channelstart -1", {{0, "bang"}}, {"1 int 1", "0 array [[7. 8. -1.]]"}},
        {"array.flatten @mode 5", {{0, "[a [b [c]] d]"}}, {"0 array [a b [c] d]"}},
        {"array.sort @simple 9", {{0, "[1 3 2]"}}, {"0 array [3 2 1]"}},
    });
}
