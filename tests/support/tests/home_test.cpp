// The temporary home of a test program: every folder the kernel writes to
// lies in it, the kernel's log and a child runner's log land there, and a
// home restores the environment and leaves nothing behind when it goes.
#include "kernel/logger.h"
#include "kernel/vek.h"
#include "tests/support/home.h"
#include "tests/support/kernel.h"
#include "tests/support/tempfolder.h"
#include "tests/support/vekrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

// Variables that each hold a single folder. XDG_DATA_DIRS is a colon-separated list, so it is left
// out here and checked by its first entry instead.
const char *const kHomeVariables[] = {"HOME",           "XDG_DATA_HOME",     "XDG_CONFIG_HOME",
                                      "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",   "XDG_DOCUMENTS_DIR",
                                      "XDG_DESKTOP_DIR", "TMPDIR"};

// An unset variable reads as empty text, because a std::string must not be built from a null
// pointer. Unset and empty therefore look the same to the tests.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Links are resolved so that the result can be compared as text with folder paths that are already
// real ones. canonical throws if the folder does not exist.
std::string temp_root()
{
    return std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
}

// A log that cannot be read comes back as empty text, so the searches in the tests then fail as
// ordinary expectations.
std::string log_of_data_folder(const std::string &data)
{
    return vektest::read_file(data + "/Orbel/Vek 8/Logs/vek.log");
}

TEST(TemporaryHome, EveryHomeFolderLiesInTheProgramsOwnTemporaryFolder)
{
    const vektest::HomeFolders &h = vektest::test_home();
    ASSERT_FALSE(h.root.empty());
    EXPECT_FALSE(vektest::path_within(h.root, vektest::original_home())) << h.root;
    EXPECT_NE(h.home, vektest::original_home());
    EXPECT_EQ(temp_root(), h.tmp); // the tests' own temporary folders go with the home
    for (const char *name : kHomeVariables)
        EXPECT_TRUE(vektest::path_within(env(name), h.root)) << name << "=" << env(name);
    EXPECT_EQ(env("HOME"), h.home);
    // The prefix is taken one character longer than the folder so that it includes the colon. This
    // proves that the shared folder is the whole first entry, not just the start of a longer name,
    // and that the list goes on after it.
    EXPECT_EQ(env("XDG_DATA_DIRS").substr(0, h.shared.size() + 1), h.shared + ":");
    for (const std::string &d : {h.runtime, h.tmp}) {
        struct stat st;
        ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
        // The mask drops the file type bits and keeps the permissions; 0700 gives access to the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d; // sockets and scratch files live there
    }
}

TEST(TemporaryHome, TheKernelsLogLandsThere)
{
    post("the log of %s", "this program");
    // Flushed before the file is read back below, so the line just posted is not missed because it
    // is still waiting to be written.
    veklogger_flush();
    const char *path = veklogger_filepath();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(vektest::path_within(path, vektest::test_home().data)) << path;
    EXPECT_NE(log_of_data_folder(vektest::test_home().data).find("the log of this program"), std::string::npos);
}

TEST(TemporaryHome, AChildRunnerInheritsItAndLogsThere)
{
    ASSERT_FALSE(vektest::vekrun_path().empty());
    vektest::RunResult r = vektest::run_vekrun({std::string(VEK_TEST_SOURCE_DIR) + "/examples/hello.vekpat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello: hello world\nanswer: 42\n");
    // The child's line is looked for in this program's data folder, so finding it shows that the
    // child took over the environment and not just that it ran.
    EXPECT_NE(log_of_data_folder(vektest::test_home().data).find("hello: hello world"), std::string::npos);
}

TEST(TemporaryHome, AFreshProcessOfTheProgramSharesItsHome)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the program runs again from its main
    // The parent works out this path from its own root, while the child writes under the root that
    // its own test_home gives. The text is found at the end only if both are the same folder.
    std::string mark = vektest::test_home().root + "/from-the-child";
    EXPECT_EXIT(
        {
            std::ofstream(vektest::test_home().root + "/from-the-child") << "here";
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(vektest::read_file(mark), "here");
}

TEST(TemporaryHome, RestoresTheEnvironmentAndLeavesNothingBehind)
{
    std::string before = env("HOME"), runtime = env("XDG_RUNTIME_DIR"), tmp = env("TMPDIR"), root;
    {
        // Declared before the inner home and so destroyed after it: the inner home starts and ends
        // with XDG_CACHE_HOME unset, and only then does the outer value return, as the last check
        // expects.
        vektest::ScopedEnv unset("XDG_CACHE_HOME", nullptr);
        vektest::TemporaryHome inner("nested");
        root = inner.folders().root;
        EXPECT_EQ(inner.original_home(), before);
        EXPECT_EQ(env("HOME"), inner.folders().home);
        EXPECT_EQ(env("XDG_CACHE_HOME"), inner.folders().cache);
        // Puts something inside the inner home, so its removal has to deal with a folder tree that
        // is not empty.
        std::filesystem::create_directories(inner.folders().data + "/Orbel/Vek 8/Settings");
        EXPECT_TRUE(std::filesystem::exists(inner.folders().data + "/Orbel/Vek 8/Settings"));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(env("HOME"), before);
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), runtime);
    EXPECT_EQ(env("TMPDIR"), tmp);
    EXPECT_EQ(env("XDG_CACHE_HOME"), vektest::test_home().cache);
}

TEST(TempFolder, RemovesItsTreeButNotWhatALinkPointsAt)
{
    vektest::TempFolder outside;
    std::string kept = outside.file("kept.txt", "still here");
    std::string root;
    {
        vektest::TempFolder t;
        root = t.root();
        EXPECT_TRUE(vektest::path_within(root, temp_root()));
        // file returns a full path, while read wants a relative one; cutting the root and its
        // slash leaves "a/b/c.txt".
        EXPECT_EQ(t.read(t.file("a/b/c.txt", "text").substr(root.size() + 1)), "text");
        ASSERT_EQ(symlink(outside.root().c_str(), t.path("link").c_str()), 0);
        EXPECT_TRUE(t.exists("link"));
        EXPECT_FALSE(t.exists("missing"));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(vektest::read_file(kept), "still here");
}

} // namespace
