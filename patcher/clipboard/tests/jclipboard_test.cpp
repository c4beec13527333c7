// The class "clipboard" over the in-process clipboard: the type mask, the
// object count, reading the text as old patcher text or JSON, writing it
// back, and the system clipboard calls beneath.
#include "patcher/clipboard/jclipboard.h"
#include "patcher/clipboard/systemclip.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/binbuf.h"
#include "kernel/compression.h"
#include "kernel/data/dicttext.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { m_obj_init(); });

// Fixture that gives a test a fresh clipboard object over the in-process backend. SetUp does not
// clear the text, which lives in static storage and outlasts a test, so a test has to put its own
// text before it reads.
struct Clip : ::testing::Test {
    void *clip = nullptr;
    void SetUp() override
    {
        // Null selects the in-process backend again, so nothing here touches the desktop's
        // clipboard. It also raises the change count, so an answer cached under an earlier count
        // no longer matches.
        systemclip_setbackend(nullptr);
        clip = object_new_typed(gensym("nobox"), gensym("clipboard"), 0, nullptr);
        ASSERT_NE(clip, nullptr);
    }
    void TearDown() override { object_free(clip); }
    // Goes straight to the system layer, past the class under test, with the length taken from the
    // string and not from a terminator.
    static void put(const std::string &s) { systemclip_puttext(s.data(), (long)s.size()); }
    long call(const char *msg) { return (long)object_method(clip, gensym(msg)); }
    static std::string text()
    {
        t_handle h = sysmem_newhandle(0);
        std::string out = systemclip_gettext(nullptr, h) == 0 ? std::string(*h) : "<none>";
        sysmem_freehandle(h);
        return out;
    }
};

const char kOneBox[] = R"({"boxes" : [ { "box" : { "id" : "obj-1", "maxclass" : "newobj" } } ], "lines" : [ ] })";
// The first box's own text contains an escaped "box" key, so braces and key names also turn up
// inside a string value here.
const char kThreeBoxes[] = R"({"boxes" : [ { "box" : { "id" : "obj-1", "text" : "{ \"box\" :" } },)"
                           R"( { "box" : { "id" : "obj-2" } }, { "box" : { "id" : "obj-3" } } ] })";

std::string compressed(const char *json)
{
    t_handle h = sysmem_newhandle(0);
    compression_compressjson(json, (long)std::strlen(json), h);
    std::string out(*h);
    sysmem_freehandle(h);
    return out;
}

// The masks are sums of the type bits: 3 is text + old text, 5 is text + patcher JSON, 17 is text
// + attribute JSON. Leading white space is skipped, but any other character before "#N" leaves
// plain text. "boxes" wins over "attributes", so text with both gives 5 and not 21, and an array
// holding "boxes" is plain text because it does not begin with "{".
TEST_F(Clip, TypeMaskNamesTheKindOfText)
{
    const struct {
        std::string text;
        long mask;
    } cases[] = {
        {"  \t\n#N vpatcher 10 10 200 200;", 3},
        {"\xc3\xa9 #N vpatcher 10 10 200 200;", 1},
        {"vek v2;\r#P newex 1 2 3 4 metro;", 3},
        {R"( {"patcher": {"boxes": [], "attributes": {}}})", 5},
        {R"({"attributes": {"color": [1, 0, 0, 1]}})", 17},
        {"hello there", 1},
        {R"([ "boxes" ])", 1},
        {compressed(kOneBox), 5},
    };
    for (const auto &c : cases) {
        put(c.text);
        EXPECT_EQ(call("datatypes"), c.mask) << c.text;
        const long types = jclipboard_datatypes(); // the bits themselves, no pointer to cast
        EXPECT_EQ(types, c.mask) << c.text;
        // The answer is 0 or 1, not the matching bit: mask 4 on a patcher gives 1.
        EXPECT_EQ(jclipboard_hasdatatype(clip, 4), (c.mask & 4) ? 1 : 0) << c.text;
    }
}

// The count is a scan of the text, not a parse: JSON cut off in the middle still counts 1, and the
// compressed form counts 0 although it holds a box. In old text "copycount 5" is capped to 2,
// "connect" lines do not count as objects, and a "copycount" without its number gives 0.
TEST_F(Clip, ObjectCountStopsAtTwo)
{
    const struct {
        std::string text;
        long count;
    } cases[] = {
        {kOneBox, 1},
        {kThreeBoxes, 2},
        {compressed(kOneBox), 0},
        {R"({"boxes": []})", 0},
        {R"({"attributes": {"box" : 1}})", 0},
        {"#P window clipboard copycount 5;", 2},
        {"#P window clipboard copycount 1;", 1},
        {"#P newex 10 10 50 196617 metro 100;\r#P connect 0 0 1 0;", 1},
        {"#P newex 1 1 5 5 a;\r#P window setfont x;\r#P newex 1 1 5 5 b;\r#P newex 1 1 5 5 c;", 2},
        {"just words", 0},
        {R"({"boxes": [ {"box" : {"id": "unterminated)", 1},
        {R"({"boxes" : [ "box" :)", 1},
        {"#P window clipboard copycount", 0},
    };
    for (const auto &c : cases) {
        put(c.text);
        EXPECT_EQ(call("objectcount"), c.count) << c.text;
    }
}

TEST_F(Clip, CachedAnswersFollowTheChangeCount)
{
    put(kOneBox);
    long before = systemclip_changenumber();
    // Asked before the second put, so that an answer exists which could go stale.
    EXPECT_EQ(call("objectcount"), 1);
    put(kThreeBoxes);
    // The in-process backend reports 0 for its own changes, so this difference comes from the
    // count systemclip_puttext raises.
    EXPECT_NE(systemclip_changenumber(), before);
    EXPECT_EQ(systemclip_privatechangenumber(), systemclip_changenumber());
    EXPECT_EQ(call("objectcount"), 2);
    EXPECT_EQ(call("datatypes"), 5);
}

TEST_F(Clip, ToBinbufWrapsLooseOldText)
{
    put("#P newex 10 10 50 196617 metro 100;");
    // wrap goes in as the request and comes back as the header flag, hence the copy in inout. The
    // text has no "vek v2;" header, so 0 comes back for both requests, while "vpatcher" appears in
    // the parsed text just when wrapping was asked for.
    for (short wrap : {1, 0}) {
        binbuf *b = binbuf_new();
        short inout = wrap;
        ASSERT_EQ(jclipboard_tobinbuf(clip, b, &inout), 0);
        EXPECT_EQ(inout, 0);
        t_handle h = sysmem_newhandle(0);
        long size = 0;
        binbuf_totext(b, h, &size);
        std::string parsed(*h, (size_t)size);
        EXPECT_EQ(parsed.find("vpatcher") != std::string::npos, wrap == 1) << parsed;
        EXPECT_NE(parsed.find("metro"), std::string::npos);
        sysmem_freehandle(h);
        freeobject(b);
    }
    put("vek v2;\r#N vpatcher 1 1 2 2;\r#P pop;");
    binbuf *b = binbuf_new();
    short inout = 1;
    EXPECT_EQ(jclipboard_tobinbuf(clip, b, &inout), 0);
    EXPECT_EQ(inout, 1);
    freeobject(b);
}

TEST_F(Clip, DictionaryRoundTripPlainAndCompressed)
{
    _dictionary *d = dictionary_fromjson(kOneBox);
    ASSERT_NE(d, nullptr);
    // The same d is written in both passes and freed after the loop, so writing must leave the
    // dictionary with its caller. Each dictionary read back is new and freed in its own pass.
    for (long compress : {0, 1}) {
        ASSERT_EQ(jclipboard_fromdictionary_compress(clip, d, compress), 0);
        EXPECT_EQ(compression_istextcompressedjson(text().c_str(), (long)text().size()) != 0, compress == 1);
        _dictionary *back = nullptr;
        ASSERT_EQ(jclipboard_todictionary(clip, &back), 0) << text();
        long n = 0;
        atom *boxes = nullptr;
        EXPECT_EQ(dictionary_getatoms(back, gensym("boxes"), &n, &boxes), VEK_ERR_NONE);
        EXPECT_EQ(n, 1);
        object_free(back);
    }
    object_free(d);
}

TEST_F(Clip, MalformedJsonPostsTwoLines)
{
    put(R"({"boxes": [ {"box": )");
    PostCapture posts;
    _dictionary *d = nullptr;
    EXPECT_NE(jclipboard_todictionary(clip, &d), 0);
    EXPECT_EQ(d, nullptr);
    auto lines = posts.lines();
    // An ASSERT, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "clipboard JSON conversion");
    EXPECT_EQ(lines[0].kind, 1);
    EXPECT_EQ(lines[1].kind, 1);
    EXPECT_FALSE(lines[1].text.empty());

    // This text parses, but its top level is an array, so the answer is -1 and not a reader's
    // error.
    put("[1, 2]");
    EXPECT_EQ(jclipboard_todictionary(clip, &d), -1);
    EXPECT_EQ(jclipboard_todictionary(clip, nullptr), -1);
}

// The copied text loses its quotes and the ";" before "#E". Without an end marker, with the marker
// phrase at the very start, or in JSON, the handle must stay as it was.
TEST_F(Clip, CopyTextLiesBetweenMarkerAndEnd)
{
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"#P newex 1 2 3 4 x;\r#P window clipboard copytext \"hello world\";#E", "hello world"},
        {"#P window clipboard copytext abc;#E", "abc"},
        {"window clipboard copytext at the very start;#E", "<unchanged>"},
        {"#P window clipboard copytext and no end marker", "<unchanged>"},
        {R"({"boxes": [], "x": "window clipboard copytext some text #E"})", "<unchanged>"},
    };
    for (const auto &c : cases) {
        put(c.text);
        // Twelve bytes hold the eleven characters of "<unchanged>" and the terminating zero.
        t_handle h = sysmem_newhandle(12);
        std::strcpy(*h, "<unchanged>");
        jclipboard_getcopytext(clip, h);
        EXPECT_STREQ(*h, c.expected) << c.text;
        sysmem_freehandle(h);
    }
}

TEST_F(Clip, DataPassesTextThroughAndRefusesImages)
{
    put("before");
    const char data[] = "abcdef";
    // Type 8 is the image bit: the put is refused and must leave the earlier text in place.
    EXPECT_EQ(jclipboard_setdata(clip, 3, 8, (void *)data), -1);
    EXPECT_EQ(text(), "before");
    // Size 3 of a longer array: "abc" arrives, so the size decides and not the terminator.
    EXPECT_EQ(jclipboard_setdata(clip, 3, 1, (void *)data), 0);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(jclipboard_getdatasize(clip, 1), 3);
    EXPECT_EQ(jclipboard_getdatasize(clip, 8), 0);
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(jclipboard_getdata(clip, (void **)&h, 1), 0);
    EXPECT_STREQ(*h, "abc");
    sysmem_freehandle(h);
    t_jsurface *s = nullptr;
    EXPECT_EQ(jclipboard_getdata(clip, (void **)&s, 8), -1);
    EXPECT_EQ(jclipboard_getimage(clip, &s), -1);
    // The class answers 0 to "clear" while the system call of the same name answers -1, so the two
    // results are not interchangeable.
    EXPECT_EQ(call("clear"), 0);
    EXPECT_EQ(systemclip_clear(), -1);
}

TEST_F(Clip, SystemClipTextCalls)
{
    put("héllo");
    long n = -1;
    // Without a handle the answer is -1, yet the length is still written, which lets a caller ask
    // for the size alone. "é" takes two bytes in UTF-8, so the length is 6 and the handle below
    // holds 7 with the zero.
    EXPECT_EQ(systemclip_gettext(&n, nullptr), -1);
    EXPECT_EQ(n, 6);
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(systemclip_gettext(&n, h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 7);
    EXPECT_STREQ(*h, "héllo");
    // Null text counts as empty whatever length comes with it. An empty text is still a text, so
    // the next read answers 0 with length 0 and not -1.
    EXPECT_EQ(systemclip_puttext(nullptr, 5), 0);
    EXPECT_EQ(systemclip_gettext(&n, h), 0);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(*h, "");
    sysmem_freehandle(h);
    systemclip_beginpatchercontext(this);
    EXPECT_EQ(systemclip_getpatchercontext(), this);
    // The argument is ignored: ending the context clears it even when another pointer, here null,
    // is passed.
    systemclip_endpatchercontext(nullptr);
    EXPECT_EQ(systemclip_getpatchercontext(), nullptr);
}

TEST_F(Clip, FromBinbufPutsItsText)
{
    binbuf *b = binbuf_new();
    atom av[2];
    atom_setsym(av, gensym("hello"));
    atom_setlong(av + 1, 3);
    binbuf_insert(b, nullptr, 2, av);
    jclipboard_frombinbuf(clip, b);
    // Looks for the two atoms as a part of the text, so whatever the binbuf writes around them is
    // left open.
    EXPECT_NE(text().find("hello 3"), std::string::npos) << text();
    freeobject(b);
}

} // namespace
