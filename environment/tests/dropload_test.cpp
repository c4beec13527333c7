// Dropped files: the drop depth is seen by what the opening makes and is 0
// afterwards, and a file the loader cannot read is left to the caller. (A
// second drop finds the patcher's window again: tested under vek.)
#include <gtest/gtest.h>
#include "environment/shell/dropload.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

namespace {

using vektest::S;

// A box that notes, when made, whether a drop is under way.
std::vector<long> s_seen;
struct DropProbe {
    object ob;
};
vekclass *s_probe;

void *dropprobe_new(symbol *, long, atom *)
{
    s_seen.push_back(loader_in_dropload());
    return object_alloc(s_probe);
}

void register_probe()
{
    if (s_probe)
        return;
    s_probe = class_new("droptest_probe", (method)dropprobe_new, nullptr, sizeof(DropProbe), nullptr, ATOM_GIMME, 0);
    class_register(S("box"), s_probe);
}

const char *kPatcher =
    "{\"patcher\": {\"fileversion\": 1, \"boxes\": ["
    "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}},"
    "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"print dropped\", \"patching_rect\": [20, 60, 80, 22]}},"
    "{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"droptest_probe\", \"patching_rect\": [20, 100, 80, 22]}}],"
    "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n";

TEST(Dropload, TheOpeningSeesTheDropAndNothingElseDoes)
{
    register_probe();
    vektest::TempFolder tmp("vek-drop");
    tmp.file("drop/song.vekpat", kPatcher);
    tmp.file("drop/notes.unknownkind", "nothing to open");
    short folder = path_new_from_folder(tmp.path("drop").c_str());
    ASSERT_NE(folder, 0);
    s_seen.clear();
    PostCapture c;
    EXPECT_EQ(dropload("song.vekpat", folder), 1);
    EXPECT_EQ(c.texts(), std::vector<std::string>{"bang"});
    EXPECT_EQ(s_seen, std::vector<long>{1});
    EXPECT_FALSE(loader_in_dropload());
    // the same opening outside a drop
    tmp.file("drop/other.vekpat", kPatcher);
    EXPECT_EQ(dropload_do("other.vekpat", folder), 1);
    EXPECT_EQ(s_seen, (std::vector<long>{1, 0}));

    EXPECT_EQ(dropload("missing.vekpat", folder), 0);
    EXPECT_EQ(dropload("", folder), 0);
    EXPECT_EQ(vek_debug_is_debugger_attached(), 0);
}

} // namespace
