// A runtime build (target flags 6) keeps snapshots in its patchers and
// writes no snapshot files.
#include "parameters/parameters.h"
#include "parameters/snapshot/snapshotfile.h"
#include "parameters/snapshot/snapshotlist.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <string>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(6, [] {
    parameter_init();
    vek_internals_init();
});

// Counts the directory entries whose name does not begin with a dot, so "." and ".." are left out.
// A folder that cannot be opened gives 0, the same answer as an empty one.
long files_in(const std::string &dir)
{
    long n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST(SnapshotsAtRuntime, NoFileIsWritten)
{
    EXPECT_EQ(snapshot_filewriting_allowed(), 0);
    std::string text = "{\"patcher\": {\"rect\": [0, 0, 400, 300], \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
                       "\"vekclass\": \"number\", \"patching_rect\": [10, 10, 50, 22], \"parameter_enable\": 1, "
                       "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"vol\"}}}}], "
                       "\"lines\": []}}";
    auto *p = (_jpatcher *)lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("setname"), gensym("p"));
    std::string folder = snapshot_snapshotfolder()->name;
    // The folder may hold files from earlier runs, so the test compares two counts and does not
    // expect zero.
    long before = files_in(folder);
    object_method_typed(p, gensym("snapshot"), 0, nullptr, nullptr);
    t_snapshotlist *list = snapshotlist_of(p);
    // Without this check, equal file counts could also mean that no snapshot was taken at all.
    ASSERT_EQ(snapshotlist_count(list), 1);
    // Turns embedding off for snapshot 0, which in an editing build leaves the snapshot as a file.
    // Here it must add none.
    object_method(p, gensym("setembedsnapshot"), (void *)0, (void *)0);
    EXPECT_EQ(files_in(folder), before);
    object_free(p);
}

} // namespace
