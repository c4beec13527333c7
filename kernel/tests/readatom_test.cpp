// The message-text tokenizer: words, numbers, separators, quotes, escapes,
// dollar arguments, the older rules and the bounds of the text.
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each atom as "<type letter>:<value>": l long, f float, s symbol, ; , d dollar, D dollar-symbol.
std::string describe(const atom &a)
{
    // Only the float case needs the buffer, and %g output is far shorter than 64 characters.
    char buf[64];
    switch (a.a_type) {
    case ATOM_LONG: return "l:" + std::to_string(a.a_w.w_long);
    case ATOM_FLOAT: snprintf(buf, sizeof buf, "f:%g", a.a_w.w_float); return buf;
    case ATOM_SYM: return std::string("s:") + a.a_w.w_sym->name;
    case ATOM_SEMI: return ";";
    case ATOM_COMMA: return ",";
    case ATOM_DOLLAR: return "d:" + std::to_string(a.a_w.w_long);
    case ATOM_DOLLSYM: return std::string("D:") + a.a_w.w_sym->name;
    default: return "?" + std::to_string(a.a_type);
    }
}

std::vector<std::string> tokens(const std::string &text, long length = -1, long flags = 0)
{
    std::vector<std::string> out;
    // Starting at -1 lets the first atom pass the check even if it ended at position 0.
    long pos = 0, last = -1;
    atom a;
    // A negative length stands for the whole text; a given one may cut it short in the middle of a
    // word or quote.
    long len = length < 0 ? (long)text.size() : length;
    while (readatom_flags(nullptr, text.c_str(), &pos, len, &a, flags)) {
        // The loop ends only because each read moves the position on towards len.
        EXPECT_GT(pos, last) << "the position must advance";
        last = pos;
        out.push_back(describe(a));
    }
    EXPECT_LE(pos, len);
    return out;
}

using V = std::vector<std::string>;

TEST(Tokenizer, ReadsTheMessageTextForms)
{
    // Text that is not wholly a plain number stays a symbol, as +5 and 0x10 do, and so does a
    // quoted 1. Twenty digits exceed a 64-bit integer, whose largest value is about 9.2e18, so
    // that row becomes a float; 1e400 is beyond a double and becomes infinity.
    struct Case {
        const char *text;
        V atoms;
    } cases[] = {
        {"", {}},
        {"   \t\r\n ", {}},
        {"foo 1 2", {"s:foo", "l:1", "l:2"}},
        {"1. .5 1e3 -0.5 -7 2.5e-2", {"f:1", "f:0.5", "f:1000", "f:-0.5", "l:-7", "f:0.025"}},
        {"- . 1e 1e+ +5 1.2.3 0x10 12abc inf nan", {"s:-", "s:.", "s:1e", "s:1e+", "s:+5", "s:1.2.3", "s:0x10", "s:12abc", "s:inf", "s:nan"}},
        {"a,b;c", {"s:a", ",", "s:b", ";", "s:c"}},
        {"1,2;", {"l:1", ",", "l:2", ";"}},
        {";;,", {";", ";", ","}},
        {"\"a b\" c", {"s:a b", "s:c"}},
        {"\"1\" \"\"", {"s:1", "s:"}},
        {"x\"y z\"w", {"s:xy zw"}},
        {"\"a,b;c\"", {"s:a,b;c"}},
        {"a\\ b \\, \\; \\\"q\\\" \\\\", {"s:a b", "s:,", "s:;", "s:\"q\"", "s:\\"}},
        {"\\1 \\$1", {"s:1", "s:$1"}},
        {"$1 $9 $0 $12 $", {"d:1", "d:9", "d:0", "d:12", "s:$"}},
        {"$1-foo $2x $foo a$1", {"D:$1-foo", "D:$2x", "s:$foo", "s:a$1"}},
        {"12345678901234567890", {"f:1.23457e+19"}},
        {"1e400 -1e400", {"f:inf", "f:-inf"}},
        {"trailing\\", {"s:trailing"}},
        {"\"unclosed quote", {"s:unclosed quote"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(c.text), c.atoms) << "text: " << c.text;
}

TEST(Tokenizer, StopsAtTheLengthAndAtAZeroByte)
{
    // Five characters reach just past the d, so the second word is cut and still delivered.
    EXPECT_EQ(tokens("abc def", 5), (V{"s:abc", "s:d"}));
    // The explicit size keeps the bytes after the zero in the string, so tokens() passes length 5
    // and the tokenizer itself has to stop at the zero.
    std::string withzero("ab\0cd", 5);
    EXPECT_EQ(tokens(withzero), (V{"s:ab"}));
    // The length ends inside the open quote; what was read so far is still an atom.
    EXPECT_EQ(tokens("\"abc", 2), (V{"s:a"}));
    EXPECT_EQ(tokens("a\\", 2), (V{"s:a"}));
}

TEST(Tokenizer, FlagsOfEveryCallerShareTheRules)
{
    for (long flags : {0L, 3L, 11L, 19L})
        EXPECT_EQ(tokens("x 1 2.5 $1, \"a b\";", -1, flags), (V{"s:x", "l:1", "f:2.5", "d:1", ",", "s:a b", ";"}));
}

TEST(Tokenizer, OlderRulesTakeQuotesLiterally)
{
    // The setting outlives the call, so the former value is kept and put back before the last
    // check, which expects the usual quoting again.
    long previous = cmdlex_setoldreadatom(1);
    V old = tokens("\"a b\" \\\"c");
    EXPECT_EQ(cmdlex_setoldreadatom(previous), 1);
    // Quotes no longer hold the space together, yet a backslash still escapes the quote before c.
    EXPECT_EQ(old, (V{"s:\"a", "s:b\"", "s:\"c"}));
    EXPECT_EQ(tokens("\"a b\""), (V{"s:a b"}));
}

TEST(Tokenizer, ReadatomAdvancesTheIndexThroughTheTextPointer)
{
    const char *text = "/sms 7400";
    // Index 4 is the space after /sms; reading 7400 ends at 9, the text's length, so the next call
    // finds nothing and returns 0.
    long index = 4;
    atom a;
    ASSERT_EQ(readatom(nullptr, &text, &index, (long)std::strlen(text), &a), 1);
    EXPECT_EQ(describe(a), "l:7400");
    EXPECT_EQ(index, 9);
    EXPECT_EQ(readatom(nullptr, &text, &index, (long)std::strlen(text), &a), 0);
}

} // namespace
