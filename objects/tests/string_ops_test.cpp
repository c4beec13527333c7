// The "string." operators and array.join, one table of cases per family:
// slicing and editing, conversion, search and comparison; string
// messages resolved to their text on arrival.
#include "objects/tests/dataops_fixture.h"

using optest::In;
using optest::lines;
using optest::Op;
using optest::Row;

namespace {

const char *const cafe = "caf\xc3\xa9";

std::string str(const std::string &outlet, const std::string &text)
{
    return outlet + " string \"" + text + "\"";
}

} // namespace

TEST(StringOperators, SlicingAndEditing)
{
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
    struct Help {
        const char *box, *help;
    } helps[] = {{"string.append", "string.append"}, {"string.sub", "string.substring"},
                 {"string.slice", "string.slice"}, {"string.trimend", "string.trimend"},
                 {"string.tolower", "string.tolower"}};
    for (const Help &h : helps) {
        Op op(h.box);
        char text[256] = "";
        object_method(op.box, gensym("helpname"), text);
        EXPECT_STREQ(text, h.help) << h.box;
    }
    Op at("string.at");
    EXPECT_FALSE(zgetfn(at.box, gensym("helpname")));
    Op app("string.append @separator emptystring");
    EXPECT_EQ(object_attr_getsym(app.box, gensym("separator")), gensym("emptystring"));
    EXPECT_EQ(objtest::hint(app.box, 1, 1), "string in will be appended to the string in the left inlet");
}
