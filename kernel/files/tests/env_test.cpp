// The environment of the files_tests program: one temporary home for every
// test, so that standard folders, preferences and the temporary folder are
// made there and never in the user's own folders.
#include "kernel/files/tests/filetest.h"

namespace filetest {

namespace {

Home s_home;

class FilesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vek-home-XXXXXX";
        char resolved[4096];
        const char *made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        s_home.root = realpath(made, resolved);
        s_home.home = s_home.root + "/home";
        s_home.data = s_home.home + "/.local/share";
        s_home.shared = s_home.root + "/shared";
        s_home.documents = s_home.home + "/Documents";
        s_home.desktop = s_home.home + "/Desktop";
        for (const std::string &d : {s_home.home, s_home.shared, s_home.documents, s_home.desktop})
            mkdir(d.c_str(), 0755);
        setenv("HOME", s_home.home.c_str(), 1);
        setenv("XDG_DATA_HOME", s_home.data.c_str(), 1);
        setenv("XDG_DATA_DIRS", (s_home.shared + ":/usr/share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", s_home.documents.c_str(), 1);
        setenv("XDG_DESKTOP_DIR", s_home.desktop.c_str(), 1);
        // the editor's target, as the application starts the kernel
        path_settargetflags_for_test(VEK_TARGET_EDITOR);
        // the formats the patcher layer and the start-up files add to the built-in ones
        fileformat_add(gensym(".json"), gensym("JSON"), 0, nullptr, gensym(""));
        fileformat_add(gensym(".mid"), gensym("Midi"), 0, nullptr, gensym(""));
        path_init();
    }
    void TearDown() override
    {
        path_deletetempfiles();
        remove_tree(s_home.root);
    }
};

::testing::Environment *const s_env = ::testing::AddGlobalTestEnvironment(new FilesEnvironment);

} // namespace

const Home &home()
{
    return s_home;
}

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
