// Colour, theme and style library files as they come from outside: what is
// not a regular file, damaged JSON, more colours than a file may hold,
// entries of the wrong type and names that would reach outside the library
// folder are refused with the file and the entry named; style folders are
// walked once however their links turn, their greenroom folders kept apart.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "style/jcolor.h"
#include "style/jcolortheme.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <string>

namespace {

using vektest::S;

// The channels start at -1, a value the tests don't expect, so a lookup that writes nothing can't
// pass for a colour that was found.
double red_of(const char *id)
{
    _jrgba on = {-1, -1, -1, -1};
    jcolor_getcolor(S(id), &on, nullptr);
    return on.red;
}

// Gives the text of a colour file with count opaque red entries whose ids run from prefix0 to
// prefix(count - 1). The text before the first entry is 12 characters long, and the caller that
// inserts an entry of its own at offset 12 relies on that.
std::string colours(int count, const char *prefix)
{
    std::string text = R"({"colors": [)";
    for (int i = 0; i < count; i++)
        text += std::string(i ? ", " : "") + R"({"id": ")" + prefix + std::to_string(i) + R"(", "oncolor": [1.0, 0.0, 0.0, 1.0]})";
    return text + "]}";
}

} // namespace

// Registers tt_kept as grey 0.5 and then loads four files that must fail. Two of them hold a red
// tt_kept, so a loader that applied entries before it had accepted the whole file would turn its
// red from 0.5 to 1.
TEST(ColourFileRefusals, WhatCantBeReadChangesNothingAndIsSaidWithTheFile)
{
    vektest::TempFolder t;
    const short f = path_new_from_folder(t.root().c_str());
    _jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(S("tt_kept"), &grey, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    // Opening a named pipe for reading waits for a writer, and /dev/zero has no end. A loader that
    // opened or read either before it looked at the file's type would hang here instead of
    // failing.
    t.fifo("pipe.vektheme");
    t.link("zero.vektheme", "/dev/zero");
    // The text breaks off inside the colour array of tt_kept, after a red of 1.0 that must not be
    // taken.
    t.file("cut.vektheme", R"({"colors": [{"id": "tt_kept", "oncolor": [1.0, 0)");
    // The full 10000 entries plus the one inserted right after the opening bracket make 10001, one
    // over the limit. As tt_kept comes first, it would be changed if the limit were noticed during
    // the applying.
    t.file("many.vektheme", colours(JCOLOR_THEME_MAXCOLORS, "tt_many_").replace(12, 0, R"({"id": "tt_kept", "oncolor": [1, 1, 1]}, )"));
    const struct {
        const char *file, *said;
    } cases[] = {
        {"pipe.vektheme", "a named pipe, not a regular file"},
        {"zero.vektheme", "a device, not a regular file"},
        {"cut.vektheme", nullptr}, // the reader's reason
        {"many.vektheme", "10001 colours, more than 10000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture for every file, so the count of one line below covers this load alone.
        PostCapture posts;
        EXPECT_NE(jcolor_loadtheme(c.file, f, JCOLOR_THEME_STYLEDEFAULTS), VEK_ERR_NONE);
        EXPECT_DOUBLE_EQ(red_of("tt_kept"), 0.5);
        // Stops the test when the count is wrong, as the next check reads the first line.
        ASSERT_EQ(posts.lines().size(), 1u);
        const std::string prefix = "colour file " + t.path(c.file) + ": ";
        // rfind with position 0 finds the text at the very start or not at all, so this is a
        // "starts with" test. For the cut file the wording after the file name is left open.
        EXPECT_EQ(posts.lines()[0].text.rfind(prefix + (c.said ? c.said : ""), 0), 0u) << posts.lines()[0].text;
    }
    // The entry right after tt_kept in the file with too many colours must not have been created
    // either.
    EXPECT_EQ(jcolor_lookup(S("tt_many_0")), nullptr);

    // Thousands of colours are read, in one pass.
    t.file("thousands.vektheme", colours(5000, "tt_thousand_"));
    // The error stands for the missing style defaults and doesn't undo the colours: the last of
    // the 5000, number 4999, is there with its red of 1.0.
    EXPECT_EQ(jcolor_interface_fromfile("thousands.vektheme", f), VEK_ERR_GENERIC) << "no style defaults";
    EXPECT_DOUBLE_EQ(red_of("tt_thousand_4999"), 1.0);
}

// Two files: one with a different type error in each bad entry, where the exact messages count,
// and one with ten alike errors, where the number of messages is limited.
TEST(ColourFileRefusals, EntriesOfTheWrongTypeAreRefusedOneByOneAndTheRestApplied)
{
    vektest::TempFolder t;
    const short f = path_new_from_folder(t.root().c_str());
    std::string many = R"({"colors": [)";
    for (int i = 0; i < 10; i++)
        many += R"({"id": "tt_bad)" + std::to_string(i) + R"(", "oncolor": "red"}, )";
    // The good entry stands behind all ten bad ones, so it is reached only if refusals don't end
    // the reading. Its red is 0.0, which red_of can tell from a missing colour, as that would give
    // -1.
    many += R"({"id": "tt_after", "oncolor": [0.0, 1.0, 0.0, 1.0]}]})";
    t.file("many.vektheme", many);
    t.file("types.vektheme", R"({"colors": [
        {"id": "tt_wrong1", "oncolor": ["red", 1, 1]},
        {"id": 5, "oncolor": [1, 1, 1]},
        {"id": "tt_wrong3", "label": {"a": 1}},
        {"id": "tt_wrong4", "flags": "many"},
        {"id": "tt_wrong5", "category": ["a", "b"]},
        {"id": "tt_right", "oncolor": [0.25, 0.5, 0.75, 1.0], "label": "TT Right"}],
        "styledefaults": {"bgcolor": "blue", "bgfillcolor_type": 3, "textcolor": [0.1, 0.2, 0.3, 1.0]}})");
    PostCapture posts;
    // Refused entries don't make the load fail: five colours and two style defaults are turned
    // down here, and the result is still VEK_ERR_NONE.
    EXPECT_EQ(jcolor_interface_fromfile("types.vektheme", f), VEK_ERR_NONE);
    const std::string file = "colour file " + t.path("types.vektheme") + ": ";
    const std::vector<std::string> said = {
        file + "colour 1 tt_wrong1 refused: \"oncolor\" is not numbers",
        file + "colour 2 refused: \"id\" is not a text",
        file + "colour 3 tt_wrong3 refused: \"label\" is not a text",
        file + "colour 4 tt_wrong4 refused: \"flags\" is not a number",
        file + "colour 5 tt_wrong5 refused: \"category\" is not a text",
        file + "\"styledefaults\" entry \"bgcolor\" refused: not numbers",
        file + "\"styledefaults\" entry \"bgfillcolor_type\" refused: not a text",
    };
    // Compares the whole list, so an extra message or another order fails too. Colours are
    // numbered from 1 in file order, the style defaults follow, and colour 2 is given by number
    // alone because its id is no text.
    EXPECT_EQ(posts.texts(), said);
    // The second entry is left out, since it has no name to look up.
    for (const char *id : {"tt_wrong1", "tt_wrong3", "tt_wrong4", "tt_wrong5"})
        EXPECT_EQ(jcolor_lookup(S(id)), nullptr) << id;
    EXPECT_DOUBLE_EQ(red_of("tt_right"), 0.25);
    EXPECT_EQ(jcolor_lookup(S("tt_right"))->label, S("TT Right"));
    EXPECT_DOUBLE_EQ(red_of("theme_textcolor"), 0.1) << "the right style default is taken";

    // The first refusals one by one, the rest counted.
    posts.clear();
    // Ten refusals give nine lines: eight spelled out and one that counts the remaining 10 - 8 =
    // 2.
    jcolor_loadtheme("many.vektheme", f, 0);
    ASSERT_EQ(posts.lines().size(), 9u);
    EXPECT_EQ(posts.lines()[8].text, "colour file " + t.path("many.vektheme") + ": 2 more colours refused");
    EXPECT_DOUBLE_EQ(red_of("tt_after"), 0.0);
    // The file's textcolor was taken into the style defaults, which outlive this test, so they are
    // put back for the tests that follow.
    style_resetdefault();
}

// One good file lies among eight that must be refused, each for a reason of its own, and the walk
// has to get past all of them and a looping link.
TEST(StyleFileRefusals, StyleFilesAreReadOnlyWhenRegularWellTypedAndPlainlyNamed)
{
    vektest::TempFolder t;
    t.file("lib/good.vekstyle", R"({"name": "tt_lib_good", "default": {"fontsize": [11.0]}, "multi": 0})");
    t.fifo("lib/pipe.vekstyle");
    t.link("lib/zero.vekstyle", "/dev/zero");
    t.file("lib/cut.vekstyle", R"({"name": "tt_lib_cut", "default": {)");
    t.file("lib/up.vekstyle", R"({"name": "../tt_up", "default": {"fontsize": [11.0]}})");
    t.file("lib/slash.vekstyle", R"({"name": "a/b", "default": {"fontsize": [11.0]}})");
    t.file("lib/blank.vekstyle", R"({"name": "  ", "default": {"fontsize": [11.0]}})");
    t.file("lib/number.vekstyle", R"({"name": 5, "default": {"fontsize": [11.0]}})");
    t.file("lib/parent.vekstyle", R"({"name": "tt_lib_parent", "parentstyle": {"x": 1}})");
    t.file("lib/multi.vekstyle", R"({"name": "tt_lib_multi", "multi": "yes"})");
    // From lib/sub the link leads back to lib itself, so a walk that followed it without
    // remembering its folders would go round and round.
    t.link("lib/sub/loop", "..");
    PostCapture posts;
    style_loadstylesfromfolder(path_new_from_folder(t.path("lib").c_str()), 0, 0);
    EXPECT_TRUE(style_lookup(nullptr, S("tt_lib_good")));
    // number.vekstyle is missing here because its name is a number and gives nothing to look up;
    // its message is checked below.
    for (const char *name : {"tt_lib_cut", "../tt_up", "a/b", "  ", "tt_lib_parent", "tt_lib_multi"})
        EXPECT_FALSE(style_lookup(nullptr, S(name))) << name;
    const std::string lib = t.path("lib") + "/";
    // The blank name is two spaces, and with the space on either side of it the message has four
    // in a row.
    for (const std::string &line : {
             "style file " + lib + "pipe.vekstyle: a named pipe, not a regular file",
             "style file " + lib + "zero.vekstyle: a device, not a regular file",
             "style file " + lib + "up.vekstyle: style name ../tt_up can't name a library file",
             "style file " + lib + "slash.vekstyle: style name a/b can't name a library file",
             "style file " + lib + "blank.vekstyle: style name    can't name a library file",
             "style file " + lib + "number.vekstyle: \"name\" is not a text",
             "style file " + lib + "parent.vekstyle: \"parentstyle\" is not a text",
             "style file " + lib + "multi.vekstyle: \"multi\" is not a number",
             "style folder " + lib + "sub/loop: a folder already read, not read again",
         })
        EXPECT_TRUE(posts.contains(line, 1)) << line;
    // The reason for the cut file is the JSON reader's own wording, so its line is searched for by
    // its beginning and not compared whole.
    bool cut = false;
    for (const std::string &line : posts.texts())
        cut |= line.rfind("style file " + lib + "cut.vekstyle: ", 0) == 0;
    EXPECT_TRUE(cut);
    // The nine lines listed above and the one for the cut file make ten, so the good file must
    // have caused no message.
    EXPECT_EQ(posts.lines().size(), 10u);
    // The library table is shared by the tests of this process, so the one style that was loaded
    // is taken out again.
    style_remove(nullptr, S("tt_lib_good"), 0);
}

// Factory folders: styles go to the factory table, those of a sub-folder
// named exactly "greenroom" to the greenroom table; the flag is not
// inherited, and "Greenroom" is an ordinary folder.
TEST(StyleFileRefusals, GreenroomFoldersOfAFactoryFolderKeepTheirStylesApart)
{
    vektest::TempFolder t;
    auto style = [](const char *name) { return std::string(R"({"name": ")") + name + R"(", "default": {"fontsize": [9.0]}})"; };
    t.file("factory/f.vekstyle", style("tt_fac"));
    t.file("factory/greenroom/g.vekstyle", style("tt_green"));
    t.file("factory/greenroom/inner/i.vekstyle", style("tt_inner"));
    // This folder differs from the one above in case alone, so the test needs a file system that
    // keeps the two names apart.
    t.file("factory/Greenroom/c.vekstyle", style("tt_case"));
    // The 1 marks the folder as a factory folder; the library folder of the test before was loaded
    // with 0.
    style_loadstylesfromfolder(path_new_from_folder(t.path("factory").c_str()), 1, 0);
    long n = 0;
    symbol **names = nullptr;
    style_getfactorynames(&n, &names);
    std::vector<std::string> factory;
    for (long i = 0; i < n; i++)
        factory.push_back(names[i]->name);
    // The array is the caller's to free, but the symbols in it are not. Their names were copied
    // into strings first.
    sysmem_freeptr(names);
    for (const char *name : {"tt_fac", "tt_inner", "tt_case"})
        EXPECT_NE(std::find(factory.begin(), factory.end(), name), factory.end()) << name;
    // Missing from the factory names and yet found by the lookup below: together the two checks
    // place the style in the other table.
    EXPECT_EQ(std::find(factory.begin(), factory.end(), "tt_green"), factory.end());
    EXPECT_TRUE(style_lookup(nullptr, S("tt_green"))) << "found in the greenroom table";
}

