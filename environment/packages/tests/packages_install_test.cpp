// Installing packages from folders and archives into the user's package
// folder, updates with and without backups, removal, the state file, the
// refusals of damaged archives and of names that would leave their folder,
// and the pending work that the next start applies.
#include "environment/lessons/lessons.h"
#include "environment/packages/archivelib.h"
#include "environment/packages/packages.h"
#include "environment/packages/tests/fixture.h"
#include "environment/packages/vekzlib.h"
#include "kernel/files/path.h"
#include "tests/support/home.h"
#include "tests/support/posts.h"
#include "tests/support/queues.h"
#include "tests/support/vekrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/time.h>

namespace fs = std::filesystem;
using namespace pkgtest;

namespace {

// Builds the smallest description the tests need. The name goes in unescaped, so it must hold no
// quote or backslash; "../outside" passes through as it stands.
std::string info(const std::string &name) { return "{\"name\": \"" + name + "\", \"version\": \"1.0.0\"}"; }

// A folder outside the package roots to install from.
std::string source_folder()
{
    std::string f = vektest::test_home().root + "/downloads";
    fs::create_directories(f);
    return f;
}

// The source is given as a folder id plus a name within that folder, not as one path. In these
// tests 0 means installed and -1 refused.
long install(const std::string &file) { return packages_unpack(folder_id(source_folder()), file.c_str(), 1, 1); }

// Paths of everything below a folder, sorted because directory iteration has no fixed order; two
// listings can then be compared with ==. A missing folder makes the iterator throw.
std::vector<std::string> listing(const std::string &folder)
{
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(it->path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the access and modification times of a file, or of a folder and everything in it, to now
// minus seconds_ago. A negative value lands in the future: -60 gives one minute from now.
void age_everything(const std::string &folder, long seconds_ago)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds_ago;
    times[1] = times[0];
    // The recursive iterator throws on a plain file, so a single file skips the listing and is
    // handled by the last call alone.
    if (fs::is_directory(folder))
        for (const std::string &p : listing(folder))
            utimes(p.c_str(), times);
    // The listing holds only what lies below the folder, so the folder itself still has to be set
    // here.
    utimes(folder.c_str(), times);
}

} // namespace

TEST(PackageArchives, EntryNamesMustStayInsideTheirFolder)
{
    // What counts is the depth reached on the way: "a/../b" goes to 1, 0, 1 and stays inside,
    // while "a/../../x" goes to 1, 0, -1 and is refused. The backslash row is refused although the
    // same name with slashes would pass.
    struct row {
        const char *name;
        bool ok;
    } rows[] = {{"a/b", true},    {"a/./b", true},      {"a/../b", true}, {"../x", false},
                {"a/../../x", false}, {"/etc/passwd", false}, {"", false},     {"a\\..\\b", false}};
    for (const row &r : rows)
        EXPECT_EQ(vekzlib_entryok(r.name), r.ok) << r.name;
}

TEST(PackageInstall, ArchiveTopFolderIsRenamedAfterThePackage)
{
    // The top folder and the described name differ on purpose, so the checks can tell which of the
    // two named the installed folder.
    make_zip(source_folder() + "/zed.vekpack", {{"topname/", ""},
                                                {"topname/package-info.json", info("Zed")},
                                                {"topname/patchers/z.vekpat", "{}"}});
    ASSERT_EQ(install("zed.vekpack"), 0);
    const std::string zed = user_packages() + "/Zed";
    EXPECT_TRUE(exists(zed + "/patchers/z.vekpat"));
    EXPECT_FALSE(exists(user_packages() + "/topname"));
    // The archived description holds only a name and a version, so these two keys can only have
    // been added by the install.
    EXPECT_NE(read(zed + "/package-info.json").find("\"q31install\""), std::string::npos);
    EXPECT_NE(read(zed + "/package-info.json").find("\"installdate\""), std::string::npos);
    // No rescan is called between the install and these checks: the description, the search path
    // and the state file must be up to date when the install returns.
    ASSERT_NE(packages_getdescription(gensym("Zed")), nullptr);
    EXPECT_TRUE(on_searchpath(zed + "/patchers"));
    EXPECT_NE(read(settings_folder() + "/vekpackages.json").find("\"Zed\""), std::string::npos);
}

TEST(PackageInstall, FlatArchiveGetsAFolderNamedAfterThePackage)
{
    // There is no common top folder here, so the entries would be strewn over the package folder
    // unless one is made from the name "Flat".
    make_zip(source_folder() + "/flat.vekpack", {{"package-info.json", info("Flat")}, {"help/h.txt", "x"}});
    ASSERT_EQ(install("flat.vekpack"), 0);
    EXPECT_TRUE(exists(user_packages() + "/Flat/package-info.json"));
    EXPECT_TRUE(exists(user_packages() + "/Flat/help/h.txt"));
}

TEST(PackageInstall, FolderSourceIsMovedIn)
{
    write(source_folder() + "/folderpkg/package-info.json", info("Folderpkg"));
    write(source_folder() + "/folderpkg/media/a.txt", "a");
    ASSERT_EQ(install("folderpkg"), 0);
    EXPECT_TRUE(exists(user_packages() + "/Folderpkg/media/a.txt"));
    // A folder source is used up by the install, so the caller must not expect to find it again
    // afterwards.
    EXPECT_FALSE(exists(source_folder() + "/folderpkg"));
}

TEST(PackageInstall, RefusalsTouchNothing)
{
    // The entry that leaves comes last, after two good ones. A check made entry by entry while
    // writing would already have left "evil" behind, which the comparison of listings would show.
    make_zip(source_folder() + "/evil.vekpack", {{"evil/", ""},
                                                 {"evil/package-info.json", info("Evil")},
                                                 {"evil/../../escape.txt", "gotcha"}});
    // The text starts with the signature of a zip entry, so a look at the first bytes is not
    // enough to tell that the archive is damaged.
    write(source_folder() + "/damaged.vekpack", "PK\x03\x04 this is not really a zip archive at all");
    // The folder itself is harmless; it is the described name, which becomes the folder name in
    // the target, that leads out.
    write(source_folder() + "/badname/package-info.json", info("../outside"));
    write(source_folder() + "/noname/package-info.json", "{\"version\": \"1.0.0\"}");
    make_zip(source_folder() + "/badtop.vekpack", {{"../", ""}, {"../package-info.json", info("Badtop")}});
    // Taken after the sources are written and over the whole test home, so a file left over, a
    // source moved away or an entry written elsewhere all change the listing. It compares paths,
    // not contents.
    const std::vector<std::string> before = listing(vektest::test_home().root);
    PostCapture posts;
    for (const char *file : {"evil.vekpack", "damaged.vekpack", "badname", "noname", "badtop.vekpack"})
        EXPECT_EQ(install(file), -1) << file;
    EXPECT_EQ(listing(vektest::test_home().root), before);
    EXPECT_FALSE(exists(vektest::test_home().root + "/escape.txt"));
    // One message naming the archive among those captured is enough; its wording is left open.
    bool reasons = false;
    for (const std::string &t : posts.texts())
        reasons |= t.find("damaged.vekpack") != std::string::npos;
    EXPECT_TRUE(reasons) << "a damaged archive is refused with its reason";
}

TEST(PackageInstall, UpdatesDeleteUnmodifiedCopiesAndBackUpModifiedOnes)
{
    // The three archives describe the same package and differ only in one media file, so the file
    // found afterwards tells which install is in place.
    make_zip(source_folder() + "/upd1.vekpack", {{"upd/", ""}, {"upd/package-info.json", info("Upd")},
                                                 {"upd/media/one.txt", "1"}});
    make_zip(source_folder() + "/upd2.vekpack", {{"upd/", ""}, {"upd/package-info.json", info("Upd")},
                                                 {"upd/media/two.txt", "2"}});
    make_zip(source_folder() + "/upd3.vekpack", {{"upd/", ""}, {"upd/package-info.json", info("Upd")},
                                                 {"upd/media/three.txt", "3"}});
    const std::string upd = user_packages() + "/Upd";
    const std::string backups = fs::path(user_packages()).parent_path().string() + "/Packages (removed)";
    ASSERT_EQ(install("upd1.vekpack"), 0);
    // Makes the files 100 seconds older than the install date, so that nothing in the copy looks
    // edited since. Without this the outcome would hang on how the file times fall around the
    // install.
    age_everything(upd, 100);
    packages_rebuild(0);   // the description reads the install date back
    ASSERT_EQ(install("upd2.vekpack"), 0);
    EXPECT_FALSE(exists(upd + "/media/one.txt"));
    EXPECT_TRUE(exists(upd + "/media/two.txt"));
    EXPECT_FALSE(exists(backups + "/Upd")) << "an unmodified copy is not backed up";

    write(upd + "/media/mine.txt", "edited by the user");
    age_everything(upd + "/media/mine.txt", -60);   // edited well after the install
    packages_rebuild(0);
    ASSERT_EQ(install("upd3.vekpack"), 0);
    // The backup must be finished before the folder is inspected; looking earlier could still find
    // the moved folder or no complete archive.
    packages_backup_join();
    EXPECT_TRUE(exists(upd + "/media/three.txt"));
    EXPECT_FALSE(exists(backups + "/Upd")) << "the moved folder is deleted once archived";
    std::vector<std::string> archived;
    // rfind with position 0 tests for a prefix, so the text between "Upd_" and the extension may
    // be anything.
    for (const fs::directory_entry &e : fs::directory_iterator(backups))
        if (e.path().filename().string().rfind("Upd_", 0) == 0 && e.path().extension() == ".vekpack")
            archived.push_back(e.path().string());
    // Exactly one, since the first update replaced an unmodified copy and must have added nothing.
    ASSERT_EQ(archived.size(), 1u);
    std::vector<std::string> names;
    std::string why;
    ASSERT_TRUE(vekzlib_list(archived[0], names, why)) << why;
    // Entries in the backup keep the package's folder in front, and the user's own file must be
    // among them.
    EXPECT_NE(std::find(names.begin(), names.end(), "Upd/media/mine.txt"), names.end());
}

// The archive library is opened at first use: a missing one is refused
// with its name and no table, never a table with holes.
TEST(PackageArchives, LibraryBoundAtFirstUseOrRefusedByName)
{
    // The same table goes through both failing calls, so a slot filled by either would still show
    // in the null checks.
    archivelib lib;
    std::string why;
    EXPECT_FALSE(archivelib_bind("libvek-no-such-archive.so.0", lib, why));
    EXPECT_NE(why.find("libvek-no-such-archive.so.0"), std::string::npos) << why;
    EXPECT_EQ(lib.archive_read_new, nullptr);
    // This library does open, unlike the first, and fails at the lookup of the functions: the
    // second way a binding can go wrong.
    EXPECT_FALSE(archivelib_bind("libz.so.1", lib, why)) << "a library without the entry points";
    EXPECT_NE(why.find("has no archive_"), std::string::npos) << why;
    EXPECT_EQ(lib.archive_read_new, nullptr) << "no slot filled by a failed binding";
    why.clear();
    ASSERT_NE(archivelib_load(why), nullptr) << why;
    // Both calls must give the same pointer: the table is shared, not built anew for each caller.
    EXPECT_EQ(archivelib_load(why), archivelib_load(why));
}

TEST(PackageInstall, RemovalDeletesOnlyUserPackages)
{
    write(source_folder() + "/gone/package-info.json", info("Gone"));
    ASSERT_EQ(install("gone"), 0);
    // The result has three outcomes across these tests: 0 for deleted at once, 1 for left to the
    // next start, -1 for refused.
    EXPECT_EQ(packages_removepackage(gensym("Gone")), 0);
    EXPECT_FALSE(exists(user_packages() + "/Gone"));
    EXPECT_EQ(packages_getdescription(gensym("Gone")), nullptr);
    // Scanning the disk again shows that the package is really gone; had only the description been
    // dropped, a folder left behind would bring it back.
    packages_path_build();
    EXPECT_EQ(packages_getdescription(gensym("Gone")), nullptr);
    EXPECT_EQ(packages_removepackage(gensym("shared only")), -1) << "not removable";
    EXPECT_TRUE(exists(shared_packages() + "/shared only"));
}

TEST(PackageState, EnableDisableAndForget)
{
    const std::string patchers = user_packages() + "/foo/patchers";
    // The second argument is the wanted state: 1 enables, 0 disables and -1 takes the package's
    // entry out of the state file.
    packages_enablepackage_internal(gensym("Foo"), 0, 0);
    EXPECT_FALSE(on_searchpath(patchers));
    EXPECT_NE(read(settings_folder() + "/vekpackages.json").find("\"Foo\""), std::string::npos);
    EXPECT_EQ(packages_getenable(gensym("Foo")), 0);
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
    EXPECT_TRUE(on_searchpath(patchers));
    packages_enablepackage_internal(gensym("Foo"), -1, 0);
    EXPECT_EQ(read(settings_folder() + "/vekpackages.json").find("\"Foo\""), std::string::npos);
    _dictionary *d = packages_getdescription(gensym("Foo"));
    ASSERT_NE(d, nullptr) << "forgetting keeps the description";
    // Starts at -1 so that a missing key cannot pass for the expected 0.
    t_atom_long enable = -1;
    dictionary_getlong(d, gensym("enable"), &enable);
    EXPECT_EQ(enable, 0);
    // Puts the package back to enabled, the state in which the scan tests expect it.
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
}

// A package's lessons join the library when it is enabled after start-up
// and leave it when it is disabled, through one deferred rescan each time.
TEST(PackageState, EnablingAPackageWithLessonsRescansTheLibrary)
{
    lesson_initclass();
    write(user_packages() + "/foo/lessons/basics/first.veklesson", "{\"metadata\": {\"title\": \"First\"}}");
    // Runs the queued work before reading the titles, so each call sees the library after any
    // rescan that was waiting.
    auto titles = [] {
        vektest::pump_queues();
        std::vector<std::string> out;
        for (long i = 0; i < lessonbrowser_count(); i++)
            out.push_back(lessonbrowser_nth(i)->title->name);
        return out;
    };
    lessonbrowserglobal_cleanup();
    packages_enablepackage_internal(gensym("Foo"), 0, 0);
    EXPECT_EQ(titles(), std::vector<std::string>{});
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
    // Read directly and not through titles(), which would run the queue and hide that the rescan
    // is deferred.
    EXPECT_EQ(lessonbrowser_count(), 0) << "the rescan waits for the main thread";
    EXPECT_EQ(titles(), std::vector<std::string>{"First"});
    packages_enablepackage_internal(gensym("Foo"), 0, 0);
    EXPECT_EQ(titles(), std::vector<std::string>{});
    packages_enablepackage_internal(gensym("Foo"), 1, 0);
    // The lessons are deleted before the last cleanup, so that later scans of the shared fixture
    // package find none.
    std::filesystem::remove_all(user_packages() + "/foo/lessons");
    lessonbrowserglobal_cleanup();
}

TEST(PackageInstall, CodeThatCannotUnloadWaitsForTheNextStart)
{
    write(source_folder() + "/coded/package-info.json", info("Coded"));
    // The content is never valid code; the file's place in "externals" and its suffix are what
    // make the package need a restart.
    write(source_folder() + "/coded/externals/thing" EXTERNAL_SUFFIX, "not really code");
    ASSERT_EQ(install("coded"), 0);
    ASSERT_TRUE(packages_needsrestart(folder_id(user_packages() + "/Coded")));
    // The folder stays on disk and the name is noted in the pending file, which the next start
    // reads.
    EXPECT_EQ(packages_removepackage(gensym("Coded")), 1);
    EXPECT_TRUE(exists(user_packages() + "/Coded/externals"));
    const std::string pending = settings_folder() + "/packages_install";
    EXPECT_NE(read(pending + "/packages_install.json").find("Coded"), std::string::npos);

    // an install waiting too, then the next start applies both and clears the folder
    make_zip(pending + "/later.vekpack", {{"later/", ""}, {"later/package-info.json", info("Later")}});
    std::string json = read(pending + "/packages_install.json");
    // The last brace closes the outer object, so the key is added at its end. The leading comma
    // needs an entry before it, which the removal above has just written.
    json.insert(json.rfind('}'), ", \"install\": [\"later.vekpack\"]");
    write(pending + "/packages_install.json", json);
    // A separate process plays the next start; everything checked below was done by it and not by
    // this one.
    vektest::RunResult r = vektest::run_vekrun({VEK_TEST_SOURCE_DIR "/examples/hello.vekpat"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    size_t init = r.out.find("packageinit: bang"), extension = r.out.find("packageextension: bang");
    // Both must be found before they are compared: npos is the largest size_t, so a missing second
    // line would pass the "less than" check.
    EXPECT_NE(init, std::string::npos) << r.out;
    EXPECT_NE(extension, std::string::npos) << r.out;
    EXPECT_LT(init, extension) << "the runner loads the start-up items in the application's order";
    EXPECT_FALSE(exists(user_packages() + "/Coded"));
    EXPECT_TRUE(exists(user_packages() + "/Later/package-info.json"));
    // With the folder gone, a further start has nothing to apply a second time.
    EXPECT_FALSE(exists(pending));
}
