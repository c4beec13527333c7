/*
 * Builds a home folder with packages on disk, starts the kernel over it, and gives the tests
 * helpers to write files, pack zips and look at patchers and the search path. Two global
 * environments do the set-up, and their order at the end of the file matters: gtest sets
 * environments up in the order they are registered, and the packages must be on disk before the
 * kernel's start-up scans them. What the start-up steps post is kept in one shared list, which
 * tests read through startup_lines().
 */
#include "environment/packages/tests/fixture.h"
#include "environment/packages/packages.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "objects/objects.h"
#include "tests/support/home.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pkgtest {
namespace {

// A patcher that prints "<tag>: bang" when it loads.
std::string probe(const std::string &tag)
{
    // The tag is pasted into the JSON unescaped, so it must hold no quote or backslash.
    return "{\"patcher\": {\"fileversion\": 1, \"boxes\": ["
           "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\"}},"
           "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"print " + tag + "\"}}],"
           "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n";
}

std::string library() { return vektest::test_home().root + "/library"; }

class EarlierSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string u = user_packages(), s = shared_packages();
        write(u + "/foo/package-info.json", "{\"name\": \"Foo\", \"version\": \"1.0.0\"}");
        write(u + "/foo/patchers/fooabs.vekpat", probe("fooabs"));
        write(u + "/foo/snippets/snip.vekpat", probe("snip"));
        write(u + "/foo/init/initprobe.vekpat", probe("packageinit"));
        write(u + "/foo/extensions/extprobe.vekpat", probe("packageextension"));
        // Folder name and declared name differ, so a test can tell which of the two is used.
        write(u + "/renamed/package-info.json", "{\"name\": \"bar\"}");
        write(u + "/maconly/package-info.json", "{\"os\": {\"macintosh\": {}}}");
        write(u + "/armonly/package-info.json", "{\"os\": {\"linux\": {\"platform\": [\"arm64\"]}}}");
        // A minimum far above any real kernel version, while the next package sets "none" as its
        // minimum and lists x64.
        write(u + "/newlinux/package-info.json", "{\"os\": {\"linux\": {\"min_version\": \"999.0.0\"}}}");
        write(u + "/anylinux/package-info.json",
              "{\"os\": {\"linux\": {\"min_version\": \"none\", \"platform\": [\"x64\"]}}}");
        // No package-info.json here: the folder has only its media to show for itself.
        write(u + "/plain/media/tone.txt", "x");
        write(u + "/vekext/package-info.json", "{\"extends\": \"Vek\"}");
        write(u + "/vekext/patchers/vekextabs.vekpat", probe("vekext"));
        write(u + "/offpkg/patchers/offabs.vekpat", probe("off"));
        write(u + "/exporter/package-info.json", "{\"package_extra\": {\"zepo\": {\"hastargets\": 1}}}");
        // Two folders and one plain file sit under targets, so counting entries (3) and counting
        // folders (2) give different results.
        write(u + "/exporter/zepo/targets/one/x.txt", "x");
        write(u + "/exporter/zepo/targets/two/x.txt", "x");
        write(u + "/exporter/zepo/targets/notafolder.txt", "x");
        // The user's copy is the older one, 0.9.0 against 1.0.0 in the shared root, so choosing by
        // root and choosing by version give different winners.
        write(u + "/dup/package-info.json", "{\"name\": \"dup\", \"version\": \"0.9.0\"}");
        write(s + "/dup/package-info.json", "{\"name\": \"dup\", \"version\": \"1.0.0\"}");
        write(s + "/shared only/package-info.json", "{\"name\": \"shared only\"}");
        // offpkg has no info file, so its key here can only match the folder's name.
        write(settings_folder() + "/vekpackages.json", "{\"offpkg\": {\"enable\": 0}, \"Vek\": {\"enable\": 0}}");
        // the search path's own start-up folder
        write(library() + "/init/first.vekpat", probe("searchinit"));
        // This folder and the next differ only in case, so the home must be on a case-sensitive
        // file system; elsewhere both probes would land in one folder.
        write(library() + "/init/disabled/never.vekpat", probe("never"));
        write(library() + "/init/Disabled/kept.vekpat", probe("kept"));
        write(settings_folder() + "/veksearchpaths.txt", "vek setsearchpath 5 \"" + library() + "\";\n");
    }
};

} // namespace

std::string user_packages() { return vektest::test_home().documents + "/Vek 8/Packages"; }
std::string shared_packages() { return vektest::test_home().shared + "/Vek 8/Packages"; }
std::string settings_folder() { return vektest::test_home().data + "/Orbel/Vek 8/Settings"; }

void write(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // return. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The link itself is examined, not its target, so a dangling symbolic link counts as existing.
bool exists(const std::string &path) { return fs::exists(fs::symlink_status(path)); }

// A missing file reads as an empty string; use exists() to tell it from an empty file.
std::string read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void make_zip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.c_str());
    for (const auto &[name, data] : entries) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // The empty check comes first because back() on an empty string is undefined.
        bool folder = !name.empty() && name.back() == '/';
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, folder ? 0755 : 0644);
        // The size must be set before the header is written, as libarchive takes no more data for
        // an entry than its header declares.
        archive_entry_set_size(e, folder ? 0 : (la_int64_t)data.size());
        archive_write_header(a, e);
        if (!folder)
            archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, without which the archive can't be read
    // normally.
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<std::string> open_patchers()
{
    std::vector<std::string> names;
    // The callback is a plain function pointer, so the lambda can't capture and gets the vector
    // through arg.
    patcher_eachdo([](void *p, void *arg) -> long {
        symbol *name = object_attr_getsym(p, gensym("filename"));
        ((std::vector<std::string> *)arg)->push_back(name ? name->name : "");
        return 0;
    }, &names);
    return names;
}

short folder_id(const std::string &native) { return fs::is_directory(native) ? path_new_from_folder(native.c_str()) : 0; }

// A folder without an id gives 0, which ends the loop before its first comparison, so the answer
// is false.
bool on_searchpath(const std::string &native)
{
    short id = folder_id(native);
    for (t_pathlink *l = g_path_pathlist_search; id && l; l = l->next)
        if (l->path == id)
            return true;
    return false;
}

std::vector<std::string> &startup_lines()
{
    // Built on first use, so it is ready whichever static initialiser or test asks first.
    static std::vector<std::string> lines;
    return lines;
}

::testing::Environment *const s_files = ::testing::AddGlobalTestEnvironment(new EarlierSession);
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    vek_internals_init();
    // Capture begins after vek_internals_init, so lines posted by that call are not among the
    // start-up lines.
    PostCapture posts;
    // One capture spans all six steps, so the kept lines follow this order.
    for (void (*step)(void) : {packages_path_build, packages_load_init, packages_load_init_frompackages,
                               packages_startup, packages_load_extensions, packages_load_extensions_frompackages})
        step();
    startup_lines() = posts.console();
});

} // namespace pkgtest
