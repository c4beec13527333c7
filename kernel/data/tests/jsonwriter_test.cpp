// The JSON writer: the byte layout of both formats, numbers, strings and
// their escapes, every atom kind, the output handle and posting.
#include "kernel/data/tests/datatest.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

// {a: 1, b: {c: [1, 2.5, "x"]}}
_dictionary *example()
{
    _dictionary *d = dictionary_new();
    // Callers free only the outer dictionary; this one is handed to it below.
    _dictionary *b = dictionary_new();
    atom c[] = {A(1), AF(2.5), AS("x")};
    dictionary_appendatoms(b, S("c"), 3, c);
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appenddictionary(d, S("b"), (object *)b);
    return d;
}

TEST(JsonWriter, BothFormatsAreByteExact)
{
    _dictionary *d = example();
    // The inner dictionary ends with its own newline after the brace, and closing the outer one
    // starts with another, which gives the blank line before the last brace.
    EXPECT_EQ(json_of(d, 1), "{\n\t\"a\" : 1,\n\t\"b\" : \t{\n\t\t\"c\" : [ 1, 2.5, \"x\" ]\n\t}\n\n}\n");
    // The same doubling shows as two spaces here: the inner "} " is followed by the outer " }".
    EXPECT_EQ(json_of(d, 0), "{ \"a\" : 1, \"b\" : { \"c\" : [ 1, 2.5, \"x\" ] }  } ");
    // an entry after a nested dictionary: its comma on the line after the "}"
    dictionary_appendlong(d, S("z"), 2);
    EXPECT_EQ(json_of(d, 1), "{\n\t\"a\" : 1,\n\t\"b\" : \t{\n\t\t\"c\" : [ 1, 2.5, \"x\" ]\n\t}\n,\n\t\"z\" : 2\n}\n");
    object_free(d);

    _dictionary *empty = dictionary_new();
    // With no entries the newline after the opening brace and the one before the closing brace are
    // both still written.
    EXPECT_EQ(json_of(empty, 1), "{\n\n}\n");
    EXPECT_EQ(json_of(empty, 0), "{  } ");
    // writing twice appends
    _jsonwriter *w = jsonwriter_new();
    // No format is set on this writer, and the text expected below is the indented one.
    jsonwriter_writedictionary(w, empty);
    jsonwriter_writedictionary(w, empty);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    EXPECT_STREQ(*h, "{\n\n}\n{\n\n}\n");
    // Each empty dictionary writes 5 characters, so two of them and the zero make 11.
    EXPECT_EQ(sysmem_handlesize(h), 11); // shrunk to the text and its zero
    // The output was not detached, so h is neither read nor freed after this.
    object_free(w);
    object_free(empty);
}

TEST(JsonWriter, ArraysEmptyAndHoldingDictionaries)
{
    _atomarray *empty = atomarray_new(0, nullptr);
    atom a = AO(empty);
    // The opening "[ " and the closing " ]" each bring their space, hence two when nothing stands
    // between them.
    EXPECT_EQ(json_atom(a), "[  ]");
    object_free(empty);

    _dictionary *d = dictionary_new();
    _dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("k"), 1);
    atom one = AO(inner);
    dictionary_appendatoms(d, S("l"), 1, &one);
    // One value appended as atoms is still written as an array. Its dictionary indents one level
    // deeper than the key: the key has one tab, the braces two and the inner entry three.
    EXPECT_EQ(json_of(d, 1), "{\n\t\"l\" : [ \t\t{\n\t\t\t\"k\" : 1\n\t\t}\n ]\n}\n");
    object_free(d);
}

TEST(JsonWriter, FloatsAsFifteenDecimalsWithoutTrailingZeros)
{
    // Values too small for fifteen decimals come out as zero but keep their sign, so -1e-20 gives
    // "-0.0". Doubles near 1e15 lie 0.125 apart, so 1e15 + 0.5 is exact and its half must survive.
    struct { double v; const char *text; } cases[] = {
        {3.0, "3.0"},     {0.5, "0.5"},           {2.5, "2.5"},         {1e-20, "0.0"},
        {-1e-20, "-0.0"}, {-0.0, "-0.0"},         {0.0, "0.0"},         {1e20, "100000000000000000000.0"},
        {0.1, "0.1"},     {1.0 / 3, "0.333333333333333"}, {-123.25, "-123.25"}, {1e15 + 0.5, "1000000000000000.5"},
    };
    for (auto &k : cases)
        EXPECT_EQ(json_atom(AF(k.v)), k.text) << k.v;

    // the same digits as the C library's "%0.15f", trimmed
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 20000; i++) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        // Every third value becomes a multiple of 1/64, which has at most six decimals (1/64 is
        // 0.015625), so there are trailing zeros to trim.
        if (i % 3 == 0)
            v = std::round(v * 64) / 64;
        // The longest finite double takes 309 digits before the point, so the text is never cut
        // short and n is its true length, as the trimming below requires.
        char buf[1100];
        int n = std::snprintf(buf, sizeof buf, "%0.15f", v);
        // Trimming stops at a zero right after the point: "2.500000000000000" becomes "2.5", but
        // "3.000000000000000" becomes "3.0".
        while (n > 2 && buf[n - 1] == '0' && buf[n - 2] != '.')
            buf[--n] = 0;
        ASSERT_EQ(json_atom(AF(v)), buf) << v;
    }

    PostCapture posts;
    EXPECT_EQ(json_atom(AF(std::numeric_limits<double>::infinity())), "0.0");
    EXPECT_EQ(json_atom(AF(std::nan(""))), "0.0");
    // JSON has no notation for infinity or NaN; the message is expected once for each of the two
    // values.
    EXPECT_EQ(posts.count("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0"),
              2u);
}

TEST(JsonWriter, EveryAtomKindAndItsResult)
{
    _string *str = string_new("text \"q\""), *semitext = string_new(";");
    counted *other = counted_new();
    atom ds;
    ds.a_type = ATOM_DOLLSYM;
    // The symbol is stored without its dollar sign, and the writer puts it in front: "1a" is
    // written as "$1a".
    ds.a_w.w_sym = S("1a");
    struct { atom a; const char *text; t_vek_err err; } cases[] = {
        {AT(ATOM_NOTHING), "null", 0},
        {A(-42), "-42", 0},
        {A(std::numeric_limits<t_atom_long>::min()), "-9223372036854775808", 0},
        {AS("plain"), "\"plain\"", 0},
        {AS(";"), "\"\\u003b\"", 0},
        {AS(","), "\"\\u002c\"", 0},
        {AS("$"), "\"\\u0024\"", 0},
        {AS(";;"), "\";;\"", 0},
        {AS("$1"), "\"\\u00241\"", 0}, // would read back as a dollar atom
        {AS("$1a"), "\"\\u00241a\"", 0},
        {AS("$12"), "\"$12\"", 0},
        {AO(semitext), "\"\\u003b\"", 0},
        {AO(str), "\"text \\\"q\\\"\"", 0},
        {AO(other), "\"test_counted\"", -1},
        {AO(nullptr), "\"\"", -1},
        {AT(ATOM_SEMI), "\";\"", -1},
        {AT(ATOM_COMMA), "\",\"", -1},
        {AT(ATOM_DOLLAR, 3), "\"$3\"", -1},
        {ds, "\"$1a\"", -1},
        {AT(ATOM_GIMME), "null", -1},
    };
    PostCapture posts;
    for (auto &k : cases) {
        // Reset for each row, so that a -1 from the row before cannot carry over.
        t_vek_err err = 0;
        EXPECT_EQ(json_atom(k.a, &err), k.text);
        EXPECT_EQ(err, k.err) << k.text;
    }
    EXPECT_TRUE(posts.contains("jsonwriter_writeatom: unsupported atom type: 8"));
    object_free(str);
    object_free(semitext);
    object_free(other);
}

TEST(JsonWriter, StringsEscapeQuotesBackslashesAndControlCharacters)
{
    struct { const char *in, *out; } cases[] = {
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\t\n\r", "\"\\b\\t\\n\\r\""},
        {"\f\x01\x1f", "\"\\u000c\\u0001\\u001f\""}, // no longer written raw
        {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},   // UTF-8 and DEL pass through
    };
    for (auto &k : cases)
        EXPECT_EQ(json_atom(AS(k.in)), k.out);
    // keys are strings too
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("k\"ey"), 1);
    EXPECT_EQ(json_of(d, 0), "{ \"k\\\"ey\" : 1 } ");
    object_free(d);
    // a long text in one piece
    std::string big(100000, 'x');
    big[50000] = '\n';
    std::string written = json_atom(AS(big.c_str()));
    // Two quotes and the second character of the escaped newline make the 3 extra.
    EXPECT_EQ(written.size(), big.size() + 3);
    // The opening quote shifts everything by one, so index 50000 holds the x before the newline.
    EXPECT_EQ(written.substr(50000, 4), "x\\nx");
}

TEST(JsonWriter, DeepNestingIndentsAtMost511Tabs)
{
    _dictionary *top = dictionary_new(), *d = top;
    for (int i = 0; i < 600; i++) {
        _dictionary *inner = dictionary_new();
        // The inner dictionary is attached while still empty and filled afterwards through the
        // same pointer, so later entries must show up under top.
        dictionary_appenddictionary(d, S("n"), (object *)inner);
        d = inner;
    }
    dictionary_appendlong(d, S("deep"), 1);
    std::string text = json_of(top, 1);
    size_t at = text.find("\"deep\"");
    ASSERT_NE(at, std::string::npos);
    size_t line = text.rfind('\n', at) + 1;
    // The key sits inside 600 nested dictionaries and would need 601 tabs without the limit.
    EXPECT_EQ(at - line, 511u);
    EXPECT_EQ(text.substr(line, 511), std::string(511, '\t'));
    _dictionary *back = json_dict(text);
    ASSERT_NE(back, nullptr);
    // Writing the parsed text again must give the same bytes, so capping the indentation loses no
    // structure.
    EXPECT_EQ(json_of(back, 1), text);
    object_free(back);
    object_free(top);
}

TEST(JsonWriter, OutputCanBeDetachedAndDictionariesPosted)
{
    _dictionary *d = example();
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    EXPECT_EQ(std::string(*h), json_of(d, 1)); // still ours after the writer is gone
    // Once detached, the handle is the caller's to free.
    sysmem_freehandle(h);

    PostCapture posts;
    postdictionary(d);
    // The whole dictionary, newlines included, arrives as a single post.
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, json_of(d, 1));
    EXPECT_EQ(posts.lines()[0].o, nullptr);
    object_free(d);

    // by name, through the class's methods
    json_initclass(); // the start-up step that registers the classes
    void *byname = object_new(gensym("nobox"), gensym("jsonwriter"));
    ASSERT_NE(byname, nullptr);
    atom one = A(1);
    object_method(byname, gensym("writeatom"), &one);
    // h still holds the handle freed above and must be replaced here before it is read.
    object_method(byname, gensym("getoutput"), &h);
    EXPECT_STREQ(*h, "1");
    object_free(byname);
}

} // namespace
