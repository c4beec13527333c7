// YAML documents that follow their aliases: a loop through an alias, alias
// bombs and deep nesting are refused by name with the place they were met,
// while ordinary aliases read as copies.
#include "kernel/data/dicttext.h"
#include "kernel/data/tests/datatest.h"
#include "tests/support/tempfolder.h"
#include "tests/support/vekrun.h"

#include <string>

namespace {

struct Folder : vektest::TempFolder {
    Folder() : TempFolder("vek-yaml"), id(path_new_from_folder(root().c_str())) {}
    short id;
};

// Ten aliases of the level below at each level: 10^levels values.
std::string laughs(int levels, const char *l0 = "[x, x, x, x, x, x, x, x, x, x]")
{
    std::string text = std::string("l0: &l0 ") + l0 + "\n";
    for (int i = 1; i <= levels; i++) {
        const std::string below = "*l" + std::to_string(i - 1);
        text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
        for (int j = 0; j < 10; j++)
            text += (j ? ", " : "") + below;
        text += "]\n";
    }
    return text;
}

std::string nested(int depth)
{
    return std::string((size_t)depth, '[') + std::string((size_t)depth, ']');
}

} // namespace

TEST(Yaml, AliasesReadAsCopies)
{
    Folder f;
    f.file("alias.yaml", "base: &b {colour: red, size: 3}\nfirst: *b\nsecond: {inner: *b}\n");
    _dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read_yaml("alias.yaml", f.id, &d), 0);
    ASSERT_NE(d, nullptr);
    _dictionary *expected = dictionary_fromjson("{\"base\": {\"colour\": \"red\", \"size\": 3}, "
                                                "\"first\": {\"colour\": \"red\", \"size\": 3}, "
                                                "\"second\": {\"inner\": {\"colour\": \"red\", \"size\": 3}}}");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(json_of(d), json_of(expected));
    object_free(expected);
    object_free(d);
}

// A key written longer than a plain key may be (1024 characters, escapes
// counted) is written in the explicit form, so the file reads back.
TEST(Yaml, ALongKeyOfControlCharactersReadsBack)
{
    Folder f;
    const std::string key = std::string(300, '\x03') + "end";
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym(key.c_str()), 7);
    ASSERT_EQ(dictionary_write_yaml(d, "long.yaml", f.id), 0);
    _dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read_yaml("long.yaml", f.id, &back), 0) << f.read("long.yaml").substr(0, 80);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(back, gensym(key.c_str()), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, 7);
    object_free(back);
    object_free(d);
}

TEST(Yaml, LoopsBombsAndDeepNestingAreRefusedByPlace)
{
    const struct {
        const char *what;
        std::string text, said;
    } cases[] = {
        {"a map inside itself", "top: &a {name: x, again: *a}\n",
         "dictionary_read_yaml: loop.yaml refers to itself at top.again"},
        {"a sequence inside itself", "list: &s [1, [2, *s]]\n",
         "dictionary_read_yaml: loop.yaml refers to itself at list[1][1]"},
        {"the top inside itself", "&t {me: *t}\n", "dictionary_read_yaml: loop.yaml refers to itself at me"},
        {"an alias bomb", laughs(9), "dictionary_read_yaml: loop.yaml expands to more than 1000000 values (at l5["},
        {"deep nesting", "deep: " + nested(400) + "\n",
         "dictionary_read_yaml: loop.yaml nests deeper than 256 levels at deep[0]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.file("loop.yaml", c.text);
        PostCapture posts;
        _dictionary *d = nullptr;
        EXPECT_EQ(dictionary_read_yaml("loop.yaml", f.id, &d), -1);
        EXPECT_EQ(d, nullptr);
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].text.rfind(c.said, 0), 0u) << posts.lines()[0].text;
    }
}

// The same through a dict box reading the document in a patcher run by the
// headless runner: refused by place, and the run goes on to its end.
TEST(Yaml, ADictBoxReadingALoopingDocumentSaysWhereAndGoesOn)
{
    if (vektest::vekrun_path().empty())
        GTEST_SKIP() << "no runner in this build";
    vektest::TempFolder t;
    const std::string yaml = t.file("loop.yaml", "top: &a {name: x, again: *a}\n");
    const std::string patcher = t.file("y.vekpat", R"({"patcher": {"fileversion": 1, "rect": [0, 0, 300, 200], "boxes": [
 {"box": {"id": "obj-1", "vekclass": "newobj", "text": "loadbang", "patching_rect": [20, 20, 60, 22]}},
 {"box": {"id": "obj-2", "vekclass": "message", "patching_rect": [20, 60, 200, 22], "text": "import )" + yaml + R"("}},
 {"box": {"id": "obj-3", "vekclass": "newobj", "text": "dict", "patching_rect": [20, 100, 60, 22]}},
 {"box": {"id": "obj-4", "vekclass": "newobj", "text": "print after", "patching_rect": [120, 20, 60, 22]}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
           {"patchline": {"source": ["obj-1", 0], "destination": ["obj-4", 0]}},
           {"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}}]}})");
    vektest::RunResult r = vektest::run_vekrun({patcher});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("dictionary_read_yaml: loop.yaml refers to itself at top.again"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after: bang"), std::string::npos) << r.out;
}
