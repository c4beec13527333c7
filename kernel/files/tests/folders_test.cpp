// Standard folders under XDG: the application, support and preferences
// folders, the user and shared folders by target, the published symbols,
// and the first-run copy of the previous version's packages.
#include "kernel/files/tests/filetest.h"
#include "tests/support/logcapture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>

namespace {

using filetest::pathname;
using filetest::Tree;

TEST(StandardFolders, ApplicationSupportAndPreferences)
{
    const filetest::Home &h = filetest::home();
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    std::string folder(exe, std::string(exe).rfind('/'));
    EXPECT_EQ(pathname(path_getapppath()), "Linux:" + folder);
    EXPECT_STREQ(path_getappfilename(), "files_tests");
    // no "Q31" or "resources" folder beside the program: the support path is its folder
    EXPECT_EQ(path_getsupportpath(), path_getapppath());
    EXPECT_EQ(path_supportname(), folder.substr(folder.rfind('/') + 1));
    EXPECT_EQ(path_resourcespath(), 0);

    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    EXPECT_EQ(pathname(prefs), "Linux:" + h.data + "/Orbel/Vek 8/Settings");
    EXPECT_EQ(pathname(path_appsupport_vekfolder()), "Linux:" + h.data + "/Orbel/Vek 8");
    EXPECT_EQ(path_examplesfolder(), 0);
    EXPECT_STREQ(path_uservekfolderbasename(), "Vek 8");
    EXPECT_STREQ(path_uservekfolderbasename_previousversion(), "Vek 7");
    EXPECT_STREQ(path_getbootname(), "Linux");

    EXPECT_EQ(gensym("__pathlist_search__")->thing, (void *)&g_path_pathlist_search);
    EXPECT_EQ(gensym("__pathlist_default__")->thing, (void *)&g_path_pathlist_default);
    EXPECT_EQ(gensym("##temppath##")->thing, (void *)path_tempfolder);
    EXPECT_EQ(gensym("__path_getsearchpath_forcontext__")->thing, (void *)path_getsearchpath_forcontext);
    char full[VEK_PATH_MAX];
    ASSERT_EQ(path_vft_getapppath(full), 0);
    EXPECT_EQ(std::string(full), "Linux:" + std::string(exe));
}

TEST(StandardFolders, PreferencesFolderIsMadeOnlyWhenAsked)
{
    Tree t;
    // The logger, made at its first line, puts its folder under the data
    // home of that moment: made now, it stays out of the tree looked at.
    ASSERT_NE(veklogger_filepath(), nullptr);
    vektest::ScopedEnv data("XDG_DATA_HOME", t.path("data").c_str());
    short prefs = 0;
    EXPECT_EQ(preferences_path(nullptr, 0, &prefs), -1);
    EXPECT_FALSE(t.exists("data/Orbel/Vek 8"));
    EXPECT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    EXPECT_TRUE(t.exists("data/Orbel/Vek 8/Settings"));

    // the folder found is remembered only while it is there and still the one meant
    std::filesystem::remove_all(t.path("data/Orbel"));
    EXPECT_EQ(preferences_path(nullptr, 0, &prefs), -1) << "a removed folder is not answered";
    EXPECT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    EXPECT_TRUE(t.exists("data/Orbel/Vek 8/Settings"));
    vektest::ScopedEnv other("XDG_DATA_HOME", t.path("other").c_str());
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    EXPECT_EQ(pathname(prefs), "Linux:" + t.path("other") + "/Orbel/Vek 8/Settings");
}

// Asking for the folder without making it finds none without an error;
// only a folder that cannot be made is logged as one.
TEST(StandardFolders, OnlyAFolderThatCannotBeMadeLogsAnError)
{
    Tree t;
    t.file("file", "not a folder");
    LogCapture log;
    const std::string error = "preferences_path: unable to create prefs folder";
    short prefs = 0;
    vektest::ScopedEnv data("XDG_DATA_HOME", t.path("data").c_str());
    EXPECT_EQ(preferences_path(nullptr, 0, &prefs), -1);
    EXPECT_FALSE(log.contains(error)) << "a folder not asked to be made is no error";
    vektest::ScopedEnv blocked("XDG_DATA_HOME", t.path("file").c_str());
    EXPECT_EQ(preferences_path(nullptr, 1, &prefs), -1);
    EXPECT_TRUE(log.contains(error)) << log.text();
}

TEST(StandardFolders, UserFolderNameDependsOnTheTarget)
{
    Tree t;
    vektest::ScopedEnv documents("XDG_DOCUMENTS_DIR", t.folder("Documents").c_str());
    {
        filetest::TargetFlags runtime(VEK_TARGET_RUNTIME_APP | VEK_TARGET_RUNTIME_ANY);
        path_folders_reset_for_test("Vek.app");
        EXPECT_STREQ(path_uservekfoldername(), "Vek");
        EXPECT_EQ(path_uservekfolder(), 0);   // never made for a runtime
        EXPECT_FALSE(t.exists("Documents/Vek"));
        EXPECT_EQ(path_systemvekfolder(), 0);
        EXPECT_EQ(path_dovekfolder(t.id(), 0), 0);
    }
    path_folders_reset_for_test("files_tests");
    EXPECT_STREQ(path_uservekfoldername(), "Vek 8");
    short user = path_uservekfolder();
    EXPECT_EQ(pathname(user), "Linux:" + t.path("Documents/Vek 8"));
    EXPECT_EQ(path_uservekfolder(), user);
    EXPECT_EQ(path_uservekfolder_previousversion(), 0);
    short shared = path_systemvekfolder();
    EXPECT_EQ(pathname(shared), "Linux:" + filetest::home().shared + "/Vek 8");
    EXPECT_EQ(path_dovekfolder(0, 0), 0);
    path_folders_reset_for_test(nullptr);
}

// A home without a documents folder gets one when the user folder is
// made in it, without a word; only a folder that cannot be made is an error.
TEST(StandardFolders, AMissingDocumentsFolderIsMadeQuietly)
{
    Tree t;
    t.file("file", "not a folder");
    path_folders_reset_for_test("files_tests");
    const std::string error = "could not create the documents folder";
    {
        vektest::ScopedEnv documents("XDG_DOCUMENTS_DIR", t.path("fresh/Documents").c_str());
        PostCapture posts;
        short user = path_uservekfolder();
        EXPECT_EQ(pathname(user), "Linux:" + t.path("fresh/Documents/Vek 8"));
        EXPECT_EQ(posts.texts(), std::vector<std::string>{});
    }
    {
        vektest::ScopedEnv documents("XDG_DOCUMENTS_DIR", t.path("file/Documents").c_str());
        PostCapture posts;
        EXPECT_EQ(path_uservekfolder(), 0);
        EXPECT_TRUE(posts.contains(error + " '" + t.path("file/Documents") + "'"));
    }
    path_folders_reset_for_test(nullptr);
}

std::atomic<long> s_resumed{0};
std::atomic<long> s_suspended{0};

class PackagesInterface : public vekcore_default_interface {
public:
    long packages_suspend_startup() override
    {
        s_suspended++;
        return 0;
    }
    void packages_resume_startup() override { s_resumed++; }
};

TEST(StandardFolders, FirstRunCopiesThePreviousVersionsPackages)
{
    Tree t;
    vektest::ScopedEnv documents("XDG_DOCUMENTS_DIR", t.folder("Documents").c_str());
    vektest::ScopedEnv data("XDG_DATA_HOME", t.folder("data").c_str());
    t.file("Documents/Vek 7/Packages/pkgA/help/a.vekhelp", "{}");
    t.file("data/Orbel/Vek 7/vekpackages.json", "[1]");
    PackagesInterface iface;
    vekcore_set_interface(&iface);
    s_resumed = s_suspended = 0;
    path_folders_reset_for_test(nullptr);
    systhread_setmainthread();
    PostCapture posts;
    ASSERT_NE(path_uservekfolder(), 0);
    EXPECT_EQ(s_suspended.load(), 1);
    for (int i = 0; i < 500 && !s_resumed; i++) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(s_resumed.load(), 1);
    EXPECT_EQ(t.read("Documents/Vek 8/Packages/pkgA/help/a.vekhelp"), "{}");
    EXPECT_EQ(t.read("data/Orbel/Vek 8/Settings/vekpackages.json"), "[1]");
    EXPECT_TRUE(posts.contains("Vek copied your Vek 7 Packages to '~/Documents/Vek 8/Packages'."));
    EXPECT_TRUE(posts.contains("Restart Vek to complete the transition process."));

    path_folders_reset_for_test(nullptr);   // the next run finds the folder: no copy
    path_uservekfolder();
    EXPECT_EQ(s_suspended.load(), 1);
    vekcore_set_interface(nullptr);
    path_folders_reset_for_test(nullptr);
}

// The new Packages folder may be there already (the package layer made
// it): what it lacks is copied into it; a copy that fails is said so, never
// reported as done.
TEST(StandardFolders, PreviousPackagesJoinAFolderAlreadyMadeOrTheFailureIsSaid)
{
    const struct {
        const char *made;   // what "Documents/Vek 8/Packages" is before the copy
        bool copied;
    } cases[] = {{"folder", true}, {"file", false}};
    for (const auto &c : cases) {
        Tree t;
        vektest::ScopedEnv documents("XDG_DOCUMENTS_DIR", t.folder("Documents").c_str());
        vektest::ScopedEnv data("XDG_DATA_HOME", t.folder("data").c_str());
        t.file("Documents/Vek 7/Packages/pkgA/help/a.vekhelp", "{}");
        t.file("Documents/Vek 7/Packages/pkgB/b.txt", "b");
        if (std::string(c.made) == "folder") {
            t.file("Documents/Vek 8/Packages/pkgB/b.txt", "mine");
        } else {
            t.file("Documents/Vek 8/Packages", "not a folder");
        }
        PackagesInterface iface;
        vekcore_set_interface(&iface);
        path_folders_reset_for_test(nullptr);
        systhread_setmainthread();
        s_resumed = 0;
        PostCapture posts;
        path_copyuserfolder_frompreviousversion();
        EXPECT_EQ(posts.contains("Vek copied your Vek 7 Packages to '~/Documents/Vek 8/Packages'."), c.copied)
            << c.made;
        if (c.copied) {
            EXPECT_EQ(t.read("Documents/Vek 8/Packages/pkgA/help/a.vekhelp"), "{}");
            EXPECT_EQ(t.read("Documents/Vek 8/Packages/pkgB/b.txt"), "mine") << "what is there stays";
        } else {
            EXPECT_TRUE(posts.contains("Vek could not copy 1 of your Vek 7 Packages to '~/Documents/Vek 8/Packages'.", 1));
            EXPECT_EQ(t.read("Documents/Vek 8/Packages"), "not a folder");
        }
        for (int i = 0; i < 500 && !s_resumed; i++) {
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        vekcore_set_interface(nullptr);
        path_folders_reset_for_test(nullptr);
    }
}

} // namespace

namespace {

ino_t inode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(StandardFolders, ExamplesAreCopiedOnlyWhenChanged)
{
    filetest::Tree t;
    t.file("src/Examples/a/x.vekpat", "{}");
    t.file("src/Examples/b/y.txt", "y");
    short source = t.id("src/Examples"), dest = t.id("dst");
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    std::string info = path_native(prefs) + "/examples_info.json";
    std::remove(info.c_str());
    path_copyexamples_from(source, dest);
    EXPECT_EQ(t.read("dst/Examples/a/x.vekpat"), "{}");
    std::ifstream in(info);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"version\" : \"864\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"contents\""), std::string::npos);
    ino_t first = inode_of(info);
    ASSERT_NE(first, 0u);

    path_copyexamples_from(source, dest);   // nothing changed: no copy, no new info file
    EXPECT_EQ(inode_of(info), first);

    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.path("dst/Examples/b").c_str(), times, 0), 0);
    t.file("src/Examples/c/z.txt", "z");
    path_copyexamples_from(source, dest);   // a subfolder's date changed: copied anew
    EXPECT_NE(inode_of(info), first);
    EXPECT_TRUE(t.exists("dst/Examples/c/z.txt"));
    bool listed = false;
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
        listed = listed || n->path == t.id("dst/Examples/c");
    EXPECT_TRUE(listed);
}

} // namespace
