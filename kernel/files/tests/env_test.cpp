// The environment of the files_tests program: the editor's target and the
// file formats, over the program's temporary home (made by the test main),
// so standard folders, preferences and the temporary folder are made there
// and never in the user's own folders.
#include "kernel/files/tests/filetest.h"

namespace filetest {

namespace {

class FilesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // the editor's target, as the application starts the kernel
        path_settargetflags_for_test(VEK_TARGET_EDITOR);
        // the formats the patcher layer and the start-up files add to the built-in ones
        fileformat_add(gensym(".json"), gensym("JSON"), 0, nullptr, gensym(""));
        fileformat_add(gensym(".mid"), gensym("Midi"), 0, nullptr, gensym(""));
        path_init();
    }
    void TearDown() override { path_deletetempfiles(); }
};

::testing::Environment *const s_env = ::testing::AddGlobalTestEnvironment(new FilesEnvironment);

} // namespace

} // namespace filetest

namespace {

TEST(FilesEnvironment, StandardFoldersLieInTheTestHome)
{
    const filetest::Home &h = filetest::home();
    EXPECT_EQ(filetest::pathname(path_userfolder()), "Linux:" + h.home);
    EXPECT_EQ(filetest::pathname(path_userdocfolder()), "Linux:" + h.documents);
    EXPECT_EQ(filetest::pathname(path_desktopfolder()), "Linux:" + h.desktop);
    short support = 0, shared = 0;
    ASSERT_EQ(cocoa_utils_appsupportfolderpath(&support), 0);
    EXPECT_EQ(filetest::pathname(support), "Linux:" + h.data);
    ASSERT_EQ(cocoa_utils_usersharedfolderpath(&shared), 0);
    EXPECT_EQ(filetest::pathname(shared), "Linux:" + h.shared);
}

} // namespace
