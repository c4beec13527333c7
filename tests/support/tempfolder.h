// Temporary folders of a test: a fresh folder under the system's temporary
// folder (its real path, links resolved), with files and subfolders made
// by relative name, removed with everything in it (never following links)
// when the object goes.
#pragma once

#include <string>

namespace vektest {

// Removes a folder and everything below it; links are removed, not followed.
void remove_tree(const std::string &root);

class TempFolder {
public:
    explicit TempFolder(const std::string &prefix = "vek-test");
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &root() const { return root_; }
    // The full path of rel (root itself for "").
    std::string path(const std::string &rel = "") const;
    // Makes folder rel and its parents; returns its full path.
    std::string folder(const std::string &rel) const;
    // Writes a file (making its folders); returns its full path.
    std::string file(const std::string &rel, const std::string &text = "x") const;
    // Makes a named pipe, or a symbolic link to target (making their
    // folders); returns the full path.
    std::string fifo(const std::string &rel) const;
    std::string link(const std::string &rel, const std::string &target) const;
    bool exists(const std::string &rel) const;
    std::string read(const std::string &rel) const;

private:
    std::string with_folders(const std::string &rel) const;  // the full path of rel, its folders made
    std::string root_;
};

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string &path);

} // namespace vektest
