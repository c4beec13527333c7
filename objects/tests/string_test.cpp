// The string box: text from messages, the two inlets, edits, atoms out,
// sharing by name, UTF-8 length, stringwrap parsing; the string layer's
// character walk and search and its unsupported messages.
#include "objects/tests/scenario.h"
#include "objects/dataops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;
using lines = std::vector<std::string>;

struct String {
    explicit String(const std::string &args = "") : box(make("string" + (args.empty() ? "" : " " + args))), rec(3)
    {
        for (long i = 0; i < 3; i++)
            rec.listen(box, i, i);
    }
    ~String() { object_free(box); }
    lines operator()(const std::string &msg, long inlet = 0)
    {
        rec.take();
        send(box, inlet, msg);
        return rec.take();
    }
    std::string text()
    {
        _string *s = stringobj_findregistered_retain(object_attr_getsym(box, gensym("name")));
        std::string t = s ? string_getptr(s) : "<none>";
        if (s)
            stringobj_release(s);
        return t;
    }
    void *box;
    Recorder rec;
};

} // namespace

TEST(StringBox, TextByTable)
{
    objtest::setup();
    String s;
    std::string name = object_attr_getsym(s.box, gensym("name"))->name;
    struct Step {
        const char *msg;
        long inlet;
        lines out;
        const char *text;
    } steps[] = {
        {"hello world", 0, {"0 string " + name}, "hello world"},
        {"quiet please", 1, {}, "quiet please"},
        {"emptystring", 0, {"0 string " + name}, ""},
        {"bar", 0, {"0 string " + name}, "bar"},
        {"prepend foo", 0, {}, "foobar"},
        {"clear", 0, {}, ""},
        {"x", 1, {}, "x"},
        {"append 1 2", 0, {}, "x1 2"},
        {"set 1 2", 1, {}, "set 1 2"},
        {"atoms", 0, {"1 set 1 2"}, "set 1 2"},
        {"12", 1, {}, "12"},
        {"atoms", 0, {"1 int 12"}, "12"},
    };
    for (auto &st : steps) {
        EXPECT_EQ(s(st.msg, st.inlet), st.out) << st.msg;
        EXPECT_EQ(s.text(), st.text) << st.msg;
    }
    PostCapture c;
    s("dictionary foo");
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.lines()[0].text, "doesn't understand 'dictionary'");
}

TEST(StringBox, SharedNamesAndLength)
{
    objtest::setup();
    String a("@name stringtest_shared"), b("@name stringtest_shared"), c;
    a("caf\xc3\xa9 \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(b.text(), "caf\xc3\xa9 \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(object_attr_getlong(b.box, gensym("length")), 8);
    // A string message naming a registered string takes its text.
    c("string stringtest_shared");
    EXPECT_EQ(c.text(), b.text());
    c("string stringtest_nosuch");
    EXPECT_EQ(c.text(), "stringtest_nosuch");
}

TEST(StringWrap, Parse)
{
    objtest::setup();
    void *w = object_new_typed(VEK_SYM("nobox"), gensym("stringwrap"), 0, nullptr);
    ASSERT_TRUE(w);
    struct Case {
        const char *arg, *text;
    } cases[] = {{"\"a\\nb\"", "a\nb"}, {"not json", "not json"}, {"42", "42"}};
    for (auto &c : cases) {
        atom a, rv;
        atom_setsym(&a, gensym(c.arg));
        object_method_typed(w, gensym("parse"), 1, &a, &rv);
        ASSERT_EQ(object_method_typed(w, gensym("get"), 0, nullptr, &rv), VEK_ERR_NONE);
        ASSERT_TRUE(atomisstring(&rv));
        EXPECT_STREQ(string_getptr((_string *)rv.a_w.w_obj), c.text) << c.arg;
        object_free(rv.a_w.w_obj);
    }
    object_free(w);
}

TEST(StringOps, CharacterSearch)
{
    struct Case {
        const char *text, *sought;
        long start, at;
    } cases[] = {
        {"caf\xc3\xa9", "\xc3\xa9", 0, 3}, {"ba\xc3\xa9", "a\xc3\xa9", 0, 1}, {"abc", "", 0, -1},
        {"abc", "c", 3, -1},               {"aab", "ab", 0, 1},               {"abcabc", "c", 3, 5},
        {"abc", "d", 0, -1},               {nullptr, "a", 0, -1},
        // the walk stops at a byte that cannot start a character, and a
        // character cut short by the end of the text never reads past it
        {"ab\x80" "cd", "c", 0, -1},       {"ab\xe2", "b", 0, 1},           {"ab\xe2", "x", 0, -1},
        {"x\xf0", "\xf0", 0, 1},          {"\xf0\x9f", "a", 1, -1},
    };
    for (auto &c : cases) {
        // copies of exactly their size, so reading past the end shows
        std::vector<char> text, sought(c.sought, c.sought + strlen(c.sought) + 1);
        if (c.text)
            text.assign(c.text, c.text + strlen(c.text) + 1);
        EXPECT_EQ(stringobj_indexof_impl(c.text ? text.data() : nullptr, sought.data(), c.start), c.at)
            << (c.text ? c.text : "null");
    }
}

// The walk's word-at-a-time path over ASCII runs must step exactly as the
// character-by-character walk: a run of every length around the word sizes
// ends at each kind of character, whole, malformed or cut short by the end.
TEST(StringOps, CharacterWalkAcrossAsciiRuns)
{
    const char *tails[] = {
        "\xc3\xa9",         // two bytes
        "\xe2\x82\xac",     // three
        "\xf0\x9f\x8e\xb5", // four
        "\xc3" "a",         // a lead byte whose continuation is ASCII
        "\xf8",             // a byte above any lead: one character
        "\x80",             // a byte that cannot start one: the walk stops
        "\xe2\x82",         // cut short by the end of the text
    };
    for (const char *tail : tails)
        for (size_t pad = 0; pad <= 140; pad++)
            for (const char *after : {"", "Zbc"}) {
                std::string s = std::string(pad, 'a') + tail + after;
                std::vector<char> text(s.c_str(), s.c_str() + s.size() + 1); // exactly its size
                const char *t = text.data();
                std::vector<long> starts; // where the plain walk finds each character
                long end = 0;
                for (long n; (n = stringobj_charlength(t + end)) > 0; end += n)
                    starts.push_back(end);
                long count = (long)starts.size(), bytes = -1;
                SCOPED_TRACE(testing::Message() << "pad " << pad << " then " << testing::PrintToString(std::string(tail) + after));
                ASSERT_EQ(stringobj_countchars(t, -1, &bytes), count);
                ASSERT_EQ(bytes, end);
                ASSERT_EQ(stringobj_countchars(t, (long)s.size(), &bytes), count);
                ASSERT_EQ(bytes, end);
                ASSERT_EQ(stringobj_walkable(t), end);
                for (long k = 0; k <= count + 1; k++)
                    ASSERT_EQ(stringobj_skipchars(t, 0, k), k < count ? starts[k] : end) << "k " << k;
                if (count > 2) {
                    ASSERT_EQ(stringobj_skipchars(t, starts[2], count), end);
                }
                long z = (long)s.find('Z');
                long zchar = (long)(std::find(starts.begin(), starts.end(), z) - starts.begin());
                ASSERT_EQ(stringobj_indexof_impl(t, "Zb", 0), z >= 0 && zchar < count ? zchar : -1);
                std::string reversed(end, '?'), expect;
                vekobj::reverse_chars(t, (size_t)end, &reversed[0]);
                for (long i = count - 1; i >= 0; i--)
                    expect.append(t + starts[i], (size_t)((i + 1 < count ? starts[i + 1] : end) - starts[i]));
                ASSERT_EQ(reversed, expect);
            }
}
