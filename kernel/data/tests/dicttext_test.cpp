// Dictionary text forms and files: blobs, attribute-style text, the
// key-and-value form, the dump, JSON and YAML files, atom_setparse and
// json_skipobject.
#include "kernel/data/dicttext.h"
#include "kernel/data/tests/datatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary folder with its path id.
struct Folder : vektest::TempFolder {
    // The base class is constructed before the members, so the folder already exists when its path
    // id is looked up.
    Folder() : TempFolder("vek-dicttext"), id(path_new_from_folder(root().c_str())) {}
    void write(const std::string &name, const std::string &text) const { file(name, text); }
    short id;
};

_dictionary *sample()
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("n"), 3);
    dictionary_appendfloat(d, S("f"), 0.25);
    dictionary_appendsym(d, S("s"), S("hello world"));
    // Text that looks like a number. The YAML writer has to quote it, or it would come back as the
    // integer 42.
    dictionary_appendsym(d, S("num"), S("42"));
    atom list[] = {A(1), AS("two"), AF(3.5)};
    dictionary_appendatoms(d, S("list"), 3, list);
    _dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, S("c"), S("x"));
    // The outer dictionary takes ownership of inner, so callers free just the one they get.
    dictionary_appenddictionary(d, S("inner"), (object *)inner);
    return d;
}

TEST(DictText, BlobsRoundTripAndFailuresLeaveTheDictionary)
{
    // Comes before "serializeblob" is sent by name; the rest of the tests here call the functions
    // directly.
    dictionary_textforms_init();
    _dictionary *d = sample();
    t_handle blob = nullptr;
    ASSERT_EQ(object_method(d, S("serializeblob"), &blob), nullptr);   // the method answers 0
    ASSERT_NE(blob, nullptr);
    _dictionary *e = dictionary_new();
    dictionary_appendlong(e, S("old"), 1);
    // Replaces the contents instead of merging, which is why the entry "old" must be gone
    // afterwards.
    ASSERT_EQ(dictionary_deserializeblob(e, 0, *blob), 0);
    EXPECT_EQ(json_of(e), json_of(d));
    EXPECT_FALSE(dictionary_hasentry(e, S("old")));
    dictionary_appendlong(e, S("later"), 9);   // the adopted entries are e's own
    EXPECT_TRUE(dictionary_hasentry(e, S("later")));

    // A snapshot to compare against after each bad blob. The return value alone does not tell
    // whether anything was taken: an array and a text that ends early both give 0, while a missing
    // colon gives -1.
    std::string before = json_of(e);
    EXPECT_EQ(dictionary_deserializeblob(e, 0, "[1, 2, 3]"), 0);   // an array is dropped
    EXPECT_EQ(json_of(e), before);
    EXPECT_EQ(dictionary_deserializeblob(e, 0, "{\"a\": "), 0);    // ends early: unchanged
    EXPECT_EQ(json_of(e), before);
    EXPECT_EQ(dictionary_deserializeblob(e, 0, "{\"a\" 1}"), -1);
    EXPECT_EQ(json_of(e), before);
    EXPECT_EQ(dictionary_serializeblob(nullptr, &blob), -1);
    sysmem_freehandle(blob);

    _dictionary *j = dictionary_fromjson("{\"k\": [1, 2]}");
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(dictionary_entryisatomarray(j, S("k")));
    // The root has to be an object; an array and plain garbage both give null.
    EXPECT_EQ(dictionary_fromjson("[1]"), nullptr);
    EXPECT_EQ(dictionary_fromjson("nope"), nullptr);
    object_free(j);
    object_free(e);
    object_free(d);
}

TEST(DictText, AtomSetParse)
{
    // A zero count with a null pointer asks atom_setparse to allocate the block, which the caller
    // then frees.
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, "a 1 2.5 \"b c\" ;"), 0);
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(av[0].a_type, ATOM_SYM);
    EXPECT_EQ(av[1].a_w.w_long, 1);
    EXPECT_EQ(av[2].a_w.w_float, 2.5);
    EXPECT_STREQ(av[3].a_w.w_sym->name, "b c");
    // The semicolon becomes an atom of its own type, not a symbol, which makes five atoms in all.
    EXPECT_EQ(av[4].a_type, ATOM_SEMI);
    sysmem_freeptr(av);

    atom mine[2];
    atom *p = mine;
    // With a block supplied, the count going in is its capacity. Of the three words two are
    // stored, and p must still point to the array on the stack, which must not be freed.
    ac = 2;
    ASSERT_EQ(atom_setparse(&ac, &p, "x y z"), 0);   // at most the caller's count
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(p, mine);
    EXPECT_STREQ(mine[1].a_w.w_sym->name, "y");

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_setparse(&ac, &av, ""), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    // A stale count is set up on purpose: null text must reset it to 0, so that a caller does not
    // walk atoms that are not there.
    ac = 3;
    EXPECT_EQ(atom_setparse(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(atom_setparse(nullptr, &av, "x"), 0);
}

TEST(DictText, AttributeTextAndSprintf)
{
    // Text before the first @ is dropped, b collects both 2 and 3, and c has no value and so makes
    // no entry. That leaves two entries.
    _dictionary *d = dictionary_sprintf("ignored @a %d @b %d %d @c", 1, 2, 3);
    ASSERT_NE(d, nullptr);
    t_atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(d, S("a"), &a), 0);
    EXPECT_EQ(a, 1);
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("b"), &argc, &argv), 0);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(argv[1].a_w.w_long, 3);
    EXPECT_FALSE(dictionary_hasentry(d, S("c")));
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    object_free(d);
    // Without any @ the result is an empty dictionary, not null, and it still has to be freed.
    d = dictionary_sprintf("no keys %s", "here");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
    std::string longtext(5000, 'x');
    d = dictionary_sprintf("@k %s", longtext.c_str());   // cut to 4095 characters, not past its buffer
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(d, S("k"), &text), 0);
    // The three characters of "@k " count towards the 4095, which leaves 4092 for the value.
    EXPECT_EQ(std::strlen(text), 4092u);
    object_free(d);
}

TEST(DictText, KeyAndValueFormAndDump)
{
    _dictionary *d = dictionary_new();
    atom list[] = {A(1), A(2)};
    dictionary_appendatoms(d, S("a"), 2, list);
    _dictionary *b = dictionary_new();
    dictionary_appendsym(b, S("c"), S("x"));
    dictionary_appenddictionary(d, S("b"), (object *)b);
    char *text = nullptr;
    ASSERT_EQ(dictionary_stringify(d, &text), 0);
    // List items are joined by blanks. A sub-dictionary starts on a new line, indented by three
    // blanks, and the blank after "b:" stays.
    EXPECT_STREQ(text, "a: 1 2\nb: \n   c: x");
    sysmem_freeptr(text);

    PostCapture posts;
    // The second argument asks for the contents of lists and sub-dictionaries as well. With 0, as
    // below, there is just one line for each of the two top-level keys.
    dictionary_dump(d, 1, 0);
    auto lines = posts.lines();
    ASSERT_GE(lines.size(), 6u);
    // rfind with position 0 tests for a prefix, so the value at the end of the line is left
    // unchecked.
    EXPECT_EQ(lines[0].text.rfind("key: a, type 4, value ", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[1].text, "-> atomarray (2 items)");
    EXPECT_EQ(lines[2].text, "0: 1");
    EXPECT_EQ(lines[3].text, "1: 2");
    EXPECT_EQ(lines[4].text.rfind("key: b, type 4, value ", 0), 0u);
    EXPECT_EQ(lines[5].text, "--begin--");
    EXPECT_EQ(lines[6].text, "key: c, type 3, value x");
    EXPECT_EQ(lines[7].text, "--end--");
    posts.clear();
    dictionary_dump(d, 0, 0);
    EXPECT_EQ(posts.lines().size(), 2u);
    dictionary_copytoclipboard(d);   // no clipboard class here: nothing happens
    object_free(d);
}

TEST(DictText, JsonFiles)
{
    Folder f;
    _dictionary *d = sample();
    ASSERT_EQ(dictionary_write(d, "out.json", f.id), 0);
    // The file must match the JSON text byte for byte, with nothing added before or after it.
    EXPECT_EQ(f.read("out.json"), json_of(d));
    _dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("out.json", f.id, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(json_of(back), json_of(d));
    object_free(back);

    // The UTF-8 byte order mark at the start has to be skipped, while the two-byte character in
    // the value must come through unchanged.
    f.write("bom.json", "\xEF\xBB\xBF{\"k\": \"\xC3\xA9\"}");
    ASSERT_EQ(dictionary_read("bom.json", f.id, &back), 0);
    symbol *s = nullptr;
    dictionary_getsym(back, S("k"), &s);
    EXPECT_STREQ(s->name, "\xC3\xA9");
    object_free(back);

    f.write("array.json", "[1, 2]");
    // Any address that is not null would do. It is not dereferenced; it shows that a failed read
    // writes null instead of leaving the old pointer.
    back = (_dictionary *)&f;   // must be cleared
    EXPECT_EQ(dictionary_read("array.json", f.id, &back), -1);
    EXPECT_EQ(back, nullptr);
    EXPECT_NE(dictionary_read("missing.json", f.id, &back), 0);
    EXPECT_EQ(dictionary_read("out.json", f.id, nullptr), -1);

    f.write("bad.json", "{\"a\": 1,, }");
    LogCapture log;
    // Opens the log to the most detailed level so that the parse error reaches the capture.
    veklogger_setlevel(VEKLOG_TRACE);
    EXPECT_EQ(dictionary_read("bad.json", f.id, &back), -1);
    EXPECT_EQ(back, nullptr);
    EXPECT_NE(log.text().find("dictionary_read error in bad.json:"), std::string::npos) << log.text();

    PostCapture posts;
    // A file name that climbs out of the given folder is refused.
    EXPECT_NE(dictionary_write(d, "../escape.json", f.id), 0);
    object_free(d);
}

TEST(DictText, YamlFilesRoundTrip)
{
    Folder f;
    _dictionary *d = sample();
    // Unquoted, this word would be read as a boolean, and flag: true further down shows that a
    // boolean becomes 1. The comparison of the JSON texts would then fail.
    dictionary_appendsym(d, S("truth"), S("true"));
    ASSERT_EQ(dictionary_write_yaml(d, "out.yaml", f.id), 0);
    std::string text = f.read("out.yaml");
    EXPECT_NE(text.find("n: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("num: \"42\""), std::string::npos) << text;
    _dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read_yaml("out.yaml", f.id, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(json_of(back), json_of(d));
    object_free(back);

    // Covers forms the writer test does not rely on: flow lists and maps, a boolean, which becomes
    // 1, and a tilde, which becomes null.
    f.write("hand.yaml", "name: Vek\nports: [1, 2.5, three]\nnested:\n  flag: true\n  none: ~\nlist:\n  - {a: 1}\n  - [x, y]\n");
    ASSERT_EQ(dictionary_read_yaml("hand.yaml", f.id, &back), 0);
    _dictionary *expected = dictionary_fromjson(
        "{\"name\": \"Vek\", \"ports\": [1, 2.5, \"three\"], \"nested\": {\"flag\": 1, \"none\": null}, "
        "\"list\": [{\"a\": 1}, [\"x\", \"y\"]]}");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(json_of(back), json_of(expected));
    object_free(expected);
    object_free(back);

    PostCapture posts;
    f.write("bad.yaml", "a: [1, 2\n");
    back = nullptr;
    EXPECT_EQ(dictionary_read_yaml("bad.yaml", f.id, &back), -1);
    EXPECT_EQ(back, nullptr);
    // Valid YAML, but its root is a sequence, which is refused just as an array is in a JSON file.
    f.write("seq.yaml", "- 1\n- 2\n");
    EXPECT_EQ(dictionary_read_yaml("seq.yaml", f.id, &back), -1);
    object_free(d);
}

TEST(DictText, SkipObject)
{
    struct {
        const char *text;
        // In the second row the inner brace closes at 13 and the outer one at 14, and the tail is
        // ignored. In the third row the brace at 7 is inside a string, so the match is the one at
        // 9.
        long end;   // offset of the closing brace, -1 for none
    } cases[] = {
        {"{}", 1},
        {"{\"a\": {\"b\": 1}} tail", 14},
        {"{\"a\": \"}\"}", 9},
        {"{\"a\": \"x\\\"}\"}", 10},  // a backslash does not escape: the string ends early
        {"{\"a\": 1", -1},
        {"[1]", -1},
        {"{\"unterminated", -1},
    };
    for (const auto &c : cases) {
        // Returns a pointer to the closing brace itself, not past it, so subtracting the start
        // gives the offset. Null stands for no match and is mapped to -1.
        const char *p = json_skipobject(c.text);
        EXPECT_EQ(p ? p - c.text : -1, c.end) << c.text;
    }
    EXPECT_EQ(json_skipobject(nullptr), nullptr);
}

TEST(DictText, NullTerminatingHandles)
{
    t_handle h = sysmem_newhandle(0);
    // An empty handle has no last byte to inspect, so it grows by one to hold the zero. The second
    // call finds that zero and leaves the size at 1.
    ASSERT_EQ(sysmem_nullterminatehandle(h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 1);
    ASSERT_EQ(sysmem_nullterminatehandle(h), 0);   // already ends in a zero byte
    EXPECT_EQ(sysmem_handlesize(h), 1);
    sysmem_freehandle(h);
    EXPECT_NE(sysmem_nullterminatehandle(nullptr), 0);
}

} // namespace
