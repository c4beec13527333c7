// The JSON reader: values of every kind, special strings, escapes and
// surrogates, the error descriptions with line, column and excerpt,
// numbers that do not fit, truncated and hostile input, table sizes of
// large objects, and the round trip through the writer.
#include "kernel/data/tests/datatest.h"

#include <cstdlib>
#include <cstring>

namespace {

// The value of a one-element array text, freed with the array.
struct element {
    // Stays null when the parse gives no array, which is what the destructor tests before freeing.
    _atomarray *arr = nullptr;
    atom a = {};
    // The brackets are needed because the reader takes only an object or array at the top level; a
    // bare 5 is one of the faults listed further down. When the parse fails, a keeps its zeroed
    // state.
    explicit element(const std::string &json)
    {
        parsed p = json_parse("[ " + json + " ]");
        EXPECT_EQ(p.err, VEK_ERR_NONE) << json << ": " << p.error;
        if (atomisatomarray(&p.value)) {
            arr = (_atomarray *)p.value.a_w.w_obj;
            // The atom is borrowed: a string object in it belongs to arr, so it may be used only
            // while this element lives.
            atomarray_getindex(arr, 0, &a);
        }
    }
    ~element()
    {
        if (arr)
            object_free(arr);
    }
    // Empty for an atom that is not a string object, so a value of the wrong kind shows up as a
    // text mismatch and not as a bad cast.
    std::string text() const { return atomisstring(&a) ? string_getptr((_string *)a.a_w.w_obj) : ""; }
};

TEST(JsonReader, ObjectsArraysAndLiterals)
{
    NoDictionaryLeft check;
    _dictionary *d = json_dict(R"(  { "n" : -12, "f" : 2.0, "e" : -3e2, "p" : 1., "t" : true, "no" : false,
        "z" : null, "s" : "str", "o" : {}, "a" : [], "l" : [ 1, [ 2 ], { "k" : "v" } ] }  )");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->d_locking, 0); // made read-only
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("n"), S("f"), S("e"), S("p"), S("t"), S("no"), S("z"), S("s"),
                                                  S("o"), S("a"), S("l")}));
    atom a;
    // One double column serves both number kinds and is cast for the integers. For null only the
    // type is checked.
    struct { const char *key; short type; double value; } cases[] = {
        {"n", ATOM_LONG, -12}, {"f", ATOM_FLOAT, 2.0}, {"e", ATOM_FLOAT, -300.0}, {"p", ATOM_FLOAT, 1.0},
        {"t", ATOM_LONG, 1},   {"no", ATOM_LONG, 0},   {"z", ATOM_NOTHING, 0},
    };
    for (auto &k : cases) {
        dictionary_getatom_unchanged(d, S(k.key), &a);
        EXPECT_EQ(a.a_type, k.type) << k.key;
        if (k.type == ATOM_LONG) {
            EXPECT_EQ(a.a_w.w_long, (t_atom_long)k.value) << k.key;
        }
        if (k.type == ATOM_FLOAT) {
            EXPECT_EQ(a.a_w.w_float, k.value) << k.key;
        }
    }
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1); // strings stay string objects until read
    EXPECT_EQ(dictionary_entryisdictionary(d, S("o")), 1);
    object *arr = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, S("a"), &arr), VEK_ERR_NONE);
    EXPECT_EQ(atomarray_getsize((_atomarray *)arr), 0);
    // Writing back normalizes the spelling: -3e2 becomes -300.0, "1." becomes 1.0, and true and
    // false come out as 1 and 0 because they were stored as integers.
    EXPECT_EQ(json_of(d, 0), R"({ "n" : -12, "f" : 2.0, "e" : -300.0, "p" : 1.0, "t" : 1, "no" : 0, "z" : null, )"
                             R"("s" : "str", "o" : {  } , "a" : [  ], "l" : [ 1, [ 2 ], { "k" : "v" }  ] } )");
    object_free(d);

    // Blanks around the value, including a carriage return, are accepted, and the error text after
    // a success is "error: none".
    parsed top = json_parse("\r\n [ ] \t");
    EXPECT_EQ(top.err, VEK_ERR_NONE);
    EXPECT_TRUE(atomisatomarray(&top.value));
    EXPECT_EQ(top.error, "error: none");
    object_free(top.object());
}

TEST(JsonReader, RepeatedKeysReplaceInPlace)
{
    _dictionary *d = json_dict(R"({ "a" : 1, "b" : 0, "a" : [ "x" ] })");
    ASSERT_NE(d, nullptr);
    // "a" keeps its first position although its value comes from the last occurrence and changes
    // from a number to an array.
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("a"), S("b")}));
    EXPECT_EQ(value_text(d, "a"), "x");
    object_free(d);
}

TEST(JsonReader, SpecialStringsBecomeMessageAtoms)
{
    struct { const char *json; short type; const char *sym; t_atom_long n; } cases[] = {
        {R"(";")", ATOM_SEMI, nullptr, 0},      {R"(",")", ATOM_COMMA, nullptr, 0},
        {R"("$1")", ATOM_DOLLAR, nullptr, 1},   {R"("$9")", ATOM_DOLLAR, nullptr, 9},
        {R"("$1a")", ATOM_DOLLSYM, "1a", 0},    {R"("$10")", ATOM_DOLLSYM, "10", 0},
        {R"("\u003b")", ATOM_OBJ, ";", 0},      {R"("$12")", ATOM_OBJ, "$12", 0},
        {R"("$0")", ATOM_OBJ, "$0", 0},         {R"("$")", ATOM_OBJ, "$", 0},
        {R"(";;")", ATOM_OBJ, ";;", 0},
    };
    for (auto &k : cases) {
        // The element must outlive the checks below, since text() reads a string object that its
        // array owns.
        element e(k.json);
        EXPECT_EQ(e.a.a_type, k.type) << k.json;
        if (k.type == ATOM_DOLLAR) {
            EXPECT_EQ(e.a.a_w.w_long, k.n);
        }
        if (k.type == ATOM_DOLLSYM) {
            EXPECT_EQ(e.a.a_w.w_sym, S(k.sym));
        }
        if (k.type == ATOM_OBJ) {
            EXPECT_EQ(e.text(), k.sym) << k.json;
        }
    }
}

TEST(JsonReader, EscapesAndUnicode)
{
    // A high and a low surrogate combine: (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) + 0x10000
    // = 0x1F600, the four bytes F0 9F 98 80. A half without its partner becomes U+FFFD, EF BF BD.
    // After two highs in a row, the first is replaced and the second still pairs with the low that
    // follows. The literal holding \x7f is split before "b" because b is a hex digit and would
    // extend the escape.
    struct { const char *json; std::string text; } cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"},
        {R"("\u20ac")", "\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},           // a pair is one character
        {R"("\ud83dx")", "\xef\xbf\xbdx"},                   // lone high
        {R"("\ude00")", "\xef\xbf\xbd"},                     // lone low
        {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {R"("\ud83d")", "\xef\xbf\xbd"},
        {"\"caf\xc3\xa9 \xc2\xa0!\"", "caf\xc3\xa9 \xc2\xa0!"}, // 0xA0 inside UTF-8
        {"\"a\x01\x7f" "b\"", "a\x7f" "b"},                  // raw control bytes are dropped
    };
    for (auto &k : cases) {
        element e(k.json);
        EXPECT_EQ(e.text(), k.text) << k.json;
    }
}

TEST(JsonReader, TextAndMessageAtomsSurviveARoundTrip)
{
    _dictionary *d = dictionary_new();
    // The reader drops a raw 0x01 inside a string, so this text can only come back whole if the
    // writer escapes its control characters.
    std::string text = "x\x01\x02\f\x1f\xc3\xa9y";
    dictionary_appendsym(d, S("s"), S(text.c_str()));
    // The symbol ";" and the semicolon atom would both read as ";" if written plainly. The round
    // trip has to keep them apart, and likewise the symbol "$1" and a dollar atom.
    atom kinds[] = {AS(";"), AS("$1"), AS("$1a"), AS("$"), AT(ATOM_SEMI), AT(ATOM_COMMA), AT(ATOM_DOLLAR, 2)};
    dictionary_appendatoms(d, S("l"), 7, kinds);
    _dictionary *back = json_dict(json_of(d));
    ASSERT_NE(back, nullptr);
    const char *t = nullptr;
    dictionary_getstring(back, S("s"), &t);
    EXPECT_EQ(std::string(t), text);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(back, S("l"), &ac, &av); // string objects read as symbols
    ASSERT_EQ(ac, 7);
    short types[] = {ATOM_SYM, ATOM_SYM, ATOM_SYM, ATOM_SYM, ATOM_SEMI, ATOM_COMMA, ATOM_DOLLAR};
    const char *names[] = {";", "$1", "$1a", "$"};
    // Only the first four atoms carry a name to compare. The separators are told by type alone,
    // and the dollar atom's number is checked after the loop.
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(av[i].a_type, types[i]) << i;
        if (i < 4) {
            EXPECT_EQ(av[i].a_w.w_sym, S(names[i]));
        }
    }
    EXPECT_EQ(av[6].a_w.w_long, 2);
    object_free(back);
    object_free(d);
}

// Faulty texts and the descriptions they fail with.
const struct {
    // Used twice: parsed alone, and embedded in patcher texts by the deferred-record test.
    std::string json;
    // The char number is one more than the failing byte's column: in "[1}" the brace is the third
    // byte and char is 4. A line break starts the count again. The excerpt ends with the failing
    // byte and shows a run of blanks as one space. A number too big to store fails at the byte
    // after it, since only there is its end known: the twenty digits in "[ 99999999999999999999 ]"
    // end at column 22, the blank is column 23 and char is 24.
    std::string error;
} kFaults[] = {
        {"5", "parsing object, possible missing initial '{' character: line=1, char=2, text='...5'"},
        {"\"s\"", "parsing object, possible missing initial '{' character: line=1, char=2, text='...\"'"},
        {"{ \"a\" : 1x }", "syntax error in value for key 'a': line=1, char=11, text='...{ \"a\" : 1x'"},
        {"[ 1x ]", "syntax error in array: line=1, char=5, text='...[ 1x'"},
        {"[1}", "'}' character unexpected: line=1, char=4, text='...[1}'"},
        {"[1 }", "',' or ']' character expected in array: line=1, char=5, text='...[1 }'"},
        {"{ \"a\" : 1 ]", "',' or '}' character expected after value for key 'a': line=1, char=12, text='...{ \"a\" : 1 ]'"},
        {"{} {}", "',' or ']' or '}' character expected: line=1, char=5, text='...{} {'"},
        {"{ \"a\"  1 }", "':' character expected after key: line=1, char=9, text='...{ \"a\" 1'"},
        {"{ \"a\" : }", "value expected for key 'a': line=1, char=10, text='...{ \"a\" : }'"},
        {"[ 1, ]", "value expected in array, possible extra comma or missing ']': line=1, char=7, text='...[ 1, ]'"},
        {"{ \"a\" : 1, }", "key expected, possible extra comma or missing '}': line=1, char=13, text='...{ \"a\" : 1, }'"},
        {"{ 3 }", "parsing object: line=1, char=4, text='...{ 3'"},
        {"[ x ]", "parsing array: line=1, char=4, text='...[ x'"},
        {"[ \"a\tb\" ]", "parsing string, possible missing quote: line=1, char=6, text='...[ \"a '"},
        {"{ \"a\nb\" : 1 }", "parsing key, possible missing quote: line=2, char=1, text='...{ \"a '"},
        {"[ \"\\x\" ]", "parsing string, possible missing quote: line=1, char=6, text='...[ \"\\x'"},
        {"[ \"\\u12g4\" ]", "parsing unicode escape: line=1, char=9, text='...[ \"\\u12g'"},
        {"[ tru ]", "parsing boolean: line=1, char=7, text='...[ tru '"},
        {"[ nul ]", "parsing null: line=1, char=7, text='...[ nul '"},
        {"[ 01 ]", "syntax error in array: line=1, char=5, text='...[ 01'"},
        {"[ 0e1 ]", "syntax error in array: line=1, char=5, text='...[ 0e'"},
        {"[ - ]", "syntax error in array: line=1, char=5, text='...[ - '"},
        {"[ 1e+ ]", "syntax error in array: line=1, char=7, text='...[ 1e+ '"},
        {"[ 99999999999999999999 ]", "parsing number: line=1, char=24, text='...[ 99999999999999999999 '"},
        {"[ 1e999 ]", "parsing number: line=1, char=9, text='...[ 1e999 '"},
        {"{ \"a\" : [ 1 } }", "',' or ']' character expected in array: line=1, char=14, text='...{ \"a\" : [ 1 }'"},
        {"{ \"a\" : 1 }\r\n\r\n  x", "',' or ']' or '}' character expected: line=3, char=4, text='...{ \"a\" : 1 } x'"},
        {"[ 1 ]\n\n]", "',' or ']' or '}' character expected: line=3, char=2, text='...[ 1 ] ]'"},
};

TEST(JsonReader, ErrorsDescribeStateLineColumnAndText)
{
    for (auto &k : kFaults) {
        // Made anew for each text, so a dictionary left over from a half-built value is tied to
        // the text that caused it.
        NoDictionaryLeft check;
        parsed p = json_parse(k.json);
        EXPECT_EQ(p.err, VEK_ERR_GENERIC) << k.json;
        EXPECT_EQ(p.error, k.error) << k.json;
        // The output atom is left untouched on failure, even for "{} {}", where a complete object
        // came before the fault.
        EXPECT_EQ(p.value.a_type, ATOM_NOTHING) << k.json;
    }
    // a leading byte-order mark is skipped: no error of its own, positions after it
    parsed bom = json_parse("\xEF\xBB\xBF{ \"a\" : 1 }");
    EXPECT_EQ(bom.err, VEK_ERR_NONE) << bom.error;
    if (atomisdictionary(&bom.value))
        object_free(bom.value.a_w.w_obj);
    // The mark's three bytes do not count as columns: char is 4, just as for "[1}" without it.
    EXPECT_EQ(json_parse("\xEF\xBB\xBF[1}").error, "'}' character unexpected: line=1, char=4, text='...[1}'");
    // the excerpt is the 64 bytes before the failing one, blanks folded
    std::string longtext = "[ \"" + std::string(100, 'y') + "\", \t\n 1x ]";
    parsed p = json_parse(longtext);
    EXPECT_EQ(p.error, "syntax error in array: line=2, char=4, text='..." + std::string(57, 'y') + "\", 1x'");
}

// A text parsed with the patcher's records deferred, each record then
// parsed from its span alone and put in its place.
struct deferred {
    parsed whole;             // the text as the deferring parse took it
    std::string json;         // of the document with its records back in place
    long records[2] = {0, 0}; // listed of "boxes" and "lines"
    bool placeholders = true; // every listed place held 0, or the array of records alone was empty
};

// Parses with deferral on, then parses each listed record from its span and stores it where it
// belongs, so that the rebuilt document can be compared with an ordinary parse. Everything made
// here is freed before returning; the result holds only text, counts and flags.
deferred parse_deferred(const std::string &text)
{
    deferred out;
    _jsonreader *r = jsonreader_new();
    // Has to be set before the parse, which is when the records are listed.
    jsonreader_deferrecords(r, 1);
    out.whole.value = AT(ATOM_NOTHING);
    out.whole.err = jsonreader_parse_len(r, text.data(), (long)text.size(), &out.whole.value);
    char why[256];
    // The description quotes an excerpt, so it is given the same text that was parsed.
    jsonreader_errorstring(r, text.c_str(), why);
    out.whole.error = why;
    _dictionary *d = atomisdictionary(&out.whole.value) ? (_dictionary *)out.whole.value.a_w.w_obj : nullptr;
    object *pd = nullptr;
    // pd stays null for a top-level array or a document without a "patcher" dictionary, and the
    // loop below then finds no array to fill.
    if (d)
        dictionary_getdictionary(d, S("patcher"), &pd);
    const char *keys[] = {"boxes", "lines"};
    for (long which = 0; which < 2; which++) {
        const jsonreader_record *list = nullptr;
        // The list is read through a pointer obtained from the reader and not freed here, so r is
        // released only after both lists have been used.
        out.records[which] = jsonreader_getrecords(r, which, &list);
        object *array = nullptr;
        long ac = 0;
        atom *av = nullptr;
        if (out.records[which] && pd && dictionary_getatomarray((_dictionary *)pd, S(keys[which]), &array) == 0)
            atomarray_getatoms((_atomarray *)array, &ac, &av);
        for (long i = 0; i < out.records[which]; i++) {
            const jsonreader_record &rec = list[i];
            // The start counts from the first byte of the whole text, including a byte-order mark,
            // so substr can take the span directly.
            parsed one = json_parse(text.substr(rec.start, rec.length));
            EXPECT_TRUE(atomisdictionary(&one.value)) << one.error;
            // An array made up only of records is left empty by the parse, so its records are
            // appended. ac was read before the loop and stays 0, which keeps this branch in use
            // after the first append. av is not used here, as appending may move the atoms.
            if (ac == 0 && array) { // records alone, back in their order
                out.placeholders &= (long)rec.index == i;
                atomarray_appendatom((_atomarray *)array, &one.value);
                continue;
            }
            // Guards the write below: an index outside the array is reported as a failure, and the
            // parsed record is freed because no array takes it over.
            if ((long)rec.index >= ac) {
                ADD_FAILURE() << "record " << rec.index << " past its array";
                object_free(one.object());
                continue;
            }
            // In a mixed array each record leaves an integer 0 in its place. For [1, "x", [...],
            // null, {}, true] the only record is {}, its index is 4 and av[4] holds the 0 until
            // the next line replaces it.
            out.placeholders &= av[rec.index].a_type == ATOM_LONG && av[rec.index].a_w.w_long == 0;
            av[rec.index] = one.value; // the array frees it
        }
    }
    // Written only after the records are back in place; otherwise the text would show empty arrays
    // or zeros.
    if (d)
        out.json = json_of(d, 0);
    if (out.whole.object())
        object_free(out.whole.object());
    object_free(r);
    return out;
}

TEST(JsonReader, DeferredRecordsAreListedAndReadBackAsTheWholeText)
{
    NoDictionaryLeft check;
    const std::string box = R"({"box": {"id": "obj-1", "text": "+ 1", "patching_rect": [20.0, -5, 80, 22]}})";
    const std::string line = R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}})";
    struct {
        const char *what;
        std::string text;
        // Expected record counts, which follow the values that survive. When "boxes" appears
        // twice, the first array's record is forgotten and the second one's two are listed;
        // "lines" replaced by 5 lists none. Dictionaries inside a nested array or a nested patcher
        // are not counted on their own.
        long boxes, lines;
    } cases[] = {
        {"plain", R"({"patcher": {"rect": [1], "boxes": [)" + box + ", " + box + R"(], "lines": [)" + line + "]}}", 2, 1},
        {"lines first", R"({"patcher": {"lines": [)" + line + R"(], "n": 1, "boxes": [)" + box + R"(], "z": {}}})", 1, 1},
        {"not dictionaries", R"({"patcher": {"boxes": [1, "x", [)" + box + R"(], null, {}, true]}})", 1, 0},
        {"a nested patcher stays in its record",
         R"({"patcher": {"boxes": [{"box": {"patcher": {"boxes": [)" + box + R"(]}}}]}})", 1, 0},
        {"later values replace",
         R"({"patcher": {"boxes": [{}], "lines": [)" + line + R"(], "boxes": [)" + box + ", " + box +
             R"(], "lines": 5}})", 2, 0},
        {"a later patcher replaces",
         R"({"patcher": {"boxes": [)" + box + R"(]}, "patcher": {"lines": [)" + line + "]}}", 0, 1},
        {"not the document's patcher", R"({"boxes": [{}], "a": {"patcher": {"boxes": [{}]}}})", 0, 0},
        {"a top-level array", R"([{"patcher": {"boxes": [{}]}}])", 0, 0},
        // what the machine reads itself: escapes, exponents, long numbers, deep nesting, odd bytes
        {"records the machine reads",
         "\xEF\xBB\xBF{\"patcher\": {\"boxes\": [{\"box\": {\"t\": \"a\\\"\\u00e9\"}}, {\"n\": [1e3, "
         "1234567890123456789, 0.5E-2]}, {\"d\": [[[[[[[[[[{\"k\": 1}]]]]]]]]]]}, {\"c\": \"a\x01z\"}, "
         "{\"nb\": \"\xC2\xA0\"}], \"lines\": [ {\"x\" : false} ,\t{ } ]}}",
         5, 2},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The ordinary parse is the reference: the deferred one must give the same error code, the
        // same description and, once rebuilt, the same JSON.
        parsed whole = json_parse(c.text);
        EXPECT_EQ(whole.err, VEK_ERR_NONE) << whole.error;
        // Stays empty for a top-level array, matching parse_deferred, which writes text for
        // dictionaries only.
        std::string expected = atomisdictionary(&whole.value) ? json_of((_dictionary *)whole.object(), 0) : "";
        if (whole.object())
            object_free(whole.object());
        deferred d = parse_deferred(c.text);
        EXPECT_EQ(d.whole.err, whole.err);
        EXPECT_EQ(d.whole.error, whole.error);
        EXPECT_EQ(d.json, expected);
        EXPECT_EQ(d.records[0], c.boxes);
        EXPECT_EQ(d.records[1], c.lines);
        EXPECT_TRUE(d.placeholders);
    }
}

// Every fault, in a box record, in a cord record after a good one, or in
// the patcher after its records, fails as it does without deferring.
TEST(JsonReader, DeferredRecordsFailAsTheWholeText)
{
    NoDictionaryLeft check;
    // A valid record placed before the fault, so the failing parse already has something listed
    // when it stops.
    const std::string good = R"({"box": {"id": "obj-1", "n": 1}})";
    for (auto &k : kFaults) {
        // Three positions for each fault: inside a box record, as a second entry of "lines", and
        // as a later value in the patcher once the records are done.
        for (const std::string &text :
             {R"({"patcher": {"boxes": [{"box": )" + k.json + "}]}}",
              R"({"patcher": {"boxes": [)" + good + R"(], "lines": [)" + good + ", " + k.json + "]}}",
              R"({"patcher": {"boxes": [)" + good + R"(], "after": )" + k.json + "}}"}) {
            SCOPED_TRACE(text);
            // Compared with a fresh ordinary parse and not with the table's text, because
            // embedding shifts the positions. Some entries even become valid: a bare 5 is a fault
            // only at the top level.
            parsed whole = json_parse(text);
            if (whole.object())
                object_free(whole.object());
            deferred d = parse_deferred(text);
            EXPECT_EQ(d.whole.err, whole.err);
            EXPECT_EQ(d.whole.error, whole.error);
            if (whole.err != VEK_ERR_NONE) {
                // A failed parse must list nothing, not even the good records it passed before the
                // fault.
                EXPECT_EQ(d.records[0] + d.records[1], 0);
            }
        }
    }
}

TEST(JsonReader, LargeNumbersThatFitAreKept)
{
    // The first two are the limits of a signed 64-bit integer. An exponent too small for a double
    // gives 0.0 without an error, whereas 1e999 is listed among the faults.
    element big("9223372036854775807"), small("-9223372036854775808"), tiny("1e-400"), wide("1.5e308");
    EXPECT_EQ(big.a.a_w.w_long, 9223372036854775807L);
    // Built as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal,
    // even with a minus sign before it.
    EXPECT_EQ(small.a.a_w.w_long, (t_atom_long)(-9223372036854775807L - 1));
    EXPECT_EQ(tiny.a.a_type, ATOM_FLOAT);
    EXPECT_EQ(tiny.a.a_w.w_float, 0.0);
    EXPECT_EQ(wide.a.a_w.w_float, 1.5e308);
}

// Decimals are read exactly as strtod reads them, short or long, and a
// key with a NUL escape is the symbol of the text before it.
TEST(JsonReader, DecimalsRoundAsStrtodAndKeysStopAtANul)
{
    // Chosen for hard rounding: a negative zero, values needing 17 digits, long runs of zeros, the
    // smallest subnormal and the largest finite double.
    for (const char *text : {"0.1", "-0.0", "2.675", "1234.5", "0.30000000000000004", "123456789012345.6",
                             "999999999999999.9", "0.0000000000000000000001", "4.9e-324", "1.7976931348623157e308",
                             "-22.000000000000000000001"}) {
        element e(text);
        EXPECT_EQ(e.a.a_type, ATOM_FLOAT) << text;
        double expect = std::strtod(text, nullptr);
        // The bytes are compared because == would treat -0.0 and 0.0 as equal and hide a lost
        // sign.
        EXPECT_EQ(std::memcmp(&e.a.a_w.w_float, &expect, sizeof expect), 0) << text;
    }
    NoDictionaryLeft check;
    // All three keys end up as "k", so they count as repeats of one entry and the last value, 3,
    // wins.
    _dictionary *d = json_dict(R"({ "k\u0000x" : 1, "k" : 2, "k\u0000y" : 3 })");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("k")}));
    t_atom_long v = 0;
    dictionary_getlong(d, S("k"), &v);
    EXPECT_EQ(v, 3);
    object_free(d);
}

TEST(JsonReader, TruncatedTextGivesNoValueAndFreesWhatWasBuilt)
{
    NoDictionaryLeft check;
    for (const char *text : {"{ \"a\" : 1", "{ \"a\" : { \"b\" : [ 1, 2 ", "[ { } ", "", "   ", "{ \"a\" : \"unterminated"}) {
        parsed p = json_parse(text);
        // Text that just stops is not reported as an error, so a caller has to look at the value
        // as well as the code to know whether it got anything.
        EXPECT_EQ(p.err, VEK_ERR_NONE) << text;
        EXPECT_EQ(p.value.a_type, ATOM_NOTHING) << text;
    }
    // the length is honoured and a final zero not counted
    _jsonreader *r = jsonreader_new();
    atom a = AT(ATOM_NOTHING);
    // a text that ends early still has a reason to give; blank text has none
    char why[256];
    const char *cut = "{ \"a\" : 1";
    EXPECT_EQ(jsonreader_parse(r, cut, &a), VEK_ERR_NONE);
    jsonreader_errorstring(r, cut, why);
    // The reason is about a number because the text ends right after the digit 1, where more
    // digits could still have followed.
    EXPECT_EQ(std::string(why).rfind("parsing number: line=1", 0), 0u) << why;
    // The reader is used again on purpose: the reason left by the previous text must not show up
    // for the blank one.
    EXPECT_EQ(jsonreader_parse(r, "  ", &a), VEK_ERR_NONE);
    jsonreader_errorstring(r, "  ", why);
    EXPECT_STREQ(why, "error: none");
    const char text[] = "{ \"a\" : 1 }{{{{";
    // Eleven bytes end exactly at the closing brace. Reading on into "{{{{" would turn this into
    // an error.
    EXPECT_EQ(jsonreader_parse_len(r, text, 11, &a), VEK_ERR_NONE);
    ASSERT_TRUE(atomisdictionary(&a));
    object_free(a.a_w.w_obj);
    // The atom still points to the freed dictionary, so it is cleared before the next parse.
    a = AT(ATOM_NOTHING);
    // The text has five characters, so a length of 6 takes in the terminating zero.
    EXPECT_EQ(jsonreader_parse_len(r, "[ 1 ]", 6, &a), VEK_ERR_NONE);
    ASSERT_TRUE(atomisatomarray(&a));
    object_free(a.a_w.w_obj);
    EXPECT_EQ(jsonreader_parse(r, nullptr, &a), VEK_ERR_GENERIC);
    object_free(r);
}

TEST(JsonReader, NestingIsBounded)
{
    NoDictionaryLeft check;
    // A depth of 1024 must still be accepted. The far deeper text below must come back as an error
    // and not exhaust the stack.
    std::string ok = std::string(1024, '[') + std::string(1024, ']');
    parsed p = json_parse(ok);
    EXPECT_EQ(p.err, VEK_ERR_NONE);
    object_free(p.object());
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    p = json_parse(deep);
    EXPECT_EQ(p.err, VEK_ERR_GENERIC);
    // Only the first 30 characters are compared, up to "char", so the test does not fix the exact
    // depth at which the reader gives up.
    EXPECT_EQ(p.error.substr(0, 30), "nesting too deep: line=1, char");
    std::string objects;
    for (int i = 0; i < 5000; i++)
        objects += "{ \"k\" : ";
    // These objects are never closed, but text that merely ends early reports no error, so the
    // error code here has to come from the depth limit.
    p = json_parse(objects);
    EXPECT_EQ(p.err, VEK_ERR_GENERIC);
}

TEST(JsonReader, LargeObjectsGetLargerTables)
{
    NoDictionaryLeft check;
    // texts of 250000 bytes or more: slot counts by the keys of each object
    std::string text = "{ \"pad\" : \"" + std::string(250000, 'p') + "\", \"mid\" : {";
    for (int i = 0; i < 600; i++)
        text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\" : 1";
    text += "}, \"small\" : { \"a\" : 1 } }";
    _dictionary *d = json_dict(text);
    ASSERT_NE(d, nullptr);
    object *mid = nullptr, *small = nullptr;
    dictionary_getdictionary(d, S("mid"), &mid);
    dictionary_getdictionary(d, S("small"), &small);
    EXPECT_EQ(dictionary_slotcount(d), 59);
    // With 600 keys, "mid" gets 113 slots. The outer object and "small" have few keys and stay at
    // 59.
    EXPECT_EQ(dictionary_slotcount((_dictionary *)mid), 113);
    EXPECT_EQ(dictionary_slotcount((_dictionary *)small), 59);
    object_free(d);

    // nesting deeper than ten levels stops the estimates for the rest of the text
    std::string deep = "{ \"pad\" : \"" + std::string(250000, 'p') + "\", \"d\" : ";
    // Eleven levels, one more than the estimates follow.
    for (int i = 0; i < 11; i++)
        deep += "{ \"n\" : ";
    deep += "1" + std::string(11, '}') + ", \"big\" : {";
    for (int i = 0; i < 600; i++)
        deep += (i ? ", \"k" : "\"k") + std::to_string(i) + "\" : 1";
    deep += "} }";
    d = json_dict(deep);
    ASSERT_NE(d, nullptr);
    object *big = nullptr;
    dictionary_getdictionary(d, S("big"), &big);
    // "big" has the same 600 keys as "mid" above but gets only 59 slots, because the deep part
    // comes before it in the text.
    EXPECT_EQ(dictionary_slotcount((_dictionary *)big), 59);
    object_free(d);
}

TEST(JsonReader, RoundTripKeepsTheText)
{
    // Written exactly in the writer's own layout, down to the tabs after "patcher" and inside the
    // opening of "boxes", since the comparison below is byte for byte.
    const char *text = "{\n\t\"patcher\" : \t{\n\t\t\"rect\" : [ 34.0, 79.0, 640.0, 480.0 ],\n"
                       "\t\t\"boxes\" : [ \t\t\t{\n\t\t\t\t\"text\" : \"metro 100\",\n\t\t\t\t\"id\" : \"obj-1\",\n"
                       "\t\t\t\t\"empty\" : [  ],\n\t\t\t\t\"n\" : null\n\t\t\t}\n ]\n\t}\n\n}\n";
    _dictionary *d = json_dict(text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(json_of(d, 1), text);
    object_free(d);
}

TEST(JsonReader, ReaderByNameAndItsMethods)
{
    json_initclass(); // the start-up step that registers the classes
    // Lookup by name works only after the classes are registered, so json_initclass has to run
    // first.
    void *r = object_new(gensym("nobox"), gensym("jsonreader"));
    ASSERT_NE(r, nullptr);
    atom a = AT(ATOM_NOTHING);
    // object_method returns a pointer-sized result, so it goes through an integer of that size
    // before being narrowed to the error code.
    EXPECT_EQ((t_vek_err)(t_ptr_int)object_method(r, gensym("parse"), (void *)"[ 1, 2 ]", &a), VEK_ERR_NONE);
    ASSERT_TRUE(atomisatomarray(&a));
    object_free(a.a_w.w_obj);
    char buf[256];
    // The result is ignored here because the reader keeps the error. The "errorstring" call must
    // come next, on the same reader and with the same text.
    object_method(r, gensym("parse"), (void *)"[ 1, 2}", &a);
    object_method(r, gensym("errorstring"), (void *)"[ 1, 2}", buf);
    // The brace is the seventh byte, hence char=8.
    EXPECT_STREQ(buf, "'}' character unexpected: line=1, char=8, text='...[ 1, 2}'");
    object_free(r);
}

} // namespace
