// Test helpers of the file layer: temporary folder trees (mkdtemp) and the
// process-wide environment that points HOME and the XDG folders into one.
#pragma once
#include "kernel/files/files_internal.h"
#include "kernel/tests/posts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filetest {

inline void remove_tree(const std::string &root)
{
    nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

// A temporary folder tree, removed at the end.
class Tree {
public:
    Tree()
    {
        char tmpl[] = "/tmp/vek-files-XXXXXX";
        char *made = mkdtemp(tmpl);
        char resolved[4096];
        root_ = made && realpath(made, resolved) ? resolved : "";
    }
    ~Tree() { remove_tree(root_); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    std::string folder(const std::string &rel) const
    {
        std::string full = root_;
        size_t pos = 0;
        while (!rel.empty() && pos <= rel.size()) {
            size_t slash = rel.find('/', pos);
            full += "/" + rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            mkdir(full.c_str(), 0755);
            if (slash == std::string::npos)
                break;
            pos = slash + 1;
        }
        return full;
    }
    std::string file(const std::string &rel, const std::string &text = "x") const
    {
        size_t slash = rel.rfind('/');
        if (slash != std::string::npos)
            folder(rel.substr(0, slash));
        std::string full = root_ + "/" + rel;
        std::ofstream(full) << text;
        return full;
    }
    std::string path(const std::string &rel = "") const { return rel.empty() ? root_ : root_ + "/" + rel; }
    const std::string &root() const { return root_; }
    short id(const std::string &rel = "") const { return path_new_from_folder(rel.empty() ? root_.c_str() : folder(rel).c_str()); }
    bool exists(const std::string &rel) const
    {
        struct stat st;
        return lstat(path(rel).c_str(), &st) == 0;
    }
    std::string read(const std::string &rel) const
    {
        std::ifstream in(path(rel));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string root_;
};

// The home every test of this program runs under: HOME, XDG_DATA_HOME,
// XDG_DATA_DIRS, XDG_DOCUMENTS_DIR and XDG_DESKTOP_DIR point into it.
struct Home {
    std::string root, home, data, shared, documents, desktop;
};
const Home &home();

inline std::string pathname(short path, const char *file = "")
{
    char out[VEK_PATH_MAX];
    return path_topathname(path, file, out) == 0 ? out : "<error>";
}

inline std::string conform(const std::string &src, long style, long type)
{
    char out[VEK_PATH_MAX];
    return path_nameconform(src.c_str(), out, style, type) == 0 ? out : "<error>";
}

// Sets the target flags for a scope; the program runs as the editor (0x01) otherwise.
struct TargetFlags {
    explicit TargetFlags(long flags) { path_settargetflags_for_test(flags); }
    ~TargetFlags() { path_settargetflags_for_test(VEK_TARGET_EDITOR); }
};

} // namespace filetest
