// The "string." operators and array.join, one table of cases per family:
// slicing and editing, conversion, search and comparison; string
// messages resolved to their text on arrival.
#include "objects/tests/dataops_fixture.h"

using optest::In;
using optest::lines;
using optest::Op;
using optest::Row;

namespace {

// Five bytes but four characters, since the last letter takes two bytes in UTF-8. An operator that
// counted bytes would show at once: string.length must give 4, and string.reverse must keep the
// two bytes in order.
const char *const cafe = "caf\xc3\xa9";

// Builds the line expected for a string leaving an outlet: outlet "0" and text "he" give 0 string
// "he". The text goes between the quotes as it is, without escaping.
std::string str(const std::string &outlet, const std::string &text)
{
    return outlet + " string \"" + text + "\"";
}

} // namespace

// Positions count characters from 0 and negative ones count from the end, so string.at -1 takes
// the last letter of the accented word whole. The word emptystring arrives as empty text. Case
// changes touch ASCII letters only: the accented letter comes through toupper and tolower
// unchanged.
TEST(StringOperators, SlicingAndEditing)
{
    // Each row gives the box text, its messages as inlet and text, and the lines expected in
    // order, so split and index must send outlet 1 before outlet 0. Rotation wraps at the length:
    // 7 on five letters acts as 2 and gives deabc. A substring includes its end, so 1 3 gives bcd,
    // and runs backwards for 3 1, giving dcb. A slice stops before its end, so 1 3 gives bc, an
    // end of 0 or past the text means the rest, and a start beyond the end gives empty text.
    optest::run_rows({
        {"string.concat world", {{0, "hello"}}, {str("0", "helloworld")}},
        {"string.concat world", {{0, "emptystring"}}, {str("0", "world")}},
        {"string.append @separator -", {{1, "world"}, {0, "hello"}}, {str("0", "hello-world")}},
        {"string.prepend @separator -", {{1, "world"}, {0, "hello"}}, {str("0", "world-hello")}},
        {"string.prepend there", {{2, "emptystring"}, {0, "hi"}}, {str("0", "therehi")}},
        {"string.rotate 2", {{0, "abcde"}}, {str("0", "deabc")}},
        {"string.rotate -2", {{0, "abcde"}}, {str("0", "cdeab")}},
        {"string.rotate 7", {{0, "abcde"}}, {str("0", "deabc")}},
        {"string.rotate", {{1, "1"}, {0, cafe}}, {str("0", "\xc3\xa9" "caf")}},
        {"string.rotate 3", {{0, "emptystring"}}, {str("0", "")}},
        {"string.reverse", {{0, cafe}}, {str("0", "\xc3\xa9" "fac")}},
        {"string.split 2", {{0, "hello"}}, {str("1", "llo"), str("0", "he")}},
        {"string.split 10", {{0, "hello"}}, {str("1", ""), str("0", "hello")}},
        {"string.split -1", {{0, "hello"}}, {str("1", "hello"), str("0", "")}},
        {"string.index 1", {{0, cafe}}, {str("1", "cf\xc3\xa9"), "0 a"}},
        {"string.at -1", {{0, cafe}}, {str("1", "caf"), "0 \xc3\xa9"}},
        {"string.index 9", {{0, cafe}}, {str("1", cafe)}},
        {"string.index", {{1, "1"}, {0, "a5"}}, {str("1", "a"), "0 5"}},
        {"string.substring 1 3", {{0, "abcde"}}, {str("0", "bcd")}},
        {"string.substring 3 1", {{0, "abcde"}}, {str("0", "dcb")}},
        {"string.sub -2", {{0, "abcde"}}, {str("0", "de")}},
        {"string.substring", {{1, "list 1 2"}, {0, cafe}, {1, "int 3"}, {0, "bang"}},
         {str("0", "af"), str("0", "\xc3\xa9")}},
        {"string.slice 1 3", {{0, "abcde"}}, {str("0", "bc")}},
        {"string.slice 1 0", {{0, "abcde"}}, {str("0", "bcde")}},
        {"string.slice 1 5", {{0, "abcde"}}, {str("0", "bcde")}},
        {"string.slice -3 -1", {{0, "abcde"}}, {str("0", "cd")}},
        {"string.slice 3 1", {{0, "abcde"}}, {str("0", "")}},
        {"string.remove 1 2", {{0, "abcde"}}, {str("0", "ade")}},
        {"string.remove 3 0", {{0, "abcde"}}, {str("0", "abce")}},
        {"string.remove 3 1", {{0, "abcde"}}, {str("0", "ae")}},
        {"string.remove", {{1, "-4"}, {2, "0"}, {0, cafe}}, {str("0", "af\xc3\xa9")}},
        {"string.remove 1", {{0, "emptystring"}}, {str("0", "")}},
        {"string.trim", {{0, "text:  ab\t"}}, {str("0", "ab")}},
        {"string.trimstart", {{0, "text:  ab\t"}}, {str("0", "ab\t")}},
        {"string.trimend", {{0, "text:  ab\t"}}, {str("0", "  ab")}},
        {"string.trim", {{0, "text:   "}}, {str("0", "")}},
        {"string.trimstart", {{0, "text:   "}}, {str("0", "")}},
        {"string.trimend", {{0, "text:   "}}, {str("0", "")}},
        {"string.toupper", {{0, cafe}}, {str("0", "CAF\xc3\xa9")}},
        {"string.tolower", {{0, "CAF\xc3\x89 Ab"}}, {str("0", "caf\xc3\x89 ab")}},
        {"string.length", {{0, cafe}, {0, "clear"}, {0, "bang"}}, {"0 int 4", "0 int 0"}},
        {"string.length", {{0, "a b"}}, {"0 int 3"}},
    });
    // Pairs a box name with the help name it must answer. The two differ for a short form:
    // string.sub answers with string.substring.
    struct Help {
        const char *box, *help;
    } helps[] = {{"string.append", "string.append"}, {"string.sub", "string.substring"},
                 {"string.slice", "string.slice"}, {"string.trimend", "string.trimend"},
                 {"string.tolower", "string.tolower"}};
    for (const Help &h : helps) {
        Op op(h.box);
        // The method writes into this buffer and is passed no size. Starting it empty makes a
        // method that writes nothing fail the comparison instead of leaving stray bytes to be
        // read.
        char text[256] = "";
        object_method(op.box, gensym("helpname"), text);
        EXPECT_STREQ(text, h.help) << h.box;
    }
    Op at("string.at");
    // string.at has no helpname method, so the test looks the method up instead of calling it.
    EXPECT_FALSE(zgetfn(at.box, gensym("helpname")));
    // The attribute keeps the word emptystring as its symbol, although the same word in a message
    // stands for empty text.
    Op app("string.append @separator emptystring");
    EXPECT_EQ(object_attr_getsym(app.box, gensym("separator")), gensym("emptystring"));
    // A first number of 1 asks for an inlet's hint and 2 for an outlet's; the second number is the
    // index, here the right inlet.
    EXPECT_EQ(objtest::hint(app.box, 1, 1), "string in will be appended to the string in the left inlet");
}

// The number outputs string.bytes and string.utf8 end with a 0, even for empty text, while
// string.iter ends with nothing and stays silent on empty text.
TEST(StringOperators, Conversion)
{
    // string.utf8 packs a character's bytes into one number, not its code point: 195 * 256 + 169 =
    // 50089, and string.fromutf8 undoes this. When splitting, an empty piece is kept at the front
    // or in the middle but dropped after a final separator, so "a,b," gives two elements and
    // "aaaa" split at "aa" gives two empty ones. An empty separator splits into characters. After
    // clear, string.toarray no longer splits at blanks, and array.join keeps its array but loses
    // its separator, turning x-y into xy.
    optest::run_rows({
        {"string.iter", {{0, "ab"}}, {"0 a", "0 b"}},
        {"string.chars", {{0, cafe}}, {"0 c", "0 a", "0 f", "0 \xc3\xa9"}},
        {"string.bytes", {{0, "\xc3\xa9"}}, {"0 int 195", "0 int 169", "0 int 0"}},
        {"string.utf8", {{0, "a\xc3\xa9"}}, {"0 int 97", "0 int 50089", "0 int 0"}},
        {"string.iter", {{0, "emptystring"}}, {}},
        {"string.bytes", {{0, "emptystring"}}, {"0 int 0"}},
        {"string.utf8", {{0, "emptystring"}}, {"0 int 0"}},
        {"string.tosymbol", {{0, "hello world"}}, {"0 \"hello world\""}},
        {"string.toarray", {{0, "a b c"}}, {"0 array [\"a\" \"b\" \"c\"]"}},
        {"string.toarray ,", {{0, "text:a,,b"}}, {"0 array [\"a\" \"\" \"b\"]"}},
        {"string.toarray ,", {{0, "text:a,b,"}}, {"0 array [\"a\" \"b\"]"}},
        {"string.toarray ,", {{0, "text:,a"}}, {"0 array [\"\" \"a\"]"}},
        {"string.toarray aa", {{0, "aaaa"}}, {"0 array [\"\" \"\"]"}},
        {"string.toarray emptystring", {{0, cafe}}, {"0 array [\"c\" \"a\" \"f\" \"\xc3\xa9\"]"}},
        {"string.toarray ,", {{0, "emptystring"}}, {"0 array [\"\"]"}},
        {"string.toarray emptystring", {{0, "emptystring"}}, {"0 array []"}},
        {"string.toarray", {{0, "clear"}, {0, "a b"}, {1, "text: "}, {0, "bang"}},
         {"0 array [\"a b\"]", "0 array [\"a\" \"b\"]"}},
        {"string.tolist", {{0, "1 2.5 foo"}}, {"0 list 1 2.5 foo"}},
        {"string.tolist", {{0, "foo 1"}}, {"0 foo 1"}},
        {"string.tolist ,", {{0, "1 2"}}, {"0 \"1 2\""}},
        {"string.tolist emptystring", {{0, "emptystring"}}, {}},
        {"string.fromutf8", {{0, "99 97 102 50089"}}, {str("0", cafe)}},
        {"string.frombytes", {{0, "104 105 0 33"}}, {str("0", "hi!")}},
        {"string.frombytes", {{0, "int 65"}, {0, "bang"}}, {str("0", "A"), str("0", "A")}},
        {"string.fromsymlist", {{0, "a b c"}}, {str("0", "abc")}},
        {"string.fromchars", {{0, "x 1 2.5"}}, {str("0", "x12.5")}},
        {"array.join", {{1, ","}, {0, "[1 2 3]"}}, {str("0", "1,2,3")}},
        {"array.join", {{1, ","}, {0, "a emptystring b"}}, {str("0", "a,b")}},
        {"array.join", {{1, ","}, {0, "a b emptystring"}}, {str("0", "a,b,")}},
        {"array.join", {{0, "a b"}}, {str("0", "ab")}},
        {"array.join", {{1, "-"}, {0, "x y"}, {0, "clear"}, {0, "bang"}}, {str("0", "x-y"), str("0", "xy")}},
    });
    // Boxes sharing an implementation name here share a help name too: string.chars answers
    // string.iter, and string.fromchars answers string.fromsymlist.
    struct Help {
        const char *box, *help;
    } helps[] = {{"string.chars", "string.iter"}, {"string.utf8", "string.utf8"},
                 {"string.tolist", "string.tolist"}, {"string.fromchars", "string.fromsymlist"}};
    for (const Help &h : helps) {
        Op op(h.box);
        char text[256] = "";
        object_method(op.box, gensym("helpname"), text);
        EXPECT_STREQ(text, h.help) << h.box;
    }
}

TEST(StringOperators, SearchAndComparison)
{
    // Builds a box with the twelve match texts p0x to p11x, which gives outlets 0 to 11 for
    // matches and 12 for no match. The closing x matters because a text matches by its beginning
    // and the first match wins: a plain p1 would catch p10xyz at outlet 1 before p10 was tried.
    std::string many = "string.passcmp";
    for (int i = 0; i < 12; i++)
        many += " p" + std::to_string(i) + "x";
    // For string.indexof the right inlet holds the text searched and the left one the text sought;
    // the answer is a character position, or -1 when nothing is found or sought. Compare answers 1
    // or 0 for equality, but with cmpmode 1 the order of the incoming text against the argument,
    // so abc against abd gives -1. string.change reports 1 or 0 from outlet 1 first and passes the
    // text only on 1. Replacing goes on after the text just replaced, so "aaaa" with aa to b gives
    // bb, and a missing replacement deletes the match.
    optest::run_rows({
        {"string.indexof", {{1, "hello"}, {0, "lo"}}, {"0 int 3"}},
        {"string.indexof", {{1, cafe}, {0, "\xc3\xa9"}}, {"0 int 3"}},
        {"string.indexof", {{1, "b" "a\xc3\xa9"}, {0, "a\xc3\xa9"}}, {"0 int 1"}},
        {"string.indexof", {{1, "hello"}, {0, "emptystring"}}, {"0 int -1"}},
        {"string.indexof", {{1, "lo"}, {0, "hello"}}, {"0 int -1"}},
        {"string.compare abd", {{0, "abc"}}, {"0 int 0"}},
        {"string.compare abd @cmpmode 1", {{0, "abc"}}, {"0 int -1"}},
        {"string.compare abc @cmpmode 1", {{0, "abd"}}, {"0 int 1"}},
        {"string.compare abc @casemode 1", {{0, "ABC"}}, {"0 int 1"}},
        {"string.compare abc", {{0, "ABC"}}, {"0 int 0"}},
        {"string.change", {{0, "a"}, {0, "a"}, {0, "b"}}, {"1 int 1", str("0", "a"), "1 int 0", "1 int 1", str("0", "b")}},
        {"string.startswith he", {{0, "hello"}}, {"0 int 1"}},
        {"string.endswith lo", {{0, "hello"}}, {"0 int 1"}},
        {"string.contains ell", {{0, "hello"}}, {"0 int 1"}},
        {"string.contains", {{0, "hello"}}, {"0 int 0"}},
        {"string.startswith", {{1, "emptystring"}, {0, "hello"}}, {"0 int 0"}},
        {"string.endswith hello", {{0, "lo"}}, {"0 int 0"}},
        {"string.startswith x", {{0, "hello"}}, {"0 int 0"}},
        {"string.replace an AN", {{0, "banana"}}, {str("0", "bANana")}},
        {"string.replaceall an AN", {{0, "banana"}}, {str("0", "bANANa")}},
        {"string.replaceall aa b", {{0, "aaaa"}}, {str("0", "bb")}},
        {"string.replaceall a", {{0, "banana"}}, {str("0", "bnn")}},
        {"string.replace", {{0, "banana"}}, {str("0", "banana")}},
        {"string.replaceall \xc3\xa9 e", {{0, "\xc3\xa9t\xc3\xa9"}}, {str("0", "ete")}},
        {"string.passcmp foo f", {{0, "foobar"}, {0, "fizz"}, {0, "bar"}},
         {str("0", "foobar"), str("1", "fizz"), str("2", "bar")}},
        {"string.passcmp emptystring", {{0, "emptystring"}, {0, "x"}}, {str("0", ""), str("1", "x")}},
        {"string.passcmp", {{0, "any"}}, {str("0", "any")}},
        // more match texts than a 16-slot lock table holds
        {many, {{0, "p10xyz"}, {0, "p11x"}, {0, "q"}}, {str("10", "p10xyz"), str("11", "p11x"), str("12", "q")}},
    });
    // One match text gives two outlets: the first hint names the text it matches, the last one
    // covers everything else.
    Op pass("string.passcmp foo");
    EXPECT_EQ(objtest::hint(pass.box, 2, 0), "string out if comparison matches 'foo'");
    EXPECT_EQ(objtest::hint(pass.box, 2, 1), "string out if there are no matches");
    char help[256] = "";
    Op all("string.replaceall");
    object_method(all.box, gensym("helpname"), help);
    EXPECT_STREQ(help, "string.replaceall");
    // Capturing starts before the box is made, so the single line expected below also shows that
    // making string.concat posts nothing.
    PostCapture posts;
    Op concat("string.concat");
    // A dictionary message is refused with a console line; it is not taken as the text "dictionary
    // foo".
    concat("dictionary foo");
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "doesn't understand 'dictionary'");
}
