// The temporary home of a test program: every folder the kernel and the
// programs it starts write to (HOME, the XDG folders, TMPDIR) lies under one
// fresh folder of the system's temporary folder, made before anything
// starts the kernel and removed when the program ends. The shared test main
// makes it, so no test writes logs or settings into the home of whoever
// runs it, and parallel runs never share one.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vektest {

// The folders of a temporary home, all below root.
struct HomeFolders {
    std::string root;
    std::string home;      // HOME
    std::string data;      // XDG_DATA_HOME: logs, settings, support files
    std::string config;    // XDG_CONFIG_HOME
    std::string cache;     // XDG_CACHE_HOME
    std::string runtime;   // XDG_RUNTIME_DIR (mode 0700): sockets
    std::string shared;    // first folder of XDG_DATA_DIRS
    std::string documents; // XDG_DOCUMENTS_DIR
    std::string desktop;   // XDG_DESKTOP_DIR
    std::string tmp;       // TMPDIR (mode 0700): temporary folders of the tests
};

// Sets an environment variable (or unsets it, for a null value) for the
// life of the object; the previous value comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_, previous_;
    bool had_ = false;
};

// Makes a home under the temporary folder and points the environment at
// it (VEK_TEST_HOME names its root); the destructor restores the
// environment and removes the folder. A program started by a test program
// (a death test's fresh process) may take over the home it inherits
// instead, which its owner removes.
class TemporaryHome {
public:
    enum Origin { fresh, inherited_if_any };
    explicit TemporaryHome(const std::string &program = "vek", Origin origin = fresh);
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;
    const HomeFolders &folders() const { return folders_; }
    // What HOME was before this home was made.
    const std::string &original_home() const { return original_home_; }

private:
    HomeFolders folders_;
    std::string original_home_;
    bool owned_ = true;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The home of this test program (made by the shared test main).
const HomeFolders &test_home();
// HOME as the program found it, before the test main replaced it.
const std::string &original_home();

// true when path is folder or lies below it.
bool path_within(const std::string &path, const std::string &folder);

} // namespace vektest
