// The browser window class: creation makes nothing, the rectangles and
// open states as preferences of "vek", and an open state asking later for
// one browser of its kind.
#include "browser/unibrowser/unibrowser.h"
#include "environment/preferences.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { unibrowser_initclass(); });

symbol *S(const char *s) { return gensym(s); }

// An error from the preference leaves the result empty, so a comparison with four numbers fails
// rather than passing on stale data. The array starts as null, so the call supplies it and this
// function frees it.
std::vector<double> rect_pref(const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (preferences_getatoms(name, &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Unibrowser, RectanglesAreSavedPreferencesAndEachKindKeepsItsOwn)
{
    const std::vector<double> initial = {100, 100, 800, 600};
    for (const char *kind : {"docs", "file", "pman"}) {
        const std::string name = std::string("unibrowser_") + kind;
        EXPECT_EQ(rect_pref((name + "rect").c_str()), initial) << kind;
        EXPECT_EQ(preferences_getlong((name + "open").c_str()), 0) << kind;
    }
    atom r[4];
    // Long and float atoms are mixed on purpose, as the setter reads each through atom_getfloat.
    // 20.5 has an exact float form, so it compares equal after the round trip.
    atom_setlong(r, 10);
    atom_setfloat(r + 1, 20.5);
    atom_setlong(r + 2, 300);
    atom_setlong(r + 3, 400);
    ASSERT_EQ(preferences_setatoms("unibrowser_filerect", 4, r), VEK_ERR_NONE);
    EXPECT_EQ(rect_pref("unibrowser_filerect"), (std::vector<double>{10, 20.5, 300, 400}));
    EXPECT_EQ(rect_pref("unibrowser_docsrect"), initial);
    EXPECT_EQ(rect_pref("unibrowser_pmanrect"), initial);
    const _rect *style = unibrowser_stylerect(S("file"));
    ASSERT_TRUE(style);
    EXPECT_DOUBLE_EQ(style->width, 300) << "the style record follows";
    EXPECT_DOUBLE_EQ(unibrowser_stylerect(S("docs"))->width, 800);
    EXPECT_DOUBLE_EQ(unibrowser_kindrect(S("file"))->y, 20.5);
    EXPECT_EQ(unibrowser_kindrect(S("other")), nullptr);
    // A short list is dropped without an error code, so the rectangle itself has to be read back
    // to see that nothing changed.
    preferences_setatoms("unibrowser_filerect", 3, r);
    EXPECT_EQ(rect_pref("unibrowser_filerect"), (std::vector<double>{10, 20.5, 300, 400})) << "three numbers are ignored";
    // The rectangles are static and outlive this test, so the starting values go back for whatever
    // runs later in the same process.
    for (atom &a : r)
        atom_setlong(&a, 0);
    atom_setlong(r, 100);
    atom_setlong(r + 1, 100);
    atom_setlong(r + 2, 800);
    atom_setlong(r + 3, 600);
    preferences_setatoms("unibrowser_filerect", 4, r);
}

TEST(Unibrowser, AnOpenStateAsksLaterForOneBrowserOfItsKindThatIsNeverMade)
{
    LogCapture log;
    // Creation notes its request at trace level; with a higher threshold the counts below would
    // find nothing.
    veklogger_setlevel(VEKLOG_TRACE);
    PostCapture posts;
    EXPECT_EQ(preferences_setlong("unibrowser_fileopen", 1), VEK_ERR_NONE);
    preferences_setlong("unibrowser_pmanopen", 0);
    EXPECT_EQ(count(log.text(), "unibrowser: no browser window"), 0u) << "not within the setter";
    // Runs the deferred call. Nothing is logged before this point, because the setter only queues.
    vektest::pump_queues();
    const std::string text = log.text();
    // The total and the count for "file" are both 1, which also shows that setting "pman" to 0
    // queued nothing.
    EXPECT_EQ(count(text, "unibrowser: no browser window"), 1u) << text;
    EXPECT_EQ(count(text, "unibrowser: no browser window for kind \"file\" at \"\""), 1u) << text;
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 0) << "read back: closed";
    atom a[3];
    atom_setsym(a, S("#browse/x"));
    atom_setsym(a + 1, S("docs"));
    atom_setlong(a + 2, 1);
    // These two requests log as well, but the counts were taken from the earlier copy of the log.
    EXPECT_EQ(object_new_typed(S("nobox"), S("unibrowser"), 3, a), nullptr);
    EXPECT_EQ(unibrowser_newbrowser(S("pman")), nullptr);
    EXPECT_TRUE(posts.lines().empty());
}

} // namespace
