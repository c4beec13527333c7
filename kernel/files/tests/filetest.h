// Test helpers of the file layer: temporary folder trees with path ids, the
// program's temporary home, path names of ids and target flags.
#pragma once
#include "kernel/files/files_internal.h"
#include "tests/support/posts.h"
#include "tests/support/home.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace filetest {

using vektest::remove_tree;

// A temporary folder tree, removed at the end, whose folders can be named
// by path id.
class Tree : public vektest::TempFolder {
public:
    Tree() : TempFolder("vek-files") {}
    short id(const std::string &rel = "") const
    {
        return path_new_from_folder(rel.empty() ? root().c_str() : folder(rel).c_str());
    }
};

// The home every test of this program runs under (the test main's).
using Home = vektest::HomeFolders;
inline const Home &home()
{
    return vektest::test_home();
}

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
