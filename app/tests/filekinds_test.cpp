// File kinds' icons come from the "fileicons" folder of the interface
// folder, cached by kind with a reference for each caller; a kind the
// registry gives no icon file falls back to "<kind>_icon.png" each time.
// The legacy cursor call names what it does not support.
#include <gtest/gtest.h>
#include "app/filekinds.h"
#include "graphics/graphics_internal.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <fstream>
#include <sstream>

namespace {

using vektest::S;

std::string read_file(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FileKinds, IconsAreSharedByKindAndFallBackToTheKindsName)
{
    vektest::TempFolder tmp("vek-icons");
    const std::string png = read_file(VEK_APP_SOURCE_DIR "/interfaces/fileicons/patcher_icon.png");
    ASSERT_FALSE(png.empty());
    tmp.file("interfaces/fileicons/patcher_icon.png", png);
    tmp.file("interfaces/fileicons/vekiconstest_icon.png", png);
    short root = path_new_from_folder(tmp.root().c_str());
    path_addpath(root, 1, 0);

    t_jsurface *a = filekind_nametoicon(S("patcher")), *b = filekind_nametoicon(S("patcher"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount, 3); // the cache's and the two callers'
    jgraphics_surface_destroy(a);
    jgraphics_surface_destroy(b);

    t_jsurface *c = filekind_nametoicon(S("vekiconstest")); // no such kind: its name's file
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->refcount, 1); // not cached
    jgraphics_surface_destroy(c);
    EXPECT_EQ(filekind_nametoicon(S("vekiconstest_none")), nullptr);
    EXPECT_EQ(filekind_nametoicon(nullptr), nullptr); // "bogus_icon.png" is not there
    path_removepath(root);
}

TEST(FileKinds, LegacyCallsAnswerAsBefore)
{
    PostCapture c;
    for (short which : {0, 4, 11})
        wind_setcursor(which);
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.lines()[0].text, "handcursor: not supported");
    int one = 7, same = 7, other = 8;
    EXPECT_EQ(fileutils_findpathkey(&one, &same, nullptr), 1);
    EXPECT_EQ(fileutils_findpathkey(&one, &other, nullptr), 0);
}

} // namespace
