// The tokenisers: token texts with their kinds for each language, the
// choice of tokeniser by syntax, the function names plug-ins register and
// the colours the schemes take from the shipped interface colours.
#include "editors/syntax/tokenisers.h"
#include "editors/tests/editortest.h"

#include "ui/shellui/namedcolour.h"

using editortest::tokens;
using Tokens = std::vector<std::string>;

namespace {

// Runs short texts through the tokenisers and compares the results as "kind:text" strings. make
// interns the syntax name and returns null when no tokeniser belongs to it. Registered function
// names live in shared lists and not in a tokeniser object, so tokenisers made before a
// registration see it too. The kind numbers double as indexes into the colour schemes, which ties
// the token tests to the scheme test.
std::unique_ptr<juce::CodeTokeniser> make(const char *syntax) { return jed_make_tokeniser(gensym(syntax)); }

TEST(Tokenisers, TokenTextsAndKinds)
{
    // kinds: 0 error, 1 comment, 2 keyword, 3 identifier, 4 integer, 5 float,
    // 6 string, 7 operator, 8 bracket, 9 punctuation, 12 named constant;
    // Lua and C++ in JUCE's order (3 operator, 4 identifier, 5 integer,
    // 6 float, 7 string, 8 bracket, 10 preprocessor). A line comment and a
    // preprocessor line take their line break; letters are ASCII letters.
    const struct {
        const char *syntax, *text;
        Tokens want;
    } cases[] = {
        {".js", "function let x", {"2:function", "3:let", "3:x"}},
        {".js", "-2.5e-3", {"5:-2.5e-3"}},
        {".js", "0x1F 017 12u 3f", {"4:0x1F", "4:017", "4:12u", "5:3f"}},
        {".js", "0x", {"0:0", "3:x"}},
        {".js", "@foo1 _a", {"3:@foo1", "3:_a"}},
        {".js", "#include", {"0:#", "3:include"}},
        {".js", "abcdefghijklmnopq instanceof", {"3:abcdefghijklmnopq", "2:instanceof"}},
        {".js", "a += b; c <<= 2 && d++ - -e", {"3:a", "7:+=", "3:b", "9:;", "3:c", "7:<<=", "4:2", "7:&&", "3:d",
                                               "7:++", "7:-", "7:-", "3:e"}},
        {".js", "'it\\'s' \"open", {"6:'it\\'s'", "6:\"open"}},
        {".js", "x // rest\n/* a\nb */ y /= 2", {"3:x", "1:// rest\n", "1:/* a\nb */", "3:y", "7:/=", "4:2"}},
        {".js", ".5 . ?:~", {"5:.5", "9:.", "7:?", "9::", "7:~"}},
        {".js", "f(a[1]){}", {"3:f", "8:(", "3:a", "8:[", "4:1", "8:]", "8:)", "8:{", "8:}"}},
        {".js", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", {"0:\xc3\xa9", "3:t", "0:\xc3\xa9", "0:\xe2\x82\xac"}},
        {".oruexpr", "in12 out3 twopi E Twopi e x", {"2:in12", "2:out3", "12:twopi", "12:E", "3:Twopi", "12:e", "3:x"}},
        {".oruexpr", "out20 in0 SQRT1_2", {"3:out20", "3:in0", "12:SQRT1_2"}},
        {".cpp", "#define X 1\nint y;", {"10:#define X 1\n", "2:int", "4:y", "9:;"}},
        {".lua", "local x = 1.5", {"2:local", "4:x", "3:=", "6:1.5"}},
    };
    for (const auto &c : cases) {
        auto t = make(c.syntax);
        // Stops here on null, since the next line dereferences t.
        ASSERT_TRUE(t) << c.syntax;
        // fromUTF8 is needed for the accented letters and the euro sign, because juce::String's
        // plain char constructor expects ASCII. With it, a letter such as "\xc3\xa9" is one
        // character and gives one error token.
        EXPECT_EQ(tokens(*t, juce::String::fromUTF8(c.text)), c.want) << c.syntax << " " << c.text;
    }
}

TEST(Tokenisers, ChosenBySyntaxSymbol)
{
    // dynamic_cast gives null for a wrong class, so this checks the exact kind of tokeniser. The
    // temporary from make lives until the end of the statement, long enough for the test.
    EXPECT_TRUE(dynamic_cast<JSCodeTokeniser *>(make(".js").get()));
    EXPECT_TRUE(dynamic_cast<ExprCodeTokeniser *>(make(".oruexpr").get()));
    EXPECT_TRUE(dynamic_cast<VekLuaCodeTokeniser *>(make(".lua").get()));
    EXPECT_TRUE(dynamic_cast<VekCPlusPlusCodeTokeniser *>(make(".cpp").get()));
    // The match is exact, letter case included. ".expr" has no tokeniser of its own, although it
    // is the name under which functions for the .oruexpr tokeniser are registered.
    for (const char *plain : {".JS", ".expr", ".txt", ""})
        EXPECT_FALSE(make(plain)) << plain;
}

TEST(Tokenisers, RegisteredFunctionNames)
{
    // Made before the names are added on purpose: the expected kinds below require existing
    // tokenisers to pick up later registrations.
    auto js = make(".js"), expr = make(".oruexpr"), lua = make(".lua");
    syntax_addtoken(gensym(".js"), "foo", 1);
    syntax_addtoken(gensym(".js"), "foo", 1);
    syntax_addtoken(gensym(".js"), "both", 1);
    // Registered with 1 and with 0, "both" comes out as kind 10, so the core function wins over
    // kind 11.
    syntax_addtoken(gensym(".js"), "both", 0);
    // This and the next two names can be added without changing a token: "while" stays a keyword,
    // and the one-letter "q" and the 17-letter name stay identifiers.
    syntax_addtoken(gensym(".js"), "while", 0);
    syntax_addtoken(gensym(".js"), "q", 0);
    syntax_addtoken(gensym(".js"), "abcdefghijklmnopq", 0);
    syntax_addtoken(gensym(".js"), "high", 1L << 32);   // low 32 bits zero: a core function
    // The tokeniser splits at the dot, so a registered "a.b" is never met as one token and comes
    // out as three.
    syntax_addtoken(gensym(".js"), "a.b", 1);
    // Names added under ".oruexpr" do not reach the expression tokeniser, as "3:ignored" shows
    // below; those added under ".expr" do.
    syntax_addtoken(gensym(".oruexpr"), "ignored", 0);
    syntax_addtoken(gensym(".cpp"), "ignored", 0);
    syntax_addtoken(gensym(".expr"), "pi", 0);
    syntax_addtoken(gensym(".expr"), "scale", 1);
    syntax_addtoken(gensym(".lua"), "lfun", 0);
    // A null syntax or a null name must be accepted without a crash.
    syntax_addtoken(nullptr, "x", 0);
    syntax_addtoken(gensym(".js"), nullptr, 0);
    EXPECT_EQ(tokens(*js, "foo Foo both while q abcdefghijklmnopq high a.b"),
              (Tokens{"11:foo", "3:Foo", "10:both", "2:while", "3:q", "3:abcdefghijklmnopq", "10:high", "3:a",
                      "9:.", "3:b"}));
    // "pi" is registered as a function but stays kind 12, so a named constant goes before a
    // function name.
    EXPECT_EQ(tokens(*expr, "ignored pi scale foo"), (Tokens{"3:ignored", "12:pi", "11:scale", "3:foo"}));
    // Registration does not change how Lua text is coloured: "lfun" keeps kind 4, the identifier,
    // and the Lua scheme has no entry for functions.
    EXPECT_EQ(tokens(*lua, "lfun"), (Tokens{"4:lfun"}));

    // the add rule: a listed name answers false; letter case makes another name
    EXPECT_TRUE(ExprCodeTokeniser::addFunctionName("twice", 0));
    EXPECT_FALSE(ExprCodeTokeniser::addFunctionName("twice", 0));
    EXPECT_TRUE(ExprCodeTokeniser::addFunctionName("Twice", 0));
    // The number is part of what is compared: "twice" with 1 is a new entry although "twice" with
    // 0 is already listed.
    EXPECT_TRUE(ExprCodeTokeniser::addFunctionName("twice", 1));
    EXPECT_TRUE(VekLuaCodeTokeniser::addFunctionName("once", 1));
    EXPECT_FALSE(VekLuaCodeTokeniser::addFunctionName("once", 1));
}

TEST(Tokenisers, SchemesTakeTheShippedColours)
{
    // Loaded here directly because this test makes no owner, which would otherwise do it.
    editortest::load_colours();
    // every entry of every scheme is a colour the interface colours define
    const std::pair<const char *, std::vector<const char *>> schemes[] = {
        {".js", {"jed_js_error", "jed_js_comment", "jed_js_keyword", "jed_js_identifier", "jed_js_integer",
                 "jed_js_float", "jed_js_string", "jed_js_operator", "jed_js_bracket", "jed_js_punctuation",
                 "jed_js_corefunction", "jed_js_vekfunction"}},
        {".oruexpr", {"jed_expr_error", "jed_expr_comment", "jed_expr_keyword", "jed_expr_identifier",
                      "jed_expr_integer", "jed_expr_float", "jed_expr_string", "jed_expr_operator",
                      "jed_expr_bracket", "jed_expr_punctuation", "jed_expr_corefunction",
                      "jed_expr_userfunction", "jed_expr_namedconstant"}},
        {".lua", {"jed_expr_error", "jed_expr_comment", "jed_expr_keyword", "jed_expr_operator",
                  "jed_expr_identifier", "jed_expr_integer", "jed_expr_float", "jed_expr_string",
                  "jed_expr_bracket", "jed_expr_punctuation"}},
        {".cpp", {"jed_expr_error", "jed_expr_comment", "jed_expr_keyword", "jed_expr_operator",
                  "jed_expr_identifier", "jed_expr_integer", "jed_expr_float", "jed_expr_string",
                  "jed_expr_bracket", "jed_expr_punctuation", "jed_cpp_preprocessor"}},
    };
    for (const auto &s : schemes) {
        const auto scheme = make(s.first)->getDefaultColourScheme();
        // The size has to match before indexing. A scheme is looked up by token kind, so .js needs
        // 12 entries for kinds 0 to 11 and .oruexpr 13, the last for kind 12, and the order of
        // names above must follow the kinds.
        ASSERT_EQ(scheme.types.size(), (int)s.second.size()) << s.first;
        for (size_t i = 0; i < s.second.size(); ++i) {
            juce::Colour c;
            // Checked before the comparison, so that a missing colour is reported by name and not
            // as a mismatch.
            ASSERT_TRUE(vek_named_colour(gensym(s.second[i]), c)) << s.second[i] << " is not defined";
            EXPECT_EQ(scheme.types[(int)i].colour, c) << s.first << " " << i;
            EXPECT_NE(c.getAlpha(), 0) << s.second[i];
        }
    }
    // The names are spot checks that the last entry sits at the index of its kind, 11 for .js and
    // 12 for .oruexpr.
    EXPECT_EQ(make(".js")->getDefaultColourScheme().types[11].name, "Vek JS Object Function");
    EXPECT_EQ(make(".oruexpr")->getDefaultColourScheme().types[12].name, "Expr Named Constant");
}

} // namespace
