// The temporary home of a test program (see home.h). The variables are set
// before gtest starts, so every environment that starts the kernel, and
// every child process, sees only the temporary folders.
#include "tests/support/home.h"
#include "tests/support/tempfolder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

namespace vektest {

namespace {

// Points the process environment at a folder tree of its own, or adopts the tree named by
// VEK_TEST_HOME, and undoes this on destruction. Each variable is held by a ScopedEnv that
// remembers the earlier value. This pointer holds the first live TemporaryHome, and test_home and
// original_home answer from it.
const TemporaryHome *s_current;

// Only composes the paths; the constructor makes the folders.
HomeFolders folders_below(const std::string &root)
{
    HomeFolders f;
    f.root = root;
    f.home = root + "/home";
    f.data = f.home + "/.local/share";
    f.config = f.home + "/.config";
    f.cache = f.home + "/.cache";
    f.runtime = root + "/run";
    f.shared = root + "/shared";
    f.documents = f.home + "/Documents";
    f.desktop = f.home + "/Desktop";
    f.tmp = root + "/tmp";
    return f;
}

// The result has its symbolic links resolved, so it compares equal by text with other resolved
// paths, as path_within needs.
std::string make_root(const std::string &program)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / ("vek-home-" + program + "-XXXXXX")).string();
    char resolved[PATH_MAX];
    const char *made = mkdtemp(tmpl.data());
    if (!made || !realpath(made, resolved)) {
        std::perror("vektest: cannot make a temporary home");
        std::abort(); // running on against the real home is what this prevents
    }
    return resolved;
}

} // namespace

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    const char *old = std::getenv(name);
    // previous_ is empty both for an unset variable and for one set to nothing; had_ tells the
    // destructor whether to set or unset.
    had_ = old != nullptr;
    previous_ = old ? old : "";
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), previous_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

TemporaryHome::TemporaryHome(const std::string &program, Origin origin)
{
    const char *home = std::getenv("HOME");
    // Has to be read before HOME is replaced below.
    original_home_ = home ? home : "";
    const char *inherited = std::getenv("VEK_TEST_HOME");
    struct stat st;
    if (origin == inherited_if_any && inherited && stat(inherited, &st) == 0 && S_ISDIR(st.st_mode)) {
        folders_ = folders_below(inherited);
        // An adopted tree belongs to the process that made it, so the destructor must not remove
        // it. No variables are changed on this path either.
        owned_ = false;
        if (!s_current)
            s_current = this;
        return;
    }
    folders_ = folders_below(make_root(program));
    // the data, config and cache folders are left for their users to make
    for (const std::string &d : {folders_.home, folders_.shared, folders_.documents, folders_.desktop})
        mkdir(d.c_str(), 0755);
    // The XDG rules want the runtime folder open to its owner only.
    mkdir(folders_.runtime.c_str(), 0700);
    mkdir(folders_.tmp.c_str(), 0700);
    std::string shared = folders_.shared + ":/usr/local/share:/usr/share";
    // VEK_TEST_HOME is what lets a child process adopt this tree instead of making another.
    const std::pair<const char *, std::string> vars[] = {
        {"HOME", folders_.home},           {"XDG_DATA_HOME", folders_.data},
        {"XDG_CONFIG_HOME", folders_.config}, {"XDG_CACHE_HOME", folders_.cache},
        {"XDG_RUNTIME_DIR", folders_.runtime}, {"XDG_DATA_DIRS", shared},
        {"XDG_DOCUMENTS_DIR", folders_.documents}, {"XDG_DESKTOP_DIR", folders_.desktop},
        {"TMPDIR", folders_.tmp},          {"VEK_TEST_HOME", folders_.root}};
    for (const auto &v : vars)
        env_.push_back(std::make_unique<ScopedEnv>(v.first, v.second.c_str()));
    if (!s_current)
        s_current = this;
}

TemporaryHome::~TemporaryHome()
{
    while (!env_.empty()) // the last variable set is the first restored
        env_.pop_back();
    // By now the variables are restored, so HOME and TMPDIR no longer name the tree being removed.
    if (owned_)
        remove_tree(folders_.root);
    if (s_current == this)
        s_current = nullptr;
}

// Without a live TemporaryHome the paths are empty strings, and path_within answers false for an
// empty folder.
const HomeFolders &test_home()
{
    static const HomeFolders none;
    return s_current ? s_current->folders() : none;
}

const std::string &original_home()
{
    static const std::string none;
    return s_current ? s_current->original_home() : none;
}

bool path_within(const std::string &path, const std::string &folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The prefix must end at a path boundary: "/tmp/a" holds "/tmp/a" and "/tmp/a/b" but not
    // "/tmp/ab". The last test serves a folder written with a closing slash, such as "/".
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

} // namespace vektest
