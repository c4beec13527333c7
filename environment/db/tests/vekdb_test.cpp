// The file database interface: its fixed answers, the quote escaping, the
// path-name conversion, the enumeration that lists nothing, and the vek
// object's messages of the file database.
#include "environment/db/vekdb.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FileDatabase, AnswersItsFixedResults)
{
    // The calls below run in written order while the table is being initialised, so all the
    // answers are in before the first comparison.
    long id = 5;
    struct answer {
        const char *what;
        long got, want;
    } answers[] = {
        {"addfile", vekdb_addfile("/a.vekpat", &id), -1},
        {"removefile", vekdb_removefile("/a.vekpat"), -1},
        {"search", vekdb_search(nullptr, nullptr), -1},
        {"search_or", vekdb_search_or("x"), -1},
        {"search_sprintf", vekdb_search_sprintf("%s", "x"), -1},
        {"query", vekdb_query("SELECT %d", 1), -1},
        {"query_direct", vekdb_query_direct("SELECT 1"), -1},
        {"getstate", vekdb_getstate(), -1},
        {"getprogress", (long)vekdb_getprogress(), -1},
        {"reset", vekdb_reset(), 0},
        {"addfolder", vekdb_addfolder(1), 0},
        {"object_typed", vekdb_object_typed(nullptr, nullptr), 0},
        {"user_singleton_exists", vekdb_user_singleton_exists("x"), 0},
    };
    // A mismatch doesn't end the loop; the name streamed with it tells which call gave the wrong
    // answer.
    for (const answer &a : answers)
        EXPECT_EQ(a.got, a.want) << a.what;
    EXPECT_EQ(vekdb_tags_new(), nullptr);
    EXPECT_EQ(vekdb_getlistener(), nullptr);
    EXPECT_EQ(vekdb_user_singleton_getall(), nullptr);
    EXPECT_EQ(vekdb_q31repos(), nullptr);
    EXPECT_EQ(vekdb_getpath(), VEK_SYM(""));
}

TEST(FileDatabase, EscapesSingleQuotes)
{
    // The result says whether anything was doubled, not how often: "'a'b'" has three quotes and
    // grows from 5 to 8 characters, yet gives 1.
    struct escape {
        const char *text, *want;
        long result;
    } cases[] = {
        {"abc", "abc", 0}, {"", "", 0}, {"it's", "it''s", 1}, {"''", "''''", 1}, {"'a'b'", "''a''b''", 1},
    };
    for (const escape &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(vekdb_escape_singlequotes(c.text, &out), c.result) << c.text;
        EXPECT_STREQ(out, c.want);
        // Ownership follows the result. On 1 the text is a new block that the caller frees; on 0
        // it is the caller's own pointer, here a string literal, which must not be freed.
        if (c.result)
            sysmem_freeptr(out);
        else
            EXPECT_EQ(out, c.text) << "the text itself is handed back";
    }
    // Starts non-null, so the check below proves that a null text makes the function clear the
    // pointer.
    char *out = (char *)"unchanged";
    EXPECT_EQ(vekdb_escape_singlequotes(nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(FileDatabase, ConformsPathNamesPluginFoldersFirst)
{
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    char folder[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(prefs, "", folder), 0);
    char out[VEKDB_PATHNAME_MAX];
    // The folder part up to VST3s turns into "Q31_VST3:" and the extension is dropped, leaving
    // "/Reverb".
    std::string plugin = std::string(folder) + "/VST3s/Reverb.vst3info";
    EXPECT_STREQ(vekdb_pathname_conform(plugin.c_str(), out), "Q31_VST3:/Reverb");

    // elsewhere the tilde form comes before the boot form
    std::string home = std::string(getenv("HOME")) + "/patches/a.vekpat";
    EXPECT_STREQ(vekdb_pathname_conform(home.c_str(), out), "~/patches/a.vekpat");
    // This folder must lie outside the home folder, or the tilde form would win. Its place varies
    // by machine, so the expected name is computed rather than written out.
    vektest::TempFolder outside("vek-vekdb");
    std::string boot = outside.path("b.vekpat");
    char expected[VEK_PATH_MAX];
    ASSERT_EQ(path_nameconform(boot.c_str(), expected, PATH_STYLE_VEK, PATH_TYPE_BOOT), 0);
    EXPECT_STREQ(vekdb_pathname_conform(boot.c_str(), out), expected);
}

short s_filtered = 0;
// Runs on through the whole test and is never set back, so later checks compare with the running
// total.
long s_filtercalls = 0;
object *filter(long index, short path)
{
    s_filtercalls++;
    // Any index but 0 leaves -1 here, which fails the comparison with the folder.
    s_filtered = index == 0 ? path : -1;
    return (object *)string_new("asked");
}

TEST(FileDatabase, EnumerationOnlyAsksTheFilterWithoutTypes)
{
    short folder = path_getdefault();
    vekdb_enumerate_path(nullptr, nullptr, folder, 0, filter, 0);
    EXPECT_EQ(s_filtercalls, 1);
    EXPECT_EQ(s_filtered, folder);
    vekdb_enumerate_path(nullptr, nullptr, folder, 0, filter, 1);
    // A null filter has to be accepted even without type flags.
    vekdb_enumerate_path(nullptr, nullptr, folder, 0, nullptr, 0);
    EXPECT_EQ(s_filtercalls, 1) << "with type flags the filter is not asked";
}

TEST(FileDatabase, TheVekObjectUnderstandsItsMessages)
{
    vekdb_listener_init();
    object *vek = (object *)VEK_SYM("vek")->thing;
    ASSERT_NE(vek, nullptr);
    // Capturing starts after the set-up, so only what the four messages post is counted.
    PostCapture posts;
    for (const char *m : {"db.reset", "userdb.reset", "userdb.purge", "userdb.resetvalidated"}) {
        EXPECT_NE(zgetfn(vek, gensym(m)), nullptr) << m;
        typedmess(vek, gensym(m), 0, nullptr);
    }
    EXPECT_TRUE(posts.lines().empty());
}

} // namespace
