// Temporary folders of the tests (see tempfolder.h).
#include "tests/support/tempfolder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vektest {

// Makes a uniquely named folder, keeps its resolved path in root_, and forms other paths by
// joining relative names to it. The makers of files, pipes and links first go through
// with_folders, which has folder create the parents. The destructor passes root_ to this function,
// which deletes contents before the folder that holds them and treats a link as an entry of its
// own.
void remove_tree(const std::string &root)
{
    if (root.empty())
        return;
    // A nonzero result from std::remove ends the walk, so what has not been visited by then stays
    // on disk.
    nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

TempFolder::TempFolder(const std::string &prefix)
{
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char resolved[PATH_MAX];
    const char *made = mkdtemp(tmpl.data());
    root_ = made && realpath(made, resolved) ? resolved : "";
}

TempFolder::~TempFolder()
{
    remove_tree(root_);
}

std::string TempFolder::path(const std::string &rel) const
{
    return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string TempFolder::folder(const std::string &rel) const
{
    std::string full = root_;
    size_t pos = 0;
    while (!rel.empty() && pos <= rel.size()) {
        size_t slash = rel.find('/', pos);
        full += "/" + rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // The result is not looked at, since a parent that already exists is normal. For "a/b" the
        // loop makes root_/a, moves pos to 2, makes root_/a/b and stops.
        mkdir(full.c_str(), 0755);
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return full;
}

std::string TempFolder::with_folders(const std::string &rel) const
{
    size_t slash = rel.rfind('/');
    if (slash != std::string::npos)
        folder(rel.substr(0, slash));
    return path(rel);
}

std::string TempFolder::file(const std::string &rel, const std::string &text) const
{
    std::string full = with_folders(rel);
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

std::string TempFolder::fifo(const std::string &rel) const
{
    std::string full = with_folders(rel);
    mkfifo(full.c_str(), 0644);
    return full;
}

std::string TempFolder::link(const std::string &rel, const std::string &target) const
{
    std::string full = with_folders(rel);
    if (symlink(target.c_str(), full.c_str()) != 0)
        return "";
    return full;
}

bool TempFolder::exists(const std::string &rel) const
{
    struct stat st;
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    return lstat(path(rel).c_str(), &st) == 0;
}

std::string TempFolder::read(const std::string &rel) const
{
    return read_file(path(rel));
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace vektest
